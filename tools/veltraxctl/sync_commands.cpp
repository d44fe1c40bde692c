// The lighting-synchronisation commands of veltraxctl: "sync show" prints
// the saved record ("lightSyncData.bin"), "sync apply [FILE]" applies the
// saved record or FILE to the connected devices with commit and saves it,
// as the lighting editor's Ok does, and "sync set NAME VALUE..." changes
// the saved record by the editor's rules and applies it the same way.
#include "tools/veltraxctl/veltraxctl.h"

#include "tools/veltraxctl/ctl_root.h"

#include "devices/device.h"
#include "devices/light_sync.h"
#include "devices/light_sync_apply.h"
#include "devices/record_bytes.h"
#include "devices/record_file.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

namespace vx::veltraxctl {

namespace {

using vx::devices::Device;
using vx::devices::LightSyncRecord;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The lowest byte is red and the third is blue, so 0x0080FF prints as "FF8000". The marker for an
// empty slot is tested first, or it would be printed as a colour. The buffer holds six digits and
// the terminating zero.
std::string colourText(uint32_t v) {
    if (v == vx::devices::kEmptyColourSlot) return "empty";
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", unsigned(v & 0xFF), unsigned((v >> 8) & 0xFF),
                  unsigned((v >> 16) & 0xFF));
    return buf;
}

// A record may carry an effect number beyond the name table; the test keeps the lookup inside it,
// and such a number is printed alone.
std::string effectText(uint8_t effect) {
    std::string s = std::to_string(effect);
    if (effect < vx::devices::kLightSyncEffects) s += std::string(" (") + vx::devices::kLightSyncEffectNames[effect] + ")";
    return s;
}

// Goes through all 32 bits, so a bit without a name is still reported, as "kind 5" for bit 5,
// instead of vanishing from the output.
std::vector<std::string> kindNames(uint32_t mask) {
    std::vector<std::string> out;
    for (int k = 0; k < 32; ++k) {
        if (!((mask >> k) & 1)) continue;
        out.push_back(k < vx::devices::kLightSyncKinds ? vx::devices::kLightSyncKindNames[k]
                                                       : "kind " + std::to_string(k));
    }
    return out;
}

// An empty list reads "none", the same word "sync set devices" accepts.
std::string joined(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : ", ") + w;
    return s.empty() ? "none" : s;
}

std::string deviceTitle(const Device& d) {
    return d.model().kind == vx::devices::DeviceKind::Keyboard ? "Corvid keyboard" : "Aurel mouse";
}

// ---- the record as a file -------------------------------------------------------------------

enum class FileState { Read, Missing, Damaged };

// A 50-byte lighting record with a matching checksum.
FileState readRecord(const std::string& path, LightSyncRecord* r) {
    // Missing is kept apart from Damaged because the callers differ on them: without a saved
    // record the defaults apply, while a damaged one stops the command.
    if (!QFileInfo::exists(QString::fromStdString(path))) return FileState::Missing;
    auto bytes = vx::devices::readExactFile(path, vx::devices::kLightSyncFileSize);
    if (!bytes) return FileState::Damaged;
    // The record is copied as raw bytes and the little-endian checksum follows it directly, so
    // sizeof *r is both the length copied and the checksum's offset. A change to the layout of
    // LightSyncRecord changes how files are read. The record is filled before the checksum is
    // compared, so its content counts only when Read is returned.
    std::memcpy(r, bytes->data(), sizeof *r);
    if (vx::devices::lightSyncChecksum(*r) != vx::devices::getLe16(bytes->data() + sizeof *r))
        return FileState::Damaged;
    return FileState::Read;
}

// The path used for reading and in messages. Saving goes through saveLightSync, which gets the
// root's configuration folder instead, so both must lead to the same file.
std::string savedPath(const Invocation& inv) {
    return vx::devices::joinPath(configFolderOf(inv.options.common), vx::devices::kLightSyncFileName);
}

std::string damagedMessage(const std::string& path) {
    return "veltraxctl: " + path + " is not a lighting record (50 bytes with a matching checksum); nothing was changed\n";
}

// The saved record; the defaults when there is none (as the configurator
// starts). False (message written) for a damaged file, which is left alone.
bool savedRecord(const Invocation& inv, LightSyncRecord* r) {
    const std::string path = savedPath(inv);
    switch (readRecord(path, r)) {
    case FileState::Read: return true;
    case FileState::Missing:
        *r = vx::devices::defaultLightSync();
        return true;
    case FileState::Damaged: *inv.err << damagedMessage(path); return false;
    }
    return false;
}

// ---- show ----------------------------------------------------------------------------------------

