/*
 * Picks the place of the device lock file and waits for the lock. deviceLockPath turns the options
 * into a path, falling back to a per-user folder that privateLockFolder makes and checks.
 * DeviceLock::acquire then polls the platform's file lock on that path until it has a final answer
 * or the time is up.
 */
#include "program/device_lock.h"

#include "program/common_options.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vx::program {

QString privateLockFolder() {
    const QString folder = QDir::tempPath() + QStringLiteral("/veltrax-") + QString::number(getuid());
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return {};
    // lstat does not follow links, so a symbolic link under this name fails S_ISDIR even when it
    // points to a folder.
    struct stat st {};
    // Another user may have made it first: it must be our own folder that
    // nobody else can enter.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

QString deviceLockPath(const CommonOptions& options, const QString& emulatorStateDir, QString* problem) {
    if (options.emulate) {
        if (emulatorStateDir.isEmpty()) return {};
        return QDir(emulatorStateDir).filePath(QStringLiteral("devices.lock"));
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative value is passed over: its meaning would change with the working directory, and
    // two programs could then lock different files.
    if (runtime && runtime[0] == '/') return QString::fromLocal8Bit(runtime) + QStringLiteral("/veltrax-devices.lock");
    const QString folder = privateLockFolder();
    if (folder.isEmpty()) {
        if (problem)
            *problem = QStringLiteral("%1/veltrax-%2 is not a private folder of this user")
                           .arg(QDir::tempPath())
                           .arg(getuid());
        return {};
    }
    return folder + QStringLiteral("/devices.lock");
}

DeviceLock::Result DeviceLock::acquire(const QString& path, int waitMs) {
    if (path.isEmpty()) return Result::NotNeeded;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        switch (lock_.acquire(path)) {
        case vx::platform::FileLock::Result::Taken: return Result::Taken;
        case vx::platform::FileLock::Result::Unusable: return Result::Unusable;
        case vx::platform::FileLock::Result::HeldElsewhere: break;
        }
        // The time is tested after a try, so waitMs 0 still makes one attempt; 3000 allows about
        // 60, with the calling thread blocked meanwhile.
        if (clock.elapsed() >= waitMs) return Result::HeldElsewhere;
        QThread::msleep(50);
    }
}

}  // namespace vx::program
