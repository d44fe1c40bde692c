// The options every program takes, read through QCommandLineParser, and the
// HID trace attached to a program's controller.
#include "program/common_options.h"
#include "program/hid_trace_attach.h"

#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/wait.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vx::emu;
using vx::hid::HidDevice;
using vx::program::CommonOptions;
using vx::program::readCommonOptions;

namespace {

// Clears an environment variable for the life of the guard.
struct EnvGuard {
    // Members are initialised in the order they are declared, so the old state is read before the
    // body clears the variable. The had flag tells a variable set to nothing from one that was not
    // set, and the destructor needs that to restore either.
    explicit EnvGuard(const char* n) : name(n), had(qEnvironmentVariableIsSet(n)), old(qgetenv(n)) { qunsetenv(n); }
    ~EnvGuard() { had ? (void)qputenv(name, old) : (void)qunsetenv(name); }
    const char* name;
    bool had;
    QByteArray old;
};

// QCommandLineParser takes the first entry for the program name and skips it; without "prog" the
// first option of a row would be lost.
QStringList line(const QStringList& args) { return QStringList{QStringLiteral("prog")} + args; }

// The rows below fill these fields by position, so a field moved or inserted here shifts the
// meaning of each row.
struct ParseCase {
    QStringList args;
    bool emulate;
    QString stateDir;   // for the configuration folder /tmp/cfg
    // One number stands for both directions: the test expects it in outMicros and in inMicros.
    int64_t latency;
    // Expected for the mouse and the keyboard alike, since one option sets both.
    MemoryKind memory;
    KeyboardLayout layout;
    // Stays empty unless the line names a usable version: "0x0007" gives 7, while "12345" is
    // turned down and leaves it empty.
    std::optional<uint16_t> mouseVersion;
    QString trace;
    // Number of messages, not their text. The last row has four unusable values and expects four
    // messages, with the defaults kept in the other fields.
    int errors;
};

class CommonOptionsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommonOptionsParse, ReadsWhatTheLineAsks) {
    // The environment can stand in for options, so these are cleared first; otherwise a trace path
    // set in the tester's shell would fail the rows that expect none.
    EnvGuard e1("VELTRAX_EMULATE"), e2("VELTRAX_HID_TRACE"), e3("VELTRAX_CONFIG_DIR");
    const ParseCase& c = GetParam();
    QCommandLineParser parser;
    vx::program::addCommonOptions(parser);
    // The parser checks only that options are known and have their values. A bad value such as
    // "fast" must therefore pass here and turn up later in o.errors.
    ASSERT_TRUE(parser.parse(line(c.args))) << parser.errorText().toStdString();
    const CommonOptions o = readCommonOptions(parser);
    EXPECT_EQ(o.emulate, c.emulate);
    // Three outcomes are covered: the given folder plus "/emulator" by default, the folder named
    // by --emulator-state unchanged, and an empty string for --emulator-no-state.
    EXPECT_EQ(o.emulatorStateDir(QStringLiteral("/tmp/cfg")), c.stateDir);
    EXPECT_EQ(o.emulator.timing.outMicros, c.latency);
    EXPECT_EQ(o.emulator.timing.inMicros, c.latency);
    EXPECT_EQ(o.emulator.mouseMemory, c.memory);
    EXPECT_EQ(o.emulator.keyboardMemory, c.memory);
    EXPECT_EQ(o.emulator.keyboardLayout, c.layout);
    EXPECT_EQ(o.emulator.mouseVersion, c.mouseVersion);
    EXPECT_EQ(o.tracePath, c.trace);
    EXPECT_EQ(o.errors.size(), c.errors) << o.errors.join(u'\n').toStdString();
}

