/*
 * Shows a slice through the colour space as a cached picture with a cross on the current colour.
 * Mouse and arrow keys both go through moveCrossTo, which changes the colour point, repaints,
 * tells the linked slider and reports a changed colour. Field and slider point at each other, so
 * linking, unlinking and destruction must update both sides. On unlinking, the slider receives its
 * own copy of the colour and the axis configuration.
 */
#include "platform/widgets/colour_field.h"

#include "platform/widgets/colour_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <vector>

namespace vx::widgets {

ColourField::ColourField(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the background first, so paintEvent has to fill the whole widget,
    // margin included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ColourField::~ColourField() {
    // The slider keeps showing the last colour on its own.
    if (trackBar_) {
        trackBar_->own_ = point_;
        trackBar_->config_ = config_;
        // Cleared so that the slider does not keep a pointer to a destroyed field.
        trackBar_->panel_ = nullptr;
        trackBar_->update();
    }
}

void ColourField::setFullColor(Colour colour) {
    // When setColour returns false, neither the repaint nor the notice to the slider takes place.
    if (!point_.setColour(colour)) return;
    update();
    if (trackBar_) trackBar_->pointChangedElsewhere();
}

void ColourField::setAxisConfig(AxisConfig config) {
    if (config == config_) return;
    config_ = config;
    update();
    if (trackBar_) {
        trackBar_->config_ = config;
        trackBar_->pointChangedElsewhere();
    }
}

void ColourField::setReverseAxisX(bool reversed) {
    reverseX_ = reversed;
    update();
}

void ColourField::setReverseAxisY(bool reversed) {
    reverseY_ = reversed;
    update();
}

void ColourField::setCrossColor(Colour colour) {
    crossColour_ = colour;
    update();
}

Colour ColourField::color() const { return fromQColor(palette().color(QPalette::Window)); }

// The background lives in the palette, where color() and paintEvent both read it, so there is no
// second copy to keep in step.
void ColourField::setColor(Colour colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(colour));
    setPalette(pal);
    update();
}

void ColourField::setTrackBar(ColourSlider* trackBar) {
    if (trackBar == trackBar_) return;
    if (trackBar_) {
        trackBar_->own_ = point_;
        trackBar_->config_ = config_;
        trackBar_->panel_ = nullptr;
        trackBar_->update();
    }
    trackBar_ = trackBar;
    if (!trackBar) return;
    // A slider serves one field at a time: the field that had it before loses its link, or two
    // fields would claim the same slider.
    if (trackBar->panel_) trackBar->panel_->trackBar_ = nullptr;
    trackBar->panel_ = this;
    trackBar->config_ = config_;
    trackBar->update();
}

// Insets the widget by the arm length on each side: 160 x 120 leaves a field of 150 x 110. A
// widget too small for the margin uses its whole area instead.
QRect ColourField::fieldRect() const {
    const QRect inner = rect().adjusted(kCrossSize, kCrossSize, -kCrossSize, -kCrossSize);
    return inner.isEmpty() ? rect() : inner;
}

QPoint ColourField::crossPoint() const {
    const QRect f = fieldRect();
    return {f.left() + axisOffsetOf(point_.axis(horizontalAxis(config_)), f.width(), reverseX_),
            f.top() + axisOffsetOf(point_.axis(verticalAxis(config_)), f.height(), reverseY_)};
}

void ColourField::moveCrossTo(const QPoint& p) {
    const QRect f = fieldRect();
    // Kept to compare afterwards: a move that ends on the same colour still repaints but emits no
    // signal.
    const Colour before = point_.colour();
    // Only the two axes shown are set here; the third belongs to the slider.
    point_.setAxis(horizontalAxis(config_), axisValueAt(p.x() - f.left(), f.width(), reverseX_));
    point_.setAxis(verticalAxis(config_), axisValueAt(p.y() - f.top(), f.height(), reverseY_));
    update();
    // The slider's gradient runs through the new position.
    if (trackBar_) trackBar_->pointChangedElsewhere();
    if (point_.colour() != before) emit colorChanged(point_.colour());
}

