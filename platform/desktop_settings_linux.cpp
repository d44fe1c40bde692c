/*
 * Reads and changes the settings of a running Linux session: pointer and key repeat through an X
 * connection, the double-click time through Qt's style hints. Free functions convert between the
 * profile's small scales and the units of X and libinput, and the class calls them around its read
 * and write helpers. Pointer setters read the core control, change one half of it, then write it
 * back along with the matching libinput properties. Builds without X11 or XInput get stubs for
 * those helpers. `persist` makes no difference here.
 */
#include "platform/desktop_settings_linux.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <cstring>

// After the Qt headers: X11 defines macros (Bool, None, Status, ...) that
// clash with them.
#ifdef VX_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#ifdef VX_HAVE_XI
#include <X11/extensions/XInput2.h>
#endif
#endif

namespace vx::platform {

namespace {

constexpr int kAccelThreshold = 4;      // the X default: accelerate fast motion only
// Doubles as the mark for precision off: pointerSettingsOf() takes exactly this threshold as off
// and any other as on.
constexpr int kConstantThreshold = 1;   // nearly all motion: a constant factor
constexpr int kDefaultDoubleClickMs = 500;
// The per-device properties of X's libinput driver.
[[maybe_unused]] constexpr const char* kLibinputAccelSpeed = "libinput Accel Speed";
[[maybe_unused]] constexpr const char* kLibinputAccelProfileEnabled = "libinput Accel Profile Enabled";
[[maybe_unused]] constexpr const char* kLibinputAccelProfilesAvailable = "libinput Accel Profiles Available";

}  // namespace

// The speed becomes the numerator, and the denominator depends on the mode. Speed 10 gives 10/5
// with threshold 4, a factor of 2 for fast motion, or 10/10 with threshold 1, a factor of 1.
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
    // The multipliers match the denominators in pointerControlFor(), so its results read back
    // unchanged. A foreign 2/1 with threshold 4 reads as 2 * 5 = speed 10.
    double s = std::round(ratio * (enhancedPrecision ? 5.0 : 10.0));
    s = std::clamp(s, double(DesktopSettings::kMinPointerSpeed), double(DesktopSettings::kMaxPointerSpeed));
    speed = int(s);
}

// Speed 10 is the driver's neutral 0. There are nine steps below it and ten above, hence the two
// divisors: 1 gives -1, 15 gives 0.5 and 20 gives 1.
float libinputAccelSpeedFor(int speed) {
    speed = std::clamp(speed, DesktopSettings::kMinPointerSpeed, DesktopSettings::kMaxPointerSpeed);
    if (speed <= 10) return float(speed - 10) / 9.0f;
    return float(speed - 10) / 10.0f;
}

int pointerSpeedFromLibinputAccel(double accelSpeed) {
    // clamp() lets NaN through and lround() has no defined result for it, so it is taken as the
    // middle speed.
    if (std::isnan(accelSpeed)) return 10;
    accelSpeed = std::clamp(accelSpeed, -1.0, 1.0);
    double s = accelSpeed < 0 ? 10.0 + accelSpeed * 9.0 : 10.0 + accelSpeed * 10.0;
    return std::clamp(int(std::lround(s)), DesktopSettings::kMinPointerSpeed, DesktopSettings::kMaxPointerSpeed);
}

std::vector<unsigned char> libinputAccelProfileFor(bool enhancedPrecision, std::size_t count) {
    // One byte per profile, exactly one set: index 0 is adaptive, 1 is flat. The list keeps the
    // property's own length, so three entries with precision on give 1, 0, 0.
    std::vector<unsigned char> flags(std::max<std::size_t>(count, 2), 0);
    flags[enhancedPrecision ? 0 : 1] = 1;
    return flags;
}

// Neither or both of the first two set gives no answer, and readLibinputPrecision() then asks the
// next device.
std::optional<bool> enhancedPrecisionOfLibinputProfile(const std::vector<unsigned char>& flags) {
    if (flags.size() < 2) return std::nullopt;
    if (flags[0] && !flags[1]) return true;
    if (flags[1] && !flags[0]) return false;
    return std::nullopt;
}