QJsonObject recordJson(const LightSyncRecord& r) {
    QJsonArray devices, palette;
    for (const std::string& k : kindNames(r.kindMask.get())) devices.append(QString::fromStdString(k));
    for (const auto& c : r.palette) palette.append(QString::fromStdString(colourText(vx::devices::slotValue(c))));
    // The mask is stored as a double because a QJsonValue int is signed and could not hold bit 31;
    // a double holds every 32-bit number exactly.
    QJsonObject o{{"effect", int(r.effect)},
                  {"mode", QString::fromLatin1(r.option == vx::devices::kOptionSingleColour ? "single" : "multicolour")},
                  {"brightness", int(r.brightness)},
                  {"speed", int(r.speed)},
                  {"deviceMask", double(r.kindMask.get())},
                  {"devices", devices},
                  {"colour", QString::fromStdString(colourText(r.colour.colorRef()))},
                  {"userColours", palette},
                  {"checksum", int(vx::devices::lightSyncChecksum(r))}};
    // Left out for an effect number beyond the name table, so a reader of the JSON must not count
    // on the key being there.
    if (r.effect < vx::devices::kLightSyncEffects) o.insert("effectName", QString::fromLatin1(vx::devices::kLightSyncEffectNames[r.effect]));
    return o;
}

// A speed or colour the chosen effect ignores is still printed, with a note, because the record
// keeps it and another effect may use it.
void printRecord(std::ostream& out, const LightSyncRecord& r) {
    out << "effect: " << effectText(r.effect) << "\n"
        << "mode: " << (r.option == vx::devices::kOptionSingleColour ? "single colour" : "multicolour") << "\n"
        << "brightness: " << int(r.brightness) << "\n"
        << "speed: " << int(r.speed) << (vx::devices::lightSyncSpeedEnabled(r) ? "" : " (not used by this effect)")
        << "\n"
        << "devices: " << joined(kindNames(r.kindMask.get())) << "\n"
        << "colour: " << colourText(r.colour.colorRef())
        << (vx::devices::lightSyncColourEnabled(r) ? "" : " (not used by this effect)") << "\n"
        << "user colours:";
    for (const auto& c : r.palette) out << " " << colourText(vx::devices::slotValue(c));
    out << "\n";
}

// Reads the file itself instead of calling savedRecord, because here a missing file is reported
// and a damaged one gets a different message. Both notes go to err, so the JSON on out stays
// parseable.
int show(const Invocation& inv) {
    const std::string path = savedPath(inv);
    LightSyncRecord r{};
    switch (readRecord(path, &r)) {
    case FileState::Read: break;
    case FileState::Missing:
        *inv.err << "veltraxctl: " << path << " does not exist; the configurator starts with these defaults\n";
        r = vx::devices::defaultLightSync();
        // A missing file is no failure: the defaults are printed and the exit code is kExitOk.
        break;
    case FileState::Damaged:
        *inv.err << "veltraxctl: " << path
                 << " is not a lighting record (50 bytes with a matching checksum); the configurator replaces it "
                    "with the defaults\n";
        return kExitFileRefused;
    }
    if (inv.json())
        *inv.out << QJsonDocument(recordJson(r)).toJson(QJsonDocument::Indented).toStdString();
    else
        printRecord(*inv.out, r);
    return kExitOk;
}

// ---- apply -------------------------------------------------------------------------------------------

// The devices found by the composition root, bound.
std::unique_ptr<CtlRoot> connectDevices(const Invocation& inv) {
    RootSettings settings;
    settings.common = inv.options.common;
    settings.role = HidRole::Profiles;
    auto root = buildRoot(settings);
    // Problems are reported but do not end the command; the scan still runs, and commit decides
    // whether any device is there to work on.
    for (const std::string& p : root->problems()) *inv.err << "veltraxctl: " << p << "\n";
    root->scan();
    return root;
}

// Saves `r` as the configurator's record and applies it to the connected
// devices with commit, as the editor's Ok does.
int commit(const Invocation& inv, CtlRoot& root, const LightSyncRecord& r) {
    const std::vector<Device*> devices = root.devices();
    // Comes before the save, so without a connected device the saved record stays as it was.
    if (vx::devices::presentSyncKinds(devices) == 0) {
        *inv.err << "veltraxctl: no Veltrax device found\n";
        return kExitNoDevice;
    }
    int code = kExitOk;
    const std::string path = savedPath(inv);
    // The file is saved before the devices are written, and a failed save does not hold the
    // devices back. The failure is kept in the exit code.
    if (vx::devices::saveLightSync(root.configFolder(), r)) {
        *inv.out << "lighting record saved to " << path << "\n";
    } else {
        *inv.err << "veltraxctl: cannot write " << path << "\n";
        code = kExitFileRefused;
    }
    const vx::devices::SyncCommitResult result = vx::devices::commitLightSync(devices, r);
    for (const Device* d : result.stored) *inv.out << deviceTitle(*d) << ": lighting effect stored\n";
    for (const Device* d : result.failed) {
        *inv.err << "veltraxctl: " << deviceTitle(*d) << ": the device did not store the lighting effect\n";
        // A file error recorded earlier takes precedence: if both the save and a device fail, the
        // result is kExitFileRefused and the device's failure shows only in its message.
        if (code == kExitOk) code = kExitFailed;
    }
    // Names the connected devices whose kind bit is not in the record, since the user would
    // otherwise see no word about them. The bit test matches the one kindNames makes on the same
    // mask.
    for (Device* d : devices) {
        const uint32_t kind = vx::devices::DeviceKinds(d->model().kind).toInt();
        if (d->isAvailable(false) && !(kind & r.kindMask.get()))
            *inv.out << deviceTitle(*d) << ": does not take part; it shows its own lighting\n";
    }
    return code;
}

