// The device commands of veltraxctl: list, read, apply, select-profile,
// reset, export and import. They run the configurator's own device objects,
// built and connected by the composition root (ctl_root.h): binding a device
// reads its memory and adopts it into the active profile or rewrites it,
// exactly as when the configurator finds the device.
#include "tools/veltraxctl/veltraxctl.h"

#include "tools/veltraxctl/ctl_root.h"
#include "tools/veltraxctl/device_session.h"

#include "devices/device.h"
#include "devices/device_tool_access.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <memory>
#include <optional>

namespace vx::veltraxctl {

namespace {

using vx::devices::DeviceToolAccess;
using vx::devices::Device;
using vx::devices::ProfileTransfer;


// ---- list -----------------------------------------------------------------------------

int list(const Invocation& inv) {
    // The session's constructor builds the root and runs the scan, so the devices are already
    // bound when the loop starts.
    DeviceSession s(inv, true);
    int found = 0;
    QJsonArray json;
    for (Model& m : s.models()) {
        // With --device mouse the keyboard is left out altogether; "not found" is said only of a
        // model that was asked for.
        if (!m.selected) continue;
        Device& d = *m.object;
        QJsonObject entry = deviceJson(m);
        entry.insert("connected", d.isConnected());
        // An absent device gives a JSON entry with "connected": false and no firmware or profile
        // keys, and it does not add to the count that decides the exit code.
        if (!d.isConnected()) {
            if (inv.json()) json.append(entry);
            else s.out() << m.title << ": not found\n";
            continue;
        }
        // Unsupported firmware counts as found too: list succeeds for a device that read and apply
        // turn down, and the output says which it is.
        ++found;
        if (inv.json()) {
            entry.insert("firmware", firmwareJson(d));
            entry.insert("activeProfile", profileJson(d, d.activeProfile));
            json.append(entry);
            continue;
        }
        s.out() << m.title << ": firmware " << hexVersion(d.firmwareVersion)
                << (d.firmwareSupported ? " (supported)" : " (not supported)") << ", active profile "
                << profileLabel(d, d.activeProfile) << "\n";
    }
    if (inv.json()) printJson(s.out(), json);
    // The JSON document is already out by now, so a script gets its entries on stdout even when
    // the exit code is kExitNoDevice.
    if (found == 0) {
        s.err() << "veltraxctl: no Veltrax device found\n";
        return s.finish(kExitNoDevice);
    }
    return s.finish(kExitOk);
}

// ---- read -----------------------------------------------------------------------------

int read(const Invocation& inv) {
    DeviceSession s(inv, true);
    int code = kExitOk;
    // The code is set only when a device is turned down. With a keyboard on unsupported firmware
    // and a usable mouse, the mouse is still read and the command exits with kExitUnsupported.
    auto devices = usableDevices(s, &code);
    QJsonArray json;
    for (Model* m : devices) {
        Device& d = *m->object;
        DeviceToolAccess* a = access(&d);
        // The access pointer comes from a dynamic_cast and is null for an object without that
        // interface; such a device is reported as unreadable. Later uses of the pointer rely on
        // this flag.
        const bool known = a && a->deviceStateKnown();
        if (!known) {
            s.err() << "veltraxctl: " << m->title << ": its memory could not be read\n";
            code = kExitFailed;
        }
        if (inv.json()) {
            // JSON leaves out a device whose memory is unknown, while the text form still prints
            // its heading line with firmware and active profile.
            if (!known) continue;
            QJsonObject entry = deviceJson(*m);
            entry.insert("firmware", firmwareJson(d));
            entry.insert("activeProfile", profileJson(d, d.activeProfile));
            entry.insert("state", stateJson(a->describeDeviceState()));
            json.append(entry);
            continue;
        }
        s.out() << m->title << " (firmware " << hexVersion(d.firmwareVersion) << "), active profile "
                << profileLabel(d, d.activeProfile) << "\n";
        if (known)
            for (const std::string& line : a->describeDeviceState()) s.out() << "  " << line << "\n";
    }
    // A document even when nothing could be read: the exit code and stderr
    // say why.
    if (inv.json()) printJson(s.out(), json);
    // A file problem met while binding turns only kExitOk into kExitFileRefused; a device failure
    // recorded above keeps its own code.
    return s.finish(code);
}

// ---- apply, select-profile, reset ------------------------------------------------------------

// Writes profile `slot` (the active one when none) into every usable device.
int writeProfile(DeviceSession& s, std::optional<int> slot, bool force, const char* what) {
    // Devices are handled independently: a failure is recorded and the loop goes on, and a later
    // success does not clear it. When several fail, the last one decides the exit code.
    int code = kExitOk;
    for (Model* m : usableDevices(s, &code)) {
        Device& d = *m->object;
        DeviceToolAccess* a = access(&d);
        if (!a) {
            s.err() << "veltraxctl: " << m->title << ": " << what << " is not available for this device\n";
            code = kExitFailed;
            continue;
        }
        // writeCurrentProfile takes no slot, so the target has to be in currentProfile before the
        // call. Slots count from 0: "--profile 3" arrives as 2 and is shown as 3 again by
        // profileLabel. Without a slot each device uses its own active profile, so two devices may
        // write different numbers.
        d.currentProfile = slot.value_or(d.activeProfile);
        // A false result alone does not tell a failed save from a failed transfer;
        // lastSaveSucceeded separates them, and with it the exit code and whether the device was
        // touched.
        if (a->writeCurrentProfile(force)) {
            s.out() << m->title << ": profile " << profileLabel(d, d.currentProfile) << " written"
                    << (force ? " in full" : "") << "; it is the active profile\n";
        } else if (!a->lastSaveSucceeded()) {
            s.err() << "veltraxctl: " << m->title << ": the profile files could not be saved, so the device was "
                    << "left as it was\n";
            code = kExitFileRefused;
        } else {
            s.err() << "veltraxctl: " << m->title << ": the device did not take the whole profile\n";
            code = kExitFailed;
        }
    }
    return code;
}

int apply(const Invocation& inv) {
    std::optional<int> slot;
    int code = kExitOk;
    // The option is checked before the session exists, because building one already binds devices
    // and may rewrite them; a mistyped number must not get that far.
    if (!profileOption(inv, &slot, &code)) return code;
    DeviceSession s(inv);
    return s.finish(writeProfile(s, slot, inv.options.force, "apply"));
}

int selectProfile(const Invocation& inv) {
    // Reads the first argument without checking the count, so the caller must have matched it to
    // the "N" of the command table. parseProfile takes exactly one character: "3" gives slot 2,
    // while "0", "6" and "03" are usage errors.
    const std::optional<int> slot = parseProfile(inv.args[0]);
    if (!slot) return usageError(inv, "select-profile takes a profile number 1 to 5");
    DeviceSession s(inv);
    return s.finish(writeProfile(s, slot, false, "select-profile"));
}

int reset(const Invocation& inv) {
    std::optional<int> slot;
    int code = kExitOk;
    if (!profileOption(inv, &slot, &code)) return code;
    DeviceSession s(inv);
    for (Model* m : usableDevices(s, &code)) {
        Device& d = *m->object;
        DeviceToolAccess* a = access(&d);
        d.currentProfile = slot.value_or(d.activeProfile);
        // The reset returns nothing here, so its outcome is read afterwards from the write and
        // save flags. It works on currentProfile, which must be set first.
        d.resetToDefaults();
        // Success needs the access interface to confirm the write. Without the interface the
        // outcome cannot be known and the last branch reports a failure.
        if (a && a->lastWriteSucceeded()) {
            s.out() << m->title << ": profile " << profileLabel(d, d.currentProfile)
                    << " reset to the defaults and written; it is the active profile\n";
        } else if (a && !a->lastSaveSucceeded()) {
            s.err() << "veltraxctl: " << m->title << ": the profile files could not be saved, so the device was "
                    << "left as it was\n";
            code = kExitFileRefused;
        } else {
            s.err() << "veltraxctl: " << m->title << ": the reset did not reach the device completely\n";
            code = kExitFailed;
        }
    }
    return s.finish(code);
}

// ---- export, import -------------------------------------------------------------------------

struct FileArgs {
    // Counted from 0, as parseProfile returns it; messages add 1.
    int slot = 0;
    std::string path;
};

std::optional<FileArgs> parseFileArgs(const Invocation& inv) {
    // "2 my.bin" gives slot 1 and the path "my.bin"; an empty file name is refused like a bad
    // number.
    if (auto slot = parseProfile(inv.args[0]); slot && !inv.args[1].empty()) return FileArgs{*slot, inv.args[1]};
    // The returned exit code is dropped because the empty result makes runFileCommand return
    // kExitUsage itself.
    usageError(inv, inv.command->words() + " takes a profile number 1 to 5 and a file name");
    return std::nullopt;
}

// The profiles of a device that may not be bound: loaded from the files.
void ensureProfiles(Device& d) {
    if (d.isConnected()) return;  // binding loaded them
    if (DeviceToolAccess* a = access(&d)) a->loadProfileFiles();
}

// False (message written) when `path` is one of any model's profile files.
bool freeFileName(DeviceSession& s, const std::string& path) {
    // Goes through the unselected models too, so a mouse export cannot overwrite a keyboard
    // profile file.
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
int runFileCommand(const Invocation& inv, Body body, bool readOnly) {
    auto f = parseFileArgs(inv);
    if (!f) return kExitUsage;
    // An export only reads the configuration folder.
    DeviceSession s(inv, readOnly);
    int code = kExitOk;
    // With --device this may be a device that is not connected, which is why the bodies call
    // ensureProfiles before using its profiles.
    Model* m = s.single(&code);
    if (!m) return s.finish(code);
    if (!freeFileName(s, f->path)) return s.finish(kExitFileRefused);
    // The body's exit code passes through finish, so file problems met while loading or saving
    // profiles are reported as well.
    return s.finish(body(s, m, &*f));
}

int exportTo(DeviceSession& s, Model* m, const FileArgs* f) {
    Device& d = *m->object;
    // Has to come before the check below: for an unbound device, loading is what brings a damaged
    // profile file to light.
    ensureProfiles(d);
    // A profile whose file could not be used holds only defaults.
    if (s.fileProblemAbout(d.profileFilePath(f->slot))) {
        s.err() << "veltraxctl: profile " << f->slot + 1 << " could not be read from its file; nothing was exported\n";
        return kExitFileRefused;
    }
    std::string reason;
    if (!d.transferProfileFile(ProfileTransfer::Export, f->slot, f->path, &reason)) {
        s.err() << "veltraxctl: cannot write " << f->path << (reason.empty() ? "" : ": " + reason) << "\n";
        return kExitFileRefused;
    }
    s.out() << m->title << ": profile " << profileLabel(d, f->slot) << " exported to " << f->path << "\n";
    return kExitOk;
}

int importFrom(DeviceSession& s, Model* m, const FileArgs* f) {
    Device& d = *m->object;
    DeviceToolAccess* a = access(&d);
    // Checked before the transfer, since an imported profile could not be saved without this
    // interface.
    if (!a) {
        s.err() << "veltraxctl: " << m->title << ": import is not available for this device\n";
        return kExitFailed;
    }
    ensureProfiles(d);
    if (!d.transferProfileFile(ProfileTransfer::Import, f->slot, f->path)) {
        s.err() << "veltraxctl: " << f->path << " was refused: not a valid \"" << d.model().profileFileCaption
                << "\" file (wrong size or checksum); nothing was imported\n";
        return kExitFileRefused;
    }
    // The import has to be on disk before the device is written; a failed save ends the command
    // with the device untouched.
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
        // The import is already saved here, so a failure means only that the device lags behind
        // the profile. This call can report a failed save of its own, hence the second check of
        // lastSaveSucceeded.
        if (!a->writeCurrentProfile(false)) {
            if (!a->lastSaveSucceeded()) {
                s.err() << "veltraxctl: " << m->title << ": the profile files could not be saved, so the device "
                        << "was left as it was\n";
                return kExitFileRefused;
            }
            s.err() << "veltraxctl: " << m->title << ": the device did not take the whole profile\n";
            return kExitFailed;
        }
        s.out() << m->title << ": the active profile was written to the device\n";
    } else if (f->slot == d.activeProfile) {
        s.out() << m->title << ": profile " << f->slot + 1
                << " is the active profile but the device is not connected; apply it once the device is "
                   "connected, or the device's own settings replace it when the device is found\n";
    }
    // An import into a profile that is not active ends here with only the files changed.
    return kExitOk;
}

int exportCommand(const Invocation& inv) { return runFileCommand(inv, exportTo, true); }
int importCommand(const Invocation& inv) { return runFileCommand(inv, importFrom, false); }

}  // namespace

// Each row has to agree with its handler: only list and read produce JSON, only apply and reset
// look at --profile, and only apply looks at --force. A handler that starts reading another option
// or argument needs its row changed too.
CommandTable deviceCommands() {
    using Need = CommandOption::Need;
    // Optional everywhere, with two meanings when left out: list, read, apply, select-profile and
    // reset then cover both models, while export and import need exactly one connected device.
    const CommandOption device{"device", Need::Optional};
    const CommandOption profile{"profile", Need::Optional};
    const CommandOption force{"force", Need::Optional};
    return {
        {"", "list", "", "devices found, firmware version, supported or not, active profile", {device},
         Access::Device, Output::TextOrJson, list},
        {"", "read", "", "what the device stores, decoded", {device}, Access::Device, Output::TextOrJson, read},
        {"", "apply", "", "write profile N (default: the active one) to the device as Apply does; --force rewrites all",
         {device, profile, force}, Access::Device, Output::Text, apply},
        {"", "select-profile", "N", "make profile N the active one and write it to the device", {device},
         Access::Device, Output::Text, selectProfile},
        {"", "reset", "", "profile N (default: the active one) back to the defaults, written in full",
         {device, profile}, Access::Device, Output::Text, reset},
        {"", "export", "N FILE", "write profile N to FILE", {device}, Access::Device, Output::Text, exportCommand},
        {"", "import", "N FILE", "read FILE into profile N (the device too when N is the active profile)", {device},
         Access::Device, Output::Text, importCommand},
    };
}

}  // namespace vx::veltraxctl
