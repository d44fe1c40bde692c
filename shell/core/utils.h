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
// wait. Each outcome writes one debug line ("OrbWindow_IsProcessExist---
// return WAIT_OBJECT_0" and so on). Uses a pidfd, so the wait wakes the
// moment the process ends; only where pidfds are unavailable does it fall
// back to checking the pid every few milliseconds.
bool orbWindowIsProcessExist(pid_t pid, int ms);

// Lets a window message through a privilege filter. This platform has no
// such filter: always false, nothing changes.
bool allowMessage(unsigned message, bool allow);

// Processes events and sleeps in the event loop until `ms` have passed or
// `terminating` (when given) returns true.
void pumpMessages(int ms, const std::function<bool()>& terminating = {});

// Windows virtual-key numbers the programs ask about.
enum VirtualKey : int {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
};
// Answers "is this key or mouse button down now" for KeyIsDown. The GUI
// layer installs one that reads the toolkit's button and modifier state.
// That state is logical (the desktop's swap of the primary and secondary
// mouse buttons is already applied), so VK_LBUTTON is always the primary
// button and no exchange is needed here.
using KeyStateProvider = std::function<bool(int virtualKey)>;
void setKeyStateProvider(KeyStateProvider provider);
// Whether the key or mouse button is down now; false without a provider.
bool keyIsDown(int virtualKey);

// When `force` is set or the timer runs: stop and start it, so that its
// interval starts again.
void restartTimer(QTimer* timer, bool force);

// Folder of the running program file, UTF-8, ending in '/'.
std::string programFolder();

// Size in bytes of an open file, its position restored; -1 for none.
long long fileSize(std::FILE* file);
long long fileSize(const QFileDevice* file);

}  // namespace vx::shell
