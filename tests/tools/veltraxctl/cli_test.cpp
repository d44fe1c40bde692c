// The veltraxctl program as a user runs it, against the emulated devices:
// its grammar on the real command table, its JSON documents, and what its
// composition root connects (a macro found in a device joins the library).
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// What one run left behind. The exit code is -1 when the program did not end normally.
struct Result {
    int exitCode = -1;
    QByteArray out;
    std::string err;
};

// Runs the real program as a separate process for each call. Each test has its own fixture and so
// its own temporary folder: what one run stores there is seen by the next run of the same test,
// but not by other tests.
class Cli : public ::testing::Test {
protected:
    QString config() const { return dir_.filePath(QStringLiteral("config")); }

    // The program with `args`, the emulated devices and a private
    // configuration folder; the common options go first, so a "--" in
    // `args` ends the options of the whole line.
    Result run(const QStringList& args) {
        QStringList all{"--emulate", "--config-dir", config(), "--emulator-latency", "0"};
        all += args;
        return runBare(all);
    }

    // Runs the program with exactly these arguments. Its working directory is the temporary
    // folder, so relative file names such as "-missing.hex" are looked up there.
    Result runBare(const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        // The path macro must expand to a string literal, as QStringLiteral accepts nothing else.
        p.start(QStringLiteral(VELTRAXCTL_PATH), args);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The limit is two minutes; a program that could not be started fails here too.
        EXPECT_TRUE(p.waitForFinished(120000)) << args.join(' ').toStdString();
        // After a crash exitCode() has no meaning, so -1 stands in for it and matches none of the
        // codes the tests expect.
        return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                      p.readAllStandardError().toStdString()};
    }

    // stdout as the one JSON document it must be.
    static QJsonObject document(const Result& r) {
        // The parser also reports an error for text after the document, so a stray message on
        // stdout fails the test. After an error the returned object is empty, and lookups in it
        // give defaults instead of crashing.
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                         << r.out.toStdString();
        EXPECT_TRUE(doc.isObject());
        return doc.object();
    }

    // Finds a device by its "model" value, so the tests do not depend on the order of the array.
    // When there is none, the test is marked as failed and goes on with an empty object.
    static QJsonObject deviceOf(const QJsonObject& doc, const char* model) {
        for (const QJsonValue& v : doc.value("devices").toArray())
            if (v.toObject().value("model").toString() == QLatin1String(model)) return v.toObject();
        ADD_FAILURE() << "no " << model << " in the document";
        return {};
    }

    // The number of macros in the configuration folder's "macro.orb".
    int storedMacros() const {
        QFile f(config() + "/macro.orb");
        // A missing file gives -1, which keeps it apart from a library that holds 0 macros.
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const QByteArray bytes = f.readAll();
        // The file has a fixed size, whatever the number of macros in it.
        EXPECT_EQ(bytes.size(), 30004);
        // The count is in the first two bytes, low byte first: 2C 01 gives 0x2C + 0x100 = 300. The
        // casts stop bytes from 0x80 up turning negative where char is signed. The size is tested
        // again because the EXPECT above does not end the function.
        return bytes.size() < 2 ? -1 : uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8);
    }

    QTemporaryDir dir_;
};

// ---- the grammar on the program's own table ----------------------------------------------

struct LineCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    QStringList args;
    int exitCode;
    const char* err;  // in stderr ("" for none expected)
    const char* out;  // in stdout
};

// Cli is already a test class, so only the parameter interface is added; TestWithParam would bring
// in a second Test base.
class CliLines : public Cli, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CliLines, ExitCodeAndMessage) {
    const LineCase& c = GetParam();
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out.toStdString() << r.err;
    // Both streams are searched for a fragment, so a case need not spell out the whole output, and
    // text around the fragment does not matter.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_NE(r.out.toStdString().find(c.out), std::string::npos) << r.out.toStdString();
}

