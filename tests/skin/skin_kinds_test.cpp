// The kinds of buttons: spin boxes, sliders, level bars, swatches, tinted
// pictures, picture frames and painted-in button images.
#include "tests/skin/skin_fixture.h"

#include "skin/skin_image.h"

#include <gtest/gtest.h>

using namespace vx::skin;
using namespace skintest;

TEST(Spin, ArrowsStepWithinTheRangeAndTheNumberReportsItself) {
    SkinFixture f;
    f.WriteIni({"S, 10,10,60,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->SetupSpin("S", 1, 3, 2, true, QString());
    TSkinButton* s = skin->FindButton("S");
    EXPECT_EQ(s->Caption, QStringLiteral("2"));
    EXPECT_EQ(s->NumberPart.Rect, (SkinRect{10, 10, 54, 30}));  // 16 pixels for the arrows
    EXPECT_EQ(s->UpPart.Rect, (SkinRect{54, 10, 70, 20}));
    EXPECT_EQ(s->DownPart.Rect, (SkinRect{54, 20, 70, 30}));
    Click(*skin, 60, 12);  // up
    EXPECT_EQ(s->SpinValue, 3);
    EXPECT_EQ(s->Caption, QStringLiteral("3"));
    EXPECT_EQ(f.clicks, 1);
    Click(*skin, 60, 12);  // at the maximum: no change, no notification
    EXPECT_EQ(s->SpinValue, 3);
    EXPECT_EQ(f.clicks, 1);
    Click(*skin, 60, 25);  // down
    EXPECT_EQ(s->SpinValue, 2);
    EXPECT_EQ(f.clicks, 2);
    Click(*skin, 20, 20);  // the number
    EXPECT_TRUE(s->NumberClicked);
    EXPECT_EQ(f.clicks, 3);
    // Pressing an arrow draws it from the Down sheet, the number from Normal.
    Move(*skin, 60, 25);
    Press(*skin, 60, 25);
    EXPECT_EQ(PixelOf(skin->Canvas, 60, 25), kDown);
    EXPECT_EQ(PixelOf(skin->Canvas, 60, 12), kNormal);
    EXPECT_EQ(PixelOf(skin->Canvas, 45, 12), kNormal);
    skin->SetSpinValue("S", 99, QString());
    EXPECT_EQ(s->SpinValue, 3);  // clamped
}

TEST(Slider, MarkerModePositionsFromThePointer) {
    SkinFixture f;
    f.WriteIni({"H, 0,20,100,10", "V, 0,0,10,50"});
    auto skin = f.Create();  // no arrows in the folder: marker mode
    ASSERT_NE(skin, nullptr);
    skin->SetupSlider("H", 0, 10, 0, false, true, false);
    TSkinButton* h = skin->FindButton("H");
    EXPECT_FALSE(h->ThumbMode);
    int pos = -1;
    ASSERT_TRUE(h->SliderPositionAt(50, 25, pos));
    EXPECT_EQ(pos, 5);
    h->Reversed = true;
    ASSERT_TRUE(h->SliderPositionAt(50, 25, pos));
    EXPECT_EQ(pos, 5);
    ASSERT_TRUE(h->SliderPositionAt(20, 25, pos));
    EXPECT_EQ(pos, 8);
    h->Reversed = false;
    ASSERT_TRUE(h->SliderPositionAt(-40, 25, pos));  // clamped to the track
    EXPECT_EQ(pos, 0);

    skin->SetupSlider("V", 0, 10, 0, false, true, false);
    TSkinButton* v = skin->FindButton("V");
    EXPECT_TRUE(v->Vertical);
    ASSERT_TRUE(v->SliderPositionAt(5, 50, pos));  // values grow upward
    EXPECT_EQ(pos, 0);
    ASSERT_TRUE(v->SliderPositionAt(5, 0, pos));
    EXPECT_EQ(pos, 10);

    skin->SetupSlider("H", 5, 5, 5, false, true, false);
    EXPECT_FALSE(h->SliderPositionAt(50, 25, pos));  // empty range
    EXPECT_TRUE(h->ThumbPart.Rect.isEmpty());
}

TEST(Slider, ClickOnTheTrackMovesAndNotifiesAndTheFillFollows) {
    SkinFixture f;
    f.WriteIni({"H, 0,20,100,10"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->SetupSlider("H", 0, 10, 2, false, true, false);
    TSkinButton* h = skin->FindButton("H");
    EXPECT_EQ(h->Marker.x(), 20);
    EXPECT_EQ(PixelOf(skin->Canvas, 10, 25), kDown);  // filled up to the marker
    EXPECT_EQ(PixelOf(skin->Canvas, 30, 25), kNormal);
    Click(*skin, 70, 25);
    EXPECT_EQ(h->SliderPos, 7);
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(PixelOf(skin->Canvas, 60, 25), kDown);
    EXPECT_EQ(PixelOf(skin->Canvas, 75, 25), kNormal);
    Click(*skin, 70, 25);  // same position: no notification
    EXPECT_EQ(f.clicks, 1);
    skin->SetEnabled("H", false);
    EXPECT_EQ(PixelOf(skin->Canvas, 60, 25), kNormal);  // no fill while disabled
}

TEST(Slider, ThumbModeDragsTheArrowBitmap) {
    SkinFixture f;
    f.WriteArrows();
    f.WriteIni({"H, 0,20,100,10"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->SetupSlider("H", 0, 94, 0, false, true, false);  // travel 100 - 6 = 94: one pixel a step
    TSkinButton* h = skin->FindButton("H");
    ASSERT_TRUE(h->ThumbMode);
    EXPECT_EQ(h->ArrowIndex, 0);
    EXPECT_EQ(h->ThumbPart.Rect, (SkinRect{0, 20, 6, 30}));
    EXPECT_EQ(PixelOf(skin->Canvas, 3, 25), kThumb);
    EXPECT_EQ(PixelOf(skin->Canvas, 0, 25), kDown);  // key colour: the fill shows through
    skin->SetSliderPosition("H", 40);
    EXPECT_EQ(h->ThumbPart.Rect.left, 40);
    EXPECT_EQ(PixelOf(skin->Canvas, 43, 25), kThumb);
    EXPECT_EQ(PixelOf(skin->Canvas, 3, 25), kDown);  // filled behind the thumb

    // Drag the thumb: every move that changes the position notifies.
    Move(*skin, 43, 25);
    Press(*skin, 43, 25);
    Press(*skin, 63, 25);
    EXPECT_EQ(h->SliderPos, 60);
    EXPECT_EQ(f.clicks, 1);
    Press(*skin, 73, 25);
    EXPECT_EQ(h->SliderPos, 70);
    EXPECT_EQ(f.clicks, 2);
    EXPECT_EQ(PixelOf(skin->Canvas, 73, 25), kThumb);
    Press(*skin, 500, 25);  // far right: clamped to the end
    EXPECT_EQ(h->SliderPos, 94);
    Release(*skin, 500, 25);
    EXPECT_EQ(h->ThumbPart.Rect, (SkinRect{94, 20, 100, 30}));
    EXPECT_EQ(skin->CapturedButton, nullptr);
    EXPECT_EQ(h->CapturedPart, nullptr);

    skin->SetEnabled("H", false);
    EXPECT_EQ(PixelOf(skin->Canvas, 97, 25), kThumbDisabled);
}

TEST(Slider, VerticalThumbGrowsUpward) {
    SkinFixture f;
    f.WriteArrows();
    f.WriteIni({"V, 20,0,10,56"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->SetupSlider("V", 0, 50, 0, false, true, false);
    TSkinButton* v = skin->FindButton("V");
    ASSERT_TRUE(v->ThumbMode);
    EXPECT_EQ(v->ArrowIndex, 2);
    EXPECT_EQ(v->ThumbPart.Rect, (SkinRect{20, 50, 30, 56}));  // minimum at the bottom
    skin->SetSliderPosition("V", 50);
    EXPECT_EQ(v->ThumbPart.Rect, (SkinRect{20, 0, 30, 6}));
    skin->SetupSlider("V", 0, 50, 0, false, true, true);
    EXPECT_EQ(v->ArrowIndex, 3);
}

struct LevelCase {
    int min, max, value;
    const char* caption;
    int fill;
};

class LevelTable : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelTable, CaptionAndFill) {
    const LevelCase& c = GetParam();
    SkinFixture f;
    f.WriteIni({"L, 0,20,100,10"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->SetupLevel("L", c.min, c.max, c.value, 100, true, false);
    TSkinButton* l = skin->FindButton("L");
    EXPECT_EQ(l->Caption, QString::fromLatin1(c.caption));
    EXPECT_EQ(l->LevelFillPercent(), c.fill);
}

INSTANTIATE_TEST_SUITE_P(Values, LevelTable,
                         ::testing::Values(LevelCase{0, 100, 1, "1%", 1}, LevelCase{0, 100, -1, "?", 0},
                                           LevelCase{0, 3, 1, "33%", 34}, LevelCase{0, 100, 250, "100%", 100},
                                           LevelCase{5, 5, 5, "0%", 0}, LevelCase{10, 20, 15, "50%", 50}));

TEST(Level, FillUsesDownOrOverByThresholdAndCutsTheRightEnd) {
    SkinFixture f;
    f.WriteIni({"L, 0,20,100,10", "V, 0,0,10,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->SetupLevel("L", 0, 100, 40, 50, false, false);
    EXPECT_EQ(PixelOf(skin->Canvas, 39, 25), kDown);
    EXPECT_EQ(PixelOf(skin->Canvas, 41, 25), kNormal);
    skin->SetLevel("L", 60);  // above the threshold: the Over sheet
    EXPECT_EQ(PixelOf(skin->Canvas, 59, 25), kOver);
    EXPECT_EQ(PixelOf(skin->Canvas, 61, 25), kNormal);
    skin->SetupLevel("L", 0, 100, 25, 100, false, true);  // from the far end
    EXPECT_EQ(PixelOf(skin->Canvas, 80, 25), kDown);
    EXPECT_EQ(PixelOf(skin->Canvas, 70, 25), kNormal);
    skin->SetupLevel("V", 0, 100, 50, 100, false, false);  // vertical: fills from the bottom
    EXPECT_EQ(PixelOf(skin->Canvas, 5, 15), kDown);
    EXPECT_EQ(PixelOf(skin->Canvas, 5, 5), kNormal);
    Click(*skin, 50, 25);
    EXPECT_EQ(f.clicks, 0);  // level bars never notify
}

TEST(Swatch, FillsRecoloursWhiteOrShowsTheHueSweep) {
    SkinFixture f;
    QImage normal(100, 60, QImage::Format_RGB32);
    normal.fill(kNormal);
    for (int x = 10; x < 20; ++x) normal.setPixelColor(x, 15, QColor(240, 240, 240));
    f.WriteIni({"S, 0,0,100,60,10,10,60,20"});
    f.WriteImage("normal.bmp", normal);
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    TSkinButton* s = skin->FindButton("S");
    skin->SetSwatch("S", true);  // only near-white pixels take the colour
    s->SwatchColor = Rgb(200, 0, 0);
    skin->RedrawAll();
    EXPECT_EQ(PixelOf(skin->Canvas, 12, 15), QColor(200, 0, 0));
    EXPECT_EQ(PixelOf(skin->Canvas, 12, 20), kNormal);
    s->RecolorWhite = false;
    skin->RedrawAll();
    EXPECT_EQ(PixelOf(skin->Canvas, 12, 20), QColor(200, 0, 0));
    EXPECT_EQ(PixelOf(skin->Canvas, 5, 5), kNormal);  // outside the text rectangle
    s->SwatchColor = kNoColour;
    skin->RedrawAll();
    EXPECT_EQ(PixelOf(skin->Canvas, 12, 20), kNormal);
    skin->SetRainbow("S", true);
    EXPECT_EQ(PixelOf(skin->Canvas, 10, 20), QColor(255, 0, 0));   // red at the start
    EXPECT_EQ(PixelOf(skin->Canvas, 30, 20), QColor(0, 0, 255));   // blue a third in
    EXPECT_EQ(PixelOf(skin->Canvas, 50, 20), QColor(0, 255, 0));   // green two thirds in
}

TEST(Tinted, ColorMaskSheetChoosesThePixelsAndIntensityBlends) {
    SkinFixture f;
    QImage normal(100, 60, QImage::Format_RGB32);
    normal.fill(QColor(200, 200, 200));
    normal.setPixelColor(5, 5, QColor(40, 40, 40));
    QImage mask(100, 60, QImage::Format_RGB32);
    mask.fill(Qt::white);
    mask.setPixelColor(20, 20, QColor(5, 5, 5));
    f.WriteIni({"T, 0,0,40,40"}, QStringLiteral("Normal"));
    f.WriteImage("normal.bmp", normal);
    auto plain = f.Create();
    ASSERT_NE(plain, nullptr);
    plain->SetTinted("T", 255);
    plain->SetTint("T", Rgb(0, 100, 200), 255, true);
    // No colour mask: only the dark pixel itself is tinted, fully.
    EXPECT_EQ(PixelOf(plain->Canvas, 5, 5), QColor(0, 99, 199));  // (255*c + 0*old) / 256
    EXPECT_EQ(PixelOf(plain->Canvas, 20, 20), QColor(200, 200, 200));
    // Intensity outside 0..255 means 100.
    TSkinButton* t = plain->FindButton("T");
    t->TintIntensity = -1;
    plain->RedrawAll();
    EXPECT_EQ(PixelOf(plain->Canvas, 5, 5), QColor((155 * 40) / 256, (100 * 100 + 155 * 40) / 256,
                                                   (100 * 200 + 155 * 40) / 256));

    f.WriteIni({"T, 0,0,40,40"}, QStringLiteral("Normal"), QStringLiteral("ColorMask=cm.bmp\n"));
    f.WriteImage("normal.bmp", normal);
    f.WriteImage("cm.bmp", mask);
    auto masked = f.Create();
    ASSERT_NE(masked, nullptr);
    masked->SetTinted("T", 255);
    masked->SetTint("T", Rgb(0, 100, 200), 255, true);
    EXPECT_EQ(PixelOf(masked->Canvas, 20, 20), QColor(0, 99, 199));
    EXPECT_EQ(PixelOf(masked->Canvas, 5, 5), QColor(40, 40, 40));  // the mask says no
    // Hidden tinted buttons are drawn anyway.
    masked->SetVisible("T", false);
    masked->SetTint("T", Rgb(255, 0, 0), 255, true);
    EXPECT_EQ(PixelOf(masked->Canvas, 20, 20), QColor(254, 0, 0));
}

TEST(Picture, FrameShowsAFileAndClearsWhenItIsMissing) {
    SkinFixture f;
    QImage pic(30, 30, QImage::Format_RGB32);
    pic.fill(QColor(9, 99, 199));
    pic.setPixelColor(12, 12, QColor(250, 1, 1));
    f.WriteIni({"P, 10,10,20,20", "Area, 50,10,20,20"});
    f.WriteImage("pic.bmp", pic);
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->MakePictureFrame("P", "Area");
    TSkinButton* p = skin->FindButton("P");
    EXPECT_EQ(p->Kind, ButtonKind::Picture);
    EXPECT_FALSE(p->Enabled);
    EXPECT_FALSE(skin->FindButton("Area")->Visible);
    // The source area (50,10) starts beyond the picture's destination size: (0,0) is used.
    skin->ShowPicture("P", f.Folder(), "pic.bmp");
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), QColor(9, 99, 199));
    EXPECT_EQ(PixelOf(skin->Canvas, 22, 22), QColor(250, 1, 1));
    EXPECT_EQ(PixelOf(skin->Image->Picture(), 22, 22), QColor(250, 1, 1));
    skin->RedrawAll();  // pictures are not redrawn from the sheets
    EXPECT_EQ(PixelOf(skin->Canvas, 22, 22), QColor(250, 1, 1));
    skin->ShowPicture("P", f.Folder(), "missing.bmp");
    EXPECT_EQ(PixelOf(skin->Canvas, 22, 22), kNormal);
}

TEST(ButtonImages, PaintedIntoTheSheetsAtTheButton) {
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20"});
    QImage n(20, 20, QImage::Format_RGB32), o(20, 20, QImage::Format_RGB32);
    n.fill(QColor(1, 100, 1));
    o.fill(QColor(1, 1, 100));
    f.WriteImage("n.bmp", n);
    f.WriteImage("o.bmp", o);
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->SetButtonImages("B", f.Folder(), "n.bmp", "o.bmp", "", "", false);
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), QColor(1, 100, 1));
    EXPECT_EQ(PixelOf(skin->DisableSheet(), 15, 15), QColor(1, 100, 1));  // disabled defaults to normal
    EXPECT_EQ(PixelOf(skin->DownSheet(), 15, 15), kDown);
    EXPECT_EQ(PixelOf(skin->NormalSheet(), 5, 5), kNormal);
    Move(*skin, 15, 15);
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), QColor(1, 1, 100));
}
