/*
 * Builds the captions of the two key repeat sliders by appending the converted setting, with two
 * decimals and its unit, to the label the caller passes in.
 */
#include "pages/keyboard/keyboard_texts.h"

#include "devices/settings/settings_model.h"

namespace vx::pages::keyboard_text {

QString repeatDelayCaption(const QString& label, int delay) {
    return label + QStringLiteral(": ") +
           QString::number(vx::devices::settings::repeatDelaySeconds(delay), 'f', 2) + QStringLiteral(" Sec.");
}

QString repeatSpeedCaption(const QString& label, int speed) {
    return label + QStringLiteral(": ") +
           QString::number(vx::devices::settings::repeatRatePerSecond(speed), 'f', 2) + QStringLiteral(" T/S.");
}

}  // namespace vx::pages::keyboard_text
