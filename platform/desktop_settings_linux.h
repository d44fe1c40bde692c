// Desktop settings of an X11 session (library vx_desktop): pointer speed and
// acceleration through the core pointer control and, on every pointer device
// the X server drives through libinput, through libinput's acceleration
// properties (XInput2); keyboard repeat through
// XKB, the double-click time through Qt's style hints (this program's own
// setting; kept in memory when there is no GUI application object). Without
// a display every pointer and keyboard call returns false.
//
// The X server keeps pointer and keyboard settings until the session ends,
// with or without `persist`; nothing is written to a desktop's own settings
// store. X servers that drive a pointer through libinput ignore the core
// pointer control for it, hence the device properties; devices without them
// (and servers without XInput2) get the core pointer control only.
#pragma once

#include "platform/desktop_settings.h"

#include <memory>
#include <optional>
#include <vector>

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

// Pointer speed 1..20 to libinput's "libinput Accel Speed" (-1..1) and back,
// in two straight pieces that meet at the default: speed 1 is -1, speed 10
// is 0 (libinput's default), speed 20 is +1; below 10 a step is 1/9, above
// it 1/10. The way back clamps to -1..1 and rounds to the nearest speed.
float libinputAccelSpeedFor(int speed);
int pointerSpeedFromLibinputAccel(double accelSpeed);

// Enhanced precision to the flags of "libinput Accel Profile Enabled"
// (adaptive, flat[, custom...], `count` of them as the device has them): on
// is adaptive, off is flat. The way back: adaptive is on, flat is off,
// anything else (a custom profile, too few flags) is unknown.
std::vector<unsigned char> libinputAccelProfileFor(bool enhancedPrecision, std::size_t count);
std::optional<bool> enhancedPrecisionOfLibinputProfile(const std::vector<unsigned char>& flags);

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
