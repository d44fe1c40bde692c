// A two-dimensional colour field: two axes of the colour space (see
// colour_space.h) across and down, the third held by a linked slider
// (ColourSlider). A cross marks the current colour; clicking or
// dragging with the left button, or the arrow keys, move it.
//
// The field is drawn inside a margin as wide as the cross's arms, so that the
// cross stays whole at the edges; the margin shows the background colour
// (the palette's window colour, set with SetColor).
#pragma once

#include "platform/widgets/colour_space.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace vx::widgets {

class ColourSlider;

class ColourField : public QWidget {
    Q_OBJECT
public:
    // Arm length of the cross and the gap in its middle, in pixels.
    static constexpr int kCrossSize = 5;
    static constexpr int kCrossCentre = 1;

    explicit ColourField(QWidget* parent = nullptr);
    ~ColourField() override;

    Colour fullColor() const { return point_.colour(); }
    // Sets the colour without reporting it (no colorChanged).
    void setFullColor(Colour colour);

    AxisConfig getAxisConfig() const { return config_; }
    void setAxisConfig(AxisConfig config);
    // Reversed: the axis grows right to left (X) or bottom to top (Y).
    bool reverseAxisX() const { return reverseX_; }
    bool reverseAxisY() const { return reverseY_; }
    void setReverseAxisX(bool reversed);
    void setReverseAxisY(bool reversed);

    Colour crossColor() const { return crossColour_; }
    void setCrossColor(Colour colour);
    // Background around the field.
    Colour color() const;
    void setColor(Colour colour);

    // Links a slider for the third axis (null unlinks). The slider then shows
    // and changes this panel's colour and follows its axis configuration.
    void setTrackBar(ColourSlider* trackBar);
    ColourSlider* trackBar() const { return trackBar_; }

    // Where the colour field lies, and the point of a colour's position in it
    // (the cross's centre).
    QRect fieldRect() const;
    QPoint crossPoint() const;

    // How often the field picture has been drawn (it is kept between paints).
    int fieldBuilds() const { return fieldBuilds_; }

    QSize sizeHint() const override { return {160, 120}; }

signals:
    // The user moved the cross to another colour (0x00BBGGRR).
    void colorChanged(quint32 colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ColourSlider;

    void moveCrossTo(const QPoint& p);
    void rebuildField(const QSize& size);
    // The slider changed the colour or configuration: redraw.
    void pointChangedElsewhere();

    ColourPoint point_;
    AxisConfig config_ = AxisConfig::XYZ;
    bool reverseX_ = false, reverseY_ = false;
    Colour crossColour_ = makeColour(255, 255, 255);
    QPointer<ColourSlider> trackBar_;

    // The field picture and what it was drawn for.
    QImage field_;
    double fieldSliderValue_ = -1.0;
    AxisConfig fieldConfig_ = AxisConfig::XYZ;
    bool fieldReverseX_ = false, fieldReverseY_ = false;
    int fieldBuilds_ = 0;
};

}  // namespace vx::widgets
