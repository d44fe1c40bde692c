#include "pages/keyboard/keyboard_texts.h"

namespace vx::pages::keyboard_text {

double repeatDelaySeconds(int delay) { return (delay * 250 + 250) / 1000.0; }

double repeatRate(int speed) { return speed * 27.5 / 31 + 2.5; }

QString repeatDelayCaption(const QString& label, int delay) {
    return label + QStringLiteral(": ") + QString::number(repeatDelaySeconds(delay), 'f', 2) + QStringLiteral(" Sec.");
}

QString repeatSpeedCaption(const QString& label, int speed) {
    return label + QStringLiteral(": ") + QString::number(repeatRate(speed), 'f', 2) + QStringLiteral(" T/S.");
}

}  // namespace vx::pages::keyboard_text
