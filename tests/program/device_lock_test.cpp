// Where the device lock lies for each kind of start, and that a second
// taker is refused while the first holds it.
#include "program/common_options.h"
#include "program/device_lock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using vx::program::CommonOptions;
using vx::program::DeviceLock;
using vx::program::deviceLockPath;

TEST(DeviceLock, PathByKindOfStart) {
    QTemporaryDir runtime, state;
    ASSERT_TRUE(runtime.isValid() && state.isValid());
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    CommonOptions hardware;
    EXPECT_EQ(deviceLockPath(hardware, state.path()), runtime.filePath("veltrax-devices.lock"));
    CommonOptions emulated;
    emulated.emulate = true;
    // Emulated devices are shared only through their state folder.
    EXPECT_EQ(deviceLockPath(emulated, state.path()), state.filePath("devices.lock"));
    EXPECT_TRUE(deviceLockPath(emulated, QString()).isEmpty());

    // Without a runtime folder: a private folder of this user.
    qunsetenv("XDG_RUNTIME_DIR");
    QString problem;
    const QString fallback = deviceLockPath(hardware, QString(), &problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_EQ(fallback, vx::program::privateLockFolder() + "/devices.lock");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(vx::program::privateLockFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    if (!saved.isEmpty()) qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(DeviceLock, SecondTakerIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("devices.lock");
    DeviceLock first, second;
    EXPECT_EQ(first.acquire(path), DeviceLock::Result::Taken);
    EXPECT_EQ(second.acquire(path, 100), DeviceLock::Result::HeldElsewhere);
    EXPECT_EQ(second.acquire(QString()), DeviceLock::Result::NotNeeded);
    first.release();
    EXPECT_EQ(second.acquire(path), DeviceLock::Result::Taken);
}

}  // namespace
