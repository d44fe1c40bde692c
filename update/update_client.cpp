/*
 * Runs update checks and file downloads asynchronously on top of Transfer. A check fetches the
 * manifest, then its signature, verifies the raw manifest bytes, parses them and compares the
 * result with what is installed; unless a newer check replaces it, it ends in conclude(), which
 * emits checked(). Both requests share the one transfer_ slot, so each handler takes what it needs
 * and retires the finished transfer before the next one begins. generation_ separates queued calls
 * of a dropped check from those of the current one. A Download owns its own Transfer and so runs
 * independently of checks.
 */
#include "update/update_client.h"

#include "update/release_key.h"
#include "update/server_address.h"
#include "update/transfer.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QSysInfo>

namespace vx::update {

namespace {

// Stops a transfer that is no longer wanted. It may be reporting its end
// right now (this runs inside its signal), so it is deleted from the event
// loop.
void retire(std::unique_ptr<Transfer>& transfer) {
    if (!transfer) return;
    // Disconnecting comes first so that an end reported by cancel() cannot reach the client's
    // handlers, which would count it as a failed attempt.
    transfer->disconnect();
    transfer->cancel();
    // release() empties the caller's pointer at once, so a new transfer can be stored while the
    // old one still waits for its deletion.
    transfer.release()->deleteLater();
}

// How a failed transfer of the check counts.
Outcome checkOutcomeOf(Transfer::Failure failure) {
    switch (failure) {
    case Transfer::Failure::AddressRefused: return Outcome::AddressRefused;
    case Transfer::Failure::TooLarge: return Outcome::ManifestRefused;
    case Transfer::Failure::Cancelled: return Outcome::Cancelled;
    // HTTP errors, stalls and broken bodies land here too, so attemptFailed() retries them just
    // like an unreachable server.
    default: return Outcome::NoConnection;
    }
}

// How a failed transfer of a download counts.
Outcome downloadOutcomeOf(Transfer::Failure failure) {
    switch (failure) {
    case Transfer::Failure::None: return Outcome::Succeeded;
    case Transfer::Failure::AddressRefused: return Outcome::AddressRefused;
    case Transfer::Failure::Unreachable: return Outcome::NoConnection;
    case Transfer::Failure::Cancelled: return Outcome::Cancelled;
    default: return Outcome::TransferFailed;
    }
}

}  // namespace

// Describes the build, not the machine: a 32-bit arm build on a 64-bit ARM system still yields
// "armhf". A name without a mapping is returned unchanged.
QString hostArchitecture() {
    const QString cpu = QSysInfo::buildCpuArchitecture();
    if (cpu == u"x86_64") return QStringLiteral("amd64");
    if (cpu == u"arm64") return QStringLiteral("arm64");
    if (cpu == u"arm") return QStringLiteral("armhf");
    if (cpu == u"power64") return QStringLiteral("ppc64el");
    return cpu;
}

QString currentProgramVersion() {
    return QStringLiteral(VX_VERSION_TEXT);
}

PublicKey releasePublicKey() {
    auto key = PublicKey::fromRaw(QByteArray::fromBase64(kReleasePublicKeyBase64));
    // qFatal() ends the program, so the dereference below is reached only with a key.
    if (!key) qFatal("the built-in release key is not an Ed25519 public key");
    return *key;
}

QString defaultDownloadFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/Downloads");
    return folder;
}

std::vector<Offer> computeOffers(const Manifest& manifest, const QUrl& folder, const CheckOptions& options) {
    std::vector<Offer> offers;
    for (const PackageRelease& p : manifest.packages) {
        if (p.package != options.packageName || p.architecture != options.architecture) continue;
        // The comparison can come back empty; such a package is skipped, as is one of equal or
        // lower version.
        const auto newer = compareVersions(p.version, options.programVersion);
        if (!newer || *newer <= 0) continue;
        Offer o;
        o.kind = Offer::Kind::Program;
        o.model = p.package;
        o.version = p.version;
        o.installedVersion = options.programVersion;
        o.file = p.file;
        o.url = fileUrl(folder, p.file.fileName);
        offers.push_back(o);
    }
    for (const InstalledFirmware& installed : options.installed) {
        // Several connected devices may share a model, but one offer per model is enough. With two
        // devices at 210 and 200 and a release 220, the first yields the offer and its
        // installedVersion, and the second is skipped. If the first is already at 220 it adds
        // nothing, so the second is still compared.
        const bool listed = std::any_of(offers.begin(), offers.end(), [&](const Offer& o) {
            return o.kind == Offer::Kind::Firmware && o.model == installed.model;
        });
        if (listed) continue;
        for (const FirmwareRelease& f : manifest.firmware) {
            if (f.model != installed.model || f.version <= installed.version) continue;
            Offer o;
            o.kind = Offer::Kind::Firmware;
            o.model = f.model;
            o.version = firmwareVersionText(f.version);
            o.installedVersion = firmwareVersionText(installed.version);
            o.firmwareVersion = f.version;
            o.file = f.file;
            o.url = fileUrl(folder, f.file.fileName);
            offers.push_back(o);
        }
    }
    return offers;
}

