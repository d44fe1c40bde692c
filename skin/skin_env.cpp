#include "skin/skin_env.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vx::skin {

SkinEnvironment& SkinEnv() {
    static SkinEnvironment env;
    return env;
}

QPoint SkinEnvironment::cursorPos() const { return CursorPos ? CursorPos() : QCursor::pos(); }

bool SkinEnvironment::leftButtonDown() const {
    if (LeftButtonDown) return LeftButtonDown();
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

bool SkinEnvironment::isForeground(QWidget* window) const {
    if (!window) return false;
    if (IsForeground) return IsForeground(window);
    return window->window()->isActiveWindow();
}

QWidget* SkinEnvironment::topLevelAt(QPoint screenPos) const {
    if (TopLevelAt) return TopLevelAt(screenPos);
    return QApplication::topLevelAt(screenPos);
}

QRect SkinEnvironment::screenRect() const {
    if (ScreenRect) return ScreenRect();
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry();
    return QRect(0, 0, 1920, 1080);
}

}  // namespace vx::skin
