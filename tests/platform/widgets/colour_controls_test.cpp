#include "platform/widgets/colour_field.h"
#include "platform/widgets/colour_slider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace vx::widgets;

namespace {

void mouse(QWidget* w, QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w, const QPoint& p, Qt::MouseButton button = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonPress, p, button, button);
}
void dragTo(QWidget* w, const QPoint& p) { mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
void hoverTo(QWidget* w, const QPoint& p) { mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }

Colour pixelAt(const QImage& image, const QPoint& p) {
    const QRgb rgb = image.pixel(p);
    return makeColour(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// Largest channel difference.
int distance(Colour a, Colour b) {
    return std::max({std::abs(colourRed(a) - colourRed(b)), std::abs(colourGreen(a) - colourGreen(b)),
                     std::abs(colourBlue(a) - colourBlue(b))});
}

quint32 lastReported(const QSignalSpy& spy) { return spy.last().at(0).value<quint32>(); }

const AxisConfig kAllConfigs[] = {AxisConfig::XYZ, AxisConfig::XZY, AxisConfig::YXZ,
                                  AxisConfig::YZX, AxisConfig::ZXY, AxisConfig::ZYX};

// 161 x 111 gives a field of 151 x 101 pixels inside the cross margin.
constexpr int kPanelWidth = 151 + 2 * ColourField::kCrossSize;
constexpr int kPanelHeight = 101 + 2 * ColourField::kCrossSize;

}  // namespace

// For every axis configuration and reversal: a click takes the colour the
// field shows at that point, and setting that colour puts the cross back on
// the point.
TEST(FullColorPanelTest, ClicksTakeTheColourShownAndColoursFindTheirPoint) {
    const Colour start = makeColour(200, 60, 40);  // no axis at its end
    for (AxisConfig config : kAllConfigs)
        for (int reversal = 0; reversal < 4; ++reversal) {
            SCOPED_TRACE(testing::Message() << "config " << int(config) << " reversal " << reversal);
            ColourField panel;
            panel.resize(kPanelWidth, kPanelHeight);
            panel.setAxisConfig(config);
            panel.setReverseAxisX(reversal & 1);
            panel.setReverseAxisY(reversal & 2);
            panel.setFullColor(start);
            ASSERT_EQ(panel.fullColor(), start);
            const QRect f = panel.fieldRect();
            ASSERT_EQ(f.size(), QSize(151, 101));
            const QImage shot = panel.grab().toImage();
            const QPoint cross = panel.crossPoint();

            const QPoint points[] = {f.topLeft(),          f.topRight(),          f.bottomLeft(),
                                     f.bottomRight(),      f.center(),            f.topLeft() + QPoint(37, 71),
                                     f.topLeft() + QPoint(120, 13), f.topLeft() + QPoint(75, 90)};
            for (const QPoint& p : points) {
                SCOPED_TRACE(testing::Message() << "point " << p.x() << ',' << p.y());
                press(&panel, p);
                const Colour c = panel.fullColor();
                EXPECT_EQ(panel.crossPoint(), p);
                const QPoint d = p - cross;
                if (std::max(std::abs(d.x()), std::abs(d.y())) > ColourField::kCrossSize) {
                    EXPECT_EQ(pixelAt(shot, p), c);  // the field shows what a click takes
                }

                // Away and back by colour.
                panel.setFullColor(start);
                panel.setFullColor(c);
                EXPECT_EQ(panel.fullColor(), c);
                const AxisValues a = axesOf(c, {0, 0, 0});
                const QPoint back = panel.crossPoint();
                if (a[kAxisSaturation] > 0.3 && a[kAxisValue] > 0.3) {
                    // Every axis is defined: the very point, give or take the
                    // rounding to 8-bit channels; on the hue axis both ends
                    // are the same red.
                    auto apart = [&](int from, int to, int length, int axis) {
                        const int d = std::abs(from - to);
                        return axis == kAxisHue ? std::min(d, length - 1 - d) : d;
                    };
                    EXPECT_LE(apart(back.x(), p.x(), f.width(), horizontalAxis(config)), 1);
                    EXPECT_LE(apart(back.y(), p.y(), f.height(), verticalAxis(config)), 1);
                }
                // In any case the cross stands on that colour (the slider's
                // axis now comes from the rounded colour: a step off at most).
                press(&panel, back);
                EXPECT_LE(distance(panel.fullColor(), c), 2);
                // Back to the slider value of the picture.
                panel.setFullColor(start);
            }
        }
}

// The picker's arrangement: hue across and saturation down, both reversed.
TEST(FullColorPanelTest, ReversedAxesRunRightToLeftAndBottomToTop) {
    ColourField panel;
    panel.resize(kPanelWidth, kPanelHeight);
    panel.setAxisConfig(AxisConfig::XZY);
    panel.setReverseAxisX(true);
    panel.setReverseAxisY(true);
    panel.setFullColor(makeColour(255, 0, 0));  // value 1 on the slider
    const QRect f = panel.fieldRect();
    struct Case {
        QPoint offset;
        Colour expected;
    };
    const Case cases[] = {
        {{150, 0}, makeColour(255, 0, 0)},     // hue 0 at the right, full saturation at the top
        {{100, 0}, makeColour(0, 255, 0)},     // a third of the way from the right: 120 degrees
        {{50, 0}, makeColour(0, 0, 255)},      // two thirds: 240 degrees
        {{0, 0}, makeColour(255, 0, 0)},       // 360 degrees
        {{50, 100}, makeColour(255, 255, 255)},  // no saturation at the bottom
        {{100, 50}, makeColour(128, 255, 128)},  // half saturation, value 1
    };
    for (const Case& c : cases) {
        press(&panel, f.topLeft() + c.offset);
        EXPECT_EQ(panel.fullColor(), c.expected) << c.offset.x() << ',' << c.offset.y();
    }
    // Unreversed the same point is the other end of the hue circle.
    panel.setReverseAxisX(false);
    press(&panel, f.topLeft() + QPoint(50, 0));
    EXPECT_EQ(panel.fullColor(), makeColour(0, 255, 0));
}

TEST(FullColorPanelTest, OnlyTheUsersChangesAreReported) {
    ColourField panel;
    panel.resize(kPanelWidth, kPanelHeight);
    panel.setAxisConfig(AxisConfig::XZY);
    panel.show();
    QSignalSpy spy(&panel, &ColourField::colorChanged);
    const QRect f = panel.fieldRect();

    panel.setFullColor(makeColour(10, 200, 30));
    panel.setFullColor(makeColour(250, 200, 30));
    EXPECT_EQ(spy.count(), 0);

    press(&panel, f.topLeft() + QPoint(20, 90));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(lastReported(spy), panel.fullColor());
    press(&panel, f.topLeft() + QPoint(20, 90));  // same point, same colour
    EXPECT_EQ(spy.count(), 1);

    dragTo(&panel, f.topLeft() + QPoint(60, 80));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(lastReported(spy), panel.fullColor());
    EXPECT_EQ(panel.crossPoint(), f.topLeft() + QPoint(60, 80));

    // Moving without the button and clicking with another button move nothing.
    const Colour held = panel.fullColor();
    hoverTo(&panel, f.topLeft() + QPoint(100, 10));
    press(&panel, f.topLeft() + QPoint(100, 10), Qt::RightButton);
    EXPECT_EQ(panel.fullColor(), held);
    EXPECT_EQ(spy.count(), 2);

    // Dragging beyond the field keeps the cross on its edge.
    dragTo(&panel, QPoint(-40, 500));
    EXPECT_EQ(panel.crossPoint(), f.bottomLeft());
    EXPECT_EQ(spy.count(), 3);

    // Arrow keys move the cross by a pixel.
    const QPoint before = panel.crossPoint();
    QTest::keyClick(&panel, Qt::Key_Right);
    QTest::keyClick(&panel, Qt::Key_Up);
    EXPECT_EQ(panel.crossPoint(), before + QPoint(1, -1));
    EXPECT_EQ(lastReported(spy), panel.fullColor());
}

TEST(FullColorPanelTest, FieldPictureIsDrawnOnlyWhenItChanges) {
    QWidget host;
    auto* panel = new ColourField(&host);
    auto* bar = new ColourSlider(&host);
    panel->resize(kPanelWidth, kPanelHeight);
    bar->resize(200, 20);
    panel->setAxisConfig(AxisConfig::XZY);
    panel->setTrackBar(bar);
    panel->setFullColor(makeColour(255, 0, 0));

    panel->grab();
    EXPECT_EQ(panel->fieldBuilds(), 1);
    panel->grab();
    EXPECT_EQ(panel->fieldBuilds(), 1);
    // Moving the cross over the field changes nothing in it.
    press(panel, panel->fieldRect().center());
    panel->grab();
    EXPECT_EQ(panel->fieldBuilds(), 1);
    // A colour with the same brightness neither.
    panel->setFullColor(makeColour(0, 0, 255));
    panel->grab();
    EXPECT_EQ(panel->fieldBuilds(), 1);

    press(bar, bar->barRect().center());  // another brightness
    const QImage dimmer = panel->grab().toImage();
    EXPECT_EQ(panel->fieldBuilds(), 2);
    const QPoint far = panel->fieldRect().topLeft() + QPoint(3, 3);
    const AxisValues at{axisValueAt(3, 151, false), bar->value(), axisValueAt(3, 101, false)};  // hue, value, saturation
    EXPECT_EQ(pixelAt(dimmer, far), colourAt(at));

    panel->resize(kPanelWidth + 10, kPanelHeight);
    panel->grab();
    EXPECT_EQ(panel->fieldBuilds(), 3);
    panel->setReverseAxisY(true);
    panel->grab();
    EXPECT_EQ(panel->fieldBuilds(), 4);
    panel->setAxisConfig(AxisConfig::ZXY);
    panel->grab();
    EXPECT_EQ(panel->fieldBuilds(), 5);
}

TEST(FullColorTrackBarTest, LinkedBarAndPanelShareOneColour) {
    QWidget host;
    auto* panel = new ColourField(&host);
    auto* bar = new ColourSlider(&host);
    panel->resize(kPanelWidth, kPanelHeight);
    bar->resize(211, 16);  // horizontal bar of 201 pixels between the arrow margins
    panel->setAxisConfig(AxisConfig::XZY);
    panel->setTrackBar(bar);
    EXPECT_EQ(bar->panel(), panel);
    EXPECT_EQ(panel->trackBar(), bar);
    EXPECT_EQ(bar->getAxisConfig(), AxisConfig::XZY);
    QSignalSpy panelSpy(panel, &ColourField::colorChanged);
    QSignalSpy barSpy(bar, &ColourSlider::colorChanged);

    panel->setFullColor(makeColour(255, 0, 0));
    EXPECT_EQ(bar->fullColor(), makeColour(255, 0, 0));
    EXPECT_EQ(bar->value(), 1.0);

    // The bar sets the panel's brightness.
    const QRect b = bar->barRect();
    ASSERT_EQ(b.width(), 201);
    press(bar, QPoint(b.left() + 100, b.center().y()));
    EXPECT_EQ(bar->value(), 0.5);
    EXPECT_EQ(panel->fullColor(), makeColour(128, 0, 0));
    ASSERT_EQ(barSpy.count(), 1);
    EXPECT_EQ(lastReported(barSpy), makeColour(128, 0, 0));
    EXPECT_EQ(panelSpy.count(), 0);
    press(bar, QPoint(b.left(), b.center().y()));
    EXPECT_EQ(panel->fullColor(), makeColour(0, 0, 0));

    // Brightness back up: the hue and saturation were kept through black.
    dragTo(bar, QPoint(b.right() + 30, b.center().y()));
    EXPECT_EQ(panel->fullColor(), makeColour(255, 0, 0));
    EXPECT_EQ(barSpy.count(), 3);

    // The panel's changes reach the bar: its gradient runs through the new
    // hue and saturation.
    const QRect f = panel->fieldRect();
    press(panel, f.topLeft() + QPoint(50, 100));  // hue 120, full saturation
    EXPECT_EQ(panel->fullColor(), makeColour(0, 255, 0));
    EXPECT_EQ(bar->fullColor(), makeColour(0, 255, 0));
    EXPECT_EQ(barSpy.count(), 3);
    EXPECT_EQ(panelSpy.count(), 1);
    const QImage strip = bar->grab().toImage();
    EXPECT_EQ(pixelAt(strip, QPoint(b.right(), b.center().y())), makeColour(0, 255, 0));
    EXPECT_EQ(pixelAt(strip, QPoint(b.left() + 100, b.center().y())), makeColour(0, 128, 0));
    EXPECT_EQ(pixelAt(strip, QPoint(b.left(), b.center().y())), makeColour(0, 0, 0));

    // Setting through the bar sets the panel, silently.
    bar->setFullColor(makeColour(0, 0, 255));
    EXPECT_EQ(panel->fullColor(), makeColour(0, 0, 255));
    EXPECT_EQ(barSpy.count() + panelSpy.count(), 4);

    // The bar follows the panel's axes and sets them.
    panel->setAxisConfig(AxisConfig::ZXY);
    EXPECT_EQ(bar->getAxisConfig(), AxisConfig::ZXY);
    bar->setAxisConfig(AxisConfig::XYZ);
    EXPECT_EQ(panel->getAxisConfig(), AxisConfig::XYZ);
    EXPECT_EQ(bar->value(), 1.0);  // now saturation

    // Without its panel the bar keeps the last colour and goes on alone.
    delete panel;
    EXPECT_EQ(bar->panel(), nullptr);
    EXPECT_EQ(bar->fullColor(), makeColour(0, 0, 255));
    EXPECT_EQ(bar->getAxisConfig(), AxisConfig::XYZ);
    press(bar, QPoint(b.left(), b.center().y()));  // saturation 0 at value 1
    EXPECT_EQ(bar->fullColor(), makeColour(255, 255, 255));
    EXPECT_EQ(lastReported(barSpy), makeColour(255, 255, 255));
}

TEST(FullColorTrackBarTest, OrientationArrowSideAndGradient) {
    struct Case {
        Qt::Orientation orientation;
        int arrowPosition;
        bool reversed;
        QSize size;
    };
    const Case cases[] = {
        {Qt::Horizontal, 0, false, {180, 18}}, {Qt::Horizontal, 1, false, {180, 18}},
        {Qt::Vertical, 0, false, {18, 180}},   {Qt::Vertical, 1, true, {18, 180}},
    };
    const Colour white = makeColour(255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << ' ' << c.arrowPosition << ' ' << c.reversed);
        ColourSlider bar;
        bar.resize(c.size);
        bar.setColor(makeColour(0, 0, 0));
        bar.setAxisConfig(AxisConfig::XZY);  // value on the bar
        bar.setOrientation(c.orientation);
        bar.setArrowPosition(c.arrowPosition);
        bar.setArrowWidth(5);
        bar.setArrowColor(white);
        bar.setReverseAxis(c.reversed);
        bar.setFullColor(makeColour(40, 90, 200));
        QSignalSpy spy(&bar, &ColourSlider::colorChanged);

        const bool horizontal = c.orientation == Qt::Horizontal;
        const QRect b = bar.barRect();
        const int length = horizontal ? b.width() : b.height();
        EXPECT_EQ(length, (horizontal ? c.size.width() : c.size.height()) - 10);
        // The arrow's strip lies on its side of the bar.
        const QPoint tip = bar.arrowTip();
        if (horizontal) {
            EXPECT_EQ(b.height(), c.size.height() - 6);
            EXPECT_EQ(tip.y(), c.arrowPosition == 1 ? b.bottom() + 1 : b.top() - 1);
        } else {
            EXPECT_EQ(b.width(), c.size.width() - 6);
            EXPECT_EQ(tip.x(), c.arrowPosition == 1 ? b.right() + 1 : b.left() - 1);
        }

        // Painted: the arrow at its tip and a step into it, the background
        // beside it, and the gradient of the bar's axis along the bar.
        const QImage shot = bar.grab().toImage();
        const QPoint inward = horizontal ? QPoint(0, c.arrowPosition == 1 ? 2 : -2)
                                         : QPoint(c.arrowPosition == 1 ? 2 : -2, 0);
        EXPECT_EQ(pixelAt(shot, tip), white);
        EXPECT_EQ(pixelAt(shot, tip + inward), white);
        const QPoint aside = horizontal ? QPoint(tip.x() + 8, tip.y()) : QPoint(tip.x(), tip.y() + 8);
        EXPECT_EQ(pixelAt(shot, aside), makeColour(0, 0, 0));
        const AxisValues axes = axesOf(bar.fullColor(), {0, 0, 0});
        for (int i : {0, 17, length / 2, length - 1}) {
            AxisValues at = axes;
            at[kAxisValue] = axisValueAt(i, length, c.reversed);
            const QPoint p = horizontal ? QPoint(b.left() + i, b.center().y()) : QPoint(b.center().x(), b.top() + i);
            EXPECT_EQ(pixelAt(shot, p), colourAt(at)) << i;
        }

        // A click at the start of the bar is value 0 (1 when reversed).
        press(&bar, b.topLeft());
        EXPECT_EQ(bar.value(), c.reversed ? 1.0 : 0.0);
        AxisValues end = axes;
        end[kAxisValue] = c.reversed ? 1.0 : 0.0;
        EXPECT_EQ(bar.fullColor(), c.reversed ? makeColour(51, 115, 255) : makeColour(0, 0, 0));
        EXPECT_EQ(bar.fullColor(), colourAt(end));
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(lastReported(spy), bar.fullColor());
        // The keys step along the bar's own direction.
        const QPoint before = bar.arrowTip();
        bar.show();
        QTest::keyClick(&bar, horizontal ? Qt::Key_Right : Qt::Key_Down);
        EXPECT_EQ(bar.arrowTip(), before + (horizontal ? QPoint(1, 0) : QPoint(0, 1)));
        QTest::keyClick(&bar, horizontal ? Qt::Key_Down : Qt::Key_Right);  // across: nothing
        EXPECT_EQ(bar.arrowTip(), before + (horizontal ? QPoint(1, 0) : QPoint(0, 1)));
    }
}
