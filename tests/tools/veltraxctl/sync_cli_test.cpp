// veltraxctl's "sync" commands as a user runs them, against the emulated
// devices: what they print, what the devices store (read back by a later
// run, as after a restart), what "lightSyncData.bin" holds, and the exit
// codes of bad input.
#include "devices/light_sync.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vx::devices::LightSyncRecord;

// Each test runs the sync commands as separate processes on one temporary configuration folder,
// then checks the result from two sides: the state the devices report through a later read, and
// the bytes of the saved record. Expected file contents come from the program's own record type
// and serialiser, so tests can build a valid file, damage it or recompute its checksum. Standard
// output stays a byte array because the JSON parser takes it directly. The failure tests also
// check that a refused command neither creates nor changes the saved record.
struct Result {
    int exitCode = -1;
    QByteArray out;
    std::string err;
};

class SyncCli : public ::testing::Test {
protected:
    // The folder must exist before the program first runs, because a test may place a saved record
    // in it and opening a file for writing doesn't create folders. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(config())); }
    QString config() const { return dir_.filePath(QStringLiteral("config")); }
    QString savedPath() const { return config() + u'/' + QString::fromLatin1(vx::devices::kLightSyncFileName); }

    Result run(const QStringList& args) {
        QStringList all{"--emulate", "--config-dir", config(), "--emulator-latency", "0"};
        all += args;
        QProcess p;
        // Relative file arguments resolve inside the temporary folder, away from wherever the
        // tests were started.
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral(VELTRAXCTL_PATH), all);
        EXPECT_TRUE(p.waitForFinished(120000)) << args.join(' ').toStdString();
        return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                      p.readAllStandardError().toStdString()};
    }

    // Text that doesn't parse records a failure and gives an empty object, so the lookups that
    // follow return empty values instead of stopping the test.
    static QJsonObject document(const Result& r) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
        return doc.object();
    }

    // The decoded state of one device, from "read --json".
    QJsonObject stateOf(const char* model) {
        // Starts another process for each call, so the answer comes from what the devices kept and
        // not from the memory of the command under test.
        const Result r = run({"read", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        for (const QJsonValue& v : document(r).value("devices").toArray())
            if (v.toObject().value("model").toString() == QLatin1String(model))
                return v.toObject().value("state").toObject();
        // A missing model is recorded as a failure here; otherwise two empty states could compare
        // as equal.
        ADD_FAILURE() << "no " << model << " in " << r.out.toStdString();
        return {};
    }

    // A file that can't be opened reads as empty, which then fails the size or content check of
    // the caller.
    QByteArray readFile(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QString& path, const QByteArray& bytes) const {
        // The file object closes when the function returns, so the bytes are written out before
        // the next process looks for them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir dir_;
};

QByteArray fileBytes(const LightSyncRecord& r) {
    const std::vector<uint8_t> b = vx::devices::lightSyncFileBytes(r);
    // The array copies the bytes, so it stays valid after the local vector is gone.
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

TEST_F(SyncCli, ShowWithoutASavedRecordPrintsTheDefaults) {
    const Result r = run({"sync", "show", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject o = document(r);
    EXPECT_EQ(o.value("effect").toInt(), 1);
    EXPECT_EQ(o.value("effectName").toString(), QStringLiteral("Breathe"));
    EXPECT_EQ(o.value("mode").toString(), QStringLiteral("single"));
    EXPECT_EQ(o.value("colour").toString(), QStringLiteral("0000FF"));
    EXPECT_EQ(o.value("userColours").toArray().at(1).toString(), QStringLiteral("FF7F00"));
    EXPECT_TRUE(o.value("devices").toArray().isEmpty());
    EXPECT_EQ(o.value("checksum").toInt(), 0x64F0);
    // The notice about the missing file goes to standard error, which leaves standard output as
    // pure JSON for the parser.
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(savedPath()));  // showing writes nothing
}

// "sync set" builds the record, the mouse stores it (a later run reads it
// back from the device), the keyboard that does not take part keeps its
// lighting, and the record is saved.
TEST_F(SyncCli, SetStoresTheEffectInTheTakingPartDevicesAndSavesIt) {
    // Taken before the change, so that the keyboard's whole state can be compared afterwards, not
    // just its lighting fields.
    const QJsonObject keyboardBefore = stateOf("keyboard");
    const Result r =
        run({"sync", "set", "effect", "light-trails", "colour", "#12C456", "brightness", "2", "devices", "mouse"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.contains("Aurel mouse: lighting effect stored")) << r.out.toStdString();

    const QJsonObject mouse = stateOf("mouse");
    // The mouse numbers its effects differently from the record: light-trails is 4 here but 3 in
    // the saved record shown below.
    EXPECT_EQ(mouse.value("lighting effect").toString(), QStringLiteral("4"));
    // Converted to upper case so the check doesn't depend on how the read command writes its
    // hexadecimal digits.
    EXPECT_EQ(mouse.value("colour 1").toString().toUpper(), QStringLiteral("12C456"));
    EXPECT_EQ(mouse.value("brightness").toString(), QStringLiteral("2"));
    EXPECT_EQ(stateOf("keyboard"), keyboardBefore);

    const QJsonObject shown = document(run({"sync", "show", "--json"}));
    EXPECT_EQ(shown.value("effect").toInt(), 3);
    EXPECT_EQ(shown.value("colour").toString(), QStringLiteral("12C456"));
    EXPECT_EQ(shown.value("devices").toArray(), QJsonArray{QStringLiteral("mouse")});
    const QByteArray saved = readFile(savedPath());
    // The size has to be settled before the copy below, which reads a whole record from the start
    // of these bytes.
    ASSERT_EQ(saved.size(), 50);
    LightSyncRecord rec{};
    std::memcpy(&rec, saved.constData(), sizeof rec);
    // The record is taken out of the file and serialised again; the last two bytes of both must
    // agree.
    EXPECT_EQ(saved.right(2), fileBytes(rec).right(2));  // its checksum
}

// "sync apply FILE": both devices store the record and it becomes the saved one.
TEST_F(SyncCli, ApplyFileStoresItInBothDevicesAndSavesIt) {
    // Starts from a valid default record and changes a few fields, so the others keep acceptable
    // values.
    LightSyncRecord rec = vx::devices::defaultLightSync();
    rec.effect = vx::devices::kEffectAllLight;
    rec.option = vx::devices::kOptionMulticolour;
    rec.brightness = 1;
    rec.speed = 2;
    rec.kindMask.set(3);
    const QString file = dir_.filePath(QStringLiteral("mine.bin"));
    writeFile(file, fileBytes(rec));

    const Result r = run({"sync", "apply", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The saved file must equal the applied one in all its bytes, checksum included.
    EXPECT_EQ(readFile(savedPath()), fileBytes(rec));

    const QJsonObject keyboard = stateOf("keyboard");
    // The record counts levels from 0 and the devices' reports from 1: brightness 1 reads back as
    // 2, and speed 2 below as 3.
    EXPECT_EQ(keyboard.value("brightness").toString(), QStringLiteral("2"));
    // The keyboard keeps effects in slots, so the active slot is looked up first and its number
    // built into the next key; slot 2, for example, gives "slot 2 effect type".
    const int slot = keyboard.value("effect slot").toString().toInt();
    EXPECT_EQ(keyboard.value(QStringLiteral("slot %1 effect type").arg(slot)).toString(), QStringLiteral("2"));
    const QJsonObject mouse = stateOf("mouse");
    EXPECT_EQ(mouse.value("lighting effect").toString(), QStringLiteral("1"));
    EXPECT_EQ(mouse.value("speed").toString(), QStringLiteral("3"));
}

// A refused command line, its exit code and a piece of the message expected on standard error.
struct BadCase {
    QStringList args;
    int exitCode;
    const char* says;
};

// Bad input: a clear message and its exit code, and the saved record untouched.
TEST_F(SyncCli, BadInputIsRefusedWithItsExitCode) {
    const QString shortFile = dir_.filePath(QStringLiteral("short.bin"));
    // Ten bytes, where a saved record has 50.
    writeFile(shortFile, QByteArray(10, '\1'));
    // The table is local because some rows need paths in this test's temporary folder. Code 1
    // covers wrong arguments, including settings that the chosen effect or mode doesn't use, 3 a
    // device that isn't connected, and 5 a file that can't be taken as a record.
    const BadCase cases[] = {
        {{"sync", "set", "colour", "12345"}, 1, "six hexadecimal digits"},
        {{"sync", "set", "effect", "colorful-cycle", "colour", "FF0000"}, 1, "colour is not used"},
        {{"sync", "set", "effect", "all-light", "mode", "single", "speed", "2"}, 1, "speed is not used"},
        {{"sync", "set", "mode", "multicolour", "colour", "FF0000"}, 1, "colour is not used"},
        {{"sync", "set", "speed", "4"}, 1, "level 0 to 3"},
        {{"sync", "set", "shade", "3"}, 1, "unknown setting"},
        {{"sync", "set", "effect", "1", "speed"}, 1, "has no value"},
        {{"sync", "set", "effect", "1", "effect", "2"}, 1, "given twice"},
        {{"sync", "set", "devices", "mouse,toaster"}, 1, "not \"toaster\""},
        {{"sync", "set", "devices", "hub"}, 3, "no hub is connected"},
        {{"sync", "apply", dir_.filePath(QStringLiteral("missing.bin"))}, 5, "not a lighting record"},
        {{"sync", "apply", shortFile}, 5, "not a lighting record"},
        {{"sync", "apply", "a", "b"}, 1, "unexpected argument"},
    };
    for (const BadCase& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args.join(' ').toStdString() << "\n" << r.err;
        // No record exists when the test begins, so finding one after a case would mean that the
        // refused command had saved it.
        EXPECT_FALSE(QFile::exists(savedPath())) << c.args.join(' ').toStdString();
    }
}

// A damaged saved record is reported and left as it is, never replaced.
TEST_F(SyncCli, DamagedSavedRecordIsLeftAlone) {
    QByteArray damaged = fileBytes(vx::devices::defaultLightSync());
    // Flips one bit in the last of the 50 bytes, which belongs to the checksum. The length and the
    // record itself stay intact, so only the checksum test can notice the damage.
    damaged[49] = char(damaged[49] ^ 0x01);
    writeFile(savedPath(), damaged);
    // Covers showing, applying without a file name, and setting a value. Even the set command,
    // whose arguments are valid, must stop at the damaged record and not write a new one over it.
    for (const QStringList& args : {QStringList{"sync", "show"}, QStringList{"sync", "apply"},
                                    QStringList{"sync", "set", "effect", "2"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 5) << args.join(' ').toStdString() << "\n" << r.err;
        EXPECT_NE(r.err.find("lightSyncData.bin"), std::string::npos) << r.err;
        // Checked after each command, so the next one is known to start from the same damaged
        // bytes.
        EXPECT_EQ(readFile(savedPath()), damaged);
    }
}

}  // namespace
