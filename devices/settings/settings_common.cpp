/*
 * Turns typed getters and setters into the uniform bindings a settings model works with, and
 * translates between stored button assignments and action names. Each declare function builds a
 * Binding whose `get` reads the value, whose `clamp` checks a request and returns either the value
 * to store or a refusal, and whose `store` writes it. `clamp` never writes, so a request has to
 * pass through it before its result goes to `store`. Actions are looked up in the button menu:
 * names typed by a user only among the entries the device offers, existing assignments in the
 * whole menu.
 */
#include "devices/settings/settings_common.h"

#include <algorithm>
#include <cctype>

namespace vx::devices::settings {

namespace {

// The size test has to come first, as std::equal reads as many characters from b as a has. The
// casts are needed because tolower() is undefined for negative char values.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Searches depth first and returns the first match in menu order. An entry without a tag cannot be
// assigned, but its children are still searched.
const ActionMenuEntry* findOffered(const ActionMenuEntry& menu, std::string_view id, const ButtonMenuOffers& offers) {
    for (const ActionMenuEntry& e : menu.children) {
        // Skips the entry together with its whole submenu, so nothing below a hidden entry can be
        // found.
        if (!menuEntryShown(e, offers)) continue;
        if (e.tag && sameIgnoringCase(e.name, id)) return &e;
        if (const ActionMenuEntry* found = findOffered(e, id, offers)) return found;
    }
    return nullptr;
}

// Takes no offers, unlike findOffered(): an assignment already in a profile gets its name even
// when this device's menu does not show it.
const ActionMenuEntry* findById(const ActionMenuEntry& menu, uint8_t actionId) {
    for (const ActionMenuEntry& e : menu.children) {
        if (e.tag && e.tag->actionId == actionId) return &e;
        if (const ActionMenuEntry* found = findById(e, actionId)) return found;
    }
    return nullptr;
}

SetResult refused(SettingError e, std::string message) {
    SetResult r;
    r.error = e;
    r.message = std::move(message);
    return r;
}

}  // namespace

// Tries the id first, then the content, and last a text beginning "other: ", so there is always
// something to show.
std::string actionIdOf(const ActionDescriptor& d) {
    // The menu entry the assignment came from names it; a descriptor
    // without an id (or with an unknown one) is named by the entry it
    // matches.
    if (d.actionId != 0)
        if (const ActionMenuEntry* e = findById(buttonConfigMenu(), d.actionId)) return e->name;
    if (const ActionMenuEntry* e = findMenuAction(buttonConfigMenu(), d)) return e->name;
    return "other: " + describeDescriptor(d);
}

const ActionMenuEntry* offeredAction(std::string_view id, const ButtonMenuOffers& offers) {
    return findOffered(buttonConfigMenu(), id, offers);
}

// The match is exact, including case, so it has to be given the menu's own entry and not a name as
// the user typed it.
bool actionNeedsEditor(const ActionMenuEntry& e) {
    static constexpr std::string_view kEditors[] = {"MacroSelect",    "MacroManagement", "AssignLaunch",
                                                    "AssignString",   "MouseBtnRepeat",  "KeyboardRepeat",
                                                    "HotKey"};
    return std::find(std::begin(kEditors), std::end(kEditors), e.name) != std::end(kEditors);
}

namespace {
// Lists parents before their children. The conditions mirror those in declareAction(), so each
// listed name is one that it accepts; change both together.
void collectAssignable(const ActionMenuEntry& menu, const ButtonMenuOffers& offers, std::vector<std::string>& out) {
    for (const ActionMenuEntry& e : menu.children) {
        if (!menuEntryShown(e, offers)) continue;
        if (e.tag && !actionNeedsEditor(e)) out.push_back(e.name);
        collectAssignable(e, offers, out);
    }
}
}  // namespace

std::vector<std::string> assignableActions(const ButtonMenuOffers& offers) {
    std::vector<std::string> out;
    collectAssignable(buttonConfigMenu(), offers, out);
    return out;
}

// ---- Declarations -----------------------------------------------------------------------------

void DeclaredModel::declareClamped(SettingDecl d, std::function<int()> get, std::function<void(int)> store,
                                   std::function<int(int)> clamp) {
    Binding b;
    b.get = [get] { return std::optional<SettingValue>(get()); };
    // std::get throws when the value is of another type, so the caller must convert the request to
    // an int first.
    b.clamp = [clamp](const SettingValue& v) {
        SetResult r;
        r.stored = clamp(std::get<int>(v));
        return r;
    };
    b.store = [store](const SettingValue& v) { store(std::get<int>(v)); };
    declare(std::move(d), std::move(b));
}

void DeclaredModel::declareRange(SettingDecl d, std::function<int()> get, std::function<void(int)> store) {
    // Read before d is moved from. The lambda keeps its own copies, so the limits hold after d is
    // gone.
    const int lo = d.min;
    const int hi = d.max;
    declareClamped(std::move(d), std::move(get), std::move(store), [lo, hi](int v) { return std::clamp(v, lo, hi); });
}

void DeclaredModel::declareRangeIf(SettingDecl d, std::function<std::string()> applicable, std::function<int()> get,
                                   std::function<void(int)> store) {
    const int lo = d.min;
    const int hi = d.max;
    const std::string name = d.name;
    Binding b;
    b.get = [get] { return std::optional<SettingValue>(get()); };
    // The reason is asked for at each request, since it can change with the profile. It comes
    // before the clamping, so a setting that does not apply is refused whatever the number.
    b.clamp = [=](const SettingValue& v) {
        if (std::string why = applicable(); !why.empty()) return refused(SettingError::NotApplicable, name + ": " + why);
        SetResult r;
        r.stored = std::clamp(std::get<int>(v), lo, hi);
        return r;
    };
    b.store = [store](const SettingValue& v) { store(std::get<int>(v)); };
    // Also handed over on its own, so that applicability can be asked without proposing a value.
    b.applicable = applicable;
    declare(std::move(d), std::move(b));
}

void DeclaredModel::declareChoice(SettingDecl d, std::function<int()> get, std::function<void(int)> store) {
    // Copied out here because d, with its choices, is moved away at the end.
    std::vector<int> values;
    for (const SettingChoice& c : d.choices) values.push_back(c.value);
    const std::string name = d.name;
    Binding b;
    b.get = [get] { return std::optional<SettingValue>(get()); };
    b.clamp = [values, name](const SettingValue& v) {
        const int n = std::get<int>(v);
        // Refuses instead of taking the nearest value, since the numbers are mostly labels: a
        // report rate of 300 is an error and does not become 250.
        if (std::find(values.begin(), values.end(), n) == values.end())
            return refused(SettingError::NotAChoice, name + ": " + std::to_string(n) + " is not one of its choices");
        SetResult r;
        r.stored = n;
        return r;
    };
    b.store = [store](const SettingValue& v) { store(std::get<int>(v)); };
    declare(std::move(d), std::move(b));
}

void DeclaredModel::declareBool(SettingDecl d, std::function<bool()> get, std::function<void(bool)> store) {
    Binding b;
    b.get = [get] { return std::optional<SettingValue>(get()); };
    // Both values are valid, so the request passes through unchanged.
    b.clamp = [](const SettingValue& v) {
        SetResult r;
        r.stored = v;
        return r;
    };
    b.store = [store](const SettingValue& v) { store(std::get<bool>(v)); };
    declare(std::move(d), std::move(b));
}

void DeclaredModel::declareColour(SettingDecl d, std::function<Rgb()> get, std::function<void(Rgb)> store) {
    // An empty reason means "applies", so an unconditional colour is a conditional one that never
    // objects.
    declareColourIf(std::move(d), [] { return std::string(); }, std::move(get), std::move(store));
}

void DeclaredModel::declareColourIf(SettingDecl d, std::function<std::string()> applicable, std::function<Rgb()> get,
                                    std::function<void(Rgb)> store) {
    const std::string name = d.name;
    Binding b;
    b.get = [get] { return std::optional<SettingValue>(get()); };
    b.clamp = [=](const SettingValue& v) {
        if (std::string why = applicable(); !why.empty()) return refused(SettingError::NotApplicable, name + ": " + why);
        SetResult r;
        r.stored = v;
        return r;
    };
    b.store = [store](const SettingValue& v) { store(std::get<Rgb>(v)); };
    b.applicable = applicable;
    declare(std::move(d), std::move(b));
}

void DeclaredModel::declareAction(SettingDecl d, std::function<ActionRecord*()> record,
                                  const ButtonMenuOffers& offers) {
    const std::string name = d.name;
    Binding b;
    // The only getter here that can return no value: it does so when there is no record to read.
    b.get = [record]() -> std::optional<SettingValue> {
        const ActionRecord* r = record();
        if (!r) return std::nullopt;
        return SettingValue(actionIdOf(r->descriptor));
    };
    // Captures a copy of the offers, so the caller's object need not outlive the binding.
    b.clamp = [name, offers](const SettingValue& v) {
        const std::string& id = std::get<std::string>(v);
        const ActionMenuEntry* e = offeredAction(id, offers);
        if (!e)
            return refused(SettingError::NotAnAction,
                           name + ": \"" + id + "\" is not an action this device offers (see veltraxctl help get)");
        if (actionNeedsEditor(*e))
            return refused(SettingError::NeedsEditor,
                           name + ": " + e->name + " needs the configurator's editor; assign it in the window");
        SetResult r;
        // Passes on the menu's spelling: "mousebtnleft" becomes "MouseBtnLeft".
        r.stored = e->name;
        return r;
    };
    b.store = [record, offers](const SettingValue& v) {
        ActionRecord* r = record();
        // Looked up again because the value carries only the name, not the entry that `clamp`
        // found.
        const ActionMenuEntry* e = offeredAction(std::get<std::string>(v), offers);
        // As the button menu assigns an entry: its descriptor replaces the
        // assignment.
        if (r && e && e->tag) r->descriptor = *e->tag;
    };
    declare(std::move(d), std::move(b));
}

}  // namespace vx::devices::settings
