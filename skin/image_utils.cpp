/*
 * Works on 24-bit QImages and on the widgets that show them: loading, copying, stretching,
 * blending and blurring pictures, cutting a window to a mask, and a few widget and property
 * helpers. Loaded or newly allocated pixels pass through toImage24(), which gives their buffer to
 * the QImage without copying. The pixel loops address three bytes per pixel, so functions either
 * convert their input to kFormat24 or return early on another format. Loading failures come back
 * as a null QImage, which shapeWindowFromFile() turns into removing the mask.
 */
#include "skin/image_utils.h"

#include "skin/format/image_decode.h"

#include <QBitmap>
#include <QMetaProperty>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vx::skin {

namespace {

bool is24(const QImage& img) { return !img.isNull() && img.format() == kFormat24; }

// Runs when the last QImage sharing the buffer goes away. It frees the pixels first and then the
// heap holder made in toImage24().
void freeBuffer(void* info) {
    auto* released = static_cast<PixelBuffer::Released*>(info);
    PixelBuffer::freeReleased(*released);
    delete released;
}

}  // namespace

QImage toImage24(Bitmap24&& bitmap) {
    if (bitmap.empty()) return QImage();
    const int w = bitmap.width, h = bitmap.height, stride = bitmap.stride;
    // Ownership moves to a holder on the heap, as the pixels must outlive the Bitmap24 and the
    // cleanup callback receives just one pointer. The dimensions are read above because clear()
    // follows.
    auto* released = new PixelBuffer::Released(bitmap.pixels.release());
    bitmap.clear();
    return QImage(released->data, w, h, stride, kFormat24, freeBuffer, released);
}

QImage newBitmap24(int width, int height) {
    Bitmap24 b;
    if (!b.allocate(width, height)) return QImage();
    return toImage24(std::move(b));  // zeroed: black
}

QImage copyBitmap24(const QImage& image) {
    if (image.isNull()) return QImage();
    const QImage src = image.format() == kFormat24 ? image : image.convertToFormat(kFormat24);
    QImage copy = newBitmap24(src.width(), src.height());
    if (copy.isNull()) return copy;
    const size_t bytes = size_t(src.width()) * 3;
    // Copied row by row, since the two images may pad their rows differently; the padding itself
    // is left out.
    for (int y = 0; y < src.height(); ++y) std::memcpy(copy.scanLine(y), src.constScanLine(y), bytes);
    return copy;
}

QImage loadSkinSheet(const QString& path, int maxWidth, int maxHeight) {
    Bitmap24 b;
    if (!loadImageData(path, JpegQuality::Fast, maxWidth, maxHeight, b)) return QImage();
    return toImage24(std::move(b));
}

QImage loadImageFile(const QString& path, int maxWidth, int maxHeight) {
    Bitmap24 b;
    if (!loadImageData(path, JpegQuality::Best, maxWidth, maxHeight, b)) return QImage();
    return toImage24(std::move(b));
}

