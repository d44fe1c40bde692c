// The configurator drives its devices all its life, so it holds the device
// lock all its life: keyflash, mouseflash and veltraxctl started meanwhile
// on the same devices refuse, and run again once it is gone.
#include "shell/app/configurator.h"
#include "shell/lang/language_table.h"
#include "tests/shell/app/skin_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace vx::app {
namespace {

using DeviceLockTest = apptest::ConfiguratorTest;

constexpr int kRowDevicesInUse = 254;

// The refusal, in English or German (the updaters follow the system's
// language).
bool saysDevicesInUse(const QString& err) {
    for (int tag : {vx::lang::kTagEnglish, vx::lang::kTagGerman})
        if (const auto* table = vx::lang::tableByTag(tag))
            if (err.contains(table->text(kRowDevicesInUse))) return true;
    return false;
}

QProcessEnvironment offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// An updater started on the same emulated devices: it must say why it
// refuses and never get as far as showing its own window (it then shows
// the refusal in a message box, closed here by ending the process).
QString refusalOf(const char* program, const QString& state) {
    QProcess p;
    p.setProcessEnvironment(offscreen());
    p.start(QString::fromLatin1(program),
            {QStringLiteral("--emulate"), QStringLiteral("--emulator-state"), state, QStringLiteral("--emulator-latency"),
             QStringLiteral("0")});
    QString err;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000 && !saysDevicesInUse(err)) {
        if (p.waitForFinished(100)) {
            err += QString::fromLocal8Bit(p.readAllStandardError());
            break;
        }
        err += QString::fromLocal8Bit(p.readAllStandardError());
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    return err;
}

int ctlList(const QString& state) {
    QProcess p;
    p.setProcessEnvironment(offscreen());
    p.start(QStringLiteral(VX_VELTRAXCTL_PATH),
            {QStringLiteral("--emulate"), QStringLiteral("--emulator-state"), state, QStringLiteral("--emulator-latency"),
             QStringLiteral("0"), QStringLiteral("--config-dir"), state + QStringLiteral("/ctl"), QStringLiteral("list")});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

TEST_F(DeviceLockTest, UpdatersAndVeltraxctlRefuseWhileTheConfiguratorRuns) {
    QTemporaryDir stateDir;
    ASSERT_TRUE(stateDir.isValid());
    const QString state = stateDir.path();
    {
        auto c = start({"--emulate", "--emulator-state", state.toStdString(), "--emulator-latency", "0"});
        ASSERT_TRUE(c);
        EXPECT_TRUE(saysDevicesInUse(refusalOf(VX_KEYFLASH_PATH, state)));
        EXPECT_TRUE(saysDevicesInUse(refusalOf(VX_MOUSEFLASH_PATH, state)));
        EXPECT_EQ(ctlList(state), 6);
    }
    // The configurator is gone: the devices are free again.
    EXPECT_EQ(ctlList(state), 0);
}

}  // namespace
}  // namespace vx::app
