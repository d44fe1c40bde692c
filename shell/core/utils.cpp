/*
 * Locates the running program, measures open files, and waits for another process or for time to
 * pass. The process wait prefers a pidfd, which becomes readable when the process ends, and falls
 * back to repeated pid checks where that call does not exist. Both routes split again on whether a
 * QCoreApplication exists: with one they wait through the platform's waitUntil, without one they
 * block in plain system calls. Nothing here keeps state between calls.
 */
#include "shell/core/utils.h"

#include "platform/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>


namespace vx::shell {

namespace fs = std::filesystem;

// ---- Program and files ---------------------------------------------------------

std::string programFolder() {
    std::error_code ec;
    // The link names the real executable, so neither argv[0] nor the working directory matters;
    // the other two sources serve only when it cannot be read.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::string folder;
    if (!ec && !exe.empty()) {
        folder = exe.parent_path().string();
    } else if (QCoreApplication::instance()) {
        folder = QCoreApplication::applicationDirPath().toStdString();
    } else {
        folder = fs::current_path(ec).string();
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

long long fileSize(std::FILE* file) {
    if (!file) return -1;
    off_t pos = ftello(file);
    // A stream that cannot seek, such as a pipe, gives -1 here before anything has moved.
    if (pos < 0) return -1;
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    off_t size = ftello(file);
    fseeko(file, pos, SEEK_SET);
    return size < 0 ? -1 : static_cast<long long>(size);
}

long long fileSize(const QFileDevice* file) {
    if (!file || !file->isOpen()) return -1;
    return file->size();
}

// ---- Processes -------------------------------------------------------------------

namespace {

void processWaitLine(const char* outcome) {
    qDebug("waiting for a process to end: %s", outcome);
}

void processWaitFailed(int err) {
    processWaitLine("the wait failed");
    qDebug("%s", std::strerror(err));
}

// A pid that is gone or only a zombie waiting to be reaped has ended.
bool pidEnded(pid_t pid) {
    // Signal 0 sends nothing and only tests the pid. A failure such as EPERM means the process
    // exists, so only ESRCH counts as ended.
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The program name sits in parentheses and may itself hold ')' or spaces, so the last ')' is
    // the anchor: in "42 (a) b) Z 1" the state letter stands two characters after it.
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Waits for `fd` to become readable; true when it did within `ms`.
bool waitReadable(int fd, int ms) {
    if (!QCoreApplication::instance()) {
        pollfd p{fd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, ms < 0 ? -1 : ms);
        } while (r < 0 && errno == EINTR);
        return r > 0;
    }
    bool ready = false;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&ready] { ready = true; });
    auto readyNow = [&ready, fd] {
        if (ready) return true;
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    };
    return vx::platform::waitUntil(readyNow, ms);
}

// Fallback without pidfds: checks the pid every few milliseconds.
bool waitEndedByPolling(pid_t pid, int ms) {
    constexpr int kStepMs = 5;
    if (!QCoreApplication::instance()) {
        int64_t deadline = ms < 0 ? -1 : vx::platform::monotonicMicros() + int64_t(ms) * 1000;
        while (!pidEnded(pid)) {
            if (deadline >= 0 && vx::platform::monotonicMicros() >= deadline) return false;
            ::usleep(kStepMs * 1000);
        }
        return true;
    }
    QTimer tick;
    // No slot is connected: the timeouts serve to wake the event loop so that the pid can be
    // checked again.
    tick.start(kStepMs);
    return vx::platform::waitUntil([pid] { return pidEnded(pid); }, ms);
}

}  // namespace

bool processStillRunningAfter(pid_t pid, int ms) {
    // To kill(), zero and negative pids mean process groups, so they are refused before any check.
    if (pid <= 0) {
        processWaitFailed(EINVAL);
        return false;
    }
#ifdef SYS_pidfd_open
    int fd = int(::syscall(SYS_pidfd_open, pid, 0));
#else
    int fd = -1;
    errno = ENOSYS;
#endif
    bool ended;
    if (fd >= 0) {
        ended = waitReadable(fd, ms);
        ::close(fd);
    } else if (errno == ESRCH) {
        ended = true;
    } else if (errno == ENOSYS) {
        ended = waitEndedByPolling(pid, ms);
    } else {
        processWaitFailed(errno);
        return false;
    }
    processWaitLine(ended ? "it ended" : "it still runs");
    return !ended;
}

// ---- Event loop, timers ------------------------------------------------------

void pumpMessages(int ms, const std::function<bool()>& terminating) {
    // Calling an empty std::function would throw, so a missing `terminating` simply counts as "not
    // yet".
    auto stop = [&terminating] { return terminating && terminating(); };
    if (ms <= 0) {
        vx::platform::pumpMessages();
        return;
    }
    vx::platform::waitUntil(stop, ms);
}

void restartTimer(QTimer* timer, bool force) {
    if (!timer) return;
    if (force || timer->isActive()) {
        timer->stop();
        timer->start();
    }
}

}  // namespace vx::shell
