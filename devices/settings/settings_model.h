// The declared settings of a device model: every user-editable setting of
// the mouse and of the keyboard, declared once with its name, kind, limits,
// place in the profile record, caption and preview. The device pages bind
// their controls to it and veltraxctl's "get" and "set" read and change it,
// so that both clamp, store and preview a value the same way.
//
// Names are `group.index.field`, lower case, indices from 1 in the order the
// window and `veltraxctl read` show them ("dpi.1", "dpi.1.colour",
// "button.12", "effect.2.type", "game-mode.swap-wasd").
//
// A model works on its device's current profile (the one the pages show;
// veltraxctl makes the active profile the current one first). A change is
// stored in that profile at once, clamped the way the page clamps it, and
// -- unless asked not to -- previewed: on the device (live preview, nothing
// stored in the device) or, for the desktop values, on the desktop without
// persisting. Writing into the device is Apply's job (or veltraxctl's).
#pragma once

#include "devices/action.h"
#include "devices/record_bytes.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <cstdint>
#include <vector>

namespace vx::devices {
class MouseR17;
class KeyboardD55;
}  // namespace vx::devices

namespace vx::devices::settings {

// What kind of value a setting holds.
enum class SettingKind {
    Range,   // an integer between min and max (clamped into them)
    Choice,  // one of a list of named choices; the value is the choice's number
    Colour,  // red, green, blue
    Action,  // a button or key assignment, named by the action's stable id
    Bool,    // on or off
};

// How a stored change is shown before Apply.
enum class PreviewKind {
    None,         // nothing to show (assignments; shown after Apply)
    Device,       // the device's live preview of its settings
    CustomTable,  // the keyboard's live preview of the slot's custom colour table
    Desktop,      // applied to the desktop without persisting (pointer, repeat)
};

// One choice of a Choice setting.
struct SettingChoice {
    std::string name;     // what veltraxctl takes and prints: "6key", "1000", "breathe"
    int value = 0;        // what value() and set() use for it
    int captionRow = -1;  // language-table row of its caption; -1: the name is the caption
};

// A declared setting.
struct SettingDecl {
    std::string name;  // "dpi.1"
    SettingKind kind = SettingKind::Range;
    // Range: the limits a value is clamped into and the step it is rounded
    // to (the nearest multiple of `step` above `min`; 1: none).
    int min = 0;
    int max = 0;
    int step = 1;
    std::string unit;  // "DPI", "Hz", "ms" or empty
    std::vector<SettingChoice> choices;  // Choice only
    // Language-table row of the caption the page shows beside the control
    // (-1: none).
    int captionRow = -1;
    PreviewKind preview = PreviewKind::None;
    // One English line for veltraxctl's help ("DPI of stage 1 (200..5000,
    // rounded to 100)").
    std::string summary;
};

// A value: int for Range and Choice (the choice's number), bool, Rgb for
// Colour, std::string (the stable action id, e.g. "PlayPause") for Action.
using SettingValue = std::variant<int, bool, Rgb, std::string>;

// Why a value was refused.
enum class SettingError {
    None,
    UnknownName,    // no setting of that name on this device
    NotANumber,     // a Range value that is not an integer
    NotAChoice,     // a Choice value that is none of its choices
    NotAColour,     // a Colour value that is not #RRGGBB
    NotABool,       // a Bool value that is not on/off, 1/0, true/false, yes/no
    NotAnAction,    // an Action value that is no action offered for this device
    NeedsEditor,    // an action that needs the configurator's editor (macro, hot key, program, text)
    NotApplicable,  // the setting does not apply now (an effect type without speed or colours)
    Refused,        // the change would break a rule (no button left with the left click)
    WrongKind,      // set() with a value of another kind than the declaration's
    NoProfile,      // the device's profiles are not available
};

// What set() did.
struct SetResult {
    SettingError error = SettingError::None;
    // English, for veltraxctl and logs: "dpi.1: \"abc\" is not a number".
    std::string message;
    // The value now stored (after clamping); the old one when refused.
    SettingValue stored;
    bool ok() const { return error == SettingError::None; }
};

// Whether a stored change is previewed.
enum class PreviewMode {
    Preview,  // on the device or the desktop, as the declaration says (the pages)
    Quiet,    // stored only (veltraxctl, which writes the device afterwards)
};

// One change of a batch: a name and a value as text ("dpi.1", "1250").
using TextChange = std::pair<std::string, std::string>;

// The settings of one device. Built by the device object, which owns it
// (Device::settingsModel()); lives as long as the device object.
class SettingsModel : public QObject {
    Q_OBJECT
public:
    ~SettingsModel() override;

    // Every declared setting, in the order veltraxctl lists them.
    const std::vector<SettingDecl>& declarations() const;
    const SettingDecl* find(std::string_view name) const;

