// One running copy per user of a program. The running copy holds an
// exclusive flock on a per-user lock file for its whole life (the kernel
// releases it when the process dies, so a crash leaves nothing stale) and
// listens on a local socket that only the same user can reach; the peer of
// every connection is checked with SO_PEERCRED both ways. A second start
// finds the lock taken, sends the running copy a request (show itself,
// close) and ends.
//
// Every program of the suite uses this: the configurator (show and close
// requests), keyflash and mouseflash (show), and veltraxctl, which only asks
// whether a configurator holds its lock.
#pragma once

#include "platform/file_lock.h"

#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalServer;

namespace vx::program {

// What a second start asks of the running copy.
enum class InstanceRequest {
    Show,                           // bring the window to the front
    Close,                          // end the program
    CloseAndDeleteConfiguration,    // end it and delete its configuration files
};

// The lock file of the program instance `name` ("veltrax-configurator"):
// "$XDG_RUNTIME_DIR/<name>.lock" when XDG_RUNTIME_DIR is set and absolute
// (one lock per user session), else ".<name>.lock" in `fallbackFolder`.
QString instanceLockPath(const QString& name, const QString& fallbackFolder);
// The socket of the program instance `name`: "<name>-<uid>" in
// $XDG_RUNTIME_DIR when set, else in privateSocketFolder(). Empty when
// there is no safe place for it.
QString instanceSocketName(const QString& name);
// "<temp>/veltrax-<uid>" (temp: `tempFolder`, empty for the system's
// temporary folder), created 0700 when missing; empty when it is not a
// folder of this user's (a link, another owner) or cannot be made private.
QString privateSocketFolder(const QString& tempFolder);

// The configurator's instance name (its socket is named after it) and its
// lock and socket (the lock falls back to its configuration folder).
inline constexpr char kConfiguratorInstanceName[] = "Brisca Gaming Device Semaphore";
QString configuratorLockPath(const QString& configFolder);
QString configuratorSocketName();

// Whether some process holds the lock at `lockPath` now. False when the file
// does not exist or cannot be opened.
bool instanceLockHeld(const QString& lockPath);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock. False when another process holds it (another copy
    // runs); true when taken or when the lock file cannot be used at all
    // (then this copy carries on as the only one).
    bool acquire(const QString& lockPath);
    bool held() const { return lock_.held(); }
    // Releases the lock and stops listening.
    void release();

    // Starts listening (this copy is now findable). Each request of a peer
    // of the same user is emitted as requestReceived; others are dropped.
    bool listen(const QString& socketName);
    bool listening() const;

    // Sends one request to the running copy. On success `peerPid` is the
    // process id of the copy that received it. False when no copy listens,
    // or the listener belongs to another user.
    static bool send(const QString& socketName, InstanceRequest request, pid_t* peerPid = nullptr,
                     int timeoutMs = 1000);

signals:
    // Emitted from the event loop, after the sender's connection was read.
    void requestReceived(vx::program::InstanceRequest request);

private:
    void onConnection();

    vx::platform::FileLock lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace vx::program
