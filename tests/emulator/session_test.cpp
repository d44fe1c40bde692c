// The standard emulated session and the controller every program creates.
#include "emulator/session.h"
#include "tests/emulator/host.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vx::emu;
using namespace vx::emu::test;
using vx::hid::HidDevice;

namespace {

struct Argv {
    explicit Argv(std::vector<std::string> a) : args(std::move(a)) {
        args.insert(args.begin(), "prog");
        for (auto& s : args) ptrs.push_back(s.data());
    }
    int argc() const { return int(ptrs.size()); }
    char** argv() { return ptrs.data(); }
    std::vector<std::string> args;
    std::vector<char*> ptrs;
};

// Clears an environment variable for the life of the guard.
struct EnvGuard {
    explicit EnvGuard(const char* n) : name(n), had(qEnvironmentVariableIsSet(n)), old(qgetenv(n)) { qunsetenv(n); }
    ~EnvGuard() { had ? (void)qputenv(name, old) : (void)qunsetenv(name); }
    const char* name;
    bool had;
    QByteArray old;
};

TEST(Session, StandardSetIsPluggedInAndReachable) {
    EmulatorOptions o;
    o.timing = TimingModel::instant();
    auto session = createEmulatedSession(o);
    EmulatedSession* raw = session.get();
    ASSERT_NE(raw->mouse(), nullptr);
    ASSERT_NE(raw->keyboard(), nullptr);
    EXPECT_EQ(raw->devices().size(), 2u);
    Host host(std::move(session));
    EXPECT_EQ(emulatorOf(host.controller()), raw);
    host.settle();
    EXPECT_EQ(host.controller().devices().size(), 4u);

    HidDevice* m = host.open(0xFF32, 0xB013);
    HidDevice* k = host.open(0xFF19, 0xB016);
    ASSERT_TRUE(m && k);
    EXPECT_TRUE(host.exchange(m, 4, 1));
    EXPECT_TRUE(host.exchange(k, 9, 1));

    // The handle reaches the devices: unplug the mouse from the test side.
    raw->mouse()->unplug();
    host.settle();
    EXPECT_FALSE(m->pluggedIn());
    EXPECT_EQ(host.controller().devices().size(), 2u);
}

TEST(Session, OptionsShapeTheDevices) {
    EmulatorOptions o;
    o.withMouse = false;
    o.keyboardLayout = KeyboardLayout::Uk;
    o.keyboardMemory = MemoryKind::Blank;
    o.keyboardVersion = 0x0150;
    o.timing = TimingModel::instant();
    auto session = createEmulatedSession(o);
    EXPECT_EQ(session->mouse(), nullptr);
    ASSERT_NE(session->keyboard(), nullptr);
    EXPECT_EQ(session->keyboard()->layout(), KeyboardLayout::Uk);
    EXPECT_EQ(session->keyboard()->storedSettings(), std::vector<uint8_t>(189, 0xFF));
    Host host(std::move(session));
    host.settle();
    auto list = host.controller().devices();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->versionNumber(), 0x0150);
}

