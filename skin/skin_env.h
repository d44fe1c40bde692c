// What the skin engine needs from the program around it, process-wide: the
// interface font, the counter of running click handlers, the balloon-hint
// component, the notification that a skinned window was dragged, and the
// desktop queries (cursor position, left button, foreground window), which
// tests replace to drive the engine without a real pointer.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace vx::skin {

class BalloonHint;

struct SkinEnvironment {
    // Font face and character set of every skin's working bitmap (the
    // shell's InterfaceFontName and InterfaceCharset).
    QString interfaceFontName = QStringLiteral("DejaVu Sans");
    int interfaceCharset = 1;

    // Raised around every click notification, so the shell can tell that a
    // skin click handler is running (its SkinHandlerDepth).
    int skinHandlerDepth = 0;

    // The balloon-hint component; hints are shown only when one is set.
    BalloonHint* balloonHint = nullptr;

    // Called after a background drag moved a skinned window (the program's
    // "skinned window was dragged" message).
    std::function<void(QWidget* window)> windowMoved;

    // Desktop queries. Empty functions use Qt's own answers.
    std::function<QPoint()> queryCursorPos;                 // screen coordinates
    std::function<bool()> queryLeftButtonDown;              // physical logical-left button
    std::function<bool(QWidget* window)> queryIsForeground; // window is the active window
    std::function<QWidget*(QPoint)> queryTopLevelAt;        // topmost window at a screen point
    std::function<QRect()> queryScreenRect;                 // the screen the windows live on

    QPoint cursorPos() const;
    bool leftButtonDown() const;
    bool isForeground(QWidget* window) const;
    QWidget* topLevelAt(QPoint screenPos) const;
    QRect screenRect() const;
};

SkinEnvironment& skinEnv();

// Raises SkinHandlerDepth for its lifetime.
class SkinHandlerScope {
public:
    SkinHandlerScope() { ++skinEnv().skinHandlerDepth; }
    ~SkinHandlerScope() { --skinEnv().skinHandlerDepth; }
    SkinHandlerScope(const SkinHandlerScope&) = delete;
    SkinHandlerScope& operator=(const SkinHandlerScope&) = delete;
};

}  // namespace vx::skin