// Copy goes through QPainter, which scales and clips by itself. The bitwise operations first bring
// the source part to the target size, then combine it byte by byte within the visible area. A
// target rectangle wholly outside dst changes nothing and still gives true.
bool stretchHalftone(QImage& dst, const QRect& dstRect, const QImage& src, const QRect& srcRect, RasterOp op) {
    if (!is24(dst) || src.isNull() || dstRect.isEmpty() || srcRect.isEmpty()) return false;
    if (op == RasterOp::Copy) {
        QPainter p(&dst);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(dstRect, src, srcRect);
        return true;
    }
    QImage part = src.copy(srcRect).convertToFormat(kFormat24);
    // Parts of equal size skip the scaling, so their bits reach the bitwise operation unsmoothed.
    if (part.size() != dstRect.size())
        part = part.scaled(dstRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(kFormat24);
    const QRect clip = dstRect.intersected(dst.rect());
    for (int y = clip.top(); y <= clip.bottom(); ++y) {
        uint8_t* d = dst.scanLine(y) + clip.left() * 3;
        // Coordinates in part count from the corner of dstRect, not of the clip. With
        // dstRect.left() at -10 the clip starts at 0, so the first 10 pixels (30 bytes) of each
        // row are skipped.
        const uint8_t* s = part.constScanLine(y - dstRect.top()) + (clip.left() - dstRect.left()) * 3;
        for (int i = 0; i < clip.width() * 3; ++i) {
            switch (op) {
            case RasterOp::And: d[i] &= s[i]; break;
            case RasterOp::Or: d[i] |= s[i]; break;
            case RasterOp::Xor: d[i] ^= s[i]; break;
            case RasterOp::Copy: d[i] = s[i]; break;
            }
        }
    }
    return true;
}

// alpha is the share of target that stays, out of 256: 256 or more leaves it unchanged, 0 or less
// replaces it with other. Both images must be 24-bit and equal in size, otherwise nothing happens.
void blendBitmaps(QImage& target, const QImage& other, int alpha) {
    if (!is24(target) || !is24(other) || &target == &other || target.size() != other.size()) return;
    if (target.constBits() == other.constBits()) return;  // the same pixels shared by two images
    if (alpha >= 256) return;
    if (alpha <= 0) {
        for (int y = 0; y < target.height(); ++y)
            std::copy_n(other.constScanLine(y), target.width() * 3, target.scanLine(y));
        return;
    }
    const unsigned a = unsigned(alpha), b = 256u - unsigned(alpha);
    for (int y = 0; y < target.height(); ++y) {
        uint8_t* t = target.scanLine(y);
        const uint8_t* o = other.constScanLine(y);
        // The weights add up to 256, so the result stays within a byte. With alpha 64, t 200 and o
        // 100 this is (12800 + 19200) >> 8 = 125.
        for (int i = 0; i < target.width() * 3; ++i) t[i] = uint8_t((a * t[i] + b * o[i]) >> 8);
    }
}

// Box blur whose cost per pixel does not depend on the radius, as each window sum takes four table
// look-ups. centreWeight counts the pixel itself that many extra times; 0 gives the plain mean.
void blurBitmap(QImage& bitmap, int radius, int centreWeight) {
    if (radius <= 0 || !is24(bitmap) || bitmap.width() <= 0 || bitmap.height() <= 0) return;
    radius = std::min(radius, 100);
    const int64_t weight = std::max(centreWeight, 0);
    const int w = bitmap.width(), h = bitmap.height();
    // Summed-area table per channel of the unchanged picture: (w+1) x (h+1).
    std::vector<int64_t> sat(size_t(w + 1) * size_t(h + 1) * 3, 0);
    auto at = [&](int x, int y, int c) -> int64_t& { return sat[(size_t(y) * (w + 1) + x) * 3 + c]; };
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = bitmap.constScanLine(y);
        int64_t rowSum[3] = {0, 0, 0};
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                rowSum[c] += s[x * 3 + c];
                // Row 0 and column 0 of the table stay zero, so windows touching the top or left
                // edge need no special case.
                at(x + 1, y + 1, c) = at(x + 1, y, c) + rowSum[c];
            }
    }
    for (int y = 0; y < h; ++y) {
        // The window is cut at the borders and count shrinks with it: with radius 1 an inner pixel
        // averages 9 pixels, a corner of a larger picture 4.
        const int y0 = std::max(0, y - radius), y1 = std::min(h, y + radius + 1);
        uint8_t* d = bitmap.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - radius), x1 = std::min(w, x + radius + 1);
            const int64_t count = int64_t(x1 - x0) * (y1 - y0);
            for (int c = 0; c < 3; ++c) {
                const int64_t sum = at(x1, y1, c) - at(x0, y1, c) - at(x1, y0, c) + at(x0, y0, c);
                // Writing in place is possible because the sums come from the table and d still
                // holds the original value here. With weight 7, count 9, a pixel of 100 and sum
                // 180 this gives 880 / 16 = 55.
                d[x * 3 + c] = uint8_t((weight * d[x * 3 + c] + sum) / (weight + count));
            }
        }
    }
}

// Works in both directions: kNoColour reads the three bytes, another value is stored lowest byte
// first, so 0x332211 becomes 0x11, 0x22, 0x33.
Colour colorBytes(uint8_t* bytes, Colour value) {
    if (!bytes) return value;
    if (value == kNoColour) return rgb(bytes[0], bytes[1], bytes[2]);
    bytes[0] = uint8_t(value & 0xFF);
    bytes[1] = uint8_t((value >> 8) & 0xFF);
    bytes[2] = uint8_t((value >> 16) & 0xFF);
    return value;
}

