#include "pages/mouse/mouse_binding.h"

#include <algorithm>

namespace vx::pages {

using vx::devices::kMouseDpiStages;
using vx::devices::kMouseMaxDpi;
using vx::devices::kMouseMinDpi;
using vx::devices::kMousePaletteColours;
using vx::devices::Rgb;

std::optional<int> MouseBinding::stageDpi(int stage) const {
    if (stage < 0 || stage >= kMouseDpiStages) return std::nullopt;
    return vx::devices::dpiOfCode(profile().settings.stages[stage].dpiCode);
}

int MouseBinding::setStageDpi(int stage, int dpi) {
    if (stage < 0 || stage >= kMouseDpiStages) return 0;
    const int hundreds = (std::clamp(dpi, kMouseMinDpi, kMouseMaxDpi) + 50) / 100;
    const int stored = std::min(hundreds * 100, kMouseMaxDpi);
    profile().settings.stages[stage].dpiCode = vx::devices::codeOfDpi(stored);
    return stored;
}

int MouseBinding::activeStage() const { return mouse_->deviceState().settings.dpiStage; }

int MouseBinding::doubleClickMs() const { return profile().pointer.doubleClickMs.get(); }
void MouseBinding::setDoubleClickMs(int ms) { profile().pointer.doubleClickMs.set(ms); }
int MouseBinding::pointerSpeed() const { return profile().pointer.pointerSpeed.get(); }
void MouseBinding::setPointerSpeed(int speed) { profile().pointer.pointerSpeed.set(speed); }
bool MouseBinding::enhancedPrecision() const { return profile().pointer.enhancePrecision != 0; }
void MouseBinding::setEnhancedPrecision(bool on) { profile().pointer.enhancePrecision = on ? 1 : 0; }

int MouseBinding::effect() const { return profile().settings.effect & 0x7F; }

void MouseBinding::setEffect(int n) {
    uint8_t& e = profile().settings.effect;
    e = uint8_t((e & 0x80) | (n & 0x7F));
}

int MouseBinding::brightness() const { return profile().settings.brightness; }
void MouseBinding::setBrightness(int level) { profile().settings.brightness = uint8_t(level); }
int MouseBinding::speed() const { return profile().settings.speed; }
void MouseBinding::setSpeed(int level) { profile().settings.speed = uint8_t(level); }

uint32_t MouseBinding::paletteColour(int index) const {
    if (index < 0 || index >= kMousePaletteColours) return 0;
    return profile().pointer.palette[index].get() & 0x00FFFFFFu;
}

int MouseBinding::selectedColour() const {
    const int s = profile().pointer.selectedColour.get();
    return s >= 0 && s < kMousePaletteColours ? s : 0;
}

void MouseBinding::selectPaletteColour(int n) {
    if (n < 0 || n >= kMousePaletteColours) return;
    profile().pointer.selectedColour.set(n);
    profile().settings.colour1 = Rgb::fromColorRef(paletteColour(n));
}

void MouseBinding::setSelectedColour(uint32_t colour) {
    colour &= 0x00FFFFFFu;
    profile().pointer.palette[selectedColour()].set(colour);
    profile().settings.colour1 = Rgb::fromColorRef(colour);
}

void MouseBinding::selectPaletteFromColour1() { vx::devices::selectPaletteFromColour1(profile()); }

}  // namespace vx::pages
