// Stand-ins for the desktop processes on a private bus: GNOME Shell's
// extension service (org.gnome.Shell /org/gnome/Shell
// org.gnome.Shell.Extensions) and KWin's scripting interface (org.kde.KWin
// /Scripting org.kde.kwin.Scripting). Each owns its desktop's bus name on
// its own connection, so its calls come from the trusted name's owner, as
// the real shell's and KWin's do.
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class FakeGnomeShell : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.Extensions")
public:
    explicit FakeGnomeShell(QDBusConnection bus) : bus_(bus) {}
    bool publish() {
        return bus_.registerObject(QStringLiteral("/org/gnome/Shell"), this, QDBusConnection::ExportAllSlots |
                                                                              QDBusConnection::ExportAllSignals) &&
               bus_.interface()->registerService(QStringLiteral("org.gnome.Shell")).isValid();
    }
    QDBusConnection& bus() { return bus_; }

    // What GetExtensionInfo answers for configurator@veltrax.com.
    QVariantMap info;
    QStringList asked;

    // The shell's announcement of a new state.
    void announce(const QVariantMap& newInfo) {
        info = newInfo;
        emit ExtensionStateChanged(QStringLiteral("configurator@veltrax.com"), newInfo);
    }

    // The shell's D-Bus names.
    // NOLINTBEGIN(readability-identifier-naming)
public slots:
    QVariantMap GetExtensionInfo(const QString& uuid) {
        asked << uuid;
        return uuid == QLatin1String("configurator@veltrax.com") ? info : QVariantMap();
    }

signals:
    void ExtensionStateChanged(const QString& uuid, const QVariantMap& info);
    // NOLINTEND(readability-identifier-naming)

private:
    QDBusConnection bus_;
};

class FakeKWinScripting : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
public:
    explicit FakeKWinScripting(QDBusConnection bus) : bus_(bus) {}
    bool publish() {
        return bus_.registerObject(QStringLiteral("/Scripting"), this, QDBusConnection::ExportAllSlots) &&
               bus_.interface()->registerService(QStringLiteral("org.kde.KWin")).isValid();
    }
    QDBusConnection& bus() { return bus_; }

    QStringList calls;
    // When set, loadScript answers with this error message.
    QString loadError;

public slots:
    bool unloadScript(const QString& name) {
        calls << QStringLiteral("unloadScript(%1)").arg(name);
        return false;
    }
    int loadScript(const QString& path, const QString& name) {
        calls << QStringLiteral("loadScript(%1, %2)").arg(path, name);
        if (!loadError.isEmpty()) {
            sendErrorReply(QStringLiteral("org.kde.kwin.Scripting.FileError"), loadError);
            return 0;
        }
        return 0;
    }
    void start() { calls << QStringLiteral("start()"); }

private:
    QDBusConnection bus_;
};
