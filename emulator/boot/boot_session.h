// The HID controller of the firmware updaters (keyflash, mouseflash, the
// command-line tool): real hardware, or with --emulate an emulated session
// whose keyboard carries its boot loader and whose mouse can turn into its
// boot device, both with old firmware so there is something to update.
// The --hid-trace option works as for every program.
#pragma once

#include "emulator/boot/keyboard_boot.h"
#include "emulator/boot/mouse_boot.h"
#include "emulator/session.h"

#include <memory>

namespace vx::emu {

// Application versions of the emulated devices unless the command line
// names others (--emulator-keyboard-version, --emulator-mouse-version).
constexpr uint16_t kOldKeyboardFirmware = 0x0215;
constexpr uint16_t kOldMouseFirmware = 0x0005;

struct UpdaterDevices {
    bool keyboard = true;
    bool mouse = true;
};

std::unique_ptr<vx::hid::HidController> createUpdaterController(int argc, char** argv, UpdaterDevices which,
                                                                QObject* parent = nullptr);

// The boot sides of a controller made above with --emulate (null otherwise).
KeyboardBootSide* keyboardBootOf(const vx::hid::HidController& controller);
MouseBootSide* mouseBootOf(const vx::hid::HidController& controller);

}  // namespace vx::emu
