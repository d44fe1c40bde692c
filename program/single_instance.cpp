/*
 * Keeps one copy of a program running per user and carries short requests to that copy. The path
 * functions choose the lock file and the socket, preferring XDG_RUNTIME_DIR. A starting copy calls
 * acquire first and listen after it, since listen may remove a leftover socket file and relies on
 * the lock for that. A later copy uses the static send, whose 12 bytes onConnection reads, decodes
 * and emits as requestReceived; both ends compare the peer's uid with their own before any request
 * passes.
 */
#include "program/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace vx::program {

namespace {

// A request on the wire: 12 bytes, three little-endian 32-bit values: the
// request code, its argument and a fixed key. Anything else is dropped.
constexpr quint32 kCodeClose = 0x46F;
constexpr quint32 kCodeShow = 0x471;
constexpr quint32 kArgumentPlain = 0x4F52;
constexpr quint32 kArgumentDeleteConfiguration = 0x4F44;
constexpr quint32 kKey = 0x5678ABCD;
constexpr qint64 kRequestSize = 12;

// Close, for example, becomes 6F 04 00 00, 52 4F 00 00, CD AB 78 56. The byte order is fixed here
// and in decode, not taken from the host.
QByteArray encode(InstanceRequest r) {
    quint32 code = kCodeShow, argument = kArgumentPlain;
    if (r != InstanceRequest::Show) code = kCodeClose;
    if (r == InstanceRequest::CloseAndDeleteConfiguration) argument = kArgumentDeleteConfiguration;
    QByteArray b(kRequestSize, '\0');
    qToLittleEndian<quint32>(code, b.data());
    qToLittleEndian<quint32>(argument, b.data() + 4);
    qToLittleEndian<quint32>(kKey, b.data() + 8);
    return b;
}

// Accepts just the three code and argument pairs that encode produces; Show combined with the
// delete argument, for instance, gives nullopt.
std::optional<InstanceRequest> decode(const QByteArray& b) {
    if (b.size() != kRequestSize) return std::nullopt;
    const quint32 code = qFromLittleEndian<quint32>(b.constData());
    const quint32 argument = qFromLittleEndian<quint32>(b.constData() + 4);
    const quint32 key = qFromLittleEndian<quint32>(b.constData() + 8);
    if (key != kKey) return std::nullopt;
    if (code == kCodeShow && argument == kArgumentPlain) return InstanceRequest::Show;
    if (code == kCodeClose && argument == kArgumentPlain) return InstanceRequest::Close;
    if (code == kCodeClose && argument == kArgumentDeleteConfiguration)
        return InstanceRequest::CloseAndDeleteConfiguration;
    return std::nullopt;
}

// Empty when the variable is unset or not an absolute path, which sends the callers to their
// fallback folders.
QString runtimeDir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') return QString::fromLocal8Bit(xdg);
    return {};
}

// The uid (and pid) of the process at the other end of a connected local
// socket.
bool peerCredentials(qintptr fd, uid_t* uid, pid_t* pid) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // The kernel fills in these credentials, so they do not depend on anything the peer writes to
    // the socket.
    if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    if (uid) *uid = cred.uid;
    if (pid) *pid = cred.pid;
    return true;
}

}  // namespace

QString instanceLockPath(const QString& name, const QString& fallbackFolder) {
    const QString runtime = runtimeDir();
    if (!runtime.isEmpty()) return runtime + u'/' + name + QStringLiteral(".lock");
    QString folder = fallbackFolder.isEmpty() ? QDir::tempPath() : fallbackFolder;
    // With or without a trailing slash on the folder the result is the same: "/tmp" and "/tmp/"
    // both give "/tmp/.<name>.lock".
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder + u'.' + name + QStringLiteral(".lock");
}

QString privateSocketFolder(const QString& tempFolder) {
    // A shared temporary folder lets anyone create a name first; the
    // sockets live in a folder of our own instead, made 0700 and checked:
    // a folder (not a link) that this user owns and nobody else can enter.
    const QByteArray folder =
        QFile::encodeName((tempFolder.isEmpty() ? QDir::tempPath() : tempFolder) + QStringLiteral("/veltrax-") +
                          QString::number(getuid()));
    // EEXIST is no failure here, since the folder normally remains from an earlier run; the checks
    // below decide whether it can be used.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
    // A folder with looser rights is tightened, not refused as in privateLockFolder: mode 0755
    // leaves 055 after the mask, so chmod runs. The owner must be checked before this, because
    // chmod follows links and works on the owner's own folders.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.constData(), 0700) != 0) return {};
    return QFile::decodeName(folder);
}

