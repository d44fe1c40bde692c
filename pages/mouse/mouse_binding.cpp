/*
 * Turns the mouse pages' reads and changes into named settings of the mouse's settings model, such
 * as dpi.1 or lighting.speed. Reads of plain numbers go through number() and changes through
 * set(), while the active stage comes from the device state and selectPaletteFromColour1 works on
 * the profile itself. Without a model, number() gives 0 and set() gives false. Stages and palette
 * entries count from 0 here but from 1 in the settings.
 */
#include "pages/mouse/mouse_binding.h"

namespace vx::pages {

using vx::devices::kMouseDpiStages;
using vx::devices::kMousePaletteColours;
using vx::devices::Rgb;
using vx::devices::settings::PreviewMode;
using vx::devices::settings::SettingValue;

namespace {

std::string stageName(int stage) { return "dpi." + std::to_string(stage + 1); }

}  // namespace

int MouseBinding::number(const std::string& name) const { return model() ? model()->number(name) : 0; }

bool MouseBinding::set(const std::string& name, const SettingValue& value, bool quiet) {
    if (!model()) return false;
    return model()->set(name, value, quiet ? PreviewMode::Quiet : PreviewMode::Preview).ok();
}

std::optional<int> MouseBinding::stageDpi(int stage) const {
    if (stage < 0 || stage >= kMouseDpiStages || !model()) return std::nullopt;
    const auto v = model()->value(stageName(stage));
    if (!v) return std::nullopt;
    // A setting value can hold several types; one that is not an int is reported as no DPI instead
    // of being converted.
    if (const int* dpi = std::get_if<int>(&*v)) return *dpi;
    return std::nullopt;
}

int MouseBinding::setStageDpi(int stage, int dpi, bool quiet) {
    if (stage < 0 || stage >= kMouseDpiStages) return 0;
    set(stageName(stage), dpi, quiet);
    // Read back instead of returning dpi, because the model may have stored another value than the
    // one asked for.
    return number(stageName(stage));
}

int MouseBinding::activeStage() const { return mouse_->deviceState().settings.dpiStage; }

int MouseBinding::doubleClickMs() const { return number("double-click"); }
void MouseBinding::setDoubleClickMs(int ms) { set("double-click", ms); }
int MouseBinding::pointerSpeed() const { return number("pointer.speed"); }
void MouseBinding::setPointerSpeed(int speed) { set("pointer.speed", speed); }
bool MouseBinding::enhancedPrecision() const { return number("pointer.precision") != 0; }
void MouseBinding::setEnhancedPrecision(bool on) { set("pointer.precision", on); }

int MouseBinding::effect() const { return number("lighting.effect"); }
void MouseBinding::setEffect(int n) { set("lighting.effect", n); }
int MouseBinding::brightness() const { return number("lighting.brightness"); }
void MouseBinding::setBrightness(int level) { set("lighting.brightness", level); }
int MouseBinding::speed() const { return number("lighting.speed"); }
void MouseBinding::setSpeed(int level) { set("lighting.speed", level); }

uint32_t MouseBinding::paletteColour(int index) const {
    if (index < 0 || index >= kMousePaletteColours || !model()) return 0;
    return model()->colour("lighting.palette." + std::to_string(index + 1)).colorRef();
}

int MouseBinding::selectedColour() const {
    const int n = number("lighting.palette.selected");
    // The stored selection counts from 1, so 3 gives index 2; 0, as without a model, or a number
    // past the palette falls back to the first entry.
    return n >= 1 && n <= kMousePaletteColours ? n - 1 : 0;
}

void MouseBinding::selectPaletteColour(int n) {
    if (n < 0 || n >= kMousePaletteColours) return;
    set("lighting.palette.selected", n + 1);
}

void MouseBinding::setSelectedColour(uint32_t colour) { set("lighting.colour.1", Rgb::fromColorRef(colour)); }

void MouseBinding::selectPaletteFromColour1() { vx::devices::selectPaletteFromColour1(profile()); }

}  // namespace vx::pages
