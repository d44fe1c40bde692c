// skinview — renders skin files to PNG for design review and bug reports.
//
//   skinview --skins DIR --out DIR [--file NAME ...] [--names] [--composite]
//
// For every skin file (all of the default set unless --file names some) it
// writes one PNG per state: normal, over (every element under the pointer),
// down (every element pressed), checked and disabled — with sample captions,
// slider positions, colours and pictures filled in as the windows would.
// --names adds a PNG with every element's rectangle and name. --composite
// also renders the main window with each device page (and the keyboard
// picture) in place.
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "skin/skin_env.h"
#include "tools/skinview/preview.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QPainter>
#include <QWidget>

#include <cstdio>

using namespace vx::skin;

namespace {

enum class Look { Normal, Over, Down, Checked, Disabled };

// Check and enable states as the preview set them up: the "normal" look.
using Initial = QHash<const SkinButton*, std::pair<bool, bool>>;

// Must run after the preview is applied and before the first setLook, which changes these same
// flags. The keys are plain pointers into skin.buttons, so the result is usable only while those
// buttons exist.
Initial capture(const Skin& skin) {
    Initial i;
    for (const auto& b : skin.buttons) i.insert(b.get(), {b->checked, b->enabled});
    return i;
}

// Puts every button back to its initial state before applying the look, so looks do not add up and
// can be rendered in any order. A button missing from `initial` would come out unchecked and
// disabled, since value() then returns a pair of false. The redraw at the end is needed because
// callers take skin.canvas right afterwards.
void setLook(Skin& skin, const Initial& initial, Look look) {
    for (const auto& bp : skin.buttons) {
        SkinButton* b = bp.get();
        b->checked = initial.value(b).first;
        b->enabled = initial.value(b).second;
        b->clearPointerState();
        const bool clickable = b->kind != ButtonKind::Picture;
        switch (look) {
        case Look::Normal:
            break;
        case Look::Over:
            b->main.hover = clickable;
            b->upPart.hover = b->downPart.hover = b->thumbPart.hover = clickable;
            break;
        case Look::Down:
            // Only the main part and upPart are pressed here; downPart and thumbPart keep what
            // clearPointerState left them.
            b->main.hover = b->main.pressed = clickable;
            b->upPart.hover = b->upPart.pressed = clickable;
            break;
        case Look::Checked:
            // Other kinds keep their initial check state, so they look the same here as in the
            // normal picture.
            if (b->kind == ButtonKind::Check || b->kind == ButtonKind::Tinted) b->checked = true;
            break;
        case Look::Disabled:
            if (b->kind != ButtonKind::Picture) b->enabled = false;
            break;
        }
    }
    skin.redrawAll();
}

// Flattens a skin path into one file name part, so that all PNGs land directly in the output
// folder: "A/b.ini" becomes "A_b". The suffix test is case-sensitive.
QString slug(const QString& file) {
    QString s = file;
    s.replace(u'/', u'_');
    s.replace(u'\\', u'_');
    if (s.endsWith(QLatin1String(".ini"))) s.chop(4);
    return s;
}

// Draws on a converted copy of the normal sheet rather than on the canvas, so the result does not
// depend on the look set last. The colours repeat after five elements to tell neighbours apart.
QImage namesOverlay(const Skin& skin) {
    QImage img = skin.normalSheet().convertToFormat(QImage::Format_RGB32);
    QPainter p(&img);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(9);
    p.setFont(f);
    static const QColor colours[] = {QColor(255, 80, 80), QColor(80, 200, 255), QColor(255, 200, 0),
                                     QColor(200, 120, 255), QColor(80, 255, 160)};
    int i = 0;
    for (const auto& b : skin.buttons) {
        const QColor c = colours[i++ % 5];
        p.setPen(c);
        p.setBrush(Qt::NoBrush);
        // A 1 pixel outline drawn by drawRect reaches one pixel beyond the given width and height,
        // so the rectangle is shrunk to stay inside the element.
        p.drawRect(b->fileRect.toQRect().adjusted(0, 0, -1, -1));
        // TextDontClip lets a name run past an element that is too small for it.
        p.drawText(b->fileRect.toQRect().adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, b->name);
    }
    return img;
}

// The member order matters: members are destroyed in reverse, so the skin goes before the parent
// widget it was created with, and `initial`, whose keys point at the skin's buttons, goes before
// the skin.
struct Loaded {
    std::unique_ptr<QWidget> parent;
    std::unique_ptr<Skin> skin;
    Initial initial;
};

// Returns a null `skin` when the file cannot be loaded, which callers must check before use. The
// states are captured after applyPreview so that "normal" includes the sample values.
Loaded load(const QString& skins, const QString& file) {
    Loaded l;
    l.parent = std::make_unique<QWidget>();
    l.skin = Skin::create(skins, file, l.parent.get(), nullptr);
    if (l.skin) {
        skinview::applyPreview(*l.skin, file, skins);
        l.initial = capture(*l.skin);
    }
    return l;
}

// QImage picks the format from the suffix of `path`. The folder has to exist already; main creates
// it before rendering.
bool save(const QImage& img, const QString& path) {
    if (img.save(path)) return true;
    std::fprintf(stderr, "skinview: cannot write %s\n", qPrintable(path));
    return false;
}

// The main window with a device page at "Page Pos" and, for the keyboard,
// the keyboard picture at the page's "Keyboard Pos".
bool compositePage(const QString& skins, const QString& out, const QString& pageFile) {
    Loaded main = load(skins, QString::fromLatin1(names::main_window::kFile));
    Loaded page = load(skins, pageFile);
    if (!main.skin || !page.skin) return false;
    setLook(*main.skin, main.initial, Look::Normal);
    setLook(*page.skin, page.initial, Look::Normal);
    const bool keyboard = pageFile.startsWith(u"D55");
    // Derived from the file name: performance gives 0, backlight 1 and anything else 2.
    const int pageIndex = pageFile.contains(u"performance") ? 0 : pageFile.contains(u"backlight") ? 1 : 2;
    // Has to come after setLook, which would restore the old check marks, and before the canvas is
    // copied. Index 3 is never selected, so the fourth page button always ends up unchecked.
    for (int i = 0; i < 4; ++i) main.skin->setChecked(QString::fromLatin1(names::main_window::kPages[i]), i == pageIndex);
    const SkinButton* pos = main.skin->findButton(names::main_window::kPagePos);
    QImage img = main.skin->canvas.convertToFormat(QImage::Format_RGB32);
    QPainter p(&img);
    // Without a position element the page is drawn at the top left corner.
    const QPoint origin = pos ? QPoint(pos->fileRect.left, pos->fileRect.top) : QPoint();
    p.drawImage(origin, page.skin->canvas);
    if (keyboard) {
        Loaded kb = load(skins, QString::fromLatin1(names::d55_keyboard::kFile));
        // The backlight skin is loaded only to look up the keyboard's position and is not drawn,
        // whichever keyboard page is being composed. That position is relative to the page, hence
        // the added origin. If either skin or the element is missing, the composite is saved
        // without the keyboard.
        Loaded bl = load(skins, QString::fromLatin1(names::d55_backlight::kFile));
        const SkinButton* kpos = bl.skin ? bl.skin->findButton(names::d55_backlight::kKeyboardPos) : nullptr;
        if (kb.skin && kpos) {
            setLook(*kb.skin, kb.initial, Look::Normal);
            p.drawImage(origin + QPoint(kpos->fileRect.left, kpos->fileRect.top), kb.skin->canvas);
        }
    }
    p.end();
    return save(img, out + u'/' + QStringLiteral("composite_") + slug(pageFile) + QStringLiteral(".png"));
}

}  // namespace

