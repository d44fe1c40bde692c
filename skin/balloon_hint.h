// A balloon hint: a small rounded box with a pointer, anchored at a point of
// a window, opening to the right and either upwards or downwards. It takes
// no focus and no input and stays until cancelled.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

namespace vx::skin {

class BalloonHint : public QWidget {
    Q_OBJECT
public:
    explicit BalloonHint(QWidget* parent = nullptr);

    // Shows `header` with the balloon's tip at `anchor` (coordinates of
    // `window`). With openDown the balloon hangs below the tip, else above.
    void activateHint(QWidget* window, QPoint anchor, const QString& header, bool openDown);
    void cancelHint();
    bool isShowing() const { return isVisible(); }

    QString header() const { return header_; }
    bool opensDown() const { return openDown_; }
    QPoint tipScreenPos() const { return tip_; }

    // Horizontal distance of the tip from the balloon's left edge.
    static constexpr int kTipOffset = 16;
    static constexpr int kTipHeight = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString header_;
    bool openDown_ = false;
    QPoint tip_;
};

}  // namespace vx::skin
