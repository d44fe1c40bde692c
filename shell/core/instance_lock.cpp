/*
 * Chooses the path of the per-user lock file and tests whether a process holds it, by briefly
 * trying for a shared lock.
 */
#include "shell/core/instance_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace vx::shell {

QString instanceLockPath(const QString& configFolder) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') return QString::fromLocal8Bit(xdg) + QStringLiteral("/veltrax-configurator.lock");
    QString folder = configFolder;
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder + QStringLiteral(".configurator.lock");
}

bool instanceLockHeld(const QString& lockPath) {
    const QByteArray path = QFile::encodeName(lockPath);
    // Without O_CREAT the test leaves no file behind; closing the descriptor also drops a shared
    // lock it obtained.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared lock is refused exactly while another process holds the
    // exclusive one.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

}  // namespace vx::shell
