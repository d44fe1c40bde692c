// What the device commands of veltraxctl share: the session that builds
// the composition root and binds the selected devices, the devices a
// command may act on, and the pieces of the JSON documents.
#pragma once

#include "tools/veltraxctl/veltraxctl.h"

#include "tools/veltraxctl/ctl_root.h"

#include "devices/device.h"
#include "devices/config_files.h"
#include "devices/device_tool_access.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vx::veltraxctl {

using vx::devices::Device;
using vx::devices::DeviceToolAccess;

inline std::string utf8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

inline std::string hexVersion(int v) {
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

// The device objects of one command, from the composition root, with the
// selected devices bound.
class DeviceSession {
public:
    // `readOnly`: the command only looks; no configuration file changes.
    explicit DeviceSession(const Invocation& inv, bool readOnly = false) : inv_(inv) {
        RootSettings settings;
        settings.common = inv.options.common;
        settings.role = HidRole::Profiles;
        settings.readOnlyFiles = readOnly;
        if (inv.device() == "keyboard") settings.models = {DeviceKind::Keyboard};
        if (inv.device() == "mouse") settings.models = {DeviceKind::Mouse};
        root_ = buildRoot(settings);
        for (const std::string& p : root_->problems()) err() << "veltraxctl: " << p << "\n";
        models_ = {Model{"keyboard", "Corvid keyboard", &root_->device(DeviceKind::Keyboard)},
                   Model{"mouse", "Aurel mouse", &root_->device(DeviceKind::Mouse)}};
        models_[0].selected = root_->isSelected(DeviceKind::Keyboard);
        models_[1].selected = root_->isSelected(DeviceKind::Mouse);
        root_->scan();
    }

    std::vector<Model>& models() { return models_; }
    std::vector<Device*> allObjects() const { return root_->devices(); }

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
        if (!inv_.device().empty()) {
            for (Model& m : models_)
                if (m.selected) return &m;
        }
        auto found = connected();
        if (found.size() == 1) return found[0];
        if (found.empty()) {
            err() << "veltraxctl: no Veltrax device found; name the device with --device mouse or --device keyboard\n";
            *exitCode = kExitNoDevice;
        } else {
            *exitCode = usageError(inv_, "both a mouse and a keyboard are connected; choose one with --device mouse or "
                                         "--device keyboard");
        }
        return nullptr;
    }

    std::ostream& out() const { return *inv_.out; }
    std::ostream& err() const { return *inv_.err; }

    // The configuration files met so far that could not be read or written,
    // or were damaged.
    const std::vector<vx::devices::FileProblem>& fileProblems() const { return root_->fileProblems(); }
    bool fileProblemAbout(const std::string& file) const {
        for (const auto& p : fileProblems())
            if (p.file == file) return true;
        return false;
    }

    // The end of a command: every file problem on stderr; a command that
    // otherwise succeeded exits with kExitFileRefused when a file could not
    // be read or written or a damaged one had to stay. A damaged file that
    // was moved aside and replaced is told, and the command goes on.
    int finish(int code) const {
        bool failed = false;
        for (const auto& p : fileProblems()) {
            err() << "veltraxctl: " << vx::devices::describeFileProblem(p) << "\n";
            if (p.kind != vx::devices::FileProblem::Kind::MovedAside) failed = true;
        }
        if (failed && code == kExitOk) return kExitFileRefused;
        return code;
    }

private:
    const Invocation& inv_;
    std::unique_ptr<CtlRoot> root_;
    std::vector<Model> models_;
};

inline DeviceToolAccess* access(Device* d) { return dynamic_cast<DeviceToolAccess*>(d); }

inline std::string profileName(Device& d, int slot) {
    char16_t* name = d.profileName(slot, nullptr);
    if (!name) return {};
    std::u16string s;
    for (int i = 0; i < 20 && name[i]; ++i) s.push_back(name[i]);
    return utf8(s);
}

inline std::string profileLabel(Device& d, int slot) {
    return std::to_string(slot + 1) + " (" + profileName(d, slot) + ")";
}

// A profile number 1..5 from the command line, as a slot 0..4.
inline std::optional<int> parseProfile(const std::string& text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '5') return std::nullopt;
    return text[0] - '1';
}

// The devices a device command acts on: every selected device connected,
// each with supported firmware. `exitCode` gets the reason when none.
inline std::vector<Model*> usableDevices(DeviceSession& s, int* exitCode) {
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

// --profile N as a slot; nullopt when not given. False (message written)
// when the value is no profile number.
inline bool profileOption(const Invocation& inv, std::optional<int>* slot, int* exitCode) {
    if (!inv.options.given.count("profile")) return true;
    *slot = parseProfile(inv.options.profile);
    if (*slot) return true;
    *exitCode = usageError(inv, "--profile takes a profile number 1 to 5");
    return false;
}

// ---- JSON ------------------------------------------------------------------------------------
//
// Keys of the documents (stable; new keys may be added, none renamed):
//   list: {"devices": [{"model", "name", "connected", and when connected
//          "firmware": {"version", "text", "supported", "min", "max"},
//          "activeProfile": {"number", "name"}}]}
//   read: {"devices": [{"model", "name", "firmware": {...},
//          "activeProfile": {...}, "state": {"<item>": "<value>", ...}}]}
//          where the state's items are those of the text form
//          ("settings checksum", "DPI stage", "button 1 layer A", ...).

inline QJsonObject firmwareJson(Device& d) {
    return QJsonObject{{"version", d.firmwareVersion},
                       {"text", QString::fromStdString(hexVersion(d.firmwareVersion))},
                       {"supported", d.firmwareSupported},
                       {"min", int(d.model().firmware.minVersion)},
                       {"max", int(d.model().firmware.maxVersion)}};
}

inline QJsonObject profileJson(Device& d, int slot) {
    return QJsonObject{{"number", slot + 1}, {"name", QString::fromStdString(profileName(d, slot))}};
}

inline QJsonObject deviceJson(const Model& m) {
    return QJsonObject{{"model", m.option}, {"name", m.title}};
}

// "name: value" items as an object; an item without ": " keeps its whole
// text as the name and an empty value.
inline QJsonObject stateJson(const std::vector<std::string>& items) {
    QJsonObject o;
    for (const std::string& item : items) {
        const size_t colon = item.find(": ");
        if (colon == std::string::npos) o.insert(QString::fromStdString(item), QString());
        else o.insert(QString::fromStdString(item.substr(0, colon)), QString::fromStdString(item.substr(colon + 2)));
    }
    return o;
}

inline void printJson(std::ostream& out, const QJsonArray& devices) {
    out << QJsonDocument(QJsonObject{{"devices", devices}}).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace vx::veltraxctl