// ---- Download ----------------------------------------------------------------------------------

Download::Download(QNetworkAccessManager& network, const Offer& offer, const QString& filePath,
                   std::chrono::milliseconds stallTimeout, QObject* parent)
    : QObject(parent), offer_(offer), filePath_(filePath) {
    Transfer::Request request;
    request.url = offer.url;
    // The listed size serves as both limit and exact size: one byte more breaks the limit while
    // receiving, one byte less fails the size check at the end.
    request.maxBytes = offer.file.size;
    request.expectedSize = offer.file.size;
    request.expectedSha256 = offer.file.sha256;
    request.targetFile = filePath;
    request.stallTimeout = stallTimeout;
    transfer_ = std::make_unique<Transfer>(network, request);
    connect(transfer_.get(), &Transfer::progressed, this, &Download::progressed);
    connect(transfer_.get(), &Transfer::ended, this, &Download::onEnded);
}

Download::~Download() = default;

QByteArray Download::data() const {
    // transfer_ is null after startDownload() refused the offer, hence the test here and in the
    // two methods below.
    return transfer_ ? transfer_->data() : QByteArray();
}

bool Download::isRunning() const {
    return transfer_ && transfer_->isRunning();
}

void Download::cancel() {
    if (transfer_) transfer_->cancel();
}

void Download::onEnded() {
    const Outcome outcome = downloadOutcomeOf(transfer_->failure());
    if (outcome == Outcome::Succeeded)
        emit finished(filePath_);
    else
        emit failed(outcome, transfer_->reason());
}

// ---- UpdateClient ------------------------------------------------------------------------------

UpdateClient::UpdateClient(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] {
        // checking_ stays true while waiting for a retry, so isChecking() covers the pauses as
        // well.
        if (checking_) startAttempt();
    });
}

// The manager is a child too, and ~QObject would delete it and the downloads in an order not
// chosen here, while their transfers hold a reference to it.
UpdateClient::~UpdateClient() {
    // Downloads are children; their transfers go before the network manager.
    for (Download* d : findChildren<Download*>(Qt::FindDirectChildrenOnly)) delete d;
    transfer_.reset();
}

void UpdateClient::checkForUpdates(const CheckOptions& options) {
    // Raising the number makes every call queued by an earlier check stale; each lambda below
    // compares its captured copy before acting.
    const quint64 generation = ++generation_;
    retryTimer_.stop();
    retire(transfer_);
    options_ = options;
    attempt_ = 0;
    checking_ = true;
    manifestBytes_.clear();
    folder_ = QUrl();

    // Reports an end that needs no request, from the event loop, so a caller may connect to
    // checked() after this method returns. attempt_ is still 0, so the result shows no attempts.
    auto concludeSoon = [this, generation](Outcome outcome, const QString& reason) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, outcome, reason] {
                if (generation != generation_) return;
                CheckResult r;
                r.outcome = outcome;
                r.reason = reason;
                conclude(r);
            },
            Qt::QueuedConnection);
    };

    if (options.serverAddress.trimmed().isEmpty())
        return concludeSoon(Outcome::NotConfigured, QStringLiteral("no update server is set"));
    const ServerFolder folder = serverFolder(options.serverAddress, options.channel);
    if (folder.url.isEmpty()) return concludeSoon(Outcome::AddressRefused, folder.reason);
    folder_ = folder.url;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == generation_ && checking_) startAttempt();
        },
        Qt::QueuedConnection);
}

void UpdateClient::cancelCheck() {
    if (!checking_) return;
    // Also invalidates a start that is queued but has not run yet. Unlike the other ends,
    // checked() is emitted here before the call returns.
    ++generation_;
    retryTimer_.stop();
    retire(transfer_);
    CheckResult r;
    r.outcome = Outcome::Cancelled;
    r.reason = QStringLiteral("cancelled");
    conclude(r);
}

void UpdateClient::startAttempt() {
    ++attempt_;
    manifestBytes_.clear();
    emit attemptStarted(attempt_);
    Transfer::Request request;
    request.url = fileUrl(folder_, QLatin1String(kManifestFileName));
    request.maxBytes = kMaxManifestSize;
    request.stallTimeout = stallTimeout_;
    retire(transfer_);
    transfer_ = std::make_unique<Transfer>(*network_, request);
    connect(transfer_.get(), &Transfer::ended, this, &UpdateClient::onManifestEnded);
    transfer_->start();
}

