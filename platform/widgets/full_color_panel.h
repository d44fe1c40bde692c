// A two-dimensional colour field: two axes of the colour space (see
// colour_space.h) across and down, the third held by a linked slider
// (TFullColorTrackBar). A cross marks the current colour; clicking or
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

class TFullColorTrackBar;

class TFullColorPanel : public QWidget {
    Q_OBJECT
public:
    // Arm length of the cross and the gap in its middle, in pixels.
    static constexpr int kCrossSize = 5;
    static constexpr int kCrossCentre = 1;

    explicit TFullColorPanel(QWidget* parent = nullptr);
    ~TFullColorPanel() override;

    Colour FullColor() const { return point_.colour(); }
    // Sets the colour without reporting it (no colorChanged).
    void SetFullColor(Colour colour);

    AxisConfig GetAxisConfig() const { return config_; }
    void SetAxisConfig(AxisConfig config);
    // Reversed: the axis grows right to left (X) or bottom to top (Y).
    bool ReverseAxisX() const { return reverseX_; }
    bool ReverseAxisY() const { return reverseY_; }
    void SetReverseAxisX(bool reversed);
    void SetReverseAxisY(bool reversed);

    Colour CrossColor() const { return crossColour_; }
    void SetCrossColor(Colour colour);
    // Background around the field.
    Colour Color() const;
    void SetColor(Colour colour);

    // Links a slider for the third axis (null unlinks). The slider then shows
    // and changes this panel's colour and follows its axis configuration.
    void SetTrackBar(TFullColorTrackBar* trackBar);
    TFullColorTrackBar* TrackBar() const { return trackBar_; }

    // Where the colour field lies, and the point of a colour's position in it
    // (the cross's centre).
    QRect FieldRect() const;
    QPoint CrossPoint() const;

    // How often the field picture has been drawn (it is kept between paints).
    int FieldBuilds() const { return fieldBuilds_; }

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
    friend class TFullColorTrackBar;

    void moveCrossTo(const QPoint& p);
    void rebuildField(const QSize& size);
    // The slider changed the colour or configuration: redraw.
    void pointChangedElsewhere();

    ColourPoint point_;
    AxisConfig config_ = AxisConfig::XYZ;
    bool reverseX_ = false, reverseY_ = false;
    Colour crossColour_ = MakeColour(255, 255, 255);
    QPointer<TFullColorTrackBar> trackBar_;

    // The field picture and what it was drawn for.
    QImage field_;
    double fieldSliderValue_ = -1.0;
    AxisConfig fieldConfig_ = AxisConfig::XYZ;
    bool fieldReverseX_ = false, fieldReverseY_ = false;
    int fieldBuilds_ = 0;
};

}  // namespace vx::widgets
