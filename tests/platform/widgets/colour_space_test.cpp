/*
 * Checks the conversion between 8-bit colours and positions from 0 to 1 on the hue, value and
 * saturation axes, and that between such positions and pixel offsets. axesOf takes a fallback
 * position for axes the colour leaves undefined, and colourAt leads back to the colour.
 * ColourPoint keeps a position between changes, so hue and saturation outlast a passage through
 * black.
 */
#include "platform/widgets/colour_space.h"

#include <gtest/gtest.h>

#include <set>

using namespace vx::widgets;

TEST(ColourSpaceTest, EveryConfigurationIsAnOrderOfTheThreeAxes) {
    struct Case {
        AxisConfig config;
        int across, down, slider;
    };
    // The letters of a configuration read across, down, slider: XZY puts X across, Z down and Y on
    // the slider.
    const Case cases[] = {
        {AxisConfig::XYZ, kAxisX, kAxisY, kAxisZ}, {AxisConfig::XZY, kAxisX, kAxisZ, kAxisY},
        {AxisConfig::YXZ, kAxisY, kAxisX, kAxisZ}, {AxisConfig::YZX, kAxisY, kAxisZ, kAxisX},
        {AxisConfig::ZXY, kAxisZ, kAxisX, kAxisY}, {AxisConfig::ZYX, kAxisZ, kAxisY, kAxisX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(horizontalAxis(c.config), c.across) << int(c.config);
        EXPECT_EQ(verticalAxis(c.config), c.down) << int(c.config);
        EXPECT_EQ(sliderAxis(c.config), c.slider) << int(c.config);
    }
    // The two configurations the shell uses are hue-saturation fields.
    for (AxisConfig config : {AxisConfig::XZY, AxisConfig::ZXY}) {
        // Compared as sets because the two configurations swap hue and saturation between across
        // and down.
        EXPECT_EQ(std::set<int>({horizontalAxis(config), verticalAxis(config)}),
                  std::set<int>({kAxisHue, kAxisSaturation}));
        EXPECT_EQ(sliderAxis(config), kAxisValue);
    }
}

TEST(ColourSpaceTest, ColoursSurviveTheWayThroughTheirPosition) {
    int checked = 0;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                const Colour c = makeColour(r, g, b);
                // The fallback of 0.5 fills in the hue of greys and the saturation of black; it
                // must not alter the resulting colour.
                ASSERT_EQ(colourAt(axesOf(c, {0.5, 0.5, 0.5})), c) << r << ',' << g << ',' << b;
                ++checked;
            }
    // The steps give 52 * 86 * 37 = 165464 colours; the bound catches loops that were cut short.
    EXPECT_GT(checked, 100000);
}

TEST(ColourSpaceTest, PositionsOfKnownColours) {
    struct Case {
        Colour colour;
        double hue, value, saturation;
    };
    // In the last case the largest channel is 128 and the smallest 64, so value is 128/255 and
    // saturation (128 - 64) / 128 = 0.5.
    const Case cases[] = {
        {makeColour(255, 0, 0), 0.0, 1.0, 1.0},
        {makeColour(0, 255, 0), 1.0 / 3, 1.0, 1.0},
        {makeColour(0, 0, 255), 2.0 / 3, 1.0, 1.0},
        {makeColour(255, 0, 255), 5.0 / 6, 1.0, 1.0},
        {makeColour(128, 64, 64), 0.0, 128 / 255.0, 0.5},
    };
    for (const Case& c : cases) {
        // No case expects 0.9, so a fallback value leaking into a defined axis would show.
        const AxisValues a = axesOf(c.colour, {0.9, 0.9, 0.9});
        EXPECT_NEAR(a[kAxisHue], c.hue, 1e-9) << std::hex << c.colour;
        EXPECT_NEAR(a[kAxisValue], c.value, 1e-9) << std::hex << c.colour;
        EXPECT_NEAR(a[kAxisSaturation], c.saturation, 1e-9) << std::hex << c.colour;
    }
    // Hue 1 is red again, from the magenta side.
    EXPECT_EQ(colourAt({1.0, 1.0, 1.0}), makeColour(255, 0, 0));
    EXPECT_EQ(colourAt({0.5, 1.0, 0.0}), makeColour(255, 255, 255));
}

TEST(ColourSpaceTest, GreyAndBlackKeepTheUndefinedAxes) {
    const AxisValues previous{0.25, 0.75, 0.6};
    // Grey has a real saturation of 0, so only its hue comes from the previous position; black
    // takes both from it.
    const AxisValues grey = axesOf(makeColour(90, 90, 90), previous);
    EXPECT_EQ(grey[kAxisHue], 0.25);
    EXPECT_EQ(grey[kAxisSaturation], 0.0);
    EXPECT_NEAR(grey[kAxisValue], 90 / 255.0, 1e-12);
    const AxisValues black = axesOf(makeColour(0, 0, 0), previous);
    EXPECT_EQ(black[kAxisHue], 0.25);
    EXPECT_EQ(black[kAxisSaturation], 0.6);
    EXPECT_EQ(black[kAxisValue], 0.0);

    // Through black and back: the position on the other axes is kept.
    ColourPoint point;
    point.setColour(makeColour(40, 200, 120));
    const AxisValues before = point.axes();
    EXPECT_TRUE(point.setAxis(kAxisValue, 0.0));
    EXPECT_EQ(point.colour(), makeColour(0, 0, 0));
    // Setting the black already there changes nothing, and must not reset the hue and saturation
    // kept for the way back.
    EXPECT_FALSE(point.setColour(makeColour(0, 0, 0)));
    point.setAxis(kAxisValue, before[kAxisValue]);
    EXPECT_EQ(point.colour(), makeColour(40, 200, 120));
}

TEST(ColourSpaceTest, SideOffsetsAndAxisValues) {
    // A side of 101 pixels has 100 steps, so offset 100 is exactly 1.
    EXPECT_EQ(axisValueAt(0, 101, false), 0.0);
    EXPECT_EQ(axisValueAt(100, 101, false), 1.0);
    EXPECT_EQ(axisValueAt(100, 101, true), 0.0);
    EXPECT_EQ(axisValueAt(-7, 101, false), 0.0);  // clamped to the side
    EXPECT_EQ(axisValueAt(500, 101, false), 1.0);
    // Length 1 is the edge case: it has no steps, yet offset 0 must come back as 0 in both
    // directions.
    for (int length : {1, 2, 57, 256})
        for (bool reversed : {false, true})
            for (int offset = 0; offset < length; ++offset)
                ASSERT_EQ(axisOffsetOf(axisValueAt(offset, length, reversed), length, reversed), offset)
                    << length << ' ' << reversed;
}
