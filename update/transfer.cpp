/*
 * Downloads one file over HTTP into memory or into a target file, checking address, size and
 * SHA-256 on the way. start() sends the request, and the reply's signals then drive the redirect,
 * header, body and completion handlers. The first failure recorded in failure_ wins, and each
 * ending goes through finish(), which emits ended() once. A target file is replaced only after the
 * checks have passed; on failure neither the file nor the collected data is kept.
 */
#include "update/transfer.h"

#include "update/server_address.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace vx::update {

namespace {

constexpr int kMaxRedirects = 5;

// Addresses go into messages through this, so a user name or password in them is not shown.
QString shown(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

}  // namespace

Transfer::Transfer(QNetworkAccessManager& network, Request request, QObject* parent)
    : QObject(parent), network_(network), request_(std::move(request)) {}

Transfer::~Transfer() {
    if (reply_) {
        // abort() emits finished() synchronously, so the signals are cut first; otherwise
        // onFinished() would run on an object being destroyed. A transfer destroyed while running
        // therefore emits no ended().
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    // An uncommitted QSaveFile removes its temporary file when destroyed.
}

void Transfer::start() {
    if (started_) return;
    started_ = true;
    running_ = true;

    // Early failures end through the event loop, so ended() does not fire inside start(). running_
    // stays true until then, and a cancel() in between changes nothing because fail() keeps the
    // first failure.
    auto failSoon = [this](Failure f, const QString& why) {
        failure_ = f;
        reason_ = why;
        QMetaObject::invokeMethod(this, &Transfer::finish, Qt::QueuedConnection);
    };

    const QString refusal = addressRefusal(request_.url);
    if (!refusal.isEmpty()) return failSoon(Failure::AddressRefused, refusal);

    if (!request_.targetFile.isEmpty()) {
        const QFileInfo target(request_.targetFile);
        if (!QDir().mkpath(target.absolutePath()))
            return failSoon(Failure::WriteFailed,
                            QStringLiteral("cannot create the folder %1").arg(target.absolutePath()));
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so an
        // existing file survives a failed download. Without a target file, file_ stays null and
        // the body collects in data_.
        file_ = std::make_unique<QSaveFile>(target.absoluteFilePath());
        if (!file_->open(QIODevice::WriteOnly))
            return failSoon(Failure::WriteFailed, QStringLiteral("cannot write into %1: %2")
                                                      .arg(target.absolutePath(), file_->errorString()));
    }

    QNetworkRequest req(request_.url);
    // Redirects are followed only after the address rule allowed them.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    req.setMaximumRedirectsAllowed(kMaxRedirects);
    // The bytes as stored on the server: sizes and sums are of the file,
    // not of a compressed form.
    req.setRawHeader("Accept-Encoding", "identity");
    // Neither reading from nor writing to a cache: an old stored manifest must not hide a newer
    // one on the server.
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("veltrax-update"));
    // The timeout counts time without progress, not total duration, so a slow but steady download
    // is not cut off. onFinished() reports it as Stalled.
    req.setTransferTimeout(int(request_.stallTimeout.count()));

    reply_ = network_.get(req);
    connect(reply_, &QNetworkReply::redirected, this, &Transfer::onRedirected);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &Transfer::onMetaData);
    connect(reply_, &QNetworkReply::readyRead, this, &Transfer::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &Transfer::onFinished);
}

void Transfer::cancel() {
    if (!started_) {
        // Cancelled before it began: it ends without a request.
        started_ = running_ = true;
        // started_ and running_ were both set just above: finish() returns at once unless running_
        // is true, and started_ makes a later start() do nothing. ended() is emitted here before
        // cancel() returns.
        failure_ = Failure::Cancelled;
        reason_ = QStringLiteral("cancelled");
        finish();
        return;
    }
    if (!running_) return;
    fail(Failure::Cancelled, QStringLiteral("cancelled"));
}

