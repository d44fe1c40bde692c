// Watchers fed by the desktop itself: on Wayland only the compositor knows
// which windows open, so a piece of ours inside it (a GNOME Shell extension,
// a KWin script) calls the configurator's WindowOpened method on the session
// bus for each new window. The configurator's bus object (window_reports.h)
// checks who called and hands the report to acceptReport().
#pragma once

#include "platform/windows_watch/window_watcher.h"

#include <QDBusConnection>

namespace vx::platform {

class DesktopReportedWindowWatcher : public WindowWatcher, public DesktopReportSink {
    Q_OBJECT
public:
    void start() override { watching_ = true; }
    void stop() override { watching_ = false; }
    bool isWatching() const override { return watching_; }
    DesktopReportSink* desktopReportSink() override { return this; }

    Outcome acceptReport(quint32 pid, const QString& appId) override;
    void reportsUnreachable(const QString& error) override;

protected:
    DesktopReportedWindowWatcher(const QDBusConnection& bus, QObject* parent);
    // Sets the desktop's own state, unless reports cannot arrive at all.
    void setDesktopState(const Unavailability& u);

    QDBusConnection bus_;

private:
    bool watching_ = false;
    QString unreachable_;
};

// GNOME Shell: the extension configurator@veltrax.com reports windows; the
// watcher is available while the shell says the extension is enabled, and
// follows the shell's extension-state signals.
class GnomeShellWindowWatcher : public DesktopReportedWindowWatcher {
    Q_OBJECT
public:
    static constexpr char kExtensionUuid[] = "configurator@veltrax.com";
    static constexpr char kShellService[] = "org.gnome.Shell";

    // Asks the shell for the extension's state at once (without blocking).
    explicit GnomeShellWindowWatcher(const QDBusConnection& bus, QObject* parent = nullptr);
    WindowWatcherKind kind() const override { return WindowWatcherKind::GnomeShell; }
    QString trustedService() const override { return QString::fromLatin1(kShellService); }

    // Asks again; the answer arrives later through availabilityChanged.
    void refreshExtensionState();

private slots:
    void extensionStateChanged(const QString& uuid, const QVariantMap& info);
    void extensionStatusChanged(const QString& uuid, int state, const QString& error);

private:
    void applyExtensionInfo(const QVariantMap& info);
};

// KDE Plasma: the configurator loads our KWin script through KWin's
// scripting interface (org.kde.KWin /Scripting); the watcher is available
// once KWin took it.
class KWinWindowWatcher : public DesktopReportedWindowWatcher {
    Q_OBJECT
public:
    static constexpr char kKWinService[] = "org.kde.KWin";
    // The installed package's id (share/kwin/scripts/<id>/).
    static constexpr char kScriptPackageId[] = "veltrax-window-reports";
    // The name the configurator loads the script under. KWin unloads a
    // script loaded under an installed package's id whenever it rereads its
    // configuration and finds that package not enabled, so this one differs.
    static constexpr char kScriptLoadName[] = "veltrax-window-reports-configurator";

    // Loads the script at `scriptPath` into KWin at once (without
    // blocking); an empty or missing path leaves the watcher unavailable.
    KWinWindowWatcher(const QDBusConnection& bus, const QString& scriptPath, QObject* parent = nullptr);
    WindowWatcherKind kind() const override { return WindowWatcherKind::KWin; }
    QString trustedService() const override { return QString::fromLatin1(kKWinService); }

    // The installed script's main file, or empty when none is installed.
    static QString installedScriptPath();

private:
    void loadScript();
    void scriptCallFailed(const QDBusError& error);

    QString scriptPath_;
};

}  // namespace vx::platform
