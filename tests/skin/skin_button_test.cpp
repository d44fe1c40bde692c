// One button: which sheet gives its look in each state, the skewed hit test
// and drawing, companions, and the caption layout of the SetText family.
#include "tests/skin/skin_fixture.h"

#include <gtest/gtest.h>

using namespace vx::skin;
using namespace skintest;

namespace {

struct LookCase {
    const char* what;
    bool visible, drawWhenHidden, checked, keepsLook, enabled, hover, pressed, noHoverLook, check;
    QColor expected;
};

class SheetChoice : public ::testing::TestWithParam<LookCase> {};

TEST_P(SheetChoice, PicksTheRightSheet) {
    const LookCase& c = GetParam();
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    TSkinButton* b = skin->FindButton("B");
    // Start from a colour no sheet has, so "nothing copied" shows.
    skin->Canvas.fill(QColor(1, 2, 3));
    b->Visible = c.visible;
    b->DrawWhenHidden = c.drawWhenHidden;
    b->Checked = c.checked;
    b->CheckedKeepsLook = c.keepsLook;
    b->Enabled = c.enabled;
    b->Main.Hover = c.hover;
    b->Main.Pressed = c.pressed;
    b->NoHoverLook = c.noHoverLook;
    if (c.check) b->Kind = ButtonKind::Check;
    b->Draw();
    EXPECT_EQ(PixelOf(skin->Canvas, 20, 20), c.expected) << c.what;
}

const QColor kUntouched(1, 2, 3);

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
    f.WriteIni({"B, 10,10,20,20"}, QStringLiteral("Normal"));
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    TSkinButton* b = skin->FindButton("B");
    skin->Canvas.fill(kUntouched);
    b->Main.Hover = true;
    b->Draw();  // no Over sheet: the area keeps its look
    EXPECT_EQ(PixelOf(skin->Canvas, 20, 20), kUntouched);
    b->Main.Pressed = true;
    b->Draw();
    EXPECT_EQ(PixelOf(skin->Canvas, 20, 20), kUntouched);
    b->Enabled = false;
    b->Draw();  // no Disable sheet: Normal
    EXPECT_EQ(PixelOf(skin->Canvas, 20, 20), kNormal);
    skin->Canvas.fill(kUntouched);
    b->Visible = false;
    b->DrawWhenHidden = true;
    b->Draw();  // no Hide sheet: Normal
    EXPECT_EQ(PixelOf(skin->Canvas, 20, 20), kNormal);
}

TEST(SheetChoice, HidingLeavesTheLastLookAndShowingRedraws) {
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->SetChecked("B", true);
    EXPECT_EQ(PixelOf(skin->Canvas, 20, 20), kDown);
    skin->SetVisible("B", false);
    EXPECT_EQ(PixelOf(skin->Canvas, 20, 20), kDown);  // as it was drawn last
    skin->SetDrawWhenHidden("B", true);
    skin->RedrawAll();
    EXPECT_EQ(PixelOf(skin->Canvas, 20, 20), kHide);
    skin->SetVisible("B", true);
    EXPECT_EQ(PixelOf(skin->Canvas, 20, 20), kDown);
}

TEST(Skew, HitTestFollowsTheSlantedEdges) {
    SkinFixture f;
    f.WriteIni({"S, 10,20,30,40,10"});  // top edge shifted 10 pixels right
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    TSkinButton* b = skin->FindButton("S");
    EXPECT_TRUE(b->HitTest(b->Main, 10, 59));   // bottom-left corner
    EXPECT_FALSE(b->HitTest(b->Main, 10, 20));  // same x on the top row
    EXPECT_TRUE(b->HitTest(b->Main, 20, 20));   // the top row starts 10 further right
    EXPECT_TRUE(b->HitTest(b->Main, 49, 20));   // ... and ends 10 further right
    EXPECT_FALSE(b->HitTest(b->Main, 50, 20));
    EXPECT_TRUE(b->HitTest(b->Main, 39, 59));
    EXPECT_FALSE(b->HitTest(b->Main, 40, 59));
    EXPECT_FALSE(b->HitTest(b->Main, 30, 60));  // below
    // Drawing follows the same rows.
    b->Main.Hover = true;
    b->Draw();
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 20), kNormal);
    EXPECT_EQ(PixelOf(skin->Canvas, 22, 20), kOver);
    EXPECT_EQ(PixelOf(skin->Canvas, 45, 20), kOver);
    EXPECT_EQ(PixelOf(skin->Canvas, 10, 59), kOver);
    EXPECT_EQ(PixelOf(skin->Canvas, 45, 59), kNormal);
    EXPECT_EQ(b->TextRect.left, 20);
}

