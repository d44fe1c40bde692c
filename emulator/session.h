// The emulated device set every program can run on, and the one place that
// builds a program's HidController: the emulator when asked (--emulate or
// VELTRAX_EMULATE=1), real hardware otherwise, with the HID trace when asked
// (--hid-trace FILE or VELTRAX_HID_TRACE).
//
// Emulator options (command line):
//   --emulator-state DIR      where the emulated devices keep their memory
//                             between runs (default "<config folder>/emulator/")
//   --emulator-no-state       keep nothing between runs
//   --emulator-latency US     USB latency per direction in microseconds (1000)
//   --emulator-memory KIND    memory of a device that has no state yet:
//                             blank, default, bad-checksum, unknown-descriptors, macro
//   --emulator-layout uk      the keyboard with the UK layout
//   --emulator-mouse-version V, --emulator-keyboard-version V
//                             firmware versions (hexadecimal, e.g. 0x0012)
#pragma once

#include "emulator/emulated_device.h"
#include "emulator/keyboard/emulated_keyboard.h"
#include "emulator/memory_util.h"
#include "emulator/mouse/emulated_mouse.h"
#include "platform/hid_controller.h"
#include "platform/hid_virtual.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx::emu {

struct EmulatorOptions {
    bool withMouse = true;
    bool withKeyboard = true;
    KeyboardLayout keyboardLayout = KeyboardLayout::Standard;
    MemoryKind mouseMemory = MemoryKind::Default;
    MemoryKind keyboardMemory = MemoryKind::Default;
    TimingModel timing;
    std::optional<uint16_t> mouseVersion;
    std::optional<uint16_t> keyboardVersion;
    // Folder of the state files ("R17.mem", "D55.mem"); empty: none.
    QString stateDir;
};

// A virtual back end that owns its emulated devices: handing it to a
// HidController gives the controller the devices, and the devices live as
// long as the controller.
class EmulatedSession : public vx::hid::VirtualBackend {
public:
    explicit EmulatedSession(const EmulatorOptions& options);
    ~EmulatedSession() override;

    const EmulatorOptions& options() const { return options_; }
    EmulatedMouse* mouse() const { return mouse_; }
    EmulatedKeyboard* keyboard() const { return keyboard_; }
    // Every device of the session, the standard ones first.
    std::vector<EmulatedDevice*> devices() const;
    // Adds another device (owned from now on), plugged in when asked.
    EmulatedDevice* addDevice(std::unique_ptr<EmulatedDevice> device, bool plugIn = true);

private:
    EmulatorOptions options_;
    std::vector<std::unique_ptr<EmulatedDevice>> devices_;
    EmulatedMouse* mouse_ = nullptr;
    EmulatedKeyboard* keyboard_ = nullptr;
};

// One R17 and one D55, plugged in. Each device whose state file exists
// starts with the memory stored there.
std::unique_ptr<EmulatedSession> createEmulatedSession(const EmulatorOptions& options = {});

// What the command line and environment ask for.
struct HidSetup {
    bool emulate = false;
    EmulatorOptions emulator;
    std::string tracePath;        // empty: no trace
    std::vector<std::string> errors;   // options that could not be used
};
// `configDir` is the program's configuration folder; the default state
// folder is its "emulator/" subfolder (none when configDir is empty).
HidSetup parseHidSetup(int argc, char** argv, const QString& configDir = {});

// The program's HID controller as ParseHidSetup describes it. Problems with
// the options are reported on stderr and the defaults used instead; a trace
// file that cannot be opened is reported and left out.
std::unique_ptr<vx::hid::HidController> createHidController(int argc, char** argv,
                                                            const QString& configDir = {},
                                                            QObject* parent = nullptr);

// The emulated devices behind a controller made by CreateHidController (or
// over an EmulatedSession); nullptr for real hardware.
EmulatedSession* emulatorOf(const vx::hid::HidController& controller);

}  // namespace vx::emu
