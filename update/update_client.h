// The update check and the downloads, for the update window and for
// `veltraxctl update`.
//
//   UpdateClient client;
//   CheckOptions options;
//   options.serverAddress = readServerAddress(configFolder + "config_main.ini");
//   options.models = firmwareModelsOf(devices);
//   options.installed = installedFirmwareOf(devices);
//   connect(&client, &UpdateClient::checked, [&](const CheckResult& r) { ... r.offers ... });
//   client.checkForUpdates(options);
//
//   Download* d = client.download(offer, folder);   // folder "" = the XDG download folder
//   connect(d, &Download::progressed, ...);          // received, total
//   connect(d, &Download::finished, ...);            // the verified file's path
//   connect(d, &Download::failed, ...);              // outcome, reason; no file left
//
// The check fetches "manifest.json" and "manifest.json.sig" from the
// channel folder, verifies the signature with the release key before it
// reads anything else, parses the manifest strictly and offers what is
// newer than the program and the connected devices. When the server cannot
// be reached it tries again (3 retries, 10 s apart), waiting on a timer.
// With no server address set it contacts nothing.
//
// A download succeeds only when the size and SHA-256 match the signed
// manifest. It is written to a temporary file in the target folder
// (created when missing) and renamed onto its name only after the checks,
// so a failed or cancelled download leaves no file behind and never
// replaces an existing one.
//
// Everything runs on the thread of the client (the UI thread); signals are
// emitted from its event loop, never from inside the call that started the
// work.
#pragma once

#include "update/device_firmware.h"
#include "update/manifest.h"
#include "update/signature.h"
#include "update/update_outcome.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace vx::update {

class Transfer;

// The program's own package names: the normal one and the one of the demo
// build.
constexpr const char* kPackageName = "veltrax";
constexpr const char* kDemoPackageName = "veltrax-demo";

// The Debian architecture this program was built for ("amd64", "arm64", ...).
QString hostArchitecture();
// The program's own version ("1.0.0").
QString currentProgramVersion();

struct CheckOptions {
    QString serverAddress;                 // base address; empty: nothing is contacted
    Channel channel = Channel::Stable;     // Beta: the folder "<base>/beta/"
    std::optional<PublicKey> publicKey;    // the key the manifest must be signed with; default the release key
    std::vector<FirmwareModel> models;     // the device models this program knows
    std::vector<InstalledFirmware> installed;  // the connected devices, in registry order
    QString programVersion = currentProgramVersion();
    QString packageName = kPackageName;    // kDemoPackageName in demo mode
    QString architecture = hostArchitecture();
};

// One item the window offers: the configurator package or a device's firmware.
struct Offer {
    enum class Kind { Program, Firmware };
    Kind kind = Kind::Firmware;
    QString model;                // firmware: the device model; program: the package name
    QString version;              // as shown: "2.20", "1.2.0"
    QString installedVersion;     // as shown
    quint16 firmwareVersion = 0;  // firmware: the number (the device compares it)
    ReleaseFile file;             // name, size, SHA-256, notes
    QUrl url;
};

struct CheckResult {
    Outcome outcome = Outcome::NoConnection;
    QString reason;               // why, for every outcome but Succeeded
    int attempts = 0;             // requests for the manifest made
    QUrl folder;                  // the channel folder asked
    std::optional<Manifest> manifest;
    std::vector<Offer> offers;    // the program first, then firmware in the order of `installed`
};

// What a verified manifest offers: the package of this program's name and
// architecture when its version is newer than the program's, and for each
// installed firmware the model's firmware when its version is higher.
std::vector<Offer> computeOffers(const Manifest& manifest, const QUrl& folder, const CheckOptions& options);

// The built-in release key (release_key.h).
PublicKey releasePublicKey();

// The user's download folder (XDG), where downloads go unless a folder is chosen.
QString defaultDownloadFolder();

class Download : public QObject {
    Q_OBJECT
public:
    ~Download() override;

    const Offer& offer() const { return offer_; }
    // The file the download writes (empty for UpdateClient::fetch()).
    QString filePath() const { return filePath_; }
    // UpdateClient::fetch(): the verified bytes once finished.
    QByteArray data() const;
    bool isRunning() const;
    // Ends the download with Outcome::Cancelled; nothing is kept.
    void cancel();

signals:
    // `total` is the size the manifest lists.
    void progressed(qint64 received, qint64 total);
    // The size and SHA-256 matched; `filePath` is empty for fetch().
    void finished(const QString& filePath);
    void failed(vx::update::Outcome outcome, const QString& reason);

private:
    friend class UpdateClient;
    Download(QNetworkAccessManager& network, const Offer& offer, const QString& filePath,
             std::chrono::milliseconds stallTimeout, QObject* parent);
    void onEnded();

    Offer offer_;
    QString filePath_;
    std::unique_ptr<Transfer> transfer_;
};

class UpdateClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckRetries = 3;
    static constexpr std::chrono::milliseconds kRetryInterval{10000};
    static constexpr std::chrono::milliseconds kStallTimeout{30000};

    explicit UpdateClient(QObject* parent = nullptr);
    ~UpdateClient() override;

    // For tests: the wait between tries, their number, and how long a
    // transfer may go without data.
    void setRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }
    void setRetryCount(int retries) { retries_ = retries; }
    void setStallTimeout(std::chrono::milliseconds timeout) { stallTimeout_ = timeout; }

    // Starts a check; a running one is dropped without a result. Ends with
    // checked(), also when nothing was contacted.
    void checkForUpdates(const CheckOptions& options);
    // Ends a running check (or its wait for a retry) with Outcome::Cancelled.
    void cancelCheck();
    bool isChecking() const { return checking_; }
    // The result of the last finished check.
    const CheckResult& lastResult() const { return last_; }

    // Downloads an offered file into `folder` (empty: defaultDownloadFolder()),
    // created when missing. Starts from the event loop, so connect first.
    // The client owns the object; delete it (deleteLater) once it ended.
    Download* download(const Offer& offer, const QString& folder = {});
    // The same into memory (firmware flashed straight after the download).
    Download* fetch(const Offer& offer);

signals:
    // A try begins (1 for the first).
    void attemptStarted(int attempt);
    // The server could not be reached; retry `retry` (1..3) follows after
    // `intervalMs` milliseconds.
    void retryScheduled(int retry, int intervalMs, const QString& reason);
    void checked(const vx::update::CheckResult& result);

private:
    void startAttempt();
    void onManifestEnded();
    void onSignatureEnded();
    void attemptFailed(Outcome outcome, const QString& reason);
    void conclude(CheckResult result);
    Download* startDownload(const Offer& offer, const QString& filePath);

    QNetworkAccessManager* network_;
    QTimer retryTimer_;
    std::chrono::milliseconds retryInterval_ = kRetryInterval;
    std::chrono::milliseconds stallTimeout_ = kStallTimeout;
    int retries_ = kCheckRetries;

    CheckOptions options_;
    QUrl folder_;
    bool checking_ = false;
    int attempt_ = 0;
    quint64 generation_ = 0;
    std::unique_ptr<Transfer> transfer_;
    QByteArray manifestBytes_;
    CheckResult last_;
};

}  // namespace vx::update

Q_DECLARE_METATYPE(vx::update::CheckResult)
