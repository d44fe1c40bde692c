// The device commands of veltraxctl: list, read, apply, select-profile,
// reset, export and import. They run the configurator's own device objects:
// binding a device reads its memory and adopts it into the active profile or
// rewrites it, exactly as when the configurator finds the device.
#include "tools/veltraxctl/veltraxctl.h"

#include "devices/device_link.h"
#include "devices/device_tool_access.h"
#include "devices/keyboard/device_d55.h"
#include "devices/mouse/device_r17.h"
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
using vx::devices::TClassDevice;

std::string Utf8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

std::string HexVersion(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(v) & 0xFFFF);
    return buf;
}

// One device model as the command line names it.
struct Model {
    const char* option;   // "mouse"
    const char* title;    // "Aurel mouse"
    TClassDevice* object = nullptr;
    bool selected = false;
};

// The device objects of one run, hosted on the configuration folder and
// linked to the HID controller (real hardware, or the emulated devices).
class DeviceSession {
public:
    explicit DeviceSession(const Invocation& inv) : inv_(inv) {}

    // Builds everything and binds the selected devices. False (message
    // written) when the options do not make sense.
    bool Open() {
        if (!inv_.device.empty() && inv_.device != "mouse" && inv_.device != "keyboard") {
            err() << "veltraxctl: --device takes mouse or keyboard, not \"" << inv_.device << "\"\n";
            return false;
        }
        configDir_ = vx::shell::ConfigFolder(inv_.argc, inv_.argv);
        controller_ = vx::emu::CreateHidController(inv_.argc, inv_.argv, QString::fromStdString(configDir_));

        host_.controller = controller_.get();
        host_.configFolder = configDir_;
        macros_ = std::make_unique<vx::macros::MacroStore>(configDir_);

        // Registry order: the keyboard, then the mouse. Both objects exist
        // (every model is asked whether a file name is one of its profile
        // files); only the selected ones are linked to the controller, so a
        // device not asked for is neither read nor written.
        keyboard_ = std::make_unique<vx::devices::TClassDeviceD55>(host_);
        mouse_ = std::make_unique<vx::devices::TClassDeviceR17>(host_);
        keyboard_->Hooks.adoptMacro = [this](vx::devices::ActionRecord& r) { return macros_->AdoptMacro(r); };
        mouse_->Hooks.adoptMacro = [this](vx::devices::ActionRecord& r) { return macros_->AdoptMacro(r); };
        mouse_->Hooks.deriveModifierFlags = [](vx::devices::ActionRecord& r) { vx::macros::DeriveModifierFlags(r); };

        models_ = {Model{"keyboard", "Corvid keyboard", keyboard_.get()}, Model{"mouse", "Aurel mouse", mouse_.get()}};
        std::vector<TClassDevice*> linked;
        for (Model& m : models_) {
            m.selected = inv_.device.empty() || inv_.device == m.option;
            if (m.selected) linked.push_back(m.object);
        }
        link_ = std::make_unique<vx::devices::DeviceLink>(*controller_, linked);
        link_->Scan();
        return true;
    }

    std::vector<Model>& models() { return models_; }
    std::vector<TClassDevice*> AllObjects() const { return {keyboard_.get(), mouse_.get()}; }

    // The selected devices that are connected.
    std::vector<Model*> Connected() {
        std::vector<Model*> out;
        for (Model& m : models_)
            if (m.selected && m.object->IsConnected()) out.push_back(&m);
        return out;
    }

