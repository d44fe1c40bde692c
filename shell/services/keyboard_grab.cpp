#include "shell/services/keyboard_grab.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vx::shell {

uint32_t linuxKeyCodeOf(uint32_t nativeScanCode) { return nativeScanCode >= 8 ? nativeScanCode - 8 : 0; }

bool isExtendedKey(uint32_t code) {
    switch (code) {
    case 96:   // keypad Enter
    case 97:   // right Ctrl
    case 98:   // keypad divide
    case 100:  // right Alt
    case 102:  // Home
    case 103:  // Up
    case 104:  // Page Up
    case 105:  // Left
    case 106:  // Right
    case 107:  // End
    case 108:  // Down
    case 109:  // Page Down
    case 110:  // Insert
    case 111:  // Delete
    case 125:  // left meta
    case 126:  // right meta
    case 127:  // menu
        return true;
    default:
        return false;
    }
}

KeyboardGrab::KeyboardGrab(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

KeyboardGrab::~KeyboardGrab() { setGrabbing(false); }

void KeyboardGrab::setGrabbing(bool on) {
    if (on == grabbing_) return;
    grabbing_ = on;
    if (on) {
        QCoreApplication::instance()->installEventFilter(this);
        if (window_ && window_->isVisible()) window_->grabKeyboard();
    } else {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
        if (window_) window_->releaseKeyboard();
    }
}

bool KeyboardGrab::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if ((t == QEvent::KeyPress || t == QEvent::KeyRelease) && recorder_ && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key nobody accepts travels from the focus widget up to its
        // parents, passing this filter again; deliver it once.
        const Seen seen{key, t, key->timestamp(), key->nativeScanCode()};
        if (seen == lastSeen_) return false;
        lastSeen_ = seen;
        const uint32_t code = linuxKeyCodeOf(key->nativeScanCode());
        if (code < 256) {
            CapturedKey k;
            k.qtKey = key->key();
            k.linuxKeyCode = code;
            k.flags = (t == QEvent::KeyRelease ? kKeyUp : 0) | (isExtendedKey(code) ? kKeyExtended : 0) |
                      ((key->modifiers() & Qt::AltModifier) ? kKeyAltDown : 0);
            k.timeMs = uint32_t(key->timestamp());
            if (recorder_(k)) return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vx::shell
