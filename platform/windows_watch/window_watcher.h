// Watching the desktop for programs that open a window, behind one interface
// with one implementation per kind of session: X11 (the window manager's
// client list), GNOME Shell on Wayland (our shell extension reports windows
// over the session bus), KDE Plasma on Wayland (our KWin script does the
// same), and "none", which says why automatic profile switching cannot work
// on this desktop. createWindowWatcher() (window_watcher_factory.h) picks one
// at start-up; callers ask isAvailable() instead of checking the platform.
#pragma once

#include "platform/windows_watch/process_identity.h"

#include <QObject>
#include <QString>

namespace vx::platform {

// A top-level window that opened, by the process that owns it.
struct OpenedWindow {
    quint32 pid = 0;
    // The process's executable as the kernel names it (/proc/PID/exe: an
    // absolute path with symbolic links resolved). Never empty: a window
    // whose executable cannot be read is not reported.
    QString executablePath;
    // The application id the desktop gave (GNOME: the sandboxed app id, the
    // app's desktop id or the GTK application id; KDE: the desktop file
    // name), without ".desktop"; empty on X11.
    QString appId;
    // Set when the process runs in a Flatpak or Snap sandbox.
    SandboxId sandbox;
    // The X11 window, 0 where windows are reported without one.
    quint32 x11Window = 0;
};

enum class WindowWatcherKind { None, X11, GnomeShell, KWin };

// Why a watcher cannot report windows. The profile manager shows one line
// for it: describeUnavailability() gives the English line, the language
// tables translate the reason.
enum class WatchUnavailable {
    Available,
    Checking,                  // the desktop has not answered yet
    NoGraphicalSession,        // neither an X11 nor a Wayland session
    NoSessionBus,              // Wayland, but no session bus to receive reports on
    UnsupportedWaylandDesktop, // detail: the desktop's name
    X11ConnectionFailed,       // detail: the display name
    X11ConnectionLost,
    GnomeShellNotAnswering,
    GnomeExtensionMissing,     // not installed, or installed after this login
    GnomeExtensionDisabled,
    GnomeExtensionFailed,      // detail: the shell's error text
    KWinNotAnswering,
    KWinScriptMissing,         // detail: where it was looked for
    KWinScriptFailed,          // detail: KWin's error text
    ReportsNotRegistered,      // the configurator's bus object could not be registered
};

struct Unavailability {
    WatchUnavailable reason = WatchUnavailable::Available;
    QString detail;
    bool operator==(const Unavailability&) const = default;
};

// One line of English: "Automatic profile switching is not available on
// this desktop: ..." (empty when available).
QString describeUnavailability(const Unavailability& u);

// Receives windows that the desktop itself reports over the session bus
// (GNOME Shell's extension, KWin's script); see window_reports.h.
class DesktopReportSink {
public:
    enum class Outcome { Accepted, NotWatching, UnknownProcess };
    virtual ~DesktopReportSink() = default;
    // The well-known bus name of the desktop process whose reports count
    // ("org.gnome.Shell", "org.kde.KWin"); reports from anyone else are
    // refused before they get here.
    virtual QString trustedService() const = 0;
    virtual Outcome acceptReport(quint32 pid, const QString& appId) = 0;
    // The configurator's bus object could not be registered: no report
    // will ever arrive (`error` says why).
    virtual void reportsUnreachable(const QString& error) = 0;
};

class WindowWatcher : public QObject {
    Q_OBJECT
public:
    explicit WindowWatcher(QObject* parent = nullptr) : QObject(parent) {}

    virtual WindowWatcherKind kind() const = 0;

    bool isAvailable() const { return unavailability_.reason == WatchUnavailable::Available; }
    const Unavailability& unavailability() const { return unavailability_; }
    // The English line for the profile manager; empty when available.
    QString unavailableReason() const { return describeUnavailability(unavailability_); }

    // Reports windows from now on (windows already open are not reported)
    // until stop(). Both may be called repeatedly; a watcher that is not
    // available reports nothing but keeps the wanted state.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;

    // The sink for desktop reports, for the watchers fed by the desktop
    // over the session bus; null for the others.
    virtual DesktopReportSink* desktopReportSink() { return nullptr; }

signals:
    // A top-level window opened while watching.
    void windowOpened(const vx::platform::OpenedWindow& window);
    // isAvailable() or the reason changed (a lost X connection, an
    // extension enabled...).
    void availabilityChanged(bool available);

protected:
    // Emits availabilityChanged on a change.
    void setUnavailability(const Unavailability& u);

private:
    Unavailability unavailability_;
};

// The watcher of a desktop where windows cannot be watched: never
// available, says why, reports nothing.
class NoWindowWatcher : public WindowWatcher {
    Q_OBJECT
public:
    explicit NoWindowWatcher(const Unavailability& why, QObject* parent = nullptr);
    WindowWatcherKind kind() const override { return WindowWatcherKind::None; }
    void start() override { watching_ = true; }
    void stop() override { watching_ = false; }
    bool isWatching() const override { return watching_; }

private:
    bool watching_ = false;
};

}  // namespace vx::platform

Q_DECLARE_METATYPE(vx::platform::OpenedWindow)