// Each ParseCase runs as a test of its own. The rows mix "--name value" and "--name=value", as
// both forms must read the same.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommonOptionsParse,
    ::testing::Values(
        ParseCase{{}, false, "/tmp/cfg/emulator", 1000, MemoryKind::Default, KeyboardLayout::Standard, {}, "", 0},
        ParseCase{{"--emulate", "--hid-trace", "/tmp/t.log"}, true, "/tmp/cfg/emulator", 1000, MemoryKind::Default,
                  KeyboardLayout::Standard, {}, "/tmp/t.log", 0},
        ParseCase{{"--emulate", "--emulator-state=/x/y", "--emulator-latency", "250"}, true, "/x/y", 250,
                  MemoryKind::Default, KeyboardLayout::Standard, {}, "", 0},
        ParseCase{{"--emulator-no-state", "--emulator-memory", "bad-checksum", "--emulator-layout", "uk"}, false, "",
                  1000, MemoryKind::BadChecksum, KeyboardLayout::Uk, {}, "", 0},
        ParseCase{{"--emulator-memory", "macro"}, false, "/tmp/cfg/emulator", 1000, MemoryKind::WithMacro,
                  KeyboardLayout::Standard, {}, "", 0},
        ParseCase{{"--emulator-mouse-version", "0x0007"}, false, "/tmp/cfg/emulator", 1000, MemoryKind::Default,
                  KeyboardLayout::Standard, uint16_t(7), "", 0},
        // A value that starts with "--" is still the option's value.
        ParseCase{{"--hid-trace", "--odd-name"}, false, "/tmp/cfg/emulator", 1000, MemoryKind::Default,
                  KeyboardLayout::Standard, {}, "--odd-name", 0},
        ParseCase{{"--emulator-latency", "fast", "--emulator-memory", "odd", "--emulator-layout", "fr",
                   "--emulator-mouse-version", "12345"},
                  false, "/tmp/cfg/emulator", 1000, MemoryKind::Default, KeyboardLayout::Standard, {}, "", 4}));

TEST(CommonOptions, NoConfigurationFolderMeansNoStateUnlessOneIsNamed) {
    CommonOptions o = readCommonOptions(line({"--emulate"}));
    // An empty result means no state is kept; the default must not become "/emulator" at the root
    // of the file system.
    EXPECT_TRUE(o.emulatorStateDir(QString()).isEmpty());
    o = readCommonOptions(line({"--emulate", "--emulator-state", "/s"}));
    EXPECT_EQ(o.emulatorStateDir(QString()), "/s");
}

TEST(CommonOptions, EnvironmentStandsInForTheOptions) {
    // The guards also clean up after the qputenv calls below: their destructors put back what was
    // there before, even when an expectation fails.
    EnvGuard e1("VELTRAX_EMULATE"), e2("VELTRAX_HID_TRACE"), e3("VELTRAX_CONFIG_DIR");
    qputenv("VELTRAX_EMULATE", "1");
    qputenv("VELTRAX_HID_TRACE", "/tmp/env-trace");
    qputenv("VELTRAX_CONFIG_DIR", "/tmp/env-cfg");
    CommonOptions o = readCommonOptions(line({}));
    EXPECT_TRUE(o.emulate);
    EXPECT_EQ(o.tracePath, "/tmp/env-trace");
    EXPECT_EQ(o.configDir, "/tmp/env-cfg");
    // The command line wins over the environment.
    o = readCommonOptions(line({"--config-dir", "/opt/c", "--hid-trace=/t"}));
    EXPECT_EQ(o.configDir, "/opt/c");
    EXPECT_EQ(o.tracePath, "/t");
    // The value counts, not the mere presence of the variable: "0" leaves emulation off.
    qputenv("VELTRAX_EMULATE", "0");
    EXPECT_FALSE(readCommonOptions(line({})).emulate);
}

TEST(CommonOptions, ListReaderIgnoresTheProgramsOwnOptions) {
    EnvGuard e1("VELTRAX_EMULATE");
    // A QCommandLineParser holding just the common options would reject --device and --force. The
    // list reader passes over them and over the plain word "apply", and still finds the options
    // that follow.
    const CommonOptions o =
        readCommonOptions(line({"--device", "mouse", "--emulate", "apply", "--force", "--emulator-layout", "uk"}));
    EXPECT_TRUE(o.emulate);
    EXPECT_EQ(o.emulator.keyboardLayout, KeyboardLayout::Uk);
    EXPECT_TRUE(o.errors.isEmpty());
}