TEST(Companion, ItsAreaClicksAndLightsUpWithTheButton) {
    SkinFixture f;
    f.WriteIni({"Icon, 10,10,20,20", "Label, 40,10,40,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->LinkCompanion("Icon", "Label", false, true, false);
    TSkinButton* icon = skin->FindButton("Icon");
    TSkinButton* label = skin->FindButton("Label");
    EXPECT_FALSE(label->Visible);
    EXPECT_EQ(icon->CompanionArea, label->FileRect);
    Move(*skin, 60, 20);  // over the label: the icon is hovered
    EXPECT_TRUE(icon->Main.Hover);
    EXPECT_EQ(PixelOf(skin->Canvas, 60, 20), kOver);
    Press(*skin, 60, 20);
    EXPECT_EQ(PixelOf(skin->Canvas, 60, 20), kDown);
    Release(*skin, 60, 20);
    EXPECT_EQ(f.clicked, QStringList{"Icon"});
    // Not clickable: the area no longer belongs to the icon.
    skin->LinkCompanion("Icon", "Label", false, false, false);
    Move(*skin, 0, 0);
    Move(*skin, 60, 20);
    EXPECT_FALSE(icon->Main.Hover);
}

TEST(Caption, FitMakesTheHitAreaFollowTheText) {
    SkinFixture f;
    f.WriteIni({"T, 10,10,80,30,30,15,50,20"});  // text rectangle (30,15)-(80,35)
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    TSkinButton* b = skin->FindButton("T");
    TSkin::TextSettings s;
    s.Fit = true;
    s.Align = 0;
    skin->SetText("T", QString(), s, 8, kNoColour, 0);
    EXPECT_TRUE(b->Main.Rect.isEmpty());  // centred and empty: cannot be hit
    Click(*skin, 50, 25);
    EXPECT_EQ(f.clicks, 0);
    s.Align = -1;
    skin->SetText("T", QString(), s, 8, kNoColour, 0);
    EXPECT_EQ(b->Main.Rect, (SkinRect{10, 15, 30, 35}));  // between the two left edges
    s.Align = 1;
    skin->SetText("T", QString(), s, 8, kNoColour, 0);
    EXPECT_EQ(b->Main.Rect, (SkinRect{80, 15, 90, 35}));
    s.Align = 0;
    skin->SetText("T", QStringLiteral("ii"), s, 8, kNoColour, 0);
    EXPECT_FALSE(b->Main.Rect.isEmpty());
    EXPECT_GT(b->Main.Rect.left, 30);
    EXPECT_LT(b->Main.Rect.right, 80);
    EXPECT_GE(b->Main.Rect.top, 15);
    // A caption too wide for the file rectangle makes the whole rectangle the hit area.
    skin->SetText("T", QString(60, u'W'), s, 8, kNoColour, 0);
    EXPECT_EQ(b->Main.Rect, b->FileRect);
    // Without Fit the hit area is the file rectangle again.
    s.Fit = false;
    skin->SetText("T", QStringLiteral("ii"), s, 8, kNoColour, 0);
    EXPECT_EQ(b->Main.Rect, b->FileRect);
}

TEST(Caption, SetTextFamilyFillsTheFourStateFonts) {
    SkinFixture f;
    f.WriteIni({"T, 10,10,80,30"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    TSkinButton* b = skin->FindButton("T");
    const Colour back = b->TextColor;
    TSkin::TextSettings s;
    skin->SetTextColors3("T", "x", s, 12, Rgb(1, 1, 1), Rgb(2, 2, 2), Rgb(3, 3, 3), kBold);
    EXPECT_EQ(b->Fonts[kFontDisabled].Color, Rgb(1, 1, 1));
    EXPECT_EQ(b->Fonts[kFontDown].Color, Rgb(3, 3, 3));
    EXPECT_EQ(b->Fonts[kFontOver].Size, 12);
    EXPECT_EQ(b->Fonts[kFontNormal].Style, kBold);
    skin->SetText("T", "x", s, 9, kNoColour, kItalic);  // no colour: keep the current ones
    EXPECT_EQ(b->Fonts[kFontDown].Color, Rgb(3, 3, 3));
    EXPECT_EQ(b->Fonts[kFontDown].Size, 9);
    skin->SetTextPerState("T", "x", s, {10, 0, Rgb(4, 4, 4)}, {11, kUnderline, Rgb(5, 5, 5)}, {12, 0, Rgb(6, 6, 6)});
    EXPECT_EQ(b->Fonts[kFontDisabled], (SkinFont{10, 0, Rgb(4, 4, 4)}));
    EXPECT_EQ(b->Fonts[kFontOver], (SkinFont{11, kUnderline, Rgb(5, 5, 5)}));
    s.Static = true;
    skin->SetText("T", "x", s, 9, Rgb(9, 9, 9), 0);
    EXPECT_FALSE(b->Enabled);  // static captions do not react
    EXPECT_NE(back, Rgb(9, 9, 9));
    skin->SetTextColor("T", Rgb(7, 7, 7), false);
    EXPECT_EQ(b->TextColor, Rgb(7, 7, 7));
    for (const SkinFont& font : b->Fonts) EXPECT_EQ(font.Color, Rgb(7, 7, 7));
}

TEST(Caption, ChangingOnlyTheColourRedrawsTheCaption) {
    SkinFixture f;
    f.WriteIni({"T, 0,0,100,60"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    TSkin::TextSettings s;
    s.Align = 0;
    auto countColour = [&](const QColor& c) {
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) n += PixelOf(skin->Canvas, x, y) == c;
        return n;
    };
    skin->SetText("T", "MMMM", s, 16, Rgb(255, 0, 0), kBold);
    EXPECT_GT(countColour(QColor(255, 0, 0)), 20);
    // Same caption, new colour: the text must show the new colour.
    skin->SetText("T", "MMMM", s, 16, Rgb(0, 0, 255), kBold);
    EXPECT_EQ(countColour(QColor(255, 0, 0)), 0);
    EXPECT_GT(countColour(QColor(0, 0, 255)), 20);
}

TEST(Caption, TextIsClippedToTheTextRectangle) {
    SkinFixture f;
    f.WriteIni({"T, 0,0,100,60,10,10,30,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    TSkin::TextSettings s;
    s.Align = -1;
    skin->SetText("T", QString(40, u'M'), s, 16, Rgb(255, 255, 255), kBold);
    int inside = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            if (PixelOf(skin->Canvas, x, y) == kNormal) continue;
            (x >= 10 && x < 40 && y >= 10 && y < 30 ? inside : outside)++;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

}  // namespace
