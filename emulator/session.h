// The emulated device set every program can run on: an EmulatedSession is
// a virtual HID back end that owns its emulated devices. Which back end a
// program runs on (this one or the hardware) is its own choice, made where
// the program is put together; the options that shape the emulated devices
// are read by the programs' common option parser (program/common_options.h).
#pragma once

#include "emulator/emulated_device.h"
#include "emulator/keyboard/emulated_keyboard.h"
#include "emulator/memory_util.h"
#include "emulator/mouse/emulated_mouse.h"
#include "platform/file_lock.h"
#include "platform/hid_controller.h"
#include "platform/hid_virtual.h"

#include <QString>

#include <memory>
#include <optional>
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
    // Folder of the state files ("R17.mem", "D55.mem"); empty: none. Only
    // one session at a time writes a folder: it holds the folder's lock
    // ("state.lock"); a session that finds it taken reads the state but
    // never writes it.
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

    // This session holds its state folder's lock and writes the state.
    bool writesState() const { return stateLock_ && stateLock_->held(); }
    // Keeps the state folder's lock held for as long as the holder lives,
    // beyond this session (for the parts that save state after it went).
    std::shared_ptr<const void> stateLockShare() const { return stateLock_; }
    // A state folder is named but another process writes it.
    bool stateFolderBusy() const { return stateBusy_; }

private:
    EmulatorOptions options_;
    std::shared_ptr<vx::platform::FileLock> stateLock_;
    bool stateBusy_ = false;
    std::vector<std::unique_ptr<EmulatedDevice>> devices_;
    EmulatedMouse* mouse_ = nullptr;
    EmulatedKeyboard* keyboard_ = nullptr;
};

// One R17 and one D55, plugged in. Each device whose state file exists
// starts with the memory stored there.
std::unique_ptr<EmulatedSession> createEmulatedSession(const EmulatorOptions& options = {});

// The emulated devices behind a controller over an EmulatedSession; nullptr
// for real hardware.
EmulatedSession* emulatorOf(const vx::hid::HidController& controller);

}  // namespace vx::emu
