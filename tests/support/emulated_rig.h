// A test rig for the device objects against the emulated devices: an
// emulated session (mouse, keyboard or both, with the memory asked for and
// the instant timing model by default) behind a HID controller, the device
// objects hosted on a temporary configuration folder and linked to the
// controller as the shell links them, a macro library in that folder and a
// recording desktop. Plugging and unplugging go through the emulator and
// return once the device objects have handled the change. The device
// protocol tests and the device benchmarks (bench/) share it.
#pragma once

#include "devices/device.h"
#include "devices/device_host.h"
#include "devices/device_link.h"
#include "emulator/session.h"
#include "macros/macro_store.h"
#include "platform/desktop_settings.h"
#include "platform/hid_controller.h"

#include <QObject>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx::test {

struct RigOptions {
    bool mouse = true;
    bool keyboard = false;
    vx::emu::MemoryKind mouseMemory = vx::emu::MemoryKind::Default;
    vx::emu::MemoryKind keyboardMemory = vx::emu::MemoryKind::Default;
    vx::emu::TimingModel timing = vx::emu::TimingModel::instant();
    // Firmware versions (the emulator's defaults when unset).
    std::optional<uint16_t> mouseVersion = std::nullopt;
    std::optional<uint16_t> keyboardVersion = std::nullopt;
    // The device objects' least gap between two transfers. The programs'
    // 2 ms by default; an unplug sweep of thousands of transfers, which does
    // not check the pacing, sets 0.
    int hostIdleGapMicros = vx::devices::Device::kIdleGapMicros;
    // Folder in which the rig's temporary configuration folder is made
    // (empty: the system's temporary folder).
    std::string configParent = {};
};

class EmulatedRig {
public:
    explicit EmulatedRig(const RigOptions& options = {});
    ~EmulatedRig();
    EmulatedRig(const EmulatedRig&) = delete;
    EmulatedRig& operator=(const EmulatedRig&) = delete;

    // ---- parts -------------------------------------------------------------------
    const std::string& configFolder() const { return folder_; }  // ends in '/'
    std::string configFile(const std::string& name) const { return folder_ + name; }
    vx::emu::EmulatedSession& session() { return *session_; }
    vx::emu::EmulatedMouse* mouse() const { return session_->mouse(); }
    vx::emu::EmulatedKeyboard* keyboard() const { return session_->keyboard(); }
    vx::hid::HidController& controller() { return *controller_; }
    vx::devices::DeviceHost& host() { return host_; }
    vx::macros::MacroStore& macros() { return *macros_; }
    vx::platform::RecordingDesktopSettings& desktop() { return desktop_; }

    // ---- device objects ----------------------------------------------------------
    // Creates a device object hosted by this rig; objects are linked in the
    // order they were added. Add every object before linkDevices().
    template <class T>
    T* addDevice() {
        auto d = std::make_unique<T>(host_);
        d->idleGapMicros = options_.hostIdleGapMicros;
        T* raw = d.get();
        devices_.push_back(std::move(d));
        return raw;
    }
    // Links the objects to the controller and runs the first device-change
    // pass (the shell's scan at the end of its start-up). Returns its results.
    std::vector<vx::devices::ConnectionChange> linkDevices();
    vx::devices::DeviceLink& link() { return *link_; }

    // ---- services the device objects call -----------------------------------------
    // Bytes handed to the shell's run-action request, in order.
    std::vector<uint8_t> runActions;
    // The user interface's busy state: current depth of disabling, and the
    // deepest it went.
    int uiDisabledDepth = 0;
    int uiDisabledMost = 0;
    int uiUnbalanced = 0;  // enables without a matching disable
    std::function<void(bool)> userInterfaceHook();
    std::function<bool(vx::devices::ActionRecord&)> adoptMacroHook();
    std::function<void(vx::devices::ActionRecord&)> deriveModifierFlagsHook();

    // ---- plugging ------------------------------------------------------------------
    // Unplugs (plugs) the emulated device and returns once the device objects
    // have run their device-change pass (a binding included).
    void unplug(vx::emu::EmulatedDevice* device);
    void plug(vx::emu::EmulatedDevice* device);
    // Runs the event loop until `done` or `timeoutMs`; returns `done()`. The
    // loop wakes on every event, so this returns as soon as `done` holds.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);
    // Input reports the controller has handed to the linked device objects
    // (counted after the objects handled each one): wait for this to grow to
    // know that a report sent by an emulated device has been dealt with.
    int reportsHandled() const { return reportsHandled_; }

    // ---- output reports the emulated device received -----------------------------
    struct Command {
        uint8_t code;
        uint16_t param;
        uint8_t length;
        bool operator==(const Command&) const = default;
    };
    // Output reports of `iface` (report id `reportId`) from `from` on.
    static std::vector<Command> commands(const vx::emu::EmulatedInterface& iface, uint8_t reportId,
                                         size_t from = 0);

private:
    RigOptions options_;
    QTemporaryDir dir_;
    std::string folder_;
    vx::emu::EmulatedSession* session_ = nullptr;  // owned by the controller
    std::unique_ptr<vx::hid::HidController> controller_;
    vx::devices::DeviceHost host_;
    std::unique_ptr<vx::macros::MacroStore> macros_;
    vx::platform::RecordingDesktopSettings desktop_;
    std::vector<std::unique_ptr<vx::devices::Device>> devices_;
    std::unique_ptr<vx::devices::DeviceLink> link_;
    int reportsHandled_ = 0;
    QObject context_;  // the report counter's connection
};

// Unplug sweep: for n = 1, 2, ... runs `attempt`(n), which arms an unplug
// after n reports, runs the operation under test and returns whether the
// unplug happened. Stops after the first attempt in which the operation
// finished before the unplug (so every report index of the operation was
// covered) or after `limit` attempts. Returns the number of attempts.
int unplugSweep(const std::function<bool(int n)>& attempt, int limit = 1000);

}  // namespace vx::test
