// The declared settings of the R17 mouse, on its current profile.
#include "devices/mouse/mouse_r17.h"
#include "devices/settings/settings_common.h"

#include <cstring>

namespace vx::devices::settings {

namespace {

// Setting names count from 1: index(0) gives "1". buttonIndex() relies on the same text to find
// its way back to the array index.
std::string index(int i) { return std::to_string(i + 1); }

// Binds setting names to the mouse's profile through lambdas that look up the current profile when
// they run. Some settings are stored twice, as the lighting colour and as a palette entry, and
// their setters keep both in step.
class MouseSettings final : public DeclaredModel {
public:
    // The lambdas registered here capture `this`, so the model has to stay at its address while
    // they are in use. declareAll() itself reads no profile.
    explicit MouseSettings(MouseR17& mouse) : mouse_(mouse) { declareAll(); }

protected:
    // More than a query: it has the profiles loaded before it answers, so that the getters and
    // setters which follow find them in current().
    bool profileAvailable() const override {
        mouse_.ensureProfilesLoaded();
        return true;
    }

    // The whole profile as raw bytes, including fields without a setting, for restore() to copy
    // back.
    std::vector<uint8_t> snapshot() const override {
        const uint8_t* p = bytesOf(mouse_.current());
        return {p, p + sizeof(MouseProfile)};
    }

    // Copies into the profile that is current now, so it must be the one the snapshot came from.
    // Another length is ignored.
    void restore(const std::vector<uint8_t>& bytes) override {
        if (bytes.size() == sizeof(MouseProfile)) std::memcpy(bytesOf(mouse_.current()), bytes.data(), bytes.size());
    }

    // The mouse must keep a left click on one of its buttons (layer A), or
    // it could no longer click at all.
    SetResult checkRules() const override {
        // Looks at the profile as it stands, so a changed assignment has to be stored before this
        // check can judge it. An empty result means the rule holds.
        const MouseProfile& p = mouse_.current();
        // Stops at kMouseButtons: a left click that exists only in the second layer does not
        // count, as it would need Shift held.
        for (int j = 0; j < kMouseButtons; ++j)
            if (p.action(j).descriptor.actionId == uint8_t(ActionId::MouseBtnLeft)) return {};
        SetResult r;
        r.error = SettingError::Refused;
        r.message = "at least one button (button.1 .. button.8) must keep the left click (MouseBtnLeft)";
        return r;
    }

    std::optional<ActionCaptionSource> actionCaptionFor(std::string_view name) const override {
        // Covers both layers, since the second layer's buttons are numbered on from the first.
        const int a = buttonIndex(name);
        if (a < 0) return std::nullopt;
        MouseProfile& p = mouse_.current();
        return actionCaptionOf(p.action(a).descriptor, p.launchPaths[a].str(), p.sendStrings[a].str());
    }

    // Device settings are sent to the mouse, desktop ones to the pointer settings. Both act on
    // what is already stored in the profile.
    void preview(const std::vector<PreviewKind>& kinds) override {
        for (PreviewKind k : kinds) {
            if (k == PreviewKind::Device) mouse_.requestPreview();
            if (k == PreviewKind::Desktop) mouse_.previewPointerSettings();
        }
    }

private:
    // Turns "button.N" into the action index N - 1, or -1 for any other name. With eight buttons,
    // "button.9" gives 8, the first button of the second layer.
    static int buttonIndex(std::string_view name) {
        constexpr std::string_view kPrefix = "button.";
        // substr(0, n) accepts a name shorter than the prefix, which then simply does not match;
        // the second substr is reached only when the prefix is there.
        if (name.substr(0, kPrefix.size()) != kPrefix) return -1;
        const std::string rest(name.substr(kPrefix.size()));
        // Comparing texts instead of parsing a number rejects "button.", "button.01" and
        // "button.1x" without further checks.
        for (int a = 0; a < kMouseActions; ++a)
            if (rest == index(a)) return a;
        return -1;
    }

    // Looked up on each call, so that the lambdas follow a profile switch.
    MouseProfile& p() const { return mouse_.current(); }
    MouseSettingsBlock& s() const { return mouse_.current().settings; }