    // The one device a file command acts on: --device, or the only one
    // connected. Null (message written) when that is not clear.
    Model* Single(int* exitCode) {
        if (!inv_.device.empty()) {
            for (Model& m : models_)
                if (m.selected) return &m;
        }
        auto connected = Connected();
        if (connected.size() == 1) return connected[0];
        if (connected.empty()) {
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
    std::unique_ptr<vx::devices::TClassDeviceD55> keyboard_;
    std::unique_ptr<vx::devices::TClassDeviceR17> mouse_;
    std::vector<Model> models_;
    std::unique_ptr<vx::devices::DeviceLink> link_;
};

DeviceToolAccess* Access(TClassDevice* d) { return dynamic_cast<DeviceToolAccess*>(d); }

std::string ProfileName(TClassDevice& d, int slot) {
    char16_t* name = d.GetProfileInfo(slot, nullptr);
    if (!name) return {};
    std::u16string s;
    for (int i = 0; i < 20 && name[i]; ++i) s.push_back(name[i]);
    return Utf8(s);
}

std::string ProfileLabel(TClassDevice& d, int slot) {
    return std::to_string(slot + 1) + " (" + ProfileName(d, slot) + ")";
}

// A profile number 1..5 from the command line, as a slot 0..4.
std::optional<int> ParseProfile(const std::string& text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '5') return std::nullopt;
    return text[0] - '1';
}

// The devices a device command acts on: every selected device connected,
// each with supported firmware. `exitCode` gets the reason when none.
std::vector<Model*> UsableDevices(DeviceSession& s, int* exitCode) {
    auto connected = s.Connected();
    if (connected.empty()) {
        s.err() << "veltraxctl: no Veltrax device found\n";
        *exitCode = kExitNoDevice;
        return {};
    }
    std::vector<Model*> out;
    for (Model* m : connected) {
        if (!m->object->FirmwareSupported) {
            s.err() << "veltraxctl: " << m->title << ": firmware " << HexVersion(m->object->FirmwareVersion)
                    << " is not supported (supported: " << HexVersion(m->object->GetMinFirmwareVersion()) << " to "
                    << HexVersion(m->object->GetMaxFirmwareVersion()) << ")\n";
            *exitCode = kExitUnsupported;
            continue;
        }
        out.push_back(m);
    }
    return out;
}

// False (message written) when command `name` was given arguments.
bool TakesNoArguments(const Invocation& inv, const char* name) {
    if (inv.args.empty()) return true;
    *inv.err << "veltraxctl: " << name << " takes no arguments\n";
    return false;
}

// Options of apply and reset: --profile N and --force.
struct WriteOptions {
    std::optional<int> profile;
    bool force = false;
};

bool ParseWriteOptions(const Invocation& inv, bool allowForce, WriteOptions* o) {
    for (size_t i = 0; i < inv.args.size(); ++i) {
        const std::string& a = inv.args[i];
        if (a == "--force" && allowForce) {
            o->force = true;
        } else if (a == "--profile" && i + 1 < inv.args.size()) {
            o->profile = ParseProfile(inv.args[++i]);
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

int List(const Invocation& inv) {
    if (!TakesNoArguments(inv, "list")) return kExitUsage;
    DeviceSession s(inv);
    if (!s.Open()) return kExitUsage;
    int found = 0;
    for (Model& m : s.models()) {
        if (!m.selected) continue;
        TClassDevice& d = *m.object;
        if (!d.IsConnected()) {
            s.out() << m.title << ": not found\n";
            continue;
        }
        ++found;
        s.out() << m.title << ": firmware " << HexVersion(d.FirmwareVersion)
                << (d.FirmwareSupported ? " (supported)" : " (not supported)") << ", active profile "
                << ProfileLabel(d, d.ActiveProfile) << "\n";
    }
    if (found == 0) {
        s.err() << "veltraxctl: no Veltrax device found\n";
        return kExitNoDevice;
    }
    return kExitOk;
}

// ---- read -----------------------------------------------------------------------------

int Read(const Invocation& inv) {
    if (!TakesNoArguments(inv, "read")) return kExitUsage;
    DeviceSession s(inv);
    if (!s.Open()) return kExitUsage;
    int code = kExitOk;
    auto devices = UsableDevices(s, &code);
    for (Model* m : devices) {
        TClassDevice& d = *m->object;
        DeviceToolAccess* a = Access(&d);
        s.out() << m->title << " (firmware " << HexVersion(d.FirmwareVersion) << "), active profile "
                << ProfileLabel(d, d.ActiveProfile) << "\n";
        if (!a || !a->DeviceStateKnown()) {
            s.err() << "veltraxctl: " << m->title << ": its memory could not be read\n";
            code = kExitFailed;
            continue;
        }
        for (const std::string& line : a->DescribeDeviceState()) s.out() << "  " << line << "\n";
    }
    return code;
}

// ---- apply, select-profile, reset ------------------------------------------------------------

// Writes profile `slot` (the active one when none) into every usable device.
int WriteProfile(DeviceSession& s, std::optional<int> slot, bool force, const char* what) {
    int code = kExitOk;
    for (Model* m : UsableDevices(s, &code)) {
        TClassDevice& d = *m->object;
        DeviceToolAccess* a = Access(&d);
        if (!a) {
            s.err() << "veltraxctl: " << m->title << ": " << what << " is not available for this device\n";
            code = kExitFailed;
            continue;
        }
        d.CurrentProfile = slot.value_or(d.ActiveProfile);
        if (a->WriteCurrentProfile(force)) {
            s.out() << m->title << ": profile " << ProfileLabel(d, d.CurrentProfile) << " written"
                    << (force ? " in full" : "") << "; it is the active profile\n";
        } else {
            s.err() << "veltraxctl: " << m->title << ": the device did not take the whole profile\n";
            code = kExitFailed;
        }
    }
    return code;
}

int Apply(const Invocation& inv) {
    WriteOptions o;
    if (!ParseWriteOptions(inv, true, &o)) return kExitUsage;
    DeviceSession s(inv);
    if (!s.Open()) return kExitUsage;
    return WriteProfile(s, o.profile, o.force, "apply");
}

int SelectProfile(const Invocation& inv) {
    std::optional<int> slot = inv.args.size() == 1 ? ParseProfile(inv.args[0]) : std::nullopt;
    if (!slot) {
        *inv.err << "veltraxctl: select-profile takes a profile number 1 to 5\n";
        return kExitUsage;
    }
    DeviceSession s(inv);
    if (!s.Open()) return kExitUsage;
    return WriteProfile(s, slot, false, "select-profile");
}

int Reset(const Invocation& inv) {
    WriteOptions o;
    if (!ParseWriteOptions(inv, false, &o)) return kExitUsage;
    DeviceSession s(inv);
    if (!s.Open()) return kExitUsage;
    int code = kExitOk;
    for (Model* m : UsableDevices(s, &code)) {
        TClassDevice& d = *m->object;
        DeviceToolAccess* a = Access(&d);
        d.CurrentProfile = o.profile.value_or(d.ActiveProfile);
        d.ResetToDefaults();
        if (a && a->LastWriteSucceeded()) {
            s.out() << m->title << ": profile " << ProfileLabel(d, d.CurrentProfile)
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

std::optional<FileArgs> ParseFileArgs(const Invocation& inv, const char* name) {
    if (inv.args.size() == 2) {
        if (auto slot = ParseProfile(inv.args[0]); slot && !inv.args[1].empty()) return FileArgs{*slot, inv.args[1]};
    }
    *inv.err << "veltraxctl: " << name << " takes a profile number 1 to 5 and a file name\n";
    return std::nullopt;
}

// The profiles of a device that may not be bound: loaded from the files.
void EnsureProfiles(TClassDevice& d) {
    if (d.IsConnected()) return;  // binding loaded them
    if (DeviceToolAccess* a = Access(&d)) a->LoadProfileFiles();
}

// False (message written) when `path` is one of any model's profile files.
bool FreeFileName(DeviceSession& s, const std::string& path) {
    for (TClassDevice* d : s.AllObjects()) {
        if (!d->IsFreeProfileFileName(path)) {
            s.err() << "veltraxctl: " << path << " is one of the configurator's own profile files\n";
            return false;
        }
    }
    return true;
}

// The common start of "export" and "import": the arguments, the session,
// the one device meant, and a file that is none of the configurator's own.
template <typename Body>
int RunFileCommand(const Invocation& inv, const char* name, Body body) {
    auto f = ParseFileArgs(inv, name);
    if (!f) return kExitUsage;
    DeviceSession s(inv);
    if (!s.Open()) return kExitUsage;
    int code = kExitOk;
    Model* m = s.Single(&code);
    if (!m) return code;
    if (!FreeFileName(s, f->path)) return kExitFileRefused;
    return body(s, m, &*f);
}

int ExportTo(DeviceSession& s, Model* m, const FileArgs* f) {
    TClassDevice& d = *m->object;
    EnsureProfiles(d);
    if (!d.TransferProfileFile(false, f->slot, QString::fromStdString(f->path).toStdU16String())) {
        s.err() << "veltraxctl: cannot write " << f->path << "\n";
        return kExitFileRefused;
    }
    s.out() << m->title << ": profile " << ProfileLabel(d, f->slot) << " exported to " << f->path << "\n";
    return kExitOk;
}

int ImportFrom(DeviceSession& s, Model* m, const FileArgs* f) {
    TClassDevice& d = *m->object;
    DeviceToolAccess* a = Access(&d);
    if (!a) {
        s.err() << "veltraxctl: " << m->title << ": import is not available for this device\n";
        return kExitFailed;
    }
    EnsureProfiles(d);
    if (!d.TransferProfileFile(true, f->slot, QString::fromStdString(f->path).toStdU16String())) {
        s.err() << "veltraxctl: " << f->path << " was refused: not a valid \"" << d.GetProfileFileCaption()
                << "\" file (wrong size or checksum); nothing was imported\n";
        return kExitFileRefused;
    }
    if (!a->SaveProfileFiles()) {
        s.err() << "veltraxctl: the profile files in the configuration folder could not be written\n";
        return kExitFileRefused;
    }
    s.out() << m->title << ": " << f->path << " imported as profile " << ProfileLabel(d, f->slot) << "\n";
    // The device holds the active profile: an import into it goes to the
    // device too, or the next binding would take the device's memory back
    // into the profile.
    if (f->slot == d.ActiveProfile && d.IsConnected() && d.FirmwareSupported) {
        d.CurrentProfile = f->slot;
        if (!a->WriteCurrentProfile(false)) {
            s.err() << "veltraxctl: " << m->title << ": the device did not take the whole profile\n";
            return kExitFailed;
        }
        s.out() << m->title << ": the active profile was written to the device\n";
    } else if (f->slot == d.ActiveProfile) {
        s.out() << m->title << ": profile " << f->slot + 1
                << " is the active profile but the device is not connected; apply it once the device is "
                   "connected, or the device's own settings replace it when the device is found\n";
    }
    return kExitOk;
}

int Export(const Invocation& inv) { return RunFileCommand(inv, "export", ExportTo); }
int Import(const Invocation& inv) { return RunFileCommand(inv, "import", ImportFrom); }

}  // namespace

std::vector<Subcommand> DeviceSubcommands() {
    return {
        {"list", "", "devices found, firmware version, supported or not, active profile", List},
        {"read", "", "what the device stores, decoded", Read},
        {"apply", "[--profile N] [--force]",
         "write profile N (default: the active one) to the device as Apply does; --force rewrites all", Apply},
        {"select-profile", "N", "make profile N the active one and write it to the device", SelectProfile},
        {"reset", "[--profile N]", "profile N (default: the active one) back to the defaults, written in full",
         Reset},
        {"export", "N FILE", "write profile N to FILE", Export},
        {"import", "N FILE", "read FILE into profile N (the device too when N is the active profile)", Import},
    };
}

}  // namespace vx::veltraxctl
