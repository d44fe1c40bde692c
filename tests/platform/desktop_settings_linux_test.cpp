/*
 * Checks the conversions between the program's settings scales and the values X11 and libinput
 * use, then the Linux settings object against real X servers. The mapping tests are plain
 * arithmetic and need no display. The server tests start an Xvfb, change settings through the
 * object under test, and read the result back over a separate probe connection, so they see what
 * the server holds. They are built if VX_HAVE_X11 is defined, the libinput one if VX_HAVE_XI is
 * defined as well, and they skip when no Xvfb comes up. The settings object must be released, and
 * the probe closed, while the server still runs.
 */
#include "platform/desktop_settings_linux.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#ifdef VX_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#ifdef VX_HAVE_XI
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#endif
#endif

using namespace vx::platform;

TEST(DesktopSettingsMapping, PointerRoundTripsEverySpeedAndMode) {
    for (int speed = 1; speed <= 20; ++speed) {
        for (bool precision : {false, true}) {
            PointerControl pc = pointerControlFor(speed, precision);
            // XChangePointerControl rejects a zero denominator with BadValue and takes -1 as a
            // request for the default, so both parts of the ratio have to be positive.
            ASSERT_GT(pc.numerator, 0);
            ASSERT_GT(pc.denominator, 0);
            int s = 0;
            // Starts at the opposite of the expected value, so an output that is never written
            // fails the check below.
            bool p = !precision;
            pointerSettingsOf(pc, s, p);
            EXPECT_EQ(s, speed) << "precision " << precision;
            EXPECT_EQ(p, precision) << "speed " << speed;
        }
    }
}

TEST(DesktopSettingsMapping, PointerControlValues) {
    struct Case {
        PointerControl pc;
        int speed;
        bool precision;
    } cases[] = {
        {{2, 1, 4}, 10, true},      // the X server's default
        {{1, 1, 1}, 10, false},
        {{1, 1, 4}, 5, true},       // acceleration switched off by ratio: slow
        {{7, 2, 0}, 18, true},      // a polynomial threshold counts as acceleration
        {{100, 1, 4}, 20, true},    // clamped
        {{1, 100, 1}, 1, false},
        {{0, 0, 4}, 5, true},       // nonsense ratio taken as 1
    };
    for (const Case& c : cases) {
        int s = 0;
        bool p = !c.precision;
        // With precision on, the speed is five times the ratio: 7/2 gives 17.5, which rounds to
        // 18. With threshold 1 it is ten times the ratio: 1/100 gives 0.1, which is clamped to 1.
        pointerSettingsOf(c.pc, s, p);
        EXPECT_EQ(s, c.speed) << c.pc.numerator << "/" << c.pc.denominator << " above " << c.pc.threshold;
        EXPECT_EQ(p, c.precision) << c.pc.numerator << "/" << c.pc.denominator << " above " << c.pc.threshold;
    }
    // Speed 10 is the default in both modes; a speed out of range is clamped.
    EXPECT_EQ(pointerControlFor(10, true), (PointerControl{10, 5, 4}));
    EXPECT_EQ(pointerControlFor(10, false), (PointerControl{10, 10, 1}));
    EXPECT_EQ(pointerControlFor(0, true), (PointerControl{1, 5, 4}));
    EXPECT_EQ(pointerControlFor(99, false), (PointerControl{20, 10, 1}));
}

