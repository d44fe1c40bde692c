// veltraxctl when the configuration folder misbehaves, run as a user runs
// it (the real program on the emulated mouse). One table per kind of
// failure: the command exits 5 and names the file and the reason, and
// nothing that was good on disk is lost. The permission cases run the
// program without the power to ignore permission bits (CI runs as root),
// the full disk with a file-size limit.
#include "tests/support/restricted_child.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include <sys/stat.h>

using vx::testsupport::ChildLimits;

namespace {

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

using Files = std::map<QString, QByteArray>;

class CtlFiles : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The emulated mouse keeps its memory outside the configuration
        // folder, so that the folder's state is only the program's doing.
        // A mouse holding a macro: the first apply adopts it into macro.orb.
        const Result first = run({"--emulator-memory", "macro", "--device", "mouse", "apply"});
        ASSERT_EQ(first.exitCode, 0) << first.err;
        const Files files = snapshot();
        for (const char* name : {"Default1.R17", "Default5.R17", "config_R17.ini", "macro.orb"})
            ASSERT_TRUE(files.count(name)) << name;
    }
    void TearDown() override { QProcess::execute("chmod", {"-R", "u+rwx", dir_.path()}); }

    QString config() const { return dir_.filePath("config"); }
    QString file(const char* name) const { return config() + "/" + name; }

    Result run(const QStringList& args, ChildLimits limits = {.honourPermissions = false}) {
        QStringList all{"--emulate", "--config-dir", config(), "--emulator-state", dir_.filePath("emulator"),
                        "--emulator-latency", "0"};
        all += args;
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        vx::testsupport::limitProcess(p, limits);
        p.start(QStringLiteral(VELTRAXCTL_PATH), all);
        EXPECT_TRUE(p.waitForFinished(120000));
        return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                      p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
    }

    // Every file of the configuration folder, by name.
    Files snapshot() const {
        Files out;
        for (const QFileInfo& f : QDir(config()).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile in(f.filePath());
            out[f.fileName()] = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
        }
        return out;
    }

    // Puts the folder back to `good`: permissions, files, no folders.
    void restore(const Files& good) {
        QProcess::execute("chmod", {"-R", "u+rwx", config()});
        for (const QFileInfo& f : QDir(config()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (f.fileName() != "emulator") QDir(f.filePath()).removeRecursively();
        for (const auto& [name, bytes] : good) {
            QFile f(config() + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
            f.write(bytes);
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }

    QTemporaryDir dir_;
};

struct Case {
    const char* what;
    std::function<void(CtlFiles&)> prepare;  // makes the failure
    QStringList command;
    ChildLimits limits;
    const char* reason;  // on stderr, after the file's name
    const char* file;
};

// Runs each case on the folder as `good` holds it, and checks the exit
// code, the file and the reason on stderr, and that every good file is
// still there as it was.
void runCases(CtlFiles& t, const std::vector<Case>& cases) {
    const Files good = t.snapshot();
    for (const Case& c : cases) {
        t.restore(good);
        c.prepare(t);
        const Result r = t.run(c.command, c.limits);
        EXPECT_EQ(r.exitCode, 5) << c.what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(r.out.find("it is the active profile"), std::string::npos) << c.what << "\n" << r.out;
        QProcess::execute("chmod", {"-R", "u+rwx", t.config()});
        const Files after = t.snapshot();
        for (const auto& [name, bytes] : good) {
            // A folder the case put in place of a file is no file.
            if (!after.count(name) && QFileInfo(t.config() + "/" + name).isDir()) continue;
            ASSERT_TRUE(after.count(name)) << c.what << ": " << name.toStdString() << " lost";
            EXPECT_TRUE(after.at(name) == bytes) << c.what << ": " << name.toStdString() << " changed";
        }
    }
    t.restore(good);
}

TEST_F(CtlFiles, WritingCommandsReportFailedSavesAndLeaveTheMouseAlone) {
    const ChildLimits user{.honourPermissions = true};
    const std::vector<Case> cases{
        {"read-only folder", [](CtlFiles& t) { ::chmod(t.config().toLocal8Bit().constData(), 0555); },
         {"--device", "mouse", "select-profile", "3"}, user, "Permission denied", "config_R17.ini"},
        {"read-only folder, apply", [](CtlFiles& t) { ::chmod(t.config().toLocal8Bit().constData(), 0555); },
         {"--device", "mouse", "apply", "--profile", "2", "--force"}, user, "Permission denied", "config_R17.ini"},
        {"read-only folder, import",
         [](CtlFiles& t) {
             ASSERT_EQ(t.run({"--device", "mouse", "export", "1", "one.R17"}).exitCode, 0);
             ::chmod(t.config().toLocal8Bit().constData(), 0555);
         },
         {"--device", "mouse", "import", "2", "one.R17"}, user, "Permission denied", "Default2.R17"},
        {"unreadable profile",
         [](CtlFiles& t) { ::chmod(t.file("Default1.R17").toLocal8Bit().constData(), 0200); },
         {"--device", "mouse", "select-profile", "1"}, user, "Permission denied", "Default1.R17"},
        {"unreadable ini", [](CtlFiles& t) { ::chmod(t.file("config_R17.ini").toLocal8Bit().constData(), 0200); },
         {"--device", "mouse", "select-profile", "2"}, user, "Permission denied", "config_R17.ini"},
        {"folder in place of a profile",
         [](CtlFiles& t) {
             QFile::remove(t.file("Default1.R17"));
             QDir().mkpath(t.file("Default1.R17"));
         },
         {"--device", "mouse", "select-profile", "1"}, user, "Is a directory", "Default1.R17"},
        {"full disk", [](CtlFiles&) {}, {"--device", "mouse", "select-profile", "4"},
         {.honourPermissions = false, .fileSizeLimit = 0}, "File too large", "config_R17.ini"},
        {"full disk, import",
         [](CtlFiles& t) {
             ASSERT_EQ(t.run({"--device", "mouse", "export", "1", "one.R17"}).exitCode, 0);
         },
         {"--device", "mouse", "import", "3", "one.R17"}, {.honourPermissions = false, .fileSizeLimit = 4096},
         "File too large", "Default3.R17"},
    };
    runCases(*this, cases);
    // The mouse still runs profile 1, and the files still say so.
    const Result list = run({"--device", "mouse", "list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("active profile 1"), std::string::npos) << list.out;
}

TEST_F(CtlFiles, ReadOnlyCommandsChangeNoFile) {
    const ChildLimits none{.honourPermissions = false};
    // A damaged profile and a damaged macro library: reported, left alone.
    const std::vector<Case> cases{
        {"profile one byte short",
         [](CtlFiles& t) {
             QFile f(t.file("Default2.R17"));
             ASSERT_TRUE(f.resize(f.size() - 1));
         },
         {"--device", "mouse", "list"}, none, "is damaged", "Default2.R17"},
        {"macro library of 30003 bytes",
         [](CtlFiles& t) {
             QFile f(t.file("macro.orb"));
             ASSERT_TRUE(f.resize(30003));
             // Without its profile file the active profile is the defaults,
             // so the binding meets the mouse's macro and looks it up.
             ASSERT_TRUE(QFile::remove(t.file("Default1.R17")));
         },
         {"--device", "mouse", "read"}, none, "is damaged", "macro.orb"},
        {"unreadable profile", [](CtlFiles& t) { ::chmod(t.file("Default3.R17").toLocal8Bit().constData(), 0200); },
         {"--device", "mouse", "list"}, {.honourPermissions = true}, "Permission denied", "Default3.R17"},
    };
    for (const Case& c : cases) {
        const Files good = snapshot();
        c.prepare(*this);
        const Files before = snapshot();
        const Result r = run(c.command, c.limits);
        EXPECT_EQ(r.exitCode, 5) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_TRUE(snapshot() == before) << c.what << ": the folder changed";
        // Put back for the next case.
        QProcess::execute("chmod", {"-R", "u+rw", config()});
        for (const auto& [name, bytes] : good) {
            QFile f(config() + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
    }
}

TEST_F(CtlFiles, WritingCommandMovesADamagedFileAsideAndTellsOnce) {
    QFile damaged(file("Default4.R17"));
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    QByteArray bytes = damaged.readAll();
    damaged.close();
    bytes.append('x');
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(bytes);
    damaged.close();

    const Result r = run({"--device", "mouse", "select-profile", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Default4.R17 was damaged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("moved to"), std::string::npos) << r.err;
    const QStringList copies = QDir(config()).entryList({"Default4.R17.damaged-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(config() + "/" + copies[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), bytes);

    const Result again = run({"--device", "mouse", "select-profile", "1"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err.find("damaged"), std::string::npos) << again.err;
}

}  // namespace
