// The configurator's session-bus object that receives window reports from
// the desktop (our GNOME Shell extension, our KWin script):
//
//   bus name     com.veltrax.Configurator   (the configurator's application id)
//   object path  /com/veltrax/Configurator
//   interface    com.veltrax.Configurator1.Windows
//   method       WindowOpened(u pid, s appId)
//
// A call is accepted only from the current owner of the watcher's trusted
// name (org.gnome.Shell, org.kde.KWin) running as this user; a pid that
// names no process is refused. Refusals are D-Bus errors (the desktop side
// ignores them); an accepted report becomes WindowWatcher::windowOpened.
// KWin's scripts pass a JavaScript number, which arrives as an int32 or a
// double rather than a uint32: those forms are accepted too.
#pragma once

#include "platform/windows_watch/window_watcher.h"

#include <QDBusContext>
#include <QObject>

class QDBusConnection;

namespace vx::platform {

inline constexpr char kConfiguratorBusName[] = "com.veltrax.Configurator";
inline constexpr char kConfiguratorObjectPath[] = "/com/veltrax/Configurator";
inline constexpr char kWindowReportsInterface[] = "com.veltrax.Configurator1.Windows";

// Errors of WindowOpened besides org.freedesktop.DBus.Error.AccessDenied.
inline constexpr char kErrorNotWatching[] = "com.veltrax.Configurator1.Error.NotWatching";
inline constexpr char kErrorUnknownProcess[] = "com.veltrax.Configurator1.Error.UnknownProcess";

// The configurator's object on the session bus: each interface is an
// adaptor (QDBusAbstractAdaptor) of it, and an adaptor learns who called
// from the object's QDBusContext (Qt keeps the call's context there).
// Register it with QDBusConnection::ExportAdaptors.
class ConfiguratorBusObject : public QObject, public QDBusContext {
    Q_OBJECT
public:
    using QObject::QObject;
};

// Puts the Windows interface on the configurator's object at
// kConfiguratorObjectPath of `bus`, feeding `watcher`. When a
// ConfiguratorBusObject is registered there already, the interface joins
// it; otherwise one owned by the watcher is registered there, and the
// configurator's other interfaces join it as adaptors of
// bus.objectRegisteredAt(kConfiguratorObjectPath). The bus name is the
// caller's to request. When the bus is not connected or the path is taken
// (by another kind of object, or one that has the interface already),
// the watcher, if it waits for desktop reports, becomes unavailable with
// the reason, and false comes back.
bool registerWindowReports(QDBusConnection& bus, WindowWatcher& watcher);

}  // namespace vx::platform
