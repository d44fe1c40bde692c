#include "tools/veltraxctl/ctl_root.h"

#include "devices/device_link.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "emulator/boot/boot_session.h"
#include "emulator/session.h"
#include "macros/macro_store.h"
#include "platform/hid_controller.h"
#include "platform/linux/linux_backend.h"
#include "program/hid_trace_attach.h"

#include <QString>

#include <algorithm>

namespace vx::veltraxctl {

namespace {

using vx::devices::ActionRecord;

// The keyboard's shell hooks of a program without a window. There is no
// main window, so it is neither visible, on the desktop nor in front, and no
// device is shown: the LED mirror's timer stops at its first tick should
// anything start it, and a status report changes only the active profile. There is no popup or dialog, and no switch that
// disables a user interface. veltraxctl has no pages either: the page hooks
// stay empty, which the keyboard object reads as "nothing to repaint".
void fillKeyboardHooks(vx::devices::KeyboardShellHooks& h, vx::macros::MacroStore& macros) {
    h.mainWindowVisible = [] { return false; };
    h.mainWindowOnDesktop = [] { return false; };
    h.mainWindowInFront = [] { return false; };
    h.isShownDevice = [] { return false; };
    h.popupOrDialogOpen = [] { return false; };
    h.userInterfaceEnabled = [] { return true; };
    h.setUserInterfaceEnabled = [](bool) {};
    // The desktop's keyboard repeat settings stay as they are: the command
    // line may run outside the desktop session (a script, ssh), and binding
    // would otherwise set the active profile's repeat settings on every
    // "list". The configurator applies them when it next binds the keyboard.
    h.desktop = nullptr;
    // A macro found in the keyboard's memory joins the macro library, as in
    // the configurator, so a profile read here names the same macro.
    h.adoptMacro = [&macros](ActionRecord& r) { return macros.adoptMacro(r); };
}

// The mouse's: as above, no window, no pages, the desktop's pointer
// settings left alone.
void fillMouseHooks(vx::devices::MouseShellHooks& h, vx::macros::MacroStore& macros) {
    h.setUserInterfaceEnabled = [](bool) {};
    h.desktop = nullptr;
    h.adoptMacro = [&macros](ActionRecord& r) { return macros.adoptMacro(r); };
    h.deriveModifierFlags = [](ActionRecord& r) { vx::macros::deriveModifierFlags(r); };
}

// Real hardware, or with --emulate the emulated devices: for a firmware
// update the updaters' devices (with their boot side and old firmware),
// otherwise the devices as the configurator finds them, keeping their
// memory in the configuration folder from one run to the next.
std::unique_ptr<vx::hid::HidController> buildController(const RootSettings& s, const std::string& configFolder,
                                                        bool keyboard, bool mouse) {
    const vx::program::CommonOptions& c = s.common;
    if (!c.emulate) return std::make_unique<vx::hid::HidController>(vx::hid::createLinuxHidBackend());
    vx::emu::EmulatorOptions emulator = c.emulator;
    // A firmware update has no configuration folder: its devices keep their
    // memory only in a folder named with --emulator-state.
    emulator.stateDir = c.emulatorStateDir(QString::fromStdString(configFolder));
    if (s.role == HidRole::FirmwareUpdate) return vx::emu::createEmulatedUpdaterController(emulator, {keyboard, mouse});
    return std::make_unique<vx::hid::HidController>(vx::emu::createEmulatedSession(emulator));
}

}  // namespace

CtlRoot::CtlRoot() = default;
CtlRoot::~CtlRoot() = default;

const std::string& CtlRoot::configFolder() const { return host_->configFolder; }

vx::devices::Device& CtlRoot::device(DeviceKind kind) {
    if (kind == DeviceKind::Keyboard) return *keyboard_;
    return *mouse_;
}

std::vector<vx::devices::Device*> CtlRoot::devices() const { return {keyboard_.get(), mouse_.get()}; }

bool CtlRoot::isSelected(DeviceKind kind) const {
    return selected_.empty() || std::find(selected_.begin(), selected_.end(), kind) != selected_.end();
}

void CtlRoot::scan() {
    if (link_) link_->scan();
}

std::unique_ptr<CtlRoot> buildRoot(const RootSettings& settings) {
    std::unique_ptr<CtlRoot> root(new CtlRoot);
    root->role_ = settings.role;
    root->selected_ = settings.models;
    const bool keyboard = root->isSelected(DeviceKind::Keyboard);
    const bool mouse = root->isSelected(DeviceKind::Mouse);

    // A firmware update touches no profile file: its device objects live
    // without a configuration folder.
    const std::string folder = settings.role == HidRole::Profiles ? configFolderOf(settings.common) : std::string();
    root->controller_ = buildController(settings, folder, keyboard, mouse);
    QString traceError;
    if (!vx::program::attachHidTrace(*root->controller_, settings.common.tracePath, &traceError))
        root->problems_.push_back(traceError.toStdString());

    auto& host = *(root->host_ = std::make_unique<vx::devices::DeviceHost>());
    host.controller = root->controller_.get();
    host.configFolder = folder;
    // A firmware update touches no configuration file either.
    const bool readOnly = settings.readOnlyFiles || settings.role == HidRole::FirmwareUpdate;
    host.readOnlyFiles = readOnly;
    CtlRoot* self = root.get();
    auto collect = [self](const vx::devices::FileProblem& p) { self->fileProblems_.push_back(p); };
    host.fileProblemReported = [collect](const vx::devices::Device&, const vx::devices::FileProblem& p) { collect(p); };
    // A command ends by returning; nothing terminates the program under it.
    host.isTerminating = [] { return false; };
    // veltraxctl's own firmware update ("flash") works on the HID device
    // directly, never through a device object that could be bound meanwhile.
    host.isFirmwareUpdateRunning = [](const vx::devices::Device&) { return false; };
    // A button set to launch a program or type a text does that through the
    // configurator only; a command line carries out no button actions.
    host.postRunAction = [](const vx::devices::Device&, uint8_t) {};

    root->macros_ = std::make_unique<vx::macros::MacroStore>(folder);
    root->macros_->files().readOnly = readOnly;
    root->macros_->files().sink = collect;

    // Registry order: the keyboard, then the mouse. Both objects exist (every
    // model is asked whether a file name is one of its profile files); only
    // the selected ones are linked to the controller, so a device not asked
    // for is neither read nor written.
    root->keyboard_ = std::make_unique<vx::devices::KeyboardD55>(host);
    root->mouse_ = std::make_unique<vx::devices::MouseR17>(host);
    fillKeyboardHooks(root->keyboard_->hooks, *root->macros_);
    fillMouseHooks(root->mouse_->hooks, *root->macros_);

    if (settings.role == HidRole::Profiles) {
        std::vector<vx::devices::Device*> linked;
        if (keyboard) linked.push_back(root->keyboard_.get());
        if (mouse) linked.push_back(root->mouse_.get());
        root->link_ = std::make_unique<vx::devices::DeviceLink>(*root->controller_, linked);
    }
    return root;
}

}  // namespace vx::veltraxctl
