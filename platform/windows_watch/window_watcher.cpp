/*
 * Holds a watcher's availability and words it for the user. setUnavailability() is the one place
 * that changes the state and announces it, while the English line is built anew from the stored
 * reason and detail each time it is asked for.
 */
#include "platform/windows_watch/window_watcher.h"

namespace vx::platform {

QString describeUnavailability(const Unavailability& u) {
    QString why;
    // Each text completes the sentence begun in the return below, hence the small first letters.
    // There is no default case, so a compiler that checks switches over enums can point out a new
    // reason without a text.
    switch (u.reason) {
    case WatchUnavailable::Available:
        // Leaves before the common prefix is added, so an available watcher gives an empty line.
        return {};
    case WatchUnavailable::Checking:
        why = QStringLiteral("the desktop has not answered yet.");
        break;
    case WatchUnavailable::NoGraphicalSession:
        why = QStringLiteral("no X11 or Wayland session was found.");
        break;
    case WatchUnavailable::NoSessionBus:
        why = QStringLiteral("there is no D-Bus session bus to receive window reports on.");
        break;
    case WatchUnavailable::UnsupportedWaylandDesktop:
        why = QStringLiteral("%1 on Wayland does not tell other programs which windows open.")
                  .arg(u.detail.isEmpty() ? QStringLiteral("this desktop") : u.detail);
        break;
    case WatchUnavailable::X11ConnectionFailed:
        why = QStringLiteral("cannot connect to the X display %1.").arg(u.detail);
        break;
    case WatchUnavailable::X11ConnectionLost:
        why = QStringLiteral("the connection to the X server was lost.");
        break;
    case WatchUnavailable::GnomeShellNotAnswering:
        why = QStringLiteral("GNOME Shell does not answer on the session bus.");
        break;
    case WatchUnavailable::GnomeExtensionMissing:
        why = QStringLiteral("the GNOME Shell extension configurator@veltrax.com is not installed, or was installed "
                             "after you logged in (log out and back in, then enable it).");
        break;
    case WatchUnavailable::GnomeExtensionDisabled:
        why = QStringLiteral("the GNOME Shell extension configurator@veltrax.com is not enabled "
                             "(gnome-extensions enable configurator@veltrax.com).");
        break;
    case WatchUnavailable::GnomeExtensionFailed:
        why = QStringLiteral("the GNOME Shell extension configurator@veltrax.com did not start: %1").arg(u.detail);
        break;
    case WatchUnavailable::KWinNotAnswering:
        why = QStringLiteral("KWin does not answer on the session bus.");
        break;
    case WatchUnavailable::KWinScriptMissing:
        why = QStringLiteral("the KWin script is not installed (looked for %1).").arg(u.detail);
        break;
    case WatchUnavailable::KWinScriptFailed:
        why = QStringLiteral("KWin did not load the window script: %1").arg(u.detail);
        break;
    case WatchUnavailable::ReportsNotRegistered:
        why = QStringLiteral("the configurator could not receive window reports on the session bus: %1").arg(u.detail);
        break;
    }
    return QStringLiteral("Automatic profile switching is not available on this desktop: ") + why;
}

void WindowWatcher::setUnavailability(const Unavailability& u) {
    // Reason and detail are both compared, so repeating a state is silent, but a new reason or
    // detail emits even if the watcher stays unavailable. Receivers can therefore get false twice
    // in a row and should read the reason again.
    if (u == unavailability_) return;
    // Stored before the signal, so a directly connected slot already sees the new state.
    unavailability_ = u;
    emit availabilityChanged(isAvailable());
}

NoWindowWatcher::NoWindowWatcher(const Unavailability& why, QObject* parent) : WindowWatcher(parent) {
    // Nobody can be connected during construction, so callers must read the state instead of
    // waiting for the signal. The base starts as Available, which makes this call necessary.
    setUnavailability(why);
}

}  // namespace vx::platform