// Each case that expects exit code 1 is a command line the program refuses. The two "-5" cases
// differ only in where they fail: after "--" it is an argument and the command's own range check
// rejects it, with that command's usage line; without "--" it is taken for an unknown option and
// the general usage line follows.
INSTANTIATE_TEST_SUITE_P(
    Program, CliLines,
    ::testing::Values(
        LineCase{"options_after_the_command", {"list", "--device", "mouse"}, 0, "",
                 "Aurel mouse: firmware 0x0012 (supported), active profile 1 (PROFILE1)"},
        LineCase{"command_options_before_the_command", {"--profile", "2", "--device", "mouse", "apply"}, 0, "",
                 "Aurel mouse: profile 2 (PROFILE2) written; it is the active profile"},
        LineCase{"dash_dash_then_a_negative_number", {"--device", "mouse", "select-profile", "--", "-5"}, 1,
                 "veltraxctl: select-profile takes a profile number 1 to 5\n"
                 "usage: veltraxctl [options] select-profile [--device mouse|keyboard] N",
                 ""},
        LineCase{"negative_number_without_dash_dash", {"select-profile", "-5"}, 1,
                 "veltraxctl: unknown option -5 (see veltraxctl --help)\n"
                 "usage: veltraxctl [options] COMMAND [SUBCOMMAND] [ARGS]",
                 ""},
        LineCase{"dash_dash_then_a_file_name", {"hex", "--", "-missing.hex"}, 5, "-missing.hex: ", ""},
        LineCase{"unknown_command", {"frobnicate"}, 1, "veltraxctl: unknown command \"frobnicate\"",
                 ""},
        LineCase{"unknown_option", {"list", "--frob"}, 1, "veltraxctl: unknown option --frob", ""},
        LineCase{"missing_argument", {"--device", "mouse", "export", "1"}, 1,
                 "veltraxctl: export: missing argument (N FILE)\n"
                 "usage: veltraxctl [options] export [--device mouse|keyboard] N FILE",
                 ""},
        LineCase{"missing_required_option", {"flash", "x.hex"}, 1, "veltraxctl: flash needs --device mouse|keyboard",
                 ""},
        LineCase{"json_on_a_write", {"apply", "--json"}, 1, "veltraxctl: apply does not take --json", ""},
        LineCase{"option_of_another_command", {"read", "--profile", "2"}, 1,
                 "veltraxctl: read does not take --profile", ""},
        LineCase{"bad_emulator_option", {"list", "--emulator-layout", "dvorak"}, 1,
                 "veltraxctl: --emulator-layout: unknown layout: dvorak", ""},
        LineCase{"help_of_a_command", {"help", "apply"}, 0, "",
                 "usage: veltraxctl [options] apply [--device mouse|keyboard] [--profile N] [--force]"},
        LineCase{"help_lists_the_exit_codes", {"--help"}, 0, "", "  8   a downloaded file's signature"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- --json --------------------------------------------------------------------------------

TEST_F(Cli, ListAsJson) {
    // Without --device the document covers both emulated devices.
    const Result r = run({"list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const QJsonObject doc = document(r);
    ASSERT_EQ(doc.value("devices").toArray().size(), 2);

    const QJsonObject mouse = deviceOf(doc, "mouse");
    EXPECT_EQ(mouse.value("name").toString(), "Aurel mouse");
    EXPECT_TRUE(mouse.value("connected").toBool());
    const QJsonObject fw = mouse.value("firmware").toObject();
    // The version appears twice, as a JSON number (0x12 is 18) and as hexadecimal text. toInt()
    // gives 0 for a string, so this also fixes the type.
    EXPECT_EQ(fw.value("version").toInt(), 0x12);
    EXPECT_EQ(fw.value("text").toString(), "0x0012");
    EXPECT_TRUE(fw.value("supported").toBool());
    // The supported range must include the version reported as supported.
    EXPECT_LE(fw.value("min").toInt(), 0x12);
    EXPECT_GE(fw.value("max").toInt(), 0x12);
    const QJsonObject active = mouse.value("activeProfile").toObject();
    EXPECT_EQ(active.value("number").toInt(), 1);
    EXPECT_EQ(active.value("name").toString(), "PROFILE1");

    const QJsonObject keyboard = deviceOf(doc, "keyboard");
    EXPECT_TRUE(keyboard.value("connected").toBool());
    EXPECT_TRUE(keyboard.value("firmware").toObject().value("supported").toBool());

    // The document follows what the devices hold: after a profile switch the
    // other profile is the active one.
    ASSERT_EQ(run({"--device", "mouse", "select-profile", "3"}).exitCode, 0);
    const QJsonObject again = deviceOf(document(run({"--json", "--device", "mouse", "list"})), "mouse");
    EXPECT_EQ(again.value("activeProfile").toObject().value("number").toInt(), 3);
}

// The values under "state" are strings, even a plain number such as the DPI stage: toString()
// gives an empty text for a JSON number, so "3" would not match one.
TEST_F(Cli, ReadAsJson) {
    Result r = run({"--device", "mouse", "read", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject mouse = deviceOf(document(r), "mouse");
    const QJsonObject state = mouse.value("state").toObject();
    EXPECT_EQ(state.value("settings checksum").toString(), "valid");
    EXPECT_EQ(state.value("DPI stage").toString(), "3");
    EXPECT_EQ(state.value("stage 1").toString(), "enabled, 800 DPI (code 0x12), colour FF0000");
    EXPECT_EQ(state.value("button 1 layer A").toString(), "MouseBtnLeft");
    EXPECT_EQ(state.value("button 8 layer B").toString(), "KeyDisabled");
    EXPECT_EQ(mouse.value("activeProfile").toObject().value("number").toInt(), 1);

    // Here the options come before the command and in the mouse read --json comes after it; both
    // orders must work.
    r = run({"--json", "--device", "keyboard", "read"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject keyboard = deviceOf(document(r), "keyboard");
    EXPECT_EQ(keyboard.value("state").toObject().value("layout").toString(), "standard");
    EXPECT_EQ(keyboard.value("state").toObject().value("settings checksum").toString(), "valid");
}

// The emulated mouse reports a firmware version that the program refuses. A script reading stdout
// still gets valid JSON, with no devices in it, while exit code 4 and the text on stderr tell why.
TEST_F(Cli, JsonOfAFailedReadIsADocumentAndTheReasonGoesToStderr) {
    const Result r = run({"--emulator-mouse-version", "0x009A", "--device", "mouse", "read", "--json"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("firmware 0x009A is not supported"), std::string::npos) << r.err;
    EXPECT_TRUE(document(r).value("devices").toArray().isEmpty());
}

// ---- what the composition root connects ----------------------------------------------------

struct AdoptCase {
    // The name labels the test and the device is the value passed to --device; they happen to be
    // equal in both cases below.
    const char* name;
    const char* device;
};

class CliAdoptsMacros : public Cli, public ::testing::WithParamInterface<AdoptCase> {};

// Both runs share the fixture's configuration folder, so the second one starts with the library
// the first one wrote. The emulated memory holds a macro each time, and only recognising it keeps
// the count unchanged.
TEST_P(CliAdoptsMacros, AMacroInTheDeviceJoinsTheLibraryOnce) {
    const QStringList args{"--emulator-memory", "macro", "--device", GetParam().device, "read"};
    Result r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int macros = storedMacros();
    // The exact number is left open. At least 1 rules out both an empty library and the -1 of a
    // missing file.
    EXPECT_GE(macros, 1);
    // The next run finds the same macro in the library and adds nothing.
    r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(storedMacros(), macros);
}

// Runs the same check for each device, since both must pass their macros on to the library.
INSTANTIATE_TEST_SUITE_P(Program, CliAdoptsMacros,
                         ::testing::Values(AdoptCase{"mouse", "mouse"}, AdoptCase{"keyboard", "keyboard"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
