// The declared settings of the D55 keyboard, on its current profile.
//
// The keyboard's lighting has four effect slots, each showing one of twelve
// effect types. Speed, selected colour and the colour tables belong to the
// effect TYPE (two slots of the same type share them), except for the
// custom type, whose colour choice and speed belong to the slot. The
// brightness is one value for all slots.
#include "devices/keyboard/keyboard_d55.h"
#include "devices/settings/settings_common.h"

#include <cstring>

namespace vx::devices::settings {

namespace {

// Names shown to the user count from 1 while the arrays count from 0, so index(0) gives "1" and
// the fourth slot is "effect.4".
std::string index(int i) { return std::to_string(i + 1); }

// The effect types' names as veltraxctl takes them, with their caption rows.
const std::vector<SettingChoice>& effectTypeChoices() {
    // Built once, on the first call. The middle number is the value stored in a slot's type byte
    // and the last is the caption row, so entries may be reordered, but a changed middle number
    // would give existing profiles another effect.
    static const std::vector<SettingChoice> choices = {
        {"light-trails", 0, 125}, {"ripple", 1, 126},     {"all-light", 2, 127}, {"breathe", 3, 128},
        {"colorful-cycle", 4, 129}, {"wave", 5, 130},     {"cross", 6, 131},     {"two-color", 7, 132},
        {"custom", 8, 133},       {"streamer", 9, 134},   {"radar", 10, 135},    {"fireworks", 11, 251},
    };
    return choices;
}

// Gives refusal messages a name even for a type byte no choice covers: 3 gives "breathe", 12 gives
// "type 12".
std::string typeName(int type) {
    for (const SettingChoice& c : effectTypeChoices())
        if (c.value == type) return c.name;
    return "type " + std::to_string(type);
}

// Binds each setting name to a place in the keyboard's profile. The lambdas hold `this` and look
// the profile up when they run, so the declarations stay valid when another profile becomes
// current.
class KeyboardSettings final : public DeclaredModel {
public:
    // declareAll() uses keyboard_, which the initializer list has already bound. The lambdas it
    // registers capture `this`, so the object has to stay at its address for as long as they can
    // be called.
    explicit KeyboardSettings(KeyboardD55& keyboard) : keyboard_(keyboard) { declareAll(); }

protected:
    // Every slot holds a valid profile from the start (defaults, then the
    // files).
    bool profileAvailable() const override { return true; }

    // Copies the whole profile as raw bytes, including fields that no setting declares, so that
    // restore() can put everything back in one step.
    std::vector<uint8_t> snapshot() const override {
        const uint8_t* b = bytesOf(keyboard_.current());
        return {b, b + sizeof(KeyboardProfile)};
    }

    // Writes into whichever profile is current now, so the same profile must be current as when
    // the snapshot was taken. Bytes of any other length are ignored and the profile stays as it
    // is.
    void restore(const std::vector<uint8_t>& bytes) override {
        if (bytes.size() == sizeof(KeyboardProfile))
            std::memcpy(bytesOf(keyboard_.current()), bytes.data(), bytes.size());
    }

    // Compares the name with each generated "pkey.N", so only the exact spelling matches: "pkey.1"
    // finds key 0, "pkey.01" finds nothing. Names of other settings give no caption source.
    std::optional<ActionCaptionSource> actionCaptionFor(std::string_view name) const override {
        for (int k = 0; k < kKeyboardKeys; ++k) {
            if (name != "pkey." + index(k)) continue;
            const KeyboardProfile& p = keyboard_.current();
            // The descriptor, launch path and send string of one key share the index k; mixing
            // indexes would caption a key with another key's text.
            return actionCaptionOf(p.actions[k].descriptor, p.launchPaths[k].str(), p.sendStrings[k].str());
        }
        return std::nullopt;
    }

    // Device settings go to the keyboard, desktop settings to the key repeat of the desktop. Both
    // calls work on the current profile, so the new values have to be stored before this runs.
    void preview(const std::vector<PreviewKind>& kinds) override {
        for (PreviewKind k : kinds) {
            if (k == PreviewKind::Device) keyboard_.requestPreview();
            if (k == PreviewKind::Desktop) keyboard_.applyRepeatSettings(keyboard_.current(), false);
        }
    }

private:
    // Fetched anew on each call: a reference kept across a profile switch would make the setters
    // write to the wrong profile.
    KeyboardProfile& p() const { return keyboard_.current(); }
    KeyboardSettingsBlock& s() const { return keyboard_.current().settings; }

