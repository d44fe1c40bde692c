// veltraxctl's device commands on the emulated mouse, run as a user runs
// them: the program itself, one process per command, the emulated mouse's
// memory kept in the configuration folder from one run to the next.
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests start the built program once per command and judge it by exit code, printed text and the
// files it leaves. The fixture puts an emulation switch and a configuration folder in front of the
// caller's arguments, so successive runs within one test build on each other's state. The apply
// test also turns the HID trace into a list of commands and compares it with sequences computed
// here. The parameterised fixture at the end reuses the same runner for refused commands.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// One command sent to the mouse, reduced to the fields the tests compare; the payload bytes are
// left out. The defaulted comparison lets whole vectors be checked with a single EXPECT_EQ.
struct TracedCommand {
    uint8_t code;
    uint16_t param;
    uint8_t length;
    bool operator==(const TracedCommand&) const = default;
};

// GoogleTest builds a new fixture for each test, so the temporary folder, and with it the emulated
// mouse's memory, starts empty each time and is shared only by the runs inside one test.
class MouseCli : public ::testing::Test {
protected:
    std::string config() const { return dir_.path().toStdString() + "/config"; }

    // Blocks until the process ends, for at most two minutes. The check is an EXPECT because
    // ASSERT macros need a function that returns void.
    Result Run(const QStringList& args) {
        QProcess p;
        QStringList all{"--emulate", "--config-dir", QString::fromStdString(config())};
        all += args;
        p.start(QStringLiteral(VELTRAXCTL_PATH), all);
        EXPECT_TRUE(p.waitForFinished(120000)) << args.join(' ').toStdString();
        // A crash is reported as -1, so it can't be mistaken for an exit code of 0.
        return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
                      p.readAllStandardError().toStdString()};
    }

    // The output reports of a trace file, in order.
    static std::vector<TracedCommand> commands(const QString& trace) {
        QFile f(trace);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        std::vector<TracedCommand> out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            // Short lines, such as the empty piece after the last newline, are dropped before w[2]
            // and the later fields are indexed.
            const QList<QByteArray> w = line.split(' ');
            // "<ms> <device> out <report id> <code> <param lo> <param hi> <length> ..."
            if (w.size() < 8 || w[2] != "out") continue;
            auto byte = [&](int i) { return uint8_t(w[i].toUInt(nullptr, 16)); };
            EXPECT_EQ(byte(3), 4);
            // The parameter is stored low byte first: "00 BE" in the trace becomes 0xBE00.
            out.push_back(TracedCommand{byte(4), uint16_t(byte(5) | (byte(6) << 8)), byte(7)});
        }
        return out;
    }

    // The expected sequence for reading the mouse: an opening command, a 35-byte block at 0xBE00,
    // then 4096 bytes from 0xC000 in pieces of at most 59. That takes 70 pieces, the last at
    // offset 69 * 59 = 4071 with 25 bytes left, hence 72 commands in all.
    static std::vector<TracedCommand> read() {
        std::vector<TracedCommand> v{{1, 0, 0}, {3, 0xBE00, 35}};
        for (int off = 0; off < 4096; off += 59)
            v.push_back({3, uint16_t(0xC000 + off), uint8_t(std::min(59, 4096 - off))});
        return v;
    }

    // The expected sequence for a full write: the 4096 bytes go out as eight 512-byte blocks, each
    // announced by command 6 before its data. Pieces restart at each block, so none crosses a
    // block border.
    static std::vector<TracedCommand> fullWrite() {
        std::vector<TracedCommand> v{{2, 0, 0}, {5, 0xBE00, 35}};
        for (int j = 0; j < 8; ++j) {
            const uint16_t base = uint16_t(0xC000 + 512 * j);
            v.push_back({6, base, 0});
            // Nine pieces per block: eight of 59 bytes, then one at offset 472 with the remaining
            // 40.
            for (int off = 0; off < 512; off += 59)
                v.push_back({4, uint16_t(base + off), uint8_t(std::min(59, 512 - off))});
        }
        v.push_back({7, 0, 0});
        return v;
    }

    // Takes the first list by value, so it can be extended and returned without changing the
    // caller's copy.
    static std::vector<TracedCommand> join(std::vector<TracedCommand> a, const std::vector<TracedCommand>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    QTemporaryDir dir_;
};

