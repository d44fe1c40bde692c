// veltraxctl's composition root: the one place that builds what a command
// runs on (the HID controller, real or emulated, the device objects, the
// macro library) and fills every hook the device objects declare. The
// device and firmware commands get their objects from here and nowhere else.
#pragma once

#include "devices/config_files.h"
#include "devices/device_model.h"
#include "tools/veltraxctl/ctl_options.h"

#include <memory>
#include <string>
#include <vector>

namespace vx::hid {
class HidController;
}
namespace vx::macros {
class MacroStore;
}
namespace vx::devices {
class Device;
class DeviceLink;
class KeyboardD55;
class MouseR17;
struct DeviceHost;
}  // namespace vx::devices

namespace vx::veltraxctl {

using vx::devices::DeviceKind;

// What the HID controller is for.
enum class HidRole {
    // The device commands: the devices as the configurator finds them,
    // bound through the device objects; the profiles live in the
    // configuration folder.
    Profiles,
    // A firmware update: the updaters' controller (with --emulate, devices
    // that carry their boot side and start with old firmware). The device
    // objects only supply their firmware rules and their interface's
    // identity; they bind nothing and touch no profile file.
    FirmwareUpdate,
};

struct RootSettings {
    vx::program::CommonOptions common;
    HidRole role = HidRole::Profiles;
    // The models whose devices the controller serves and the objects bind;
    // empty: every model.
    std::vector<DeviceKind> models;
    // The command only looks: no file of the configuration folder is
    // written, moved or created.
    bool readOnlyFiles = false;
};

class CtlRoot {
public:
    ~CtlRoot();
    CtlRoot(const CtlRoot&) = delete;
    CtlRoot& operator=(const CtlRoot&) = delete;

    HidRole role() const { return role_; }
    // The configuration folder (empty for HidRole::FirmwareUpdate).
    const std::string& configFolder() const;
    vx::hid::HidController& controller() { return *controller_; }
    vx::macros::MacroStore& macros() { return *macros_; }
    vx::devices::KeyboardD55& keyboard() { return *keyboard_; }
    vx::devices::MouseR17& mouse() { return *mouse_; }
    vx::devices::Device& device(DeviceKind kind);
    // Every device object, in the registry's order (keyboard, mouse), and
    // whether its model was asked for.
    std::vector<vx::devices::Device*> devices() const;
    bool isSelected(DeviceKind kind) const;

    // What could not be set up as the options ask (a HID trace file that
    // cannot be written), one line each; the command goes on without it.
    const std::vector<std::string>& problems() const { return problems_; }
    // The configuration files that could not be read or written, or were
    // damaged, during the command (device objects and macro library).
    const std::vector<vx::devices::FileProblem>& fileProblems() const { return fileProblems_; }

    // One device-change pass: the selected objects bind what is connected
    // (reading its memory and adopting it, or rewriting it). Nothing to do
    // for HidRole::FirmwareUpdate.
    void scan();

private:
    friend std::unique_ptr<CtlRoot> buildRoot(const RootSettings& settings);
    CtlRoot();

    HidRole role_ = HidRole::Profiles;
    std::vector<DeviceKind> selected_;
    std::vector<std::string> problems_;
    std::vector<vx::devices::FileProblem> fileProblems_;
    std::unique_ptr<vx::devices::DeviceHost> host_;
    std::unique_ptr<vx::hid::HidController> controller_;
    std::unique_ptr<vx::macros::MacroStore> macros_;
    std::unique_ptr<vx::devices::KeyboardD55> keyboard_;
    std::unique_ptr<vx::devices::MouseR17> mouse_;
    std::unique_ptr<vx::devices::DeviceLink> link_;
};

// Builds everything for one command and connects it. The hooks that ask
// about a window answer as a program without one does.
std::unique_ptr<CtlRoot> buildRoot(const RootSettings& settings);

}  // namespace vx::veltraxctl
