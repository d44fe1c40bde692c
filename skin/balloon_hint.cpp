/*
 * Sizes, places and paints a balloon whose pointer touches a given screen point. activateHint
 * stores the text and direction, derives the window's geometry from them and shows it; paintEvent
 * then draws from the same members and constants, so a change to the sizes in one has to be
 * matched in the other.
 */
#include "skin/balloon_hint.h"

#include "skin/skin_env.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vx::skin {

namespace {
constexpr int kPadX = 10, kPadY = 6, kRadius = 4;

QFont hintFont() {
    QFont f(skinEnv().interfaceFontName);
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}
}  // namespace

BalloonHint::BalloonHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void BalloonHint::activateHint(QWidget* window, QPoint anchor, const QString& header, bool openDown) {
    header_ = header;
    openDown_ = openDown;
    tip_ = window ? window->mapToGlobal(anchor) : anchor;
    const QFontMetrics fm(hintFont());
    // The minimum of 40 pixels keeps the pointer's base, which spans x = 8 to 24, inside the body
    // even for an empty text.
    const int w = std::max(fm.horizontalAdvance(header_) + 2 * kPadX, kTipOffset * 2 + 8);
    const int h = fm.height() + 2 * kPadY + kTipHeight;
    resize(w, h);
    // The height includes the pointer, so the tip lies on the top edge when opening down and on
    // the bottom edge when opening up.
    move(tip_.x() - kTipOffset, openDown_ ? tip_.y() : tip_.y() - h);
    show();
    raise();
    update();
}

void BalloonHint::cancelHint() { hide(); }

void BalloonHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int bodyTop = openDown_ ? kTipHeight : 0;
    // The half-pixel inset centres the one-pixel outline on whole pixels.
    const QRectF body(0.5, bodyTop + 0.5, width() - 1, height() - kTipHeight - 1);
    QPainterPath path;
    path.addRoundedRect(body, kRadius, kRadius);
    QPainterPath tip;
    if (openDown_) {
        tip.moveTo(kTipOffset, 0.5);
        tip.lineTo(kTipOffset - kTipHeight, bodyTop + 1);
        tip.lineTo(kTipOffset + kTipHeight, bodyTop + 1);
    } else {
        tip.moveTo(kTipOffset, height() - 0.5);
        tip.lineTo(kTipOffset - kTipHeight, body.bottom() - 1);
        tip.lineTo(kTipOffset + kTipHeight, body.bottom() - 1);
    }
    tip.closeSubpath();
    // The pointer overlaps the body by about a pixel; uniting them leaves one outline with no line
    // across the joint.
    path = path.united(tip);
    p.setPen(QPen(QColor(0x4A, 0x51, 0x5C), 1));
    p.setBrush(QColor(0x23, 0x27, 0x2E));
    p.drawPath(path);
    p.setFont(hintFont());
    p.setPen(Qt::white);
    p.drawText(body.toRect(), Qt::AlignCenter | Qt::TextSingleLine, header_);
}

}  // namespace vx::skin