    // The raw byte from the profile, which can lie outside the known types; paramsOf() and
    // colourOf() check it before they index with it.
    int slotType(int slot) const { return s().slotType[slot]; }

    // The colour index and speed of slot `slot`'s type: the type's pair, or
    // for the custom type the slot's own.
    uint8_t* paramsOf(int slot) const {
        // Returns a pair: byte 0 is the selected colour counted from 0, byte 1 the speed. The
        // custom type is tested before the range check so that it never reaches the table shared
        // by type. Null means the type byte is unknown.
        const int t = slotType(slot);
        if (t == kKeyboardTypeCustom) return p().customParams[slot];
        // Without this test an unknown type byte would index past the end of typeParams.
        if (t < 0 || t >= kKeyboardEffectTypes) return nullptr;
        return s().typeParams[t];
    }

    // Colour `k` of slot `slot`'s type, null when the type has none.
    Rgb* colourOf(int slot, int k) const {
        // Null serves as the answer "no such colour" for the applicability checks and for the
        // search for the last colour. A caller passes k from 0 upwards; only the upper end is
        // checked here.
        const int t = slotType(slot);
        if (t == kKeyboardTypeCustom)
            return k < kKeyboardColourChoices ? &p().customColours[slot][k] : nullptr;
        // The range tests stand first so that keyboardTypeColourCount() is asked about known types
        // only.
        if (t < 0 || t >= kKeyboardEffectTypes || k >= keyboardTypeColourCount(t)) return nullptr;
        // Only the address matters: typeColour() knows the tables.
        if (t == kKeyboardTypeTwoColour) return &s().twoColours[k];
        // A type's position in this list is its row in colourTables, because types without a table
        // of their own take no row. Type 6 (cross) is row 4 and type 10 (radar) row 5, so colour 2
        // of radar is colourTables[5][2]. The order must follow the layout of the profile.
        static constexpr int kTables[] = {0, 1, 2, 3, 6, 10, 11};
        for (int i = 0; i < 7; ++i)
            if (kTables[i] == t) return &s().colourTables[i][k];
        // Reached by a type that reports colours but is in neither the list nor one of the cases
        // above.
        return nullptr;
    }

