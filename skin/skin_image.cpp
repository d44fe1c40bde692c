#include "skin/skin_image.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace vx::skin {

TSkinImage::TSkinImage(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TSkinImage::SetPointerHandlers(PointerHandler down, PointerHandler move, PointerHandler up) {
    down_ = std::move(down);
    move_ = std::move(move);
    up_ = std::move(up);
}

void TSkinImage::ClearPointerHandlers() {
    down_ = nullptr;
    move_ = nullptr;
    up_ = nullptr;
}

void TSkinImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    if (autoSize_ && size() != picture_.size()) resize(picture_.size());
    update();
}

void TSkinImage::PictureChanged(const QRect& area) {
    if (autoSize_ && size() != picture_.size()) resize(picture_.size());
    if (!area.isEmpty()) update(area);
}

void TSkinImage::SetAutoSize(bool on) {
    autoSize_ = on;
    if (autoSize_ && !picture_.isNull() && size() != picture_.size()) resize(picture_.size());
}

QSize TSkinImage::sizeHint() const { return picture_.isNull() ? QWidget::sizeHint() : picture_.size(); }

void TSkinImage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect r = event->rect();
    if (!picture_.isNull()) p.drawImage(r.topLeft(), picture_, r);
    const QRect outside = QRegion(r).subtracted(QRegion(picture_.rect())).boundingRect();
    if (!outside.isEmpty()) p.fillRect(outside, palette().window());
}

void TSkinImage::Dispatch(const PointerHandler& handler, QMouseEvent* event) {
    if (!handler) return;
    const QPoint pos = event->position().toPoint();
    // A copy: the handler may detach itself (its skin freed by a click).
    const PointerHandler call = handler;
    // The state of the left button at this moment; Qt has already applied
    // the desktop's button swapping to it.
    call(pos.x(), pos.y(), (event->buttons() & Qt::LeftButton) != 0);
}

void TSkinImage::mousePressEvent(QMouseEvent* event) { Dispatch(down_, event); }
void TSkinImage::mouseMoveEvent(QMouseEvent* event) { Dispatch(move_, event); }
void TSkinImage::mouseReleaseEvent(QMouseEvent* event) { Dispatch(up_, event); }

}  // namespace vx::skin
