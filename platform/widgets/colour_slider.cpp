/*
 * Draws a gradient of one colour axis with an arrow at the current value, and turns mouse and key
 * input into new values on that axis. The colour lives in a point that is either the linked
 * panel's or the slider's own, looked up again on each access, so the same code serves both cases.
 * Input ends in setValueByUser, which stores the value, repaints, tells the panel and then emits
 * colorChanged; setFullColor changes the colour without that signal. Painting reuses a cached
 * gradient until something it was drawn from changes.
 */
#include "platform/widgets/colour_slider.h"

#include "platform/widgets/colour_field.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace vx::widgets {

ColourSlider::ColourSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ColourSlider::~ColourSlider() {
    if (panel_) panel_->trackBar_ = nullptr;
}

// panel_ is a QPointer and turns null when the panel is destroyed; the slider then falls back to
// own_, which setFullColor and setValueByUser do not write while a panel is linked.
ColourPoint& ColourSlider::point() { return panel_ ? panel_->point_ : own_; }
const ColourPoint& ColourSlider::point() const { return panel_ ? panel_->point_ : own_; }

Colour ColourSlider::fullColor() const { return point().colour(); }

void ColourSlider::setFullColor(Colour colour) {
    if (panel_) {
        panel_->setFullColor(colour);  // redraws both
        return;
    }
    if (own_.setColour(colour)) update();
}

double ColourSlider::value() const { return point().axis(axis()); }

AxisConfig ColourSlider::getAxisConfig() const { return panel_ ? panel_->getAxisConfig() : config_; }

void ColourSlider::setAxisConfig(AxisConfig config) {
    // Stored even when linked, so that getAxisConfig still has this configuration to return once
    // the panel is gone.
    config_ = config;
    if (panel_) panel_->setAxisConfig(config);
    update();
}

void ColourSlider::setReverseAxis(bool reversed) {
    reversed_ = reversed;
    update();
}

void ColourSlider::setOrientation(Qt::Orientation orientation) {
    if (orientation == orientation_) return;
    orientation_ = orientation;
    updateGeometry();
    update();
}

void ColourSlider::setArrowColor(Colour colour) {
    arrowColour_ = colour;
    update();
}

void ColourSlider::setArrowPosition(int position) {
    arrowPosition_ = position == 0 ? 0 : 1;
    update();
}

void ColourSlider::setArrowWidth(int width) {
    arrowWidth_ = std::max(1, width);
    updateGeometry();
    update();
}

Colour ColourSlider::color() const { return fromQColor(palette().color(QPalette::Window)); }

void ColourSlider::setColor(Colour colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(colour));
    setPalette(pal);
    update();
}

QSize ColourSlider::sizeHint() const {
    // With the default arrow width 5 this is 16 pixels: 6 for the arrow's strip in barRect and 10
    // for the bar.
    const int thick = 3 * arrowWidth_ + 1;
    return orientation_ == Qt::Horizontal ? QSize(160, thick) : QSize(thick, 120);
}

// The bar leaves room for the arrow on its side (arrow width plus a pixel
// between tip and bar) and at both ends (half the arrow's base).
QRect ColourSlider::barRect() const {
    // Example: a horizontal 160 x 16 slider with arrow width 5 and position 0 has strip 6 and end
    // margin 5, so the bar is QRect(5, 6, 150, 10).
    const int strip = arrowWidth_ + 1;
    const bool horizontal = orientation_ == Qt::Horizontal;
    const int along = horizontal ? width() : height();
    const int across = horizontal ? height() : width();
    // A widget too short for both margins gives them up, so that the bar keeps a positive length.
    const int endMargin = along > 2 * arrowWidth_ + 1 ? arrowWidth_ : 0;
    const int thickness = std::max(1, across - strip);
    const int sideOffset = (arrowPosition_ == 0 && across > strip) ? strip : 0;
    const int length = std::max(1, along - 2 * endMargin);
    return horizontal ? QRect(endMargin, sideOffset, length, thickness)
                      : QRect(sideOffset, endMargin, thickness, length);
}

int ColourSlider::barLength() const {
    const QRect bar = barRect();
    return orientation_ == Qt::Horizontal ? bar.width() : bar.height();
}

// In the 160 x 16 example, value 0.5 gives offset lround(0.5 * 149) = 75, so the tip is at (80,
// 5), one pixel above the bar.
QPoint ColourSlider::arrowTip() const {
    const QRect bar = barRect();
    const int offset = axisOffsetOf(value(), barLength(), reversed_);
    if (orientation_ == Qt::Horizontal)
        return {bar.left() + offset, arrowPosition_ == 0 ? bar.top() - 1 : bar.bottom() + 1};
    return {arrowPosition_ == 0 ? bar.left() - 1 : bar.right() + 1, bar.top() + offset};
}

