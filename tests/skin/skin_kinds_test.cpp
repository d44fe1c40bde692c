// The kinds of buttons: spin boxes, sliders, level bars, swatches, tinted
// pictures, picture frames and painted-in button images.
#include "tests/skin/skin_fixture.h"

#include "skin/skin_image.h"

#include <gtest/gtest.h>

using namespace vx::skin;
using namespace skintest;

// The button covers x 10..70 and y 10..30. The arrows take the right 16 pixels, so the number ends
// at 70 - 16 = 54, and the two arrows meet at half height, y = 20. The range is 1..3 and starts at
// 2.
TEST(Spin, ArrowsStepWithinTheRangeAndTheNumberReportsItself) {
    SkinFixture f;
    f.writeIni({"S, 10,10,60,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    skin->setupSpin("S", 1, 3, 2, true, QString());
    SkinButton* s = skin->findButton("S");
    EXPECT_EQ(s->caption, QStringLiteral("2"));
    EXPECT_EQ(s->numberPart.rect, (SkinRect{10, 10, 54, 30}));  // 16 pixels for the arrows
    EXPECT_EQ(s->upPart.rect, (SkinRect{54, 10, 70, 20}));
    EXPECT_EQ(s->downPart.rect, (SkinRect{54, 20, 70, 30}));
    clickAt(*skin, 60, 12);  // up
    EXPECT_EQ(s->spinValue, 3);
    EXPECT_EQ(s->caption, QStringLiteral("3"));
    EXPECT_EQ(f.clicks, 1);
    // A second clickAt works because it begins with a move with the button up, which ends the
    // swallowing of presses that follows a notification.
    clickAt(*skin, 60, 12);  // at the maximum: no change, no notification
    EXPECT_EQ(s->spinValue, 3);
    EXPECT_EQ(f.clicks, 1);
    clickAt(*skin, 60, 25);  // down
    EXPECT_EQ(s->spinValue, 2);
    EXPECT_EQ(f.clicks, 2);
    clickAt(*skin, 20, 20);  // the number
    // The number part has no step to make; the handler learns from this flag that the number was
    // clicked and not an arrow.
    EXPECT_TRUE(s->numberClicked);
    EXPECT_EQ(f.clicks, 3);
    // Pressing an arrow draws it from the Down sheet, the number from Normal.
    movePointer(*skin, 60, 25);
    pressAt(*skin, 60, 25);
    EXPECT_EQ(pixelOf(skin->canvas, 60, 25), kDown);
    EXPECT_EQ(pixelOf(skin->canvas, 60, 12), kNormal);
    EXPECT_EQ(pixelOf(skin->canvas, 45, 12), kNormal);
    // Setting the value from code obeys the same range as the arrows: 99 becomes 3.
    skin->setSpinValue("S", 99, QString());
    EXPECT_EQ(s->spinValue, 3);  // clamped
}

TEST(Slider, MarkerModePositionsFromThePointer) {
    SkinFixture f;
    f.writeIni({"H, 0,20,100,10", "V, 0,0,10,50"});
    auto skin = f.create();  // no arrows in the folder: marker mode
    ASSERT_NE(skin, nullptr);
    skin->setupSlider("H", 0, 10, 0);
    SkinButton* h = skin->findButton("H");
    EXPECT_FALSE(h->thumbMode);
    int pos = -1;
    // The track is 100 pixels wide for 10 steps, so x = 50 gives 5.
    ASSERT_TRUE(h->sliderPositionAt(50, 25, pos));
    EXPECT_EQ(pos, 5);
    h->reversed = true;
    ASSERT_TRUE(h->sliderPositionAt(50, 25, pos));
    EXPECT_EQ(pos, 5);
    // Reversed, x = 20 gives 10 - 2 = 8. The middle of the track reads 5 in both directions, so
    // only this off-centre point proves the flag works.
    ASSERT_TRUE(h->sliderPositionAt(20, 25, pos));
    EXPECT_EQ(pos, 8);
    h->reversed = false;
    ASSERT_TRUE(h->sliderPositionAt(-40, 25, pos));  // clamped to the track
    EXPECT_EQ(pos, 0);

    skin->setupSlider("V", 0, 10, 0);
    SkinButton* v = skin->findButton("V");
    // Nobody asked for a vertical slider: the 10 x 50 shape decides it.
    EXPECT_TRUE(v->vertical);
    ASSERT_TRUE(v->sliderPositionAt(5, 50, pos));  // values grow upward
    EXPECT_EQ(pos, 0);
    ASSERT_TRUE(v->sliderPositionAt(5, 0, pos));
    EXPECT_EQ(pos, 10);

    // With minimum equal to maximum there is no position to compute, so the function reports
    // failure by its return value and callers must check that before they use `pos`. The thumb
    // gets an empty rectangle.
    skin->setupSlider("H", 5, 5, 5);
    EXPECT_FALSE(h->sliderPositionAt(50, 25, pos));  // empty range
    EXPECT_TRUE(h->thumbPart.rect.isEmpty());
}

TEST(Slider, ClickOnTheTrackMovesAndNotifiesAndTheFillFollows) {
    SkinFixture f;
    f.writeIni({"H, 0,20,100,10"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    skin->setupSlider("H", 0, 10, 2);
    SkinButton* h = skin->findButton("H");
    // Position 2 of 10 on a 100 pixel track puts the marker at x = 20. The fill is the Down sheet
    // showing to the left of it, so pixels 10 and 30 lie on either side of the edge.
    EXPECT_EQ(h->marker.x(), 20);
    EXPECT_EQ(pixelOf(skin->canvas, 10, 25), kDown);  // filled up to the marker
    EXPECT_EQ(pixelOf(skin->canvas, 30, 25), kNormal);
    clickAt(*skin, 70, 25);
    EXPECT_EQ(h->sliderPos, 7);
    // Exactly one notification: setting the slider up from code did not count as a click.
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(pixelOf(skin->canvas, 60, 25), kDown);
    EXPECT_EQ(pixelOf(skin->canvas, 75, 25), kNormal);
    // Notifications follow a change of position and not the click itself, as with the spin box at
    // its limit.
    clickAt(*skin, 70, 25);  // same position: no notification
    EXPECT_EQ(f.clicks, 1);
    skin->setEnabled("H", false);
    EXPECT_EQ(pixelOf(skin->canvas, 60, 25), kNormal);  // no fill while disabled
}

TEST(Slider, ThumbModeDragsTheArrowBitmap) {
    SkinFixture f;
    // Having the arrow files in the folder is what switches the slider to thumb mode, so they must
    // be written before the skin is created.
    f.writeArrows();
    f.writeIni({"H, 0,20,100,10"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    skin->setupSlider("H", 0, 94, 0);  // travel 100 - 6 = 94: one pixel a step
    SkinButton* h = skin->findButton("H");
    ASSERT_TRUE(h->thumbMode);
    EXPECT_EQ(h->arrowIndex, 0);
    EXPECT_EQ(h->thumbPart.rect, (SkinRect{0, 20, 6, 30}));
    EXPECT_EQ(pixelOf(skin->canvas, 3, 25), kThumb);
    EXPECT_EQ(pixelOf(skin->canvas, 0, 25), kDown);  // key colour: the fill shows through
    // The thumb now covers x 40..46. Its left column is key colour, so the test samples x = 43,
    // inside the solid part, and x = 3, which the thumb has just left.
    skin->setSliderPosition("H", 40);
    EXPECT_EQ(h->thumbPart.rect.left, 40);
    EXPECT_EQ(pixelOf(skin->canvas, 43, 25), kThumb);
    EXPECT_EQ(pixelOf(skin->canvas, 3, 25), kDown);  // filled behind the thumb

    // Drag the thumb: every move that changes the position notifies.
    movePointer(*skin, 43, 25);
    // The press lands 3 pixels inside the thumb and moves nothing. Moving to 63 then gives 63 - 3
    // = 60, and 73 gives 70. The click count of 1 after the first move shows that the press alone
    // did not notify.
    pressAt(*skin, 43, 25);
    pressAt(*skin, 63, 25);
    EXPECT_EQ(h->sliderPos, 60);
    EXPECT_EQ(f.clicks, 1);
    pressAt(*skin, 73, 25);
    EXPECT_EQ(h->sliderPos, 70);
    EXPECT_EQ(f.clicks, 2);
    EXPECT_EQ(pixelOf(skin->canvas, 73, 25), kThumb);
    // 500 - 3 is far past the travel of 94, so the position stops there. The pointer is well off
    // the button, and the drag goes on because the thumb stays captured until the release.
    pressAt(*skin, 500, 25);  // far right: clamped to the end
    EXPECT_EQ(h->sliderPos, 94);
    releaseAt(*skin, 500, 25);
    EXPECT_EQ(h->thumbPart.rect, (SkinRect{94, 20, 100, 30}));
    EXPECT_EQ(skin->capturedButton, nullptr);
    EXPECT_EQ(h->capturedPart, nullptr);

    // Samples x = 97, the middle of the thumb at 94..100, so the odd-numbered arrow file, the
    // disabled one, must have been used.
    skin->setEnabled("H", false);
    EXPECT_EQ(pixelOf(skin->canvas, 97, 25), kThumbDisabled);
}

TEST(Slider, VerticalThumbGrowsUpward) {
    SkinFixture f;
    f.writeArrows();
    f.writeIni({"V, 20,0,10,56"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    // The button is 56 high and the thumb 6, which leaves a travel of 50 for 50 steps: one pixel a
    // step. Position 0 puts the thumb's top at 50, position 50 puts it at 0.
    skin->setupSlider("V", 0, 50, 0);
    SkinButton* v = skin->findButton("V");
    ASSERT_TRUE(v->thumbMode);
    EXPECT_EQ(v->arrowIndex, 2);
    EXPECT_EQ(v->thumbPart.rect, (SkinRect{20, 50, 30, 56}));  // minimum at the bottom
    skin->setSliderPosition("V", 50);
    EXPECT_EQ(v->thumbPart.rect, (SkinRect{20, 0, 30, 6}));
    // The index counts pairs of arrow files, normal and disabled: 0 was the horizontal default, 2
    // is the vertical one, and flip picks the other vertical arrow.
    skin->setupSlider("V", 0, 50, 0, {.flip = true});
    EXPECT_EQ(v->arrowIndex, 3);
}

// One row of the table: the range and value go in, the caption text and the filled share in
// percent come out. Caption and fill are kept apart because they can differ.
struct LevelCase {
    int min, max, value;
    const char* caption;
    int fill;
};

class LevelTable : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelTable, CaptionAndFill) {
    const LevelCase& c = GetParam();
    SkinFixture f;
    f.writeIni({"L, 0,20,100,10"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    skin->setupLevel("L", c.min, c.max, c.value, 100, {.showText = true});
    SkinButton* l = skin->findButton("L");
    EXPECT_EQ(l->caption, QString::fromLatin1(c.caption));
    EXPECT_EQ(l->levelFillPercent(), c.fill);
}

// 1 of 3 is 33.3 percent: the caption reads 33, while the fill is rounded up to 34. The other rows
// cover a value of -1, which shows "?", a value above the maximum, which is held at 100, an empty
// range, which counts as 0, and a range that does not start at 0, where 15 in 10..20 is half.
INSTANTIATE_TEST_SUITE_P(Values, LevelTable,
                         ::testing::Values(LevelCase{0, 100, 1, "1%", 1}, LevelCase{0, 100, -1, "?", 0},
                                           LevelCase{0, 3, 1, "33%", 34}, LevelCase{0, 100, 250, "100%", 100},
                                           LevelCase{5, 5, 5, "0%", 0}, LevelCase{10, 20, 15, "50%", 50}));

TEST(Level, FillUsesDownOrOverByThresholdAndCutsTheRightEnd) {
    SkinFixture f;
    f.writeIni({"L, 0,20,100,10", "V, 0,0,10,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    // The last number is the threshold. At 40 the bar stays under 50 and fills x 0..40 from the
    // Down sheet; the pixels at 39 and 41 pin the edge down.
    skin->setupLevel("L", 0, 100, 40, 50);
    EXPECT_EQ(pixelOf(skin->canvas, 39, 25), kDown);
    EXPECT_EQ(pixelOf(skin->canvas, 41, 25), kNormal);
    skin->setLevel("L", 60);  // above the threshold: the Over sheet
    EXPECT_EQ(pixelOf(skin->canvas, 59, 25), kOver);
    EXPECT_EQ(pixelOf(skin->canvas, 61, 25), kNormal);
    // 25 percent from the far end fills x 75..100, so 80 is filled and 70 is not.
    skin->setupLevel("L", 0, 100, 25, 100, {.fillFromFar = true});  // from the far end
    EXPECT_EQ(pixelOf(skin->canvas, 80, 25), kDown);
    EXPECT_EQ(pixelOf(skin->canvas, 70, 25), kNormal);
    // Half of a bar 20 pixels high: y 10..20 is filled and the upper half keeps the Normal sheet.
    skin->setupLevel("V", 0, 100, 50, 100);  // vertical: fills from the bottom
    EXPECT_EQ(pixelOf(skin->canvas, 5, 15), kDown);
    EXPECT_EQ(pixelOf(skin->canvas, 5, 5), kNormal);
    clickAt(*skin, 50, 25);
    EXPECT_EQ(f.clicks, 0);  // level bars never notify
}

TEST(Swatch, FillsRecoloursWhiteOrShowsTheHueSweep) {
    SkinFixture f;
    QImage normal(100, 60, QImage::Format_RGB32);
    normal.fill(kNormal);
    // Ten near-white pixels on one row, inside the text rectangle, to tell recolouring of white
    // from a full fill.
    for (int x = 10; x < 20; ++x) normal.setPixelColor(x, 15, QColor(240, 240, 240));
    f.writeIni({"S, 0,0,100,60,10,10,60,20"});
    // Must come after writeIni, which writes its own solid normal.bmp under the same name.
    f.writeImage("normal.bmp", normal);
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    SkinButton* s = skin->findButton("S");
    skin->setSwatch("S", true);  // only near-white pixels take the colour
    // The field is set directly, which paints nothing, so a redraw has to follow.
    s->swatchColor = rgb(200, 0, 0);
    skin->redrawAll();
    EXPECT_EQ(pixelOf(skin->canvas, 12, 15), QColor(200, 0, 0));
    EXPECT_EQ(pixelOf(skin->canvas, 12, 20), kNormal);
    // Without the white test the whole text rectangle takes the colour, x 10..70 and y 10..30, and
    // the rest of the button keeps its sheet.
    s->recolorWhite = false;
    skin->redrawAll();
    EXPECT_EQ(pixelOf(skin->canvas, 12, 20), QColor(200, 0, 0));
    EXPECT_EQ(pixelOf(skin->canvas, 5, 5), kNormal);  // outside the text rectangle
    // kNoColour switches the fill off and the sheet shows again.
    s->swatchColor = kNoColour;
    skin->redrawAll();
    EXPECT_EQ(pixelOf(skin->canvas, 12, 20), kNormal);
    // The sweep runs over the 60 pixel width of the text rectangle, so a third is 20 pixels: red
    // at 10, blue at 30, green at 50.
    skin->setRainbow("S", true);
    EXPECT_EQ(pixelOf(skin->canvas, 10, 20), QColor(255, 0, 0));   // red at the start
    EXPECT_EQ(pixelOf(skin->canvas, 30, 20), QColor(0, 0, 255));   // blue a third in
    EXPECT_EQ(pixelOf(skin->canvas, 50, 20), QColor(0, 255, 0));   // green two thirds in
}

TEST(Tinted, ColorMaskSheetChoosesThePixelsAndIntensityBlends) {
    SkinFixture f;
    QImage normal(100, 60, QImage::Format_RGB32);
    normal.fill(QColor(200, 200, 200));
    // One dark pixel in the Normal sheet at (5,5) and one in the mask at (20,20). As the two
    // places differ, the test can tell which image chose the pixels.
    normal.setPixelColor(5, 5, QColor(40, 40, 40));
    QImage mask(100, 60, QImage::Format_RGB32);
    mask.fill(Qt::white);
    mask.setPixelColor(20, 20, QColor(5, 5, 5));
    f.writeIni({"T, 0,0,40,40"}, QStringLiteral("Normal"));
    f.writeImage("normal.bmp", normal);
    auto plain = f.create();
    ASSERT_NE(plain, nullptr);
    plain->setTinted("T", 255);
    plain->setTint("T", rgb(0, 100, 200), 255, Repaint::Now);
    // No colour mask: only the dark pixel itself is tinted, fully.
    EXPECT_EQ(pixelOf(plain->canvas, 5, 5), QColor(0, 99, 199));  // (255*c + 0*old) / 256
    EXPECT_EQ(pixelOf(plain->canvas, 20, 20), QColor(200, 200, 200));
    // Intensity outside 0..255 means 100.
    SkinButton* t = plain->findButton("T");
    // At intensity 100 the old pixel weighs 255 - 100 = 155, which gives (24, 63, 102). The old
    // value is the sheet's 40 and not the 99 or 199 already on the canvas, so repeated redraws do
    // not build up the tint.
    t->tintIntensity = -1;
    plain->redrawAll();
    EXPECT_EQ(pixelOf(plain->canvas, 5, 5), QColor((155 * 40) / 256, (100 * 100 + 155 * 40) / 256,
                                                   (100 * 200 + 155 * 40) / 256));

    f.writeIni({"T, 0,0,40,40"}, QStringLiteral("Normal"), QStringLiteral("ColorMask=cm.bmp\n"));
    // writeIni has just replaced normal.bmp with the solid sheet, so the picture with the dark
    // pixel is written again.
    f.writeImage("normal.bmp", normal);
    f.writeImage("cm.bmp", mask);
    auto masked = f.create();
    ASSERT_NE(masked, nullptr);
    masked->setTinted("T", 255);
    masked->setTint("T", rgb(0, 100, 200), 255, Repaint::Now);
    EXPECT_EQ(pixelOf(masked->canvas, 20, 20), QColor(0, 99, 199));
    EXPECT_EQ(pixelOf(masked->canvas, 5, 5), QColor(40, 40, 40));  // the mask says no
    // Hidden tinted buttons are drawn anyway.
    masked->setVisible("T", false);
    masked->setTint("T", rgb(255, 0, 0), 255, Repaint::Now);
    // 255 * 255 / 256 rounds down to 254, so full intensity never quite reaches the pure colour.
    EXPECT_EQ(pixelOf(masked->canvas, 20, 20), QColor(254, 0, 0));
}

TEST(Picture, FrameShowsAFileAndClearsWhenItIsMissing) {
    SkinFixture f;
    QImage pic(30, 30, QImage::Format_RGB32);
    pic.fill(QColor(9, 99, 199));
    pic.setPixelColor(12, 12, QColor(250, 1, 1));
    f.writeIni({"P, 10,10,20,20", "Area, 50,10,20,20"});
    f.writeImage("pic.bmp", pic);
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    // The second button only supplies the source position within the picture. It is hidden, and
    // the frame itself is disabled, so neither reacts to the pointer.
    skin->makePictureFrame("P", "Area");
    SkinButton* p = skin->findButton("P");
    EXPECT_EQ(p->kind, ButtonKind::Picture);
    EXPECT_FALSE(p->enabled);
    EXPECT_FALSE(skin->findButton("Area")->visible);
    // The source area (50,10) starts beyond the picture's destination size: (0,0) is used.
    skin->showPicture("P", f.folder(), "pic.bmp");
    // With the source at (0,0), the picture's pixel (12,12) appears at 10 + 12 = 22, which is
    // where the red dot is expected.
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), QColor(9, 99, 199));
    EXPECT_EQ(pixelOf(skin->canvas, 22, 22), QColor(250, 1, 1));
    EXPECT_EQ(pixelOf(skin->image->picture(), 22, 22), QColor(250, 1, 1));
    skin->redrawAll();  // pictures are not redrawn from the sheets
    EXPECT_EQ(pixelOf(skin->canvas, 22, 22), QColor(250, 1, 1));
    // A file that cannot be found empties the frame: the Normal sheet comes back in place of the
    // old picture.
    skin->showPicture("P", f.folder(), "missing.bmp");
    EXPECT_EQ(pixelOf(skin->canvas, 22, 22), kNormal);
}

TEST(ButtonImages, PaintedIntoTheSheetsAtTheButton) {
    SkinFixture f;
    f.writeIni({"B, 10,10,20,20"});
    QImage n(20, 20, QImage::Format_RGB32), o(20, 20, QImage::Format_RGB32);
    n.fill(QColor(1, 100, 1));
    o.fill(QColor(1, 1, 100));
    f.writeImage("n.bmp", n);
    f.writeImage("o.bmp", o);
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    // The pictures are copied into the skin's sheets at the button's position, so later state
    // changes draw them with no special case. The pixel at (5,5), outside the button, shows that
    // the rest of the sheet is left alone.
    skin->setButtonImages("B", f.folder(), "n.bmp", "o.bmp", "", "", false);
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), QColor(1, 100, 1));
    EXPECT_EQ(pixelOf(skin->disableSheet(), 15, 15), QColor(1, 100, 1));  // disabled defaults to normal
    EXPECT_EQ(pixelOf(skin->downSheet(), 15, 15), kDown);
    EXPECT_EQ(pixelOf(skin->normalSheet(), 5, 5), kNormal);
    // Hovering draws the button from the Over sheet, which now holds the second picture.
    movePointer(*skin, 15, 15);
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), QColor(1, 1, 100));
}
