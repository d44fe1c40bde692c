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
using Initial = QHash<const TSkinButton*, std::pair<bool, bool>>;

Initial Capture(const TSkin& skin) {
    Initial i;
    for (const auto& b : skin.Buttons) i.insert(b.get(), {b->Checked, b->Enabled});
    return i;
}

void SetLook(TSkin& skin, const Initial& initial, Look look) {
    for (const auto& bp : skin.Buttons) {
        TSkinButton* b = bp.get();
        b->Checked = initial.value(b).first;
        b->Enabled = initial.value(b).second;
        b->ClearPointerState();
        const bool clickable = b->Kind != ButtonKind::Picture;
        switch (look) {
        case Look::Normal:
            break;
        case Look::Over:
            b->Main.Hover = clickable;
            b->UpPart.Hover = b->DownPart.Hover = b->ThumbPart.Hover = clickable;
            break;
        case Look::Down:
            b->Main.Hover = b->Main.Pressed = clickable;
            b->UpPart.Hover = b->UpPart.Pressed = clickable;
            break;
        case Look::Checked:
            if (b->Kind == ButtonKind::Check || b->Kind == ButtonKind::Tinted) b->Checked = true;
            break;
        case Look::Disabled:
            if (b->Kind != ButtonKind::Picture) b->Enabled = false;
            break;
        }
    }
    skin.RedrawAll();
}

QString Slug(const QString& file) {
    QString s = file;
    s.replace(u'/', u'_');
    s.replace(u'\\', u'_');
    if (s.endsWith(QLatin1String(".ini"))) s.chop(4);
    return s;
}

QImage NamesOverlay(const TSkin& skin) {
    QImage img = skin.NormalSheet().convertToFormat(QImage::Format_RGB32);
    QPainter p(&img);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(9);
    p.setFont(f);
    static const QColor colours[] = {QColor(255, 80, 80), QColor(80, 200, 255), QColor(255, 200, 0),
                                     QColor(200, 120, 255), QColor(80, 255, 160)};
    int i = 0;
    for (const auto& b : skin.Buttons) {
        const QColor c = colours[i++ % 5];
        p.setPen(c);
        p.setBrush(Qt::NoBrush);
        p.drawRect(b->FileRect.toQRect().adjusted(0, 0, -1, -1));
        p.drawText(b->FileRect.toQRect().adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, b->Name);
    }
    return img;
}

struct Loaded {
    std::unique_ptr<QWidget> parent;
    std::unique_ptr<TSkin> skin;
    Initial initial;
};

Loaded Load(const QString& skins, const QString& file) {
    Loaded l;
    l.parent = std::make_unique<QWidget>();
    l.skin = TSkin::Create(skins, file, l.parent.get(), nullptr);
    if (l.skin) {
        skinview::ApplyPreview(*l.skin, file, skins);
        l.initial = Capture(*l.skin);
    }
    return l;
}

bool Save(const QImage& img, const QString& path) {
    if (img.save(path)) return true;
    std::fprintf(stderr, "skinview: cannot write %s\n", qPrintable(path));
    return false;
}

// The main window with a device page at "Page Pos" and, for the keyboard,
// the keyboard picture at the page's "Keyboard Pos".
bool Composite(const QString& skins, const QString& out, const QString& pageFile) {
    Loaded main = Load(skins, QString::fromLatin1(names::main_window::kFile));
    Loaded page = Load(skins, pageFile);
    if (!main.skin || !page.skin) return false;
    SetLook(*main.skin, main.initial, Look::Normal);
    SetLook(*page.skin, page.initial, Look::Normal);
    const bool keyboard = pageFile.startsWith(u"D55");
    const int pageIndex = pageFile.contains(u"performance") ? 0 : pageFile.contains(u"backlight") ? 1 : 2;
    for (int i = 0; i < 4; ++i) main.skin->SetChecked(QString::fromLatin1(names::main_window::kPages[i]), i == pageIndex);
    const TSkinButton* pos = main.skin->FindButton(names::main_window::kPagePos);
    QImage img = main.skin->Canvas.convertToFormat(QImage::Format_RGB32);
    QPainter p(&img);
    const QPoint origin = pos ? QPoint(pos->FileRect.left, pos->FileRect.top) : QPoint();
    p.drawImage(origin, page.skin->Canvas);
    if (keyboard) {
        Loaded kb = Load(skins, QString::fromLatin1(names::d55_keyboard::kFile));
        Loaded bl = Load(skins, QString::fromLatin1(names::d55_backlight::kFile));
        const TSkinButton* kpos = bl.skin ? bl.skin->FindButton(names::d55_backlight::kKeyboardPos) : nullptr;
        if (kb.skin && kpos) {
            SetLook(*kb.skin, kb.initial, Look::Normal);
            p.drawImage(origin + QPoint(kpos->FileRect.left, kpos->FileRect.top), kb.skin->Canvas);
        }
    }
    p.end();
    return Save(img, out + u'/' + QStringLiteral("composite_") + Slug(pageFile) + QStringLiteral(".png"));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString skins, out;
    QStringList files;
    bool withNames = false, composite = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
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
    int failures = 0;
    const struct {
        Look look;
        const char* name;
    } looks[] = {{Look::Normal, "normal"}, {Look::Over, "over"}, {Look::Down, "down"},
                 {Look::Checked, "checked"}, {Look::Disabled, "disabled"}};
    for (const QString& file : files) {
        Loaded l = Load(skins, file);
        if (!l.skin) {
            std::fprintf(stderr, "skinview: cannot load %s\n", qPrintable(file));
            ++failures;
            continue;
        }
        for (const auto& lk : looks) {
            SetLook(*l.skin, l.initial, lk.look);
            if (!Save(l.skin->Canvas, out + u'/' + Slug(file) + u'_' + QLatin1String(lk.name) + QStringLiteral(".png")))
                ++failures;
        }
        if (withNames && !Save(NamesOverlay(*l.skin), out + u'/' + Slug(file) + QStringLiteral("_names.png"))) ++failures;
    }
    if (composite) {
        for (const char* page : {names::r17_performance::kFile, names::r17_backlight::kFile,
                                 names::r17_assignment::kFile, names::d55_performance::kFile,
                                 names::d55_backlight::kFile, names::d55_assignment::kFile})
            if (!Composite(skins, out, QString::fromLatin1(page))) ++failures;
    }
    std::printf("skinview: %d file(s) rendered to %s%s\n", int(files.size()), qPrintable(out),
                failures ? " (with failures)" : "");
    return failures ? 1 : 0;
}
