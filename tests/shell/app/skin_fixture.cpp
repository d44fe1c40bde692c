/*
 * Writes the bitmaps and ini files of three skins into a temporary folder, using the program's own
 * file names and element lists, so the skins follow when those lists change. The constructor calls
 * writeSkin() once per skin; folder() is then ready to pass as the skins folder. The runtime
 * folder is separate and set for the whole process.
 */
#include "tests/shell/app/skin_fixture.h"

#include "skin/names/skin_names.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <span>

namespace vx::apptest {

namespace {

void writeSkin(const QString& folder, const QString& ini, const QString& stem, QSize size,
               std::span<const char* const> names) {
    QImage normal(size, QImage::Format_RGB32);
    normal.fill(QColor(30, 30, 40));
    normal.save(folder + stem + QStringLiteral("_normal.bmp"), "BMP");
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::black);
    mask.setPixel(0, 0, qRgb(255, 255, 255));  // the corner is cut away
    mask.save(folder + stem + QStringLiteral("_mask.bmp"), "BMP");
    QFile f(folder + ini);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&f);
    out << "[SCREEN]\nNormal=" << stem << "_normal.bmp\nMask=" << stem << "_mask.bmp\n\n[BUTTONPOS]\n";
    int i = 0;
    for (const char* name : names) {
        // Six columns, 64 by 30 apart, for buttons of 60 by 26, so none overlap. For i = 7 the
        // line reads "8=name,b 74,40,60,26".
        const int x = 10 + (i % 6) * 64, y = 10 + (i / 6) * 30;
        out << (i + 1) << '=' << name << ",b " << x << ',' << y << ",60,26\n";
        ++i;
    }
}

}  // namespace

SkinFixture::SkinFixture() {
    namespace n = vx::skin::names;
    writeSkin(folder(), QLatin1String(n::main_window::kFile), QStringLiteral("main"), QSize(400, 300),
              n::main_window::kElements);
    writeSkin(folder(), QLatin1String(n::message::kFile), QStringLiteral("msg"), QSize(400, 200),
              n::message::kElements);
    writeSkin(folder(), QLatin1String(n::message_hint::kFile), QStringLiteral("hint"), QSize(400, 200),
              n::message_hint::kElements);
}

void SkinFixture::privateRuntimeDir() {
    // Static: one folder for the whole process, which later calls set again.
    static QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
}

}  // namespace vx::apptest
