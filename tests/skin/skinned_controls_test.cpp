// Skinned scroll bars, skinned popup menus and centred edits.
#include "skin/center_edit.h"
#include "skin/scroll_bar.h"
#include "skin/skinned_menu.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

using namespace vx::skin;

// Checks the geometry with exact pixels on an 18 by 200 bar. The two 18 pixel arrows leave 200 -
// 36 = 164 for the track. Five positions fit in a page of 10, so the thumb takes the whole track
// and the track part above it is empty.
TEST(ScrollBarGeometry, ThumbFillsTheTrackWhenEverythingFits) {
    const QRect bar(0, 0, 18, 200);
    const ScrollBarLayout few = layoutScrollBar(bar, true, 18, ScrollInfo{0, 4, 10, 0, 0});
    EXPECT_EQ(few.trackLength, 164);
    EXPECT_EQ(few.thumbLength, few.trackLength);
    EXPECT_EQ(few.parts[kPartThumb], QRect(0, 18, 18, 164));
    EXPECT_TRUE(few.parts[kPartTrack1].isEmpty());
    // 100 positions, 10 a page, scrolled to the end.
    const ScrollBarLayout many = layoutScrollBar(bar, true, 18, ScrollInfo{0, 99, 10, 90, 90});
    // Integer division: 1640 / 100 gives a thumb of 16 pixels.
    EXPECT_EQ(many.thumbLength, 164 * 10 / 100);
    // At the last position the thumb starts at 18 + 164 - 16 = 166. QRect::bottom() is the last
    // row inside the rectangle, hence 181 and not 182.
    EXPECT_EQ(many.parts[kPartThumb].bottom(), 181);  // touches the lower arrow
    EXPECT_EQ(many.parts[kPartArrow2], QRect(0, 182, 18, 18));
    EXPECT_EQ(hitTestScrollBar(many, bar, QPoint(5, 5)), kPartArrow1);
    EXPECT_EQ(hitTestScrollBar(many, bar, QPoint(5, 190)), kPartArrow2);
    EXPECT_EQ(hitTestScrollBar(many, bar, QPoint(5, 40)), kPartTrack1);
    // Row 175 lies within the thumb's rows 166 to 181, while row 40 above is still track. The next
    // point has x = 30, outside the 18 pixel wide bar, so it hits no part.
    EXPECT_EQ(hitTestScrollBar(many, bar, QPoint(5, 175)), kPartThumb);
    EXPECT_EQ(hitTestScrollBar(many, bar, QPoint(30, 40)), kPartNone);
}

// The drag is measured from the press at 20. The thumb can travel 164 - 16 = 148 pixels over
// positions 0 to 90, as the last page starts at 99 - 10 + 1 = 90. The last argument is the
// position that comes back when the pointer strays too far.
TEST(ScrollBarGeometry, ThumbDragSnapsBackFarFromTheBar) {
    const QRect bar(0, 0, 18, 200);
    const ScrollInfo info{0, 99, 10, 0, 0};
    const ScrollBarLayout l = layoutScrollBar(bar, true, 18, info);
    const int travel = l.trackLength - l.thumbLength;
    // Half the travel is 74 pixels, and 74 * 90 / 148 = 45.
    EXPECT_EQ(thumbDragPosition(info, l, bar, true, QPoint(9, 20 + travel / 2), 20, 0), 45);
    // The pointer is 40 pixels below the press, which would give a position above 0, so the 0
    // shows the snap back.
    EXPECT_EQ(thumbDragPosition(info, l, bar, true, QPoint(17 + 121, 60), 20, 0), 0);  // more than 120 aside
    EXPECT_EQ(thumbDragPosition(info, l, bar, true, QPoint(9 + 115, 20 + travel), 20, 0), 90);
    EXPECT_EQ(thumbDragPosition(info, l, bar, true, QPoint(9, 229), 20, 0), 90);        // clamped to the last page
    // Row 229 is 30 past the bar's last row, 199, and still drags; row 235 is 36 past it and gives
    // back the 7 passed in.
    EXPECT_EQ(thumbDragPosition(info, l, bar, true, QPoint(9, 235), 20, 7), 7);         // 30 beyond the end: back
}

