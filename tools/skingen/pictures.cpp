/*
 * Paints slider thumbs, a scroll bar sprite, device pictures, colour bars, edit frames and icons
 * in memory with QPainter, then encodes them as BMP, ICO or PNG files. The painters in the unnamed
 * namespace return a QImage and touch no files, while the two public entry points decide names,
 * sizes and states and hand the images to a writer. BMP and ICO bytes are assembled by hand in a
 * QByteArray through put16 and put32 and reach the disk through writeFile; the PNG icons go
 * through QImage::save. Both entry points stop at the first failure, put a message in `error` and
 * leave the files already written in place.
 */
#include "tools/skingen/pictures.h"

#include "tools/skingen/look.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstring>

namespace skingen {

namespace {

// Appends the low 16 bits, low byte first, whatever the byte order of the host, because BMP and
// ICO fields are little-endian. For example 24 becomes 18 00 in hex.
void put16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// Creates the parent folders first, so callers can pass names with a subfolder that does not exist
// yet. The result of mkpath is not checked here: if the folder cannot be made, the open below
// fails and the function returns false. An existing file is replaced.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}

// The fill matters because a new QImage holds uninitialised pixels.
QImage canvas(int w, int h, const QColor& fill) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

// A slider thumb: a rounded knob on the transparent key colour; the pixel
// the engine reads the key colour from stays uncovered.
QImage thumb(bool horizontalTrack, bool enabled) {
    const int w = horizontalTrack ? kThumbShort : kThumbLong;
    const int h = horizontalTrack ? kThumbLong : kThumbShort;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(pal::kThumbKey);
    QPainter p(&img);
    const QRectF knob = horizontalTrack ? QRectF(1.5, 1.5, w - 3, h - 3) : QRectF(1.5, 1.5, w - 3, h - 3);
    // No anti-aliasing: edge pixels blended with the key colour would show.
    p.setPen(QPen(enabled ? QColor(0x0B, 0x0C, 0x0E) : QColor(0x1A, 0x1D, 0x22), 1));
    p.setBrush(enabled ? QColor(0xD6, 0xDA, 0xE0) : QColor(0x4A, 0x50, 0x58));
    p.drawRoundedRect(knob, 3, 3);
    p.setPen(QPen(enabled ? QColor(0x8A, 0x91, 0x9C) : QColor(0x33, 0x38, 0x40), 1));
    // Three grip lines, 3 pixels apart around the middle. They run across the direction of travel:
    // with h = 20 on a horizontal track they lie at y = 7, 10 and 13, from x = 4 to x = 9.
    if (horizontalTrack) {
        for (int k = -1; k <= 1; ++k) p.drawLine(QPointF(4, h / 2.0 + k * 3), QPointF(w - 5, h / 2.0 + k * 3));
    } else {
        for (int k = -1; k <= 1; ++k) p.drawLine(QPointF(w / 2.0 + k * 3, 4), QPointF(w / 2.0 + k * 3, h - 5));
    }
    // The painter has to finish before the pixels are written directly, and the writes come last
    // so that nothing drawn above can cover them.
    p.end();
    // The engine reads the key colour at the middle of an edge (which edge
    // depends on the direction); keep all four of them transparent.
    const QRgb key = pal::kThumbKey.rgb();
    img.setPixel(0, h / 2, key);
    img.setPixel(w - 1, h / 2, key);
    img.setPixel(w / 2, 0, key);
    img.setPixel(w / 2, h - 1, key);
    return img;
}

// Builds a sheet of 8 x 3 cells of 18 pixels, 144 x 54 in all. Columns 0 to 3 belong to the
// vertical bar and 4 to 7 to the horizontal one. The rows are the looks: plain, highlighted, and
// filled with the accent colour. Column 6 in row 1, for instance, is the highlighted thumb of the
// horizontal bar.
QImage scrollSprite() {
    const int c = 18;
    QImage img(8 * c, 3 * c, QImage::Format_RGB32);
    img.fill(QColor(0x15, 0x18, 0x1C));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 8; ++col) {
            const QRectF cell(col * c, row * c, c, c);
            const bool vertical = col < 4;
            const int part = col % 4;  // 0 first arrow, 1 second arrow, 2 thumb, 3 track
            if (part == 3) continue;   // track: plain
            if (part == 2) {
                const QColor fill = row == 0 ? QColor(0x3A, 0x40, 0x49) : row == 1 ? QColor(0x5A, 0x63, 0x70) : pal::kAccent;
                // The pill is 8 pixels thick and 16 long, lying along its bar: the wide 5 pixel
                // margin is at the sides for a vertical bar and at top and bottom for a horizontal
                // one.
                const QRectF pill = vertical ? cell.adjusted(5, 1, -5, -1) : cell.adjusted(1, 5, -1, -5);
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawRoundedRect(pill, 4, 4);
                continue;
            }
            // Row 0 draws the bare arrow; the other rows first put a rounded plate under it and
            // change the arrow's colour to stand out against that plate.
            QColor glyph = QColor(0x6A, 0x71, 0x7C);
            if (row == 1) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0x22, 0x27, 0x2E));
                p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 3, 3);
                glyph = pal::kGlyphOver;
            } else if (row == 2) {
                p.setPen(Qt::NoPen);
                p.setBrush(pal::kAccent);
                p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 3, 3);
                glyph = Qt::black;
            }
            const char* g = vertical ? (part == 0 ? "up" : "down") : (part == 0 ? "prev" : "next");
            drawGlyph(p, QString::fromLatin1(g), cell.adjusted(1, 1, -1, -1), glyph);
        }
    }
    return img;
}

