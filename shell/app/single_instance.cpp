/*
 * Lets one process per user win a file lock, and lets later starts pass it a short request over a
 * local socket. A start calls acquire(); the winner calls listen() afterwards, while a loser uses
 * the static send(), which needs no object. Incoming connections go through onConnection(), which
 * checks the peer's user id and decodes the request for the stored callback. The lock must come
 * before the socket, because listen() relies on it when it removes a leftover socket file.
 */
#include "shell/app/single_instance.h"

#include "shell/core/instance_lock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vx::app {

namespace {

QString runtimeDir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') return QString::fromLocal8Bit(xdg);
    return {};
}

// The uid of the process at the other end of a connected local socket.
bool peerCredentials(qintptr fd, uid_t* uid, pid_t* pid) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    if (uid) *uid = cred.uid;
    if (pid) *pid = cred.pid;
    return true;
}

}  // namespace

QString instanceLockPath(const QString& configFolder) { return vx::shell::instanceLockPath(configFolder); }

// The user id keeps users apart in the shared temporary folder: uid 1000 gives a name ending in
// "-1000".
QString instanceSocketName() {
    const QString name = QString::fromLatin1(kInstanceName) + u'-' + QString::number(getuid());
    const QString runtime = runtimeDir();
    if (!runtime.isEmpty()) return runtime + u'/' + name;
    return name;  // QLocalServer puts it into the temporary folder
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire(const QString& lockPath) {
    // Opening the file again would create a separate open file description, and flock() would then
    // refuse it because of our own lock.
    if (fd_ >= 0) return true;
    QDir().mkpath(QFileInfo(lockPath).path());
    const QByteArray path = QFile::encodeName(lockPath);
    // O_CLOEXEC keeps the descriptor out of executed programs, which would otherwise hold the lock
    // on after this process ends.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock possible: carry on as the only instance
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SingleInstance::release() {
    // The socket goes first, while the lock is still held, so closing it cannot remove the socket
    // file of a successor.
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
        fd_ = -1;
    }
}

bool SingleInstance::listen(const QString& socketName, std::function<void(const InstanceRequest&)> onRequest) {
    // Replaced even when the server already listens; open connections use the new callback too.
    onRequest_ = std::move(onRequest);
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    }
    if (server_->isListening()) return true;
    if (server_->listen(socketName)) return true;
    // A socket file left by an instance that died: we hold the lock, so no
    // other instance can be listening on it.
    QLocalServer::removeServer(socketName);
    return server_->listen(socketName);
}

bool SingleInstance::listening() const { return server_ && server_->isListening(); }

void SingleInstance::onConnection() {
    while (QLocalSocket* sock = server_->nextPendingConnection()) {
        connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
        uid_t uid = uid_t(-1);
        if (!peerCredentials(sock->socketDescriptor(), &uid, nullptr) || uid != getuid()) {
            sock->abort();
            continue;
        }
        connect(sock, &QLocalSocket::readyRead, sock, [this, sock] {
            // A request may arrive in pieces: after 5 bytes this returns and they stay buffered,
            // and the next 7 complete it.
            if (sock->bytesAvailable() < 12) return;
            const QByteArray b = sock->read(12);
            InstanceRequest r;
            r.message = qFromLittleEndian<quint32>(b.constData());
            r.wParam = qFromLittleEndian<quint32>(b.constData() + 4);
            r.lParam = qFromLittleEndian<quint32>(b.constData() + 8);
            sock->disconnectFromServer();
            if (onRequest_) onRequest_(r);
        });
    }
}

bool SingleInstance::send(const QString& socketName, const InstanceRequest& request, pid_t* peerPid, int timeoutMs) {
    QLocalSocket sock;
    sock.connectToServer(socketName);
    if (!sock.waitForConnected(timeoutMs)) return false;
    uid_t uid = uid_t(-1);
    pid_t pid = 0;
    // Checked before writing, so a listener of another user never sees the request.
    if (!peerCredentials(sock.socketDescriptor(), &uid, &pid) || uid != getuid()) {
        sock.abort();
        return false;
    }
    char b[12];
    qToLittleEndian<quint32>(request.message, b);
    qToLittleEndian<quint32>(request.wParam, b + 4);
    qToLittleEndian<quint32>(request.lParam, b + 8);
    // Waiting pushes the bytes out without an event loop. Connecting and writing each have their
    // own timeoutMs, and success doesn't mean the request was handled.
    if (sock.write(b, 12) != 12 || !sock.waitForBytesWritten(timeoutMs)) return false;
    sock.disconnectFromServer();
    if (peerPid) *peerPid = pid;
    return true;
}

bool instanceLockHeld(const QString& lockPath) { return vx::shell::instanceLockHeld(lockPath); }

}  // namespace vx::app