TEST(CommonOptions, HelpListsEveryCommonOption) {
    QCommandLineParser parser;
    vx::program::addCommonOptions(parser);
    const QString help = parser.helpText();
    for (const char* name : {"--emulate", "--config-dir", "--hid-trace", "--emulator-state", "--emulator-no-state",
                             "--emulator-latency", "--emulator-memory", "--emulator-layout",
                             "--emulator-mouse-version", "--emulator-keyboard-version", "--version", "--help"})
        EXPECT_TRUE(help.contains(QLatin1String(name))) << name;
    // Qt prints applicationVersion for --version, so it has to agree with the suite's own version
    // text.
    EXPECT_EQ(QCoreApplication::applicationVersion(), vx::program::suiteVersion());
    EXPECT_FALSE(vx::program::suiteVersion().isEmpty());
}

TEST(HidTraceAttach, TraceFollowsTheControllerAndStateOutlivesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString trace = dir.filePath("trace.txt");
    const CommonOptions o =
        readCommonOptions(line({"--emulate", "--emulator-latency", "0", "--hid-trace", trace}));
    EmulatorOptions e = o.emulator;
    // The folder is worked out from the options and set by hand here. Both controllers below are
    // built from this same e, which is how the second finds the first one's state.
    e.stateDir = o.emulatorStateDir(dir.path());
    {
        vx::hid::HidController ctl(createEmulatedSession(e));
        // Attached before the report is written, so that both the request and its answer reach the
        // trace.
        ASSERT_TRUE(vx::program::attachHidTrace(ctl, o.tracePath));
        ASSERT_NE(ctl.trace(), nullptr);
        emulatorOf(ctl)->mouse()->setDpiStage(0);   // changed on the mouse: stored at once
        // Picks the device by its usage page rather than by its place in the list.
        HidDevice* m = ctl.checkOutByCallback([](HidDevice& d) { return d.caps().usagePage == 0xFF32; });
        ASSERT_NE(m, nullptr);
        // The other 62 bytes are zero, which is why the trace line is expected to go on with "00
        // 00".
        uint8_t report[64] = {4, 1};
        ASSERT_TRUE(m->writeOutput(report, sizeof report));
        bool answered = false;
        // The size is tested before d[1] is read. Using |= keeps the flag set once the answer has
        // come, whatever reports follow it.
        QObject::connect(&ctl, &vx::hid::HidController::deviceData, [&](HidDevice*, quint8, const QByteArray& d) {
            answered |= d.size() > 1 && uint8_t(d[1]) == 1;
        });
        ASSERT_TRUE(vx::platform::waitUntil([&] { return answered; }, 2000));
    }
    // Looked at only after the block has ended and the controller is gone, so the files must be
    // complete without it.
    EXPECT_TRUE(QFile::exists(dir.filePath("emulator/R17.mem")));
    QFile t(trace);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(t.readAll());
    EXPECT_TRUE(text.contains(" out 04 01 00 00")) << text.toStdString();
    EXPECT_TRUE(text.contains(" in 04 01")) << text.toStdString();

    // The next run starts from what the last one left.
    vx::hid::HidController again(createEmulatedSession(e));
    // Byte 1 holds the DPI stage set to 0 in the first run. The keyboard was not touched, so its
    // settings must still equal the defaults.
    EXPECT_EQ(emulatorOf(again)->mouse()->storedSettings()[1], 0);
    EXPECT_EQ(emulatorOf(again)->keyboard()->storedSettings(), EmulatedKeyboard::defaultSettings());
}

TEST(HidTraceAttach, UnwritableTraceIsReportedAndLeftOut) {
    EmulatorOptions e;
    e.timing = TimingModel::instant();
    vx::hid::HidController ctl(createEmulatedSession(e));
    QString error;
    // A failed attach must leave the controller without a trace, and the message must name the
    // path so the user can tell which file was meant.
    EXPECT_FALSE(vx::program::attachHidTrace(ctl, QStringLiteral("/no/such/folder/trace.txt"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("/no/such/folder/trace.txt")));
    EXPECT_EQ(ctl.trace(), nullptr);
    // An empty path means no trace was asked for, which counts as success and not as an error.
    EXPECT_TRUE(vx::program::attachHidTrace(ctl, QString()));
    EXPECT_EQ(ctl.trace(), nullptr);
}

}  // namespace
