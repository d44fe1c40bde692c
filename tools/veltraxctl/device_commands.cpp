// The device commands of veltraxctl: list, read, apply, select-profile,
// reset, export and import. They run the configurator's own device objects:
// binding a device reads its memory and adopts it into the active profile or
// rewrites it, exactly as when the configurator finds the device.
#include "tools/veltraxctl/veltraxctl.h"

#include "devices/device_link.h"
#include "devices/device_tool_access.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "emulator/session.h"
#include "macros/macro_store.h"
#include "shell/core/startup.h"

#include <QString>

#include <cstdio>
#include <memory>
#include <optional>

namespace vx::veltraxctl {

namespace {

using vx::devices::DeviceToolAccess;
using vx::devices::Device;
using vx::devices::ProfileTransfer;

std::string utf8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

std::string hexVersion(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(v) & 0xFFFF);
    return buf;
}

// One device model as the command line names it.
struct Model {
    const char* option;   // "mouse"
    const char* title;    // "Aurel mouse"
    Device* object = nullptr;
    bool selected = false;
};

// The device objects of one run, hosted on the configuration folder and
// linked to the HID controller (real hardware, or the emulated devices).
class DeviceSession {
public:
    explicit DeviceSession(const Invocation& inv) : inv_(inv) {}

    // Builds everything and binds the selected devices. False (message
    // written) when the options do not make sense.
    bool open() {
        if (!inv_.device.empty() && inv_.device != "mouse" && inv_.device != "keyboard") {
            err() << "veltraxctl: --device takes mouse or keyboard, not \"" << inv_.device << "\"\n";
            return false;
        }
        configDir_ = vx::shell::configFolder(inv_.argc, inv_.argv);
        controller_ = vx::emu::createHidController(inv_.argc, inv_.argv, QString::fromStdString(configDir_));

        host_.controller = controller_.get();
        host_.configFolder = configDir_;
        macros_ = std::make_unique<vx::macros::MacroStore>(configDir_);

        // Registry order: the keyboard, then the mouse. Both objects exist
        // (every model is asked whether a file name is one of its profile
        // files); only the selected ones are linked to the controller, so a
        // device not asked for is neither read nor written.
        keyboard_ = std::make_unique<vx::devices::KeyboardD55>(host_);
        mouse_ = std::make_unique<vx::devices::MouseR17>(host_);
        keyboard_->hooks.adoptMacro = [this](vx::devices::ActionRecord& r) { return macros_->adoptMacro(r); };
        mouse_->hooks.adoptMacro = [this](vx::devices::ActionRecord& r) { return macros_->adoptMacro(r); };
        mouse_->hooks.deriveModifierFlags = [](vx::devices::ActionRecord& r) { vx::macros::deriveModifierFlags(r); };

        models_ = {Model{"keyboard", "Corvid keyboard", keyboard_.get()}, Model{"mouse", "Aurel mouse", mouse_.get()}};
        std::vector<Device*> linked;
        for (Model& m : models_) {
            m.selected = inv_.device.empty() || inv_.device == m.option;
            if (m.selected) linked.push_back(m.object);
        }
        link_ = std::make_unique<vx::devices::DeviceLink>(*controller_, linked);
        link_->scan();
        return true;
    }

    std::vector<Model>& models() { return models_; }
    std::vector<Device*> allObjects() const { return {keyboard_.get(), mouse_.get()}; }

    // The selected devices that are connected.
    std::vector<Model*> connected() {
        std::vector<Model*> out;
        for (Model& m : models_)
            if (m.selected && m.object->isConnected()) out.push_back(&m);
        return out;
    }

    // The one device a file command acts on: --device, or the only one
    // connected. Null (message written) when that is not clear.
    Model* single(int* exitCode) {
        if (!inv_.device.empty()) {
            for (Model& m : models_)
                if (m.selected) return &m;
        }
        auto found = connected();
        if (found.size() == 1) return found[0];
        if (found.empty()) {
            err() << "veltraxctl: no Veltrax device found; name the device with --device mouse or --device keyboard\n";
            *exitCode = kExitNoDevice;
        } else {
            err() << "veltraxctl: both a mouse and a keyboard are connected; choose one with --device mouse or "
                     "--device keyboard\n";
            *exitCode = kExitUsage;
        }
        return nullptr;
    }