QString instanceSocketName(const QString& name) {
    const QString socket = name + u'-' + QString::number(getuid());
    const QString runtime = runtimeDir();
    if (!runtime.isEmpty()) return runtime + u'/' + socket;
    const QString folder = privateSocketFolder(QString());
    // No safe folder: no socket (the lock still keeps one copy running).
    if (folder.isEmpty()) return {};
    return folder + u'/' + socket;
}

QString configuratorLockPath(const QString& configFolder) {
    return instanceLockPath(QStringLiteral("veltrax-configurator"), configFolder);
}

QString configuratorSocketName() { return instanceSocketName(QString::fromLatin1(kConfiguratorInstanceName)); }

bool instanceLockHeld(const QString& lockPath) { return vx::platform::FileLock::heldByAnyone(lockPath); }

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire(const QString& lockPath) {
    // No lock possible (Unusable): carry on as the only copy.
    return lock_.acquire(lockPath) != vx::platform::FileLock::Result::HeldElsewhere;
}

// The server goes before the lock. In the other order a new copy could take the lock and find this
// one still listening on the socket. Clearing the pointer lets listen() build a new server later,
// and makes a second release() skip this part.
void SingleInstance::release() {
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    lock_.release();
}

bool SingleInstance::listen(const QString& socketName) {
    if (socketName.isEmpty()) return false;
    if (!server_) {
        server_ = new QLocalServer(this);
        // Access options take effect when the socket is created, so they are set before listen().
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    }
    // A server that already listens keeps its first socket, even when called with another name.
    if (server_->isListening()) return true;
    if (server_->listen(socketName)) return true;
    // A socket file left by a copy that died: we hold the lock, so no other
    // copy can be listening on it.
    QLocalServer::removeServer(socketName);
    return server_->listen(socketName);
}

bool SingleInstance::listening() const { return server_ && server_->isListening(); }

void SingleInstance::onConnection() {
    // Several connections may be waiting by the time the signal is handled, so the queue is
    // emptied until it returns null.
    while (QLocalSocket* sock = server_->nextPendingConnection()) {
        // Connected before the peer is checked, so that a refused socket is deleted too once
        // abort() disconnects it. Otherwise it would stay until the server, its parent, is
        // deleted.
        connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
        uid_t uid = uid_t(-1);
        if (!peerCredentials(sock->socketDescriptor(), &uid, nullptr) || uid != getuid()) {
            sock->abort();
            continue;
        }
        connect(sock, &QLocalSocket::readyRead, sock, [this, sock] {
            // The bytes may come in pieces; fewer than 12 stay in the buffer until the next
            // readyRead.
            if (sock->bytesAvailable() < kRequestSize) return;
            const std::optional<InstanceRequest> r = decode(sock->read(kRequestSize));
            sock->disconnectFromServer();
            if (r) emit requestReceived(*r);
        });
    }
}

// Works with blocking waits and needs no running event loop. The timeout applies to connecting and
// again to writing, so a call can take about twice timeoutMs. True means that the bytes were
// written, not that the request was carried out.
bool SingleInstance::send(const QString& socketName, InstanceRequest request, pid_t* peerPid, int timeoutMs) {
    QLocalSocket sock;
    sock.connectToServer(socketName);
    if (!sock.waitForConnected(timeoutMs)) return false;
    uid_t uid = uid_t(-1);
    pid_t pid = 0;
    if (!peerCredentials(sock.socketDescriptor(), &uid, &pid) || uid != getuid()) {
        sock.abort();
        return false;
    }
    const QByteArray b = encode(request);
    if (sock.write(b) != kRequestSize || !sock.waitForBytesWritten(timeoutMs)) return false;
    sock.disconnectFromServer();
    // Set on success alone; on failure the caller's value is left as it was.
    if (peerPid) *peerPid = pid;
    return true;
}

}  // namespace vx::program