TEST(Session, ParsesTheCommandLine) {
    EnvGuard e1("VELTRAX_EMULATE"), e2("VELTRAX_HID_TRACE");
    struct Case {
        std::vector<std::string> args;
        bool emulate;
        QString stateDir;
        int64_t latency;
        MemoryKind memory;
        KeyboardLayout layout;
        std::optional<uint16_t> mouseVersion;
        std::string trace;
        size_t errors;
    };
    const QString cfg = "/tmp/cfg";
    const Case cases[] = {
        {{}, false, "/tmp/cfg/emulator", 1000, MemoryKind::Default, KeyboardLayout::Standard, {}, "", 0},
        {{"--emulate", "--hid-trace", "/tmp/t.log"}, true, "/tmp/cfg/emulator", 1000, MemoryKind::Default,
         KeyboardLayout::Standard, {}, "/tmp/t.log", 0},
        {{"--emulate", "--emulator-state=/x/y", "--emulator-latency", "250"}, true, "/x/y", 250,
         MemoryKind::Default, KeyboardLayout::Standard, {}, "", 0},
        {{"--emulator-no-state", "--emulator-memory", "bad-checksum", "--emulator-layout", "uk"}, false, "", 1000,
         MemoryKind::BadChecksum, KeyboardLayout::Uk, {}, "", 0},
        {{"--emulator-mouse-version", "0x0007"}, false, "/tmp/cfg/emulator", 1000, MemoryKind::Default,
         KeyboardLayout::Standard, uint16_t(7), "", 0},
        {{"--emulator-latency", "fast", "--emulator-memory", "odd", "--emulator-layout", "fr",
          "--emulator-mouse-version", "12345"},
         false, "/tmp/cfg/emulator", 1000, MemoryKind::Default, KeyboardLayout::Standard, {}, "", 4},
    };
    for (const auto& c : cases) {
        Argv a(c.args);
        HidSetup s = parseHidSetup(a.argc(), a.argv(), cfg);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(s.emulate, c.emulate);
        EXPECT_EQ(s.emulator.stateDir, c.stateDir);
        EXPECT_EQ(s.emulator.timing.outMicros, c.latency);
        EXPECT_EQ(s.emulator.timing.inMicros, c.latency);
        EXPECT_EQ(s.emulator.mouseMemory, c.memory);
        EXPECT_EQ(s.emulator.keyboardMemory, c.memory);
        EXPECT_EQ(s.emulator.keyboardLayout, c.layout);
        EXPECT_EQ(s.emulator.mouseVersion, c.mouseVersion);
        EXPECT_EQ(s.tracePath, c.trace);
        EXPECT_EQ(s.errors.size(), c.errors);
    }
    // No configuration folder: no state folder unless one is named.
    Argv none({"--emulate"});
    EXPECT_TRUE(parseHidSetup(none.argc(), none.argv()).emulator.stateDir.isEmpty());
}

TEST(Session, EnvironmentAsksForTheEmulator) {
    EnvGuard e1("VELTRAX_EMULATE"), e2("VELTRAX_HID_TRACE");
    Argv a({});
    qputenv("VELTRAX_EMULATE", "1");
    EXPECT_TRUE(parseHidSetup(a.argc(), a.argv()).emulate);
    qputenv("VELTRAX_EMULATE", "0");
    EXPECT_FALSE(parseHidSetup(a.argc(), a.argv()).emulate);
}

TEST(Session, ControllerRunsOnTheEmulatorWithTraceAndKeepsStateBetweenRuns) {
    EnvGuard e1("VELTRAX_EMULATE"), e2("VELTRAX_HID_TRACE");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string trace = dir.filePath("trace.txt").toStdString();
    Argv a({"--emulate", "--emulator-latency", "0", "--hid-trace", trace});
    const QString cfg = dir.path();
    {
        auto ctl = createHidController(a.argc(), a.argv(), cfg);
        EmulatedSession* s = emulatorOf(*ctl);
        ASSERT_NE(s, nullptr);
        s->mouse()->setDpiStage(0);   // changed on the mouse: stored at once
        ASSERT_NE(ctl->trace(), nullptr);
        HidDevice* m = ctl->checkOutByCallback([](HidDevice& d) { return d.caps().usagePage == 0xFF32; });
        ASSERT_NE(m, nullptr);
        uint8_t report[64] = {4, 1};
        ASSERT_TRUE(m->writeOutput(report, sizeof report));
        bool answered = false;
        QObject::connect(ctl.get(), &vx::hid::HidController::deviceData, [&](HidDevice*, quint8, const QByteArray& d) {
            answered |= d.size() > 1 && uint8_t(d[1]) == 1;
        });
        ASSERT_TRUE(vx::platform::waitUntil([&] { return answered; }, 2000));
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("emulator/R17.mem")));
    QFile t(QString::fromStdString(trace));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(t.readAll());
    EXPECT_TRUE(text.contains(" out 04 01 00 00")) << text.toStdString();
    EXPECT_TRUE(text.contains(" in 04 01")) << text.toStdString();

    // The next run starts from what the last one left.
    auto again = createHidController(a.argc(), a.argv(), cfg);
    EmulatedSession* s = emulatorOf(*again);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mouse()->storedSettings()[1], 0);
    EXPECT_EQ(s->keyboard()->storedSettings(), EmulatedKeyboard::defaultSettings());
}

TEST(Session, WithoutTheOptionTheControllerUsesRealHardware) {
    EnvGuard e1("VELTRAX_EMULATE"), e2("VELTRAX_HID_TRACE");
    Argv a({});
    auto ctl = createHidController(a.argc(), a.argv());
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(emulatorOf(*ctl), nullptr);
    EXPECT_EQ(ctl->trace(), nullptr);
}

}  // namespace