    std::ostream& out() const { return *inv_.out; }
    std::ostream& err() const { return *inv_.err; }

private:
    const Invocation& inv_;
    std::string configDir_;
    std::unique_ptr<vx::hid::HidController> controller_;
    vx::devices::DeviceHost host_;
    std::unique_ptr<vx::macros::MacroStore> macros_;
    std::unique_ptr<vx::devices::KeyboardD55> keyboard_;
    std::unique_ptr<vx::devices::MouseR17> mouse_;
    std::vector<Model> models_;
    std::unique_ptr<vx::devices::DeviceLink> link_;
};

DeviceToolAccess* access(Device* d) { return dynamic_cast<DeviceToolAccess*>(d); }

std::string profileName(Device& d, int slot) {
    char16_t* name = d.profileName(slot, nullptr);
    if (!name) return {};
    std::u16string s;
    for (int i = 0; i < 20 && name[i]; ++i) s.push_back(name[i]);
    return utf8(s);
}

std::string profileLabel(Device& d, int slot) {
    return std::to_string(slot + 1) + " (" + profileName(d, slot) + ")";
}

// A profile number 1..5 from the command line, as a slot 0..4.
std::optional<int> parseProfile(const std::string& text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '5') return std::nullopt;
    return text[0] - '1';
}

// The devices a device command acts on: every selected device connected,
// each with supported firmware. `exitCode` gets the reason when none.
std::vector<Model*> usableDevices(DeviceSession& s, int* exitCode) {
    auto connected = s.connected();
    if (connected.empty()) {
        s.err() << "veltraxctl: no Veltrax device found\n";
        *exitCode = kExitNoDevice;
        return {};
    }
    std::vector<Model*> out;
    for (Model* m : connected) {
        if (!m->object->firmwareSupported) {
            s.err() << "veltraxctl: " << m->title << ": firmware " << hexVersion(m->object->firmwareVersion)
                    << " is not supported (supported: " << hexVersion(m->object->model().firmware.minVersion) << " to "
                    << hexVersion(m->object->model().firmware.maxVersion) << ")\n";
            *exitCode = kExitUnsupported;
            continue;
        }
        out.push_back(m);
    }
    return out;
}

// False (message written) when command `name` was given arguments.
bool takesNoArguments(const Invocation& inv, const char* name) {
    if (inv.args.empty()) return true;
    *inv.err << "veltraxctl: " << name << " takes no arguments\n";
    return false;
}

// Options of apply and reset: --profile N and --force.
struct WriteOptions {
    std::optional<int> profile;
    bool force = false;
};

bool parseWriteOptions(const Invocation& inv, bool allowForce, WriteOptions* o) {
    for (size_t i = 0; i < inv.args.size(); ++i) {
        const std::string& a = inv.args[i];
        if (a == "--force" && allowForce) {
            o->force = true;
        } else if (a == "--profile" && i + 1 < inv.args.size()) {
            o->profile = parseProfile(inv.args[++i]);
            if (!o->profile) {
                *inv.err << "veltraxctl: --profile takes a profile number 1 to 5\n";
                return false;
            }
        } else {
            *inv.err << "veltraxctl: unexpected argument \"" << a << "\"\n";
            return false;
        }
    }
    return true;
}

// ---- list -----------------------------------------------------------------------------

int list(const Invocation& inv) {
    if (!takesNoArguments(inv, "list")) return kExitUsage;
    DeviceSession s(inv);
    if (!s.open()) return kExitUsage;
    int found = 0;
    for (Model& m : s.models()) {
        if (!m.selected) continue;
        Device& d = *m.object;
        if (!d.isConnected()) {
            s.out() << m.title << ": not found\n";
            continue;
        }
        ++found;
        s.out() << m.title << ": firmware " << hexVersion(d.firmwareVersion)
                << (d.firmwareSupported ? " (supported)" : " (not supported)") << ", active profile "
                << profileLabel(d, d.activeProfile) << "\n";
    }
    if (found == 0) {
        s.err() << "veltraxctl: no Veltrax device found\n";
        return kExitNoDevice;
    }
    return kExitOk;
}

