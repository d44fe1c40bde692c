// veltraxctl's "get" and "set": the declared settings of the devices
// (devices/settings/settings_model.h), the same the configurator's pages
// bind to. "set" changes the active profile, saves the profile files and
// writes the profile into the device as Apply does -- every pair of one call
// in one write.
#include "tools/veltraxctl/veltraxctl.h"

#include "tools/veltraxctl/device_session.h"

#include "devices/device_host.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "devices/settings/settings_model.h"
#include "shell/lang/language_table.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <set>

namespace vx::veltraxctl {

namespace {

using vx::devices::settings::PreviewMode;
using vx::devices::settings::SetResult;
using vx::devices::settings::SettingDecl;
using vx::devices::settings::SettingKind;
using vx::devices::settings::SettingsModel;
using vx::devices::settings::TextChange;

SettingsModel* modelOf(Device& d) { return d.settingsModel(); }

// A missing English table and a negative row both give an empty string, which printSetting takes
// as "no caption".
QString english(int row) {
    const vx::lang::LanguageTable* t = vx::lang::tableByTag(vx::lang::kTagEnglish);
    return t && row >= 0 ? t->text(row) : QString();
}

// What the page would show for an assignment, in English; empty when only
// the configurator's macro window can describe it.
std::string actionCaption(const SettingsModel& m, const std::string& name) {
    auto source = m.actionCaption(name);
    if (!source) return {};
    using Kind = vx::devices::ActionCaptionSource::Kind;
    switch (source->kind) {
    case Kind::Row: return english(source->row).toStdString();
    case Kind::Text: return QString::fromStdU16String(source->text).toStdString();
    case Kind::Describe: return {};
    }
    return {};
}

// Gives JSON null when the model has no value or the setting does not apply now. Ranges and
// switches keep their JSON type; the other kinds use the same text as the plain output. The
// std::get type must match what the model stores for that kind, since std::get throws on a
// mismatch.
QJsonValue jsonValue(const SettingsModel& m, const SettingDecl& d) {
    auto v = m.value(d.name);
    if (!v || !m.notApplicable(d.name).empty()) return QJsonValue();
    switch (d.kind) {
    case SettingKind::Range: return std::get<int>(*v);
    case SettingKind::Bool: return std::get<bool>(*v);
    case SettingKind::Choice:
    case SettingKind::Colour:
    case SettingKind::Action: return QString::fromStdString(m.valueText(d.name));
    }
    return QJsonValue();
}

// Text as long as the column or longer still gets one space, so two columns never run together.
// With width 30, a name of 5 characters gets 25 spaces and one of 30 characters gets a single one.
std::string padded(const std::string& s, size_t width) {
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

// "  dpi.1                     800" and, for an action, its caption.
void printSetting(std::ostream& out, const SettingsModel& m, const std::string& name) {
    // The reason a setting does not apply takes the place of its value, so a value without effect
    // is not shown as if it counted.
    if (const std::string why = m.notApplicable(name); !why.empty()) {
        out << "  " << padded(name, 30) << "-  (" << why << ")\n";
        return;
    }
    out << "  " << padded(name, 30) << m.valueText(name);
    const SettingDecl* d = m.find(name);
    if (d && d->kind == SettingKind::Action) {
        const std::string caption = actionCaption(m, name);
        if (!caption.empty()) out << "  (" << caption << ")";
    }
    out << "\n";
}

// The devices among `devices` that declare `name`.
std::vector<Model*> declaring(const std::vector<Model*>& devices, const std::string& name) {
    // The number of owners decides what the callers do: none is an unknown name, and for "set"
    // more than one is ambiguous. The name must already be in lower case, as lowered() leaves it.
    std::vector<Model*> out;
    for (Model* m : devices)
        if (SettingsModel* s = modelOf(*m->object); s && s->find(name)) out.push_back(m);
    return out;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// ---- get -------------------------------------------------------------------------------------

int get(const Invocation& inv) {
    std::vector<std::string> names;
    for (const std::string& a : inv.args) names.push_back(lowered(a));
    DeviceSession s(inv);
    int code = kExitOk;
    std::vector<Model*> devices = usableDevices(s, &code);
    // All names are checked before anything is printed, so a mistyped name yields no partial
    // output. A name passes when at least one device declares it. With no usable device the check
    // is skipped and the code set by usableDevices is the answer.
    for (const std::string& n : names) {
        if (declaring(devices, n).empty() && !devices.empty())
            return usageError(inv, "no setting \"" + n + "\" on the device" + (devices.size() > 1 ? "s" : "") +
                                       " found (veltraxctl help get lists them)");
    }
    QJsonArray json;
    for (Model* m : devices) {
        Device& d = *m->object;
        SettingsModel* model = modelOf(d);
        if (!model) continue;
        // Selects the active profile before any value is read, so the values belong to the profile
        // named in the heading.
        d.currentProfile = d.activeProfile;
        std::vector<std::string> shown;
        // Walking the declarations instead of the names prints in declaration order, and a name
        // given twice appears once.
        for (const SettingDecl& decl : model->declarations())
            if (names.empty() || std::find(names.begin(), names.end(), decl.name) != names.end())
                shown.push_back(decl.name);
        // A device that declares none of the names asked for is left out altogether, without an
        // empty heading or entry.
        if (shown.empty()) continue;
        if (inv.json()) {
            QJsonObject values;
            QJsonObject captions;
            for (const std::string& n : shown) {
                const SettingDecl* decl = model->find(n);
                values.insert(QString::fromStdString(n), jsonValue(*model, *decl));
                // Captions go into an object of their own, so "settings" holds plain values. An
                // action that has no caption text gets an empty string here.
                if (decl->kind == SettingKind::Action)
                    captions.insert(QString::fromStdString(n), QString::fromStdString(actionCaption(*model, n)));
            }
            QJsonObject entry = deviceJson(*m);
            entry.insert("activeProfile", profileJson(d, d.activeProfile));
            entry.insert("settings", values);
            if (!captions.isEmpty()) entry.insert("captions", captions);
            json.append(entry);
            continue;
        }
        s.out() << m->title << ", active profile " << profileLabel(d, d.activeProfile) << "\n";
        for (const std::string& n : shown) printSetting(s.out(), *model, n);
    }
    // The array is printed after the loop, also when no device added to it, so a JSON reader gets
    // a document in either case.
    if (inv.json()) printJson(s.out(), json);
    return code;
}

// ---- set -------------------------------------------------------------------------------------

int set(const Invocation& inv) {
    // An odd count means at least one argument, so back() is valid. The check comes before the
    // session is opened.
    if (inv.args.size() % 2 != 0)
        return usageError(inv, "no value given for \"" + inv.args.back() + "\" (set takes NAME VALUE pairs)");
    std::vector<TextChange> pairs;
    // Only the name is lowered; the value reaches the model as typed. A repeated name stays as
    // separate pairs in the order given.
    for (size_t i = 0; i + 1 < inv.args.size(); i += 2) pairs.emplace_back(lowered(inv.args[i]), inv.args[i + 1]);

    DeviceSession s(inv);
    int code = kExitOk;
    std::vector<Model*> devices = usableDevices(s, &code);
    if (devices.empty()) return code;

    // Every pair to the one device that declares its name.
    std::map<Model*, std::vector<TextChange>> perDevice;
    for (const TextChange& p : pairs) {
        std::vector<Model*> owners = declaring(devices, p.first);
        if (owners.empty())
            return usageError(inv, "no setting \"" + p.first + "\" on the device" + (devices.size() > 1 ? "s" : "") +
                                       " found (veltraxctl help get lists them)");
        if (owners.size() > 1)
            return usageError(inv, "\"" + p.first +
                                       "\" is a setting of both the mouse and the keyboard; choose one with "
                                       "--device mouse or --device keyboard");
        // Pairs keep their order within a device. The map is ordered by pointer, so the order in
        // which devices are handled below need not be the order in which they were found.
        perDevice[owners.front()].push_back(p);
    }

    // Everything is stored (in memory) and checked first; nothing is
    // written or saved unless every device took every value.
    std::map<Model*, std::vector<SetResult>> stored;
    for (auto& [m, changes] : perDevice) {
        Device& d = *m->object;
        // The values must go into the active profile, because writeCurrentProfile later writes
        // whichever profile is current.
        d.currentProfile = d.activeProfile;
        SettingsModel* model = modelOf(d);
        std::vector<SetResult> results = model->setAll(changes, PreviewMode::Quiet);
        // This counts on setAll stopping at the first value it refuses, with that refusal as its
        // last result: of three pairs with the second refused, two results come back. An entry of
        // perDevice is created together with its first pair, so changes is never empty.
        if (results.size() != changes.size() || !results.back().ok()) {
            const SetResult& refused = results.back();
            // The profiles in memory are put back from the files: a value
            // already taken by another device is not written either.
            for (auto& [other, unused] : perDevice)
                if (DeviceToolAccess* a = access(other->object)) a->loadProfileFiles();
            return usageError(inv, refused.message + "; nothing was changed");
        }
        stored[m] = std::move(results);
    }

    // From here on devices are really written. One that fails is reported and passed over, the
    // next is still tried, and the last failure seen sets the exit code.
    for (auto& [m, changes] : perDevice) {
        Device& d = *m->object;
        DeviceToolAccess* a = access(&d);
        SettingsModel* model = modelOf(d);
        // Without tool access there is no way to write, so that counts as a failed write.
        if (!a || !a->writeCurrentProfile(false)) {
            s.err() << "veltraxctl: " << m->title << ": the device did not take the whole profile"
                    << " (the profile files hold the new values)\n";
            code = kExitFailed;
            continue;
        }
        // The write saved the profile files too, without saying whether
        // that worked: a file that could not be written must not pass
        // unnoticed (files already holding their record are not rewritten).
        if (!a->saveProfileFiles()) {
            s.err() << "veltraxctl: " << m->title
                    << ": the device holds the new values, but the profile files in the configuration folder "
                       "could not be written\n";
            code = kExitFileRefused;
            continue;
        }
        s.out() << m->title << ": profile " << profileLabel(d, d.currentProfile)
                << " changed and written; it is the active profile\n";
        // A name given twice in one call is printed once. The line shows what the model holds now,
        // which may be a clamped value and not the one typed.
        std::set<std::string> printed;
        for (const TextChange& c : changes)
            if (printed.insert(c.first).second) printSetting(s.out(), *model, c.first);
    }
    return code;
}

// ---- help ------------------------------------------------------------------------------------

// The declarations of both models, from device objects that bind nothing
// and read no file.
struct DeclaredModels {
    // Must stay the first member: mouse and keyboard take a reference to it when they are
    // initialised, and members are built in declaration order and destroyed in reverse.
    vx::devices::DeviceHost host;
    vx::devices::MouseR17 mouse{host};
    vx::devices::KeyboardD55 keyboard{host};
};

// The text of the allowed values in the help: limits 0 and 3 without a unit read "0..3", and
// choices a, b and c read "a|b|c". A unit, where there is one, follows after a space.
std::string range(const SettingDecl& d) {
    switch (d.kind) {
    case SettingKind::Range: {
        std::string r = std::to_string(d.min) + ".." + std::to_string(d.max);
        if (!d.unit.empty()) r += " " + d.unit;
        return r;
    }
    case SettingKind::Choice: {
        std::string r;
        for (const auto& c : d.choices) r += (r.empty() ? "" : "|") + c.name;
        if (!d.unit.empty()) r += " " + d.unit;
        return r;
    }
    case SettingKind::Colour: return "#RRGGBB";
    case SettingKind::Action: return "ACTION";
    case SettingKind::Bool: return "on|off";
    }
    return {};
}

// Builds the list from DeclaredModels, so the help needs no connected device. The table below
// holds pointers into m, which therefore has to live until the loop ends.
std::string settingsList() {
    DeclaredModels m;
    std::string out;
    const struct {
        const char* title;
        SettingsModel* model;
        vx::devices::ButtonMenuOffers offers;
    } models[] = {
        {"Settings of the mouse (--device mouse):", m.mouse.settingsModel(), m.mouse.model().buttonMenu},
        {"Settings of the keyboard (--device keyboard):", m.keyboard.settingsModel(), m.keyboard.model().buttonMenu},
    };
    for (const auto& entry : models) {
        out += std::string(entry.title) + "\n";
        // A value text wider than its 24 columns pushes only its own summary to the right.
        for (const SettingDecl& d : entry.model->declarations())
            out += "  " + padded(d.name, 30) + padded(range(d), 24) + d.summary + "\n";
        out += "  ACTION is one of: ";
        std::string line;
        for (const std::string& id : vx::devices::settings::assignableActions(entry.offers)) {
            // Breaks before the action that would take the line past 70 characters: a line of 66
            // and a name of 5 make 71, so the name starts the next line. The lead text "ACTION is
            // one of" and the indent are not counted.
            if (line.size() + id.size() > 70) {
                out += line + "\n    ";
                line.clear();
            }
            line += id + " ";
        }
        out += line + "\n\n";
    }
    out += "Names and choices may be given in any case. Values are clamped as the configurator's pages clamp\n"
           "them (dpi 6000 -> 5000, 50 -> 200, 1250 -> 1300) and the stored value is printed.\n";
    return out;
}

}  // namespace

// The names of the settings, as patterns ("dpi.N.colour"), for the general
// help.
std::string settingNamePatterns() {
    // Folds numbered settings into one pattern each: "dpi.1.colour" and "dpi.2.colour" both become
    // "dpi.N.colour", which is listed once.
    DeclaredModels m;
    std::string out;
    for (SettingsModel* model : {m.mouse.settingsModel(), m.keyboard.settingsModel()}) {
        std::vector<std::string> seen;
        for (const SettingDecl& d : model->declarations()) {
            std::string p;
            for (size_t i = 0; i < d.name.size(); ++i) {
                if (std::isdigit(static_cast<unsigned char>(d.name[i]))) {
                    // A number between dots is an index.
                    size_t j = i;
                    while (j < d.name.size() && std::isdigit(static_cast<unsigned char>(d.name[j]))) ++j;
                    // Digits count as an index only with a dot before them and a dot or the end of
                    // the name after them. "dpi.1" becomes "dpi.N", while digits that touch a
                    // letter are copied as they are.
                    const bool index = i > 0 && d.name[i - 1] == '.' && (j == d.name.size() || d.name[j] == '.');
                    p += index ? "N" : d.name.substr(i, j - i);
                    // Stops on the last digit, because the loop's own ++i then moves to the first
                    // character after the number.
                    i = j - 1;
                } else {
                    p += d.name[i];
                }
            }
            // A linear search in a vector keeps the patterns in the order of the declarations,
            // where a std::set would sort them.
            if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        }
        std::string line = model == m.mouse.settingsModel() ? "  mouse:    " : "  keyboard: ";
        for (const std::string& p : seen) {
            // The limit of 100 includes the label, and continuation lines are indented to its
            // width so the patterns line up.
            if (line.size() + p.size() > 100) {
                out += line + "\n";
                line = "            ";
            }
            line += p + " ";
        }
        out += line + "\n";
    }
    return out;
}

std::string commandDetails(const Command& c) {
    // The group has to be empty as well, because "sync set" has the same command name and takes
    // other settings.
    if (c.group.empty() && (c.name == "get" || c.name == "set")) return settingsList();
    return {};
}

CommandTable settingsCommands() {
    // Shared by both commands. It is the option that the message about an ambiguous name in set
    // asks for.
    const CommandOption device{"device", CommandOption::Need::Optional};
    return {
        {"", "get", "[NAME...]",
         "the active profile's settings (all, or those named), with the captions of the assignments", {device},
         Access::Device, Output::TextOrJson, get},
        {"", "set", "NAME VALUE...",
         "change settings of the active profile (NAME VALUE pairs), save it and write it to the device in one "
         "write, as Apply does",
         {device}, Access::Device, Output::Text, set},
    };
}

}  // namespace vx::veltraxctl
