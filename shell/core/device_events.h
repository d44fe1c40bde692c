// What the configurator does with the HID controller's two events: a change
// in the set of HID devices (every device object binds or releases its
// device, the current device stays valid, the window opens on the first
// arrival, the tray follows) and an input report (offered to the device
// objects in registry order, then to the firmware-update receivers).
//
// The window, tray, editor, update-window and firmware parts are hooks the
// shell fills; a hook left empty is skipped.
#pragma once

#include "shell/core/registry.h"

#include <QByteArray>
#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vx::hid {
class HidController;
class HidDevice;
}

namespace vx::shell {

// Flags of the main window that the device handling reads and changes.
struct ShellFlags {
    bool showOnFirstArrival = true;   // cleared by "Hide" and by the first arrival
    bool deleteConfigOnExit = false;
    bool demoMode = false;
    bool betaMode = false;
    bool eventsEnabled = false;       // HID events are ignored until set
    bool mainWindowReady = false;
    bool firmwareUpdateInProgress = false;
    bool terminating = false;         // the application is ending
};

// How a device is selected: `force` selects it again even when it is the
// shown one; `withHint` may show the unsupported-firmware hint.
struct SelectDeviceOptions {
    bool force = false;
    bool withHint = false;
};

// A device that was selected: its index, whether the shown device changed,
// whether the unsupported-firmware hint may show.
struct DeviceSelection {
    int index = 0;
    bool changed = false;
    bool withHint = false;
};

// How the main window is shown: `show` brings it up (otherwise only a
// visible window is refreshed); `reselect` selects the device again even
// when the window is already visible.
struct ShowWindowOptions {
    bool show = true;
    bool reselect = false;
};

struct DeviceEventHooks {
    // The firmware-update code refreshes its boot-device bindings.
    std::function<void()> refreshBootBindings;
    // The window part of selecting a device (after the registry's part:
    // the index is valid and CurrentDevice is set): page buttons, captions,
    // the page, the unsupported-firmware hint.
    std::function<void(const DeviceSelection& selection)> deviceSelected;
    // Tray icon and "Config" item from the devices' availability.
    std::function<void()> updateTrayState;
    // Device count and navigation in the main window's header.
    std::function<void()> updateDeviceCaptions;
    // Shows (or refreshes) the main window.
    std::function<void(ShowWindowOptions options)> showMainWindow;
    // Host stamp to one device (index) or all (-1) and restart of the
    // lighting timer. When empty, every device just sends its host stamp.
    std::function<void(int index)> stampAndRestart;
    // The automatic profile switch per program: on or off,
    // remembered as wanted or not.
    std::function<void(bool on)> setAutoProfileSwitch;
    // Closes the main window the way that only hides it.
    std::function<void()> closeMainWindow;
    // The update window learns that the device set changed.
    std::function<void()> deviceSetChanged;
    // The lighting editor learns the mask of device kinds present.
    std::function<void(int kindMask, bool refresh)> deviceKindsChanged;
    // Every input report, after the device objects (boot devices of a
    // firmware update). `data` starts with the report id.
    std::function<void(vx::hid::HidDevice* dev, const uint8_t* data, size_t size)> firmwareReceivers;
};

class DeviceEvents {
public:
    DeviceEvents(DeviceRegistry& registry, ShellFlags& flags, DeviceEventHooks hooks = {});

    DeviceEventHooks& hooks() { return hooks_; }

    // Routes the controller's deviceChange and deviceData signals here for
    // as long as this object lives.
    void connect(vx::hid::HidController& controller);

    // A HID device arrived or left (also called once at the end of start-up).
    void hidCtrlDeviceChange();
    // One input report; `report` starts with the report id.
    void hidCtrlDeviceData(vx::hid::HidDevice* dev, const QByteArray& report);

    // Makes `index` the current device when it is available with the ready
    // condition; false otherwise.
    bool selectDevice(int index, SelectDeviceOptions options = {});
    // The next (previous) device that can be selected, wrapping around.
    void nextDevice();
    void previousDevice();

    // The kind mask of the devices available (without the ready
    // condition) that support lighting synchronisation.
    int presentKinds() const;
    bool anyAvailable(bool needReady) const;

private:
    bool gated() const { return !flags_.eventsEnabled || flags_.terminating; }

    DeviceRegistry& registry_;
    ShellFlags& flags_;
    DeviceEventHooks hooks_;
    QObject context_;  // owner of the signal connections
};

}  // namespace vx::shell
