// Child processes with the limits a user meets and CI's root does not:
// without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH, permission bits hold
// even for root (a read-only folder is read-only, a 0200 file unreadable);
// with RLIMIT_FSIZE and SIGXFSZ ignored, a write past the limit fails with
// EFBIG as on a full disk instead of killing the writer.
#pragma once

#include <QProcess>

#include <functional>
#include <string>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx::testsupport {

struct ChildLimits {
    // Drop the capabilities that let root ignore permission bits.
    bool honourPermissions = true;
    // Largest file the child may write, in bytes; negative: no limit.
    long fileSizeLimit = -1;
};

// Applies the limits to the calling process (and, through the bounding set,
// to the programs it starts). Returns false when they could not be set.
inline bool applyChildLimits(const ChildLimits& limits) {
    bool ok = true;
    if (limits.honourPermissions) {
        // The bounding set for programs this process starts; the effective
        // and permitted sets for this process itself.
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && errno != EINVAL && geteuid() == 0) ok = false;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) == 0) {
            const unsigned mask = ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            data[0].effective &= mask;
            data[0].permitted &= mask;
            data[0].inheritable &= mask;
            if (::syscall(SYS_capset, &header, data) != 0) ok = false;
        }
    }
    if (limits.fileSizeLimit >= 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // kept across exec
        rlimit r{rlim_t(limits.fileSizeLimit), rlim_t(limits.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ok = false;
    }
    return ok;
}

// Runs `body` in a forked child with the limits; returns what it returned
// (through a pipe), or a text starting with "child:" when the child could
// not run or did not end normally.
inline std::string runLimitedChild(const ChildLimits& limits, const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "child: no pipe";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "child: no fork";
    if (pid == 0) {
        ::close(fds[0]);
        std::string out = applyChildLimits(limits) ? body() : std::string("child: limits not set");
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            result.append(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "child: ended by signal " + std::to_string(WTERMSIG(status));
    return result;
}

// Sets the limits on a program started by QProcess (applied in the child
// between fork and exec).
inline void limitProcess(QProcess& process, ChildLimits limits) {
    process.setChildProcessModifier([limits] { applyChildLimits(limits); });
}

}  // namespace vx::testsupport
