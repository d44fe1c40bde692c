// The generated default skin set: every skin file loads, has every element
// the program looks up, and its parts fit together (pages in the page area,
// the keyboard picture in its place, pictures the size of their frames,
// thumbs that fit the sliders).
#include "skin/format/image_decode.h"
#include "skin/image_utils.h"
#include "skin/names/skin_names.h"
#include "skin/scroll_bar.h"
#include "skin/skin.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>

using namespace vx::skin;
namespace n = vx::skin::names;

namespace {

const QString kSkins = QStringLiteral(VX_SKINS_DIR);

struct Loaded {
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
    std::unique_ptr<TSkin> skin;
};

Loaded Load(const char* file) {
    Loaded l;
    l.skin = TSkin::Create(kSkins, QString::fromUtf8(file), l.parent.get(), nullptr);
    return l;
}

QString KindOf(const TSkinButton& b) { return b.Flags.section(u',', 0, 0).trimmed(); }

}  // namespace

TEST(DefaultSet, EveryScreenLoadsWithEveryElementTheProgramLooksUp) {
    for (const n::ScreenNames& screen : n::kAllScreens) {
        Loaded l = Load(screen.file);
        ASSERT_NE(l.skin, nullptr) << screen.file;
        const TSkin& s = *l.skin;
        for (const QImage* sheet : {&s.OverSheet(), &s.DownSheet(), &s.DisableSheet(), &s.HideSheet()}) {
            ASSERT_FALSE(sheet->isNull()) << screen.file;
            EXPECT_EQ(sheet->size(), s.NormalSheet().size()) << screen.file;
        }
        for (const char* name : screen.elements) {
            const TSkinButton* b = s.FindButton(QString::fromUtf8(name));
            ASSERT_NE(b, nullptr) << screen.file << ": " << name;
            EXPECT_TRUE(SkinRect({0, 0, s.Canvas.width(), s.Canvas.height()}).intersected(b->FileRect) == b->FileRect)
                << screen.file << ": " << name << " lies outside the screen";
        }
        for (const auto& b : s.Buttons) {
            int same = 0;
            for (const auto& o : s.Buttons) same += o->Name == b->Name;
            EXPECT_EQ(same, 1) << screen.file << ": " << b->Name.toStdString() << " twice";
        }
    }
}

TEST(DefaultSet, WindowsAreShapedAndKeyboardsHaveTheirKeys) {
    for (const char* file : {n::main_window::kFile, n::message::kFile, n::macro_manager::kFile}) {
        Loaded l = Load(file);
        ASSERT_NE(l.skin, nullptr);
        const QImage mask = LoadSkinSheet(l.skin->MaskPath);
        ASSERT_FALSE(mask.isNull()) << file;
        const QRegion shape = RegionFromMask(mask, Rgb(255, 255, 255));
        EXPECT_FALSE(shape.contains(QPoint(0, 0))) << file;  // rounded corner cut away
        EXPECT_TRUE(shape.contains(QPoint(mask.width() / 2, mask.height() / 2))) << file;
    }
    for (const char* file : {n::d55_keyboard::kFile, n::d55_keyboard::kFileUK}) {
        Loaded l = Load(file);
        ASSERT_NE(l.skin, nullptr);
        EXPECT_FALSE(l.skin->ColorMaskSheet().isNull());
        // Every key position plus the Enter key's second part; keys the
        // layout lacks are tiny invisible elements.
        int keys = 0, ghosts = 0, leds = 0;
        for (const auto& b : l.skin->Buttons) {
            keys += KindOf(*b) == u"key";
            ghosts += KindOf(*b) == u"ghost";
            leds += KindOf(*b) == u"led";
        }
        EXPECT_EQ(keys + ghosts, int(n::d55_keyboard::kKeyCount) + 1) << file;
        EXPECT_LE(ghosts, 3) << file;
        EXPECT_EQ(leds, 4) << file;
        // The keys a layout has sit in key-map order in the file, and their
        // faces take the program's colours.
        TSkin& s = *l.skin;
        TSkinButton* esc = s.FindButton("KEY_ESC");
        ASSERT_NE(esc, nullptr);
        s.SetTinted("KEY_ESC", 255);
        s.SetTint("KEY_ESC", Rgb(255, 0, 0), 255, true);
        const int cx = esc->FileRect.left + esc->FileRect.width() / 2;
        const int cy = esc->FileRect.top + esc->FileRect.height() / 2 - 2;
        EXPECT_EQ(s.Canvas.pixelColor(cx, cy), QColor(254, 0, 0)) << file;
        EXPECT_NE(s.Canvas.pixelColor(esc->FileRect.left + 2, esc->FileRect.bottom - 2), QColor(254, 0, 0)) << file;
    }
}

