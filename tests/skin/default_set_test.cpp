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

// The folder comes from the build as a string literal, which QStringLiteral requires.
const QString kSkins = QStringLiteral(VX_SKINS_DIR);

// Keeps a skin together with the widget it was created on. Members are destroyed in reverse order,
// so the skin goes while its parent still exists; keep `parent` first.
struct Loaded {
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
    std::unique_ptr<Skin> skin;
};

// A failed load leaves `skin` null. Returning by value is fine for the skin's parent pointer,
// because moving the unique_ptr does not move the widget itself.
Loaded load(const char* file) {
    Loaded l;
    l.skin = Skin::create(kSkins, QString::fromUtf8(file), l.parent.get(), nullptr);
    return l;
}

// The kind of an element is the first comma-separated part of its flag text without outer blanks:
// "key,ONCE," gives "key".
QString kindOf(const SkinButton& b) { return b.flags.section(u',', 0, 0).trimmed(); }

}  // namespace

TEST(DefaultSet, EveryScreenLoadsWithEveryElementTheProgramLooksUp) {
    for (const n::ScreenNames& screen : n::kAllScreens) {
        Loaded l = load(screen.file);
        ASSERT_NE(l.skin, nullptr) << screen.file;
        const Skin& s = *l.skin;
        // The state sheets must have the size of the normal sheet, so that a position on one is
        // valid on all of them.
        for (const QImage* sheet : {&s.overSheet(), &s.downSheet(), &s.disableSheet(), &s.hideSheet()}) {
            ASSERT_FALSE(sheet->isNull()) << screen.file;
            EXPECT_EQ(sheet->size(), s.normalSheet().size()) << screen.file;
        }
        for (const char* name : screen.elements) {
            const SkinButton* b = s.findButton(QString::fromUtf8(name));
            ASSERT_NE(b, nullptr) << screen.file << ": " << name;
            // Cutting the element to the canvas must give it back unchanged. On a canvas 400 wide,
            // an element whose right edge is 410 would be cut to 400 and fail.
            EXPECT_TRUE(SkinRect({0, 0, s.canvas.width(), s.canvas.height()}).intersected(b->fileRect) == b->fileRect)
                << screen.file << ": " << name << " lies outside the screen";
        }
        for (const auto& b : s.buttons) {
            // Each name also meets itself in the inner loop, so a unique name counts 1 and a
            // duplicate at least 2. Lookups go by name and return one button, so a second one of
            // that name could not be told apart.
            int same = 0;
            for (const auto& o : s.buttons) same += o->name == b->name;
            EXPECT_EQ(same, 1) << screen.file << ": " << b->name.toStdString() << " twice";
        }
    }
}

TEST(DefaultSet, WindowsAreShapedAndKeyboardsHaveTheirKeys) {
    for (const char* file : {n::main_window::kFile, n::message::kFile, n::macro_manager::kFile}) {
        Loaded l = load(file);
        ASSERT_NE(l.skin, nullptr);
        const QImage mask = loadSkinSheet(l.skin->maskPath);
        ASSERT_FALSE(mask.isNull()) << file;
        // White separates the window from its outside. Checking a corner and the centre together
        // catches a mask of a single colour, which would give both points the same answer.
        const QRegion shape = regionFromMask(mask, rgb(255, 255, 255));
        EXPECT_FALSE(shape.contains(QPoint(0, 0))) << file;  // rounded corner cut away
        EXPECT_TRUE(shape.contains(QPoint(mask.width() / 2, mask.height() / 2))) << file;
    }
    for (const char* file : {n::d55_keyboard::kFile, n::d55_keyboard::kFileUK}) {
        Loaded l = load(file);
        ASSERT_NE(l.skin, nullptr);
        EXPECT_FALSE(l.skin->colorMaskSheet().isNull());
        // Every key position plus the Enter key's second part; keys the
        // layout lacks are tiny invisible elements.
        int keys = 0, ghosts = 0, leds = 0;
        for (const auto& b : l.skin->buttons) {
            keys += kindOf(*b) == u"key";
            ghosts += kindOf(*b) == u"ghost";
            leds += kindOf(*b) == u"led";
        }
        // A key missing from a layout must still be present as a ghost, so the sum is the same for
        // both layouts: with 2 ghosts there must be kKeyCount - 1 real keys.
        EXPECT_EQ(keys + ghosts, int(n::d55_keyboard::kKeyCount) + 1) << file;
        // Without this limit, a layout could replace any number of real keys by ghosts and still
        // reach the right sum.
        EXPECT_LE(ghosts, 3) << file;
        EXPECT_EQ(leds, 4) << file;
        // The keys a layout has sit in key-map order in the file, and their
        // faces take the program's colours.
        Skin& s = *l.skin;
        SkinButton* esc = s.findButton("KEY_ESC");
        ASSERT_NE(esc, nullptr);
        s.setTinted("KEY_ESC", 255);
        // Repaint::Now is needed because the canvas pixels are read directly below, with no event
        // loop run in between.
        s.setTint("KEY_ESC", rgb(255, 0, 0), 255, Repaint::Now);
        const int cx = esc->fileRect.left + esc->fileRect.width() / 2;
        const int cy = esc->fileRect.top + esc->fileRect.height() / 2 - 2;
        // The tint asks for red 255 but the canvas holds 254. The comparison is exact, so a change
        // to the blending arithmetic or to the face brightness of this key shows up here.
        EXPECT_EQ(s.canvas.pixelColor(cx, cy), QColor(254, 0, 0)) << file;
        // Near the lower left corner the tint must not apply in full, which shows that it follows
        // the key's face and not its whole rectangle.
        EXPECT_NE(s.canvas.pixelColor(esc->fileRect.left + 2, esc->fileRect.bottom - 2), QColor(254, 0, 0)) << file;
    }
}