TEST(DesktopSettingsMapping, LibinputAccelSpeed) {
    // Two straight pieces meeting at libinput's default 0 for speed 10.
    struct Case {
        int speed;
        float accel;
    } cases[] = {
        {1, -1.0f}, {2, -8.0f / 9}, {5, -5.0f / 9}, {9, -1.0f / 9}, {10, 0.0f},
        {11, 0.1f}, {15, 0.5f}, {19, 0.9f}, {20, 1.0f},
        {0, -1.0f}, {-7, -1.0f}, {21, 1.0f}, {99, 1.0f},  // clamped to 1..20
    };
    // Up to speed 10 the value is (speed - 10) / 9, above it (speed - 10) / 10, so 5 gives -5/9
    // and 15 gives 0.5. The divisors differ because there are nine steps below 10 and ten above
    // it.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(libinputAccelSpeedFor(c.speed), c.accel) << c.speed;

    // Every speed survives the trip through the float the server stores.
    for (int speed = 1; speed <= 20; ++speed)
        EXPECT_EQ(pointerSpeedFromLibinputAccel(libinputAccelSpeedFor(speed)), speed) << speed;

    // Values another tool set: nearest speed, clamped.
    struct Back {
        double accel;
        int speed;
    } back[] = {{0.0, 10}, {-1.0, 1}, {1.0, 20}, {-0.5, 6}, {0.04, 10}, {0.06, 11},
                {0.333, 13}, {-2.0, 1}, {3.0, 20}, {std::nan(""), 10}};
    // Below zero the way back is 10 + 9 * accel, so -0.5 gives 5.5 and rounds to 6; above zero it
    // is 10 + 10 * accel, so 0.06 gives 10.6 and rounds to 11. NaN needs an answer of its own, the
    // default 10, because comparisons with it are false and a range clamp would let it through.
    for (auto c : back) EXPECT_EQ(pointerSpeedFromLibinputAccel(c.accel), c.speed) << c.accel;
}

TEST(DesktopSettingsMapping, LibinputAccelProfile) {
    using Flags = std::vector<unsigned char>;
    // Enhanced precision is the adaptive profile, off is flat; the device's
    // number of profiles (2, or 3 with custom) is kept.
    EXPECT_EQ(libinputAccelProfileFor(true, 2), (Flags{1, 0}));
    EXPECT_EQ(libinputAccelProfileFor(false, 2), (Flags{0, 1}));
    EXPECT_EQ(libinputAccelProfileFor(true, 3), (Flags{1, 0, 0}));
    EXPECT_EQ(libinputAccelProfileFor(false, 3), (Flags{0, 1, 0}));
    struct Case {
        Flags flags;
        // Empty means the flags describe neither mode, which a caller must be able to tell from
        // precision being off.
        std::optional<bool> on;
    } cases[] = {
        {{1, 0}, true}, {{0, 1}, false}, {{1, 0, 0}, true}, {{0, 1, 0}, false},
        {{0, 0, 1}, std::nullopt},  // custom profile: neither
        {{1, 1}, std::nullopt}, {{1}, std::nullopt}, {{}, std::nullopt},
    };
    // A definite answer needs a list of at least two flags with exactly one of the first two set.
    // {1, 1} is ambiguous and {1} is too short to hold the flat flag, so both give no value.
    for (const Case& c : cases) EXPECT_EQ(enhancedPrecisionOfLibinputProfile(c.flags), c.on) << c.flags.size();
}

TEST(DesktopSettingsMapping, KeyboardRepeat) {
    const int delays[] = {250, 500, 750, 1000};
    for (int d = 0; d <= 3; ++d) {
        EXPECT_EQ(repeatDelayToMs(d), delays[d]);
        EXPECT_EQ(repeatDelayFromMs(delays[d]), d);
    }
    struct Back {
        int ms, delay;
    } delayBack[] = {{0, 0}, {374, 0}, {376, 1}, {660, 2}, {1200, 3}, {60000, 3}};
    // The nearest step wins: 374 and 376 lie on either side of 375, the midpoint of 250 and 500,
    // and 660 is past 625, so it goes to 750. Delays beyond the last step stay at 3.
    for (auto c : delayBack) EXPECT_EQ(repeatDelayFromMs(c.ms), c.delay) << c.ms;

    // Every speed survives the trip through whole milliseconds.
    for (int s = 0; s <= 31; ++s) EXPECT_EQ(repeatSpeedFromIntervalMs(repeatSpeedToIntervalMs(s)), s) << s;
    EXPECT_EQ(repeatSpeedToIntervalMs(0), 400);    // 2.5 per second
    EXPECT_EQ(repeatSpeedToIntervalMs(31), 33);    // 30 per second
    struct SpeedBack {
        int ms, speed;
    } speedBack[] = {{0, 31}, {-5, 31}, {5, 31}, {1000, 0}, {400, 0}, {66, 14}};
    // 66 ms is about 15.2 repeats per second; on a straight line from 2.5 to 30 over 31 steps that
    // is about 14.3, so speed 14. Zero and negative intervals have no rate to divide out and count
    // as the fastest speed.
    for (auto c : speedBack) EXPECT_EQ(repeatSpeedFromIntervalMs(c.ms), c.speed) << c.ms;
}

