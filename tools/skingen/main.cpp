// skingen — builds the default skin set from the screen descriptions.
//
//   skingen --screens DIR --out DIR [--partial]
//   skingen --icons DIR      (the desktop's icons, hicolor layout)
//
// Reads every *.screen file of the screens folder, checks the screens
// against the element tables of skin/names/skin_names.h (every file and
// every name the program looks up must be described), draws the Normal,
// Over, Down and Disable sheets of each screen (plus the window mask and the
// key colour mask where needed), writes the skin files, reads each written
// "BUTTONPOS" entry back with the engine's own parser to make sure it means
// what the description says, and writes the pictures outside the skin files.
#include "skin/format/button_pos.h"
#include "skin/names/skin_names.h"
#include "tools/skingen/desc.h"
#include "tools/skingen/look.h"
#include "tools/skingen/pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using namespace skingen;

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "skingen: %s\n", qPrintable(message));
    return 1;
}

bool validate(const QVector<Screen>& screens, bool partial, QString& error) {
    QHash<QString, const Screen*> byFile;
    for (const Screen& s : screens) {
        const QString where = QStringLiteral("%1:%2").arg(s.source).arg(s.line);
        if (byFile.contains(s.file)) {
            error = where + ": screen " + s.file + " described twice";
            return false;
        }
        byFile.insert(s.file, &s);
        QSet<QString> seen;
        const QRect bounds(QPoint(0, 0), s.size);
        for (const Element& e : s.elements) {
            const QString at = QStringLiteral("%1:%2").arg(s.source).arg(e.line);
            if (seen.contains(e.name)) {
                error = at + ": element \"" + e.name + "\" appears twice in " + s.file;
                return false;
            }
            seen.insert(e.name);
            if (e.name.contains(u',') || e.name.isEmpty()) {
                error = at + ": element names must not be empty or contain a comma";
                return false;
            }
            if (!bounds.contains(e.rect)) {
                error = at + ": \"" + e.name + "\" lies outside the screen";
                return false;
            }
            if (e.hasText && !e.rect.contains(e.text)) {
                error = at + ": the text rectangle of \"" + e.name + "\" leaves the element";
                return false;
            }
            if (!e.glyph.isEmpty() && !knownGlyph(e.glyph)) {
                error = at + ": unknown glyph " + e.glyph;
                return false;
            }
            if ((e.kind == u"icon" || e.kind == u"stripicon") && e.glyph.isEmpty()) {
                error = at + ": an icon needs a glyph";
                return false;
            }
        }
        for (const Decoration& d : s.decorations) {
            if (d.kind == u"art" && !knownArt(d.arg)) {
                error = where + ": unknown art " + d.arg;
                return false;
            }
            if (d.kind == u"glyph" && !knownGlyph(d.arg)) {
                error = where + ": unknown glyph " + d.arg;
                return false;
            }
        }
        for (const QString& j : s.joins)
            if (!seen.contains(j)) {
                error = where + ": join names unknown element " + j;
                return false;
            }
    }
    QStringList missing;
    for (const vx::skin::names::ScreenNames& sn : vx::skin::names::kAllScreens) {
        const QString file = QString::fromUtf8(sn.file);
        const Screen* s = byFile.value(file);
        if (!s) {
            missing << file + " (not described)";
            continue;
        }
        QSet<QString> names;
        for (const Element& e : s->elements) names.insert(e.name);
        for (const char* n : sn.elements)
            if (!names.contains(QString::fromUtf8(n))) missing << file + ": \"" + QString::fromUtf8(n) + "\"";
    }
    if (!missing.isEmpty()) {
        error = "the descriptions lack:\n  " + missing.join("\n  ");
        if (!partial) return false;
        std::fprintf(stderr, "skingen: warning: %s\n", qPrintable(error));
    }
    return true;
}

QString entryFor(const Element& e) {
    QString v = e.name + u',' + e.kind + u',';
    if (e.once) v += QStringLiteral("ONCE,");
    v += QStringLiteral("%1,%2,%3,%4").arg(e.rect.x()).arg(e.rect.y()).arg(e.rect.width()).arg(e.rect.height());
    QRect text = e.hasText ? e.text : defaultTextRect(e);
    if (e.hasSkew) {
        v += QStringLiteral(",%1,%2").arg(e.skewLeft).arg(e.skewRight);
    } else if (text.isValid() && text != e.rect) {
        v += QStringLiteral(",%1,%2,%3,%4").arg(text.x()).arg(text.y()).arg(text.width()).arg(text.height());
    }
    return v;
}

// The written entry must parse back to the described rectangles.
bool checkEntry(const Element& e, const QString& value, QString& error) {
    const std::optional<vx::skin::ButtonPosEntry> p = vx::skin::parseButtonPos(value);
    if (!p) {
        error = "entry yields no button: " + value;
        return false;
    }
    const QRect r(p->left, p->top, p->right - p->left, p->bottom - p->top);
    QRect text = e.hasText ? e.text : defaultTextRect(e);
    if (!text.isValid() || e.hasSkew) text = e.rect;
    const QRect t(p->textLeft, p->textTop, p->textRight - p->textLeft, p->textBottom - p->textTop);
    if (p->name != e.name || r != e.rect || (!e.hasSkew && t != text) || p->once != e.once) {
        error = "entry does not read back as described: " + value;
        return false;
    }
    return true;
}

bool hasKeys(const Screen& s) {
    for (const Element& e : s.elements)
        if (e.kind == u"key" || e.kind == u"led") return true;
    return false;
}

