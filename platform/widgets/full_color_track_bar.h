// The slider of a colour field's third axis: a gradient of that axis at the
// field's other two values, with an arrow marking the current value on one
// side. Clicking or dragging with the left button, or the arrow keys, move
// it. Linked to a TFullColorPanel it shows and changes the panel's colour;
// alone it keeps a colour of its own.
#pragma once

#include "platform/widgets/colour_space.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace vx::widgets {

class TFullColorPanel;

class TFullColorTrackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultArrowWidth = 5;

    explicit TFullColorTrackBar(QWidget* parent = nullptr);
    ~TFullColorTrackBar() override;

    Colour FullColor() const;
    // Sets the colour (of the linked panel too) without reporting it.
    void SetFullColor(Colour colour);
    // The value of the slider's axis, 0..1.
    double Value() const;

    // Linked: the panel's configuration (setting it sets the panel's).
    AxisConfig GetAxisConfig() const;
    void SetAxisConfig(AxisConfig config);
    // Reversed: the value grows right to left or bottom to top.
    bool ReverseAxis() const { return reversed_; }
    void SetReverseAxis(bool reversed);

    Qt::Orientation Orientation() const { return orientation_; }
    void SetOrientation(Qt::Orientation orientation);

    Colour ArrowColor() const { return arrowColour_; }
    void SetArrowColor(Colour colour);
    // 0: the arrow lies above (horizontal) or left of (vertical) the bar;
    // 1: on the opposite side, below or right.
    int ArrowPosition() const { return arrowPosition_; }
    void SetArrowPosition(int position);
    int ArrowWidth() const { return arrowWidth_; }
    void SetArrowWidth(int width);

    Colour Color() const;
    void SetColor(Colour colour);

    TFullColorPanel* Panel() const { return panel_; }

    // Where the gradient lies, and the point of the arrow's tip on its edge.
    QRect BarRect() const;
    QPoint ArrowTip() const;

    QSize sizeHint() const override;

signals:
    // The user moved the slider to another colour (0x00BBGGRR).
    void colorChanged(quint32 colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TFullColorPanel;

    ColourPoint& point();
    const ColourPoint& point() const;
    int axis() const { return SliderAxis(GetAxisConfig()); }
    int barLength() const;
    void moveTo(const QPoint& p);
    void setValueByUser(double value);
    void rebuildGradient(int length);
    void pointChangedElsewhere() { update(); }

    QPointer<TFullColorPanel> panel_;
    ColourPoint own_;
    AxisConfig config_ = AxisConfig::XYZ;
    bool reversed_ = false;
    Qt::Orientation orientation_ = Qt::Horizontal;
    Colour arrowColour_ = MakeColour(255, 255, 255);
    int arrowPosition_ = 0;
    int arrowWidth_ = kDefaultArrowWidth;

    // The gradient (one pixel thick, along the bar) and what it was drawn for.
    QImage gradient_;
    AxisValues gradientAxes_{-1.0, -1.0, -1.0};
    AxisConfig gradientConfig_ = AxisConfig::XYZ;
    bool gradientReversed_ = false;
    Qt::Orientation gradientOrientation_ = Qt::Horizontal;
};

}  // namespace vx::widgets
