/*
 * Checks the shell helper functions one by one: text conversion, process waits, event pumping, key
 * state, timers, version text and file sizes. Text helpers run through tables of input and
 * expected output, so a new case is one more row. The process, pump and timer tests depend on Qt's
 * event handling and on real time, so a QCoreApplication must exist before they run. The key state
 * provider is shared between calls, so its test installs one and clears it again.
 */
#include "shell/core/utils.h"

#include "platform/wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

using namespace vx::shell;

namespace {

// The value is read as hexadecimal digits: the high byte stands before the point without a leading
// zero, the low byte after it with two digits. 0x0215 gives 2.15, and 0x00A3 gives 0.A3.
TEST(Utils, VersionDigits) {
    struct Case { uint16_t v; const char* text; };
    const Case cases[] = {
        {0x0105, "1.05"}, {0x1234, "12.34"}, {0x00A3, "0.A3"}, {0x0000, "0.00"},
        {0xFFFF, "FF.FF"}, {0x0099, "0.99"}, {0x1000, "10.00"}, {0x0215, "2.15"},
    };
    for (const auto& c : cases) EXPECT_EQ(versionDigits(c.v), QString(c.text)) << std::hex << c.v;
}

// Each ampersand is doubled so that a menu shows it instead of taking it as a shortcut mark. Only
// a caption that is exactly one hyphen gets an ampersand appended; "--" and "- " pass unchanged.
TEST(Utils, EscapeMenuCaption) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Save & Exit", "Save && Exit"}, {"&&", "&&&&"}, {"-", "-&"}, {"--", "--"}, {"- ", "- "},
        {"", ""}, {"Plain", "Plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(escapeMenuCaption(c.in), QString(c.out)) << c.in;
}

TEST(Utils, FormatTextConversions) {
    EXPECT_EQ(formatText("%s: %d", QString("Aurel"), 42), "Aurel: 42");
    EXPECT_EQ(formatText("%04X", 0x1A), "001A");
    // The width is a minimum, so a negative int shows all eight digits of its 32-bit pattern.
    EXPECT_EQ(formatText("%04X", -1), "FFFFFFFF");
    EXPECT_EQ(formatText("%.2f%%", 12.3456), "12.35%");
    // A width of 5 pads on the left, -5 pads on the right, and a precision of 2 cuts "xyz" to
    // "xy".
    EXPECT_EQ(formatText("%5s|%-5s|%.2s", "ab", "cd", "xyz"), "   ab|cd   |xy");
    EXPECT_EQ(formatText("%s", std::u16string(u"Corvid \u00e9")), QString::fromUtf8("Corvid \xc3\xa9"));
    EXPECT_EQ(formatText("%d/%u", -5, 7u), "-5/7");
    EXPECT_EQ(formatText("%lld %I64d %ld", 1LL, 2LL, 3L), "1 2 3");
    EXPECT_EQ(formatText("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(formatText("100%"), "100%");
}

TEST(Utils, FormatTextSurvivesBadFormats) {
    // The result is stored, not the arguments, because every row calls formatText with its own
    // number and types of values.
    struct Case { QString got; const char* expected; };
    const Case cases[] = {
        // More conversions than values: the extra ones stay as written.
        {formatText("%s and %d and %04X", QString("one")), "one and %d and %04X"},
        {formatText("%s"), "%s"},
        // %n writes nothing and takes no value.
        {formatText("a%nb%d", 5), "ab5"},
        // Values of another kind are converted instead of misread.
        {formatText("%d", QString("text")), "text"},
        {formatText("%s|%s", 12, 2.5), "12|2.5"},
        {formatText("%04X", 3.9), "0003"},
        // Unknown or incomplete conversions are copied.
        {formatText("%y %p %*d", 1, 2, 3), "%y %p %*d"},
        {formatText("50%", 1), "50%"},
        // Widths are limited.
        {formatText("%99999999999d", 1).size() == 1024 ? QString("capped") : QString("not capped"), "capped"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, QString(c.expected));
}

TEST(Utils, ProcessWait) {
    // Zero and negative numbers are never a single process; POSIX calls such as kill() take them
    // as process groups.
    EXPECT_FALSE(orbWindowIsProcessExist(0, 10));
    EXPECT_FALSE(orbWindowIsProcessExist(-3, 10));

    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    pid_t pid = pid_t(sleeper.processId());
    // Still running when the short wait ends.
    EXPECT_TRUE(orbWindowIsProcessExist(pid, 20));
    // Ended during the wait: the wait reports it (and does not need its limit).
    QTimer::singleShot(10, &sleeper, [&] { sleeper.kill(); });
    // The kill comes from a timer on this thread, so it can happen only if the wait lets Qt events
    // through.
    EXPECT_FALSE(orbWindowIsProcessExist(pid, 60000));
    // Lets QProcess collect the child first, so the last check asks about a pid that has ended and
    // been reaped.
    sleeper.waitForFinished();
    // Already gone.
    EXPECT_FALSE(orbWindowIsProcessExist(pid, 60000));
}

TEST(Utils, AllowMessageChangesNothing) {
    EXPECT_FALSE(allowMessage(0x46F, true));
    EXPECT_FALSE(allowMessage(0x471, false));
}

TEST(Utils, PumpMessagesRunsTheEventLoop) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    pumpMessages(5);
    EXPECT_TRUE(ran);
    // A terminating program stops pumping at once.
    bool late = false;
    // Declared after `late`, so it is destroyed first and cancels the pending timer, whose
    // callback would otherwise write to a variable that is gone.
    QObject ctx;
    QTimer::singleShot(50, &ctx, [&] { late = true; });
    pumpMessages(60000, [] { return true; });
    EXPECT_FALSE(late);
}

TEST(Utils, KeyIsDownAsksTheProvider) {
    EXPECT_FALSE(keyIsDown(VK_LBUTTON));
    setKeyStateProvider([](int vk) { return vk == VK_SHIFT || vk == VK_LBUTTON; });
    EXPECT_TRUE(keyIsDown(VK_SHIFT));
    EXPECT_TRUE(keyIsDown(VK_LBUTTON));
    EXPECT_FALSE(keyIsDown(VK_RBUTTON));
    // An empty provider means no key is down, and it keeps this test's keys out of later tests.
    setKeyStateProvider({});
    EXPECT_FALSE(keyIsDown(VK_SHIFT));
}

TEST(Utils, RestartTimer) {
    QTimer t;
    t.setInterval(10000);
    restartTimer(&t, false);
    EXPECT_FALSE(t.isActive());  // a stopped timer stays stopped
    restartTimer(&t, true);
    EXPECT_TRUE(t.isActive());
    t.setInterval(20000);  // takes effect when it starts again
    restartTimer(&t, false);
    EXPECT_TRUE(t.isActive());
    // More than the old interval of 10000 is left, so the new one is in force.
    EXPECT_GT(t.remainingTime(), 10000);
    restartTimer(nullptr, true);
}

TEST(Utils, ProgramFolderAndVersion) {
    std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(QString::fromStdString(folder), QCoreApplication::applicationDirPath() + "/");

    EXPECT_EQ(fileVersionText(), QString(VX_VERSION_TEXT));
    EXPECT_FALSE(fileVersionText().isEmpty());
    EXPECT_EQ(fileVersionText(QCoreApplication::applicationFilePath().toStdString()), QString(VX_VERSION_TEXT));
    EXPECT_TRUE(fileVersionText("/bin/sh").isEmpty());
    EXPECT_TRUE(fileVersionText("/no/such/file").isEmpty());
}

TEST(Utils, FileSizeKeepsThePosition) {
    QTemporaryDir dir;
    std::string path = (dir.path() + "/f.bin").toStdString();
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    std::fwrite("0123456789", 1, 10, f);
    std::fseek(f, 3, SEEK_SET);
    EXPECT_EQ(fileSize(f), 10);
    EXPECT_EQ(std::ftell(f), 3);
    std::fclose(f);
    // The cast picks the FILE* overload, since a bare nullptr would fit the Qt overload as well.
    EXPECT_EQ(fileSize(static_cast<std::FILE*>(nullptr)), -1);

    QFile qf(QString::fromStdString(path));
    EXPECT_EQ(fileSize(&qf), -1);  // not open
    ASSERT_TRUE(qf.open(QIODevice::ReadOnly));
    // Position 4 is neither start nor end, so a size query that rewinds or stays at the end is
    // noticed.
    qf.seek(4);
    EXPECT_EQ(fileSize(&qf), 10);
    EXPECT_EQ(qf.pos(), 4);
}

}  // namespace
