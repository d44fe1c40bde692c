// A private D-Bus session bus for one test: its own dbus-daemon, so that
// fake desktops can own org.gnome.Shell or org.kde.KWin without touching
// the developer's session. Connections are QDBusConnections with names of
// their own (each name is a separate client of the bus).
#pragma once

#include "tests/platform/windows_watch/child_process.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

class PrivateBus {
public:
    PrivateBus() {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (exe.isEmpty()) return;
        endWithTest(daemon_);
        daemon_.setProgram(exe);
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--print-address")});
        daemon_.start();
        if (!daemon_.waitForStarted(30000)) return;
        QByteArray out;
        while (!out.contains('\n') && daemon_.state() == QProcess::Running && daemon_.waitForReadyRead(30000))
            out += daemon_.readAllStandardOutput();
        address_ = QString::fromUtf8(out.trimmed());
    }
    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(10000)) {
                daemon_.kill();
                daemon_.waitForFinished(10000);
            }
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }

    // A new client of the bus.
    QDBusConnection connect(const QString& role) {
        const QString name = QStringLiteral("vx-test-%1-%2").arg(role).arg(++count_);
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
    int count_ = 0;
};
