/*
 * Draws the parts of a screen with QPainter: the background frame, the decorations, and each
 * element in one of its states. The main entry points choose a branch by the kind or frame string
 * that the parser stored, and hand the details to shared helpers for rounded boxes, glyphs,
 * artwork and key shapes. Colours mostly come from the pal constants, picked per state, so
 * elements of different kinds look alike in the same state. A separate mask routine paints the
 * coloured area of keys and leds, reusing the key face geometry. No state is kept between calls
 * except the fixed list of glyph names.
 */
#include "tools/skingen/look.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace skingen {

QPainterPath rounded(const QRectF& r, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

namespace {

// Each name here has a branch in drawGlyph, and the two must be changed together. A name added
// only here passes knownGlyph but draws nothing; one added only there can be drawn but is reported
// as unknown.
const QStringList& glyphs() {
    static const QStringList g = {"close", "min",   "help",   "update",  "prev",     "next",   "chevron", "plus",
                                  "minus", "trash", "copy",   "export",  "import",   "folder", "record",  "stop",
                                  "up",    "down",  "clock",  "insert",  "bars1",    "bars2",  "bars3",   "keyboard",
                                  "mouse", "mousepad", "headset", "speaker", "chassis", "fan",  "hub",     "repeat",
                                  "keycap", "clear", "dots",  "new",     "palette"};
    return g;
}

// An invalid QColor means no fill or no border. The shape shrinks by half the border width because
// a pen is centred on its path: with a width of 1 the path runs 0.5 inside r and the stroke covers
// just the outermost pixel. Pen and brush stay changed afterwards, so callers save and restore the
// painter where that matters.
void fillRound(QPainter& p, const QRectF& r, const QColor& fill, const QColor& border, qreal radius = kRadius,
               qreal width = 1.0) {
    p.setPen(border.isValid() ? QPen(border, width) : QPen(Qt::NoPen));
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    const qreal inset = border.isValid() ? width / 2 : 0;
    p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius, radius);
}

// The shorter side sets the size, so a glyph keeps its proportions in a wide button: an area of
// 100 by 25 with fraction 0.56 gives a centred square of 14.
QRectF square(const QRectF& r, qreal fraction) {
    const qreal s = std::min(r.width(), r.height()) * fraction;
    return QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
}

}  // namespace

bool knownGlyph(const QString& glyph) { return glyphs().contains(glyph); }