TEST(DefaultSet, PagesFitThePageAreaAndLeaveTheKeyboardFree) {
    Loaded main = Load(n::main_window::kFile);
    ASSERT_NE(main.skin, nullptr);
    const TSkinButton* pagePos = main.skin->FindButton(n::main_window::kPagePos);
    ASSERT_NE(pagePos, nullptr);
    Loaded backlight = Load(n::d55_backlight::kFile);
    ASSERT_NE(backlight.skin, nullptr);
    const SkinRect keyboard = backlight.skin->FindButton(n::d55_backlight::kKeyboardPos)->FileRect;
    for (const char* kb : {n::d55_keyboard::kFile, n::d55_keyboard::kFileUK}) {
        Loaded k = Load(kb);
        ASSERT_NE(k.skin, nullptr);
        EXPECT_EQ(k.skin->Canvas.size(), QSize(keyboard.width(), keyboard.height())) << kb;
    }
    for (const char* page : {n::r17_performance::kFile, n::r17_backlight::kFile, n::r17_assignment::kFile,
                             n::d55_performance::kFile, n::d55_backlight::kFile, n::d55_assignment::kFile}) {
        Loaded l = Load(page);
        ASSERT_NE(l.skin, nullptr) << page;
        EXPECT_EQ(l.skin->Canvas.size(), QSize(pagePos->FileRect.width(), pagePos->FileRect.height())) << page;
        if (QByteArray(page).startsWith("D55"))
            for (const auto& b : l.skin->Buttons)
                if (b->Name != QLatin1String(n::d55_backlight::kKeyboardPos)) {
                    EXPECT_TRUE(b->FileRect.intersected(keyboard).isEmpty())
                        << page << ": " << b->Name.toStdString() << " lies under the keyboard picture";
                }
    }
}

TEST(DefaultSet, PicturesLoadAndMatchTheirFrames) {
    for (const char* pic : n::pictures::kAll) {
        const QString path = kSkins + u'/' + QString::fromUtf8(pic);
        ASSERT_TRUE(QFile::exists(path)) << pic;
        if (QByteArray(pic).endsWith(".ico")) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray head = f.read(6);
            EXPECT_EQ(head.left(4), QByteArray("\0\0\1\0", 4)) << pic;
            EXPECT_GE(uint8_t(head[4]), 1) << pic;
            continue;
        }
        EXPECT_FALSE(LoadSkinSheet(path).isNull()) << pic;
    }
    EXPECT_FALSE(LoadScrollBarSprite(kSkins + u'/' + QString::fromLatin1(n::pictures::kScrollBar)).isNull());

    Loaded main = Load(n::main_window::kFile);
    const TSkinButton* image = main.skin->FindButton(n::main_window::kDeviceImage);
    for (const char* pic : {n::pictures::kDeviceImageR17, n::pictures::kDeviceImageD55})
        EXPECT_EQ(LoadSkinSheet(kSkins + u'/' + QString::fromLatin1(pic)).size(),
                  QSize(image->FileRect.width(), image->FileRect.height()));
    Loaded backlight = Load(n::d55_backlight::kFile);
    const TSkinButton* change = backlight.skin->FindButton(n::d55_backlight::kColorChange);
    for (const char* pic : {n::pictures::kColorChangeNormal, n::pictures::kColorChangeDisable, n::pictures::kTwoColorDown})
        EXPECT_EQ(LoadSkinSheet(kSkins + u'/' + QString::fromLatin1(pic)).size(),
                  QSize(change->FileRect.width(), change->FileRect.height()));
    for (const char* file : {n::macro_manager::kFile, n::macro_insert::kFile, n::macro_insert_delay::kFile}) {
        Loaded l = Load(file);
        const TSkinButton* edit = l.skin->FindButton("Edit_Fixed_Delay");
        EXPECT_EQ(LoadSkinSheet(kSkins + u'/' + QString::fromLatin1(n::pictures::kMacroDelayEdit)).size(),
                  QSize(edit->FileRect.width(), edit->FileRect.height()))
            << file;
    }
}

TEST(DefaultSet, EverySliderOfTheSetGetsAThumb) {
    for (const n::ScreenNames& screen : n::kAllScreens) {
        Loaded l = Load(screen.file);
        ASSERT_NE(l.skin, nullptr);
        for (const auto& b : l.skin->Buttons) {
            if (KindOf(*b) != u"slider") continue;
            l.skin->SetupSlider(b->Name, 0, 10, 5, false, true, false);
            EXPECT_TRUE(b->ThumbMode) << screen.file << ": " << b->Name.toStdString();
            EXPECT_FALSE(b->ThumbPart.Rect.isEmpty()) << screen.file << ": " << b->Name.toStdString();
        }
    }
}
