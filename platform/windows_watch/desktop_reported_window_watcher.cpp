/*
 * Reports newly opened windows on desktops where a component inside the desktop sends the reports.
 * The base class turns a reported process id and application id into windowOpened and holds the
 * availability state. The GNOME class derives that state from the shell's account of its
 * extension, the KWin class from loading and starting a script. Both start their D-Bus calls in
 * the constructor and get the answers later through callbacks that end in setDesktopState.
 */
#include "platform/windows_watch/desktop_reported_window_watcher.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <cmath>

namespace vx::platform {

namespace {

// In milliseconds. A call without a reply ends as an error after this time, so the callback still
// runs and the state does not stay at Checking.
constexpr int kCallTimeoutMs = 10000;

// GNOME Shell's extension states (the same numbers from GNOME 3.x to 46;
// 2 is called DISABLED or INACTIVE).
constexpr int kExtensionEnabled = 1;
constexpr int kExtensionError = 3;
constexpr int kExtensionOutOfDate = 4;
constexpr int kExtensionUninstalled = 99;

const QString kShellPath = QStringLiteral("/org/gnome/Shell");
const QString kExtensionsInterface = QStringLiteral("org.gnome.Shell.Extensions");
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");

// Separates a service that is absent or silent from one that answered with an error of its own,
// whose message is worth showing.
bool isNotAnswering(const QDBusError& e) {
    switch (e.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
        return true;
    default:
        return false;
    }
}

// Calls `method` and hands the finished call to `done` (on this thread,
// unless `context` went away).
void callAsync(const QDBusConnection& bus, const QDBusMessage& message, QObject* context,
               std::function<void(const QDBusPendingCall&)> done) {
    // The watcher is a child of `context` and dies with it, so a callback that captured `this`
    // does not run after the object is gone.
    auto* w = new QDBusPendingCallWatcher(bus.asyncCall(message, kCallTimeoutMs), context);
    QObject::connect(w, &QDBusPendingCallWatcher::finished, context, [w, done = std::move(done)] {
        // Deletion waits for the event loop because this code runs inside the watcher's own
        // signal, and `done` still reads from it.
        w->deleteLater();
        done(*w);
    });
}

}  // namespace

// ---------------------------------------------------------------------------

DesktopReportedWindowWatcher::DesktopReportedWindowWatcher(const QDBusConnection& bus, QObject* parent)
    : WindowWatcher(parent), bus_(bus) {}

// Runs from the report to the signal in one go: directly connected slots have finished by the time
// Accepted is returned. The other two outcomes emit nothing.
DesktopReportSink::Outcome DesktopReportedWindowWatcher::acceptReport(quint32 pid, const QString& appId) {
    if (!watching_) return Outcome::NotWatching;
    const QString id = normalizeAppId(appId);
    // The normalised id serves both for the lookup and for the emitted window, so the two cannot
    // differ. Without an identity there is no path or sandbox to fill in, and the report is turned
    // down.
    auto identity = readProcessIdentity(pid, id);
    if (!identity) return Outcome::UnknownProcess;
    OpenedWindow window;
    window.pid = pid;
    window.executablePath = identity->executablePath;
    window.appId = id;
    window.sandbox = identity->sandbox;
    emit windowOpened(window);
    return Outcome::Accepted;
}

void DesktopReportedWindowWatcher::reportsUnreachable(const QString& error) {
    // A non-empty unreachable_ doubles as the flag that setDesktopState tests, so an empty error
    // needs a substitute text.
    unreachable_ = error.isEmpty() ? QStringLiteral("unknown error") : error;
    setUnavailability({WatchUnavailable::ReportsNotRegistered, unreachable_});
}

void DesktopReportedWindowWatcher::setDesktopState(const Unavailability& u) {
    // If reports cannot arrive at all, the state of the extension or script makes no difference;
    // without this check a later Available would hide the registration failure.
    if (!unreachable_.isEmpty()) return;
    setUnavailability(u);
}

// ---------------------------------------------------------------------------

GnomeShellWindowWatcher::GnomeShellWindowWatcher(const QDBusConnection& bus, QObject* parent)
    : DesktopReportedWindowWatcher(bus, parent) {
    setDesktopState({WatchUnavailable::Checking, {}});
    const QString service = QString::fromLatin1(kShellService);
    // GNOME 3.36 and later announce the whole state; older shells (and
    // later ones, for compatibility) the short form.
    bus_.connect(service, kShellPath, kExtensionsInterface, QStringLiteral("ExtensionStateChanged"), this,
                 SLOT(extensionStateChanged(QString, QVariantMap)));
    bus_.connect(service, kShellPath, kExtensionsInterface, QStringLiteral("ExtensionStatusChanged"), this,
                 SLOT(extensionStatusChanged(QString, int, QString)));
    auto* shell = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(shell, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // An empty new owner means the shell left the bus. A new owner is a shell that
                // started or was replaced, whose extension state has to be asked for again.
                if (newOwner.isEmpty())
                    setDesktopState({WatchUnavailable::GnomeShellNotAnswering, {}});
                else
                    refreshExtensionState();
            });
    // Asked last, once the signals and the owner watcher are connected, so that a change during
    // the query is not missed.
    refreshExtensionState();
}

