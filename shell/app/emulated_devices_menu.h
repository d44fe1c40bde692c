// The "Emulated devices" submenu of the tray menu with --emulate: plug and
// unplug each emulated device, press a button of the emulated mouse, so that
// a demo shows arrival, removal and device events as hardware would.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QMenu;

namespace vx::emu {
class EmulatedSession;
}

namespace vx::app {

struct EmulatedDeviceAction {
    QString text;                 // plain English
    bool checkable = false;       // plug state: checked = plugged in
    std::function<bool()> checked;
    std::function<void()> run;    // toggles the plug state or presses a button
    bool separatorBefore = false;
};

// The actions for `session`; empty when there is none.
std::vector<EmulatedDeviceAction> emulatedDeviceActions(vx::emu::EmulatedSession* session);

// Adds the submenu "Emulated devices" to `menu` (nothing when `session` is
// null); the check marks follow the plug state each time the submenu opens.
// Returns the submenu.
QMenu* addEmulatedDevicesMenu(QMenu* menu, vx::emu::EmulatedSession* session);

}  // namespace vx::app
