// The one single-instance mechanism of the programs: the per-user lock and
// the requests of a second start.
#include "program/single_instance.h"

#include "platform/wait.h"

#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace vx::program;

namespace {

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilReleased) {
    QTemporaryDir dir;
    const QString lock = dir.path() + QStringLiteral("/x.lock");
    SingleInstance a, b;
    EXPECT_FALSE(instanceLockHeld(lock));
    ASSERT_TRUE(a.acquire(lock));
    // flock locks belong to the open file, so a second open in the same
    // process is refused as another process would be.
    EXPECT_FALSE(b.acquire(lock));
    EXPECT_TRUE(instanceLockHeld(lock));
    a.release();
    EXPECT_TRUE(b.acquire(lock));
}

TEST(SingleInstanceLock, RequestReachesTheListenerWithItsValues) {
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/sock");
    SingleInstance a;
    std::vector<InstanceRequest> got;
    QObject::connect(&a, &SingleInstance::requestReceived, [&](InstanceRequest r) { got.push_back(r); });
    ASSERT_TRUE(a.listen(name));
    const InstanceRequest sent[] = {InstanceRequest::Show, InstanceRequest::Close,
                                    InstanceRequest::CloseAndDeleteConfiguration};
    for (InstanceRequest r : sent) {
        pid_t pid = 0;
        // The sender blocks while writing, so the listener runs afterwards.
        ASSERT_TRUE(SingleInstance::send(name, r, &pid));
        EXPECT_EQ(pid, getpid());
    }
    ASSERT_TRUE(vx::platform::waitUntil([&] { return got.size() == 3; }, 10000));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), std::begin(sent)));
    EXPECT_FALSE(SingleInstance::send(dir.path() + QStringLiteral("/none"), InstanceRequest::Show));
}

TEST(SingleInstanceLock, ProgramsHaveLocksOfTheirOwn) {
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    SingleInstance keyflash, keyflashAgain, mouseflash;
    ASSERT_TRUE(keyflash.acquire(instanceLockPath(QStringLiteral("Brisca Halvard-Fennic Firmware Update Semaphore"), {})));
    EXPECT_FALSE(keyflashAgain.acquire(instanceLockPath(QStringLiteral("Brisca Halvard-Fennic Firmware Update Semaphore"), {})));
    EXPECT_TRUE(mouseflash.acquire(instanceLockPath(QStringLiteral("Aurel_FW_Update"), {})));
    EXPECT_TRUE(instanceLockPath(QStringLiteral("x"), {}).startsWith(dir.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(configuratorLockPath(QStringLiteral("/cfg")), QStringLiteral("/cfg/.veltrax-configurator.lock"));
}

TEST(SingleInstanceLock, ForeignBytesAreDropped) {
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/sock");
    SingleInstance a;
    int got = 0;
    QObject::connect(&a, &SingleInstance::requestReceived, [&](InstanceRequest) { ++got; });
    ASSERT_TRUE(a.listen(name));
    // A well-formed request with another key: the listener reads it, hangs
    // up and emits nothing.
    QLocalSocket s;
    s.connectToServer(name);
    ASSERT_TRUE(s.waitForConnected(2000));
    const char forged[12] = {0x71, 0x04, 0, 0, 0x52, 0x4F, 0, 0, 1, 2, 3, 4};
    s.write(forged, 12);
    ASSERT_TRUE(s.waitForBytesWritten(2000));
    ASSERT_TRUE(vx::platform::waitUntil([&] { return s.state() == QLocalSocket::UnconnectedState; }, 10000));
    EXPECT_EQ(got, 0);
    // A real one arrives.
    ASSERT_TRUE(SingleInstance::send(name, InstanceRequest::Show));
    ASSERT_TRUE(vx::platform::waitUntil([&] { return got == 1; }, 10000));
}

}  // namespace

namespace {

// Without a runtime folder the socket lives in a folder of the user's own
// under the temporary folder: made 0700, and refused when it is a link or
// belongs to someone else (who could otherwise take the name first).
TEST(SingleInstanceSocketFolder, PrivateFolderWithoutARuntimeFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString mine = tmp.path() + "/veltrax-" + QString::number(getuid());
    EXPECT_EQ(vx::program::privateSocketFolder(tmp.path()), mine);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(mine).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Opened up by someone: made private again.
    ::chmod(QFile::encodeName(mine).constData(), 0777);
    EXPECT_EQ(vx::program::privateSocketFolder(tmp.path()), mine);
    ASSERT_EQ(::lstat(QFile::encodeName(mine).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link in its place, or a folder of another user's: refused.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString linked = other.path() + "/veltrax-" + QString::number(getuid());
    ASSERT_EQ(::symlink(QFile::encodeName(tmp.path()).constData(), QFile::encodeName(linked).constData()), 0);
    EXPECT_EQ(vx::program::privateSocketFolder(other.path()), QString());
    if (getuid() == 0) {
        QTemporaryDir third;
        const QString taken = third.path() + "/veltrax-0";
        ASSERT_EQ(::mkdir(QFile::encodeName(taken).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
        EXPECT_EQ(vx::program::privateSocketFolder(third.path()), QString());
    }

    // The instance socket goes there when XDG_RUNTIME_DIR is missing.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    const QString socket = vx::program::instanceSocketName("vx-test");
    if (runtime.isNull()) qunsetenv("XDG_RUNTIME_DIR"); else qputenv("XDG_RUNTIME_DIR", runtime);
    if (tmpdir.isNull()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", tmpdir);
    EXPECT_EQ(socket, mine + "/vx-test-" + QString::number(getuid()));
}

}  // namespace
