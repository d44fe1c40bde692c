// The configurator's private messages: numbers, guard values and the queued
// event that carries one to the main window.
#pragma once

#include <QEvent>

#include <cstdint>

namespace vx::app {

// Message numbers.
inline constexpr uint32_t WM_SHELL_CLOSE = 0x46F;           // from a second instance: exit
inline constexpr uint32_t WM_SHELL_SELECT_PROFILE = 0x470;  // automatic profile switch
inline constexpr uint32_t WM_SHELL_SHOW = 0x471;            // from a second instance: show
inline constexpr uint32_t WM_SHELL_RUN_ACTION = 0x472;      // launch a program or type a text
inline constexpr uint32_t WM_SKIN_MOVED = 0x4C8;            // a skinned window was dragged

// Guard values: the receiver acts only on a message that carries them. The
// same values are used by every sender and every receiver.
inline constexpr uint32_t ShellMessageKey = 0x5678ABCDu;   // in lParam
inline constexpr uint32_t ShellCodePlain = 0x4F52u;        // in wParam
inline constexpr uint32_t ShellCodeDeleteConfig = 0x4F44u; // in wParam (close and delete)

// One private message, posted to the main window and handled from its event
// loop, never from inside the code that posted it.
class ShellMessageEvent : public QEvent {
public:
    static QEvent::Type eventType();
    ShellMessageEvent(uint32_t message, uint32_t wParam, uint64_t lParam)
        : QEvent(eventType()), message(message), wParam(wParam), lParam(lParam) {}
    uint32_t message;
    uint32_t wParam;
    uint64_t lParam;
};

}  // namespace vx::app
