// The slider of a colour field's third axis: a gradient of that axis at the
// field's other two values, with an arrow marking the current value on one
// side. Clicking or dragging with the left button, or the arrow keys, move
// it. Linked to a ColourField it shows and changes the panel's colour;
// alone it keeps a colour of its own.
#pragma once

#include "platform/widgets/colour_space.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace vx::widgets {

class ColourField;

class ColourSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultArrowWidth = 5;

    explicit ColourSlider(QWidget* parent = nullptr);
    ~ColourSlider() override;

    Colour fullColor() const;
    // Sets the colour (of the linked panel too) without reporting it.
    void setFullColor(Colour colour);
    // The value of the slider's axis, 0..1.
    double value() const;

    // Linked: the panel's configuration (setting it sets the panel's).
    AxisConfig getAxisConfig() const;
    void setAxisConfig(AxisConfig config);
    // Reversed: the value grows right to left or bottom to top.
    bool reverseAxis() const { return reversed_; }
    void setReverseAxis(bool reversed);

    Qt::Orientation orientation() const { return orientation_; }
    void setOrientation(Qt::Orientation orientation);

    Colour arrowColor() const { return arrowColour_; }
    void setArrowColor(Colour colour);
    // 0: the arrow lies above (horizontal) or left of (vertical) the bar;
    // 1: on the opposite side, below or right.
    int arrowPosition() const { return arrowPosition_; }
    void setArrowPosition(int position);
    int arrowWidth() const { return arrowWidth_; }
    void setArrowWidth(int width);

    Colour color() const;
    void setColor(Colour colour);

    ColourField* panel() const { return panel_; }

    // Where the gradient lies, and the point of the arrow's tip on its edge.
    QRect barRect() const;
    QPoint arrowTip() const;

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
    friend class ColourField;

    ColourPoint& point();
    const ColourPoint& point() const;
    int axis() const { return sliderAxis(getAxisConfig()); }
    int barLength() const;
    void moveTo(const QPoint& p);
    void setValueByUser(double value);
    void rebuildGradient(int length);
    void pointChangedElsewhere() { update(); }

    QPointer<ColourField> panel_;
    ColourPoint own_;
    AxisConfig config_ = AxisConfig::XYZ;
    bool reversed_ = false;
    Qt::Orientation orientation_ = Qt::Horizontal;
    Colour arrowColour_ = makeColour(255, 255, 255);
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