TEST(LinuxDesktopSettings, WithoutADisplayOnlyTheDoubleClickTimeWorks) {
    // A display number that no server is expected to use. Creation still has to return a usable
    // object, since the calls below go through it.
    auto s = createLinuxDesktopSettings(":987654");
    int v = -1;
    bool b = false;
    EXPECT_FALSE(s->getPointerSpeed(v));
    EXPECT_FALSE(s->setPointerSpeed(10, true));
    EXPECT_FALSE(s->getEnhancedPointerPrecision(b));
    EXPECT_FALSE(s->setEnhancedPointerPrecision(true, true));
    EXPECT_FALSE(s->getKeyboardRepeatDelay(v));
    EXPECT_FALSE(s->setKeyboardRepeatDelay(1, true));
    EXPECT_FALSE(s->getKeyboardRepeatSpeed(v));
    EXPECT_FALSE(s->setKeyboardRepeatSpeed(1, true));
    // The three failed integer getters above must leave the caller's variable as it was.
    EXPECT_EQ(v, -1);

    // The program's own double-click time, through Qt's style hints.
    EXPECT_TRUE(s->setDoubleClickTime(640, false));
    EXPECT_TRUE(s->getDoubleClickTime(v));
    EXPECT_EQ(v, 640);
    EXPECT_EQ(QGuiApplication::styleHints()->mouseDoubleClickInterval(), 640);
    // Zero is refused, and the 640 set before must remain in force.
    EXPECT_FALSE(s->setDoubleClickTime(0, false));
    EXPECT_TRUE(s->getDoubleClickTime(v));
    EXPECT_EQ(v, 640);
}

#ifdef VX_HAVE_X11

