// The look of the default skin set: palette, glyphs, decorations and the
// four states of every element kind. One corner radius and one spacing unit
// everywhere; one accent (green) for pressed, checked and current states and
// for title strips.
#pragma once

#include "tools/skingen/desc.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace skingen {

namespace pal {
inline const QColor kBody(0x12, 0x14, 0x18);
inline const QColor kTitleBar(0x17, 0x1A, 0x1F);
inline const QColor kPanel(0x1B, 0x1F, 0x25);    // page area and device header
inline const QColor kGroup(0x21, 0x25, 0x2C);    // groups on a page
inline const QColor kHairline(0x2C, 0x32, 0x3B);
inline const QColor kWell(0x0E, 0x10, 0x13);
inline const QColor kControl(0x28, 0x2D, 0x35);
inline const QColor kControlBorder(0x36, 0x3C, 0x46);
inline const QColor kControlOver(0x32, 0x38, 0x42);
inline const QColor kControlOverBorder(0x55, 0x5D, 0x6A);
inline const QColor kControlDisabled(0x1C, 0x1F, 0x24);
inline const QColor kControlDisabledBorder(0x25, 0x29, 0x2F);
inline const QColor kAccent(0x3B, 0xE0, 0x60);
inline const QColor kAccentDark(0x2A, 0xA8, 0x47);
inline const QColor kAccentBright(0x7C, 0xF2, 0x96);
inline const QColor kGlyph(0x8A, 0x91, 0x9C);
inline const QColor kGlyphOver(0xD6, 0xDA, 0xE0);
inline const QColor kGlyphDisabled(0x3C, 0x42, 0x4B);
inline const QColor kTrack(0x33, 0x39, 0x42);
inline const QColor kKeyRim(0x2A, 0x2F, 0x37);
inline const QColor kKeyFace(0x3A, 0x40, 0x49);
inline const QColor kKeyPlate(0x15, 0x17, 0x1B);
inline const QColor kSwatchEmpty(0x2A, 0x2F, 0x36);
inline const QColor kThumbKey(0xFF, 0x00, 0xFF);  // transparent colour of the thumbs
}  // namespace pal

inline constexpr int kRadius = 4;
inline constexpr int kUnit = 8;

enum State { kNormal = 0, kOver = 1, kDown = 2, kDisabled = 3 };

// Draws a glyph centred in `r` with `colour` (stroke width scales with size).
void drawGlyph(QPainter& p, const QString& glyph, const QRectF& r, const QColor& colour);
bool knownGlyph(const QString& glyph);

// Vector artwork: "mouse-top", "mouse-side", "keyboard-top".
void drawArt(QPainter& p, const QString& name, const QRectF& r);
bool knownArt(const QString& name);

void drawFrame(QPainter& p, const Screen& s);
void drawDecoration(QPainter& p, const Decoration& d, const Screen& s);
void drawElement(QPainter& p, const Element& e, State state, const Screen& s);
// The near-black face of keys and LEDs for the ColorMask sheet.
void drawColorMask(QPainter& p, const Element& e, const Screen& s);

// The text rectangle an element gets when the description names none
// (an invalid rectangle: none).
QRect defaultTextRect(const Element& e);

// A rounded-rectangle path with the set's corner radius.
QPainterPath rounded(const QRectF& r, qreal radius = kRadius);

}  // namespace skingen
