// veltraxctl get and set as a user runs them, against the emulated devices:
// names and values give the profile bytes the pages give (the same table),
// the device holds them afterwards, refusals exit 1 and write nothing, and
// several pairs make one write.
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
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class SettingsCli : public ::testing::Test {
protected:
    QString config() const { return dir_.filePath(QStringLiteral("config")); }
    QString trace() const { return dir_.filePath(QStringLiteral("trace.txt")); }

    // The program with the emulated devices, a private configuration folder
    // and a HID trace of this run.
    Result run(const QStringList& args) {
        QStringList all{"--emulate", "--config-dir", config(), "--emulator-latency", "0", "--hid-trace", trace()};
        all += args;
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral(VELTRAXCTL_PATH), all);
        EXPECT_TRUE(p.waitForFinished(120000)) << all.join(' ').toStdString();
        return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                      p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
    }

    QByteArray file(const char* name) const {
        QFile f(config() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    Bytes bytesAt(const char* name, size_t offset, size_t count) const {
        const QByteArray b = file(name);
        if (size_t(b.size()) < offset + count) return {};
        return Bytes(b.begin() + qsizetype(offset), b.begin() + qsizetype(offset + count));
    }

    // Output reports of the last run with this report id and command code:
    // "virtual:1 out 04 02 ...".
    int commandsInTrace(const char* reportId, const char* code) const {
        QFile f(trace());
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const QByteArray needle = QByteArray(" out ") + reportId + " " + code + " ";
        int n = 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.contains(needle)) ++n;
        return n;
    }

    QTemporaryDir dir_;
};

// Mouse record: settings block at 43324, pointer block at 43359, button
// table at 39228. Keyboard record: settings block at 11644, repeat delay at
// 13347.
struct Case {
    const char* device;
    QStringList pairs;
    const char* file;
    size_t offset;
    Bytes bytes;
    const char* printed;  // a line of the output
};

const Case kCases[] = {
    {"mouse", {"dpi.1", "6000"}, "Default1.R17", 43324 + 6, {115}, "5000"},
    {"mouse", {"dpi.1", "1250"}, "Default1.R17", 43324 + 6, {29}, "1300"},
    {"mouse", {"dpi.2", "50"}, "Default1.R17", 43324 + 11, {4}, "200"},
    {"mouse", {"report-rate", "250"}, "Default1.R17", 43324 + 0, {4}, "250"},
    // "Cursor Speed TrackBar" at 4 is pointer speed 18.
    {"mouse", {"pointer.speed", "18"}, "Default1.R17", 43359, {18, 0, 0, 0}, "18"},
    {"mouse", {"double-click", "50"}, "Default1.R17", 43359 + 5, {200, 0, 0, 0}, "200"},
    // Button 4 layer A: block 3 of the button table, PlayPause 05 19 00 01 CD 10.
    {"mouse", {"button.4", "PlayPause"}, "Default1.R17", 39228 + 3 * 512, {5, 0x19, 0, 1, 0xCD, 0x10}, "Play / pause"},
    {"keyboard", {"rollover", "6key"}, "Default1.D55", 11644 + 9, {0}, "6key"},
    {"keyboard", {"game-mode.enabled", "on"}, "Default1.D55", 11644, {1}, "on"},
    {"keyboard", {"game-mode.swap-wasd", "on"}, "Default1.D55", 11644 + 1, {0x40}, "on"},
    {"keyboard", {"repeat.delay", "3"}, "Default1.D55", 13347, {3, 0, 0, 0}, "3"},
};

TEST_F(SettingsCli, NamesAndValuesGiveTheProfileBytesOfThePages) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pairs.join(' ').toStdString());
        const Result r = run(QStringList{"set", "--device", c.device} + c.pairs);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
        EXPECT_EQ(bytesAt(c.file, c.offset, c.bytes.size()), c.bytes);
    }
    // The mouse holds what was set: a new run reads its memory.
    const Result read = run({"read", "--device", "mouse", "--json"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(read.out))
                                  .object()["devices"].toArray()[0].toObject()["state"].toObject();
    EXPECT_TRUE(state["stage 1"].toString().contains("1300 DPI (code 0x1D)")) << read.out;
    EXPECT_EQ(state["button 4 layer A"].toString(), "PlayPause") << read.out;
    // And get shows the stored values.
    const Result get = run({"get", "--device", "mouse", "--json", "dpi.1", "button.4", "pointer.speed"});
    ASSERT_EQ(get.exitCode, 0) << get.err;
    const QJsonObject mouse =
        QJsonDocument::fromJson(QByteArray::fromStdString(get.out)).object()["devices"].toArray()[0].toObject();
    EXPECT_EQ(mouse["settings"].toObject()["dpi.1"].toInt(), 1300);
    EXPECT_EQ(mouse["settings"].toObject()["pointer.speed"].toInt(), 18);
    EXPECT_EQ(mouse["settings"].toObject()["button.4"].toString(), "PlayPause");
    EXPECT_EQ(mouse["captions"].toObject()["button.4"].toString(), "Play / pause");
}