// The panel colour is painted in as the background because writeBmp24 stores no alpha. The art
// gets a margin of 6 pixels at the sides and 4 above and below, which leaves 188 x 88 for it.
QImage deviceImage(const QString& art) {
    QImage img = canvas(kDeviceImageW, kDeviceImageH, pal::kPanel);
    QPainter p(&img);
    drawArt(p, art, QRectF(6, 4, kDeviceImageW - 12, kDeviceImageH - 8));
    return img;
}

// The "Color Change" bar: a spectrum (effects with a colour choice) or two
// colours (the two-colour effect) in a rounded frame.
QImage colourBar(bool twoColour, State state) {
    QImage img = canvas(kColorChangeW, kColorChangeH, pal::kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half pixel offset centres the 1 pixel outline on whole pixels, so anti-aliasing does not
    // smear its straight edges over two rows.
    const QRectF frame(0.5, 0.5, kColorChangeW - 1, kColorChangeH - 1);
    QColor ring = pal::kControlBorder;
    if (state == kOver) ring = pal::kGlyph;
    if (state == kDown) ring = pal::kAccent;
    if (state == kDisabled) ring = pal::kControlDisabledBorder;
    p.setPen(QPen(ring, 1));
    p.setBrush(pal::kWell);
    p.drawRoundedRect(frame, kRadius, kRadius);
    const QRectF bar = frame.adjusted(4, 4, -4, -4);
    QLinearGradient g(bar.topLeft(), bar.topRight());
    // Disabled is tested first, so it gives the same grey bar whether or not `twoColour` is set.
    if (state == kDisabled) {
        g.setColorAt(0, QColor(0x30, 0x34, 0x3A));
        g.setColorAt(1, QColor(0x40, 0x45, 0x4C));
    } else if (twoColour) {
        // Each colour has two stops, which keeps both halves flat and limits the blend to the
        // stretch from 0.46 to 0.54, about 22 of the bar's 279 pixels.
        g.setColorAt(0.0, QColor(0xFF, 0x55, 0x33));
        g.setColorAt(0.46, QColor(0xFF, 0x55, 0x33));
        g.setColorAt(0.54, QColor(0x33, 0x88, 0xFF));
        g.setColorAt(1.0, QColor(0x33, 0x88, 0xFF));
    } else {
        const QColor stops[] = {QColor(255, 0, 0), QColor(255, 160, 0), QColor(255, 255, 0), QColor(0, 220, 0),
                                QColor(0, 200, 255), QColor(40, 60, 255), QColor(200, 0, 255)};
        // Seven colours need six equal steps: the first sits at 0, the fourth at 3/6 = 0.5 and the
        // last at exactly 1. The divisor must change with the number of stops.
        for (int i = 0; i < 7; ++i) g.setColorAt(i / 6.0, stops[i]);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(bar, 2, 2);
    return img;
}

// Draws the glyph in a 24 pixel wide box at the left and leaves the rest of the well empty. The
// group colour stays visible outside the rounded corners.
QImage macroEditFrame(const QString& glyph) {
    QImage img = canvas(kMacroEditW, kMacroEditH, pal::kGroup);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(pal::kControlBorder, 1));
    p.setBrush(pal::kWell);
    p.drawRoundedRect(QRectF(0.5, 0.5, kMacroEditW - 1, kMacroEditH - 1), kRadius, kRadius);
    drawGlyph(p, glyph, QRectF(2, 2, 24, kMacroEditH - 4), pal::kGlyph);
    return img;
}

// All coordinates are fractions of `size`, so one drawing serves every resolution. The background
// stays transparent, and writeIco later builds its mask from that alpha. Unplugged icons get a
// grey plate and a red diagonal stroke.
QImage appIcon(int size, bool plugged) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(plugged ? pal::kAccent : QColor(0x5A, 0x60, 0x68));
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.2, s * 0.2);
    QPainterPath mark;
    mark.moveTo(s * 0.18, s * 0.24);
    mark.lineTo(s * 0.36, s * 0.24);
    mark.lineTo(s * 0.5, s * 0.58);
    mark.lineTo(s * 0.64, s * 0.24);
    mark.lineTo(s * 0.82, s * 0.24);
    mark.lineTo(s * 0.58, s * 0.8);
    mark.lineTo(s * 0.42, s * 0.8);
    mark.closeSubpath();
    p.setBrush(QColor(0x0B, 0x0C, 0x0E));
    p.drawPath(mark);
    if (!plugged) {
        // The stroke is a tenth of the icon wide but never thinner than 1.5 pixels: 4.8 at size
        // 48, 1.6 at size 16, with the lower limit taking over below 15.
        p.setPen(QPen(QColor(0xE0, 0x40, 0x40), std::max(1.5, s / 10)));
        p.drawLine(QPointF(s * 0.14, s * 0.86), QPointF(s * 0.86, s * 0.14));
    }
    return img;
}