// ---- read -----------------------------------------------------------------------------

int read(const Invocation& inv) {
    if (!takesNoArguments(inv, "read")) return kExitUsage;
    DeviceSession s(inv);
    if (!s.open()) return kExitUsage;
    int code = kExitOk;
    auto devices = usableDevices(s, &code);
    for (Model* m : devices) {
        Device& d = *m->object;
        DeviceToolAccess* a = access(&d);
        s.out() << m->title << " (firmware " << hexVersion(d.firmwareVersion) << "), active profile "
                << profileLabel(d, d.activeProfile) << "\n";
        if (!a || !a->deviceStateKnown()) {
            s.err() << "veltraxctl: " << m->title << ": its memory could not be read\n";
            code = kExitFailed;
            continue;
        }
        for (const std::string& line : a->describeDeviceState()) s.out() << "  " << line << "\n";
    }
    return code;
}

// ---- apply, select-profile, reset ------------------------------------------------------------

// Writes profile `slot` (the active one when none) into every usable device.
int writeProfile(DeviceSession& s, std::optional<int> slot, bool force, const char* what) {
    int code = kExitOk;
    for (Model* m : usableDevices(s, &code)) {
        Device& d = *m->object;
        DeviceToolAccess* a = access(&d);
        if (!a) {
            s.err() << "veltraxctl: " << m->title << ": " << what << " is not available for this device\n";
            code = kExitFailed;
            continue;
        }
        d.currentProfile = slot.value_or(d.activeProfile);
        if (a->writeCurrentProfile(force)) {
            s.out() << m->title << ": profile " << profileLabel(d, d.currentProfile) << " written"
                    << (force ? " in full" : "") << "; it is the active profile\n";
        } else {
            s.err() << "veltraxctl: " << m->title << ": the device did not take the whole profile\n";
            code = kExitFailed;
        }
    }
    return code;
}

int apply(const Invocation& inv) {
    WriteOptions o;
    if (!parseWriteOptions(inv, true, &o)) return kExitUsage;
    DeviceSession s(inv);
    if (!s.open()) return kExitUsage;
    return writeProfile(s, o.profile, o.force, "apply");
}

int selectProfile(const Invocation& inv) {
    std::optional<int> slot = inv.args.size() == 1 ? parseProfile(inv.args[0]) : std::nullopt;
    if (!slot) {
        *inv.err << "veltraxctl: select-profile takes a profile number 1 to 5\n";
        return kExitUsage;
    }
    DeviceSession s(inv);
    if (!s.open()) return kExitUsage;
    return writeProfile(s, slot, false, "select-profile");
}

int reset(const Invocation& inv) {
    WriteOptions o;
    if (!parseWriteOptions(inv, false, &o)) return kExitUsage;
    DeviceSession s(inv);
    if (!s.open()) return kExitUsage;
    int code = kExitOk;
    for (Model* m : usableDevices(s, &code)) {
        Device& d = *m->object;
        DeviceToolAccess* a = access(&d);
        d.currentProfile = o.profile.value_or(d.activeProfile);
        d.resetToDefaults();
        if (a && a->lastWriteSucceeded()) {
            s.out() << m->title << ": profile " << profileLabel(d, d.currentProfile)
                    << " reset to the defaults and written; it is the active profile\n";
        } else {
            s.err() << "veltraxctl: " << m->title << ": the reset did not reach the device completely\n";
            code = kExitFailed;
        }
    }
    return code;
}

// ---- export, import -------------------------------------------------------------------------

struct FileArgs {
    int slot = 0;
    std::string path;
};

std::optional<FileArgs> parseFileArgs(const Invocation& inv, const char* name) {
    if (inv.args.size() == 2) {
        if (auto slot = parseProfile(inv.args[0]); slot && !inv.args[1].empty()) return FileArgs{*slot, inv.args[1]};
    }
    *inv.err << "veltraxctl: " << name << " takes a profile number 1 to 5 and a file name\n";
    return std::nullopt;
}

// The profiles of a device that may not be bound: loaded from the files.
void ensureProfiles(Device& d) {
    if (d.isConnected()) return;  // binding loaded them
    if (DeviceToolAccess* a = access(&d)) a->loadProfileFiles();
}