// 0 stands for no HTTP response yet, and also for no reply, which is the case again once finish()
// has let go of it.
int Transfer::httpStatus() const {
    return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

void Transfer::onRedirected(const QUrl& url) {
    if (!running_) return;
    // Qt holds the redirect back until redirectAllowed() is emitted, so a refused address is not
    // contacted. Each hop is checked, which stops an https server from leading to plain http on
    // another host.
    const QString refusal = addressRefusal(url);
    if (!refusal.isEmpty()) {
        fail(Failure::AddressRefused, QStringLiteral("redirect from %1 refused: %2").arg(shown(request_.url), refusal));
        return;
    }
    // The count goes up before the comparison, so five redirects pass and the sixth is refused.
    if (++redirects_ > kMaxRedirects) {
        fail(Failure::AddressRefused, QStringLiteral("too many redirects from %1").arg(shown(request_.url)));
        return;
    }
    emit reply_->redirectAllowed();
}

void Transfer::onMetaData() {
    // A wrong length is caught from the headers, before the body is downloaded. Other statuses are
    // left to onFinished(), since their length describes an error page; a missing length leaves
    // the checks to the byte counts.
    if (!running_ || !reply_ || httpStatus() != 200) return;
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid()) return;
    const qint64 announced = length.toLongLong();
    if (request_.expectedSize && announced != *request_.expectedSize) {
        fail(Failure::SizeMismatch, QStringLiteral("%1: the server announces %2 bytes, the manifest lists %3")
                                        .arg(shown(request_.url))
                                        .arg(announced)
                                        .arg(*request_.expectedSize));
    } else if (announced > request_.maxBytes) {
        fail(Failure::TooLarge,
             QStringLiteral("%1: the server announces %2 bytes, more than the %3 allowed")
                 .arg(shown(request_.url))
                 .arg(announced)
                 .arg(request_.maxBytes));
    }
}

void Transfer::onReadyRead() {
    if (!running_ || !reply_) return;
    if (httpStatus() != 200) {
        reply_->readAll();  // an error page or a redirect body: not the file
        return;
    }
    const QByteArray chunk = reply_->readAll();
    if (chunk.isEmpty()) return;
    // Checked before anything is stored: with a limit of 1024 and 1000 bytes received, a chunk of
    // 30 is refused whole. This holds even when the server announced no length or a false one.
    if (received_ + chunk.size() > request_.maxBytes) {
        fail(Failure::TooLarge, request_.expectedSize
                                    ? QStringLiteral("%1: the server sent more than the %2 bytes the manifest lists")
                                          .arg(shown(request_.url))
                                          .arg(request_.maxBytes)
                                    : QStringLiteral("%1: the server sent more than %2 bytes")
                                          .arg(shown(request_.url))
                                          .arg(request_.maxBytes));
        return;
    }
    received_ += chunk.size();
    // The sum is built from the same chunks that are stored, so the file need not be read again at
    // the end.
    hash_.addData(chunk);
    if (file_) {
        if (file_->write(chunk) != chunk.size()) {
            fail(Failure::WriteFailed, QStringLiteral("cannot write %1: %2").arg(file_->fileName(), file_->errorString()));
            return;
        }
    } else {
        data_.append(chunk);
    }
    // Listeners get the manifest's size if there is one, else the announced length, else -1 for
    // unknown.
    qint64 total = request_.expectedSize.value_or(-1);
    if (total < 0) {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) total = length.toLongLong();
    }
    emit progressed(received_, total);
}

