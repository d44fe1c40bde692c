// What the mouse pages read and change, in one place: the pages' controls go
// through these calls only, and these go through the mouse's declared
// settings (devices/settings/settings_model.h), so that the pages clamp,
// store and preview a value exactly as veltraxctl does. A change is stored in
// the current profile and previewed at once (the mouse's live preview, or the
// desktop for the pointer values); the mouse stores it on Apply.
#pragma once

#include "devices/mouse/mouse_r17.h"
#include "devices/settings/settings_model.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vx::pages {

class MouseBinding {
public:
    explicit MouseBinding(vx::devices::MouseR17& mouse) : mouse_(&mouse) {}

    vx::devices::MouseR17& mouse() const { return *mouse_; }
    vx::devices::MouseProfile& profile() const { return mouse_->current(); }

    // ---- performance ---------------------------------------------------------
    // The DPI of stage s (0 L, 1 M, 2 H).
    std::optional<int> stageDpi(int stage) const;
    // Stores a stage's DPI: below 200 is 200, others round to the nearest
    // hundred (at most 5000). Previewed unless `quiet`. Returns the DPI
    // stored.
    int setStageDpi(int stage, int dpi, bool quiet = false);
    // The stage the mouse runs on (what it reported, not the profile's).
    int activeStage() const;
    int doubleClickMs() const;
    void setDoubleClickMs(int ms);
    int pointerSpeed() const;
    void setPointerSpeed(int speed);
    bool enhancedPrecision() const;
    void setEnhancedPrecision(bool on);

    // ---- backlight -------------------------------------------------------------
    // The effect 0..4 (the mouse's bit 7 of the stored byte left out and kept).
    int effect() const;
    void setEffect(int n);
    int brightness() const;
    void setBrightness(int level);
    int speed() const;
    void setSpeed(int level);
    // Palette colours, 0x00BBGGRR.
    uint32_t paletteColour(int index) const;
    int selectedColour() const;
    // Palette entry n becomes the selected colour and colour 1.
    void selectPaletteColour(int n);
    // The selected palette entry and colour 1 become `colour`.
    void setSelectedColour(uint32_t colour);
    // The selected entry follows colour 1 (after the profile changed).
    void selectPaletteFromColour1();

private:
    vx::devices::settings::SettingsModel* model() const { return mouse_->settingsModel(); }
    int number(const std::string& name) const;
    // Stores and previews a value; false when the model refused it.
    bool set(const std::string& name, const vx::devices::settings::SettingValue& value, bool quiet = false);

    vx::devices::MouseR17* mouse_;
};

}  // namespace vx::pages