namespace {

// A private X server for the test: Xvfb picks a free display and writes its
// number to our pipe once it accepts connections.
class XvfbServer {
public:
    // Any failure here leaves the name empty instead of throwing, and the tests take an empty name
    // as the sign to skip.
    XvfbServer() {
        QString exe = QStandardPaths::findExecutable("Xvfb");
        if (exe.isEmpty()) return;
        proc_.setProgram(exe);
        // Descriptor 1 is standard output, so the display number arrives in the pipe that QProcess
        // reads. With -noreset the server keeps its state when its last client disconnects.
        proc_.setArguments({"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        // Keeps the server's messages on standard error out of the output, which must hold nothing
        // but the number for toInt to accept it.
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start();
        if (!proc_.waitForStarted(30000)) return;
        QByteArray out;
        // The number may arrive in pieces, so reading goes on until the newline. The loop also
        // ends if the server exits or sends nothing for 30 seconds.
        while (!out.contains('\n') && proc_.state() == QProcess::Running && proc_.waitForReadyRead(30000))
            out += proc_.readAllStandardOutput();
        bool ok = false;
        int n = out.trimmed().toInt(&ok);
        if (ok) name_ = ":" + std::to_string(n);
    }
    ~XvfbServer() {
        // Asks the server to quit first and kills it if it has not gone after ten seconds. A
        // process that never started is skipped.
        if (proc_.state() != QProcess::NotRunning) {
            proc_.terminate();
            if (!proc_.waitForFinished(10000)) {
                proc_.kill();
                proc_.waitForFinished(10000);
            }
        }
    }
    const std::string& name() const { return name_; }

private:
    QProcess proc_;
    std::string name_;
};

}  // namespace

TEST(LinuxDesktopSettings, ChangesTheXServersPointerAndKeyboard) {
    // Declared first so that it is destroyed last: Xlib's default handling of a lost connection
    // ends the whole process, so Xvfb must outlive both its clients.
    XvfbServer server;
    if (server.name().empty()) GTEST_SKIP() << "no Xvfb to test against";
    Display* probe = XOpenDisplay(server.name().c_str());
    ASSERT_NE(probe, nullptr);
    auto s = createLinuxDesktopSettings(server.name().c_str());

    // The server starts at its defaults: 2/1 above 4, our speed 10 with
    // acceleration.
    int speed = 0;
    bool precision = false;
    ASSERT_TRUE(s->getPointerSpeed(speed));
    ASSERT_TRUE(s->getEnhancedPointerPrecision(precision));
    EXPECT_EQ(speed, 10);
    EXPECT_TRUE(precision);

    auto serverPointer = [&] {
        PointerControl pc;
        XGetPointerControl(probe, &pc.numerator, &pc.denominator, &pc.threshold);
        return pc;
    };
    EXPECT_TRUE(s->setPointerSpeed(15, true));
    EXPECT_EQ(serverPointer(), pointerControlFor(15, true));
    // Speed and mode share one pointer control on the server, so each setter has to keep the
    // other's half: this call must leave speed 15, and the next speed change must leave precision
    // off.
    EXPECT_TRUE(s->setEnhancedPointerPrecision(false, true));
    EXPECT_EQ(serverPointer(), pointerControlFor(15, false));
    EXPECT_TRUE(s->setPointerSpeed(3, false));
    EXPECT_EQ(serverPointer(), pointerControlFor(3, false));
    // One above the top speed: the call is refused, not clamped as in pointerControlFor, and the
    // server keeps speed 3.
    EXPECT_FALSE(s->setPointerSpeed(21, true));
    EXPECT_EQ(serverPointer(), pointerControlFor(3, false));
    ASSERT_TRUE(s->getPointerSpeed(speed));
    ASSERT_TRUE(s->getEnhancedPointerPrecision(precision));
    EXPECT_EQ(speed, 3);
    EXPECT_FALSE(precision);

    auto serverRepeat = [&] {
        unsigned delay = 0, interval = 0;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(XkbGetAutoRepeatRate(probe, XkbUseCoreKbd, &delay, &interval));
        return std::pair<unsigned, unsigned>(delay, interval);
    };
    EXPECT_TRUE(s->setKeyboardRepeatDelay(2, true));
    EXPECT_EQ(serverRepeat().first, 750u);
    EXPECT_TRUE(s->setKeyboardRepeatSpeed(0, true));
    // The server's repeat delay and interval are checked as a pair, so a speed change that
    // disturbed the 750 ms delay would show here.
    EXPECT_EQ(serverRepeat(), std::make_pair(750u, 400u));
    EXPECT_TRUE(s->setKeyboardRepeatSpeed(31, true));
    EXPECT_FALSE(s->setKeyboardRepeatDelay(4, true));
    EXPECT_EQ(serverRepeat(), std::make_pair(750u, 33u));
    int delay = -1, rate = -1;
    ASSERT_TRUE(s->getKeyboardRepeatDelay(delay));
    ASSERT_TRUE(s->getKeyboardRepeatSpeed(rate));
    EXPECT_EQ(delay, 2);
    EXPECT_EQ(rate, 31);

    s.reset();
    XCloseDisplay(probe);
}

#ifdef VX_HAVE_XI

namespace {

// Xvfb's pointers have no libinput properties; the X server lets a client
// give a device properties of its own, so the test puts libinput's on
// Xvfb's XTEST pointer and watches the adapter change them.
struct LibinputProps {
    Display* display;
    // Stays -1 if the server lists no slave pointer; the test checks for that before it uses the
    // device.
    int device = -1;
    Atom speed, enabled, available, floatType;