TEST(DefaultSet, PagesFitThePageAreaAndLeaveTheKeyboardFree) {
    Loaded main = load(n::main_window::kFile);
    ASSERT_NE(main.skin, nullptr);
    const SkinButton* pagePos = main.skin->findButton(n::main_window::kPagePos);
    ASSERT_NE(pagePos, nullptr);
    Loaded backlight = load(n::d55_backlight::kFile);
    ASSERT_NE(backlight.skin, nullptr);
    // The rectangle is taken from the backlight page but applied to every D55 page below, so
    // moving it there means rearranging the other pages too.
    const SkinRect keyboard = backlight.skin->findButton(n::d55_backlight::kKeyboardPos)->fileRect;
    for (const char* kb : {n::d55_keyboard::kFile, n::d55_keyboard::kFileUK}) {
        Loaded k = load(kb);
        ASSERT_NE(k.skin, nullptr);
        // The keyboard skins must fill the reserved place exactly; a smaller canvas fails just
        // like a larger one.
        EXPECT_EQ(k.skin->canvas.size(), QSize(keyboard.width(), keyboard.height())) << kb;
    }
    for (const char* page : {n::r17_performance::kFile, n::r17_backlight::kFile, n::r17_assignment::kFile,
                             n::d55_performance::kFile, n::d55_backlight::kFile, n::d55_assignment::kFile}) {
        Loaded l = load(page);
        ASSERT_NE(l.skin, nullptr) << page;
        EXPECT_EQ(l.skin->canvas.size(), QSize(pagePos->fileRect.width(), pagePos->fileRect.height())) << page;
        // Only files whose names start with "D55" have to keep the keyboard area free. The
        // placeholder itself is exempt, as it would always overlap its own rectangle.
        if (QByteArray(page).startsWith("D55"))
            for (const auto& b : l.skin->buttons)
                if (b->name != QLatin1String(n::d55_backlight::kKeyboardPos)) {
                    EXPECT_TRUE(b->fileRect.intersected(keyboard).isEmpty())
                        << page << ": " << b->name.toStdString() << " lies under the keyboard picture";
                }
    }
}

TEST(DefaultSet, PicturesLoadAndMatchTheirFrames) {
    for (const char* pic : n::pictures::kAll) {
        const QString path = kSkins + u'/' + QString::fromUtf8(pic);
        ASSERT_TRUE(QFile::exists(path)) << pic;
        // Icons are checked by their header instead of being decoded: two zero bytes, the type 1
        // for an icon, then the number of images, which must be at least one.
        if (QByteArray(pic).endsWith(".ico")) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray head = f.read(6);
            // The length is given because the text contains zero bytes; without it the QByteArray
            // would end at the first one and be empty.
            EXPECT_EQ(head.left(4), QByteArray("\0\0\1\0", 4)) << pic;
            EXPECT_GE(uint8_t(head[4]), 1) << pic;
            continue;
        }
        EXPECT_FALSE(loadSkinSheet(path).isNull()) << pic;
    }
    EXPECT_FALSE(loadScrollBarSprite(kSkins + u'/' + QString::fromLatin1(n::pictures::kScrollBar)).isNull());

    Loaded main = load(n::main_window::kFile);
    const SkinButton* image = main.skin->findButton(n::main_window::kDeviceImage);
    // Both device pictures share one frame on the main window, so they must have the same size as
    // it and as each other.
    for (const char* pic : {n::pictures::kDeviceImageR17, n::pictures::kDeviceImageD55})
        EXPECT_EQ(loadSkinSheet(kSkins + u'/' + QString::fromLatin1(pic)).size(),
                  QSize(image->fileRect.width(), image->fileRect.height()));
    Loaded backlight = load(n::d55_backlight::kFile);
    const SkinButton* change = backlight.skin->findButton(n::d55_backlight::kColorChange);
    // These three pictures take turns in one frame, so resizing the frame means redrawing all of
    // them.
    for (const char* pic : {n::pictures::kColorChangeNormal, n::pictures::kColorChangeDisable, n::pictures::kTwoColorDown})
        EXPECT_EQ(loadSkinSheet(kSkins + u'/' + QString::fromLatin1(pic)).size(),
                  QSize(change->fileRect.width(), change->fileRect.height()));
    // One edit-field picture serves three screens, so the field must have the same size on each;
    // changing it on one screen breaks the others.
    for (const char* file : {n::macro_manager::kFile, n::macro_insert::kFile, n::macro_insert_delay::kFile}) {
        Loaded l = load(file);
        const SkinButton* edit = l.skin->findButton("Edit_Fixed_Delay");
        EXPECT_EQ(loadSkinSheet(kSkins + u'/' + QString::fromLatin1(n::pictures::kMacroDelayEdit)).size(),
                  QSize(edit->fileRect.width(), edit->fileRect.height()))
            << file;
    }
}

TEST(DefaultSet, EverySliderOfTheSetGetsAThumb) {
    for (const n::ScreenNames& screen : n::kAllScreens) {
        Loaded l = load(screen.file);
        ASSERT_NE(l.skin, nullptr);
        for (const auto& b : l.skin->buttons) {
            if (kindOf(*b) != u"slider") continue;
            // The thumb is examined only after setup with a range and a value; 5 lies in the
            // middle of 0 to 10, away from both ends.
            l.skin->setupSlider(b->name, 0, 10, 5);
            EXPECT_TRUE(b->thumbMode) << screen.file << ": " << b->name.toStdString();
            // Thumb mode alone is not enough: an empty part would leave the slider with nothing to
            // draw as its thumb.
            EXPECT_FALSE(b->thumbPart.rect.isEmpty()) << screen.file << ": " << b->name.toStdString();
        }
    }
}