int apply(const Invocation& inv) {
    LightSyncRecord r{};
    if (!inv.args.empty()) {
        const std::string& file = inv.args[0];
        // Anything but Read is refused for a named FILE, so a missing one ends the command. Only
        // the saved record may fall back to the defaults, through savedRecord.
        if (readRecord(file, &r) != FileState::Read) {
            *inv.err << damagedMessage(file);
            return kExitFileRefused;
        }
    } else if (!savedRecord(inv, &r)) {
        return kExitFileRefused;
    }
    // Connecting comes after the record has been read, so a bad file ends the command before any
    // device is opened. A record from FILE becomes the saved record too, as commit stores whatever
    // it is given.
    auto root = connectDevices(inv);
    return commit(inv, *root, r);
}

// ---- set ----------------------------------------------------------------------------------------------

std::optional<int> level(const std::string& v) {
    // Accepts exactly one digit, so "03", "-1" and an empty value are refused. The upper limit is
    // inclusive, unlike the count used in effectNumber.
    if (v.size() == 1 && v[0] >= '0' && v[0] <= '0' + vx::devices::kLightSyncLevelMax) return v[0] - '0';
    return std::nullopt;
}

// Takes the number or the name in any case, with spaces or with dashes, so that no quoting is
// needed in a shell: "All light" and "all-light" name the same effect.
std::optional<int> effectNumber(const std::string& text) {
    const std::string v = lower(text);
    if (v.size() == 1 && v[0] >= '0' && v[0] < '0' + vx::devices::kLightSyncEffects) return v[0] - '0';
    for (int e = 0; e < vx::devices::kLightSyncEffects; ++e) {
        std::string name = lower(vx::devices::kLightSyncEffectNames[e]);
        std::string dashed = name;
        std::replace(dashed.begin(), dashed.end(), ' ', '-');
        if (v == name || v == dashed) return e;
    }
    return std::nullopt;
}

