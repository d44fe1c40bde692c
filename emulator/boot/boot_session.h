// The emulated devices of the firmware updaters (keyflash, mouseflash, the
// command-line tool): a session whose keyboard carries its boot loader and
// whose mouse can turn into its boot device, both with old firmware so there
// is something to update. The updaters choose it over real hardware with
// --emulate, where each program is put together.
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

// A controller over the emulated devices `which` shaped by `options` (their
// firmware versions default to the old ones above).
std::unique_ptr<vx::hid::HidController> createEmulatedUpdaterController(const EmulatorOptions& options,
                                                                        UpdaterDevices which,
                                                                        QObject* parent = nullptr);

// The boot sides of a controller made above (null for any other).
KeyboardBootSide* keyboardBootOf(const vx::hid::HidController& controller);
MouseBootSide* mouseBootOf(const vx::hid::HidController& controller);

}  // namespace vx::emu