void UpdateClient::onManifestEnded() {
    if (transfer_->failure() != Transfer::Failure::None) {
        // Outcome and reason are copied first because retire() leaves transfer_ null.
        const Outcome outcome = checkOutcomeOf(transfer_->failure());
        const QString reason = transfer_->reason();
        retire(transfer_);
        return attemptFailed(outcome, reason);
    }
    // Kept byte for byte until the signature arrives, since the signature covers these exact
    // bytes.
    manifestBytes_ = transfer_->data();
    retire(transfer_);

    Transfer::Request request;
    request.url = fileUrl(folder_, QLatin1String(kSignatureFileName));
    request.maxBytes = kMaxSignatureFileSize;
    request.stallTimeout = stallTimeout_;
    transfer_ = std::make_unique<Transfer>(*network_, request);
    connect(transfer_.get(), &Transfer::ended, this, &UpdateClient::onSignatureEnded);
    transfer_->start();
}

void UpdateClient::onSignatureEnded() {
    if (transfer_->failure() != Transfer::Failure::None) {
        const Outcome outcome = checkOutcomeOf(transfer_->failure());
        const QString reason = transfer_->reason();
        retire(transfer_);
        // A retry starts again with the manifest, so manifest and signature always come from the
        // same attempt.
        return attemptFailed(outcome, reason);
    }
    const QByteArray signatureText = transfer_->data();
    retire(transfer_);

    CheckResult r;
    // Preset for the three early returns below. They go straight to conclude(): refused content is
    // not retried, only a failed connection is.
    r.outcome = Outcome::ManifestRefused;
    const auto signature = signatureFromFileText(signatureText);
    if (!signature) {
        r.reason = QStringLiteral("%1 is not a base64 Ed25519 signature").arg(QLatin1String(kSignatureFileName));
        return conclude(r);
    }
    const PublicKey key = options_.publicKey ? *options_.publicKey : releasePublicKey();
    // Must stay ahead of parseManifest(), so that no unverified content is interpreted.
    if (!key.verify(manifestBytes_, *signature)) {
        r.reason = QStringLiteral("the signature of %1 does not match the release key: it was signed with another "
                                  "key or changed after signing")
                       .arg(QLatin1String(kManifestFileName));
        return conclude(r);
    }
    ManifestParse parsed = parseManifest(manifestBytes_, options_.models, options_.channel);
    if (!parsed.manifest) {
        r.reason = QStringLiteral("%1: %2").arg(QLatin1String(kManifestFileName), parsed.reason);
        return conclude(r);
    }
    r.outcome = Outcome::Succeeded;
    // The offers are computed before the manifest is moved into the result on the next line.
    r.offers = computeOffers(*parsed.manifest, folder_, options_);
    r.manifest = std::move(parsed.manifest);
    conclude(r);
}

void UpdateClient::attemptFailed(Outcome outcome, const QString& reason) {
    // attempt_ counts from 1. With retries_ = 3, failures of attempts 1, 2 and 3 each schedule
    // another, and the fourth concludes, so the server is asked four times at most. With 0 the
    // first failure is final.
    if (outcome == Outcome::NoConnection && attempt_ <= retries_) {
        emit retryScheduled(attempt_, int(retryInterval_.count()), reason);
        retryTimer_.start(retryInterval_);
        return;
    }
    CheckResult r;
    r.outcome = outcome;
    r.reason = reason;
    conclude(r);
}

void UpdateClient::conclude(CheckResult result) {
    result.attempts = attempt_;
    result.folder = folder_;
    // The state is settled before the signal, and nothing is touched after it, so a slot of
    // checked() may start the next check directly.
    checking_ = false;
    manifestBytes_.clear();
    last_ = result;
    emit checked(result);
}

Download* UpdateClient::download(const Offer& offer, const QString& folder) {
    const QString dir = folder.isEmpty() ? defaultDownloadFolder() : folder;
    // An unsafe name is refused in startDownload() before the path is used.
    return startDownload(offer, QDir(dir).absoluteFilePath(offer.file.fileName));
}

Download* UpdateClient::fetch(const Offer& offer) {
    return startDownload(offer, QString());
}

Download* UpdateClient::startDownload(const Offer& offer, const QString& filePath) {
    auto* d = new Download(*network_, offer, filePath, stallTimeout_, this);
    Transfer* t = d->transfer_.get();
    // An offer is a plain struct that a caller could fill in by hand, so the fields the checks
    // depend on are tested again; 32 is the length of a SHA-256 in bytes.
    if (!isSafeFileName(offer.file.fileName) || offer.file.size <= 0 || offer.file.sha256.size() != 32) {
        // Only offers of a verified manifest can be downloaded.
        QMetaObject::invokeMethod(
            d, [d] { emit d->failed(Outcome::TransferFailed, QStringLiteral("not an offer of a verified manifest")); },
            Qt::QueuedConnection);
        // The transfer was never started. Without it the object reports not running, has no data
        // and ignores cancel(), while the queued failed() still arrives.
        d->transfer_.reset();
        d->filePath_.clear();
        return d;
    }
    // Queued on the transfer itself, so deleting the Download before the event loop runs also
    // drops the start.
    QMetaObject::invokeMethod(t, &Transfer::start, Qt::QueuedConnection);
    return d;
}

}  // namespace vx::update
