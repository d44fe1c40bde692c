// Picture and control utilities shared by the skinned windows and pages.
// Pictures are 24-bit QImages in the byte order of Windows bitmaps
// (QImage::Format_BGR888: blue, green, red bytes per pixel); a null QImage
// stands for "no picture".
#pragma once

#include "skin/format/bitmap24.h"
#include "skin/skin_types.h"

#include <QImage>
#include <QRegion>
#include <QString>

class QObject;
class QWidget;

namespace vx::skin {

inline constexpr QImage::Format kFormat24 = QImage::Format_BGR888;

// A colour value read from, or written to, one 24-bit pixel.
inline Colour pixelColour(const uint8_t* p) { return rgb(p[kRedByte], p[kGreenByte], p[kBlueByte]); }
inline void putPixel(uint8_t* p, Colour c) {
    p[kRedByte] = uint8_t(redOf(c));
    p[kGreenByte] = uint8_t(greenOf(c));
    p[kBlueByte] = uint8_t(blueOf(c));
}

// A deep copy in pixel memory of the skin engine's own (see PixelBuffer).
QImage copyBitmap24(const QImage& image);

// Wraps a decoded picture without copying its pixels (null when empty).
QImage toImage24(Bitmap24&& bitmap);

// A 24-bit picture of that size (black), or a null image when a side is <= 0
// or the size is beyond ImageLimits.
QImage newBitmap24(int width, int height);

// A skin sheet: JPEG with the decoder's fastest setting, anything else as a
// Windows bitmap. Null for a missing file, a name without extension, a file
// that does not decode, or an empty picture. With maxWidth/maxHeight > 0 the
// picture is cut to that size.
QImage loadSkinSheet(const QString& path, int maxWidth = 0, int maxHeight = 0);
// The same with the decoder's best-quality setting (pictures shown to the user).
QImage loadImageFile(const QString& path, int maxWidth = 0, int maxHeight = 0);

enum class RasterOp {
    Copy,    // destination := source
    And,     // destination &= source
    Or,      // destination |= source
    Xor,     // destination ^= source
};
// Stretches `srcRect` of `src` over `dstRect` of `dst` with smooth (halftone)
// filtering and combines it by `op`. False when either picture is null, a
// rectangle is empty, or the destination is not 24-bit.
bool stretchHalftone(QImage& dst, const QRect& dstRect, const QImage& src, const QRect& srcRect,
                     RasterOp op = RasterOp::Copy);

// target := (alpha * target + (256 - alpha) * other) / 256 per channel.
// alpha >= 256 leaves target alone, alpha <= 0 copies other. Nothing happens
// unless both are 24-bit, distinct, of equal size, and target is not empty.
void blendBitmaps(QImage& target, const QImage& other, int alpha);

// Box blur: every pixel becomes (weight * itself + the sum of the pixels in
// the square of +-radius around it, clipped to the picture) / (weight + the
// number of pixels summed), per channel, rounded down. Radius is limited to
// 100; a negative weight counts as 0. Nothing happens unless radius > 0 and
// the picture is 24-bit and not empty.
void blurBitmap(QImage& bitmap, int radius, int centreWeight);

// The colour bytes of a device record (red, green, blue). With kNoColour:
// reads them as a colour. Otherwise writes the low three bytes of `value`
// there and returns it.
Colour colorBytes(uint8_t* bytes, Colour value);

// The QObject-valued property `propertyName` of `object` when its value's
// class name equals `className` exactly; null otherwise.
QObject* findObjectProperty(QObject* object, const char* propertyName, const char* className);

// Double buffering on a widget and every widget it owns (Qt paints through
// a backing store unless WA_PaintOnScreen is set; `on` clears that attribute,
// off sets it).
void setDoubleBufferedAll(QWidget* widget, bool on);

// Moves `control` directly above (or below) `reference` among their parent's
// children. Nothing when they do not share a parent, when they are the same
// widget, or while an earlier call is still running.
void placeInZOrder(QWidget* control, QWidget* reference, bool above);

// The region of `mask` whose pixels differ from `transparent`.
QRegion regionFromMask(const QImage& mask, Colour transparent);
// Shapes `window` by the mask picture at `maskPath` (pixels of `transparent`
// are cut away). False, and the window left rectangular, when the picture
// cannot be loaded.
bool shapeWindowFromFile(QWidget* window, const QString& maskPath, Colour transparent);

}  // namespace vx::skin
