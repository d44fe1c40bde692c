/*
 * Picks the way to learn of newly opened windows in a session and builds the matching watcher.
 * Environment and session bus are read into a SessionFacts, a decision without side effects turns
 * those into a kind or a reason for having none, and the factory constructs the object. The
 * decision reads nothing but its argument, so it can be run on made-up facts. Where nothing can
 * watch, the caller still gets an object: a NoWindowWatcher carrying the reason.
 */
#include "platform/windows_watch/window_watcher_factory.h"

#include "platform/windows_watch/desktop_reported_window_watcher.h"
#ifdef VX_HAVE_XCB
#include "platform/windows_watch/x11_window_watcher.h"
#endif

#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace vx::platform {

namespace {

// The variable is a colon-separated list and whole entries are compared: "ubuntu:GNOME" matches
// "GNOME", but "GNOME-Classic" does not, which is why the caller asks for that name separately.
bool hasDesktop(const QString& currentDesktop, QLatin1String name) {
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString& n : names)
        if (n.trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

WatcherChoice chooseWindowWatcher(const SessionFacts& f) {
    const QString type = f.sessionType.trimmed().toLower();
    // A stated type of "x11" or "wayland" settles it; WAYLAND_DISPLAY decides only for other
    // values. An empty or "tty" type with WAYLAND_DISPLAY set therefore counts as Wayland.
    const bool isWayland = type == QLatin1String("wayland") || (type != QLatin1String("x11") && !f.waylandDisplay.isEmpty());
    if (isWayland) {
        if (!f.hasSessionBus) return {WindowWatcherKind::None, {WatchUnavailable::NoSessionBus, {}}};
        const bool isGnome = hasDesktop(f.currentDesktop, QLatin1String("GNOME")) ||
                             hasDesktop(f.currentDesktop, QLatin1String("GNOME-Classic"));
        const bool isKde = hasDesktop(f.currentDesktop, QLatin1String("KDE"));
        // The desktop's own name outranks the bus: a KDE session goes on to KWin even if
        // org.gnome.Shell has an owner, while a desktop naming neither takes whichever answers,
        // GNOME Shell first.
        if (isGnome || (!isKde && f.gnomeShellOnBus)) {
            if (f.gnomeShellOnBus) return {WindowWatcherKind::GnomeShell, {}};
            return {WindowWatcherKind::None, {WatchUnavailable::GnomeShellNotAnswering, {}}};
        }
        if (isKde || f.kwinOnBus) {
            if (f.kwinOnBus) return {WindowWatcherKind::KWin, {}};
            return {WindowWatcherKind::None, {WatchUnavailable::KWinNotAnswering, {}}};
        }
        // Only the first entry is kept for the message, so "sway:wlroots" is reported as "sway".
        return {WindowWatcherKind::None,
                {WatchUnavailable::UnsupportedWaylandDesktop, f.currentDesktop.section(u':', 0, 0).trimmed()}};
    }
    if (!f.x11Display.isEmpty()) return {WindowWatcherKind::X11, {}};
    return {WindowWatcherKind::None, {WatchUnavailable::NoGraphicalSession, {}}};
}

SessionFacts probeSession(const QDBusConnection& bus) {
    SessionFacts f;
    f.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    f.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    f.x11Display = qEnvironmentVariable("DISPLAY");
    f.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // Without a usable bus the two name flags keep their false defaults.
    f.hasSessionBus = bus.isConnected() && bus.interface();
    if (f.hasSessionBus) {
        QDBusConnectionInterface* names = bus.interface();
        const QDBusReply<bool> shell = names->isServiceRegistered(QStringLiteral("org.gnome.Shell"));
        const QDBusReply<bool> kwin = names->isServiceRegistered(QStringLiteral("org.kde.KWin"));
        // A failed query counts as a name without an owner.
        f.gnomeShellOnBus = shell.isValid() && shell.value();
        f.kwinOnBus = kwin.isValid() && kwin.value();
    }
    return f;
}

std::unique_ptr<WindowWatcher> createWindowWatcher(const QDBusConnection& bus, const SessionFacts& facts,
                                                   const WindowWatcherOptions& options) {
    const WatcherChoice choice = chooseWindowWatcher(facts);
    switch (choice.kind) {
    case WindowWatcherKind::X11:
#ifdef VX_HAVE_XCB
        return std::make_unique<X11WindowWatcher>(facts.x11Display.toLocal8Bit());
#else
        return std::make_unique<NoWindowWatcher>(
            Unavailability{WatchUnavailable::X11ConnectionFailed, facts.x11Display + QStringLiteral(" (built without X11 support)")});
#endif
    case WindowWatcherKind::GnomeShell:
        return std::make_unique<GnomeShellWindowWatcher>(bus);
    case WindowWatcherKind::KWin:
        return std::make_unique<KWinWindowWatcher>(
            bus, options.kwinScriptPath.isEmpty() ? KWinWindowWatcher::installedScriptPath() : options.kwinScriptPath);
    case WindowWatcherKind::None:
        break;
    }
    return std::make_unique<NoWindowWatcher>(choice.whyNone);
}

std::unique_ptr<WindowWatcher> createWindowWatcher(const QDBusConnection& bus) {
    return createWindowWatcher(bus, probeSession(bus));
}

}  // namespace vx::platform
