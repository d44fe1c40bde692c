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

// The version text of a program file. Empty or the running program: the
// suite's version (set in one place by the build). Any other file: empty
// (Linux executables carry no version resource).
QString fileVersionText(const std::string& file = {});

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

// "1.05" for 0x0105, "12.34" for 0x1234, "0.A3" for 0x00A3: the top digit
// only when it is not 0, then digit, ".", two digits.
QString versionDigits(uint16_t version);

// One value for FormatText.
using FormatArg = std::variant<long long, unsigned long long, double, QString>;

// printf-style formatting that cannot go wrong with a bad format: each
// conversion takes the next value given; a conversion without a value left
// is copied as written; a value of another kind is converted (a number for
// %s, text for %d is inserted as it is); "%n" is never honoured (it writes
// nothing and takes nothing); widths and precisions are limited to 1024.
QString formatTextV(const QString& format, const std::vector<FormatArg>& args);

template <class... Args>
QString formatText(const QString& format, const Args&... args) {
    std::vector<FormatArg> list;
    list.reserve(sizeof...(Args));
    auto add = [&list](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, bool>)
            list.emplace_back(static_cast<long long>(a));
        else if constexpr (std::is_floating_point_v<T>)
            list.emplace_back(static_cast<double>(a));
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            list.emplace_back(static_cast<long long>(a));
        else if constexpr (std::is_integral_v<T>)
            list.emplace_back(static_cast<unsigned long long>(a));
        else if constexpr (std::is_enum_v<T>)
            list.emplace_back(static_cast<long long>(a));
        else if constexpr (std::is_same_v<T, std::string>)
            list.emplace_back(QString::fromStdString(a));
        else if constexpr (std::is_same_v<T, std::u16string>)
            list.emplace_back(QString::fromStdU16String(a));
        else
            list.emplace_back(QString(a));
    };
    (add(args), ...);
    (void)add;  // unused when there are no values
    return formatTextV(format, list);
}

// Every "&" doubled; a text that is exactly "-" becomes "-&" (so that a
// menu does not take it for a separator).
QString escapeMenuCaption(const QString& text);

// When `force` is set or the timer runs: stop and start it, so that its
// interval starts again.
void restartTimer(QTimer* timer, bool force);

// Folder of the running program file, UTF-8, ending in '/'.
std::string programFolder();

// Size in bytes of an open file, its position restored; -1 for none.
long long fileSize(std::FILE* file);
long long fileSize(const QFileDevice* file);

}  // namespace vx::shell