bool build(const Screen& s, const QString& outDir, QString& error) {
    const QString iniPath = outDir + u'/' + s.file;
    const QFileInfo info(iniPath);
    QDir().mkpath(info.path());
    const QString base = info.completeBaseName();

    QImage background(s.size, QImage::Format_RGB32);
    {
        QPainter p(&background);
        drawFrame(p, s);
        for (const Decoration& d : s.decorations) drawDecoration(p, d, s);
    }
    const char* stateNames[] = {"normal", "over", "down", "disable"};
    for (int st = 0; st < 4; ++st) {
        QImage sheet = background.copy();
        {
            QPainter p(&sheet);
            for (const Element& e : s.elements)
                if (!(e.optional && (st == kNormal || st == kDisabled))) drawElement(p, e, State(st), s);
        }
        const QString name = QStringLiteral("%1_%2.bmp").arg(base, QLatin1String(stateNames[st]));
        if (!writeBmp24(sheet, info.path() + u'/' + name)) {
            error = "cannot write " + name;
            return false;
        }
    }
    // Hidden elements the program draws anyway come from the bare background.
    if (!writeBmp24(background, info.path() + u'/' + base + QStringLiteral("_hide.bmp"))) {
        error = "cannot write the hide sheet of " + s.file;
        return false;
    }
    const bool window = s.frame == u"window";
    if (window) {
        QImage mask(s.size, QImage::Format_RGB32);
        mask.fill(Qt::white);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(rounded(QRectF(0, 0, s.size.width(), s.size.height())));
        p.end();
        if (!writeBmp24(mask, info.path() + u'/' + base + QStringLiteral("_mask.bmp"))) {
            error = "cannot write the mask of " + s.file;
            return false;
        }
    }
    const bool keys = hasKeys(s);
    if (keys) {
        QImage cm(s.size, QImage::Format_RGB32);
        cm.fill(Qt::white);
        QPainter p(&cm);
        for (const Element& e : s.elements) drawColorMask(p, e, s);
        p.end();
        if (!writeBmp24(cm, info.path() + u'/' + base + QStringLiteral("_colormask.bmp"))) {
            error = "cannot write the colour mask of " + s.file;
            return false;
        }
    }

    QString ini;
    QTextStream out(&ini);
    out << "; Generated by skingen from " << QFileInfo(s.source).fileName()
        << ". Edit the description and rebuild; do not edit this file.\n";
    out << "[SCREEN]\n";
    out << "Normal=" << base << "_normal.bmp\n";
    out << "Over=" << base << "_over.bmp\n";
    out << "Down=" << base << "_down.bmp\n";
    out << "Disable=" << base << "_disable.bmp\n";
    out << "Hide=" << base << "_hide.bmp\n";
    if (window) out << "Mask=" << base << "_mask.bmp\n";
    if (keys) out << "ColorMask=" << base << "_colormask.bmp\n";
    out << "\n[BUTTONPOS]\n";
    // Keys are listed in the order of the keyboard's key map.
    QVector<const Element*> order;
    for (const Element& e : s.elements) order << &e;
    auto rank = [](const Element* e) {
        int i = 0;
        for (const char* k : vx::skin::names::d55_keyboard::kKeyMap) {
            if (e->name == QLatin1String(k)) return i;
            ++i;
        }
        return i;
    };
    if (keys) std::stable_sort(order.begin(), order.end(), [&](const Element* a, const Element* b) { return rank(a) < rank(b); });
    int n = 0;
    for (const Element* ep : order) {
        const Element& e = *ep;
        const QString value = entryFor(e);
        if (!checkEntry(e, value, error)) {
            error = QStringLiteral("%1:%2: ").arg(s.source).arg(e.line) + error;
            return false;
        }
        out << ++n << '=' << value << '\n';
    }
    out.flush();
    QFile f(iniPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ini.toUtf8()) < 0) {
        error = "cannot write " + s.file;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString screensDir, outDir, iconsDir;
    bool partial = false;  // design work: build what is described, warn about the rest
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--icons" && i + 1 < args.size()) iconsDir = args[++i];
        else if (args[i] == u"--screens" && i + 1 < args.size()) screensDir = args[++i];
        else if (args[i] == u"--out" && i + 1 < args.size()) outDir = args[++i];
        else if (args[i] == u"--partial") partial = true;
        else return fail("usage: skingen --screens DIR --out DIR | --icons DIR");
    }
    if (!iconsDir.isEmpty()) {
        QString error;
        if (!writeDesktopIcons(iconsDir, error)) return fail(error);
        return 0;
    }
    if (screensDir.isEmpty() || outDir.isEmpty()) return fail("usage: skingen --screens DIR --out DIR");

    QVector<Screen> screens;
    const QStringList files = QDir(screensDir).entryList({QStringLiteral("*.screen")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) return fail("no *.screen files in " + screensDir);
    for (const QString& name : files) {
        QFile f(screensDir + u'/' + name);
        if (!f.open(QIODevice::ReadOnly)) return fail("cannot read " + name);
        QString error;
        if (!parseScreens(QString::fromUtf8(f.readAll()), name, screens, error)) return fail(error);
    }
    QString error;
    if (!validate(screens, partial, error)) return fail(error);
    QDir().mkpath(outDir);
    for (const Screen& s : screens)
        if (!build(s, outDir, error)) return fail(error);
    if (!writePictures(outDir, error)) return fail(error);
    std::printf("skingen: %d skin files written to %s\n", int(screens.size()), qPrintable(outDir));
    return 0;
}
