/*
 * Answers the skin engine's desktop questions from one shared object, preferring an installed
 * query function to Qt's own answer.
 */
#include "skin/skin_env.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vx::skin {

SkinEnvironment& skinEnv() {
    static SkinEnvironment env;
    return env;
}

QPoint SkinEnvironment::cursorPos() const { return queryCursorPos ? queryCursorPos() : QCursor::pos(); }

bool SkinEnvironment::leftButtonDown() const {
    if (queryLeftButtonDown) return queryLeftButtonDown();
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

bool SkinEnvironment::isForeground(QWidget* window) const {
    // Null is answered before the hook, so a replacement never receives it.
    if (!window) return false;
    if (queryIsForeground) return queryIsForeground(window);
    // Activation belongs to top-level windows, so a child widget is judged by its window().
    return window->window()->isActiveWindow();
}

QWidget* SkinEnvironment::topLevelAt(QPoint screenPos) const {
    if (queryTopLevelAt) return queryTopLevelAt(screenPos);
    return QApplication::topLevelAt(screenPos);
}

QRect SkinEnvironment::screenRect() const {
    if (queryScreenRect) return queryScreenRect();
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry();
    // Without a primary screen the rectangle is still not empty.
    return QRect(0, 0, 1920, 1080);
}

}  // namespace vx::skin