// Draws a glyph as strokes in the centre of area, in a single colour. The branches compare whole
// names, apart from the bars group, and a name without a branch draws nothing. The painter is
// saved and restored, so the caller's pen, brush and hints survive.
void drawGlyph(QPainter& p, const QString& glyph, const QRectF& area, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = square(area, 0.56);
    const qreal s = r.width();
    // Strokes scale with the glyph but never get thinner than 1.5, which takes over below a side
    // of 13.5. An area of 30 gives a side of 16.8 and a stroke of about 1.87; an area of 20 gives
    // 11.2 and is held at 1.5.
    const qreal w = std::max(1.5, s / 9.0);
    QPen pen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal l = r.left(), t = r.top(), cx = r.center().x(), cy = r.center().y();
    // Maps fractions of the glyph square to painter coordinates: (0, 0) is the top left corner and
    // (1, 1) the bottom right, with y growing downwards.
    auto at = [&](qreal fx, qreal fy) { return QPointF(l + fx * s, t + fy * s); };
    if (glyph == u"close") {
        p.drawLine(at(0.15, 0.15), at(0.85, 0.85));
        p.drawLine(at(0.85, 0.15), at(0.15, 0.85));
    } else if (glyph == u"min") {
        p.drawLine(at(0.15, 0.7), at(0.85, 0.7));
    } else if (glyph == u"help") {
        QPainterPath q;
        q.moveTo(at(0.28, 0.32));
        q.cubicTo(at(0.28, 0.0), at(0.78, 0.0), at(0.74, 0.34));
        q.cubicTo(at(0.70, 0.55), at(0.5, 0.5), at(0.5, 0.68));
        p.drawPath(q);
        // The dot is a filled shape without a pen; the round stroke would otherwise make it
        // larger.
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(at(0.5, 0.9), w * 0.8, w * 0.8);
    } else if (glyph == u"update" || glyph == u"import") {
        p.drawLine(at(0.5, 0.05), at(0.5, 0.62));
        p.drawPolyline(QPolygonF({at(0.25, 0.40), at(0.5, 0.65), at(0.75, 0.40)}));
        p.drawPolyline(QPolygonF({at(0.1, 0.7), at(0.1, 0.92), at(0.9, 0.92), at(0.9, 0.7)}));
    } else if (glyph == u"export") {
        p.drawLine(at(0.5, 0.08), at(0.5, 0.65));
        p.drawPolyline(QPolygonF({at(0.25, 0.32), at(0.5, 0.07), at(0.75, 0.32)}));
        p.drawPolyline(QPolygonF({at(0.1, 0.7), at(0.1, 0.92), at(0.9, 0.92), at(0.9, 0.7)}));
    } else if (glyph == u"prev") {
        p.drawPolyline(QPolygonF({at(0.62, 0.15), at(0.3, 0.5), at(0.62, 0.85)}));
    } else if (glyph == u"next") {
        p.drawPolyline(QPolygonF({at(0.38, 0.15), at(0.7, 0.5), at(0.38, 0.85)}));
    } else if (glyph == u"chevron" || glyph == u"down") {
        p.drawPolyline(QPolygonF({at(0.2, 0.38), at(0.5, 0.66), at(0.8, 0.38)}));
    } else if (glyph == u"up") {
        p.drawPolyline(QPolygonF({at(0.2, 0.62), at(0.5, 0.34), at(0.8, 0.62)}));
    } else if (glyph == u"plus" || glyph == u"new") {
        p.drawLine(at(0.5, 0.15), at(0.5, 0.85));
        p.drawLine(at(0.15, 0.5), at(0.85, 0.5));
    } else if (glyph == u"minus") {
        p.drawLine(at(0.15, 0.5), at(0.85, 0.5));
    } else if (glyph == u"trash" || glyph == u"clear") {
        p.drawLine(at(0.1, 0.2), at(0.9, 0.2));
        p.drawPolyline(QPolygonF({at(0.38, 0.2), at(0.4, 0.06), at(0.6, 0.06), at(0.62, 0.2)}));
        p.drawPolyline(QPolygonF({at(0.2, 0.2), at(0.26, 0.94), at(0.74, 0.94), at(0.8, 0.2)}));
        // Both names share the can and lid; clear gets a cross on it, trash two upright lines.
        if (glyph == u"clear") {
            p.drawLine(at(0.38, 0.42), at(0.62, 0.72));
            p.drawLine(at(0.62, 0.42), at(0.38, 0.72));
        } else {
            p.drawLine(at(0.42, 0.38), at(0.42, 0.78));
            p.drawLine(at(0.58, 0.38), at(0.58, 0.78));
        }
    } else if (glyph == u"copy") {
        p.drawRoundedRect(QRectF(at(0.08, 0.3), at(0.66, 0.92)), 2, 2);
        // Only the visible edges of the rear sheet are drawn. Nothing is filled here, so a full
        // rectangle would show through the front sheet.
        p.drawPolyline(QPolygonF({at(0.34, 0.3), at(0.34, 0.08), at(0.92, 0.08), at(0.92, 0.66), at(0.66, 0.66)}));
    } else if (glyph == u"folder") {
        QPainterPath f;
        f.moveTo(at(0.06, 0.86));
        f.lineTo(at(0.06, 0.16));
        f.lineTo(at(0.38, 0.16));
        f.lineTo(at(0.48, 0.3));
        f.lineTo(at(0.94, 0.3));
        f.lineTo(at(0.94, 0.86));
        f.closeSubpath();
        p.drawPath(f);
    } else if (glyph == u"record") {
        p.setBrush(c);
        p.drawEllipse(r.center(), s * 0.34, s * 0.34);
    } else if (glyph == u"stop") {
        p.setBrush(c);
        p.drawRoundedRect(QRectF(at(0.2, 0.2), at(0.8, 0.8)), 2, 2);
    } else if (glyph == u"clock") {
        p.drawEllipse(r.center(), s * 0.46, s * 0.46);
        p.drawPolyline(QPolygonF({at(0.5, 0.2), at(0.5, 0.5), at(0.72, 0.62)}));
    } else if (glyph == u"insert") {
        p.drawLine(at(0.05, 0.2), at(0.95, 0.2));
        p.drawLine(at(0.05, 0.8), at(0.95, 0.8));
        p.drawLine(at(0.5, 0.35), at(0.5, 0.65));
        p.drawLine(at(0.35, 0.5), at(0.65, 0.5));
    } else if (glyph.startsWith(u"bars")) {
        // The last character gives the number of solid bars, and the rest are drawn at 28 percent
        // opacity. For bars2 the first two are solid and the third is faint. Heights are 0.34,
        // 0.67 and 1.00 of the square, all standing on its lower edge.
        const int lit = glyph.back().digitValue();
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            QColor col = c;
            if (i >= lit) col.setAlphaF(0.28);
            p.setBrush(col);
            const qreal h = s * (0.34 + 0.33 * i);
            p.drawRoundedRect(QRectF(l + s * (0.06 + 0.33 * i), t + s - h, s * 0.24, h), 1.5, 1.5);
        }
    } else if (glyph == u"keyboard") {
        p.drawRoundedRect(QRectF(at(0.0, 0.2), at(1.0, 0.8)), 2, 2);
        // Each point shows as a round dot as wide as the stroke, because the pen has round caps.
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 5; ++k) p.drawPoint(at(0.14 + k * 0.18, 0.38 + row * 0.16));
        p.drawLine(at(0.28, 0.66), at(0.72, 0.66));
    } else if (glyph == u"mouse") {
        p.drawRoundedRect(QRectF(at(0.24, 0.04), at(0.76, 0.96)), s * 0.26, s * 0.26);
        p.drawLine(at(0.5, 0.04), at(0.5, 0.38));
        p.drawLine(at(0.24, 0.38), at(0.76, 0.38));
    } else if (glyph == u"mousepad") {
        p.drawRoundedRect(QRectF(at(0.0, 0.22), at(1.0, 0.86)), 3, 3);
        p.drawRoundedRect(QRectF(at(0.56, 0.34), at(0.78, 0.7)), 3, 3);
    } else if (glyph == u"headset") {
        QPainterPath band;
        band.moveTo(at(0.12, 0.62));
        band.cubicTo(at(0.1, 0.0), at(0.9, 0.0), at(0.88, 0.62));
        p.drawPath(band);
        p.drawRoundedRect(QRectF(at(0.06, 0.56), at(0.3, 0.92)), 2, 2);
        p.drawRoundedRect(QRectF(at(0.7, 0.56), at(0.94, 0.92)), 2, 2);
    } else if (glyph == u"speaker") {
        p.drawRoundedRect(QRectF(at(0.2, 0.02), at(0.8, 0.98)), 3, 3);
        p.drawEllipse(at(0.5, 0.66), s * 0.17, s * 0.17);
        p.drawEllipse(at(0.5, 0.24), s * 0.07, s * 0.07);
    } else if (glyph == u"chassis") {
        p.drawRoundedRect(QRectF(at(0.2, 0.02), at(0.8, 0.98)), 2, 2);
        p.drawLine(at(0.32, 0.18), at(0.68, 0.18));
        p.drawLine(at(0.32, 0.3), at(0.68, 0.3));
        p.drawEllipse(at(0.5, 0.72), s * 0.06, s * 0.06);
    } else if (glyph == u"fan") {
        p.drawEllipse(r.center(), s * 0.46, s * 0.46);
        for (int k = 0; k < 3; ++k) {
            // Saved and restored for every blade, so each rotation of 0, 120 or 240 degrees starts
            // from the unrotated painter instead of adding to the previous one.
            p.save();
            p.translate(r.center());
            p.rotate(120 * k);
            QPainterPath blade;
            blade.moveTo(0, 0);
            blade.cubicTo(s * 0.1, -s * 0.34, s * 0.32, -s * 0.3, s * 0.3, -s * 0.1);
            p.drawPath(blade);
            p.restore();
        }
    } else if (glyph == u"hub") {
        p.drawEllipse(r.center(), s * 0.12, s * 0.12);
        for (const QPointF& end : {at(0.5, 0.05), at(0.1, 0.85), at(0.9, 0.85)}) {
            p.drawLine(r.center(), end);
            p.drawEllipse(end, s * 0.06, s * 0.06);
        }
    } else if (glyph == u"repeat") {
        // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock. This
        // one runs from 30 to 330 degrees and leaves a gap of 60 degrees on the right, with the
        // arrow head near its upper end.
        p.drawArc(r.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1), 30 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({at(0.72, 0.12), at(0.88, 0.28), at(0.66, 0.34)}));
    } else if (glyph == u"keycap") {
        p.drawRoundedRect(QRectF(at(0.04, 0.04), at(0.96, 0.96)), 3, 3);
        p.drawRoundedRect(QRectF(at(0.22, 0.16), at(0.78, 0.7)), 2, 2);
    } else if (glyph == u"dots") {
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 3; ++k) p.drawEllipse(at(0.2 + 0.3 * k, 0.5), w * 0.9, w * 0.9);
    } else if (glyph == u"palette") {
        p.drawEllipse(r.center(), s * 0.46, s * 0.46);
        p.setBrush(c);
        // The middle dot sits higher than the outer two, at 0.30 against 0.40 of the height.
        for (int k = 0; k < 3; ++k) p.drawEllipse(at(0.32 + 0.18 * k, 0.36 + (k == 1 ? -0.06 : 0.04)), w, w);
    }
    p.restore();
    (void)cx;
    (void)cy;
}