int repeatDelayToMs(int delay) {
    return 250 + 250 * std::clamp(delay, 0, DesktopSettings::kMaxRepeatDelay);
}

// Picks the nearest step: 660 ms gives 410 / 250 = 1.64, so step 2, which is 750 ms.
int repeatDelayFromMs(int ms) {
    return std::clamp(int(std::lround((ms - 250) / 250.0)), 0, DesktopSettings::kMaxRepeatDelay);
}

int repeatSpeedToIntervalMs(int speed) {
    speed = std::clamp(speed, 0, DesktopSettings::kMaxRepeatSpeed);
    // Steps are even in repeats per second, not in milliseconds: 0 gives 2.5 a second or 400 ms,
    // 31 gives 30 a second or 33 ms.
    double perSecond = 2.5 + speed * 27.5 / 31.0;
    return int(std::lround(1000.0 / perSecond));
}

int repeatSpeedFromIntervalMs(int intervalMs) {
    if (intervalMs <= 0) return DesktopSettings::kMaxRepeatSpeed;
    double perSecond = 1000.0 / intervalMs;
    // Rounding absorbs the whole-millisecond loss: 33 ms is 30.3 a second, which works out as 31.3
    // and returns to step 31.
    return std::clamp(int(std::lround((perSecond - 2.5) * 31.0 / 27.5)), 0, DesktopSettings::kMaxRepeatSpeed);
}