TEST_F(SettingsCli, RefusalsExitOneAndWriteNothing) {
    // A command that writes binds both devices and saves their files
    // (list only looks and leaves the folder as it is).
    ASSERT_EQ(run({"apply"}).exitCode, 0);
    const QByteArray mouseFile = file("Default1.R17");
    const QByteArray keyboardFile = file("Default1.D55");
    ASSERT_FALSE(mouseFile.isEmpty());
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"set", "dpi.1", "fast"}, "not a number"},
        {{"set", "report-rate", "300"}, "not one of 125, 250, 500, 1000"},
        {{"set", "no.such.setting", "1"}, "no setting"},
        // The Windows key is always off in game mode: no setting for it.
        {{"set", "game-mode.disable-win", "on"}, "no setting"},
        {{"set", "rollover", "nkey"}, "not one of 6key, full"},
        {{"set", "dpi.1", "1300", "button.1", "Mute"}, "left click"},
        {{"set", "dpi.1", "1300", "dpi.2"}, "no value"},
        {{"set", "lighting.brightness", "2"}, "both the mouse and the keyboard"},
        {{"set", "--device", "keyboard", "effect.2.speed", "1"}, "has no speed"},
        {{"set", "--device", "mouse", "button.3", "HotKey"}, "editor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(commandsInTrace("04", "02"), 0) << "the mouse was written";
        EXPECT_EQ(commandsInTrace("09", "02"), 0) << "the keyboard was written";
        EXPECT_EQ(file("Default1.R17"), mouseFile);
        EXPECT_EQ(file("Default1.D55"), keyboardFile);
    }
}

TEST_F(SettingsCli, SeveralPairsMakeOneWrite) {
    const Result r = run({"set", "dpi.1", "1000", "dpi.2", "2000", "dpi.3", "3000", "lighting.effect", "breathe",
                          "rollover", "6key", "game-mode.enabled", "on"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // One write bracket and one settings write per device.
    EXPECT_EQ(commandsInTrace("04", "02"), 1);
    EXPECT_EQ(commandsInTrace("04", "05"), 1);
    EXPECT_EQ(commandsInTrace("09", "02"), 1);
    EXPECT_EQ(bytesAt("Default1.R17", 43324 + 6, 11), (Bytes{22, 0xFF, 0, 0, 1, 46, 0xFF, 0x7F, 0, 1, 69}));
    EXPECT_EQ(bytesAt("Default1.D55", 11644 + 9, 1), Bytes{0});
    for (const char* line : {"dpi.1", "dpi.3", "lighting.effect", "rollover", "game-mode.enabled"})
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
}

TEST_F(SettingsCli, HelpListsEverySetting) {
    const Result help = run({"help", "get"});
    ASSERT_EQ(help.exitCode, 0);
    for (const char* name : {"dpi.1", "dpi.3.colour", "dpi.2.enabled", "report-rate", "lighting.effect",
                             "lighting.colour.1", "button.1", "button.16", "pointer.speed", "double-click",
                             "pointer.precision", "rollover", "repeat.delay", "repeat.speed", "effect.4.type",
                             "effect.1.speed", "effect.3.colour.7", "pkey.1", "pkey.4", "game-mode.enabled",
                             "game-mode.swap-pkeys"})
        EXPECT_NE(help.out.find(std::string("  ") + name + " "), std::string::npos) << name;
    EXPECT_NE(help.out.find(" PlayPause "), std::string::npos);
    const Result all = run({"--help"});
    EXPECT_NE(all.out.find("effect.N.colour.N"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("button.N"), std::string::npos) << all.out;
}

}  // namespace