    // The stored value of the current profile; nothing for an unknown name
    // or when no profile is loaded.
    std::optional<SettingValue> value(std::string_view name) const;
    // The value as veltraxctl prints it: an integer, a choice's name,
    // "#RRGGBB", "on"/"off", the action id. Empty for an unknown name.
    std::string valueText(std::string_view name) const;
    // For an Action setting: what the page shows for the assignment (the
    // caller looks the row up or describes the macro). Nothing for other
    // kinds.
    std::optional<ActionCaptionSource> actionCaption(std::string_view name) const;
    // Empty when the setting applies to the profile as it is; otherwise why
    // not ("the effect type wave has no colour choice"): its value is then
    // not used and set() refuses it.
    std::string notApplicable(std::string_view name) const;
    // Convenience for the pages: the int of a Range/Choice, the bool as 0/1
    // (0 for an unknown name), the colour, the action id.
    int number(std::string_view name) const;
    Rgb colour(std::string_view name) const;
    std::string actionId(std::string_view name) const;

    // Stores a value into the current profile, clamped as the page clamps
    // it, emits changed() when the stored value changed, and previews it
    // unless `mode` is Quiet. Refused (nothing changed) on a wrong kind, an
    // unknown name, a value that breaks a rule.
    SetResult set(std::string_view name, const SettingValue& value, PreviewMode mode = PreviewMode::Preview);
    // The same from text (veltraxctl): parsed by the setting's kind.
    SetResult setText(std::string_view name, std::string_view text, PreviewMode mode = PreviewMode::Preview);
    // Parses and clamps without storing anything: what set() would store.
    SetResult check(std::string_view name, std::string_view text) const;
    // A batch, all or nothing: every pair is parsed first, then the values
    // are stored in order; at the first refusal the profile is put back as
    // it was, the results end with the refused one, and nothing is
    // previewed. One preview for the whole batch otherwise.
    std::vector<SetResult> setAll(const std::vector<TextChange>& changes, PreviewMode mode = PreviewMode::Preview);

    // The device object calls this when the current profile was replaced or
    // changed behind the model's back (another profile selected, reset,
    // import, lighting synchronisation): every value may have changed.
    void notifyProfileReplaced();

signals:
    // A setting's stored value changed (by set(), setText() or setAll()).
    void changed(const std::string& name);
    // Every value may have changed (notifyProfileReplaced()).
    void profileReplaced();

protected:
    // How a model reads and stores one setting in its device's current
    // profile. `clamp` turns a value of the declaration's kind into the one
    // to store (or refuses it); `store` puts a clamped value into the
    // profile; `get` reads it back.
    struct Binding {
        std::function<std::optional<SettingValue>()> get;
        std::function<SetResult(const SettingValue& value)> clamp;
        std::function<void(const SettingValue& clamped)> store;
        // Empty while the setting applies; else why not (may be left empty).
        std::function<std::string()> applicable;
    };

    SettingsModel();
    // The implementations declare their settings with this, in list order.
    void declare(SettingDecl decl, Binding binding);

    // Whether the device's profiles are loaded (values can be read).
    virtual bool profileAvailable() const = 0;
    // The current profile's bytes, and putting them back (a refused batch).
    virtual std::vector<uint8_t> snapshot() const = 0;
    virtual void restore(const std::vector<uint8_t>& bytes) = 0;
    // Rules over the whole profile, checked after every change (a single
    // one or a batch); a refusal puts the profile back.
    virtual SetResult checkRules() const { return {}; }
    // actionCaption() for a declared Action setting, profiles available.
    virtual std::optional<ActionCaptionSource> actionCaptionFor(std::string_view name) const;
    // Shows what changed: called once per set() or batch with the preview
    // kinds that occurred, each once (PreviewKind::None never).
    virtual void preview(const std::vector<PreviewKind>& kinds) = 0;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The two models. The device objects build their own; these are exposed for
// tests and tools that hold a device object.
std::unique_ptr<SettingsModel> createMouseSettingsModel(MouseR17& mouse);
std::unique_ptr<SettingsModel> createKeyboardSettingsModel(KeyboardD55& keyboard);

// The stable ids of the actions an Action setting takes for a model that
// offers these groups, in menu order (those that need the configurator's
// editors left out).
std::vector<std::string> assignableActions(const ButtonMenuOffers& offers);

// "#RRGGBB", as values are printed.
std::string colourText(Rgb c);

// ---- The page mappings (shared by the pages, the model and the tests) ----------------

// Mouse DPI edits: a typed value above 5000 shows as 5000 at once.
int limitTypedDpi(int typed);
// Committing a DPI edit: below 200 -> 200, rounded to the nearest hundred.
int committedDpi(int typed);
// Mouse report rate: Hz (125, 250, 500, 1000) <-> interval code (8, 4, 2, 1).
std::optional<int> reportIntervalOfHz(int hz);
std::optional<int> reportHzOfInterval(int code);
// "Click TrackBar" (0..10) <-> double-click time (200..900 ms).
int doubleClickOfSlider(int position);
int sliderOfDoubleClick(int ms);
// "Cursor Speed TrackBar" (-5..5) <-> pointer speed (1..20).
int pointerSpeedOfSlider(int position);
int sliderOfPointerSpeed(int speed);
// Keyboard repeat captions' numbers: delay 0..3 -> 0.25..1.00 seconds, speed
// 0..31 -> 2.50..30.00 repeats per second.
double repeatDelaySeconds(int delay);
double repeatRatePerSecond(int speed);

}  // namespace vx::devices::settings
