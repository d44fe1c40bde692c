// veltraxctl refuses to drive a device while a configurator instance holds
// its lock, and only then.
#include "program/single_instance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace vx::app {
namespace {

constexpr int kRefused = 6;

struct Result {
    int exitCode = -1;
    QString err;
};

Result runCtl(const QString& runtimeDir, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VX_VELTRAXCTL_PATH), args);
    Result r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

TEST(VeltraxctlLock, RefusesDeviceCommandsWhileAConfiguratorHoldsTheLock) {
    QTemporaryDir runtime, config;
    ASSERT_TRUE(runtime.isValid() && config.isValid());
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString missingHex = config.filePath(QStringLiteral("missing.hex"));
    // One data record and the end record: a file hex reads without fault.
    const QString hexFile = config.filePath(QStringLiteral("small.hex"));
    {
        QFile f(hexFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(":0400000001020304F2\n:00000001FF\n");
    }
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString lockPath = vx::program::configuratorLockPath(config.path());
    ASSERT_TRUE(lockPath.startsWith(runtime.path()));

    struct Case {
        QStringList args;
        bool refusedWhileHeld;
        int exitCodeOtherwise = -1;  // -1: not checked
    };
    const QString cfg = config.path();
    const Case cases[] = {
        {{"--config-dir", cfg, "list"}, true},
        {{"--config-dir", cfg, "select-profile", "2"}, true},
        {{"--config-dir", cfg, "--device", "mouse", "read"}, true},
        // Options after the command name the same folder.
        {{"read", "--json", "--config-dir", cfg}, true},
        {{"--config-dir", cfg, "flash", "--device", "mouse", hexFile}, true},
        // Files only: they run, and do what they do without a configurator.
        {{"--config-dir", cfg, "hex", hexFile}, false, 0},
        {{"hex", missingHex, "--config-dir", cfg}, false, 5},
        // The emulated devices belong to this process alone.
        {{"--config-dir", cfg, "--emulate", "list"}, false, 0},
    };

    {
        vx::program::SingleInstance instance;
        ASSERT_TRUE(instance.acquire(lockPath));
        ASSERT_TRUE(instance.held());
        ASSERT_TRUE(vx::program::instanceLockHeld(lockPath));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args.join(u' ').toStdString());
            const Result r = runCtl(runtime.path(), c.args);
            ASSERT_NE(r.exitCode, -1) << "veltraxctl did not end";
            if (c.refusedWhileHeld) {
                EXPECT_EQ(r.exitCode, kRefused);
                EXPECT_TRUE(r.err.contains(QStringLiteral("configurator is running"))) << r.err.toStdString();
            } else {
                EXPECT_NE(r.exitCode, kRefused) << r.err.toStdString();
                EXPECT_FALSE(r.err.contains(QStringLiteral("configurator is running")));
                if (c.exitCodeOtherwise >= 0) EXPECT_EQ(r.exitCode, c.exitCodeOtherwise) << r.err.toStdString();
            }
        }
    }

    // The instance has ended: the same commands are no longer refused.
    EXPECT_FALSE(vx::program::instanceLockHeld(lockPath));
    const Result r = runCtl(runtime.path(), cases[0].args);
    EXPECT_NE(r.exitCode, kRefused) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("configurator is running")));
}

}  // namespace
}  // namespace vx::app