// The updaters' icons: the application icon with a download arrow in the
// lower right corner (blue for the keyboard's, amber for the mouse's).
QImage updaterIcon(int size, bool keyboard) {
    QImage img = appIcon(size, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The badge's centre is set back by its radius plus half a pixel from the right and bottom
    // edges. At size 48 the radius is 11.52 and the centre lies at 35.98 on both axes.
    const qreal s = size, r = s * 0.24, cx = s - r - 0.5, cy = s - r - 0.5;
    p.setPen(QPen(QColor(0x0B, 0x0C, 0x0E), std::max(1.0, s / 24)));
    p.setBrush(keyboard ? QColor(0x3B, 0x8E, 0xE0) : QColor(0xE0, 0xA0, 0x3B));
    p.drawEllipse(QPointF(cx, cy), r, r);
    QPainterPath arrow;
    // The arrow is measured from the badge's centre in units of its radius, so it scales with the
    // badge: a shaft 0.4 wide, then a head 1.0 wide that ends 0.6 below the centre.
    arrow.moveTo(cx - r * 0.2, cy - r * 0.6);
    arrow.lineTo(cx + r * 0.2, cy - r * 0.6);
    arrow.lineTo(cx + r * 0.2, cy);
    arrow.lineTo(cx + r * 0.5, cy);
    arrow.lineTo(cx, cy + r * 0.6);
    arrow.lineTo(cx - r * 0.5, cy);
    arrow.lineTo(cx - r * 0.2, cy);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawPath(arrow);
    return img;
}

}  // namespace