// ---- artwork --------------------------------------------------------------------

bool knownArt(const QString& name) {
    // Keep these names in step with the branches of drawArt, which draws nothing for other names.
    return name == u"mouse-top" || name == u"mouse-side" || name == u"keyboard-top";
}

// Draws a picture in fixed design coordinates, scaled evenly to fit r and centred in it, so it is
// never stretched. Pen widths are scaled along with the shapes.
void drawArt(QPainter& p, const QString& name, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor outline(0x55, 0x5D, 0x6A), detail(0x3F, 0x46, 0x51);
    if (name == u"mouse-top") {
        // Top view of a gaming mouse, scaled to fit r (design size 160 x 260).
        const qreal sc = std::min(r.width() / 160.0, r.height() / 260.0);
        // The translation comes before the scale, so it is in units of r, and the design centre
        // (80, 130) lands on the centre of r. For an r of 80 by 260, sc is 0.5 and the picture
        // takes up 80 by 130 in the middle.
        p.translate(r.center().x() - 80 * sc, r.center().y() - 130 * sc);
        p.scale(sc, sc);
        QPainterPath body;
        body.moveTo(80, 4);
        body.cubicTo(126, 4, 150, 34, 150, 96);
        body.cubicTo(150, 140, 140, 160, 142, 196);
        body.cubicTo(144, 236, 118, 256, 80, 256);
        body.cubicTo(42, 256, 16, 236, 18, 196);
        body.cubicTo(20, 160, 10, 140, 10, 96);
        body.cubicTo(10, 34, 34, 4, 80, 4);
        QLinearGradient g(0, 0, 160, 260);
        g.setColorAt(0, QColor(0x34, 0x3A, 0x43));
        g.setColorAt(1, QColor(0x1F, 0x23, 0x29));
        p.setBrush(g);
        p.setPen(QPen(outline, 2));
        p.drawPath(body);
        p.setPen(QPen(detail, 2));
        p.drawLine(QPointF(80, 6), QPointF(80, 96));
        QPainterPath split;
        split.moveTo(12, 104);
        split.cubicTo(50, 116, 110, 116, 148, 104);
        p.drawPath(split);
        p.setBrush(QColor(0x0E, 0x10, 0x13));
        p.setPen(QPen(outline, 1.5));
        p.drawRoundedRect(QRectF(72, 30, 16, 40), 7, 7);
        p.setBrush(QColor(0x2A, 0x2F, 0x37));
        p.drawRoundedRect(QRectF(73, 80, 14, 10), 3, 3);
        p.drawRoundedRect(QRectF(73, 94, 14, 10), 3, 3);
        p.drawRoundedRect(QRectF(73, 120, 14, 10), 3, 3);
        p.setBrush(QColor(0x2A, 0x2F, 0x37));
        p.drawRoundedRect(QRectF(4, 112, 10, 26), 3, 3);
        p.drawRoundedRect(QRectF(4, 142, 10, 26), 3, 3);
        // Light strip along the back.
        p.setPen(QPen(QColor(0x4A, 0x52, 0x5E), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(60, 232), QPointF(100, 232));
    } else if (name == u"mouse-side") {
        // The design size is 200 x 96, with its centre at (100, 48).
        const qreal sc = std::min(r.width() / 200.0, r.height() / 96.0);
        p.translate(r.center().x() - 100 * sc, r.center().y() - 48 * sc);
        p.scale(sc, sc);
        QPainterPath body;
        body.moveTo(14, 78);
        body.cubicTo(10, 52, 40, 22, 96, 18);
        body.cubicTo(150, 14, 188, 40, 190, 70);
        body.lineTo(190, 80);
        body.lineTo(14, 80);
        body.closeSubpath();
        QLinearGradient g(0, 14, 0, 82);
        g.setColorAt(0, QColor(0x3A, 0x40, 0x49));
        g.setColorAt(1, QColor(0x1C, 0x20, 0x26));
        p.setBrush(g);
        p.setPen(QPen(outline, 2));
        p.drawPath(body);
        p.setPen(QPen(detail, 2));
        QPainterPath grip;
        grip.moveTo(40, 60);
        grip.cubicTo(70, 48, 120, 48, 150, 60);
        p.drawPath(grip);
        p.setBrush(QColor(0x2A, 0x2F, 0x37));
        p.setPen(QPen(outline, 1.5));
        p.drawRoundedRect(QRectF(78, 40, 22, 8), 3, 3);
        p.drawRoundedRect(QRectF(104, 40, 22, 8), 3, 3);
        p.setPen(QPen(QColor(0x4A, 0x52, 0x5E), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 84), QPointF(184, 84));
    } else if (name == u"keyboard-top") {
        // The design size is 200 x 80, with its centre at (100, 40).
        const qreal sc = std::min(r.width() / 200.0, r.height() / 80.0);
        p.translate(r.center().x() - 100 * sc, r.center().y() - 40 * sc);
        p.scale(sc, sc);
        p.setBrush(QColor(0x1E, 0x22, 0x28));
        p.setPen(QPen(outline, 2));
        p.drawRoundedRect(QRectF(2, 4, 196, 72), 5, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3A, 0x40, 0x49));
        const qreal u = 8.2;
        // Takes position and width in key units of 8.2, offset by the margin of the case. The 1.6
        // taken off each side leaves the gap between keys, so a key one unit wide is drawn 6.6 by
        // 6.6.
        auto key = [&](qreal x, qreal y, qreal w) { p.drawRoundedRect(QRectF(8 + x * u, 10 + y * u, w * u - 1.6, u - 1.6), 1.2, 1.2); };
        key(0, 0, 1);
        // The integer division i / 4 adds half a unit after every four keys. The groups start at
        // 2, 6.5 and 11, and the last key ends at 15, level with the rows below.
        for (int i = 0; i < 12; ++i) key(2 + i + (i / 4) * 0.5, 0, 1);
        for (int row = 1; row < 6; ++row) {
            qreal x = 0;
            // Widths of the first and last key in each row; entry 0 is a filler because the loop
            // starts at row 1. Every row is 15 units wide in total.
            const qreal lead[] = {0, 1, 1.5, 1.75, 2.25, 1.25};
            const qreal tail[] = {0, 2, 1.5, 2.25, 2.75, 1.25};
            key(x, row + 0.5, lead[row]);
            x += lead[row];
            // Single keys fill what the two end keys leave: row 3 has 15 - 1.75 - 2.25 = 11. The
            // 0.01 keeps the cast from dropping a key if the difference comes out just below a
            // whole number. Row 5 gets one long key instead, from 3.75 to 10.
            const int n = row == 5 ? 0 : int((15 - lead[row] - tail[row]) + 0.01);
            for (int k = 0; k < n; ++k) key(x + k, row + 0.5, 1);
            if (row == 5) key(x + 2.5, row + 0.5, 6.25);
            key(15 - tail[row], row + 0.5, tail[row]);
        }
        for (int row = 1; row < 6; ++row)
            for (int k = 0; k < 4; ++k) key(18.6 + k, row + 0.5, 1);
        for (int k = 0; k < 3; ++k) key(15.3 + k, 0, 1);
    }
    p.restore();
}

