/*
 * Looks settings up by name, turns text into typed values and changes the device's current profile
 * through the functions a derived model supplies for each setting. Text is parsed by the setting's
 * kind and then clamped. set() and setAll() take a snapshot of the profile before storing, run
 * checkRules() on the outcome and restore the snapshot if it refuses. The changed() signals go out
 * only after that, and the preview comes last. The conversions at the end use no model state.
 */
#include "devices/settings/settings_model.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vx::devices::settings {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for a negative char, which a non-ASCII byte can
    // be.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// `stored` stays at its default, int 0, until a caller fills in the old value, as set() does when
// the clamp or a rule refuses.
SetResult refusal(SettingError e, std::string message) {
    SetResult r;
    r.error = e;
    r.message = std::move(message);
    return r;
}

const char* kindName(SettingKind k) {
    switch (k) {
    case SettingKind::Range: return "a number";
    case SettingKind::Choice: return "a choice";
    case SettingKind::Colour: return "a colour";
    case SettingKind::Action: return "an action";
    case SettingKind::Bool: return "on or off";
    }
    return "a value";
}

// The match is strict: an int is not taken for a Bool setting, even though number() reads one back
// as 0 or 1.
bool kindMatches(SettingKind k, const SettingValue& v) {
    switch (k) {
    case SettingKind::Range:
    case SettingKind::Choice: return std::holds_alternative<int>(v);
    case SettingKind::Colour: return std::holds_alternative<Rgb>(v);
    case SettingKind::Action: return std::holds_alternative<std::string>(v);
    case SettingKind::Bool: return std::holds_alternative<bool>(v);
    }
    return false;
}