// The reverse of colourText, with red moved to the lowest byte: "#FF8000" is read as 0xFF8000 and
// returned as 0x0080FF. Checking for six hexadecimal digits first means std::stoul cannot throw or
// overflow.
std::optional<uint32_t> colourValue(std::string v) {
    if (!v.empty() && v[0] == '#') v.erase(0, 1);
    if (v.size() != 6 || !std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    const unsigned long rgb = std::stoul(v, nullptr, 16);
    return uint32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

// Returns the bit number, not the mask, and compares exactly, so the caller has to lower the word
// first.
std::optional<int> kindBit(const std::string& name) {
    for (int k = 0; k < vx::devices::kLightSyncKinds; ++k)
        if (name == vx::devices::kLightSyncKindNames[k]) return k;
    return std::nullopt;
}

// Works in two passes: the first checks every pair without reading a file or touching a device,
// the second puts the values into the saved record. The second pass dereferences the parsed values
// unchecked, so each test must stay in step with its assignment.
int set(const Invocation& inv) {
    const std::vector<std::string>& a = inv.args;
    if (a.size() % 2 != 0) return usageError(inv, "sync set takes pairs of NAME VALUE; \"" + a.back() + "\" has no value");
    LightSyncRecord r{};
    // Whether a speed or colour is allowed depends on the effect and mode, which may come later in
    // the arguments or from the saved record. These flags put that check off until the record is
    // complete.
    bool colourGiven = false, speedGiven = false;
    std::optional<std::vector<int>> kinds;  // "devices": the kinds to tick
    std::vector<std::string> seen;
    for (size_t i = 0; i < a.size(); i += 2) {
        const std::string name = lower(a[i]);
        const std::string& value = a[i + 1];
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            return usageError(inv, "\"" + name + "\" is given twice");
        seen.push_back(name);
        if (name == "effect") {
            if (!effectNumber(value))
                return usageError(inv, "effect takes 0..3 or all-light, breathe, colorful-cycle, light-trails");
        } else if (name == "mode") {
            const std::string v = lower(value);
            if (v != "single" && v != "multicolour" && v != "multicolor")
                return usageError(inv, "mode takes single or multicolour");
        } else if (name == "speed" || name == "brightness") {
            if (!level(value)) return usageError(inv, name + " takes a level 0 to 3");
            speedGiven = speedGiven || name == "speed";
        } else if (name == "colour" || name == "color") {
            if (!colourValue(value)) return usageError(inv, "colour takes six hexadecimal digits RRGGBB");
            colourGiven = true;
        } else if (name == "devices") {
            std::vector<int> list;
            if (lower(value) != "none") {
                size_t start = 0;
                // The test is <=, so an empty word after a final comma is looked at and refused
                // instead of being dropped. For "keyboard,mouse" start goes 0, 9, 15 and the loop
                // ends, as 15 is past the length of 14.
                while (start <= value.size()) {
                    size_t end = value.find(',', start);
                    if (end == std::string::npos) end = value.size();
                    const std::string word = lower(value.substr(start, end - start));
                    const auto k = kindBit(word);
                    if (!k) return usageError(inv, "devices takes a comma-separated list of keyboard, mouse (or none), not \"" + word + "\"");
                    list.push_back(*k);
                    start = end + 1;
                }
            }
            // An empty list from "none" is not the same as no list: the first clears every kind
            // that is present, the second leaves the mask alone.
            kinds = list;
        } else {
            return usageError(inv, "unknown setting \"" + a[i] + "\"; sync set knows effect, mode, speed, brightness, colour, devices");
        }
    }
    if (!savedRecord(inv, &r)) return kExitFileRefused;
    // "devices" has no branch here, because its mask can be worked out only once the connected
    // kinds are known.
    for (size_t i = 0; i < a.size(); i += 2) {
        const std::string name = lower(a[i]);
        const std::string& value = a[i + 1];
        if (name == "effect") r.effect = uint8_t(*effectNumber(value));
        else if (name == "mode") r.option = lower(value) == "single" ? vx::devices::kOptionSingleColour : vx::devices::kOptionMulticolour;
        else if (name == "speed") r.speed = uint8_t(*level(value));
        else if (name == "brightness") r.brightness = uint8_t(*level(value));
        else if (name == "colour" || name == "color") r.colour = vx::devices::colourOfValue(*colourValue(value));
    }
    // The editor's rules: the colour only for a single-colour effect other
    // than the colour cycle, the speed not for a single-colour "All light".
    if (colourGiven && !vx::devices::lightSyncColourEnabled(r))
        return usageError(inv, "the colour is not used by " + effectText(r.effect) + " in " +
                                   (r.option ? "multicolour" : "single-colour") +
                                   " mode; choose a single-colour effect other than Colorful cycle");
    // These refusals come before connectDevices, so at this point only the copy in memory has
    // changed.
    if (speedGiven && !vx::devices::lightSyncSpeedEnabled(r))
        return usageError(inv, "the speed is not used by All light in single-colour mode");

    auto root = connectDevices(inv);
    if (kinds) {
        // Only kinds that are present can be ticked or cleared; an absent
        // kind keeps what the record says.
        const uint32_t present = vx::devices::presentSyncKinds(root->devices());
        uint32_t wanted = 0;
        for (int k : *kinds) {
            // Asking for an absent kind ends the whole command before commit, so the other values
            // given in the same call are not saved either.
            if (!((present >> k) & 1)) {
                *inv.err << "veltraxctl: no " << vx::devices::kLightSyncKindNames[k]
                         << " is connected; it cannot take part\n";
                return kExitNoDevice;
            }
            wanted |= 1u << k;
        }
        // Clears the bits of the present kinds, then sets those asked for. With an old mask of
        // binary 110, present 011 and wanted 001, the absent bit 100 stays and the result is 101.
        r.kindMask.set((r.kindMask.get() & ~present) | wanted);
    }
    const int code = commit(inv, *root, r);
    // Without a device nothing was saved, so no record is printed. After any other failure it is,
    // to show the values that were tried.
    if (code == kExitNoDevice) return code;
    printRecord(*inv.out, r);
    return code;
}

}  // namespace

CommandTable syncCommands() {
    // "show" only reads the file, so it is Access::Files and may run beside the configurator. The
    // other two write to devices and need Access::Device. None of them takes options: the record's
    // own mask decides which devices take part.
    return {
        {"sync", "show", "", "the saved lighting-synchronisation record (lightSyncData.bin)", {}, Access::Files,
         Output::TextOrJson, show},
        {"sync", "apply", "[FILE]",
         "apply the saved record, or FILE, to the connected devices, which store it, and save it as the record",
         {}, Access::Device, Output::Text, apply},
        {"sync", "set", "NAME VALUE...",
         "change the saved record (effect, mode, speed, brightness, colour, devices), then apply and save it",
         {}, Access::Device, Output::Text, set},
    };
}

}  // namespace vx::veltraxctl