QObject* findObjectProperty(QObject* object, const char* propertyName, const char* className) {
    if (!object || !propertyName || !className) return nullptr;
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(propertyName);
    if (index < 0) return nullptr;
    const QMetaProperty prop = meta->property(index);
    if (!(prop.metaType().flags() & QMetaType::PointerToQObject)) return nullptr;
    QObject* value = prop.read(object).value<QObject*>();
    // The class name must match exactly; an object of a derived class gives null.
    if (!value || qstrcmp(value->metaObject()->className(), className) != 0) return nullptr;
    return value;
}

void setDoubleBufferedAll(QWidget* widget, bool on) {
    if (!widget) return;
    widget->setAttribute(Qt::WA_PaintOnScreen, !on);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->setAttribute(Qt::WA_PaintOnScreen, !on);
}

// Both widgets must share a parent. The static flag makes a nested call return at once, as
// restacking sends events whose handlers could call back in here.
void placeInZOrder(QWidget* control, QWidget* reference, bool above) {
    static bool running = false;
    if (running || !control || !reference || control == reference) return;
    QWidget* parent = control->parentWidget();
    if (!parent || reference->parentWidget() != parent) return;
    running = true;
    if (above) {
        // Restack every sibling above the reference to the front, in order,
        // after putting the control directly above it.
        QList<QWidget*> siblings;
        // A snapshot in stacking order, bottom first; raise() reorders the parent's own child list
        // while the loop below runs.
        for (QObject* o : parent->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) siblings << w;
        const qsizetype refIndex = siblings.indexOf(reference);
        // With siblings A R B C, control A and reference R, the raises give R B C A, then R C A B,
        // then R A B C.
        control->raise();
        for (qsizetype i = refIndex + 1; i < siblings.size(); ++i)
            if (siblings[i] != control) siblings[i]->raise();
    } else {
        control->stackUnder(reference);
    }
    running = false;
}

QRegion regionFromMask(const QImage& mask, Colour transparent) {
    if (mask.isNull()) return QRegion();
    // Scans the rows for runs of kept pixels and joins equal neighbouring rows
    // into one band; a window mask is mostly one rectangle with cut corners,
    // so this gives a few dozen rectangles instead of a bitmap conversion of
    // the whole sheet.
    const QImage src = mask.format() == kFormat24 ? mask : mask.convertToFormat(kFormat24);
    const QColor t = toQColor(transparent);
    const uint8_t tr = uint8_t(t.red()), tg = uint8_t(t.green()), tb = uint8_t(t.blue());
    const int w = src.width(), h = src.height();
    std::vector<std::pair<int, int>> runs, bandRuns;  // [left, right) of kept pixels
    QList<QRect> rects;
    int bandTop = 0;
    auto closeBand = [&](int bottom) {
        // bottom is exclusive. Rows 0-1 with run [2, 8) and rows 2-9 with [0, 10) give the
        // rectangles (2, 0, 6 x 2) and (0, 2, 10 x 8).
        for (const auto& [l, r] : bandRuns) rects.append(QRect(l, bandTop, r - l, bottom - bandTop));
    };
    for (int y = 0; y < h; ++y) {
        runs.clear();
        const uint8_t* p = src.constScanLine(y);  // B, G, R per pixel
        for (int x = 0; x < w;) {
            auto kept = [&](int i) { return !(p[3 * i] == tb && p[3 * i + 1] == tg && p[3 * i + 2] == tr); };
            while (x < w && !kept(x)) ++x;
            const int start = x;
            while (x < w && kept(x)) ++x;
            // Nothing is added when the row ends in transparent pixels, where start already equals
            // w.
            if (x > start) runs.emplace_back(start, x);
        }
        if (y == 0 || runs != bandRuns) {
            if (y > 0) closeBand(y);
            bandRuns.swap(runs);
            bandTop = y;
        }
    }
    // The last band has no differing row after it to close it.
    closeBand(h);
    QRegion region;
    // setRects() expects rectangles sorted by top, then left, without overlap and of equal height
    // within a band; the scan order yields just that.
    if (!rects.isEmpty()) region.setRects(rects.constData(), int(rects.size()));
    return region;
}

bool shapeWindowFromFile(QWidget* window, const QString& maskPath, Colour transparent) {
    if (!window) return false;
    const QImage mask = loadSkinSheet(maskPath);
    if (mask.isNull()) {
        // A mask set earlier is dropped, so the window is not left in the shape of another skin.
        window->clearMask();
        return false;
    }
    window->setMask(regionFromMask(mask, transparent));
    return true;
}

}  // namespace vx::skin
