// One HTTP GET of the update client (internal to this library): the
// address rule before the request and on every redirect, a byte limit
// enforced while receiving, the exact size and SHA-256 when they are known,
// and a sink that is either memory or a file written beside its target and
// renamed onto it only after every check passed.
#pragma once

#include "update/update_outcome.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace vx::update {

class Transfer : public QObject {
    Q_OBJECT
public:
    // Why a transfer ended without success, finer than Outcome: the check
    // and the download map these differently.
    enum class Failure {
        None,
        AddressRefused,   // the address or a redirect broke the address rule
        Unreachable,      // no connection to the server
        HttpError,        // the server answered, but not 200
        Stalled,          // no data for the stall time
        TooLarge,         // more bytes (announced or sent) than allowed
        SizeMismatch,     // ended with another size than expected
        HashMismatch,     // the SHA-256 differs
        Dropped,          // the connection broke during the body
        WriteFailed,      // the file could not be written
        Cancelled,        // cancel()
    };

    struct Request {
        QUrl url;
        qint64 maxBytes = 0;                   // hard limit while receiving
        std::optional<qint64> expectedSize;    // exact size when known
        QByteArray expectedSha256;             // 32 bytes when known
        QString targetFile;                    // empty: keep the bytes in memory
        std::chrono::milliseconds stallTimeout{30000};
    };

    Transfer(QNetworkAccessManager& network, Request request, QObject* parent = nullptr);
    ~Transfer() override;

    // Starts the request (once); the end is reported by ended().
    void start();
    void cancel();
    bool isRunning() const { return running_; }

    Failure failure() const { return failure_; }
    const QString& reason() const { return reason_; }
    const QByteArray& data() const { return data_; }
    qint64 received() const { return received_; }

signals:
    void progressed(qint64 received, qint64 total);
    void ended();

private:
    void onRedirected(const QUrl& url);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(Failure failure, const QString& reason);
    void finish();
    int httpStatus() const;

    QNetworkAccessManager& network_;
    Request request_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QSaveFile> file_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QByteArray data_;
    qint64 received_ = 0;
    int redirects_ = 0;
    bool running_ = false;
    bool started_ = false;
    Failure failure_ = Failure::None;
    QString reason_;
};

}  // namespace vx::update
