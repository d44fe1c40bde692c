// The image control a skin is shown in: a widget that paints its picture
// 1:1 at its top-left corner, sizes itself to the picture (auto-size), and
// hands its mouse events to whoever attached handlers (the skin).
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace vx::skin {

class TSkinImage : public QWidget {
    Q_OBJECT
public:
    explicit TSkinImage(QWidget* parent = nullptr);

    // x, y in image coordinates.
    using PointerHandler = std::function<void(int x, int y, bool leftDown)>;
    void SetPointerHandlers(PointerHandler down, PointerHandler move, PointerHandler up);
    void ClearPointerHandlers();
    bool HasPointerHandlers() const { return bool(down_) || bool(move_) || bool(up_); }

    // The picture shown. With auto-size on, the widget takes its size.
    QImage& Picture() { return picture_; }
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    // The picture changed inside `area` (image coordinates): repaint that part.
    void PictureChanged(const QRect& area);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Dispatch(const PointerHandler& handler, QMouseEvent* event);

    QImage picture_;
    bool autoSize_ = true;
    PointerHandler down_, move_, up_;
};

}  // namespace vx::skin
