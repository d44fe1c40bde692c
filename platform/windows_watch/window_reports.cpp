/*
 * Receives window reports as D-Bus calls and passes the accepted ones to the watcher's sink.
 * registerWindowReports() attaches an adaptor to the bus object, creating that object when the
 * path is free. Every form of the call ends in report(), which checks for a sink, then the caller,
 * then the range of the pid, and turns each refusal into a D-Bus error.
 */
#include "platform/windows_watch/window_reports.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QPointer>

#include <unistd.h>

#include <cmath>

namespace vx::platform {

namespace {

// A child of the bus object, so context_ stays valid for as long as the adaptor exists. The
// watcher may be destroyed earlier when the object was registered by other code; the QPointer then
// becomes null and calls are answered with kErrorNotWatching.
class WindowReportsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.veltrax.Configurator1.Windows")
    // One method as far as callers are told; the int32 and double forms
    // below exist for KWin's scripts.
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"com.veltrax.Configurator1.Windows\">\n"
                "    <method name=\"WindowOpened\">\n"
                "      <arg name=\"pid\" type=\"u\" direction=\"in\"/>\n"
                "      <arg name=\"appId\" type=\"s\" direction=\"in\"/>\n"
                "    </method>\n"
                "  </interface>\n")
public:
    WindowReportsAdaptor(ConfiguratorBusObject& busObject, WindowWatcher& watcher)
        : QDBusAbstractAdaptor(&busObject), context_(busObject), watcher_(&watcher) {}

public slots:
    // D-Bus method names (the slot's name is the method's).
    // NOLINTBEGIN(readability-identifier-naming)
    void WindowOpened(uint pid, const QString& appId) { report(qint64(pid), appId); }
    void WindowOpened(int pid, const QString& appId) { report(pid, appId); }
    // The tests come before the cast because converting NaN or a value too large for qint64 is
    // undefined. 12.0 becomes 12; 4.5 and infinity become -1, which report() refuses as an unknown
    // process.
    void WindowOpened(double pid, const QString& appId) {
        report(std::isfinite(pid) && pid == std::floor(pid) && std::fabs(pid) < 1e12 ? qint64(pid) : -1, appId);
    }
    // NOLINTEND(readability-identifier-naming)

private:
    // The caller is given by its unique connection name, and serviceOwner() returns the same kind
    // of name, so the two can be compared directly. Both queries wait for the bus, and a failed
    // reply counts as not trusted.
    bool isTrusted(const QString& caller, const QString& trustedService) {
        QDBusConnectionInterface* bus = context_.connection().interface();
        if (!bus) return false;
        const QDBusReply<uint> uid = bus->serviceUid(caller);
        if (!uid.isValid() || uid.value() != uint(::getuid())) return false;
        const QDBusReply<QString> owner = bus->serviceOwner(trustedService);
        return owner.isValid() && owner.value() == caller;
    }

    void report(qint64 pid, const QString& appId) {
        DesktopReportSink* sink = watcher_ ? watcher_->desktopReportSink() : nullptr;
        if (!sink) {
            context_.sendErrorReply(QLatin1String(kErrorNotWatching), QStringLiteral("This session's windows are not watched through desktop reports."));
            return;
        }
        // Only the desktop process we rely on may report, and only as this
        // user: anyone else could make the devices switch profiles.
        const QString caller = context_.message().service();
        if (!isTrusted(caller, sink->trustedService())) {
            context_.sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("Only %1 of this session reports windows.").arg(sink->trustedService()));
            return;
        }
        // Checked before the narrowing below, where 4294967297 would wrap around to process 1.
        if (pid <= 0 || pid > qint64(UINT32_MAX)) {
            context_.sendErrorReply(QLatin1String(kErrorUnknownProcess), QStringLiteral("No process %1.").arg(pid));
            return;
        }
        switch (sink->acceptReport(quint32(pid), appId)) {
        // No error is sent, so Qt answers the call with its normal empty reply.
        case DesktopReportSink::Outcome::Accepted:
            return;
        case DesktopReportSink::Outcome::NotWatching:
            context_.sendErrorReply(QLatin1String(kErrorNotWatching), QStringLiteral("Automatic profile switching is off."));
            return;
        case DesktopReportSink::Outcome::UnknownProcess:
            context_.sendErrorReply(QLatin1String(kErrorUnknownProcess),
                           QStringLiteral("No process %1 whose program can be read.").arg(pid));
            return;
        }
    }

    // Qt records the current call in the bus object, not in its adaptors, so sender and error
    // replies go through this reference.
    const QDBusContext& context_;
    QPointer<WindowWatcher> watcher_;
};

}  // namespace

bool registerWindowReports(QDBusConnection& bus, WindowWatcher& watcher) {
    const QString path = QLatin1String(kConfiguratorObjectPath);
    QString error;
    if (!bus.isConnected()) {
        error = QStringLiteral("not connected to the session bus");
    } else if (QObject* existing = bus.objectRegisteredAt(path)) {
        // The configurator's object is there already: one more interface,
        // unless it has this one.
        auto* object = qobject_cast<ConfiguratorBusObject*>(existing);
        if (!object)
            error = QStringLiteral("the object path %1 is taken").arg(path);
        else if (object->findChild<WindowReportsAdaptor*>(QString(), Qt::FindDirectChildrenOnly))
            error = QStringLiteral("another watcher receives the window reports");
        else {
            // The object becomes the parent and owns the adaptor; the direct-child search above
            // relies on that to find an earlier one.
            new WindowReportsAdaptor(*object, watcher);
            return true;
        }
    } else {
        // Owned by the watcher, so the object and its adaptor go away with it.
        auto* own = new ConfiguratorBusObject(&watcher);
        new WindowReportsAdaptor(*own, watcher);
        if (bus.registerObject(path, own, QDBusConnection::ExportAdaptors)) return true;
        // Takes the adaptor along, as its child.
        delete own;
        error = bus.lastError().message();
        // A refused registration may leave no error text on the connection, so the likely cause is
        // filled in.
        if (error.isEmpty()) error = QStringLiteral("the object path %1 is taken").arg(path);
    }
    // Only failures get here, since both successes return earlier. A watcher without a sink does
    // not depend on these reports and is told nothing.
    if (DesktopReportSink* sink = watcher.desktopReportSink()) sink->reportsUnreachable(error);
    return false;
}

}  // namespace vx::platform

#include "window_reports.moc"
