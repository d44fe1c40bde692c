// The session autostart entry: where it goes, what it starts, and that
// turning it on and off writes and removes exactly our file.
#include "shell/core/session_autostart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <string>

#include <sys/stat.h>

using vx::shell::SessionAutostart;

namespace {

// Gives an empty string when the file can't be opened, so a missing entry fails the comparison
// with entryText().
std::string readAll(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

}  // namespace

// An absolute XDG_CONFIG_HOME wins over HOME; a relative one is ignored, and without HOME the path
// starts at the root. The result ends in '/'.
TEST(SessionAutostart, FolderFollowsXdgConfigHome) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string expected;
    } cases[] = {
        {{{"HOME", "/home/ann"}}, "/home/ann/.config/autostart/"},
        {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/autostart/"},
        {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "relative"}}, "/home/ann/.config/autostart/"},
        {{}, "/.config/autostart/"},
    };
    for (const Case& c : cases) {
        // Stands in for getenv: null for an unset name, otherwise a pointer into the case's own
        // map, which outlives the call.
        auto env = [&](const char* n) -> const char* {
            auto it = c.env.find(n);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(SessionAutostart::defaultFolder(env), c.expected);
    }
}

TEST(SessionAutostart, ExecQuotesPathsThatNeedIt) {
    EXPECT_EQ(SessionAutostart::quoteExec("/usr/bin/configurator"), "/usr/bin/configurator");
    EXPECT_EQ(SessionAutostart::quoteExec("/opt/my apps/configurator"), "\"/opt/my apps/configurator\"");
    // Two layers of escaping: quoting turns $ into \$, then the desktop file's string rules double
    // that backslash. By the same steps the single backslash in the next case becomes two, then
    // four.
    EXPECT_EQ(SessionAutostart::quoteExec("/opt/a$b/c"), "\"/opt/a\\\\$b/c\"");
    EXPECT_EQ(SessionAutostart::quoteExec("/opt/a\\b/c"), "\"/opt/a\\\\\\\\b/c\"");
    // A percent sign starts a field code in Exec, so it is doubled; it does not call for quotes.
    EXPECT_EQ(SessionAutostart::quoteExec("/opt/100%/c"), "/opt/100%%/c");
}

TEST(SessionAutostart, EntryStartsTheProgramHidden) {
    SessionAutostart a("/x/autostart", "/usr/bin/configurator");
    const std::string text = a.entryText();
    // rfind with position 0 can match only at the start, so the group header must come first.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    // The newlines on both sides make this match the whole line, so nothing may follow Hide.
    EXPECT_NE(text.find("\nExec=/usr/bin/configurator Hide\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_EQ(a.filePath(), "/x/autostart/com.veltrax.Configurator.desktop");
}

TEST(SessionAutostart, EnableWritesAndDisableRemovesOnlyOurEntry) {
    QTemporaryDir tmp;
    const std::string folder = tmp.path().toStdString() + "/config/autostart";
    const std::string other = folder + "/other.desktop";
    SessionAutostart a(folder, "/usr/bin/configurator");
    EXPECT_FALSE(a.present());
    std::string error;
    ASSERT_TRUE(a.enable(&error)) << error;  // makes the folder too
    EXPECT_TRUE(a.present());
    EXPECT_EQ(readAll(a.filePath()), a.entryText());
    {
        QFile f(QString::fromStdString(other));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\n");
    }
    // A second enable replaces the entry whole (a moved program is found).
    SessionAutostart moved(folder, "/opt/vx/bin/configurator");
    // Both objects have the same folder and so the same file path, which is why a.filePath() shows
    // what moved wrote.
    ASSERT_TRUE(moved.enable(&error)) << error;
    EXPECT_EQ(readAll(a.filePath()), moved.entryText());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(a.filePath() + ".new")));

    // Removal goes by path, not content: a removes the entry that moved wrote, and other.desktop
    // stays.
    ASSERT_TRUE(a.disable(&error)) << error;
    EXPECT_FALSE(a.present());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(other)));
    EXPECT_TRUE(a.disable(&error)) << "an entry already gone counts as removed";
}

TEST(SessionAutostart, FailureToWriteIsReported) {
    // Root is not bound by the folder's mode, so enable() would succeed there.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/autostart");
    // Made beforehand, so that enable() meets an existing folder it may enter but not write to
    // (mode 0500).
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(folder.toLocal8Bit().constData(), 0500);
    SessionAutostart a(folder.toStdString(), "/usr/bin/configurator");
    std::string error;
    // EXPECT rather than ASSERT from here on, so the test always reaches the last chmod, which
    // makes the folder writable again.
    EXPECT_FALSE(a.enable(&error));
    EXPECT_NE(error.find("autostart"), std::string::npos) << error;
    EXPECT_FALSE(a.present());
    ::chmod(folder.toLocal8Bit().constData(), 0700);
}

TEST(SessionAutostart, FailureWhenTheFolderIsAFile) {
    QTemporaryDir tmp;
    const std::string folder = tmp.path().toStdString() + "/autostart";
    {
        // Opening for writing creates an empty file at the very path where the folder would have
        // to be.
        QFile f(QString::fromStdString(folder));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    SessionAutostart a(folder, "/usr/bin/configurator");
    std::string error;
    EXPECT_FALSE(a.enable(&error));
    EXPECT_FALSE(error.empty());
}

TEST(SessionAutostart, SettingIsOffByDefaultAndKept) {
    QTemporaryDir tmp;
    // The setting functions get the folder with its '/' at the end.
    const std::string config = tmp.path().toStdString() + "/";
    EXPECT_FALSE(vx::shell::startWithSessionSetting(config));
    ASSERT_TRUE(vx::shell::setStartWithSessionSetting(config, true));
    EXPECT_TRUE(vx::shell::startWithSessionSetting(config));
    // Turning it off is checked after turning it on, so the false read back is a stored change and
    // not just the default.
    ASSERT_TRUE(vx::shell::setStartWithSessionSetting(config, false));
    EXPECT_FALSE(vx::shell::startWithSessionSetting(config));
}