    void declareAll() {
        // Three settings per stage: its DPI, whether it is in the cycle, and its colour. The
        // lambdas capture st by value, as they outlive the loop.
        for (int st = 0; st < kMouseDpiStages; ++st) {
            SettingDecl d;
            d.name = "dpi." + index(st);
            d.kind = SettingKind::Range;
            d.min = kMouseMinDpi;
            d.max = kMouseMaxDpi;
            d.step = 100;
            d.unit = "DPI";
            d.captionRow = 241;
            d.preview = PreviewKind::Device;
            d.summary = "DPI of stage " + index(st) + " (200..5000, rounded to the nearest 100)";
            // committedDpi takes the place of the plain clamp to min and max, because the profile
            // holds a table code and not the DPI number itself.
            declareClamped(
                d,
                [this, st] {
                    // A code the table does not hold shows as the nearest
                    // step below it.
                    uint8_t code = s().stages[st].dpiCode;
                    // Walks down from the stored code: if 52 and 51 were not in the table but 50
                    // was, the DPI of 50 would be shown. The stored code is left as it is.
                    for (;; --code) {
                        if (auto dpi = dpiOfCode(code)) return *dpi;
                        // Has to come after the lookup, so that code 0 is tried too, and before
                        // the decrement, which would wrap 0 to 255 and start the search again from
                        // the top.
                        if (code == 0) return kMouseMinDpi;
                    }
                },
                [this, st](int dpi) { s().stages[st].dpiCode = codeOfDpi(dpi); }, committedDpi);

            SettingDecl e;
            // d.name is still whole here because d was passed by copy above; moving d into that
            // call would leave this name and the colour's without their "dpi.N" part.
            e.name = d.name + ".enabled";
            e.kind = SettingKind::Bool;
            e.preview = PreviewKind::Device;
            e.summary = "whether DPI stage " + index(st) + " is in the cycle";
            declareBool(
                e, [this, st] { return s().stages[st].enabled != 0; },
                [this, st](bool on) { s().stages[st].enabled = on ? 1 : 0; });

            SettingDecl c;
            c.name = d.name + ".colour";
            c.kind = SettingKind::Colour;
            c.preview = PreviewKind::Device;
            c.summary = "colour the mouse shows for DPI stage " + index(st) + " (#RRGGBB)";
            declareColour(
                c, [this, st] { return s().stages[st].colour; }, [this, st](Rgb v) { s().stages[st].colour = v; });
        }

        {
            SettingDecl d;
            d.name = "report-rate";
            d.kind = SettingKind::Choice;
            d.unit = "Hz";
            d.captionRow = 93;
            d.preview = PreviewKind::Device;
            d.summary = "USB report rate in Hz";
            // The choice's value is the rate in Hz, used both as its name and as its number. The
            // profile holds an interval, which the lambdas below translate.
            for (int hz : {125, 250, 500, 1000}) d.choices.push_back({std::to_string(hz), hz, -1});
            // An interval that has no known rate reads as 0, which is none of the four choices, so
            // it is not passed off as a valid rate.
            declareChoice(
                d, [this] { return reportHzOfInterval(s().reportInterval).value_or(0); },
                [this](int hz) { s().reportInterval = uint8_t(reportIntervalOfHz(hz).value_or(1)); });
        }

        {
            SettingDecl d;
            d.name = "lighting.effect";
            d.kind = SettingKind::Choice;
            d.captionRow = 110;
            d.preview = PreviewKind::Device;
            d.summary = "lighting effect";
            // These numbers are the mouse's own: light-trails is 4 here but 0 on the keyboard, so
            // the two tables cannot be shared. With 0x83 stored the getter sees 3
            // (colorful-cycle); choosing breathe then stores 0x82.
            d.choices = {{"off", 0, 118},
                         {"all-light", 1, 127},
                         {"breathe", 2, 128},
                         {"colorful-cycle", 3, 129},
                         {"light-trails", 4, 125}};
            // Bit 7 of the effect byte belongs to the mouse: kept.
            declareChoice(
                d, [this] { return s().effect & 0x7F; },
                [this](int e) { s().effect = uint8_t((s().effect & 0x80) | (e & 0x7F)); });
        }
        {
            SettingDecl d;
            d.name = "lighting.brightness";
            d.min = 0;
            d.max = 3;
            d.captionRow = 111;
            d.preview = PreviewKind::Device;
            d.summary = "lighting brightness (0 dim .. 3 bright)";
            // Counts from 0, while the keyboard's brightness counts from 1.
            declareRange(d, [this] { return int(s().brightness); }, [this](int v) { s().brightness = uint8_t(v); });
        }
        {
            SettingDecl d;
            d.name = "lighting.speed";
            d.min = 1;
            d.max = 4;
            d.captionRow = 114;
            d.preview = PreviewKind::Device;
            d.summary = "lighting speed (1 .. 4)";
            declareRange(d, [this] { return int(s().speed); }, [this](int v) { s().speed = uint8_t(v); });
        }
        {
            SettingDecl d;
            d.name = "lighting.colour.1";
            d.kind = SettingKind::Colour;
            d.captionRow = 115;
            d.preview = PreviewKind::Device;
            d.summary = "lighting colour (#RRGGBB); also the selected palette colour, as the page sets it";
            declareColour(
                d, [this] { return s().colour1; },
                [this](Rgb c) {
                    // This setter and those of the palette and the selection below keep one rule:
                    // colour1 equals the selected palette entry. A new setter for any of the three
                    // has to do the same.
                    s().colour1 = c;
                    const int sel = p().pointer.selectedColour.get();
                    // The selection comes from the profile and may be out of range; then only
                    // colour1 changes and no palette entry is touched.
                    if (sel >= 0 && sel < kMousePaletteColours) p().pointer.palette[sel].set(c.colorRef());
                });
        }
        for (int i = 0; i < kMousePaletteColours; ++i) {
            SettingDecl d;
            d.name = "lighting.palette." + index(i);
            d.kind = SettingKind::Colour;
            d.captionRow = 109;
            d.preview = PreviewKind::Device;
            d.summary = "palette colour " + index(i) + " of the backlight page (#RRGGBB)";
            declareColour(
                d, [this, i] { return Rgb::fromColorRef(p().pointer.palette[i].get()); },
                [this, i](Rgb c) {
                    p().pointer.palette[i].set(c.colorRef());
                    // Editing an entry that is not selected must not change the light the mouse
                    // shows, so colour1 follows only for the selected one.
                    if (p().pointer.selectedColour.get() == i) s().colour1 = c;
                });
        }
        {
            SettingDecl d;
            d.name = "lighting.palette.selected";
            d.min = 1;
            d.max = kMousePaletteColours;
            d.captionRow = 109;
            d.preview = PreviewKind::Device;
            d.summary = "the selected palette colour (1..7); it becomes the lighting colour";
            declareRange(
                d,
                [this] {
                    // A stored selection outside the palette is shown as 1, without being written
                    // back.
                    const int sel = p().pointer.selectedColour.get();
                    return sel >= 0 && sel < kMousePaletteColours ? sel + 1 : 1;
                },
                [this](int n) {
                    // n counts from 1: choosing 3 stores 2 and copies palette[2] to colour1. The
                    // palette is the source here; the setter of lighting.colour.1 copies the other
                    // way.
                    p().pointer.selectedColour.set(n - 1);
                    s().colour1 = Rgb::fromColorRef(p().pointer.palette[n - 1].get());
                });
        }

        for (int a = 0; a < kMouseActions; ++a) {
            SettingDecl d;
            d.name = "button." + index(a);
            d.kind = SettingKind::Action;
            // With eight buttons, index 9 is "button.10", described as button 2 with Shift held.
            d.summary = a < kMouseButtons ? "assignment of button " + index(a)
                                          : "assignment of button " + index(a - kMouseButtons) +
                                                " while Shift is held (second layer)";
            // Nothing here prevents the last left click from being replaced; checkRules() catches
            // that.
            declareAction(d, [this, a] { return &p().action(a); }, mouse_.model().buttonMenu);
        }

        {
            SettingDecl d;
            d.name = "pointer.speed";
            d.min = 1;
            d.max = 20;
            d.captionRow = 244;
            d.preview = PreviewKind::Desktop;
            d.summary = "desktop pointer speed (1..20), applied while the profile is active";
            // The profile only keeps the number. It reaches the desktop through the Desktop branch
            // of preview().
            declareRange(
                d, [this] { return p().pointer.pointerSpeed.get(); },
                [this](int v) { p().pointer.pointerSpeed.set(v); });
        }
        {
            SettingDecl d;
            d.name = "double-click";
            d.min = 200;
            d.max = 900;
            d.unit = "ms";
            d.captionRow = 243;
            d.preview = PreviewKind::Desktop;
            d.summary = "desktop double-click time in ms (200..900), applied while the profile is active";
            // Clamped to its ends without rounding: 150 becomes 200 and 333 stays 333.
            declareRange(
                d, [this] { return p().pointer.doubleClickMs.get(); },
                [this](int v) { p().pointer.doubleClickMs.set(v); });
        }
        {
            SettingDecl d;
            d.name = "pointer.precision";
            d.kind = SettingKind::Bool;
            d.captionRow = 245;
            d.preview = PreviewKind::Desktop;
            d.summary = "desktop pointer acceleration (enhanced precision), applied while the profile is active";
            // Reads any nonzero value as on and writes exactly 0 or 1.
            declareBool(
                d, [this] { return p().pointer.enhancePrecision != 0; },
                [this](bool on) { p().pointer.enhancePrecision = on ? 1 : 0; });
        }
    }

    // Not owned; the lambdas reach the profile through it on each call.
    MouseR17& mouse_;
};

}  // namespace

// The mouse has to outlive the returned model, which keeps only a reference to it.
std::unique_ptr<SettingsModel> createMouseSettingsModel(MouseR17& mouse) {
    return std::make_unique<MouseSettings>(mouse);
}

}  // namespace vx::devices::settings
