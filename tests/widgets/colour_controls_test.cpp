#include "platform/widgets/full_color_panel.h"
#include "platform/widgets/full_color_track_bar.h"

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

void Mouse(QWidget* w, QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void Press(QWidget* w, const QPoint& p, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(w, QEvent::MouseButtonPress, p, button, button);
}
void DragTo(QWidget* w, const QPoint& p) { Mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
void HoverTo(QWidget* w, const QPoint& p) { Mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }

Colour PixelAt(const QImage& image, const QPoint& p) {
    const QRgb rgb = image.pixel(p);
    return MakeColour(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// Largest channel difference.
int Distance(Colour a, Colour b) {
    return std::max({std::abs(ColourRed(a) - ColourRed(b)), std::abs(ColourGreen(a) - ColourGreen(b)),
                     std::abs(ColourBlue(a) - ColourBlue(b))});
}

quint32 LastReported(const QSignalSpy& spy) { return spy.last().at(0).value<quint32>(); }

const AxisConfig kAllConfigs[] = {AxisConfig::XYZ, AxisConfig::XZY, AxisConfig::YXZ,
                                  AxisConfig::YZX, AxisConfig::ZXY, AxisConfig::ZYX};

// 161 x 111 gives a field of 151 x 101 pixels inside the cross margin.
constexpr int kPanelWidth = 151 + 2 * TFullColorPanel::kCrossSize;
constexpr int kPanelHeight = 101 + 2 * TFullColorPanel::kCrossSize;

}  // namespace

// For every axis configuration and reversal: a click takes the colour the
// field shows at that point, and setting that colour puts the cross back on
// the point.
TEST(FullColorPanelTest, ClicksTakeTheColourShownAndColoursFindTheirPoint) {
    const Colour start = MakeColour(200, 60, 40);  // no axis at its end
    for (AxisConfig config : kAllConfigs)
        for (int reversal = 0; reversal < 4; ++reversal) {
            SCOPED_TRACE(testing::Message() << "config " << int(config) << " reversal " << reversal);
            TFullColorPanel panel;
            panel.resize(kPanelWidth, kPanelHeight);
            panel.SetAxisConfig(config);
            panel.SetReverseAxisX(reversal & 1);
            panel.SetReverseAxisY(reversal & 2);
            panel.SetFullColor(start);
            ASSERT_EQ(panel.FullColor(), start);
            const QRect f = panel.FieldRect();
            ASSERT_EQ(f.size(), QSize(151, 101));
            const QImage shot = panel.grab().toImage();
            const QPoint cross = panel.CrossPoint();

            const QPoint points[] = {f.topLeft(),          f.topRight(),          f.bottomLeft(),
                                     f.bottomRight(),      f.center(),            f.topLeft() + QPoint(37, 71),
                                     f.topLeft() + QPoint(120, 13), f.topLeft() + QPoint(75, 90)};
            for (const QPoint& p : points) {
                SCOPED_TRACE(testing::Message() << "point " << p.x() << ',' << p.y());
                Press(&panel, p);
                const Colour c = panel.FullColor();
                EXPECT_EQ(panel.CrossPoint(), p);
                const QPoint d = p - cross;
                if (std::max(std::abs(d.x()), std::abs(d.y())) > TFullColorPanel::kCrossSize) {
                    EXPECT_EQ(PixelAt(shot, p), c);  // the field shows what a click takes
                }

                // Away and back by colour.
                panel.SetFullColor(start);
                panel.SetFullColor(c);
                EXPECT_EQ(panel.FullColor(), c);
                const AxisValues a = AxesOf(c, {0, 0, 0});
                const QPoint back = panel.CrossPoint();
                if (a[kAxisSaturation] > 0.3 && a[kAxisValue] > 0.3) {
                    // Every axis is defined: the very point, give or take the
                    // rounding to 8-bit channels; on the hue axis both ends
                    // are the same red.
                    auto apart = [&](int from, int to, int length, int axis) {
                        const int d = std::abs(from - to);
                        return axis == kAxisHue ? std::min(d, length - 1 - d) : d;
                    };
                    EXPECT_LE(apart(back.x(), p.x(), f.width(), HorizontalAxis(config)), 1);
                    EXPECT_LE(apart(back.y(), p.y(), f.height(), VerticalAxis(config)), 1);
                }
                // In any case the cross stands on that colour (the slider's
                // axis now comes from the rounded colour: a step off at most).
                Press(&panel, back);
                EXPECT_LE(Distance(panel.FullColor(), c), 2);
                // Back to the slider value of the picture.
                panel.SetFullColor(start);
            }
        }
}

// The picker's arrangement: hue across and saturation down, both reversed.
TEST(FullColorPanelTest, ReversedAxesRunRightToLeftAndBottomToTop) {
    TFullColorPanel panel;
    panel.resize(kPanelWidth, kPanelHeight);
    panel.SetAxisConfig(AxisConfig::XZY);
    panel.SetReverseAxisX(true);
    panel.SetReverseAxisY(true);
    panel.SetFullColor(MakeColour(255, 0, 0));  // value 1 on the slider
    const QRect f = panel.FieldRect();
    struct Case {
        QPoint offset;
        Colour expected;
    };
    const Case cases[] = {
        {{150, 0}, MakeColour(255, 0, 0)},     // hue 0 at the right, full saturation at the top
        {{100, 0}, MakeColour(0, 255, 0)},     // a third of the way from the right: 120 degrees
        {{50, 0}, MakeColour(0, 0, 255)},      // two thirds: 240 degrees
        {{0, 0}, MakeColour(255, 0, 0)},       // 360 degrees
        {{50, 100}, MakeColour(255, 255, 255)},  // no saturation at the bottom
        {{100, 50}, MakeColour(128, 255, 128)},  // half saturation, value 1
    };
    for (const Case& c : cases) {
        Press(&panel, f.topLeft() + c.offset);
        EXPECT_EQ(panel.FullColor(), c.expected) << c.offset.x() << ',' << c.offset.y();
    }
    // Unreversed the same point is the other end of the hue circle.
    panel.SetReverseAxisX(false);
    Press(&panel, f.topLeft() + QPoint(50, 0));
    EXPECT_EQ(panel.FullColor(), MakeColour(0, 255, 0));
}

TEST(FullColorPanelTest, OnlyTheUsersChangesAreReported) {
    TFullColorPanel panel;
    panel.resize(kPanelWidth, kPanelHeight);
    panel.SetAxisConfig(AxisConfig::XZY);
    panel.show();
    QSignalSpy spy(&panel, &TFullColorPanel::colorChanged);
    const QRect f = panel.FieldRect();

    panel.SetFullColor(MakeColour(10, 200, 30));
    panel.SetFullColor(MakeColour(250, 200, 30));
    EXPECT_EQ(spy.count(), 0);

    Press(&panel, f.topLeft() + QPoint(20, 90));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(LastReported(spy), panel.FullColor());
    Press(&panel, f.topLeft() + QPoint(20, 90));  // same point, same colour
    EXPECT_EQ(spy.count(), 1);

    DragTo(&panel, f.topLeft() + QPoint(60, 80));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(LastReported(spy), panel.FullColor());
    EXPECT_EQ(panel.CrossPoint(), f.topLeft() + QPoint(60, 80));

    // Moving without the button and clicking with another button move nothing.
    const Colour held = panel.FullColor();
    HoverTo(&panel, f.topLeft() + QPoint(100, 10));
    Press(&panel, f.topLeft() + QPoint(100, 10), Qt::RightButton);
    EXPECT_EQ(panel.FullColor(), held);
    EXPECT_EQ(spy.count(), 2);

    // Dragging beyond the field keeps the cross on its edge.
    DragTo(&panel, QPoint(-40, 500));
    EXPECT_EQ(panel.CrossPoint(), f.bottomLeft());
    EXPECT_EQ(spy.count(), 3);

    // Arrow keys move the cross by a pixel.
    const QPoint before = panel.CrossPoint();
    QTest::keyClick(&panel, Qt::Key_Right);
    QTest::keyClick(&panel, Qt::Key_Up);
    EXPECT_EQ(panel.CrossPoint(), before + QPoint(1, -1));
    EXPECT_EQ(LastReported(spy), panel.FullColor());
}

TEST(FullColorPanelTest, FieldPictureIsDrawnOnlyWhenItChanges) {
    QWidget host;
    auto* panel = new TFullColorPanel(&host);
    auto* bar = new TFullColorTrackBar(&host);
    panel->resize(kPanelWidth, kPanelHeight);
    bar->resize(200, 20);
    panel->SetAxisConfig(AxisConfig::XZY);
    panel->SetTrackBar(bar);
    panel->SetFullColor(MakeColour(255, 0, 0));

    panel->grab();
    EXPECT_EQ(panel->FieldBuilds(), 1);
    panel->grab();
    EXPECT_EQ(panel->FieldBuilds(), 1);
    // Moving the cross over the field changes nothing in it.
    Press(panel, panel->FieldRect().center());
    panel->grab();
    EXPECT_EQ(panel->FieldBuilds(), 1);
    // A colour with the same brightness neither.
    panel->SetFullColor(MakeColour(0, 0, 255));
    panel->grab();
    EXPECT_EQ(panel->FieldBuilds(), 1);

    Press(bar, bar->BarRect().center());  // another brightness
    const QImage dimmer = panel->grab().toImage();
    EXPECT_EQ(panel->FieldBuilds(), 2);
    const QPoint far = panel->FieldRect().topLeft() + QPoint(3, 3);
    const AxisValues at{AxisValueAt(3, 151, false), bar->Value(), AxisValueAt(3, 101, false)};  // hue, value, saturation
    EXPECT_EQ(PixelAt(dimmer, far), ColourAt(at));

    panel->resize(kPanelWidth + 10, kPanelHeight);
    panel->grab();
    EXPECT_EQ(panel->FieldBuilds(), 3);
    panel->SetReverseAxisY(true);
    panel->grab();
    EXPECT_EQ(panel->FieldBuilds(), 4);
    panel->SetAxisConfig(AxisConfig::ZXY);
    panel->grab();
    EXPECT_EQ(panel->FieldBuilds(), 5);
}

TEST(FullColorTrackBarTest, LinkedBarAndPanelShareOneColour) {
    QWidget host;
    auto* panel = new TFullColorPanel(&host);
    auto* bar = new TFullColorTrackBar(&host);
    panel->resize(kPanelWidth, kPanelHeight);
    bar->resize(211, 16);  // horizontal bar of 201 pixels between the arrow margins
    panel->SetAxisConfig(AxisConfig::XZY);
    panel->SetTrackBar(bar);
    EXPECT_EQ(bar->Panel(), panel);
    EXPECT_EQ(panel->TrackBar(), bar);
    EXPECT_EQ(bar->GetAxisConfig(), AxisConfig::XZY);
    QSignalSpy panelSpy(panel, &TFullColorPanel::colorChanged);
    QSignalSpy barSpy(bar, &TFullColorTrackBar::colorChanged);

    panel->SetFullColor(MakeColour(255, 0, 0));
    EXPECT_EQ(bar->FullColor(), MakeColour(255, 0, 0));
    EXPECT_EQ(bar->Value(), 1.0);

    // The bar sets the panel's brightness.
    const QRect b = bar->BarRect();
    ASSERT_EQ(b.width(), 201);
    Press(bar, QPoint(b.left() + 100, b.center().y()));
    EXPECT_EQ(bar->Value(), 0.5);
    EXPECT_EQ(panel->FullColor(), MakeColour(128, 0, 0));
    ASSERT_EQ(barSpy.count(), 1);
    EXPECT_EQ(LastReported(barSpy), MakeColour(128, 0, 0));
    EXPECT_EQ(panelSpy.count(), 0);
    Press(bar, QPoint(b.left(), b.center().y()));
    EXPECT_EQ(panel->FullColor(), MakeColour(0, 0, 0));

    // Brightness back up: the hue and saturation were kept through black.
    DragTo(bar, QPoint(b.right() + 30, b.center().y()));
    EXPECT_EQ(panel->FullColor(), MakeColour(255, 0, 0));
    EXPECT_EQ(barSpy.count(), 3);

    // The panel's changes reach the bar: its gradient runs through the new
    // hue and saturation.
    const QRect f = panel->FieldRect();
    Press(panel, f.topLeft() + QPoint(50, 100));  // hue 120, full saturation
    EXPECT_EQ(panel->FullColor(), MakeColour(0, 255, 0));
    EXPECT_EQ(bar->FullColor(), MakeColour(0, 255, 0));
    EXPECT_EQ(barSpy.count(), 3);
    EXPECT_EQ(panelSpy.count(), 1);
    const QImage strip = bar->grab().toImage();
    EXPECT_EQ(PixelAt(strip, QPoint(b.right(), b.center().y())), MakeColour(0, 255, 0));
    EXPECT_EQ(PixelAt(strip, QPoint(b.left() + 100, b.center().y())), MakeColour(0, 128, 0));
    EXPECT_EQ(PixelAt(strip, QPoint(b.left(), b.center().y())), MakeColour(0, 0, 0));

    // Setting through the bar sets the panel, silently.
    bar->SetFullColor(MakeColour(0, 0, 255));
    EXPECT_EQ(panel->FullColor(), MakeColour(0, 0, 255));
    EXPECT_EQ(barSpy.count() + panelSpy.count(), 4);

    // The bar follows the panel's axes and sets them.
    panel->SetAxisConfig(AxisConfig::ZXY);
    EXPECT_EQ(bar->GetAxisConfig(), AxisConfig::ZXY);
    bar->SetAxisConfig(AxisConfig::XYZ);
    EXPECT_EQ(panel->GetAxisConfig(), AxisConfig::XYZ);
    EXPECT_EQ(bar->Value(), 1.0);  // now saturation

    // Without its panel the bar keeps the last colour and goes on alone.
    delete panel;
    EXPECT_EQ(bar->Panel(), nullptr);
    EXPECT_EQ(bar->FullColor(), MakeColour(0, 0, 255));
    EXPECT_EQ(bar->GetAxisConfig(), AxisConfig::XYZ);
    Press(bar, QPoint(b.left(), b.center().y()));  // saturation 0 at value 1
    EXPECT_EQ(bar->FullColor(), MakeColour(255, 255, 255));
    EXPECT_EQ(LastReported(barSpy), MakeColour(255, 255, 255));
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
    const Colour white = MakeColour(255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << ' ' << c.arrowPosition << ' ' << c.reversed);
        TFullColorTrackBar bar;
        bar.resize(c.size);
        bar.SetColor(MakeColour(0, 0, 0));
        bar.SetAxisConfig(AxisConfig::XZY);  // value on the bar
        bar.SetOrientation(c.orientation);
        bar.SetArrowPosition(c.arrowPosition);
        bar.SetArrowWidth(5);
        bar.SetArrowColor(white);
        bar.SetReverseAxis(c.reversed);
        bar.SetFullColor(MakeColour(40, 90, 200));
        QSignalSpy spy(&bar, &TFullColorTrackBar::colorChanged);

        const bool horizontal = c.orientation == Qt::Horizontal;
        const QRect b = bar.BarRect();
        const int length = horizontal ? b.width() : b.height();
        EXPECT_EQ(length, (horizontal ? c.size.width() : c.size.height()) - 10);
        // The arrow's strip lies on its side of the bar.
        const QPoint tip = bar.ArrowTip();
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
        EXPECT_EQ(PixelAt(shot, tip), white);
        EXPECT_EQ(PixelAt(shot, tip + inward), white);
        const QPoint aside = horizontal ? QPoint(tip.x() + 8, tip.y()) : QPoint(tip.x(), tip.y() + 8);
        EXPECT_EQ(PixelAt(shot, aside), MakeColour(0, 0, 0));
        const AxisValues axes = AxesOf(bar.FullColor(), {0, 0, 0});
        for (int i : {0, 17, length / 2, length - 1}) {
            AxisValues at = axes;
            at[kAxisValue] = AxisValueAt(i, length, c.reversed);
            const QPoint p = horizontal ? QPoint(b.left() + i, b.center().y()) : QPoint(b.center().x(), b.top() + i);
            EXPECT_EQ(PixelAt(shot, p), ColourAt(at)) << i;
        }

        // A click at the start of the bar is value 0 (1 when reversed).
        Press(&bar, b.topLeft());
        EXPECT_EQ(bar.Value(), c.reversed ? 1.0 : 0.0);
        AxisValues end = axes;
        end[kAxisValue] = c.reversed ? 1.0 : 0.0;
        EXPECT_EQ(bar.FullColor(), c.reversed ? MakeColour(51, 115, 255) : MakeColour(0, 0, 0));
        EXPECT_EQ(bar.FullColor(), ColourAt(end));
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(LastReported(spy), bar.FullColor());
        // The keys step along the bar's own direction.
        const QPoint before = bar.ArrowTip();
        bar.show();
        QTest::keyClick(&bar, horizontal ? Qt::Key_Right : Qt::Key_Down);
        EXPECT_EQ(bar.ArrowTip(), before + (horizontal ? QPoint(1, 0) : QPoint(0, 1)));
        QTest::keyClick(&bar, horizontal ? Qt::Key_Down : Qt::Key_Right);  // across: nothing
        EXPECT_EQ(bar.ArrowTip(), before + (horizontal ? QPoint(1, 0) : QPoint(0, 1)));
    }
}