void Transfer::onFinished() {
    if (!running_ || !reply_) return;
    if (failure_ == Failure::None) {
        // Whatever is still buffered belongs to the body.
        if (reply_->bytesAvailable() > 0) onReadyRead();
    }
    // Read again because the onReadyRead() call above may have failed the transfer, for instance
    // by passing the limit; in that case finish() has already run and reply_ is null.
    if (failure_ == Failure::None) {
        const int status = httpStatus();
        const QNetworkReply::NetworkError error = reply_->error();
        const QString where = shown(request_.url);
        if (error != QNetworkReply::NoError || status != 200) {
            using E = QNetworkReply::NetworkError;
            // The status is looked at first because Qt also reports answers such as 404 as network
            // errors, and the server's own status says more.
            if (status != 0 && status != 200) {
                failure_ = Failure::HttpError;
                reason_ = QStringLiteral("%1: the server answered %2 %3")
                              .arg(where)
                              .arg(status)
                              .arg(reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
            } else if (error == E::OperationCanceledError) {
                // fail() records its failure before calling abort(), so a cancelled reply that
                // arrives here without one is put down to the stall timeout. A timeout of 1500 ms
                // reads "1.5 s".
                failure_ = Failure::Stalled;
                reason_ = QStringLiteral("%1: no data for %2 s").arg(where).arg(request_.stallTimeout.count() / 1000.0);
            } else if (error == E::TooManyRedirectsError || error == E::InsecureRedirectError) {
                failure_ = Failure::AddressRefused;
                reason_ = QStringLiteral("%1: %2").arg(where, reply_->errorString());
            } else if (status == 200 || received_ > 0) {
                failure_ = Failure::Dropped;
                reason_ = QStringLiteral("%1: the transfer broke off after %2 bytes (%3)")
                              .arg(where)
                              .arg(received_)
                              .arg(reply_->errorString());
            } else {
                // No status and no bytes: the server gave no answer, unlike Dropped, where a 200
                // had begun.
                failure_ = Failure::Unreachable;
                reason_ = QStringLiteral("%1: %2").arg(where, reply_->errorString());
            }
        } else if (request_.expectedSize && received_ != *request_.expectedSize) {
            // Size is compared before the sum, so a short file is reported with its byte counts
            // rather than as a hash mismatch.
            failure_ = Failure::SizeMismatch;
            reason_ = QStringLiteral("%1: received %2 bytes, the manifest lists %3")
                          .arg(where)
                          .arg(received_)
                          .arg(*request_.expectedSize);
        } else if (!request_.expectedSha256.isEmpty() && hash_.result() != request_.expectedSha256) {
            failure_ = Failure::HashMismatch;
            reason_ = QStringLiteral("%1: the SHA-256 of the received file differs from the manifest's").arg(where);
        } else if (file_ && !file_->commit()) {
            // commit() is the last condition in the chain, so it runs only once status, size and
            // sum have passed, and its failure is still reported like the others.
            failure_ = Failure::WriteFailed;
            reason_ = QStringLiteral("cannot write %1: %2").arg(file_->fileName(), file_->errorString());
        }
    }
    finish();
}

void Transfer::fail(Failure failure, const QString& reason) {
    // Only the first failure counts, so the abort it triggers cannot replace the real reason with
    // a later one.
    if (!running_ || failure_ != Failure::None) return;
    failure_ = failure;
    reason_ = reason;
    // abort() reports finished() at once; onFinished() then ends the
    // transfer with this failure.
    if (reply_ && reply_->isRunning())
        reply_->abort();
    else
        finish();
}

void Transfer::finish() {
    // Makes a second call harmless: when onReadyRead() fails inside onFinished(), finish() is
    // reached twice, but ended() is emitted once.
    if (!running_) return;
    running_ = false;
    if (failure_ != Failure::None) {
        if (file_) file_->cancelWriting();
        file_.reset();  // removes the temporary file
        data_.clear();
    }
    if (reply_) {
        reply_->disconnect(this);
        // finish() can run inside one of the reply's own signals, so the reply is deleted later
        // from the event loop, not here.
        reply_->deleteLater();
        reply_ = nullptr;
    }
    // Comes last, so a slot sees the final failure, reason and data.
    emit ended();
}

}  // namespace vx::update