// The state and pointer input before one update, then the hot part, pressed part and look expected
// after it.
struct LookCase {
    int pressedBefore, hit;
    bool down, press;
    int hot, pressed, look;
};

TEST(ScrollBarLook, HotPressedAndLook) {
    const LookCase cases[] = {
        {kPartNone, kPartArrow1, false, false, kPartArrow1, kPartNone, 1},  // hover
        {kPartNone, kPartArrow1, true, true, kPartArrow1, kPartArrow1, 2},  // press
        {kPartArrow1, kPartTrack1, true, false, kPartTrack1, kPartArrow1, 0},  // held, moved off
        {kPartArrow1, kPartNone, true, false, kPartNone, kPartArrow1, 0},
    };
    // A pressed arrow stays pressed while the held pointer is elsewhere, but its look falls back
    // to 0. Look 2 needs the pointer on the part that was pressed.
    for (const LookCase& c : cases) {
        ScrollLook s;
        s.pressed = c.pressedBefore;
        updateScrollLook(s, c.hit, c.press ? ScrollPointerEvent::Press : ScrollPointerEvent::Move, c.down);
        EXPECT_EQ(s.hot, c.hot);
        EXPECT_EQ(s.pressed, c.pressed);
        EXPECT_EQ(s.look, c.look);
    }
    // Leaving with the button up also ends the press, so no part stays pressed once the pointer is
    // gone.
    ScrollLook s{kPartThumb, kPartThumb, 2};
    EXPECT_TRUE(updateScrollLook(s, kPartThumb, ScrollPointerEvent::Leave, false));
    EXPECT_EQ(s.pressed, kPartNone);
    EXPECT_EQ(s.look, 0);
}

namespace {

// Writes a plain dark bitmap into the test's temporary folder and returns its path. A second call
// with the same name replaces the first file.
QString writeSprite(QTemporaryDir& dir, int w, int h, const char* name = "ScrollBar.bmp") {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(20, 20, 20));
    const QString path = dir.filePath(name);
    img.save(path, "BMP");
    return path;
}

}  // namespace

// Each refused file breaks one condition: 36 rows are too few, 143 columns are one short, and the
// PNG has the right size but the wrong format.
TEST(ScrollBarSprite, MustBeABitmapOfAtLeast144By54) {
    QTemporaryDir dir;
    EXPECT_TRUE(loadScrollBarSprite(writeSprite(dir, 144, 36, "low.bmp")).isNull());
    EXPECT_TRUE(loadScrollBarSprite(writeSprite(dir, 143, 54, "narrow.bmp")).isNull());
    const QString png = dir.filePath("sprite.png");
    QImage(144, 54, QImage::Format_RGB32).save(png, "PNG");
    EXPECT_TRUE(loadScrollBarSprite(png).isNull());
    EXPECT_FALSE(loadScrollBarSprite(writeSprite(dir, 144, 54)).isNull());
}

TEST(ScrollBarWidget, ArrowsStepAndHoldingRepeats) {
    QTemporaryDir dir;
    setScrollBarSprite(writeSprite(dir, 144, 54));
    QListWidget list;
    for (int i = 0; i < 100; ++i) list.addItem(QString::number(i));
    list.resize(200, 200);
    ASSERT_TRUE(skinListBoxScrollBars(&list));
    EXPECT_FALSE(skinListBoxScrollBars(&list));  // only once
    EXPECT_EQ(skinnedListBoxCount(), 1);
    list.show();
    QCoreApplication::processEvents();
    auto* bar = qobject_cast<SkinScrollBar*>(list.verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    // setValue() clamps to the range, so the steps below need a maximum above 10.
    ASSERT_GT(bar->maximum(), 10);
    bar->setValue(10);
    const QPoint up(bar->width() / 2, 5);
    QTest::mousePress(bar, Qt::LeftButton, {}, up);
    EXPECT_EQ(bar->value(), 9);
    EXPECT_EQ(bar->look().look, 2);
    EXPECT_TRUE(bar->repeating());
    // Calling the tick directly keeps the test independent of the timer's real delay.
    bar->repeatTick();  // the repeat timer fires while the button is held
    EXPECT_EQ(bar->value(), 8);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, up);
    EXPECT_FALSE(bar->repeating());
    // A tick that comes after the release must not scroll, so the value stays at 8.
    bar->repeatTick();
    EXPECT_EQ(bar->value(), 8);
    // The track below the thumb pages down.
    const QPoint track(bar->width() / 2, bar->height() - 25);
    QTest::mousePress(bar, Qt::LeftButton, {}, track);
    EXPECT_EQ(bar->value(), 8 + bar->pageStep());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, track);
    // The count is shared by all list boxes, so a list left skinned would upset any test that
    // expects an exact number.
    removeListBoxScrollBars(&list);
    EXPECT_EQ(skinnedListBoxCount(), 0);
    EXPECT_EQ(qobject_cast<SkinScrollBar*>(list.verticalScrollBar()), nullptr);
}

