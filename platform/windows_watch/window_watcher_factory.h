// Choosing the window watcher once at start-up, by what the session
// offers: its type and desktop (XDG_SESSION_TYPE, WAYLAND_DISPLAY, DISPLAY,
// XDG_CURRENT_DESKTOP) and who answers on the session bus.
#pragma once

#include "platform/windows_watch/window_watcher.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

namespace vx::platform {

struct SessionFacts {
    QString sessionType;     // XDG_SESSION_TYPE: "x11", "wayland", "tty"...
    QString waylandDisplay;  // WAYLAND_DISPLAY
    QString x11Display;      // DISPLAY
    QString currentDesktop;  // XDG_CURRENT_DESKTOP: "GNOME", "ubuntu:GNOME", "KDE"...
    bool hasSessionBus = false;
    bool gnomeShellOnBus = false;  // org.gnome.Shell has an owner
    bool kwinOnBus = false;        // org.kde.KWin has an owner
};

struct WatcherChoice {
    WindowWatcherKind kind = WindowWatcherKind::None;
    Unavailability whyNone;  // for kind None
    bool operator==(const WatcherChoice&) const = default;
};

// The decision alone. Wayland sessions use their desktop's reports (GNOME
// Shell, KWin) and nothing else: an X11 watcher there would see only the
// programs that run through Xwayland. Any other session with a DISPLAY
// (including X sessions started from a text console, whose session type
// stays "tty") is watched through X11.
WatcherChoice chooseWindowWatcher(const SessionFacts& facts);

// The environment of this process and the names owned on `bus`.
SessionFacts probeSession(const QDBusConnection& bus);

struct WindowWatcherOptions {
    // The KWin script to load; empty: the installed one.
    QString kwinScriptPath;
};

// The watcher chooseWindowWatcher(facts) names; GNOME's and KWin's ask
// their desktop over `bus` (without blocking) and wait for reports there:
// pass it to registerWindowReports() too.
std::unique_ptr<WindowWatcher> createWindowWatcher(const QDBusConnection& bus, const SessionFacts& facts,
                                                   const WindowWatcherOptions& options = {});
// The same for this session: probeSession(bus) first.
std::unique_ptr<WindowWatcher> createWindowWatcher(const QDBusConnection& bus = QDBusConnection::sessionBus());

}  // namespace vx::platform
