/*
 * Converts between 24-bit colours and positions on the hue, value and saturation axes, and between
 * those positions and pixel offsets. ColourPoint keeps both forms together: setColour derives the
 * position from the colour, while setAxis derives the colour from the position. Since setAxis
 * leaves the other two axes alone, a hue outlasts a trip through grey or black.
 */
#include "platform/widgets/colour_space.h"

#include <algorithm>
#include <cmath>

namespace vx::widgets {

namespace {

// Axis along width, height and slider for each configuration.
constexpr int kOrder[6][3] = {
    {kAxisX, kAxisY, kAxisZ},  // XYZ
    {kAxisX, kAxisZ, kAxisY},  // XZY
    {kAxisY, kAxisX, kAxisZ},  // YXZ
    {kAxisY, kAxisZ, kAxisX},  // YZX
    {kAxisZ, kAxisX, kAxisY},  // ZXY
    {kAxisZ, kAxisY, kAxisX},  // ZYX
};

// Out-of-range values fall to the nearest order, so the table is never read past its ends.
int configIndex(AxisConfig config) { return std::clamp(int(config), 0, 5); }

int toChannel(double v) { return std::clamp(int(std::lround(v * 255.0)), 0, 255); }

}  // namespace

int horizontalAxis(AxisConfig config) { return kOrder[configIndex(config)][0]; }
int verticalAxis(AxisConfig config) { return kOrder[configIndex(config)][1]; }
int sliderAxis(AxisConfig config) { return kOrder[configIndex(config)][2]; }

double axisValueAt(int offset, int length, bool reversed) {
    // A side of one pixel or less has no span to divide by and counts as offset 0. Otherwise
    // offset 25 of 101 pixels is 0.25, or 0.75 reversed.
    const double t = length > 1 ? double(std::clamp(offset, 0, length - 1)) / (length - 1) : 0.0;
    return reversed ? 1.0 - t : t;
}

int axisOffsetOf(double value, int length, bool reversed) {
    if (length <= 1) return 0;
    const double t = std::clamp(reversed ? 1.0 - value : value, 0.0, 1.0);
    return int(std::lround(t * (length - 1)));
}

Colour colourAt(const AxisValues& axes) {
    // Example: hue 0.25 at full saturation and value gives h = 1.5, sector 1 and f = 0.5, so q is
    // 0.5 and the colour is (128, 255, 0).
    const double h = std::clamp(axes[kAxisHue], 0.0, 1.0) * 6.0;
    const double s = std::clamp(axes[kAxisSaturation], 0.0, 1.0);
    const double v = std::clamp(axes[kAxisValue], 0.0, 1.0);
    const int sector = std::min(int(h), 5);  // hue 1.0 is red again, as sector 5 ends
    const double f = h - sector;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r = v, g = v, b = v;
    switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    return makeColour(toChannel(r), toChannel(g), toChannel(b));
}

AxisValues axesOf(Colour colour, const AxisValues& previous) {
    const int r = colourRed(colour), g = colourGreen(colour), b = colourBlue(colour);
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    AxisValues out = previous;
    out[kAxisValue] = max / 255.0;
    if (max == 0) return out;  // black: hue and saturation undefined
    out[kAxisSaturation] = double(max - min) / max;
    if (max == min) return out;  // grey: hue undefined
    const double d = max - min;
    double h;
    if (max == r)
        h = (g - b) / d;  // -1..1 around red
    else if (max == g)
        h = 2.0 + (b - r) / d;
    else
        h = 4.0 + (r - g) / d;
    // Reds leaning to blue come out negative: (255, 0, 128) gives about -0.50, which wraps to 5.50
    // and hue 0.916.
    if (h < 0) h += 6.0;
    out[kAxisHue] = h / 6.0;
    return out;
}

bool ColourPoint::setColour(Colour colour) {
    colour &= 0x00FFFFFFu;
    // Setting the colour already held keeps the position, which recomputing from rounded channels
    // could shift.
    if (colour == colour_) return false;
    colour_ = colour;
    axes_ = axesOf(colour, axes_);
    return true;
}

bool ColourPoint::setAxis(int index, double value) {
    // The index is not checked and must be 0 to 2; the value is clamped.
    axes_[size_t(index)] = std::clamp(value, 0.0, 1.0);
    const Colour c = colourAt(axes_);
    const bool changed = c != colour_;
    colour_ = c;
    return changed;
}

}  // namespace vx::widgets
