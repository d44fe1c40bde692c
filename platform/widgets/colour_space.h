// The colour space behind the colour field and its slider.
//
// Colours are 24-bit values in the convention of the rest of the suite: red in
// bits 0-7, green in bits 8-15, blue in bits 16-23, bits 24-31 zero.
//
// The field works in HSV. Its three axes, each normalised to 0..1, are
//   X = hue (0..1 is 0..360 degrees, both ends red),
//   Y = value (brightness),
//   Z = saturation.
// An axis configuration names which axis runs along the field's width, which
// along its height and which the slider controls: XZY puts hue across,
// saturation down and value on the slider; ZXY puts saturation across, hue
// down and value on the slider. Both are hue-saturation fields.
#pragma once

#include <QColor>
#include <QtGlobal>

#include <array>

namespace vx::widgets {

// 0x00BBGGRR.
using Colour = quint32;

constexpr Colour makeColour(int r, int g, int b) {
    return Colour(r & 0xFF) | (Colour(g & 0xFF) << 8) | (Colour(b & 0xFF) << 16);
}
constexpr int colourRed(Colour c) { return int(c & 0xFF); }
constexpr int colourGreen(Colour c) { return int((c >> 8) & 0xFF); }
constexpr int colourBlue(Colour c) { return int((c >> 16) & 0xFF); }
inline QColor toQColor(Colour c) { return QColor(colourRed(c), colourGreen(c), colourBlue(c)); }
inline Colour fromQColor(const QColor& c) { return makeColour(c.red(), c.green(), c.blue()); }

enum Axis : int { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };
inline constexpr int kAxisHue = kAxisX;
inline constexpr int kAxisValue = kAxisY;
inline constexpr int kAxisSaturation = kAxisZ;

// The six orders of the three axes: field width, field height, slider.
enum class AxisConfig : int { XYZ = 0, XZY = 1, YXZ = 2, YZX = 3, ZXY = 4, ZYX = 5 };

int horizontalAxis(AxisConfig config);
int verticalAxis(AxisConfig config);
int sliderAxis(AxisConfig config);

// The position of a colour on the three axes, each 0..1.
using AxisValues = std::array<double, 3>;

// The colour at a position (each channel rounded to the nearest integer).
Colour colourAt(const AxisValues& axes);

// The position of `colour`. Hue is undefined for greys and hue and saturation
// for black; those are taken from `previous`, so that a colour passing
// through grey or black keeps its place on the other axes.
AxisValues axesOf(Colour colour, const AxisValues& previous);

// A side of `length` pixels spans an axis: offset 0 is value 0 and offset
// length - 1 value 1 (the other way round when reversed).
double axisValueAt(int offset, int length, bool reversed);
int axisOffsetOf(double value, int length, bool reversed);

// A colour together with its position. The position is the truth for what the
// field and slider show; the colour is what they report.
class ColourPoint {
public:
    Colour colour() const { return colour_; }
    const AxisValues& axes() const { return axes_; }
    double axis(int index) const { return axes_[size_t(index)]; }

    // Both return true when the colour changed.
    bool setColour(Colour colour);
    bool setAxis(int index, double value);

private:
    Colour colour_ = 0;
    AxisValues axes_{0.0, 0.0, 0.0};
};

}  // namespace vx::widgets
