// Small value types shared by the skin engine: colours in the Windows
// convention the skin files and device records use, and rectangles with an
// exclusive right and bottom edge.
#pragma once

#include <QColor>
#include <QRect>

#include <algorithm>
#include <cstdint>

namespace vx::skin {

// A colour value with red in the low byte, green in the second and blue in
// the third (0x00BBGGRR). kNoColour means "no colour: keep the current one".
using Colour = uint32_t;
inline constexpr Colour kNoColour = 0x80000000u;

constexpr Colour rgb(int r, int g, int b) {
    return Colour(r & 0xFF) | (Colour(g & 0xFF) << 8) | (Colour(b & 0xFF) << 16);
}
constexpr int redOf(Colour c) { return int(c & 0xFF); }
constexpr int greenOf(Colour c) { return int((c >> 8) & 0xFF); }
constexpr int blueOf(Colour c) { return int((c >> 16) & 0xFF); }
inline QColor toQColor(Colour c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
inline Colour fromQColor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

// One pointer event as the skin engine sees it: the position in image
// coordinates, the state of the left button, and whether the skin's window
// is the foreground window.
struct PointerInput {
    int x = 0;
    int y = 0;
    bool leftButtonDown = false;
    bool windowInFront = false;
};

// Whether a change reaches the screen at once or with the next flush.
enum class Repaint {
    Later,
    Now,
};

// left/top inclusive, right/bottom exclusive.
struct SkinRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
    constexpr bool operator==(const SkinRect&) const = default;
    QRect toQRect() const { return QRect(left, top, width(), height()); }
    static SkinRect fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    SkinRect intersected(const SkinRect& o) const {
        SkinRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        return r.isEmpty() ? SkinRect{} : r;
    }
    SkinRect translated(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

}  // namespace vx::skin
