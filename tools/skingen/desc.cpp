/*
 * Turns the text of a screen description into Screen records, one line at a time. Each line is
 * split into words, and the first word decides what happens: it opens a new screen, or adds a
 * join, a row of keys, a decoration or a named element to the screen opened last. A screen line
 * must therefore come before anything that belongs to it. Helper functions check the numbers, and
 * the first bad line ends the parse with a message that gives the source and line number. Screens
 * are appended to the caller's list, so those read before an error stay in it.
 */
#include "tools/skingen/desc.h"

#include <cmath>

namespace skingen {

namespace {

// Splits a line into words; "double quoted" words may contain blanks.
bool tokenize(const QString& line, QStringList& out, QString& error) {
    // A # starts a comment only where a word would start, so a#b stays one word. Likewise a quote
    // opens a quoted word only there, and it has no escape. An empty pair of quotes gives an empty
    // word.
    out.clear();
    int i = 0;
    const int n = int(line.size());
    while (i < n) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        if (line[i] == u'#') break;
        if (line[i] == u'"') {
            const int close = int(line.indexOf(u'"', i + 1));
            if (close < 0) {
                error = QStringLiteral("unterminated quote");
                return false;
            }
            out << line.mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        int j = i;
        while (j < n && !line[j].isSpace()) ++j;
        out << line.mid(i, j - i);
        i = j;
    }
    return true;
}

bool toInt(const QString& s, int& v) {
    bool ok = false;
    v = s.toInt(&ok);
    return ok;
}

// Reads the four words from index at as X Y W H. r is written only when all four are present and
// are integers; the sign of the size is not checked here.
bool toRect(const QStringList& t, int at, QRect& r) {
    if (t.size() < at + 4) return false;
    int x, y, w, h;
    if (!toInt(t[at], x) || !toInt(t[at + 1], y) || !toInt(t[at + 2], w) || !toInt(t[at + 3], h)) return false;
    r = QRect(x, y, w, h);
    return true;
}

// Words accepted as the start of an element line. parseScreens looks here last, after its own
// commands and the decoration words, so a kind missing from this list is reported as an unknown
// word.
const QStringList& elementKinds() {
    static const QStringList kinds = {"push",   "tab",     "menu",  "drop",  "popup", "label",  "check",
                                      "radio",  "mark",    "slider", "vslider", "level", "swatch", "preview",
                                      "field",  "place",   "picture", "icon", "stripicon", "tile", "key",
                                      "led",    "ghost",   "link",  "indicator"};
    return kinds;
}

}  // namespace

bool parseScreens(const QString& text, const QString& sourceName, QVector<Screen>& out, QString& error) {
    const QStringList lines = text.split(u'\n');
    Screen* cur = nullptr;
    for (int ln = 0; ln < lines.size(); ++ln) {
        QStringList t;
        QString why;
        // Returns false so that a caller can write return fail(...). The message looks like
        // name:12: text, with lines counted from 1.
        auto fail = [&](const QString& msg) {
            error = QStringLiteral("%1:%2: %3").arg(sourceName).arg(ln + 1).arg(msg);
            return false;
        };
        if (!tokenize(lines[ln], t, why)) return fail(why);
        if (t.isEmpty()) continue;
        const QString& cmd = t[0];
        if (cmd == u"screen") {
            int w, h;
            if (t.size() != 5 || !toInt(t[2], w) || !toInt(t[3], h)) return fail("screen FILE W H FRAME");
            Screen s;
            s.file = t[1];
            s.size = QSize(w, h);
            s.frame = t[4];
            if (s.frame != u"window" && s.frame != u"page" && s.frame != u"picture") return fail("unknown frame " + s.frame);
            s.source = sourceName;
            s.line = ln + 1;
            out.push_back(s);
            // push_back may move the stored screens, so the pointer is taken again after each one.
            // Nothing else in the loop grows out, which keeps cur valid until the next screen
            // line.
            cur = &out.back();
            continue;
        }
        if (!cur) return fail("element outside a screen");
        if (cmd == u"join") {
            if (t.size() != 3) return fail("join NAME NAME");
            // Names are stored flat, two per join, so joinPartner and isFirstOfJoin in look.cpp
            // can step through the list by two. Their order matters: the first name is the one
            // that draws the pair.
            cur->joins << t[1] << t[2];
            continue;
        }
        if (cmd == u"keys") {
            // keys X Y UNIT : NAME NAME*W NAME*WxH _W ...
            int x, y, unit;
            if (t.size() < 5 || !toInt(t[1], x) || !toInt(t[2], y) || !toInt(t[3], unit) || t[4] != u":")
                return fail("keys X Y UNIT : items");
            // cx is the running position in key units, not pixels, so rounding errors do not add
            // up along the row.
            double cx = 0;
            for (int i = 5; i < t.size(); ++i) {
                const QString& item = t[i];
                if (item.startsWith(u'_')) {
                    cx += item.mid(1).toDouble();
                    continue;
                }
                QString name = item;
                double w = 1, h = 1;
                // Shift*2.25 gives a key 2.25 units wide and 1 high; Plus*1x2 gives one 1 wide and
                // 2 high. In a quoted item the size belongs inside the quotes, because the closing
                // quote ends the word.
                if (const int star = int(item.indexOf(u'*')); star >= 0) {
                    name = item.left(star);
                    const QString size = item.mid(star + 1);
                    const int xx = int(size.indexOf(u'x'));
                    w = (xx >= 0 ? size.left(xx) : size).toDouble();
                    if (xx >= 0) h = size.mid(xx + 1).toDouble();
                    if (w <= 0 || h <= 0) return fail("bad key size " + item);
                }
                Element e;
                e.kind = QStringLiteral("key");
                e.name = name;
                // Both edges are rounded instead of the width, so neighbours share an edge without
                // gap or overlap. With x 10 and unit 41, two keys of 1.25 units span 10 to 61 and
                // 61 to 113, 51 and 52 pixels wide.
                const int left = x + int(std::lround(cx * unit));
                const int right = x + int(std::lround((cx + w) * unit));
                e.rect = QRect(left, y, right - left, int(std::lround(h * unit)));
                e.line = ln + 1;
                cur->elements.push_back(e);
                cx += w;
            }
            continue;
        }
        if (cmd == u"panel" || cmd == u"group" || cmd == u"well" || cmd == u"strip" || cmd == u"art" ||
            cmd == u"logo" || cmd == u"hline" || cmd == u"vline" || cmd == u"callout" || cmd == u"plate" ||
            cmd == u"glyph" || cmd == u"spectrum") {
            Decoration d;
            d.kind = cmd;
            // Index of the first rectangle word; it moves to 2 when a name comes first.
            int at = 1;
            if (cmd == u"art" || cmd == u"glyph") {
                if (t.size() < 2) return fail(cmd + " NAME X Y W H");
                d.arg = t[1];
                at = 2;
            }
            if (cmd == u"callout") {
                for (int i = 1; i + 1 < t.size(); i += 2) {
                    int px, py;
                    if (!toInt(t[i], px) || !toInt(t[i + 1], py)) return fail("callout X Y X Y ...");
                    d.points << QPoint(px, py);
                }
                // drawDecoration puts a dot on the last point, so the list must not be empty, and
                // a line needs two.
                if (d.points.size() < 2) return fail("callout needs two points");
            } else if (cmd == u"logo") {
                int lx, ly;
                if (t.size() != 3 || !toInt(t[1], lx) || !toInt(t[2], ly)) return fail("logo X Y");
                // Only the corner counts: drawDecoration draws the logo at a fixed size from
                // there.
                d.rect = QRect(lx, ly, 0, 0);
            } else if (cmd == u"hline" || cmd == u"vline") {
                int a, b, c;
                if (t.size() != 4 || !toInt(t[1], a) || !toInt(t[2], b) || !toInt(t[3], c)) return fail(cmd + " X Y LENGTH");
                d.rect = cmd == u"hline" ? QRect(a, b, c, 1) : QRect(a, b, 1, c);
            } else {
                if (!toRect(t, at, d.rect)) return fail(cmd + " needs X Y W H");
                if (cmd == u"group" && t.size() > at + 4) d.arg = t[at + 4];
            }
            cur->decorations.push_back(d);
            continue;
        }
        if (!elementKinds().contains(cmd)) return fail("unknown word " + cmd);
        if (t.size() < 3) return fail("KIND \"Name\" X Y [W H] ...");
        Element e;
        e.kind = cmd;
        e.name = t[1];
        e.line = ln + 1;
        int at = 2;
        if (cmd == u"ghost") {
            int gx, gy;
            if (t.size() < 4 || !toInt(t[2], gx) || !toInt(t[3], gy)) return fail("ghost \"Name\" X Y");
            // A ghost has no size of its own; the 2 by 2 rectangle lets it pass the check for
            // empty rectangles below.
            e.rect = QRect(gx, gy, 2, 2);
            at = 4;
        } else {
            if (!toRect(t, 2, e.rect)) return fail("element needs X Y W H");
            at = 6;
        }
        // Options may come in any order. Each branch must move at past its own word and its
        // arguments, or the loop would not end.
        while (at < t.size()) {
            const QString& opt = t[at];
            if (opt == u"text") {
                if (!toRect(t, at + 1, e.text)) return fail("text X Y W H");
                e.hasText = true;
                at += 5;
            } else if (opt == u"skew") {
                int l, r;
                if (at + 2 >= t.size() + 0 && t.size() < at + 2) return fail("skew L [R]");
                if (!toInt(t[at + 1], l)) return fail("skew L [R]");
                r = l;
                at += 2;
                if (at < t.size() && toInt(t[at], r)) ++at;
                e.skewLeft = l;
                e.skewRight = r;
                e.hasSkew = true;
            } else if (opt == u"icon") {
                if (at + 1 >= t.size()) return fail("icon GLYPH");
                e.glyph = t[at + 1];
                at += 2;
            } else if (opt == u"once") {
                e.once = true;
                ++at;
            } else if (opt == u"optional") {
                e.optional = true;
                ++at;
            } else {
                return fail("unknown option " + opt);
            }
        }
        if (e.rect.width() <= 0 || e.rect.height() <= 0) return fail("empty rectangle for " + e.name);
        cur->elements.push_back(e);
    }
    return true;
}

}  // namespace skingen