bool writeDesktopIcons(const QString& outDir, QString& error) {
    const struct {
        const char* name;
        int kind;  // 0 configurator, 1 keyboard updater, 2 mouse updater
    } icons[] = {{"com.veltrax.Configurator", 0}, {"com.veltrax.KeyFlash", 1}, {"com.veltrax.MouseFlash", 2}};
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The second arg call replaces both %2 markers, so size 48 gives <outDir>/48x48/apps. The
        // folder must exist before the loop below, since QImage::save does not create one.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        if (!QDir().mkpath(dir)) {
            error = QStringLiteral("cannot make ") + dir;
            return false;
        }
        for (const auto& icon : icons) {
            const QImage img = icon.kind == 0 ? appIcon(size, true) : updaterIcon(size, icon.kind == 1);
            const QString path = dir + u'/' + QLatin1String(icon.name) + QStringLiteral(".png");
            if (!img.save(path, "PNG")) {
                error = QStringLiteral("cannot write ") + path;
                return false;
            }
        }
    }
    return true;
}

// Writes a 14 byte file header, a 40 byte info header, 2 bytes of padding and then the rows.
// Converting to RGB32 first guarantees 4 byte QRgb pixels for the row loop, whatever format the
// caller passes, and drops alpha.
bool writeBmp24(const QImage& image, const QString& path) {
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // BMP rows are padded to a multiple of 4 bytes. A 14 pixel wide image needs 42 bytes, and (42
    // + 3) & ~3 gives 44.
    const int stride = (w * 3 + 3) & ~3;
    // Top-down rows (negative height), the pixel data at a 4-byte aligned
    // offset: the engine reads such a file straight into the picture.
    const int offset = 56;
    QByteArray b;
    b.reserve(offset + stride * h);
    b.append("BM", 2);
    put32(b, uint32_t(offset + stride * h));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, uint32_t(w));
    // The cast keeps the two's complement bits, so a height of 20 is stored as FFFFFFEC and read
    // back as the signed value -20.
    put32(b, uint32_t(-h));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, uint32_t(stride * h));
    // Horizontal and vertical resolution in pixels per metre, about 96 dots per inch.
    put32(b, 3780);
    put32(b, 3780);
    put32(b, 0);
    put32(b, 0);
    put16(b, 0);  // padding up to the pixel data
    // One buffer serves all rows. The loop overwrites only the first w * 3 bytes, so the padding
    // at the end keeps its zeros.
    QByteArray row(stride, 0);
    for (int y = 0; y < h; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // 24-bit BMP stores blue first, then green, then red.
            row[x * 3] = char(qBlue(s[x]));
            row[x * 3 + 1] = char(qGreen(s[x]));
            row[x * 3 + 2] = char(qRed(s[x]));
        }
        b.append(row);
    }
    return writeFile(path, b);
}

// Collects the directory and the image data in two buffers, because each directory entry needs the
// size and offset of its image, and joins them at the end. Images keep the order of `sizes`.
bool writeIco(const QVector<QImage>& sizes, const QString& path) {
    QByteArray dir, data;
    put16(dir, 0);
    put16(dir, 1);
    put16(dir, int(sizes.size()));
    // The first image follows the 6 byte header and one 16 byte entry per image, so three images
    // start at 54. A 16 x 16 image takes 40 + 1024 + 64 = 1128 bytes, which puts the next one at
    // 1182.
    uint32_t offset = 6 + 16 * uint32_t(sizes.size());
    for (const QImage& src : sizes) {
        // ARGB32 holds colours not multiplied by alpha, as 32-bit icon pixels are expected to be.
        const QImage img = src.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width(), h = img.height();
        // The mask has one bit per pixel and rows padded to 32 bits: widths 16 and 32 take 4
        // bytes, 48 takes 8.
        const int maskStride = ((w + 31) / 32) * 4;
        QByteArray dib;
        put32(dib, 40);
        put32(dib, uint32_t(w));
        // An icon's header counts the colour rows and the mask rows together, hence twice the
        // height, although the directory entry below gives the real one.
        put32(dib, uint32_t(h * 2));
        put16(dib, 1);
        put16(dib, 32);
        put32(dib, 0);
        put32(dib, uint32_t(w * h * 4 + maskStride * h));
        put32(dib, 0);
        put32(dib, 0);
        put32(dib, 0);
        put32(dib, 0);
        // With a positive height the rows are stored bottom-up, so both this loop and the mask
        // loop start at the last line.
        for (int y = h - 1; y >= 0; --y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) put32(dib, s[x]);  // B, G, R, A in memory order
        }
        // A set mask bit means transparent, and the leftmost pixel is the highest bit: x = 10 sets
        // 0x20 in byte 1. Only fully transparent pixels are masked; partly transparent ones rely
        // on their alpha.
        for (int y = h - 1; y >= 0; --y) {
            QByteArray m(maskStride, 0);
            const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (qAlpha(s[x]) == 0) m[x / 8] = char(m[x / 8] | (0x80 >> (x % 8)));
            dib.append(m);
        }
        // The width and height fields are single bytes, and the format uses 0 to stand for 256.
        dir.append(char(w >= 256 ? 0 : w));
        dir.append(char(h >= 256 ? 0 : h));
        dir.append(char(0));
        dir.append(char(0));
        put16(dir, 1);
        put16(dir, 32);
        put32(dir, uint32_t(dib.size()));
        put32(dir, offset);
        offset += uint32_t(dib.size());
        data.append(dib);
    }
    return writeFile(path, dir + data);
}

