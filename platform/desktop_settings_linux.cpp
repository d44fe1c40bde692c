#include "platform/desktop_settings_linux.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

// After the Qt headers: X11 defines macros (Bool, None, Status, ...) that
// clash with them.
#ifdef VX_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace vx::platform {

namespace {

constexpr int kAccelThreshold = 4;      // the X default: accelerate fast motion only
constexpr int kConstantThreshold = 1;   // nearly all motion: a constant factor
constexpr int kDefaultDoubleClickMs = 500;

}  // namespace

PointerControl pointerControlFor(int speed, bool enhancedPrecision) {
    speed = std::clamp(speed, DesktopSettings::kMinPointerSpeed, DesktopSettings::kMaxPointerSpeed);
    if (enhancedPrecision) return {speed, 5, kAccelThreshold};
    return {speed, 10, kConstantThreshold};
}

void pointerSettingsOf(const PointerControl& control, int& speed, bool& enhancedPrecision) {
    enhancedPrecision = control.threshold != kConstantThreshold;
    double ratio = control.numerator > 0 && control.denominator > 0
                       ? double(control.numerator) / double(control.denominator)
                       : 1.0;
    double s = std::round(ratio * (enhancedPrecision ? 5.0 : 10.0));
    s = std::clamp(s, double(DesktopSettings::kMinPointerSpeed), double(DesktopSettings::kMaxPointerSpeed));
    speed = int(s);
}

int repeatDelayToMs(int delay) {
    return 250 + 250 * std::clamp(delay, 0, DesktopSettings::kMaxRepeatDelay);
}

int repeatDelayFromMs(int ms) {
    return std::clamp(int(std::lround((ms - 250) / 250.0)), 0, DesktopSettings::kMaxRepeatDelay);
}

int repeatSpeedToIntervalMs(int speed) {
    speed = std::clamp(speed, 0, DesktopSettings::kMaxRepeatSpeed);
    double perSecond = 2.5 + speed * 27.5 / 31.0;
    return int(std::lround(1000.0 / perSecond));
}

int repeatSpeedFromIntervalMs(int intervalMs) {
    if (intervalMs <= 0) return DesktopSettings::kMaxRepeatSpeed;
    double perSecond = 1000.0 / intervalMs;
    return std::clamp(int(std::lround((perSecond - 2.5) * 31.0 / 27.5)), 0, DesktopSettings::kMaxRepeatSpeed);
}

namespace {

class LinuxDesktopSettings : public DesktopSettings {
public:
    explicit LinuxDesktopSettings(const char* displayName) {
#ifdef VX_HAVE_X11
        display_ = XOpenDisplay(displayName);
        if (display_) {
            int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
            xkb_ = XkbQueryExtension(display_, &opcode, &event, &error, &major, &minor);
        }
#else
        (void)displayName;
#endif
    }

    ~LinuxDesktopSettings() override {
#ifdef VX_HAVE_X11
        if (display_) XCloseDisplay(display_);
#endif
    }

    bool getPointerSpeed(int& speed) override {
        PointerControl pc;
        bool precision = false;
        if (!readPointer(pc)) return false;
        pointerSettingsOf(pc, speed, precision);
        return true;
    }

    bool setPointerSpeed(int speed, bool /*persist*/) override {
        PointerControl pc;
        int oldSpeed = 0;
        bool precision = false;
        if (!validPointerSpeed(speed) || !readPointer(pc)) return false;
        pointerSettingsOf(pc, oldSpeed, precision);
        return writePointer(pointerControlFor(speed, precision));
    }

    bool getEnhancedPointerPrecision(bool& on) override {
        PointerControl pc;
        int speed = 0;
        if (!readPointer(pc)) return false;
        pointerSettingsOf(pc, speed, on);
        return true;
    }

    bool setEnhancedPointerPrecision(bool on, bool /*persist*/) override {
        PointerControl pc;
        int speed = 0;
        bool oldOn = false;
        if (!readPointer(pc)) return false;
        pointerSettingsOf(pc, speed, oldOn);
        return writePointer(pointerControlFor(speed, on));
    }

    bool getDoubleClickTime(int& ms) override {
        if (QStyleHints* hints = styleHints()) {
            ms = hints->mouseDoubleClickInterval();
            return true;
        }
        ms = doubleClickMs_;
        return true;
    }

    bool setDoubleClickTime(int ms, bool /*persist*/) override {
        if (!validDoubleClickTime(ms)) return false;
        if (QStyleHints* hints = styleHints()) hints->setMouseDoubleClickInterval(ms);
        doubleClickMs_ = ms;
        return true;
    }

    bool getKeyboardRepeatDelay(int& delay) override {
        unsigned delayMs = 0, intervalMs = 0;
        if (!readRepeat(delayMs, intervalMs)) return false;
        delay = repeatDelayFromMs(int(delayMs));
        return true;
    }

    bool setKeyboardRepeatDelay(int delay, bool /*persist*/) override {
        unsigned delayMs = 0, intervalMs = 0;
        if (!validRepeatDelay(delay) || !readRepeat(delayMs, intervalMs)) return false;
        return writeRepeat(unsigned(repeatDelayToMs(delay)), intervalMs);
    }

    bool getKeyboardRepeatSpeed(int& speed) override {
        unsigned delayMs = 0, intervalMs = 0;
        if (!readRepeat(delayMs, intervalMs)) return false;
        speed = repeatSpeedFromIntervalMs(int(intervalMs));
        return true;
    }

    bool setKeyboardRepeatSpeed(int speed, bool /*persist*/) override {
        unsigned delayMs = 0, intervalMs = 0;
        if (!validRepeatSpeed(speed) || !readRepeat(delayMs, intervalMs)) return false;
        return writeRepeat(delayMs, unsigned(repeatSpeedToIntervalMs(speed)));
    }

private:
    static QStyleHints* styleHints() {
        // Only a GUI application has style hints.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
        return QGuiApplication::styleHints();
    }

#ifdef VX_HAVE_X11
    bool readPointer(PointerControl& pc) {
        if (!display_) return false;
        XGetPointerControl(display_, &pc.numerator, &pc.denominator, &pc.threshold);
        return true;
    }
    bool writePointer(const PointerControl& pc) {
        // Always positive values: a BadValue would end the program through
        // Xlib's default error handler.
        if (!display_ || pc.numerator <= 0 || pc.denominator <= 0 || pc.threshold < 0) return false;
        XChangePointerControl(display_, True, True, pc.numerator, pc.denominator, pc.threshold);
        XSync(display_, False);
        return true;
    }
    bool readRepeat(unsigned& delayMs, unsigned& intervalMs) {
        return display_ && xkb_ && XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &delayMs, &intervalMs);
    }
    bool writeRepeat(unsigned delayMs, unsigned intervalMs) {
        if (!display_ || !xkb_ || delayMs == 0 || intervalMs == 0) return false;
        bool ok = XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, delayMs, intervalMs);
        XSync(display_, False);
        return ok;
    }

    Display* display_ = nullptr;
    bool xkb_ = false;
#else
    bool readPointer(PointerControl&) { return false; }
    bool writePointer(const PointerControl&) { return false; }
    bool readRepeat(unsigned&, unsigned&) { return false; }
    bool writeRepeat(unsigned, unsigned) { return false; }
#endif
    int doubleClickMs_ = kDefaultDoubleClickMs;
};

}  // namespace

std::unique_ptr<DesktopSettings> createLinuxDesktopSettings(const char* displayName) {
    return std::make_unique<LinuxDesktopSettings>(displayName);
}

}  // namespace vx::platform
