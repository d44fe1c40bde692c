/*
 * Answers one request per connection with a file from the root folder, or with the fault set for
 * its path. Incoming bytes gather on the socket until the header is complete; then the path is
 * recorded, announced by signal and answered. Progress is kept in the socket's dynamic properties
 * "buffer" and "answered", while faults and the request list belong to the server. All of it is
 * driven by signals, so a test must keep its event loop running.
 */
#include "tests/update/http_test_server.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace vx::update::test {

namespace {

// Without a length the header is left out and the client can tell the end of the body only by the
// connection closing. Lines in extra must bring their own "\r\n", because the blank line that ends
// the head follows directly.
QByteArray head(int status, const char* reason, std::optional<qint64> length, const QByteArray& extra = {}) {
    QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    if (length) h += "Content-Length: " + QByteArray::number(*length) + "\r\n";
    h += "Content-Type: application/octet-stream\r\nConnection: close\r\n" + extra + "\r\n";
    return h;
}

}  // namespace

HttpTestServer::HttpTestServer(QString root, QObject* parent) : QObject(parent), root_(std::move(root)) {
    connect(&server_, &QTcpServer::newConnection, this, &HttpTestServer::onConnection);
}

HttpTestServer::~HttpTestServer() {
    close();
}

bool HttpTestServer::listen(quint16 port) {
    if (!server_.listen(QHostAddress::LocalHost, port)) return false;
    port_ = server_.serverPort();
    return true;
}

void HttpTestServer::close() {
    server_.close();
    // Entries are QPointers, so sockets already deleted after a disconnect read as null and are
    // skipped.
    for (const auto& s : sockets_)
        if (s) {
            s->abort();
            s->deleteLater();
        }
    sockets_.clear();
}

QString HttpTestServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port_);
}

quint16 HttpTestServer::unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void HttpTestServer::onConnection() {
    // One signal may stand for several waiting connections, so the queue is drained. Sockets start
    // as children of server_ and move to this object.
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        sockets_ << s;
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void HttpTestServer::onReadable(QTcpSocket* socket) {
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // A request can arrive in pieces: "GET /a HT" has no blank line yet, so it is stored and the
    // next call appends to it.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    // Set before the signal and the answer, so later bytes are discarded and cannot cause a second
    // response.
    socket->setProperty("answered", true);
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() >= 2 ? QUrl::fromPercentEncoding(requestLine[1]) : QString();
    requests_ << path;
    // Emitted before respond() looks up the fault, so a directly connected slot can still set one
    // for this very request.
    emit requested(path);
    respond(socket, path);
}

void HttpTestServer::respond(QTcpSocket* socket, const QString& path) {
    const Fault fault = faults_.value(path);
    // disconnectFromHost() closes only after the pending bytes are written, so the answer is not
    // cut off.
    auto finish = [socket] { socket->disconnectFromHost(); };

    // Status and redirect faults are handled before the file is opened and work for paths that
    // have no file; the other kinds need an existing file or end in the 404 below.
    if (fault.kind == Fault::Kind::Status) {
        const QByteArray body = "fault " + QByteArray::number(fault.status) + '\n';
        socket->write(head(fault.status, "Fault", body.size()) + body);
        return finish();
    }
    if (fault.kind == Fault::Kind::Redirect) {
        socket->write(head(302, "Found", 0, "Location: " + fault.location.toUtf8() + "\r\n"));
        return finish();
    }

    QByteArray body;
    const QString relative = path.startsWith(u'/') ? path.mid(1) : path;
    QFile file(QDir(root_).filePath(relative));
    if (relative.contains(QStringLiteral("..")) || relative.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        const QByteArray text = "not found\n";
        socket->write(head(404, "Not Found", text.size()) + text);
        return finish();
    }
    body = file.readAll();

    switch (fault.kind) {
    case Fault::Kind::AnnounceLength:
        socket->write(head(200, "OK", fault.value) + body);
        return finish();
    case Fault::Kind::ExtraAnnounced:
        socket->write(head(200, "OK", body.size() + fault.value) + body + QByteArray(fault.value, 'x'));
        return finish();
    case Fault::Kind::ExtraStreamed:
        socket->write(head(200, "OK", std::nullopt) + body + QByteArray(fault.value, 'x'));
        return finish();
    case Fault::Kind::DropAfter:
        // The connection ends before the announced length.
        socket->write(head(200, "OK", body.size()) + body.left(fault.value));
        return finish();
    case Fault::Kind::Stall:
        socket->write(head(200, "OK", body.size()) + body.left(fault.value));
        return;  // nothing more, the connection stays open
    case Fault::Kind::Slow:
        socket->write(head(200, "OK", body.size()));
        sendSlowly(socket, body, fault.value, fault.intervalMs);
        return;
    default:
        socket->write(head(200, "OK", body.size()) + body);
        return finish();
    }
}

void HttpTestServer::sendSlowly(QTcpSocket* socket, QByteArray body, qint64 piece, int intervalMs) {
    // Owned by the socket, so the timer dies with it when the client leaves. The offset is shared
    // because the lambda holds copies. For 10 bytes in pieces of 4, the ticks write 4, 4 and 2
    // bytes, and the fourth one closes the connection.
    auto* timer = new QTimer(socket);
    timer->setInterval(intervalMs);
    auto offset = std::make_shared<qint64>(0);
    connect(timer, &QTimer::timeout, socket, [=] {
        if (*offset >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid(*offset, piece));
        *offset += piece;
    });
    timer->start();
}

}  // namespace vx::update::test
