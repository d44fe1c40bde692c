/*
 * Checks the shell's small helpers against a real child process, real timers and real files. The
 * waiting and pumping helpers run the Qt event loop of the calling thread, so a QCoreApplication
 * has to exist before these tests start.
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

TEST(Utils, ProcessWait) {
    // Zero and negative ids count as not running. On POSIX they can stand for process groups, not
    // for one process.
    EXPECT_FALSE(processStillRunningAfter(0, 10));
    EXPECT_FALSE(processStillRunningAfter(-3, 10));

    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    pid_t pid = pid_t(sleeper.processId());
    // Still running when the short wait ends.
    EXPECT_TRUE(processStillRunningAfter(pid, 20));
    // Ended during the wait: the wait reports it (and does not need its limit).
    QTimer::singleShot(10, &sleeper, [&] { sleeper.kill(); });
    // The kill comes from a timer on this same thread, so it can happen only if the wait keeps the
    // event loop running.
    EXPECT_FALSE(processStillRunningAfter(pid, 60000));
    // Lets QProcess collect the ended child before its id is asked about again.
    sleeper.waitForFinished();
    // Already gone.
    EXPECT_FALSE(processStillRunningAfter(pid, 60000));
}

TEST(Utils, PumpMessagesRunsTheEventLoop) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    pumpMessages(5);
    EXPECT_TRUE(ran);
    // A terminating program stops pumping at once.
    bool late = false;
    // Owns the timer below: when it goes out of scope the pending call is dropped, which would
    // otherwise write to a dead local variable.
    QObject ctx;
    QTimer::singleShot(50, &ctx, [&] { late = true; });
    pumpMessages(60000, [] { return true; });
    EXPECT_FALSE(late);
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
    // More than 10000 ms left can only come from the new interval of 20000.
    EXPECT_GT(t.remainingTime(), 10000);
    restartTimer(nullptr, true);
}

TEST(Utils, ProgramFolder) {
    std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(QString::fromStdString(folder), QCoreApplication::applicationDirPath() + "/");

}

TEST(Utils, FileSizeKeepsThePosition) {
    QTemporaryDir dir;
    std::string path = (dir.path() + "/f.bin").toStdString();
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    std::fwrite("0123456789", 1, 10, f);
    // Measuring by a seek to the end has to seek back: the size is 10 while the position stays 3.
    std::fseek(f, 3, SEEK_SET);
    EXPECT_EQ(fileSize(f), 10);
    EXPECT_EQ(std::ftell(f), 3);
    std::fclose(f);
    // The cast picks the FILE overload, since a bare nullptr would fit both pointer types.
    EXPECT_EQ(fileSize(static_cast<std::FILE*>(nullptr)), -1);

    QFile qf(QString::fromStdString(path));
    EXPECT_EQ(fileSize(&qf), -1);  // not open
    ASSERT_TRUE(qf.open(QIODevice::ReadOnly));
    qf.seek(4);
    EXPECT_EQ(fileSize(&qf), 10);
    EXPECT_EQ(qf.pos(), 4);
}

}  // namespace