std::optional<int> parseInt(std::string_view t) {
    // std::from_chars accepts a minus sign but no plus, so a leading plus is dropped first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The end check rejects trailing text such as "12x"; a number too big for int sets `ec` and is
    // rejected too, not clamped.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

std::optional<Rgb> parseColour(std::string_view t) {
    if (!t.empty() && t.front() == '#') t.remove_prefix(1);
    // Exactly six digits must remain, so the short form "#FFF" is refused.
    if (t.size() != 6) return std::nullopt;
    unsigned v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    // Each cast keeps the low byte: FF8000 shifted by 16 gives FF, shifted by 8 gives FF80 and so
    // 80, and unshifted gives 00.
    return Rgb{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

std::optional<bool> parseBool(std::string_view t) {
    const std::string s = lower(t);
    if (s == "on" || s == "1" || s == "true" || s == "yes") return true;
    if (s == "off" || s == "0" || s == "false" || s == "no") return false;
    return std::nullopt;
}

}  // namespace

std::string colourText(Rgb c) {
    // Room for "#", six hex digits and the terminating null; each component is one byte and so
    // never needs more than two digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

struct SettingsModel::Impl {
    struct Entry {
        SettingDecl decl;
        Binding binding;
    };
    std::vector<SettingDecl> decls;
    std::vector<Binding> bindings;

    // Only the name asked for is lowered, so declarations must be in lower case to be found. With
    // duplicate names the first one declared wins.
    int indexOf(std::string_view name) const {
        const std::string n = lower(name);
        for (size_t i = 0; i < decls.size(); ++i)
            if (decls[i].name == n) return int(i);
        return -1;
    }
};

// The constructor and destructor are defined here because unique_ptr needs the complete Impl,
// which the header only forward-declares.
SettingsModel::SettingsModel() : impl_(std::make_unique<Impl>()) {}
SettingsModel::~SettingsModel() = default;

// The two lists run in parallel: one index addresses a declaration and its binding. Declaring
// another setting may move the declarations and invalidate pointers that find() returned.
void SettingsModel::declare(SettingDecl decl, Binding binding) {
    impl_->decls.push_back(std::move(decl));
    impl_->bindings.push_back(std::move(binding));
}

const std::vector<SettingDecl>& SettingsModel::declarations() const { return impl_->decls; }

const SettingDecl* SettingsModel::find(std::string_view name) const {
    const int i = impl_->indexOf(name);
    return i < 0 ? nullptr : &impl_->decls[size_t(i)];
}

std::optional<SettingValue> SettingsModel::value(std::string_view name) const {
    const int i = impl_->indexOf(name);
    if (i < 0 || !profileAvailable()) return std::nullopt;
    return impl_->bindings[size_t(i)].get();
}

// std::get throws on a mismatch, so a binding's `get` must return the type that belongs to the
// declared kind.
std::string SettingsModel::valueText(std::string_view name) const {
    const SettingDecl* d = find(name);
    const std::optional<SettingValue> v = value(name);
    if (!d || !v) return {};
    switch (d->kind) {
    case SettingKind::Range: return std::to_string(std::get<int>(*v));
    case SettingKind::Choice:
        for (const SettingChoice& c : d->choices)
            if (c.value == std::get<int>(*v)) return c.name;
        return std::to_string(std::get<int>(*v));  // a stored value that is no choice
    case SettingKind::Colour: return colourText(std::get<Rgb>(*v));
    case SettingKind::Action: return std::get<std::string>(*v);
    case SettingKind::Bool: return std::get<bool>(*v) ? "on" : "off";
    }
    return {};
}

std::optional<ActionCaptionSource> SettingsModel::actionCaption(std::string_view name) const {
    const SettingDecl* d = find(name);
    if (!d || d->kind != SettingKind::Action || !profileAvailable()) return std::nullopt;
    return actionCaptionFor(name);
}

std::optional<ActionCaptionSource> SettingsModel::actionCaptionFor(std::string_view) const { return std::nullopt; }

std::string SettingsModel::notApplicable(std::string_view name) const {
    const int i = impl_->indexOf(name);
    if (i < 0 || !profileAvailable()) return {};
    const Binding& b = impl_->bindings[size_t(i)];
    return b.applicable ? b.applicable() : std::string();
}

// get_if makes a colour or an action give 0 here instead of throwing.
int SettingsModel::number(std::string_view name) const {
    const std::optional<SettingValue> v = value(name);
    if (!v) return 0;
    if (const int* i = std::get_if<int>(&*v)) return *i;
    if (const bool* b = std::get_if<bool>(&*v)) return *b ? 1 : 0;
    return 0;
}

Rgb SettingsModel::colour(std::string_view name) const {
    const std::optional<SettingValue> v = value(name);
    if (v)
        if (const Rgb* c = std::get_if<Rgb>(&*v)) return *c;
    return Rgb{0, 0, 0};
}

std::string SettingsModel::actionId(std::string_view name) const {
    const std::optional<SettingValue> v = value(name);
    if (v)
        if (const std::string* s = std::get_if<std::string>(&*v)) return *s;
    return {};
}

// Parses `text` by the setting's kind (no clamping yet).
static SetResult parseValue(const SettingDecl& d, std::string_view text) {
    SetResult r;
    switch (d.kind) {
    case SettingKind::Range: {
        const std::optional<int> v = parseInt(text);
        if (!v) return refusal(SettingError::NotANumber, d.name + ": " + quoted(text) + " is not a number");
        r.stored = *v;
        return r;
    }
    case SettingKind::Choice: {
        const std::string t = lower(text);
        // The choice names are gathered during the search so that a refusal can list them all.
        // Choice names must be declared in lower case, as the typed text is lowered before
        // comparing.
        std::string names;
        for (const SettingChoice& c : d.choices) {
            if (c.name == t) {
                r.stored = c.value;
                return r;
            }
            names += (names.empty() ? "" : ", ") + c.name;
        }
        return refusal(SettingError::NotAChoice, d.name + ": " + quoted(text) + " is not one of " + names);
    }
    case SettingKind::Colour: {
        const std::optional<Rgb> c = parseColour(text);
        if (!c) return refusal(SettingError::NotAColour, d.name + ": " + quoted(text) + " is not a colour (#RRGGBB)");
        r.stored = *c;
        return r;
    }
    case SettingKind::Bool: {
        const std::optional<bool> b = parseBool(text);
        if (!b) return refusal(SettingError::NotABool, d.name + ": " + quoted(text) + " is not on or off");
        r.stored = *b;
        return r;
    }
    // Any text passes at this stage; whether it names an action is left to the binding's `clamp`.
    case SettingKind::Action:
        r.stored = std::string(text);
        return r;
    }
    return r;
}

// Bad text is reported even while no profile is available, because parsing comes first.
// checkRules() is not run, since it judges a profile that already holds the change and nothing is
// stored here.
SetResult SettingsModel::check(std::string_view name, std::string_view text) const {
    const int i = impl_->indexOf(name);
    if (i < 0) return refusal(SettingError::UnknownName, "no setting " + quoted(name));
    const SettingDecl& d = impl_->decls[size_t(i)];
    SetResult parsed = parseValue(d, text);
    if (!parsed.ok()) return parsed;
    if (!profileAvailable()) return refusal(SettingError::NoProfile, d.name + ": the profiles are not available");
    return impl_->bindings[size_t(i)].clamp(parsed.stored);
}

SetResult SettingsModel::set(std::string_view name, const SettingValue& v, PreviewMode mode) {
    const int i = impl_->indexOf(name);
    if (i < 0) return refusal(SettingError::UnknownName, "no setting " + quoted(name));
    const SettingDecl& d = impl_->decls[size_t(i)];
    if (!kindMatches(d.kind, v))
        return refusal(SettingError::WrongKind, d.name + " takes " + kindName(d.kind));
    if (!profileAvailable()) return refusal(SettingError::NoProfile, d.name + ": the profiles are not available");
    const Binding& b = impl_->bindings[size_t(i)];
    // Read before storing, both to report the old value on a refusal and to tell afterwards
    // whether anything changed.
    const std::optional<SettingValue> before = b.get();
    SetResult r = b.clamp(v);
    // Nothing has been stored yet, so this refusal needs no restore.
    if (!r.ok()) {
        if (before) r.stored = *before;
        return r;
    }
    const std::vector<uint8_t> saved = snapshot();
    b.store(r.stored);
    // The rules look at the whole profile, so the value has to be stored before they can be
    // checked, and taken back if they refuse.
    if (SetResult rule = checkRules(); !rule.ok()) {
        restore(saved);
        if (before) rule.stored = *before;
        return rule;
    }
    // Reading back reports what the profile really holds, should `store` keep something other than
    // the clamped value.
    if (std::optional<SettingValue> now = b.get()) r.stored = *now;
    if (before != r.stored) emit changed(d.name);
    // The preview does not depend on a change: setting the value already stored shows it again.
    if (mode == PreviewMode::Preview && d.preview != PreviewKind::None) preview({d.preview});
    return r;
}

SetResult SettingsModel::setText(std::string_view name, std::string_view text, PreviewMode mode) {
    const int i = impl_->indexOf(name);
    if (i < 0) return refusal(SettingError::UnknownName, "no setting " + quoted(name));
    SetResult parsed = parseValue(impl_->decls[size_t(i)], text);
    if (!parsed.ok()) return parsed;
    return set(name, parsed.stored, mode);
}

std::vector<SetResult> SettingsModel::setAll(const std::vector<TextChange>& changes, PreviewMode mode) {
    std::vector<SetResult> results;
    // Everything is read first: a misspelt name or value anywhere changes
    // nothing.
    std::vector<std::pair<int, SettingValue>> parsed;
    for (const TextChange& c : changes) {
        const int i = impl_->indexOf(c.first);
        if (i < 0) {
            results.push_back(refusal(SettingError::UnknownName, "no setting " + quoted(c.first)));
            return results;
        }
        SetResult r = parseValue(impl_->decls[size_t(i)], c.second);
        if (!r.ok()) {
            results.push_back(std::move(r));
            return results;
        }
        parsed.emplace_back(i, std::move(r.stored));
        // An empty result holds the place of each pair that parsed, so a refusal lands at the
        // index of its own pair: if the second of three is bad, two results come back.
        results.push_back({});
    }
    results.clear();
    if (!profileAvailable()) {
        results.push_back(refusal(SettingError::NoProfile, "the profiles are not available"));
        return results;
    }

    const std::vector<uint8_t> saved = snapshot();
    std::vector<std::pair<int, std::optional<SettingValue>>> before;
    // Pairs are stored one by one, so each clamp runs against a profile that already holds the
    // earlier pairs.
    for (auto& [i, v] : parsed) {
        const Binding& b = impl_->bindings[size_t(i)];
        before.emplace_back(i, b.get());
        SetResult r = b.clamp(v);
        if (!r.ok()) {
            restore(saved);
            results.push_back(std::move(r));
            return results;
        }
        b.store(r.stored);
        results.push_back(std::move(r));
    }
    // Checked once, after the last pair, so a batch may pass through a state that breaks a rule,
    // such as moving the left click from one button to another. A refusal here follows one result
    // per pair: two pairs give three results.
    if (SetResult rule = checkRules(); !rule.ok()) {
        restore(saved);
        results.push_back(std::move(rule));
        return results;
    }
    // Nothing can be refused from here on. Signals wait for this point so that no listener sees a
    // value that is later rolled back.
    std::vector<PreviewKind> kinds;
    for (size_t k = 0; k < parsed.size(); ++k) {
        const int i = parsed[k].first;
        // results[k] belongs to parsed[k]. Reading after all the stores means that a name given
        // twice reports its final value in both places.
        if (std::optional<SettingValue> now = impl_->bindings[size_t(i)].get()) results[k].stored = *now;
        const PreviewKind p = impl_->decls[size_t(i)].preview;
        if (p != PreviewKind::None && std::find(kinds.begin(), kinds.end(), p) == kinds.end()) kinds.push_back(p);
    }
    for (size_t k = 0; k < parsed.size(); ++k) {
        const int i = parsed[k].first;
        const bool seenLater = std::any_of(parsed.begin() + std::ptrdiff_t(k) + 1, parsed.end(),
                                           [i](const auto& p) { return p.first == i; });
        if (!seenLater && before[k].second != results[k].stored) emit changed(impl_->decls[size_t(i)].name);
    }
    if (mode == PreviewMode::Preview && !kinds.empty()) preview(kinds);
    return results;
}

void SettingsModel::notifyProfileReplaced() { emit profileReplaced(); }

// ---- The page mappings ---------------------------------------------------------------------

int limitTypedDpi(int typed) { return typed > 5000 ? 5000 : typed; }

// Clamping first keeps the rounded result within 200..5000. Halves go up: 1250 becomes 1300 / 100
// * 100 = 1300, while 1249 becomes 1200.
int committedDpi(int typed) {
    if (typed < 200) typed = 200;
    if (typed > 5000) typed = 5000;
    return (typed + 50) / 100 * 100;
}

// The code is 1000 / Hz, the milliseconds between reports; a rate outside the four, such as 300,
// gives nothing.
std::optional<int> reportIntervalOfHz(int hz) {
    switch (hz) {
    case 125: return 8;
    case 250: return 4;
    case 500: return 2;
    case 1000: return 1;
    }
    return std::nullopt;
}

std::optional<int> reportHzOfInterval(int code) {
    switch (code) {
    case 8: return 125;
    case 4: return 250;
    case 2: return 500;
    case 1: return 1000;
    }
    return std::nullopt;
}

// Each step adds 70 ms, so position 9 gives 830 and position 10 gives 900; positions outside the
// slider take the nearer end.
int doubleClickOfSlider(int p) {
    if (p <= 0) return 200;
    if (p >= 10) return 900;
    return 200 + 70 * p;
}

// Times between two steps fall to the lower one: 829 gives 629 / 70 = 8, and 830 gives 9.
int sliderOfDoubleClick(int d) {
    if (d >= 900) return 10;
    if (d > 200) return (d - 200) / 70;
    return 0;
}

// Inner positions give even speeds, from -4 for 2 to 4 for 18; the two ends are set apart to reach
// 1 and 20.
int pointerSpeedOfSlider(int v) {
    if (v < -4) return 1;
    if (v >= 5) return 20;
    return 2 * v + 10;
}

// Odd speeds move toward the middle: 3 gives -7 / 2 = -3, and 9, 10 and 11 all give 0. Converting
// such a speed to a position and back therefore changes it.
int sliderOfPointerSpeed(int s) {
    if (s <= 1) return -5;
    if (s >= 20) return 5;
    return (s - 10) / 2;  // C++ division rounds toward zero
}

// Dividing by 1000.0 keeps the fraction: delay 1 gives 500 / 1000.0 = 0.5 seconds.
double repeatDelaySeconds(int delay) { return (delay * 250 + 250) / 1000.0; }
double repeatRatePerSecond(int speed) { return speed * 27.5 / 31 + 2.5; }

}  // namespace vx::devices::settings