TEST(SkinnedMenus, InstalledStyleDrawsEveryMenuAndTheMinimumWidthIsUsedOnce) {
    // Percentages scale to 255 and round to nearest: 87 gives 221.85, so 222, and 50 gives 127.5,
    // so 128.
    EXPECT_EQ(opacityFromPercent(87), 222);
    EXPECT_EQ(opacityFromPercent(50), 128);
    // The width grows by 43. The height is raised to at least 18 rather than padded, since 24
    // stays 24 in the next case, where the minimum width of 200 also wins over 143.
    EXPECT_EQ(skinnedMenuItemSize(QSize(100, 12), false, 0), QSize(143, 18));
    EXPECT_EQ(skinnedMenuItemSize(QSize(100, 24), false, 200), QSize(200, 24));
    EXPECT_EQ(skinnedMenuItemSize(QSize(100, 12), true, 0).height(), 8);

    // A picture that cannot be loaded makes the installation fail as a whole and leaves nothing
    // installed.
    MenuStyle bad;
    bad.checkPicture = "/nonexistent/check.bmp";
    EXPECT_FALSE(installSkinnedMenus(bad));
    EXPECT_FALSE(skinnedMenusInstalled());

    ASSERT_TRUE(installSkinnedMenus(MenuStyle{}));
    EXPECT_TRUE(skinnedMenusInstalled());
    QMenu menu;
    menu.addAction("First");
    menu.addSeparator();
    menu.addAction("Second")->setEnabled(false);
    // Makes Qt finish the menu's style set-up now, so the style can be checked before the menu is
    // shown.
    menu.ensurePolished();
    EXPECT_NE(qobject_cast<SkinnedMenuStyle*>(menu.style()), nullptr);

    setMenuMinimumWidth(300);
    menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_GE(menu.width(), 300);
    EXPECT_EQ(skinnedMenuLevels(), 1);
    menu.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(pendingMenuMinimumWidth(), 0);
    EXPECT_EQ(skinnedMenuLevels(), 0);
    menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_LT(menu.width(), 300);  // the minimum width was for one popup only
    menu.hide();

    uninstallSkinnedMenus();
    EXPECT_FALSE(skinnedMenusInstalled());
    // The menu was created while the style was installed, so this shows that uninstalling reaches
    // existing menus too.
    EXPECT_EQ(qobject_cast<SkinnedMenuStyle*>(menu.style()), nullptr);
}

// The parents are declared before the edits, so the edits are destroyed first and leave their
// parent before it could delete them.
TEST(CenterEdit, TextStaysCentredWhileEditingAndAfterReparenting) {
    QWidget a, b;
    CenterEdit edit(&a);
    CenterEdit tnt(QStringLiteral("x"), &a);
    // The mask drops the vertical bits, which QLineEdit's alignment also carries.
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(tnt.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    a.show();
    QTest::keyClicks(&edit, "123");
    EXPECT_EQ(edit.text(), QStringLiteral("123"));
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    edit.setAlignment(Qt::AlignLeft);  // something resets it...
    edit.setParent(&b);                // ...and the control is re-created elsewhere
    b.show();
    // setParent() hides a widget, so it has to be shown again. The centring must be back by the
    // time this has run.
    edit.show();
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}