// ---- frames and decorations ---------------------------------------------------------

void drawFrame(QPainter& p, const Screen& s) {
    // Only the window frame gets an outline; page and picture are both a flat panel colour. This
    // paints the whole area, so it has to come before the decorations and elements.
    const QRectF all(0, 0, s.size.width(), s.size.height());
    if (s.frame == u"window") {
        // The square fill comes first so that the corners outside the rounded outline also get the
        // body colour.
        p.fillRect(all, pal::kBody);
        p.setRenderHint(QPainter::Antialiasing, true);
        fillRound(p, all, pal::kBody, pal::kHairline);
    } else {
        p.fillRect(all, pal::kPanel);
    }
}

// Paints one decoration, choosing the branch by kind. Every decoration word that parseScreens
// accepts has a branch here, and an unknown kind draws nothing. Most kinds use only rect; callout
// uses the points, and art and glyph also read arg.
void drawDecoration(QPainter& p, const Decoration& d, const Screen& s) {
    (void)s;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = d.rect;
    if (d.kind == u"panel") {
        fillRound(p, r, pal::kPanel, pal::kHairline);
    } else if (d.kind == u"group") {
        fillRound(p, r, pal::kGroup, pal::kHairline);
    } else if (d.kind == u"well") {
        fillRound(p, r, pal::kWell, pal::kHairline);
    } else if (d.kind == u"plate") {
        fillRound(p, r, pal::kKeyPlate, pal::kHairline);
    } else if (d.kind == u"strip") {
        p.setPen(Qt::NoPen);
        p.setBrush(pal::kAccent);
        p.drawRoundedRect(r, kRadius, kRadius);
    } else if (d.kind == u"hline" || d.kind == u"vline") {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(d.rect, pal::kHairline);
    } else if (d.kind == u"callout") {
        p.setPen(QPen(pal::kControlOverBorder, 1.2));
        p.setBrush(Qt::NoBrush);
        QPolygonF poly;
        // The half pixel moves each point to the centre of its pixel, which keeps straight runs of
        // the thin line sharp.
        for (const QPoint& pt : d.points) poly << QPointF(pt) + QPointF(0.5, 0.5);
        p.drawPolyline(poly);
        p.setPen(Qt::NoPen);
        p.setBrush(pal::kGlyph);
        // The dot marks the last point, so the order of the points in the description decides
        // which end gets it. parseScreens guarantees at least two points, so back() has something
        // to return.
        p.drawEllipse(poly.back(), 3, 3);
    } else if (d.kind == u"logo") {
        // The wordmark: an accent-free mark and the brand name.
        const QPointF o = r.topLeft();
        // All sizes are fixed pixels from the corner, whatever the size of the rectangle. The mark
        // is 24 wide and the text box starts at 32, leaving 8 between them.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE8, 0xEB, 0xEF));
        QPainterPath mark;
        mark.moveTo(o + QPointF(0, 2));
        mark.lineTo(o + QPointF(7, 2));
        mark.lineTo(o + QPointF(12, 14));
        mark.lineTo(o + QPointF(17, 2));
        mark.lineTo(o + QPointF(24, 2));
        mark.lineTo(o + QPointF(15, 22));
        mark.lineTo(o + QPointF(9, 22));
        mark.closeSubpath();
        p.drawPath(mark);
        QFont f(QStringLiteral("DejaVu Sans"));
        // Set in pixels, not points, so the text size does not depend on the resolution of the
        // paint device.
        f.setPixelSize(18);
        f.setBold(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        p.setFont(f);
        p.setPen(QColor(0xE8, 0xEB, 0xEF));
        p.drawText(QRectF(o.x() + 32, o.y(), 160, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VELTRAX"));
    } else if (d.kind == u"art") {
        drawArt(p, d.arg, r);
    } else if (d.kind == u"glyph") {
        drawGlyph(p, d.arg, r, pal::kGlyph);
    } else if (d.kind == u"spectrum") {
        QLinearGradient g(r.topLeft(), r.topRight());
        const QColor stops[] = {QColor(255, 0, 0), QColor(255, 160, 0), QColor(255, 255, 0), QColor(0, 220, 0),
                                QColor(0, 200, 255), QColor(40, 60, 255), QColor(200, 0, 255)};
        // The seven stops are spread evenly, at 0, 1/6, 2/6 and so on up to 1. The loop bound and
        // the divisor must follow the length of the array.
        for (int i = 0; i < 7; ++i) g.setColorAt(i / 6.0, stops[i]);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(r, 2, 2);
    }
    p.restore();
}

// ---- elements -------------------------------------------------------------------------

QRect defaultTextRect(const Element& e) {
    // Supplies the text area, or the inner area of a swatch or preview, for an element without a
    // text option. The offsets match what drawElement paints: a check box ends 20 pixels from the
    // left, so its text starts at 26, and the chevron of a drop or popup lies in the 26 pixels on
    // the right. A check 100 wide at x 10 gets text from 36, 74 wide. A check or radio of 40 or
    // less, and the remaining kinds, get a null rectangle.
    const QRect r = e.rect;
    if ((e.kind == u"check" || e.kind == u"radio") && r.width() > 40)
        return QRect(r.left() + 26, r.top(), r.width() - 26, r.height());
    if (e.kind == u"drop" || e.kind == u"popup") return QRect(r.left(), r.top(), r.width() - 26, r.height());
    if (e.kind == u"swatch") return r.adjusted(5, 5, -5, -5);
    if (e.kind == u"preview") return r.adjusted(3, 3, -3, -3);
    if (e.kind == u"field") return r.adjusted(3, 2, -3, -2);
    return QRect();
}

namespace {

struct Colours {
    QColor fill, border, glyph;
};

// Base colour set for buttons, also used for icons and, in every state but down, for menus. Down
// has a bright accent fill and so needs a black glyph. The default branch is the disabled look.
Colours pushColours(State s) {
    switch (s) {
    case kNormal: return {pal::kControl, pal::kControlBorder, pal::kGlyph};
    case kOver: return {pal::kControlOver, pal::kControlOverBorder, pal::kGlyphOver};
    case kDown: return {pal::kAccent, pal::kAccentDark, QColor(Qt::black)};
    default: return {pal::kControlDisabled, pal::kControlDisabledBorder, pal::kGlyphDisabled};
    }
}

// A menu or drop that is down keeps a dark panel fill and shows the accent in its border and
// glyph, unlike a push button, which is filled with it.
Colours menuColours(State s) {
    if (s == kDown) return {pal::kPanel, pal::kAccent, pal::kAccent};
    return pushColours(s);
}

Colours popupColours(State s) {
    switch (s) {
    case kNormal: return {pal::kPanel, pal::kControlBorder, pal::kGlyph};
    case kOver: return {pal::kControl, pal::kControlOverBorder, pal::kGlyphOver};
    case kDown: return {pal::kPanel, pal::kAccent, pal::kAccent};
    default: return {pal::kPanel, pal::kControlDisabledBorder, pal::kGlyphDisabled};
    }
}

// Keys joined with another key are drawn as one shape.
const Element* joinPartner(const Element& e, const Screen& s) {
    // Finds the other key of the first pair that contains e and whose other name exists on the
    // screen. If there is none the result is null and the key is drawn alone. The pointer leads
    // into s.elements, so it is valid only while that list is unchanged.
    for (int i = 0; i + 1 < s.joins.size(); i += 2) {
        QString other;
        if (s.joins[i] == e.name) other = s.joins[i + 1];
        else if (s.joins[i + 1] == e.name) other = s.joins[i];
        else continue;
        for (const Element& o : s.elements)
            if (o.name == other) return &o;
    }
    return nullptr;
}

// Tells which key of a pair does the drawing. It looks at names only and does not check that the
// partner exists, which is why drawKey asks joinPartner first.
bool isFirstOfJoin(const Element& e, const Screen& s) {
    for (int i = 0; i + 1 < s.joins.size(); i += 2)
        if (s.joins[i] == e.name) return true;
    return false;
}

// Leaves 1.5 pixels free on every side, so two keys that share an edge appear 3 pixels apart.
QRectF keyCap(const QRect& r) { return QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5); }

// Face of a key; for a joined pair the faces reach across the seam.
QPainterPath keyFace(const Element& e, const Element* partner) {
    // The face is inset more at the bottom, 5 against 2 at the top, so more of the rim shows
    // there.
    QRectF face = keyCap(e.rect).adjusted(3, 2, -3, -5);
    QPainterPath path;
    if (!partner) {
        path.addRoundedRect(face, 3, 3);
        return path;
    }
    QRectF other = keyCap(partner->rect).adjusted(3, 2, -3, -5);
    // QRect::bottom() is top plus height minus 1, so a key directly below passes this test. With e
    // from 100, 40 high, and the partner at 140, the faces are stretched to 142 and 137 and
    // overlap by 5, enough to merge. Keys side by side match neither branch and keep separate
    // faces.
    if (partner->rect.top() >= e.rect.bottom()) {  // partner below
        face.setBottom(e.rect.bottom() + 3);
        other.setTop(partner->rect.top() - 3);
    } else if (partner->rect.bottom() <= e.rect.top()) {
        face.setTop(e.rect.top() - 3);
        other.setBottom(partner->rect.bottom() + 3);
    }
    QPainterPath a, b;
    a.addRoundedRect(face, 3, 3);
    b.addRoundedRect(other, 3, 3);
    return a.united(b).simplified();
}

// Outline of the whole key including its rim, built the same way as keyFace but from the larger
// cap. Here a reach of 2 pixels is enough, since the caps lie closer to the seam than the faces
// do.
QPainterPath keyShape(const Element& e, const Element* partner) {
    QPainterPath path;
    path.addRoundedRect(keyCap(e.rect), kRadius, kRadius);
    if (partner) {
        QRectF other = keyCap(partner->rect);
        QRectF mine = keyCap(e.rect);
        if (partner->rect.top() >= e.rect.bottom()) {
            mine.setBottom(e.rect.bottom() + 2);
            other.setTop(partner->rect.top() - 2);
        } else if (partner->rect.bottom() <= e.rect.top()) {
            mine.setTop(e.rect.top() - 2);
            other.setBottom(partner->rect.bottom() + 2);
        }
        QPainterPath a, b;
        a.addRoundedRect(mine, kRadius, kRadius);
        b.addRoundedRect(other, kRadius, kRadius);
        // Merging into one outline matters because drawKey strokes this path; two overlapping
        // shapes would show a line across the seam.
        path = a.united(b).simplified();
    }
    return path;
}

// Paints the rim first and the face on top. For a pair, the key named first paints both halves in
// its own state, and the call for the second paints nothing. Only the rim changes with the state;
// the face keeps one colour.
void drawKey(QPainter& p, const Element& e, State state, const Screen& s) {
    const Element* partner = joinPartner(e, s);
    if (partner && !isFirstOfJoin(e, s)) return;  // drawn with its partner
    QColor rim = pal::kKeyRim;
    if (state == kOver) rim = QColor(0x4E, 0x58, 0x66);
    if (state == kDown) rim = pal::kAccent;
    p.setPen(QPen(QColor(0x0B, 0x0C, 0x0E), 1));
    p.setBrush(rim);
    p.drawPath(keyShape(e, partner));
    p.setPen(Qt::NoPen);
    p.setBrush(pal::kKeyFace);
    p.drawPath(keyFace(e, partner));
}

void drawLed(QPainter& p, const Element& e, State state) {
    const QRectF r = QRectF(e.rect);
    // The ring is 2 wide and centred on an ellipse inset by 1, so its outer edge has diameter d. A
    // 20 by 20 led gets d 18, an ellipse of 16 and a ring from 14 to 18. Only the over state looks
    // different.
    const qreal d = std::min(r.width(), r.height()) - 2;
    const QRectF c(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
    p.setPen(QPen(state == kOver ? QColor(0x4E, 0x58, 0x66) : pal::kKeyRim, 2));
    p.setBrush(pal::kKeyFace);
    p.drawEllipse(c.adjusted(1, 1, -1, -1));
}

}  // namespace

// Paints one element in one state, choosing the branch by kind. State is handled per branch, so a
// kind that has no separate look for a state is drawn as normal in it. The painter is restored at
// the end, which lets the branches change pen, brush and hints freely.
void drawElement(QPainter& p, const Element& e, State state, const Screen& s) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(e.rect);
    const QString& k = e.kind;
    if (k == u"push" || k == u"tab" || k == u"tile") {
        const Colours c = pushColours(state);
        fillRound(p, r, c.fill, c.border);
        if (!e.glyph.isEmpty()) drawGlyph(p, e.glyph, k == u"tile" ? r.adjusted(6, 6, -6, -6) : r, c.glyph);
    } else if (k == u"menu" || k == u"drop") {
        const Colours c = menuColours(state);
        fillRound(p, r, c.fill, c.border);
        // The chevron box is 22 wide and ends 4 before the right edge, inside the strip that
        // defaultTextRect keeps free of text.
        if (k == u"drop") drawGlyph(p, QStringLiteral("chevron"), QRectF(r.right() - 26, r.top(), 22, r.height()), c.glyph);
        if (!e.glyph.isEmpty()) drawGlyph(p, e.glyph, r, c.glyph);
    } else if (k == u"popup") {
        const Colours c = popupColours(state);
        fillRound(p, r, c.fill, c.border);
        drawGlyph(p, QStringLiteral("chevron"), QRectF(r.right() - 26, r.top(), 22, r.height()), c.glyph);
    } else if (k == u"check" || k == u"radio") {
        const QRectF box(r.left() + 4, r.center().y() - 8, 16, 16);
        QColor fill = pal::kWell, border(0x55, 0x5D, 0x6A);
        if (state == kOver) border = pal::kGlyphOver;
        // Down is the ticked or selected look. The disabled state changes only the border and
        // keeps the normal fill.
        if (state == kDown) fill = border = pal::kAccent;
        if (state == kDisabled) border = pal::kControlDisabledBorder;
        if (k == u"check") {
            fillRound(p, box, fill, border, 3, 1.5);
            if (state == kDown) {
                QPainterPath tick;
                tick.moveTo(box.left() + 3.5, box.top() + 8.5);
                tick.lineTo(box.left() + 6.5, box.top() + 11.5);
                tick.lineTo(box.left() + 12.5, box.top() + 4.5);
                p.strokePath(tick, QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            }
        } else {
            p.setPen(QPen(border, 1.5));
            // A selected radio goes back to the dark fill so that the accent dot drawn below
            // stands out; the accent stays in the ring.
            p.setBrush(state == kDown ? pal::kWell : fill);
            p.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
            if (state == kDown) {
                p.setPen(Qt::NoPen);
                p.setBrush(pal::kAccent);
                p.drawEllipse(box.center(), 4, 4);
            }
        }
    } else if (k == u"mark" || k == u"indicator") {
        QColor fill = pal::kControl, border = pal::kControlBorder, glyph = pal::kGlyph;
        if (state == kOver) border = pal::kControlOverBorder;
        if (state == kDown) {
            fill = pal::kAccent;
            border = pal::kAccentDark;
            glyph = Qt::black;
        }
        if (k == u"mark") {
            fillRound(p, r, fill, border);
            if (!e.glyph.isEmpty()) drawGlyph(p, e.glyph, r, glyph);
        } else {
            const qreal d = std::min(r.width(), r.height()) * 0.6;
            p.setPen(QPen(border, 1.5));
            // The indicator is a round lamp, 60 percent of the shorter side across, lit with the
            // accent when down. It ignores any glyph, unlike the mark.
            p.setBrush(state == kDown ? pal::kAccent : pal::kWell);
            p.drawEllipse(r.center(), d / 2, d / 2);
        }
    } else if (k == u"slider" || k == u"vslider") {
        // Only the track is drawn, 4 thick and 7 short of each end; no handle is painted here.
        // Over looks the same as normal.
        QColor track = pal::kTrack;
        if (state == kDown) track = pal::kAccent;
        if (state == kDisabled) track = pal::kControlDisabledBorder;
        p.setPen(Qt::NoPen);
        p.setBrush(track);
        if (k == u"slider") p.drawRoundedRect(QRectF(r.left() + 7, r.center().y() - 2, r.width() - 14, 4), 2, 2);
        else p.drawRoundedRect(QRectF(r.center().x() - 2, r.top() + 7, 4, r.height() - 14), 2, 2);
    } else if (k == u"level") {
        fillRound(p, r, pal::kWell, pal::kHairline);
        // Normal and disabled show an empty well. Over and down add the bar, brighter for over,
        // inset by 2 with a radius one smaller so its corners follow the frame.
        if (state == kDown || state == kOver) {
            p.setPen(Qt::NoPen);
            p.setBrush(state == kOver ? pal::kAccentBright : pal::kAccent);
            p.drawRoundedRect(r.adjusted(2, 2, -2, -2), kRadius - 1, kRadius - 1);
        }
    } else if (k == u"swatch" || k == u"preview") {
        QColor ring = pal::kControlBorder;
        if (state == kOver) ring = pal::kGlyph;
        if (state == kDown) ring = pal::kAccent;
        if (state == kDisabled) ring = pal::kControlDisabledBorder;
        // A preview does not react to over or down; this replaces the ring chosen above.
        if (k == u"preview") ring = state == kDisabled ? pal::kControlDisabledBorder : pal::kControlBorder;
        fillRound(p, r, pal::kWell, ring, kRadius, k == u"swatch" ? 2.0 : 1.0);
        // The area inside the ring comes from the text option if there is one. Antialiasing is off
        // so that it gets hard edges.
        const QRect inner = e.hasText ? e.text : defaultTextRect(e);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(inner, state == kDisabled ? pal::kControlDisabled : pal::kSwatchEmpty);
    } else if (k == u"field") {
        QColor border = pal::kControlBorder;
        if (state == kOver || state == kDown) border = pal::kControlOverBorder;
        if (state == kDisabled) border = pal::kControlDisabledBorder;
        fillRound(p, r, pal::kWell, border);
    } else if (k == u"icon") {
        const Colours c = pushColours(state);
        // An icon is a bare glyph when normal or disabled, and gets a borderless background only
        // when over or down.
        if (state == kOver || state == kDown) fillRound(p, r, c.fill, QColor());
        drawGlyph(p, e.glyph, r, c.glyph);
    } else if (k == u"stripicon") {
        // The glyph is dark because the strip decoration beneath is filled with the accent colour.
        // Down reverses this, with an accent glyph on a dark well.
        QColor glyph(0x0B, 0x2A, 0x14);
        if (state == kOver) {
            fillRound(p, r, pal::kAccentDark, QColor());
            glyph = Qt::black;
        } else if (state == kDown) {
            fillRound(p, r, pal::kWell, QColor());
            glyph = pal::kAccent;
        } else if (state == kDisabled) {
            glyph = pal::kAccentDark;
        }
        drawGlyph(p, e.glyph, r, glyph);
    } else if (k == u"key") {
        // Keys have no disabled look, so that state is drawn as normal.
        drawKey(p, e, state == kDisabled ? kNormal : state, s);
    } else if (k == u"led") {
        drawLed(p, e, state);
    }
    // label, link, place, picture, ghost: no look of their own.
    p.restore();
}

// Fills the face of a key, or the disc of a led, in solid black; other kinds paint nothing.
// Antialiasing is off so that each pixel is either fully black or untouched, without blended
// edges.
void drawColorMask(QPainter& p, const Element& e, const Screen& s) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    if (e.kind == u"key") {
        const Element* partner = joinPartner(e, s);
        // Unlike drawKey, this does not ask which key comes first in a pair: a call for either one
        // fills the joined face of both.
        p.drawPath(keyFace(e, partner));
    } else if (e.kind == u"led") {
        const QRectF r = QRectF(e.rect);
        // This disc is 2 smaller than the outer edge of the ring in drawLed, so it reaches the
        // middle of the ring: 16 for a led of 20 by 20.
        const qreal d = std::min(r.width(), r.height()) - 4;
        p.drawEllipse(r.center(), d / 2, d / 2);
    }
    p.restore();
}

}  // namespace skingen
