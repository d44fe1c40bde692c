// The language rows and the computed captions of the keyboard pages.
#pragma once

#include <QString>

namespace vx::pages::keyboard_text {

// Page captions.
inline constexpr int kRowTestRepeat = 85;
inline constexpr int kRowKeyMode = 94;
inline constexpr int kRowRepeatDelay = 95;
inline constexpr int kRowSixKey = 96;
inline constexpr int kRowFullKey = 97;
inline constexpr int kRowSlow = 98;
inline constexpr int kRowFast = 99;
inline constexpr int kRowRepeatSpeed = 100;
inline constexpr int kRowBasicColour = 109;
inline constexpr int kRowBacklightEffect = 110;
inline constexpr int kRowBrightness = 111;
inline constexpr int kRowDim = 112;
inline constexpr int kRowBright = 113;
inline constexpr int kRowSpeed = 114;
inline constexpr int kRowPreview = 115;
inline constexpr int kRowKeySetting = 116;
inline constexpr int kRowGameOn = 117;
inline constexpr int kRowGameOff = 118;
inline constexpr int kRowGameFunction = 119;
inline constexpr int kRowDisableAltTab = 120;
inline constexpr int kRowDisableAltF4 = 121;
inline constexpr int kRowDisableShiftTab = 122;
inline constexpr int kRowDisableWin = 123;
inline constexpr int kRowSwapMacro = 124;
inline constexpr int kRowArea = 168;
inline constexpr int kRowSwapWasd = 176;
// The names of the effect types 0..11.
inline constexpr int kEffectTypeRows[12] = {125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 251};

// "<label>: 1.00 Sec." and "<label>: 30.00 T/S." with the label of the row
// (the numbers as the declared settings map delay 0..3 and speed 0..31).
QString repeatDelayCaption(const QString& label, int delay);
QString repeatSpeedCaption(const QString& label, int speed);

}  // namespace vx::pages::keyboard_text
