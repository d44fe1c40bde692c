// One configurator per user. The running instance holds an exclusive lock on
// a per-user lock file for its whole life (the kernel releases it when the
// process dies) and, once its start-up has succeeded, listens on a local
// socket that only the same user can reach. A second start finds the lock
// taken, connects to the socket and sends the show or close request.
//
// Wire format of a request: 12 bytes, three little-endian 32-bit values:
// message number, wParam, lParam (see shell_messages.h).
#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>

class QLocalServer;

namespace vx::app {

// Base name of the instance socket; the user id is appended.
inline constexpr char kInstanceName[] = "Brisca Gaming Device Semaphore";

// Where the lock file and the socket live: $XDG_RUNTIME_DIR when set and
// absolute, else the configuration folder (lock) and the temporary folder
// (socket).
QString instanceLockPath(const QString& configFolder);
QString instanceSocketName();

struct InstanceRequest {
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
};

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock. False when another process holds it (another instance
    // runs); true when taken or when the lock file cannot be used at all
    // (then this instance carries on as the only one).
    bool acquire(const QString& lockPath);
    bool held() const { return fd_ >= 0; }
    // Releases the lock and stops listening.
    void release();

    // Starts listening (the instance is now findable). Each request from a
    // peer of the same user is handed to `onRequest`; others are dropped.
    bool listen(const QString& socketName, std::function<void(const InstanceRequest&)> onRequest);
    bool listening() const;

    // Sends one request to the running instance. On success `peerPid` is the
    // process id of the instance that received it. False when no instance
    // listens, or the listener belongs to another user.
    static bool send(const QString& socketName, const InstanceRequest& request, pid_t* peerPid = nullptr,
                     int timeoutMs = 1000);

private:
    void onConnection();

    int fd_ = -1;
    QLocalServer* server_ = nullptr;
    std::function<void(const InstanceRequest&)> onRequest_;
};

// Whether a configurator instance holds the lock at `lockPath` now (for
// programs that must not drive a device alongside it).
bool instanceLockHeld(const QString& lockPath);

}  // namespace vx::app
