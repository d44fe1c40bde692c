// What a process id stands for: its executable and, for programs that run
// in a Flatpak or Snap sandbox, the application's id. The parsers are pure
// functions; readProcessIdentity() reads them from /proc (or a fake tree in
// tests).
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vx::platform {

enum class SandboxKind { None, Flatpak, Snap };

// A sandboxed application: Flatpak app id ("org.example.Game") or Snap name
// ("game").
struct SandboxId {
    SandboxKind kind = SandboxKind::None;
    QString id;
    bool isValid() const { return kind != SandboxKind::None && !id.isEmpty(); }
    bool operator==(const SandboxId&) const = default;
};

// The [Application] name of a Flatpak sandbox's /.flatpak-info.
QString flatpakAppIdFromInfo(const QByteArray& flatpakInfo);
// The sandbox named by a process's /proc/PID/cgroup: a systemd scope
// "app-flatpak-<id>-<n>.scope" or "snap.<name>.<app>...scope".
SandboxId sandboxFromCgroup(const QByteArray& cgroupFile);
// A program inside a snap runs from /snap/<name>/<revision>/...
SandboxId sandboxFromExecutable(const QString& executablePath);
// The sandbox a bound program path stands for: Flatpak's exported launchers
// (<installation>/exports/bin/<id>) and installed files
// (<installation>/app/<id>/...), Snap's launchers (/snap/bin/<name> and
// /snap/bin/<name>.<app>) and files (/snap/<name>/...).
SandboxId sandboxOfProgramPath(const QString& path);
// The programs that start sandboxes (bwrap, flatpak, snap, snap-confine,
// snap-exec and the rest of snapd's helpers): a window whose process is one
// of them can only be told apart by its application id.
bool isSandboxLauncher(const QString& executablePath);
// The sandbox a launcher of that name starts.
SandboxKind launcherSandboxKind(const QString& executablePath);
// An application id as desktops report it, without a ".desktop" suffix and
// surrounding blanks; GNOME's stand-in ids for windows of no known
// application ("window:42") become empty.
QString normalizeAppId(const QString& appId);

struct ProcessIdentity {
    QString executablePath;
    SandboxId sandbox;
};

// Reads /proc/<pid> below `procRoot`. Nothing when the process does not
// exist or its executable cannot be read (another user's process, a
// kernel thread, a process that just ended). `reportedAppId` (normalized)
// names the sandbox when the process is a sandbox launcher and nothing else
// does.
std::optional<ProcessIdentity> readProcessIdentity(quint32 pid, const QString& reportedAppId = {},
                                                   const QString& procRoot = QStringLiteral("/proc"));

}  // namespace vx::platform
