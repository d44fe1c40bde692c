// Desktop settings of an X11 session (library vx_desktop): pointer speed and
// acceleration through the core pointer control, keyboard repeat through
// XKB, the double-click time through Qt's style hints (this program's own
// setting; kept in memory when there is no GUI application object). Without
// a display every pointer and keyboard call returns false.
//
// The X server keeps pointer and keyboard settings until the session ends,
// with or without `persist`; nothing is written to a desktop's own settings
// store. Desktops that drive the pointer through libinput may ignore the core
// pointer control.
#pragma once

#include "platform/desktop_settings.h"

#include <memory>

namespace vx::platform {

// The X core pointer control: motion of more than `threshold` pixels at
// once is multiplied by numerator/denominator.
struct PointerControl {
    int numerator = 2;
    int denominator = 1;
    int threshold = 4;
    bool operator==(const PointerControl&) const = default;
};

// Pointer speed 1..20 and enhanced precision to a pointer control, and back.
// With enhanced precision (acceleration) the ratio speed/5 applies to motion
// above 4 pixels per event, so speed 10 gives the X default 2/1 above 4.
// Without it the ratio speed/10 applies above 1 pixel, an almost constant
// factor (speed 10: unchanged). The threshold tells the two apart on the way
// back; a speed read back is clamped to 1..20.
PointerControl pointerControlFor(int speed, bool enhancedPrecision);
void pointerSettingsOf(const PointerControl& control, int& speed, bool& enhancedPrecision);

// Keyboard repeat: delay 0..3 is 250, 500, 750 or 1000 ms; speed 0..31 is
// 2.5 + speed * 27.5 / 31 repeats per second, as an interval in ms. The way
// back rounds to the nearest step and clamps.
int repeatDelayToMs(int delay);
int repeatDelayFromMs(int ms);
int repeatSpeedToIntervalMs(int speed);
int repeatSpeedFromIntervalMs(int intervalMs);

// The settings of the X display `displayName` (null: $DISPLAY).
std::unique_ptr<DesktopSettings> createLinuxDesktopSettings(const char* displayName = nullptr);

}  // namespace vx::platform