// Only repaints. Notifying the slider from here would send the two calling each other in circles.
void ColourField::pointChangedElsewhere() { update(); }

void ColourField::rebuildField(const QSize& size) {
    const int hAxis = horizontalAxis(config_), vAxis = verticalAxis(config_);
    field_ = QImage(size, QImage::Format_RGB32);
    std::vector<double> across(size_t(size.width()));
    // The horizontal values are the same in each row, so they are worked out once instead of per
    // pixel.
    for (int x = 0; x < size.width(); ++x) across[size_t(x)] = axisValueAt(x, size.width(), reverseX_);
    // Starts from the current point, so the slider's axis keeps its value over the whole picture
    // while the loops replace the other two.
    AxisValues axes = point_.axes();
    for (int y = 0; y < size.height(); ++y) {
        axes[size_t(vAxis)] = axisValueAt(y, size.height(), reverseY_);
        auto* line = reinterpret_cast<QRgb*>(field_.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            axes[size_t(hAxis)] = across[size_t(x)];
            const Colour c = colourAt(axes);
            line[x] = qRgb(colourRed(c), colourGreen(c), colourBlue(c));
        }
    }
    // Notes what the picture was drawn for; paintEvent compares these with the current values.
    // Anything new that affects the picture must be noted here and compared there, or a stale
    // picture stays on screen.
    fieldSliderValue_ = point_.axis(sliderAxis(config_));
    fieldConfig_ = config_;
    fieldReverseX_ = reverseX_;
    fieldReverseY_ = reverseY_;
    ++fieldBuilds_;
}

void ColourField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor back = palette().color(QPalette::Window);
    p.fillRect(rect(), back);
    const QRect f = fieldRect();
    if (f.isEmpty()) return;
    // The picture depends only on the slider's value, the size and the axes.
    if (field_.size() != f.size() || fieldSliderValue_ != point_.axis(sliderAxis(config_)) ||
        fieldConfig_ != config_ || fieldReverseX_ != reverseX_ || fieldReverseY_ != reverseY_)
        rebuildField(f.size());
    p.drawImage(f.topLeft(), field_);
    // A disabled field is covered with a partly transparent layer of the background colour and
    // shows no cross.
    if (!isEnabled()) {
        QColor veil = back;
        veil.setAlpha(160);
        p.fillRect(f, veil);
        return;
    }
    const QPoint c = crossPoint();
    p.setPen(QPen(toQColor(crossColour_), 1));
    // Each arm runs from 2 to 5 pixels off the centre, so the colour under the cross stays
    // visible.
    const int in = kCrossCentre + 1, out = kCrossSize;
    p.drawLine(c.x() - out, c.y(), c.x() - in, c.y());
    p.drawLine(c.x() + in, c.y(), c.x() + out, c.y());
    p.drawLine(c.x(), c.y() - out, c.x(), c.y() - in);
    p.drawLine(c.x(), c.y() + in, c.x(), c.y() + out);
}

void ColourField::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    moveCrossTo(event->position().toPoint());
}

void ColourField::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own, so the held buttons are tested instead.
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    moveCrossTo(event->position().toPoint());
}

void ColourField::keyPressEvent(QKeyEvent* event) {
    QPoint step;
    switch (event->key()) {
    case Qt::Key_Left: step = {-1, 0}; break;
    case Qt::Key_Right: step = {1, 0}; break;
    case Qt::Key_Up: step = {0, -1}; break;
    case Qt::Key_Down: step = {0, 1}; break;
    default: return QWidget::keyPressEvent(event);
    }
    // A key moves the cross by one pixel of the field, so the colour step depends on the widget's
    // size.
    moveCrossTo(crossPoint() + step);
}

}  // namespace vx::widgets