// Asks the shell for the extension's full record. An error of whatever kind counts as the shell
// not answering; a reply goes to applyExtensionInfo, as the long signal does.
void GnomeShellWindowWatcher::refreshExtensionState() {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kShellService), kShellPath,
                                                    kExtensionsInterface, QStringLiteral("GetExtensionInfo"));
    m << QString::fromLatin1(kExtensionUuid);
    callAsync(bus_, m, this, [this](const QDBusPendingCall& call) {
        QDBusPendingReply<QVariantMap> reply(call);
        if (reply.isError())
            setDesktopState({WatchUnavailable::GnomeShellNotAnswering, {}});
        else
            applyExtensionInfo(reply.value());
    });
}

void GnomeShellWindowWatcher::extensionStateChanged(const QString& uuid, const QVariantMap& info) {
    // The shell sends this signal for other extensions as well.
    if (uuid == QLatin1String(kExtensionUuid)) applyExtensionInfo(info);
}

void GnomeShellWindowWatcher::extensionStatusChanged(const QString& uuid, int, const QString&) {
    // The short form's state and error arguments are left unused; asking for the full record keeps
    // applyExtensionInfo the one place that interprets states.
    if (uuid == QLatin1String(kExtensionUuid)) refreshExtensionState();
}

void GnomeShellWindowWatcher::applyExtensionInfo(const QVariantMap& info) {
    // An unknown extension comes back as an empty dictionary.
    if (info.isEmpty()) {
        setDesktopState({WatchUnavailable::GnomeExtensionMissing, {}});
        return;
    }
    const int state = int(std::lround(info.value(QStringLiteral("state")).toDouble()));
    switch (state) {
    case kExtensionEnabled:
        setDesktopState({WatchUnavailable::Available, {}});
        break;
    case kExtensionError:
        setDesktopState({WatchUnavailable::GnomeExtensionFailed, info.value(QStringLiteral("error")).toString()});
        break;
    case kExtensionOutOfDate:
        setDesktopState({WatchUnavailable::GnomeExtensionFailed,
                         QStringLiteral("it is not made for this version of GNOME Shell.")});
        break;
    case kExtensionUninstalled:
        // Gives the same result as the empty dictionary above: there is no extension to enable.
        setDesktopState({WatchUnavailable::GnomeExtensionMissing, {}});
        break;
    // Covers state 2 and any number not listed above, so an unfamiliar state is never taken for a
    // working extension.
    default:
        setDesktopState({WatchUnavailable::GnomeExtensionDisabled, {}});
        break;
    }
}

// ---------------------------------------------------------------------------

