/*
 * Takes and probes flock locks through a file descriptor: the lock lasts as long as fd_ stays
 * open, and the lock file itself is never deleted.
 */
#include "platform/file_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vx::platform {

FileLock::Result FileLock::acquire(const QString& path) {
    if (fd_ >= 0) return Result::Taken;
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of exec'd programs, which would otherwise go on holding
    // the lock after release.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::Unusable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Result::HeldElsewhere;
    }
    fd_ = fd;
    path_ = path;
    return Result::Taken;
}

void FileLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    fd_ = -1;
    path_.clear();
}

bool FileLock::heldByAnyone(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Without O_CREAT a probe leaves no file behind; being a separate open, it also reports a lock
    // held by this process.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // A shared lock is refused exactly while some open holds the exclusive one.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    if (!held) ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

}  // namespace vx::platform
