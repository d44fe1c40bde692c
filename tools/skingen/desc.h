// The screen descriptions skingen reads: one or more screens per file, each
// a size, a frame, decorations and named elements, one per line. The format
// is described in screens/README.md.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

namespace skingen {

struct Element {
    QString kind;   // look: push, tab, menu, drop, popup, label, check, radio, mark, slider, vslider, level,
                    // swatch, preview, field, place, picture, icon, stripicon, tile, key, led, ghost
    QString name;
    QRect rect;
    QRect text;     // text rectangle when hasText
    bool hasText = false;
    int skewLeft = 0, skewRight = 0;
    bool hasSkew = false;
    QString glyph;  // icon drawn on the element
    bool once = false;
    // Shown only now and then: the Normal and Disable sheets keep the bare
    // background there, so the element is invisible while the program keeps
    // it hidden (hiding does not erase what the sheets show).
    bool optional = false;
    int line = 0;
};

struct Decoration {
    QString kind;  // panel, group, well, strip, hline, vline, logo, art, callout, divider
    QRect rect;
    QString arg;
    QVector<QPoint> points;
};

struct Screen {
    QString file;   // relative to the skins folder, '/' separated
    QSize size;
    QString frame;  // window, page, picture
    QVector<Decoration> decorations;
    QVector<Element> elements;
    QStringList joins;  // pairs of element names drawn as one shape
    QString source;
    int line = 0;
};

// Parses every screen of `text`. On error returns false with a message
// naming the file and line.
bool parseScreens(const QString& text, const QString& sourceName, QVector<Screen>& out, QString& error);

}  // namespace skingen
