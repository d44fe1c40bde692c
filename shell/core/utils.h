// Small process, file-version, timer and text utilities of the programs.
// Free functions without state, Qt Core only.
#pragma once

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <variant>
#include <vector>

class QFileDevice;
class QTimer;

namespace vx::shell {

// Waits at most `ms` for process `pid` to end, keeping the event loop
// running. True exactly when the wait timed out (the process still runs);
// false for pid <= 0, a process that ended or does not exist, or a failed
// wait. Each outcome writes one debug line. Uses a pidfd, so the wait wakes the
// moment the process ends; only where pidfds are unavailable does it fall
// back to checking the pid every few milliseconds.
bool processStillRunningAfter(pid_t pid, int ms);

// Processes events and sleeps in the event loop until `ms` have passed or
// `terminating` (when given) returns true.
void pumpMessages(int ms, const std::function<bool()>& terminating = {});

// When `force` is set or the timer runs: stop and start it, so that its
// interval starts again.
void restartTimer(QTimer* timer, bool force);

// Folder of the running program file, UTF-8, ending in '/'.
std::string programFolder();

// Size in bytes of an open file, its position restored; -1 for none.
long long fileSize(std::FILE* file);
long long fileSize(const QFileDevice* file);

}  // namespace vx::shell
