/*
 * Builds a throwaway skin folder and stands in for the desktop, so engine tests run on known
 * pixels and a scripted cursor. The constructor points the shared skinEnv() hooks at the fixture's
 * own members, and changing `cursor`, `leftDown` or `foreground` changes what the engine sees
 * next. Files have to be written before create(), which hands the folder to Skin::create. As the
 * environment is shared, only one fixture can be live at a time.
 */
#include "tests/skin/skin_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace skintest {

using namespace vx::skin;

QColor pixelOf(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

SkinFixture::SkinFixture() : parent_(std::make_unique<QWidget>()) {
    parent_->resize(400, 300);
    SkinEnvironment& env = skinEnv();
    env.queryCursorPos = [this] { return cursor; };
    env.queryLeftButtonDown = [this] { return leftDown; };
    env.queryIsForeground = [this](QWidget*) { return foreground; };
    env.queryTopLevelAt = [this](QPoint) { return parent_.get(); };
    env.queryScreenRect = [] { return QRect(0, 0, 1280, 800); };
    env.balloonHint = nullptr;
    env.windowMoved = nullptr;
    env.skinHandlerDepth = 0;
}

// The hooks capture `this`, so they must not outlive the fixture. Hooks that a test installed
// itself are cleared here too.
SkinFixture::~SkinFixture() {
    SkinEnvironment& env = skinEnv();
    env.queryCursorPos = nullptr;
    env.queryLeftButtonDown = nullptr;
    env.queryIsForeground = nullptr;
    env.queryTopLevelAt = nullptr;
    env.queryScreenRect = nullptr;
    env.balloonHint = nullptr;
    env.windowMoved = nullptr;
}

void SkinFixture::writeImage(const QString& name, const QImage& img) {
    QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    const QString path = dir_.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    rgb.save(path, "BMP");
}

void SkinFixture::writeSheet(const QString& name, const QColor& colour, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    writeImage(name, img);
}

void SkinFixture::writeArrows() {
    const QStringList& names = Skin::arrowFileNames();
    for (int i = 0; i < 8; ++i) {
        const bool horizontalTrack = i < 4;  // up/down arrows are thumbs of horizontal sliders
        // Example: i = 5 gives a 10 x 6 image in the disabled colour (odd index), and dir = 2 puts
        // the key colour along its top row.
        const int w = horizontalTrack ? 6 : 10, h = horizontalTrack ? 10 : 6;
        QImage img(w, h, QImage::Format_RGB32);
        img.fill((i % 2) ? kThumbDisabled : kThumb);
        // The key colour where the engine samples it, and along that edge.
        const int dir = i / 2;
        for (int k = 0; k < (dir < 2 ? h : w); ++k) {
            if (dir == 0) img.setPixelColor(0, k, kKey);
            if (dir == 1) img.setPixelColor(w - 1, k, kKey);
            if (dir == 2) img.setPixelColor(k, 0, kKey);
            if (dir == 3) img.setPixelColor(k, h - 1, kKey);
        }
        writeImage(names[i], img);
    }
}

void SkinFixture::writeIni(const QStringList& entries, const QString& sheets, const QString& extraScreen) {
    QString ini = QStringLiteral("[SCREEN]\n");
    const struct {
        const char* key;
        QColor colour;
    } all[] = {{"Normal", kNormal}, {"Over", kOver}, {"Down", kDown}, {"Disable", kDisable}, {"Hide", kHide}};
    for (const auto& s : all) {
        // A state that is not listed gets neither a sheet file nor an INI key.
        if (!sheets.split(u' ').contains(QLatin1String(s.key))) continue;
        const QString file = QString::fromLatin1(s.key).toLower() + QStringLiteral(".bmp");
        writeSheet(file, s.colour);
        ini += QString::fromLatin1(s.key) + u'=' + file + u'\n';
    }
    // Lands inside [SCREEN] and must bring its own line end, or the next section header would be
    // glued to it.
    ini += extraScreen;
    ini += QStringLiteral("[BUTTONPOS]\n");
    int n = 0;
    for (const QString& e : entries) ini += QString::number(++n) + u'=' + e + u'\n';
    QFile f(dir_.filePath("skin.ini"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(ini.toUtf8());
}

std::unique_ptr<Skin> SkinFixture::create(SkinClickEvent onClick, int maxW, int maxH) {
    if (!onClick) {
        // A selection end passes a null button, hence the check before reading the name.
        onClick = [this](Skin*, SkinButton* b) {
            ++clicks;
            clicked << (b ? b->name : QStringLiteral("<none>"));
        };
    }
    return Skin::create(folder(), QStringLiteral("skin.ini"), parent_.get(), std::move(onClick), 0, 0, maxW, maxH);
}

}  // namespace skintest
