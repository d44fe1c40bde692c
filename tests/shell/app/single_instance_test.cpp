// Process-level tests of the single instance: each test runs the real
// program with its own configuration folder and runtime folder.
#include "program/single_instance.h"
#include "tests/shell/app/skin_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/wait.h"

namespace vx::app {
namespace {

// Shared base of the process tests. Processes started within one test get the same runtime_
// folder, where the first instance's socket appears, and the same config_ folder, so they find
// each other but never an instance running on the desktop. launch() starts a process,
// waitListening() tells when a second one may follow, and finishes() waits for an end.
class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        ASSERT_TRUE(root_.isValid());
        config_ = root_.path() + QStringLiteral("/config");
        QDir().mkpath(config_);
    }
    void TearDown() override {
        // Also reached after a failed ASSERT, so a first instance that was never told to end is
        // killed here and does not outlive its folders.
        for (auto& p : procs_)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }
    // The returned pointer is owned by procs_ and stays valid when the vector grows, since only
    // the unique_ptrs move.
    QProcess* launch(QStringList extra) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        QStringList args{QStringLiteral("--config-dir"), config_, QStringLiteral("--skins-dir"), skins_.folder(),
                         QStringLiteral("--print-shown")};
        args += extra;
        p->start(QStringLiteral(VX_CONFIGURATOR_PATH), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        procs_.push_back(std::move(p));
        return procs_.back().get();
    }
    // The first instance is findable once its socket exists.
    bool waitListening() {
        // The name ends in the user id: for uid 1000 it ends in "-1000".
        const QString sock = runtime_.path() + u'/' + QString::fromLatin1(vx::program::kConfiguratorInstanceName) + u'-' +
                             QString::number(getuid());
        // Polled: nothing in this process raises an event when it appears.
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(sock) && t.elapsed() < 30000) QThread::msleep(10);
        return QFile::exists(sock);
    }
    // A crash counts as a failure, but the exit code is not looked at. Ask once per process:
    // waitForFinished() returns false for one already known to have ended.
    bool finishes(QProcess* p) { return p->waitForFinished(30000) && p->exitStatus() == QProcess::NormalExit; }

    // A first instance running hidden, with a settings file of its own in
    // the configuration folder.
    QProcess* startFirstWithSettings() {
        QProcess* first = launch({QStringLiteral("Demo"), QStringLiteral("Hide")});
        EXPECT_TRUE(waitListening());
        QFile ini(config_ + QStringLiteral("/config_main.ini"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        // Written after the socket appeared, so the file is not there when the program starts. The
        // QFile destructor closes it before the caller goes on.
        ini.write("[Setting]\nLanguage=0\n");
        return first;
    }
    QTemporaryDir runtime_, root_;
    QString config_;
    apptest::SkinFixture skins_;
    std::vector<std::unique_ptr<QProcess>> procs_;
};

TEST_F(InstanceTest, SecondStartShowsTheFirstAndEnds) {
    QProcess* first = launch({QStringLiteral("Demo"), QStringLiteral("Hide")});
    ASSERT_TRUE(waitListening());
    QProcess* second = launch({QStringLiteral("Demo")});
    EXPECT_TRUE(finishes(second));
    EXPECT_EQ(second->exitCode(), 0);
    // Both processes get --print-shown, so the output tells which of them showed its window: the
    // first, although it was started with Hide.
    EXPECT_FALSE(second->readAllStandardOutput().contains("shown"));
    EXPECT_TRUE(vx::platform::waitUntil([&] { return first->readAllStandardOutput().contains("shown"); }, 30000));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(InstanceTest, DestroyEndsTheRunningOneAndKeepsItsFiles) {
    QProcess* first = startFirstWithSettings();
    // The helper's EXPECTs do not stop a test; this turns a failure there into an abort.
    ASSERT_FALSE(HasFailure());  // listening, settings written
    QProcess* second = launch({QStringLiteral("Destroy")});
    EXPECT_TRUE(finishes(second));
    EXPECT_TRUE(finishes(first));
    EXPECT_TRUE(QFile::exists(config_ + QStringLiteral("/config_main.ini")));
}

TEST_F(InstanceTest, DestroyDeleteRemovesTheConfiguration) {
    QProcess* first = startFirstWithSettings();
    ASSERT_FALSE(HasFailure());  // listening, settings written
    QProcess* second = launch({QStringLiteral("Destroy"), QStringLiteral("DestroyDelete")});
    EXPECT_TRUE(finishes(second));
    EXPECT_TRUE(finishes(first));
    EXPECT_FALSE(QFile::exists(config_ + QStringLiteral("/config_main.ini")));
    EXPECT_FALSE(QFile::exists(config_ + QStringLiteral("/lightSyncData.bin")));
    // The folder itself must go too; on failure the message lists what was left in it.
    EXPECT_FALSE(QDir(config_).exists()) << QDir(config_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u',').toStdString();
}

TEST_F(InstanceTest, LowerCaseDestroyIsOnlyASecondStart) {
    QProcess* first = launch({QStringLiteral("Demo"), QStringLiteral("Hide")});
    ASSERT_TRUE(waitListening());
    // The command is matched by case: "destroy" leaves the first instance running and makes it
    // show its window.
    QProcess* second = launch({QStringLiteral("destroy")});
    EXPECT_TRUE(finishes(second));
    EXPECT_TRUE(vx::platform::waitUntil([&] { return first->readAllStandardOutput().contains("shown"); }, 30000));
    EXPECT_EQ(first->state(), QProcess::Running);
}

}  // namespace
}  // namespace vx::app
