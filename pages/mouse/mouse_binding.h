// What the mouse pages read and change in the current profile, in one place:
// the pages' controls go through these calls only, so that the settings they
// bind to can move to the declared settings model without touching the
// pages' handlers.
#pragma once

#include "devices/mouse/mouse_r17.h"

#include <cstdint>
#include <optional>

namespace vx::pages {

class MouseBinding {
public:
    explicit MouseBinding(vx::devices::MouseR17& mouse) : mouse_(&mouse) {}

    vx::devices::MouseR17& mouse() const { return *mouse_; }
    vx::devices::MouseProfile& profile() const { return mouse_->current(); }

    // ---- performance ---------------------------------------------------------
    // The DPI stage s (0 L, 1 M, 2 H) shows; nothing for a code not in the
    // table.
    std::optional<int> stageDpi(int stage) const;
    // Stores a stage's DPI as its code: below 200 is 200, above 5000 is
    // 5000, others round to the nearest hundred. Returns the DPI stored.
    int setStageDpi(int stage, int dpi);
    // The stage the mouse runs on (what it reported, not the profile's).
    int activeStage() const;
    int doubleClickMs() const;
    void setDoubleClickMs(int ms);
    int pointerSpeed() const;
    void setPointerSpeed(int speed);
    bool enhancedPrecision() const;
    void setEnhancedPrecision(bool on);

    // ---- backlight -------------------------------------------------------------
    // The effect 0..4 (bit 7 of the stored byte left out).
    int effect() const;
    // Picks effect n, keeping bit 7 of the stored byte.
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
    // The selected entry follows colour 1 (after a profile change).
    void selectPaletteFromColour1();

private:
    vx::devices::MouseR17* mouse_;
};

}  // namespace vx::pages
