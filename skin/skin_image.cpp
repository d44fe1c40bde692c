/*
 * Shows a QImage unscaled and turns mouse events into calls with image coordinates. The owner
 * replaces the picture through setPicture, or edits it in place and then calls pictureChanged to
 * schedule the repaint. Both resize the widget while auto-size is on.
 */
#include "skin/skin_image.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace vx::skin {

SkinImage::SkinImage(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, so hovering would go
    // unnoticed.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void SkinImage::setPointerHandlers(PointerHandler down, PointerHandler move, PointerHandler up) {
    down_ = std::move(down);
    move_ = std::move(move);
    up_ = std::move(up);
}

void SkinImage::clearPointerHandlers() {
    down_ = nullptr;
    move_ = nullptr;
    up_ = nullptr;
}

void SkinImage::setPicture(const QImage& picture) {
    picture_ = picture;
    if (autoSize_ && size() != picture_.size()) resize(picture_.size());
    update();
}

void SkinImage::pictureChanged(const QRect& area) {
    if (autoSize_ && size() != picture_.size()) resize(picture_.size());
    if (!area.isEmpty()) update(area);
}

void SkinImage::setAutoSize(bool on) {
    autoSize_ = on;
    // Without the null test, turning auto-size on before a picture is set would shrink the widget
    // to nothing.
    if (autoSize_ && !picture_.isNull() && size() != picture_.size()) resize(picture_.size());
}

QSize SkinImage::sizeHint() const { return picture_.isNull() ? QWidget::sizeHint() : picture_.size(); }

void SkinImage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect r = event->rect();
    if (!picture_.isNull()) p.drawImage(r.topLeft(), picture_, r);
    const QRect outside = QRegion(r).subtracted(QRegion(picture_.rect())).boundingRect();
    if (!outside.isEmpty()) p.fillRect(outside, palette().window());
}

void SkinImage::dispatch(const PointerHandler& handler, QMouseEvent* event) {
    if (!handler) return;
    const QPoint pos = event->position().toPoint();
    // A copy: the handler may detach itself (its skin freed by a click).
    const PointerHandler call = handler;
    // The state of the left button at this moment; Qt has already applied
    // the desktop's button swapping to it.
    call(pos.x(), pos.y(), (event->buttons() & Qt::LeftButton) != 0);
}

void SkinImage::mousePressEvent(QMouseEvent* event) { dispatch(down_, event); }
void SkinImage::mouseMoveEvent(QMouseEvent* event) { dispatch(move_, event); }
void SkinImage::mouseReleaseEvent(QMouseEvent* event) { dispatch(up_, event); }

}  // namespace vx::skin
