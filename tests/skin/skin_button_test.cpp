// One button: which sheet gives its look in each state, the skewed hit test
// and drawing, companions, and the caption layout of the SetText family.
#include "tests/skin/skin_fixture.h"

#include <gtest/gtest.h>

using namespace vx::skin;
using namespace skintest;

namespace {

// One row of the state table. The rows are filled by position, so the order of the flags must
// match the initialisers below; a new flag in the middle would silently shift the later ones.
struct LookCase {
    const char* what;
    bool visible, drawWhenHidden, checked, keepsLook, enabled, hover, pressed, noHoverLook, check;
    QColor expected;
};

class SheetChoice : public ::testing::TestWithParam<LookCase> {};

// Sets the state fields directly and calls draw() once, because setters such as setChecked redraw
// by themselves and would paint intermediate looks onto the canvas.
TEST_P(SheetChoice, PicksTheRightSheet) {
    const LookCase& c = GetParam();
    SkinFixture f;
    // Name, left, top, width, height: the button covers 10 to 29 both ways, so (20, 20) is well
    // inside it.
    f.writeIni({"B, 10,10,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    SkinButton* b = skin->findButton("B");
    // Start from a colour no sheet has, so "nothing copied" shows.
    skin->canvas.fill(QColor(1, 2, 3));
    b->visible = c.visible;
    b->drawWhenHidden = c.drawWhenHidden;
    b->checked = c.checked;
    b->checkedKeepsLook = c.keepsLook;
    b->enabled = c.enabled;
    b->main.hover = c.hover;
    b->main.pressed = c.pressed;
    b->noHoverLook = c.noHoverLook;
    if (c.check) b->kind = ButtonKind::Check;
    b->draw();
    EXPECT_EQ(pixelOf(skin->canvas, 20, 20), c.expected) << c.what;
}

// Must stay equal to the colour PicksTheRightSheet fills the canvas with, and different from the
// colour of every sheet.
const QColor kUntouched(1, 2, 3);

// Several rows set more flags than their name says, to pin down which state wins. Being hidden
// comes first, then checked unless the button keeps its look, then disabled, then pressed, then
// hover. The disabled row, for instance, also has hover and pressed set and still expects the
// Disable sheet.
INSTANTIATE_TEST_SUITE_P(
    States, SheetChoice,
    ::testing::Values(
        LookCase{"normal", true, false, false, false, true, false, false, false, false, kNormal},
        LookCase{"hover", true, false, false, false, true, true, false, false, false, kOver},
        LookCase{"pressed", true, false, false, false, true, true, true, false, false, kDown},
        LookCase{"disabled", true, false, false, false, false, true, true, false, false, kDisable},
        LookCase{"checked", true, false, true, false, true, false, false, false, false, kDown},
        LookCase{"checked wins over disabled", true, false, true, false, false, false, false, false, false, kDown},
        LookCase{"checked keeps look", true, false, true, true, true, true, false, false, false, kOver},
        LookCase{"check without hover look", true, false, false, false, true, true, false, true, true, kNormal},
        LookCase{"hidden is not drawn", false, false, false, false, true, true, false, false, false, kUntouched},
        LookCase{"hidden drawn from Hide", false, true, true, false, true, true, true, false, false, kHide}));

TEST(SheetChoice, AbsentSheetsCopyNothingOrFallBackToNormal) {
    SkinFixture f;
    // The second argument lists the sheets the INI names, so this skin has Normal and no other.
    f.writeIni({"B, 10,10,20,20"}, QStringLiteral("Normal"));
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    SkinButton* b = skin->findButton("B");
    skin->canvas.fill(kUntouched);
    b->main.hover = true;
    b->draw();  // no Over sheet: the area keeps its look
    EXPECT_EQ(pixelOf(skin->canvas, 20, 20), kUntouched);
    b->main.pressed = true;
    b->draw();
    EXPECT_EQ(pixelOf(skin->canvas, 20, 20), kUntouched);
    // Hover and pressed are still set from the steps above, yet the disabled look is chosen and
    // its fallback fills the area.
    b->enabled = false;
    b->draw();  // no Disable sheet: Normal
    EXPECT_EQ(pixelOf(skin->canvas, 20, 20), kNormal);
    // The canvas holds the Normal colour by now, so it is refilled; otherwise a draw that copied
    // nothing would pass as the fallback.
    skin->canvas.fill(kUntouched);
    b->visible = false;
    b->drawWhenHidden = true;
    b->draw();  // no Hide sheet: Normal
    EXPECT_EQ(pixelOf(skin->canvas, 20, 20), kNormal);
}

TEST(SheetChoice, HidingLeavesTheLastLookAndShowingRedraws) {
    SkinFixture f;
    f.writeIni({"B, 10,10,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    skin->setChecked("B", true);
    EXPECT_EQ(pixelOf(skin->canvas, 20, 20), kDown);
    // With drawWhenHidden off, hiding paints nothing, so the canvas still shows the Down look that
    // setChecked drew.
    skin->setVisible("B", false);
    EXPECT_EQ(pixelOf(skin->canvas, 20, 20), kDown);  // as it was drawn last
    skin->setDrawWhenHidden("B", true);
    skin->redrawAll();
    EXPECT_EQ(pixelOf(skin->canvas, 20, 20), kHide);
    // The button is still checked, so showing it brings back Down and not Normal.
    skin->setVisible("B", true);
    EXPECT_EQ(pixelOf(skin->canvas, 20, 20), kDown);
}

TEST(Skew, HitTestFollowsTheSlantedEdges) {
    SkinFixture f;
    // The rectangle spans x 10 to 39 and y 20 to 59. The shift shrinks from 10 on the top row to 0
    // on the bottom row, so row 20 covers x 20 to 49 and row 59 covers x 10 to 39.
    f.writeIni({"S, 10,20,30,40,10"});  // top edge shifted 10 pixels right
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    SkinButton* b = skin->findButton("S");
    EXPECT_TRUE(b->hitTest(b->main, 10, 59));   // bottom-left corner
    EXPECT_FALSE(b->hitTest(b->main, 10, 20));  // same x on the top row
    EXPECT_TRUE(b->hitTest(b->main, 20, 20));   // the top row starts 10 further right
    EXPECT_TRUE(b->hitTest(b->main, 49, 20));   // ... and ends 10 further right
    // The right edge is exclusive: 20 + 30 = 50 is the first column outside the top row.
    EXPECT_FALSE(b->hitTest(b->main, 50, 20));
    EXPECT_TRUE(b->hitTest(b->main, 39, 59));
    EXPECT_FALSE(b->hitTest(b->main, 40, 59));
    EXPECT_FALSE(b->hitTest(b->main, 30, 60));  // below
    // Drawing follows the same rows.
    b->main.hover = true;
    b->draw();
    // Inside the unshifted rectangle but left of the slanted edge, so it keeps the Normal
    // background. At x 45 the top row is painted beyond the unshifted rectangle, while the bottom
    // row is not.
    EXPECT_EQ(pixelOf(skin->canvas, 15, 20), kNormal);
    EXPECT_EQ(pixelOf(skin->canvas, 22, 20), kOver);
    EXPECT_EQ(pixelOf(skin->canvas, 45, 20), kOver);
    EXPECT_EQ(pixelOf(skin->canvas, 10, 59), kOver);
    EXPECT_EQ(pixelOf(skin->canvas, 45, 59), kNormal);
    EXPECT_EQ(b->textRect.left, 20);
}

TEST(Companion, ItsAreaClicksAndLightsUpWithTheButton) {
    SkinFixture f;
    f.writeIni({"Icon, 10,10,20,20", "Label, 40,10,40,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    // Options not named keep their defaults, and clickable is on by default. Hiding Label stops it
    // from reacting as a button of its own, while its rectangle becomes part of what Icon responds
    // to.
    skin->linkCompanion("Icon", "Label", {.visible = false});
    SkinButton* icon = skin->findButton("Icon");
    SkinButton* label = skin->findButton("Label");
    EXPECT_FALSE(label->visible);
    EXPECT_EQ(icon->companionArea, label->fileRect);
    movePointer(*skin, 60, 20);  // over the label: the icon is hovered
    EXPECT_TRUE(icon->main.hover);
    EXPECT_EQ(pixelOf(skin->canvas, 60, 20), kOver);
    pressAt(*skin, 60, 20);
    EXPECT_EQ(pixelOf(skin->canvas, 60, 20), kDown);
    releaseAt(*skin, 60, 20);
    // Press and release over the label count as a single click, reported under the name of the
    // icon.
    EXPECT_EQ(f.clicked, QStringList{"Icon"});
    // Not clickable: the area no longer belongs to the icon.
    skin->linkCompanion("Icon", "Label", {.visible = false, .clickable = false});
    // The icon is still hovered after the release. Moving away first ends that, so the second move
    // is a fresh entry into the label's area.
    movePointer(*skin, 0, 0);
    movePointer(*skin, 60, 20);
    EXPECT_FALSE(icon->main.hover);
}

TEST(Caption, FitMakesTheHitAreaFollowTheText) {
    SkinFixture f;
    f.writeIni({"T, 10,10,80,30,30,15,50,20"});  // text rectangle (30,15)-(80,35)
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    SkinButton* b = skin->findButton("T");
    Skin::TextSettings s;
    s.fit = true;
    s.align = 0;
    skin->setText("T", QString(), s, 8, kNoColour, 0);
    // The hit area is as wide as the caption, and a centred caption without text has no width.
    EXPECT_TRUE(b->main.rect.isEmpty());  // centred and empty: cannot be hit
    clickAt(*skin, 50, 25);
    EXPECT_EQ(f.clicks, 0);
    s.align = -1;
    skin->setText("T", QString(), s, 8, kNoColour, 0);
    // Left-aligned text extends the hit area back to the file rectangle: from its left edge 10 to
    // the end of the text, 30 + 0 = 30. Top and bottom come from the text rectangle.
    EXPECT_EQ(b->main.rect, (SkinRect{10, 15, 30, 35}));  // between the two left edges
    s.align = 1;
    skin->setText("T", QString(), s, 8, kNoColour, 0);
    // The mirror image: from the start of the text, 80 - 0 = 80, to the right edge of the file
    // rectangle, 10 + 80 = 90.
    EXPECT_EQ(b->main.rect, (SkinRect{80, 15, 90, 35}));
    s.align = 0;
    skin->setText("T", QStringLiteral("ii"), s, 8, kNoColour, 0);
    EXPECT_FALSE(b->main.rect.isEmpty());
    // The width of the letters depends on the installed fonts, so the test asks for a place
    // strictly inside the text rectangle and not for exact pixels.
    EXPECT_GT(b->main.rect.left, 30);
    EXPECT_LT(b->main.rect.right, 80);
    EXPECT_GE(b->main.rect.top, 15);
    // A caption too wide for the file rectangle makes the whole rectangle the hit area.
    skin->setText("T", QString(60, u'W'), s, 8, kNoColour, 0);
    EXPECT_EQ(b->main.rect, b->fileRect);
    // Without Fit the hit area is the file rectangle again.
    s.fit = false;
    skin->setText("T", QStringLiteral("ii"), s, 8, kNoColour, 0);
    EXPECT_EQ(b->main.rect, b->fileRect);
}

TEST(Caption, SetTextFamilyFillsTheFourStateFonts) {
    SkinFixture f;
    f.writeIni({"T, 10,10,80,30"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    SkinButton* b = skin->findButton("T");
    const Colour back = b->textColor;
    Skin::TextSettings s;
    // The first colour goes to the disabled font and the third to the pressed one; size and style
    // are shared by the state fonts.
    skin->setTextColors3("T", "x", s, 12, rgb(1, 1, 1), rgb(2, 2, 2), rgb(3, 3, 3), kBold);
    EXPECT_EQ(b->fonts[kFontDisabled].color, rgb(1, 1, 1));
    EXPECT_EQ(b->fonts[kFontDown].color, rgb(3, 3, 3));
    EXPECT_EQ(b->fonts[kFontOver].size, 12);
    EXPECT_EQ(b->fonts[kFontNormal].style, kBold);
    // kNoColour affects the colours alone: size 12 still becomes 9, while the pressed font keeps
    // its (3, 3, 3).
    skin->setText("T", "x", s, 9, kNoColour, kItalic);  // no colour: keep the current ones
    EXPECT_EQ(b->fonts[kFontDown].color, rgb(3, 3, 3));
    EXPECT_EQ(b->fonts[kFontDown].size, 9);
    skin->setTextPerState("T", "x", s, {10, 0, rgb(4, 4, 4)}, {11, kUnderline, rgb(5, 5, 5)}, {12, 0, rgb(6, 6, 6)});
    EXPECT_EQ(b->fonts[kFontDisabled], (SkinFont{10, 0, rgb(4, 4, 4)}));
    EXPECT_EQ(b->fonts[kFontOver], (SkinFont{11, kUnderline, rgb(5, 5, 5)}));
    s.isStatic = true;
    skin->setText("T", "x", s, 9, rgb(9, 9, 9), 0);
    EXPECT_FALSE(b->enabled);  // static captions do not react
    EXPECT_NE(back, rgb(9, 9, 9));
    // The colour is stored at once, in textColor and in each state font, even though the repaint
    // is put off.
    skin->setTextColor("T", rgb(7, 7, 7), Repaint::Later);
    EXPECT_EQ(b->textColor, rgb(7, 7, 7));
    for (const SkinFont& font : b->fonts) EXPECT_EQ(font.color, rgb(7, 7, 7));
}

TEST(Caption, ChangingOnlyTheColourRedrawsTheCaption) {
    SkinFixture f;
    f.writeIni({"T, 0,0,100,60"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    Skin::TextSettings s;
    s.align = 0;
    // Counts exact matches. Smoothed letter edges have mixed colours and are not counted, which is
    // why the checks use a loose minimum of 20.
    auto countColour = [&](const QColor& c) {
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) n += pixelOf(skin->canvas, x, y) == c;
        return n;
    };
    skin->setText("T", "MMMM", s, 16, rgb(255, 0, 0), kBold);
    EXPECT_GT(countColour(QColor(255, 0, 0)), 20);
    // Same caption, new colour: the text must show the new colour.
    skin->setText("T", "MMMM", s, 16, rgb(0, 0, 255), kBold);
    // No red may remain, so the background has to be restored before the caption is drawn again;
    // painting blue over red could leave old edge pixels behind.
    EXPECT_EQ(countColour(QColor(255, 0, 0)), 0);
    EXPECT_GT(countColour(QColor(0, 0, 255)), 20);
}

TEST(Caption, TextIsClippedToTheTextRectangle) {
    SkinFixture f;
    // The last four numbers give the text rectangle: x 10 to 39 and y 10 to 29 inside a button
    // that fills the 100 x 60 sheet.
    f.writeIni({"T, 0,0,100,60,10,10,30,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    Skin::TextSettings s;
    s.align = -1;
    skin->setText("T", QString(40, u'M'), s, 16, rgb(255, 255, 255), kBold);
    int inside = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            // Any pixel that differs from the plain sheet counts as text, including faint smoothed
            // edges, so even a slight spill is noticed.
            if (pixelOf(skin->canvas, x, y) == kNormal) continue;
            (x >= 10 && x < 40 && y >= 10 && y < 30 ? inside : outside)++;
        }
    // Without this, a caption that was not drawn at all would also have nothing outside.
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

}  // namespace