bool writePictures(const QString& outDir, QString& error) {
    // Names are relative to outDir and may contain a subfolder, which writeFile creates. `error`
    // is set only on failure.
    auto bmp = [&](const QImage& img, const QString& name) {
        if (writeBmp24(img, outDir + u'/' + name)) return true;
        error = QStringLiteral("cannot write ") + name;
        return false;
    };
    // Up and down arrows are the thumbs of horizontal sliders, left and
    // right arrows those of vertical ones.
    const struct {
        const char* name;
        bool horizontal;
        bool enabled;
    } thumbs[] = {
        {"scroll_arrow_up.bmp", true, true},     {"scroll_arrow_up_dis.bmp", true, false},
        {"scroll_arrow_down.bmp", true, true},   {"scroll_arrow_down_dis.bmp", true, false},
        {"scroll_arrow_left.bmp", false, true},  {"scroll_arrow_left_dis.bmp", false, false},
        {"scroll_arrow_right.bmp", false, true}, {"scroll_arrow_right_dis.bmp", false, false},
    };
    for (const auto& t : thumbs)
        if (!bmp(thumb(t.horizontal, t.enabled), QString::fromLatin1(t.name))) return false;
    if (!bmp(scrollSprite(), QStringLiteral("ScrollBar.bmp"))) return false;
    if (!bmp(deviceImage(QStringLiteral("mouse-side")), QStringLiteral("R17/Device_Image.bmp"))) return false;
    if (!bmp(deviceImage(QStringLiteral("keyboard-top")), QStringLiteral("D55/Device_Image.bmp"))) return false;
    const char* states[] = {"normal", "over", "down", "disable"};
    for (int s = 0; s < 4; ++s) {
        // State(s) and states[s] are matched by number alone, so the name list must keep the order
        // of the State values. Changing either one puts pictures under the wrong names.
        if (!bmp(colourBar(false, State(s)), QStringLiteral("D55/Backlight_color_%1.bmp").arg(QLatin1String(states[s]))))
            return false;
        // The two-colour bar is written for the first three states only; there is no "disable"
        // file for it.
        if (s < 3 && !bmp(colourBar(true, State(s)), QStringLiteral("D55/Backlight_1_color_%1.bmp").arg(QLatin1String(states[s]))))
            return false;
    }
    if (!bmp(macroEditFrame(QStringLiteral("clock")), QStringLiteral("Macro_DelayEdit.bmp"))) return false;
    if (!bmp(macroEditFrame(QStringLiteral("repeat")), QStringLiteral("Macro_RepeatEdit.bmp"))) return false;
    for (const bool plugged : {true, false}) {
        QVector<QImage> sizes;
        // Each ICO holds the same drawing rendered anew at three sizes, not one picture scaled.
        for (int s : {16, 32, 48}) sizes << appIcon(s, plugged);
        const QString name = plugged ? QStringLiteral("Icon.ico") : QStringLiteral("IconUnplug.ico");
        if (!writeIco(sizes, outDir + u'/' + name)) {
            error = QStringLiteral("cannot write ") + name;
            return false;
        }
    }
    return true;
}

}  // namespace skingen