// False (message written) when `path` is one of any model's profile files.
bool freeFileName(DeviceSession& s, const std::string& path) {
    for (Device* d : s.allObjects()) {
        if (!d->isFreeProfileFileName(path)) {
            s.err() << "veltraxctl: " << path << " is one of the configurator's own profile files\n";
            return false;
        }
    }
    return true;
}

// The common start of "export" and "import": the arguments, the session,
// the one device meant, and a file that is none of the configurator's own.
template <typename Body>
int runFileCommand(const Invocation& inv, const char* name, Body body) {
    auto f = parseFileArgs(inv, name);
    if (!f) return kExitUsage;
    DeviceSession s(inv);
    if (!s.open()) return kExitUsage;
    int code = kExitOk;
    Model* m = s.single(&code);
    if (!m) return code;
    if (!freeFileName(s, f->path)) return kExitFileRefused;
    return body(s, m, &*f);
}

int exportTo(DeviceSession& s, Model* m, const FileArgs* f) {
    Device& d = *m->object;
    ensureProfiles(d);
    if (!d.transferProfileFile(ProfileTransfer::Export, f->slot, QString::fromStdString(f->path).toStdU16String())) {
        s.err() << "veltraxctl: cannot write " << f->path << "\n";
        return kExitFileRefused;
    }
    s.out() << m->title << ": profile " << profileLabel(d, f->slot) << " exported to " << f->path << "\n";
    return kExitOk;
}

int importFrom(DeviceSession& s, Model* m, const FileArgs* f) {
    Device& d = *m->object;
    DeviceToolAccess* a = access(&d);
    if (!a) {
        s.err() << "veltraxctl: " << m->title << ": import is not available for this device\n";
        return kExitFailed;
    }
    ensureProfiles(d);
    if (!d.transferProfileFile(ProfileTransfer::Import, f->slot, QString::fromStdString(f->path).toStdU16String())) {
        s.err() << "veltraxctl: " << f->path << " was refused: not a valid \"" << d.model().profileFileCaption
                << "\" file (wrong size or checksum); nothing was imported\n";
        return kExitFileRefused;
    }
    if (!a->saveProfileFiles()) {
        s.err() << "veltraxctl: the profile files in the configuration folder could not be written\n";
        return kExitFileRefused;
    }
    s.out() << m->title << ": " << f->path << " imported as profile " << profileLabel(d, f->slot) << "\n";
    // The device holds the active profile: an import into it goes to the
    // device too, or the next binding would take the device's memory back
    // into the profile.
    if (f->slot == d.activeProfile && d.isConnected() && d.firmwareSupported) {
        d.currentProfile = f->slot;
        if (!a->writeCurrentProfile(false)) {
            s.err() << "veltraxctl: " << m->title << ": the device did not take the whole profile\n";
            return kExitFailed;
        }
        s.out() << m->title << ": the active profile was written to the device\n";
    } else if (f->slot == d.activeProfile) {
        s.out() << m->title << ": profile " << f->slot + 1
                << " is the active profile but the device is not connected; apply it once the device is "
                   "connected, or the device's own settings replace it when the device is found\n";
    }
    return kExitOk;
}

int Export(const Invocation& inv) { return runFileCommand(inv, "export", exportTo); }
int import(const Invocation& inv) { return runFileCommand(inv, "import", importFrom); }

}  // namespace

std::vector<Subcommand> deviceSubcommands() {
    return {
        {"list", "", "devices found, firmware version, supported or not, active profile", list},
        {"read", "", "what the device stores, decoded", read},
        {"apply", "[--profile N] [--force]",
         "write profile N (default: the active one) to the device as Apply does; --force rewrites all", apply},
        {"select-profile", "N", "make profile N the active one and write it to the device", selectProfile},
        {"reset", "[--profile N]", "profile N (default: the active one) back to the defaults, written in full",
         reset},
        {"export", "N FILE", "write profile N to FILE", Export},
        {"import", "N FILE", "read FILE into profile N (the device too when N is the active profile)", import},
    };
}

}  // namespace vx::veltraxctl