    // Each block pairs a description with a getter and a setter. The setters expect a value that
    // has passed the clamp of its declaration; several of them index or dereference without
    // checking again.
    void declareAll() {
        {
            SettingDecl d;
            d.name = "rollover";
            d.kind = SettingKind::Choice;
            d.captionRow = 94;
            d.preview = PreviewKind::Device;
            d.summary = "key rollover: 6key or full (N-key)";
            d.choices = {{"6key", 0, 96}, {"full", 1, 97}};
            // The choice's value is the stored byte itself: "6key" writes 0 and "full" writes 1.
            // Any other number is refused, not clamped.
            declareChoice(d, [this] { return int(s().rollover); }, [this](int v) { s().rollover = uint8_t(v); });
        }
        {
            SettingDecl d;
            d.name = "repeat.delay";
            d.min = 0;
            d.max = 3;
            d.captionRow = 95;
            d.preview = PreviewKind::Desktop;
            d.summary = "desktop key repeat delay, 0..3 (0.25 .. 1.00 s), applied while the profile is active";
            // The profile keeps the step, not a time. A request for 9 is clamped to 3, the longest
            // delay.
            declareRange(d, [this] { return p().repeatDelay.get(); }, [this](int v) { p().repeatDelay.set(v); });
        }
        {
            SettingDecl d;
            d.name = "repeat.speed";
            d.min = 0;
            d.max = 31;
            d.captionRow = 100;
            d.preview = PreviewKind::Desktop;
            d.summary = "desktop key repeat speed, 0..31 (2.5 .. 30 per second), applied while the profile is active";
            declareRange(d, [this] { return p().repeatSpeed.get(); }, [this](int v) { p().repeatSpeed.set(v); });
        }
        {
            SettingDecl d;
            d.name = "lighting.brightness";
            d.min = 1;
            d.max = 4;
            d.captionRow = 111;
            d.preview = PreviewKind::Device;
            d.summary = "lighting brightness of every effect slot (1 dim .. 4 bright)";
            // This setter and the one for a slot's speed also set `changed` in the settings block;
            // the other setters in this class leave it alone.
            declareRange(
                d, [this] { return int(s().brightness); },
                [this](int v) {
                    s().brightness = uint8_t(v);
                    s().changed = 1;
                });
        }
        {
            SettingDecl d;
            d.name = "effect.current";
            d.min = 1;
            d.max = kKeyboardEffectSlots;
            d.preview = PreviewKind::Device;
            d.summary = "the effect slot the keyboard shows (1..4)";
            // Stored from 0, shown from 1. The getter clamps first, so a stored 9 is shown as slot
            // 4 and not as a slot that does not exist; the stored byte is not corrected by reading
            // it.
            declareRange(
                d, [this] { return std::clamp(int(s().currentSlot), 0, kKeyboardEffectSlots - 1) + 1; },
                [this](int v) { s().currentSlot = uint8_t(v - 1); });
        }
        // The lambdas capture n by value because they run long after this loop has ended.
        for (int n = 0; n < kKeyboardEffectSlots; ++n) {
            const std::string slot = "effect." + index(n);
            {
                SettingDecl d;
                d.name = slot + ".type";
                d.kind = SettingKind::Choice;
                d.captionRow = 110;
                d.preview = PreviewKind::Device;
                d.summary = "effect type of slot " + index(n);
                d.choices = effectTypeChoices();
                // Only the type byte changes. The slot's speed and colours then come from the new
                // type's entries, while those of the old type stay in the profile and show again
                // when it is chosen again.
                declareChoice(
                    d, [this, n] { return slotType(n); }, [this, n](int t) { s().slotType[n] = uint8_t(t); });
            }
            {
                SettingDecl d;
                d.name = slot + ".speed";
                d.min = 0;
                d.max = 3;
                d.captionRow = 114;
                d.preview = PreviewKind::Device;
                d.summary = "speed of slot " + index(n) + "'s effect type (0..3; not for all-light, two-color, custom)";
                // Whether a speed exists depends on the type the slot has at that moment, so the
                // check is a function that runs with each request and not a fixed property of the
                // declaration.
                declareRangeIf(
                    d,
                    [this, n]() -> std::string {
                        // paramsOf() is asked first, so keyboardTypeHasSpeed() sees known types
                        // only.
                        if (!paramsOf(n) || !keyboardTypeHasSpeed(slotType(n)))
                            return "the effect type " + typeName(slotType(n)) + " has no speed";
                        return {};
                    },
                    [this, n] { return paramsOf(n) ? int(paramsOf(n)[1]) : 0; },
                    [this, n](int v) {
                        // Dereferences without a null test, relying on the refusal above having
                        // come first. Two slots that both show "wave" share this byte, so setting
                        // the speed of one sets the other's too.
                        paramsOf(n)[1] = uint8_t(v);
                        s().changed = 1;
                    });
            }
            {
                SettingDecl d;
                d.name = slot + ".colour";
                d.min = 1;
                d.max = kKeyboardColourChoices;
                d.captionRow = 109;
                d.preview = PreviewKind::Device;
                d.summary = "selected colour of slot " + index(n) + "'s effect type (1..7, 1..2 for two-color)";
                declareRangeIf(
                    d,
                    [this, n]() -> std::string {
                        // A type without a first colour has no colours at all, so testing colour 0
                        // is enough.
                        if (!paramsOf(n) || !colourOf(n, 0))
                            return "the effect type " + typeName(slotType(n)) + " has no colour choice";
                        return {};
                    },
                    [this, n] { return paramsOf(n) ? int(paramsOf(n)[0]) + 1 : 1; },
                    [this, n](int v) {
                        // Two colours for the two-colour type.
                        int last = kKeyboardColourChoices;
                        while (last > 1 && !colourOf(n, last - 1)) --last;
                        // The declared range reaches the largest count, so the limit of the type
                        // is applied here. For two-color the loop stops at last = 2: a request for
                        // 5 becomes 2 and is stored as 1.
                        paramsOf(n)[0] = uint8_t(std::min(v, last) - 1);
                    });
            }
            // "effect.2.colour" selects a colour, "effect.2.colour.3" is the colour itself. All
            // numbers are declared for each slot, since its type can change later; those the type
            // lacks are refused when set.
            for (int k = 0; k < kKeyboardColourChoices; ++k) {
                SettingDecl d;
                d.name = slot + ".colour." + index(k);
                d.kind = SettingKind::Colour;
                d.captionRow = 109;
                d.preview = PreviewKind::Device;
                d.summary = "colour " + index(k) + " of slot " + index(n) + "'s effect type (#RRGGBB)";
                // The setter writes through colourOf() without a null test, so the check passed as
                // the second argument has to refuse each case in which colourOf() returns null.
                declareColourIf(
                    d,
                    [this, n, k]() -> std::string {
                        if (!colourOf(n, k))
                            return "the effect type " + typeName(slotType(n)) + " has no colour " + index(k);
                        return {};
                    },
                    [this, n, k] {
                        // The getter must return some colour even when the type has none; black
                        // stands in for it.
                        const Rgb* c = colourOf(n, k);
                        return c ? *c : Rgb{0, 0, 0};
                    },
                    [this, n, k](Rgb c) { *colourOf(n, k) = c; });
            }
        }
        // The names built here must match those actionCaptionFor() compares with, or the keys lose
        // their captions.
        for (int k = 0; k < kKeyboardKeys; ++k) {
            SettingDecl d;
            d.name = "pkey." + index(k);
            d.kind = SettingKind::Action;
            d.captionRow = 116;
            d.summary = "assignment of the programmable key P" + index(k);
            // Hands out the record's address in the profile that is current at the time of the
            // call, so the pointer is not to be kept across a profile switch.
            declareAction(d, [this, k] { return &p().actions[k]; }, keyboard_.model().buttonMenu);
        }
        {
            SettingDecl d;
            d.name = "game-mode.enabled";
            d.kind = SettingKind::Bool;
            d.captionRow = 119;
            d.preview = PreviewKind::Device;
            d.summary = "game mode on or off (the Windows key is always disabled in game mode)";
            // Any nonzero byte reads as on, but writing stores exactly 0 or 1.
            declareBool(d, [this] { return s().gameMode != 0; }, [this](bool on) { s().gameMode = on ? 1 : 0; });
        }
        // `bit` is the position of the option in the gameOptions byte, counted from the lowest
        // bit.
        struct Option {
            const char* name;
            int bit;
            int row;
            const char* summary;
        };
        // Bits 3 to 5 have no setting here; the setter below carries them over unchanged.
        static constexpr Option kOptions[] = {
            {"game-mode.disable-alt-tab", 1, 120, "game mode disables Alt+Tab"},
            {"game-mode.disable-alt-f4", 2, 121, "game mode disables Alt+F4"},
            {"game-mode.disable-shift-tab", 0, 122, "game mode disables Shift+Tab"},
            {"game-mode.swap-pkeys", 7, 124, "game mode exchanges the keys P1..P4 and F1..F4"},
            {"game-mode.swap-wasd", 6, 176, "game mode exchanges the WASD and arrow keys"},
        };
        for (const Option& o : kOptions) {
            SettingDecl d;
            d.name = o.name;
            d.kind = SettingKind::Bool;
            d.captionRow = o.row;
            d.preview = PreviewKind::Device;
            d.summary = o.summary;
            // Bit 7 gives the mask 0x80 and bit 0 gives 0x01.
            const uint8_t mask = uint8_t(1u << o.bit);
            declareBool(
                d, [this, mask] { return (s().gameOptions & mask) != 0; },
                [this, mask](bool on) {
                    // Changes one bit and keeps the rest: with 0x86 stored, switching off Alt+F4
                    // (mask 0x04) leaves 0x82. The cast drops the high bits that ~ sets when the
                    // mask is widened to int.
                    s().gameOptions = uint8_t(on ? (s().gameOptions | mask) : (s().gameOptions & ~mask));
                });
        }
    }

    // Held by reference, not owned.
    KeyboardD55& keyboard_;
};

}  // namespace

// The model refers to the keyboard without owning it, so the keyboard has to outlive the returned
// model.
std::unique_ptr<SettingsModel> createKeyboardSettingsModel(KeyboardD55& keyboard) {
    return std::make_unique<KeyboardSettings>(keyboard);
}

}  // namespace vx::devices::settings