KWinWindowWatcher::KWinWindowWatcher(const QDBusConnection& bus, const QString& scriptPath, QObject* parent)
    : DesktopReportedWindowWatcher(bus, parent), scriptPath_(scriptPath) {
    // Returns before the service watcher exists and before any call is made, so this object does
    // not pick up a script installed later. The detail text names the missing file or, without a
    // path, the place where it belongs.
    if (scriptPath_.isEmpty() || !QFileInfo(scriptPath_).isFile()) {
        setDesktopState({WatchUnavailable::KWinScriptMissing,
                         scriptPath_.isEmpty()
                             ? QStringLiteral("kwin/scripts/%1 in the data folders").arg(QLatin1String(kScriptPackageId))
                             : scriptPath_});
        return;
    }
    setDesktopState({WatchUnavailable::Checking, {}});
    // A KWin that starts again (an X11 session's window manager replaced)
    // has forgotten the script.
    auto* kwin = new QDBusServiceWatcher(QString::fromLatin1(kKWinService), bus_,
                                         QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(kwin, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) {
                    setDesktopState({WatchUnavailable::KWinNotAnswering, {}});
                } else {
                    // Back to Checking until the new chain of calls ends, since the result from
                    // the previous KWin no longer holds.
                    setDesktopState({WatchUnavailable::Checking, {}});
                    loadScript();
                }
            });
    loadScript();
}

// Returns an empty string when the script is found in neither place; passed to the constructor,
// that leads to KWinScriptMissing.
QString KWinWindowWatcher::installedScriptPath() {
    const QString relative =
        QStringLiteral("kwin/scripts/%1/contents/code/main.js").arg(QLatin1String(kScriptPackageId));
    QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative);
    // applicationDirPath needs an application object, so the second search is skipped without one.
    if (path.isEmpty() && QCoreApplication::instance()) {
        // Installed under a prefix the data folders do not name: <prefix>/bin/../share.
        QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/") + relative);
        // The canonical path drops the detour and resolves links: /opt/x/bin/../share/kwin becomes
        // /opt/x/share/kwin.
        if (QFileInfo(besideProgram).isFile()) path = QFileInfo(besideProgram).canonicalFilePath();
    }
    return path;
}

// Unloads, loads and starts the script in a chain, sending each call from the callback of the one
// before, so KWin gets them in this order. Available is set only after start has succeeded; the
// function itself returns at once.
void KWinWindowWatcher::loadScript() {
    // Copied into the callbacks, because they run after this function has returned and its locals
    // are gone.
    auto scripting = [this](const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kKWinService), kScriptingPath,
                                                        kScriptingInterface, method);
        m.setArguments(args);
        return m;
    };
    const QString name = QString::fromLatin1(kScriptLoadName);
    // Unload first: a configurator that ran before (perhaps an older
    // version) left its script loaded. KWin refuses a second script of the
    // same name.
    callAsync(bus_, scripting(QStringLiteral("unloadScript"), {name}), this,
              [this, scripting, name](const QDBusPendingCall& unload) {
                  // Only a silent KWin stops the chain here. Another unload error is passed over,
                  // since loading may still work and reports its own failure.
                  if (unload.isError() && isNotAnswering(unload.error())) {
                      scriptCallFailed(unload.error());
                      return;
                  }
                  callAsync(bus_, scripting(QStringLiteral("loadScript"), {scriptPath_, name}), this,
                            [this, scripting](const QDBusPendingCall& load) {
                                // Only a D-Bus error ends the chain; the returned script number is
                                // not read.
                                if (load.isError()) {
                                    scriptCallFailed(load.error());
                                    return;
                                }
                                // -1: a script of that name is loaded (the
                                // unload had not finished); it is ours.
                                // start() runs every loaded script.
                                callAsync(bus_, scripting(QStringLiteral("start"), {}), this,
                                          [this](const QDBusPendingCall& start) {
                                              if (start.isError())
                                                  scriptCallFailed(start.error());
                                              else
                                                  setDesktopState({WatchUnavailable::Available, {}});
                                          });
                            });
              });
}

// Sorts a failed call into one of two states: ServiceUnknown becomes KWinNotAnswering without
// detail, while AccessDenied becomes KWinScriptFailed with the error's message.
void KWinWindowWatcher::scriptCallFailed(const QDBusError& error) {
    if (isNotAnswering(error))
        setDesktopState({WatchUnavailable::KWinNotAnswering, {}});
    else
        setDesktopState({WatchUnavailable::KWinScriptFailed, error.message()});
}

}  // namespace vx::platform
