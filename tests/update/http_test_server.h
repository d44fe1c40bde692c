// A small static HTTP server on 127.0.0.1 for the update tests: serves the
// files of a folder and injects faults per path (wrong status, wrong or
// missing length, extra bytes, a dropped or stalled connection, a slow
// body, a redirect). Runs on the test's event loop; nothing leaves this
// process.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

namespace vx::update::test {

struct Fault {
    enum class Kind {
        None,
        Status,              // answer `status` with a short body
        AnnounceLength,      // Content-Length `value`, the real body
        ExtraAnnounced,      // `value` extra bytes, counted in Content-Length
        ExtraStreamed,       // `value` extra bytes, no Content-Length
        DropAfter,           // the real Content-Length, `value` bytes, then the connection breaks
        Stall,               // the real Content-Length, `value` bytes, then nothing
        Slow,                // the body in `value`-byte pieces, one every `intervalMs`
        Redirect,            // 302 to `location`
    };
    Kind kind = Kind::None;
    qint64 value = 0;
    int status = 0;
    int intervalMs = 0;
    QString location;

    static Fault status_(int code) { return {Kind::Status, 0, code, 0, {}}; }
    static Fault announce(qint64 length) { return {Kind::AnnounceLength, length, 0, 0, {}}; }
    static Fault extraAnnounced(qint64 n) { return {Kind::ExtraAnnounced, n, 0, 0, {}}; }
    static Fault extraStreamed(qint64 n) { return {Kind::ExtraStreamed, n, 0, 0, {}}; }
    static Fault dropAfter(qint64 n) { return {Kind::DropAfter, n, 0, 0, {}}; }
    static Fault stall(qint64 n) { return {Kind::Stall, n, 0, 0, {}}; }
    static Fault slow(qint64 piece, int intervalMs) { return {Kind::Slow, piece, 0, intervalMs, {}}; }
    static Fault redirect(const QString& to) { return {Kind::Redirect, 0, 0, 0, to}; }
};

class HttpTestServer : public QObject {
    Q_OBJECT
public:
    explicit HttpTestServer(QString root, QObject* parent = nullptr);
    ~HttpTestServer() override;

    // Listens on 127.0.0.1 (`port` 0: a free one).
    bool listen(quint16 port = 0);
    // Stops listening and breaks every open connection.
    void close();
    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;

    // `path` as requested ("/manifest.json").
    void setFault(const QString& path, const Fault& fault) { faults_[path] = fault; }
    void clearFaults() { faults_.clear(); }
    // Every request path, in order.
    const QStringList& requests() const { return requests_; }

    // A port nothing listens on (bound once, then released).
    static quint16 unusedPort();

signals:
    void requested(const QString& path);

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const QString& path);
    void sendSlowly(QTcpSocket* socket, QByteArray body, qint64 piece, int intervalMs);

    QString root_;
    QTcpServer server_;
    quint16 port_ = 0;
    QMap<QString, Fault> faults_;
    QStringList requests_;
    QList<QPointer<QTcpSocket>> sockets_;
};

}  // namespace vx::update::test
