// The image control a skin is shown in: a widget that paints its picture
// 1:1 at its top-left corner, sizes itself to the picture (auto-size), and
// hands its mouse events to whoever attached handlers (the skin).
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace vx::skin {

class SkinImage : public QWidget {
    Q_OBJECT
public:
    explicit SkinImage(QWidget* parent = nullptr);

    // x, y in image coordinates.
    using PointerHandler = std::function<void(int x, int y, bool leftDown)>;
    void setPointerHandlers(PointerHandler down, PointerHandler move, PointerHandler up);
    void clearPointerHandlers();
    bool hasPointerHandlers() const { return bool(down_) || bool(move_) || bool(up_); }

    // The picture shown. With auto-size on, the widget takes its size.
    QImage& picture() { return picture_; }
    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);
    // The picture changed inside `area` (image coordinates): repaint that part.
    void pictureChanged(const QRect& area);

    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void dispatch(const PointerHandler& handler, QMouseEvent* event);

    QImage picture_;
    bool autoSize_ = true;
    PointerHandler down_, move_, up_;
};

}  // namespace vx::skin