int main(int argc, char** argv) {
    // Has to happen before QApplication is constructed, because that is when Qt picks its platform
    // plugin. The offscreen default lets the tool run without a display, and a value set by the
    // user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString skins, out;
    QStringList files;
    bool withNames = false, composite = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option that takes a value matches only if another argument follows; a trailing
        // "--skins" therefore falls through to the usage message and exit code 2.
        if (args[i] == u"--skins" && i + 1 < args.size()) skins = args[++i];
        else if (args[i] == u"--out" && i + 1 < args.size()) out = args[++i];
        else if (args[i] == u"--file" && i + 1 < args.size()) files << args[++i];
        else if (args[i] == u"--names") withNames = true;
        else if (args[i] == u"--composite") composite = true;
        else {
            std::fprintf(stderr, "usage: skinview --skins DIR --out DIR [--file NAME ...] [--names] [--composite]\n");
            return 2;
        }
    }
    if (skins.isEmpty() || out.isEmpty()) {
        std::fprintf(stderr, "usage: skinview --skins DIR --out DIR [--file NAME ...] [--names] [--composite]\n");
        return 2;
    }
    if (files.isEmpty())
        for (const names::ScreenNames& s : names::kAllScreens) files << QString::fromUtf8(s.file);
    QDir().mkpath(out);
    // A file that fails is counted and the run goes on, so one broken skin does not hide the
    // others. Any failure turns the exit code into 1.
    int failures = 0;
    const struct {
        Look look;
        const char* name;
    } looks[] = {{Look::Normal, "normal"}, {Look::Over, "over"}, {Look::Down, "down"},
                 {Look::Checked, "checked"}, {Look::Disabled, "disabled"}};
    for (const QString& file : files) {
        Loaded l = load(skins, file);
        if (!l.skin) {
            std::fprintf(stderr, "skinview: cannot load %s\n", qPrintable(file));
            ++failures;
            continue;
        }
        for (const auto& lk : looks) {
            setLook(*l.skin, l.initial, lk.look);
            if (!save(l.skin->canvas, out + u'/' + slug(file) + u'_' + QLatin1String(lk.name) + QStringLiteral(".png")))
                ++failures;
        }
        if (withNames && !save(namesOverlay(*l.skin), out + u'/' + slug(file) + QStringLiteral("_names.png"))) ++failures;
    }
    if (composite) {
        // Composites cover these six pages whatever --file selected, and each call loads its skins
        // afresh, so nothing carries over from the looks rendered above.
        for (const char* page : {names::r17_performance::kFile, names::r17_backlight::kFile,
                                 names::r17_assignment::kFile, names::d55_performance::kFile,
                                 names::d55_backlight::kFile, names::d55_assignment::kFile})
            if (!compositePage(skins, out, QString::fromLatin1(page))) ++failures;
    }
    std::printf("skinview: %d file(s) rendered to %s%s\n", int(files.size()), qPrintable(out),
                failures ? " (with failures)" : "");
    return failures ? 1 : 0;
}