namespace {

class LinuxDesktopSettings : public DesktopSettings {
public:
    explicit LinuxDesktopSettings(const char* displayName) {
#ifdef VX_HAVE_X11
        // Null when no X server can be reached. The object still works then, but only for the
        // double-click time.
        display_ = XOpenDisplay(displayName);
        if (display_) {
            int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
            xkb_ = XkbQueryExtension(display_, &opcode, &event, &error, &major, &minor);
#ifdef VX_HAVE_XI
            // XInput 2 wants the client to announce its version before it makes other requests of
            // that extension.
            int xiMajor = 2, xiMinor = 0;
            xi2_ = XQueryExtension(display_, "XInputExtension", &opcode, &event, &error) &&
                   XIQueryVersion(display_, &xiMajor, &xiMinor) == Success;
#endif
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

    // With libinput devices present their properties are what moves the
    // pointer, so they are what a read reports; otherwise the core control.
    bool getPointerSpeed(int& speed) override {
        PointerControl pc;
        bool precision = false;
        // Has to come first: it fails without a display, and the libinput lookup below needs an
        // open one.
        if (!readPointer(pc)) return false;
        pointerSettingsOf(pc, speed, precision);
        if (std::optional<float> accel = readLibinputSpeed()) speed = pointerSpeedFromLibinputAccel(*accel);
        return true;
    }

    bool setPointerSpeed(int speed, bool /*persist*/) override {
        PointerControl pc;
        int oldSpeed = 0;
        bool precision = false;
        if (!validPointerSpeed(speed) || !readPointer(pc)) return false;
        // The core control mixes speed and precision in one setting, so the precision is read out
        // and written back with the new speed.
        pointerSettingsOf(pc, oldSpeed, precision);
        bool ok = writePointer(pointerControlFor(speed, precision));
        // The libinput write stands left of && so that it runs even if the core write failed.
        return writeLibinputSpeed(libinputAccelSpeedFor(speed)) && ok;
    }

    bool getEnhancedPointerPrecision(bool& on) override {
        PointerControl pc;
        int speed = 0;
        if (!readPointer(pc)) return false;
        pointerSettingsOf(pc, speed, on);
        if (std::optional<bool> libinputOn = readLibinputPrecision()) on = *libinputOn;
        return true;
    }

    bool setEnhancedPointerPrecision(bool on, bool /*persist*/) override {
        PointerControl pc;
        int speed = 0;
        bool oldOn = false;
        if (!readPointer(pc)) return false;
        pointerSettingsOf(pc, speed, oldOn);
        // Keeps the speed step, not the factor: 10/5 with threshold 4 becomes 10/10 with threshold
        // 1 when precision goes off.
        bool ok = writePointer(pointerControlFor(speed, on));
        return writeLibinputPrecision(on) && ok;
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
        // The member is set too, so a later read without a GUI application returns the same time.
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
        // X takes delay and interval in one request, so the interval goes back as it was read.
        // Delay 2 writes 750 ms with it.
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
        // Xlib queues requests; this sends the change and waits until the server has handled it.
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


#ifdef VX_HAVE_XI
    // Xlib's default error handler ends the program; a device can vanish
    // between listing it and changing it, so property requests run with a
    // handler that only counts. Xlib's handler is process-wide, but Qt talks
    // to X through its own XCB connection, not through Xlib.
    class ErrorTrap {
    public:
        explicit ErrorTrap(Display* display) : display_(display) {
            // Errors of earlier requests arrive now and go to the old handler instead of being
            // counted here.
            XSync(display_, False);
            errors_ = 0;
            previous_ = XSetErrorHandler(&ErrorTrap::count);
        }
        ~ErrorTrap() {
            // Collects late errors while the counting handler is still installed; after the next
            // line they would reach the previous one.
            XSync(display_, False);
            XSetErrorHandler(previous_);
        }
        bool failed() {
            // Errors come back asynchronously, so the count means nothing until the server has
            // answered.
            XSync(display_, False);
            return errors_ != 0;
        }

    private:
        static int count(Display*, XErrorEvent*) {
            ++errors_;
            return 0;
        }
        // Static because Xlib passes its handler no user data. All traps share the count and each
        // new one clears it, so they must not overlap.
        static inline int errors_ = 0;
        Display* display_;
        XErrorHandler previous_;
    };

    struct Property {
        Atom type = None;
        int format = 0;
        std::vector<unsigned char> bytes;  // format/8 bytes an item, as the server sends them
        unsigned long items = 0;
    };

    // True asks only for an existing atom. None then means nothing on this server has used the
    // name, as in a session without the libinput driver.
    Atom atomIfExists(const char* name) { return XInternAtom(display_, name, True); }

    // The enabled pointer devices attached to a master pointer.
    std::vector<int> pointerDevices() {
        std::vector<int> ids;
        if (!display_ || !xi2_) return ids;
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display_, XIAllDevices, &count);
        for (int i = 0; i < count; ++i)
            if (info[i].use == XISlavePointer && info[i].enabled) ids.push_back(info[i].deviceid);
        if (info) XIFreeDeviceInfo(info);
        return ids;
    }

    std::optional<Property> readProperty(int device, Atom name) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        ErrorTrap trap(display_);
        // The length counts four-byte units, so up to 256 bytes are read.
        int status = XIGetProperty(display_, device, name, 0, 64, False, AnyPropertyType, &type, &format,
                                   &items, &after, &data);
        std::optional<Property> result;
        if (status == Success && !trap.failed() && type != None && (format == 8 || format == 32)) {
            Property p{type, format, {}, items};
            // XInput 2 packs format 32 items into four bytes each, unlike XGetWindowProperty,
            // which returns longs.
            if (data) p.bytes.assign(data, data + items * std::size_t(format / 8));
            result = std::move(p);
        }
        if (data) XFree(data);
        return result;
    }

    bool writeProperty(int device, Atom name, const Property& p) {
        ErrorTrap trap(display_);
        XIChangeProperty(display_, device, name, p.type, p.format, PropModeReplace,
                         const_cast<unsigned char*>(p.bytes.data()), int(p.items));
        return !trap.failed();
    }

    std::optional<float> accelSpeedOf(int device, Atom speedAtom, Atom floatAtom) {
        std::optional<Property> p = readProperty(device, speedAtom);
        if (!p || p->type != floatAtom || p->format != 32 || p->items < 1) return std::nullopt;
        float v = 0;
        std::memcpy(&v, p->bytes.data(), sizeof v);
        return v;
    }

    std::optional<float> readLibinputSpeed() {
        Atom speedAtom = atomIfExists(kLibinputAccelSpeed), floatAtom = atomIfExists("FLOAT");
        if (speedAtom == None || floatAtom == None) return std::nullopt;
        for (int id : pointerDevices())
            if (std::optional<float> v = accelSpeedOf(id, speedAtom, floatAtom)) return v;
        return std::nullopt;
    }

    // Every device that has the property gets the value; true unless a
    // change the server was asked for failed.
    bool writeLibinputSpeed(float value) {
        Atom speedAtom = atomIfExists(kLibinputAccelSpeed), floatAtom = atomIfExists("FLOAT");
        if (speedAtom == None || floatAtom == None) return true;  // no libinput device at all
        bool ok = true;
        for (int id : pointerDevices()) {
            std::optional<Property> p = readProperty(id, speedAtom);
            if (!p || p->type != floatAtom || p->format != 32 || p->items != 1) continue;
            std::memcpy(p->bytes.data(), &value, sizeof value);
            // The write comes before `ok`, so one failure does not stop the remaining devices.
            ok = writeProperty(id, speedAtom, *p) && ok;
        }
        return ok;
    }

    static std::vector<unsigned char> flagsOf(const Property& p) {
        if (p.format != 8) return {};
        return p.bytes;
    }

    std::optional<bool> readLibinputPrecision() {
        Atom enabledAtom = atomIfExists(kLibinputAccelProfileEnabled);
        if (enabledAtom == None) return std::nullopt;
        for (int id : pointerDevices()) {
            std::optional<Property> p = readProperty(id, enabledAtom);
            if (!p) continue;
            if (std::optional<bool> on = enhancedPrecisionOfLibinputProfile(flagsOf(*p))) return on;
        }
        return std::nullopt;
    }

    bool writeLibinputPrecision(bool on) {
        Atom enabledAtom = atomIfExists(kLibinputAccelProfileEnabled);
        if (enabledAtom == None) return true;
        Atom availableAtom = atomIfExists(kLibinputAccelProfilesAvailable);
        std::size_t wanted = on ? 0 : 1;
        bool ok = true;
        for (int id : pointerDevices()) {
            std::optional<Property> p = readProperty(id, enabledAtom);
            if (!p || p->format != 8 || p->items < 2) continue;
            if (availableAtom != None) {
                // A device without the profile (some offer no flat one) keeps its own.
                std::optional<Property> available = readProperty(id, availableAtom);
                // Turning precision off with 1, 0 available finds no flat profile and skips the
                // device. If the list cannot be read, the write is tried anyway.
                if (available && available->format == 8 &&
                    (available->bytes.size() <= wanted || !available->bytes[wanted]))
                    continue;
            }
            // With at least two items the new list has exactly `items` bytes, as writeProperty()
            // needs.
            p->bytes = libinputAccelProfileFor(on, p->items);
            ok = writeProperty(id, enabledAtom, *p) && ok;
        }
        return ok;
    }

    bool xi2_ = false;
#else
    // Without XInput these stubs leave the result to the core control: a read finds no override
    // and a write adds no failure.
    std::optional<float> readLibinputSpeed() { return std::nullopt; }
    bool writeLibinputSpeed(float) { return true; }
    std::optional<bool> readLibinputPrecision() { return std::nullopt; }
    bool writeLibinputPrecision(bool) { return true; }
#endif

    Display* display_ = nullptr;
    bool xkb_ = false;
#else
    std::optional<float> readLibinputSpeed() { return std::nullopt; }
    bool writeLibinputSpeed(float) { return true; }
    std::optional<bool> readLibinputPrecision() { return std::nullopt; }
    bool writeLibinputPrecision(bool) { return true; }
    // False here makes the pointer and key repeat calls report failure; the double-click time
    // needs no X.
    bool readPointer(PointerControl&) { return false; }
    bool writePointer(const PointerControl&) { return false; }
    bool readRepeat(unsigned&, unsigned&) { return false; }
    bool writeRepeat(unsigned, unsigned) { return false; }
#endif
    int doubleClickMs_ = kDefaultDoubleClickMs;
};

}  // namespace

// A null name makes Xlib use the DISPLAY variable. An unreachable display still yields an object,
// whose pointer and repeat calls fail.
std::unique_ptr<DesktopSettings> createLinuxDesktopSettings(const char* displayName) {
    return std::make_unique<LinuxDesktopSettings>(displayName);
}

}  // namespace vx::platform