void ColourSlider::rebuildGradient(int length) {
    const int a = axis();
    const bool horizontal = orientation_ == Qt::Horizontal;
    // One side is a single pixel, so width times height equals the length in either orientation;
    // paintEvent relies on this to notice a resize.
    gradient_ = horizontal ? QImage(length, 1, QImage::Format_RGB32) : QImage(1, length, QImage::Format_RGB32);
    AxisValues axes = point().axes();
    for (int i = 0; i < length; ++i) {
        axes[size_t(a)] = axisValueAt(i, length, reversed_);
        const Colour c = colourAt(axes);
        gradient_.setPixel(horizontal ? i : 0, horizontal ? 0 : i, qRgb(colourRed(c), colourGreen(c), colourBlue(c)));
    }
    gradientAxes_ = point().axes();
    gradientConfig_ = getAxisConfig();
    gradientReversed_ = reversed_;
    gradientOrientation_ = orientation_;
}

void ColourSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor back = palette().color(QPalette::Window);
    p.fillRect(rect(), back);
    const QRect bar = barRect();
    const int length = barLength();
    const int a = axis();
    // The gradient depends on the other two axes, not on the slider's own.
    bool stale = gradientConfig_ != getAxisConfig() || gradientReversed_ != reversed_ ||
                 gradientOrientation_ != orientation_ || gradient_.width() * gradient_.height() != length;
    // The stored values are plain copies of the point's, so exact comparison works. They start at
    // -1, outside the axis range, which can never match a real position.
    for (int i = 0; i < 3 && !stale; ++i)
        if (i != a && gradientAxes_[size_t(i)] != point().axis(i)) stale = true;
    if (stale) rebuildGradient(length);
    // The one-pixel-thick image is stretched across the bar's thickness.
    p.drawImage(bar, gradient_);
    if (!isEnabled()) {
        // A disabled slider shows its bar faded towards the background and, because of the early
        // return, no arrow.
        QColor veil = back;
        veil.setAlpha(160);
        p.fillRect(bar, veil);
        return;
    }
    const QPoint tip = arrowTip();
    const int w = arrowWidth_;
    // The base lies on the side of the tip away from the bar: tip (80, 5) with width 5 at position
    // 0 gives base corners (75, 0) and (85, 0).
    const int away = arrowPosition_ == 0 ? -w : w;
    QPolygon arrow;
    if (orientation_ == Qt::Horizontal)
        arrow << tip << QPoint(tip.x() - w, tip.y() + away) << QPoint(tip.x() + w, tip.y() + away);
    else
        arrow << tip << QPoint(tip.x() + away, tip.y() - w) << QPoint(tip.x() + away, tip.y() + w);
    p.setPen(toQColor(arrowColour_));
    p.setBrush(toQColor(arrowColour_));
    p.drawPolygon(arrow);
}

// The position can move while the colour stays the same, for example hue on a grey, so the repaint
// and the panel's notice are unconditional and only the signal depends on a changed colour.
void ColourSlider::setValueByUser(double value) {
    const Colour before = point().colour();
    point().setAxis(axis(), value);
    update();
    // The field shows the slice at the new value.
    if (panel_) panel_->pointChangedElsewhere();
    if (point().colour() != before) emit colorChanged(point().colour());
}

void ColourSlider::moveTo(const QPoint& p) {
    const QRect bar = barRect();
    // A drag may leave the bar; axisValueAt clamps the offset to its ends.
    const int offset = orientation_ == Qt::Horizontal ? p.x() - bar.left() : p.y() - bar.top();
    setValueByUser(axisValueAt(offset, barLength(), reversed_));
}

void ColourSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    moveTo(event->position().toPoint());
}

void ColourSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    moveTo(event->position().toPoint());
}

void ColourSlider::keyPressEvent(QKeyEvent* event) {
    const bool horizontal = orientation_ == Qt::Horizontal;
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left: step = horizontal ? -1 : 0; break;
    case Qt::Key_Right: step = horizontal ? 1 : 0; break;
    case Qt::Key_Up: step = horizontal ? 0 : -1; break;
    case Qt::Key_Down: step = horizontal ? 0 : 1; break;
    default: break;
    }
    // Arrow keys across the slider's direction, like other keys, go to QWidget, which ignores them
    // so that a parent can handle them.
    if (step == 0) return QWidget::keyPressEvent(event);
    const int length = barLength();
    // The step is one pixel on screen, so Right moves the arrow right even on a reversed axis. At
    // the last pixel, 149 + 1 is clamped back to 149 and the value stays put.
    const int offset = axisOffsetOf(value(), length, reversed_) + step;
    setValueByUser(axisValueAt(offset, length, reversed_));
}

}  // namespace vx::widgets