TEST_F(MouseCli, ForcedApplyIsTheFullWriteAndASecondApplyOnlyOpensAndCloses) {
    // Each run gets a trace file of its own, so the two command lists can't mix. Both lie beside
    // the configuration folder, not in it.
    const QString trace1 = dir_.filePath("apply1.trace");
    Result r = Run({"--device", "mouse", "--hid-trace", trace1, "apply", "--force"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Binding reads the mouse (72 commands); then the 83 commands of the write.
    const auto first = commands(trace1);
    // Checks the expected list itself: 2 opening commands, 8 blocks of 1 + 9, and 1 closing
    // command make 83.
    EXPECT_EQ(fullWrite().size(), 83u);
    EXPECT_EQ(first, join(read(), fullWrite()));

    // The next run finds what the first one wrote and has nothing to send.
    const QString trace2 = dir_.filePath("apply2.trace");
    r = Run({"--device", "mouse", "--hid-trace", trace2, "apply"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The read is still sent in full; only commands 2 and 7 follow, with no block or data commands
    // between them.
    EXPECT_EQ(commands(trace2), join(read(), {{2, 0, 0}, {7, 0, 0}}));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(config() + "/emulator/R17.mem")));
}

TEST_F(MouseCli, ListReadSelectAndResetAsAUserRunsThem) {
    Result r = Run({"list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Aurel mouse: firmware 0x0012 (supported), active profile 1 (PROFILE1)"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Corvid keyboard: firmware"), std::string::npos) << r.out;

    r = Run({"--device", "mouse", "read"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each expected line is searched for separately, so a failure names the missing one and the
    // order of the output doesn't matter.
    for (const char* line : {"settings checksum: valid", "DPI stage: 3", "stage 1: enabled, 800 DPI (code 0x12), colour FF0000",
                             "stage 3: enabled, 3200 DPI (code 0x49), colour FFFF00", "button 1 layer A: MouseBtnLeft",
                             "button 8 layer B: KeyDisabled"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

    r = Run({"--device", "mouse", "select-profile", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A new process has to report the selection, which shows that it outlived the run that made
    // it.
    r = Run({"--device", "mouse", "list"});
    EXPECT_NE(r.out.find("active profile 3 (PROFILE3)"), std::string::npos) << r.out;

    // No profile number is given: the reset falls on the active profile, which is 3 after the
    // selection above.
    r = Run({"--device", "mouse", "reset"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("profile 3 (PROFILE3) reset"), std::string::npos) << r.out;
}

TEST_F(MouseCli, ExportAndImportCarryAWholeProfile) {
    const QString file = dir_.filePath("one.R17");
    Result r = Run({"--device", "mouse", "export", "1", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Run({"--device", "mouse", "import", "4", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QFile exported(file), slot(QString::fromStdString(config() + "/Default4.R17"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    ASSERT_TRUE(slot.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    EXPECT_EQ(bytes.size(), 43407);
    // Comparing the slot's file with the export byte for byte shows that nothing is lost or
    // altered on the way from profile 1 to profile 4.
    EXPECT_EQ(slot.readAll(), bytes);
}

// One refused command line. The name becomes part of the test's name, so it must be unique and
// usable as an identifier.
struct ExitCase {
    const char* name;
    QStringList args;
    int exitCode;
    const char* message;  // in stderr
};

class MouseCliExit : public MouseCli, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(MouseCliExit, ClearMessageAndExitCode) {
    const ExitCase& c = GetParam();
    QStringList args = c.args;
    // The case table is built before any fixture exists, so it holds placeholders for paths that
    // are only known here. They are replaced in a copy, as the parameter is const.
    for (QString& a : args) a.replace("@CONFIG@", QString::fromStdString(config()));
    QFile junk(dir_.filePath("junk.R17"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The junk has the exact size of an exported profile, so the import has to refuse it for its
    // content and not for its length.
    junk.write(QByteArray(43407, 'x'));
    junk.close();
    for (QString& a : args) a.replace("@JUNK@", junk.fileName());
    const Result r = Run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

// The expected codes fall into three groups: 1 for a command line that can't be accepted, 4 for
// unsupported firmware and 5 for a profile file that is refused. A new case needs only a row here.
INSTANTIATE_TEST_SUITE_P(
    Failures, MouseCliExit,
    ::testing::Values(
        ExitCase{"unsupported_firmware", {"--emulator-mouse-version", "0x009A", "--device", "mouse", "read"}, 4,
                 "firmware 0x009A is not supported"},
        ExitCase{"import_of_a_damaged_file", {"--device", "mouse", "import", "2", "@JUNK@"}, 5,
                 "was refused: not a valid \"Aurel Profile\" file"},
        ExitCase{"export_onto_a_slot_file", {"--device", "mouse", "export", "2", "@CONFIG@/Default3.R17"}, 5,
                 "one of the configurator's own profile files"},
        ExitCase{"export_onto_the_keyboards_slot_file",
                 {"--device", "mouse", "export", "2", "@CONFIG@/Default3.D55"}, 5,
                 "one of the configurator's own profile files"},
        ExitCase{"profile_out_of_range", {"--device", "mouse", "select-profile", "6"}, 1, "profile number 1 to 5"},
        ExitCase{"unknown_device", {"--device", "pen", "list"}, 1, "--device takes mouse or keyboard"},
        ExitCase{"list_with_an_argument", {"list", "3"}, 1, "veltraxctl: list takes no arguments"},
        ExitCase{"read_with_an_argument", {"--device", "mouse", "read", "2"}, 1,
                 "veltraxctl: read takes no arguments"},
        ExitCase{"read_with_an_option_of_apply", {"--device", "mouse", "read", "--force"}, 1,
                 "veltraxctl: read does not take --force"},
        ExitCase{"unknown_command", {"frobnicate"}, 1, "unknown command"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