    // Passing False to XInternAtom creates a name the server does not know yet, which is needed
    // because no libinput driver has registered these on Xvfb.
    explicit LibinputProps(Display* d)
        : display(d),
          speed(XInternAtom(d, "libinput Accel Speed", False)),
          enabled(XInternAtom(d, "libinput Accel Profile Enabled", False)),
          available(XInternAtom(d, "libinput Accel Profiles Available", False)),
          floatType(XInternAtom(d, "FLOAT", False)) {
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(d, XIAllDevices, &count);
        for (int i = 0; i < count && device < 0; ++i)
            if (info[i].use == XISlavePointer) device = info[i].deviceid;
        XIFreeDeviceInfo(info);
    }
    // XInput 2 takes 32-bit items packed, unlike the core XChangeProperty, which expects an array
    // of long, so the float's own four bytes can be passed directly.
    void putSpeed(float v) {
        XIChangeProperty(display, device, speed, floatType, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*>(&v), 1);
        // Waits until the server has handled the change, so that a read over another connection
        // cannot overtake it.
        XSync(display, False);
    }
    void putFlags(Atom name, std::vector<unsigned char> flags) {
        XIChangeProperty(display, device, name, XA_INTEGER, 8, PropModeReplace, flags.data(), int(flags.size()));
        XSync(display, False);
    }
    // Returns the property's bytes whatever its type, or an empty vector if it does not exist. The
    // length 16 counts 32-bit units, so up to 64 bytes are read.
    std::vector<unsigned char> raw(Atom name) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned char> out;
        if (XIGetProperty(display, device, name, 0, 16, False, AnyPropertyType, &type, &format, &items, &after,
                          &data) == Success && data)
            out.assign(data, data + items * (format / 8));
        if (data) XFree(data);
        return out;
    }
    float speedValue() {
        std::vector<unsigned char> b = raw(speed);
        // Lies outside libinput's range of -1 to 1, so a missing or wrongly sized property cannot
        // pass for a real speed.
        float v = -99;
        if (b.size() == 4) std::memcpy(&v, b.data(), 4);
        return v;
    }
};

}  // namespace

TEST(LinuxDesktopSettings, SetsLibinputAccelerationOfPointerDevices) {
    XvfbServer server;
    if (server.name().empty()) GTEST_SKIP() << "no Xvfb to test against";
    Display* probe = XOpenDisplay(server.name().c_str());
    ASSERT_NE(probe, nullptr);
    LibinputProps props(probe);
    ASSERT_GE(props.device, 0);
    props.putSpeed(-0.5f);
    // The flat profile in a list of three, so a later write must also be three bytes long.
    props.putFlags(props.enabled, {0, 1, 0});
    props.putFlags(props.available, {1, 1, 0});
    auto s = createLinuxDesktopSettings(server.name().c_str());

    // Reads come from the device properties, not the core control (which
    // still says speed 10 with acceleration).
    int speed = 0;
    bool precision = true;
    ASSERT_TRUE(s->getPointerSpeed(speed));
    ASSERT_TRUE(s->getEnhancedPointerPrecision(precision));
    EXPECT_EQ(speed, 6);
    EXPECT_FALSE(precision);

    EXPECT_TRUE(s->setPointerSpeed(15, true));
    EXPECT_FLOAT_EQ(props.speedValue(), 0.5f);
    EXPECT_TRUE(s->setEnhancedPointerPrecision(true, true));
    EXPECT_EQ(props.raw(props.enabled), (std::vector<unsigned char>{1, 0, 0}));
    EXPECT_TRUE(s->setPointerSpeed(1, false));
    EXPECT_FLOAT_EQ(props.speedValue(), -1.0f);
    // The core control changes too, for pointers without libinput.
    PointerControl pc;
    XGetPointerControl(probe, &pc.numerator, &pc.denominator, &pc.threshold);
    // Speed 1 comes from the last call and precision from the one before it, so the core control
    // keeps both halves in step with the device properties.
    EXPECT_EQ(pc, pointerControlFor(1, true));
    ASSERT_TRUE(s->getPointerSpeed(speed));
    ASSERT_TRUE(s->getEnhancedPointerPrecision(precision));
    EXPECT_EQ(speed, 1);
    EXPECT_TRUE(precision);

    // A device that offers no flat profile keeps its own.
    props.putFlags(props.available, {1, 0, 0});
    EXPECT_TRUE(s->setEnhancedPointerPrecision(false, true));
    EXPECT_EQ(props.raw(props.enabled), (std::vector<unsigned char>{1, 0, 0}));

    s.reset();
    XCloseDisplay(probe);
}

#endif  // VX_HAVE_XI

#endif  // VX_HAVE_X11
