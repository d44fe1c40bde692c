// The update check and the downloads against a local HTTP server serving a
// temporary folder.
#include "tests/update/http_test_server.h"
#include "tests/update/update_test_support.h"
#include "update/server_address.h"
#include "update/update_client.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace vx::update {
namespace {

using test::Fault;
using test::folderEntries;
using test::HttpTestServer;
using test::keyboardFirmwareName;
using test::mouseFirmwareName;
using test::publish;
using test::readFile;
using test::runCheck;
using test::someBytes;
using test::testKey;
using test::writeFile;
using test::writeReleaseFile;

class UpdateClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(served_.isValid());
        ASSERT_TRUE(target_.isValid());
        ASSERT_TRUE(server_.listen());
        client_.setRetryInterval(std::chrono::milliseconds(20));
    }

    CheckOptions options() const {
        CheckOptions o;
        o.serverAddress = server_.baseUrl();
        o.publicKey = testKey().publicKey();
        o.models = devices_.models();
        o.installed = {{QStringLiteral("D55"), 0x0220}, {QStringLiteral("R17"), 0x0007}};
        o.programVersion = QStringLiteral("1.0.0");
        o.architecture = QStringLiteral("amd64");
        return o;
    }

    // Publishes keyboard 2.30, mouse 0.07 and the package 1.1.0 (amd64 and
    // arm64, and the demo build) into `subfolder` of the served folder.
    Manifest publishRelease(const QString& subfolder = {}, Channel channel = Channel::Stable) {
        const QString dir = QDir(served_.path()).filePath(subfolder);
        QDir().mkpath(dir);
        Manifest m;
        m.channel = channel;
        for (const char* arch : {"amd64", "arm64"}) {
            const QString name = QStringLiteral("veltrax_1.1.0_%1.deb").arg(QLatin1String(arch));
            m.packages.push_back({QStringLiteral("veltrax"), QStringLiteral("1.1.0"), QLatin1String(arch),
                                  writeReleaseFile(dir, name, "!<arch>\n" + someBytes(3000, int(m.packages.size())))});
        }
        m.packages.push_back({QStringLiteral("veltrax-demo"), QStringLiteral("1.1.0"), QStringLiteral("amd64"),
                              writeReleaseFile(dir, QStringLiteral("veltrax-demo_1.1.0_amd64.deb"), someBytes(2000, 7))});
        m.firmware.push_back({QStringLiteral("D55"), 0x0230,
                              writeReleaseFile(dir, keyboardFirmwareName(0x0230), someBytes(50000, 1))});
        m.firmware.push_back({QStringLiteral("R17"), 0x0007,
                              writeReleaseFile(dir, mouseFirmwareName(0x0007), someBytes(20000, 2))});
        publish(dir, m, testKey());
        return m;
    }

    const Offer* offerFor(const CheckResult& r, const QString& model) const {
        for (const Offer& o : r.offers)
            if (o.model == model) return &o;
        return nullptr;
    }

    // The keyboard offer of a fresh check of the published release.
    Offer keyboardOffer() {
        publishRelease();
        const CheckResult r = runCheck(client_, options());
        const Offer* o = offerFor(r, QStringLiteral("D55"));
        EXPECT_TRUE(o) << r.reason.toStdString();
        return o ? *o : Offer();
    }

    QString servedPath(const QString& name) const { return QDir(served_.path()).filePath(name); }

    QTemporaryDir served_;
    QTemporaryDir target_;
    HttpTestServer server_{served_.path()};
    UpdateClient client_;
    test::TestDevices devices_;
};

// ---- The check ---------------------------------------------------------------------------------

TEST_F(UpdateClientTest, OffersWhatIsNewerThanTheProgramAndTheConnectedDevices) {
    const Manifest published = publishRelease();
    QSignalSpy attempts(&client_, &UpdateClient::attemptStarted);
    const CheckResult r = runCheck(client_, options());

    ASSERT_EQ(r.outcome, Outcome::Succeeded) << r.reason.toStdString();
    EXPECT_EQ(r.attempts, 1);
    EXPECT_EQ(attempts.count(), 1);
    ASSERT_TRUE(r.manifest);
    EXPECT_EQ(*r.manifest, published);
    // The amd64 package of this program's name (not arm64, not the demo),
    // then the keyboard; the mouse already runs 0.07.
    ASSERT_EQ(r.offers.size(), 2u);
    EXPECT_EQ(r.offers[0].kind, Offer::Kind::Program);
    EXPECT_EQ(r.offers[0].file.fileName, QStringLiteral("veltrax_1.1.0_amd64.deb"));
    EXPECT_EQ(r.offers[0].version, QStringLiteral("1.1.0"));
    EXPECT_EQ(r.offers[0].url, QUrl(server_.baseUrl() + QStringLiteral("veltrax_1.1.0_amd64.deb")));
    EXPECT_EQ(r.offers[1].kind, Offer::Kind::Firmware);
    EXPECT_EQ(r.offers[1].model, QStringLiteral("D55"));
    EXPECT_EQ(r.offers[1].version, QStringLiteral("2.30"));
    EXPECT_EQ(r.offers[1].installedVersion, QStringLiteral("2.20"));
    EXPECT_EQ(r.offers[1].firmwareVersion, 0x0230);
    EXPECT_EQ(r.offers[1].file.notesIn(QStringLiteral("de")), QStringLiteral("Hinweise zu %1").arg(keyboardFirmwareName(0x0230)));
    EXPECT_EQ(server_.requests(), (QStringList{QStringLiteral("/manifest.json"), QStringLiteral("/manifest.json.sig")}));
}

TEST_F(UpdateClientTest, OffersNothingForDevicesThatAreNotConnectedOrUpToDate) {
    publishRelease();
    CheckOptions o = options();
    o.installed = {{QStringLiteral("R17"), 0x0006}};   // keyboard not connected
    o.programVersion = QStringLiteral("1.1.0");         // already the newest
    const CheckResult r = runCheck(client_, o);
    ASSERT_EQ(r.outcome, Outcome::Succeeded) << r.reason.toStdString();
    ASSERT_EQ(r.offers.size(), 1u);
    EXPECT_EQ(r.offers[0].model, QStringLiteral("R17"));

    o.installed = {{QStringLiteral("R17"), 0x0008}, {QStringLiteral("D55"), 0x0230}};
    EXPECT_TRUE(runCheck(client_, o).offers.empty());
}

TEST_F(UpdateClientTest, DemoBuildIsOfferedTheDemoPackage) {
    publishRelease();
    CheckOptions o = options();
    o.packageName = QLatin1String(kDemoPackageName);
    const CheckResult r = runCheck(client_, o);
    ASSERT_FALSE(r.offers.empty());
    EXPECT_EQ(r.offers[0].file.fileName, QStringLiteral("veltrax-demo_1.1.0_amd64.deb"));
}

TEST_F(UpdateClientTest, BetaReadsTheBetaFolder) {
    publishRelease(QStringLiteral("beta"), Channel::Beta);
    CheckOptions o = options();
    o.channel = Channel::Beta;
    const CheckResult r = runCheck(client_, o);
    ASSERT_EQ(r.outcome, Outcome::Succeeded) << r.reason.toStdString();
    EXPECT_EQ(r.folder, QUrl(server_.baseUrl() + QStringLiteral("beta/")));
    EXPECT_EQ(server_.requests().first(), QStringLiteral("/beta/manifest.json"));
    ASSERT_FALSE(r.offers.empty());
    EXPECT_TRUE(r.offers[0].url.path().startsWith(QStringLiteral("/beta/")));
}

TEST_F(UpdateClientTest, StableManifestInTheBetaFolderIsRefused) {
    publishRelease(QStringLiteral("beta"), Channel::Stable);
    CheckOptions o = options();
    o.channel = Channel::Beta;
    const CheckResult r = runCheck(client_, o);
    EXPECT_EQ(r.outcome, Outcome::ManifestRefused);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("stable channel"))) << r.reason.toStdString();
}

TEST_F(UpdateClientTest, ChangedManifestOffersNothingAndSaysWhy) {
    publishRelease();
    QByteArray json = readFile(servedPath(QLatin1String(kManifestFileName)));
    json.replace("\"0230\"", "\"0231\"");
    ASSERT_TRUE(writeFile(servedPath(QLatin1String(kManifestFileName)), json));

    const CheckResult r = runCheck(client_, options());
    EXPECT_EQ(r.outcome, Outcome::ManifestRefused);
    EXPECT_TRUE(r.offers.empty());
    EXPECT_FALSE(r.manifest);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("signature"))) << r.reason.toStdString();
    EXPECT_EQ(stateRowOf(r.outcome), kRowInternetConnectionFailed);
}

TEST_F(UpdateClientTest, ManifestOfAnotherKeyPassesOnlyWithThatKey) {
    const Manifest m = publishRelease();
    publish(served_.path(), m, test::otherKey());

    CheckResult r = runCheck(client_, options());
    EXPECT_EQ(r.outcome, Outcome::ManifestRefused);
    EXPECT_TRUE(r.offers.empty());

    CheckOptions o = options();
    o.publicKey = test::otherKey().publicKey();
    r = runCheck(client_, o);
    EXPECT_EQ(r.outcome, Outcome::Succeeded) << r.reason.toStdString();
    EXPECT_FALSE(r.offers.empty());
}

TEST_F(UpdateClientTest, WithoutAKeyOptionTheReleaseKeyDecides) {
    publishRelease();
    CheckOptions o = options();
    o.publicKey.reset();
    const CheckResult r = runCheck(client_, o);
    EXPECT_EQ(r.outcome, Outcome::ManifestRefused);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("does not match the release key"))) << r.reason.toStdString();
}

TEST_F(UpdateClientTest, SignedButFaultyManifestIsRefusedWithTheParsersReason) {
    const Manifest m = publishRelease();
    publish(served_.path(), manifestToJson(m).replace("\"D55\"", "\"X99\""), testKey());
    const CheckResult r = runCheck(client_, options());
    EXPECT_EQ(r.outcome, Outcome::ManifestRefused);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("unknown device \"X99\""))) << r.reason.toStdString();
}

TEST_F(UpdateClientTest, SignatureFileThatIsNotASignatureIsRefused) {
    publishRelease();
    ASSERT_TRUE(writeFile(servedPath(QLatin1String(kSignatureFileName)), "<html>moved</html>\n"));
    const CheckResult r = runCheck(client_, options());
    EXPECT_EQ(r.outcome, Outcome::ManifestRefused);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("not a base64 Ed25519 signature"))) << r.reason.toStdString();
}

TEST_F(UpdateClientTest, OversizedManifestIsRefusedWhileReceiving) {
    publishRelease();
    ASSERT_TRUE(writeFile(servedPath(QLatin1String(kManifestFileName)), QByteArray(kMaxManifestSize + 10, ' ')));
    server_.setFault(QStringLiteral("/manifest.json"), Fault::extraStreamed(0));  // no length announced
    QSignalSpy retries(&client_, &UpdateClient::retryScheduled);
    const CheckResult r = runCheck(client_, options());
    EXPECT_EQ(r.outcome, Outcome::ManifestRefused);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("more than 1048576 bytes"))) << r.reason.toStdString();
    EXPECT_EQ(retries.count(), 0);
}

TEST_F(UpdateClientTest, NoServerSetContactsNothing) {
    publishRelease();
    CheckOptions o = options();
    o.serverAddress.clear();
    QSignalSpy attempts(&client_, &UpdateClient::attemptStarted);
    const CheckResult r = runCheck(client_, o);
    EXPECT_EQ(r.outcome, Outcome::NotConfigured);
    EXPECT_EQ(r.attempts, 0);
    EXPECT_EQ(attempts.count(), 0);
    EXPECT_TRUE(server_.requests().isEmpty());
    EXPECT_EQ(stateRowOf(r.outcome), -1);
}

TEST_F(UpdateClientTest, PlainHttpToAnotherHostIsRefusedBeforeAnyConnection) {
    CheckOptions o = options();
    o.serverAddress = QStringLiteral("http://example.com/veltrax/");
    QSignalSpy attempts(&client_, &UpdateClient::attemptStarted);
    const CheckResult r = runCheck(client_, o);
    EXPECT_EQ(r.outcome, Outcome::AddressRefused);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("not https"))) << r.reason.toStdString();
    EXPECT_EQ(attempts.count(), 0);
}

TEST_F(UpdateClientTest, NoConnectionRetriesThreeTimesThenSaysSo) {
    server_.close();
    CheckOptions o = options();
    o.serverAddress = QStringLiteral("http://127.0.0.1:%1/").arg(HttpTestServer::unusedPort());
    QSignalSpy retries(&client_, &UpdateClient::retryScheduled);
    QSignalSpy attempts(&client_, &UpdateClient::attemptStarted);
    const CheckResult r = runCheck(client_, o);

    EXPECT_EQ(r.outcome, Outcome::NoConnection);
    EXPECT_EQ(stateRowOf(r.outcome), kRowInternetConnectionFailed);
    EXPECT_EQ(r.attempts, 1 + UpdateClient::kCheckRetries);
    EXPECT_EQ(attempts.count(), 4);
    ASSERT_EQ(retries.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(retries[i][0].toInt(), i + 1);
        EXPECT_EQ(retries[i][1].toInt(), 20);  // the injected interval
    }
    EXPECT_FALSE(r.reason.isEmpty());
}

TEST_F(UpdateClientTest, ARetryFindsTheServerOnceItIsUp) {
    publishRelease();
    const quint16 port = server_.port();
    server_.close();
    client_.setRetryInterval(std::chrono::milliseconds(50));
    // The server_ comes back while the client_ waits for its first retry.
    QObject::connect(&client_, &UpdateClient::retryScheduled, &server_, [&] { server_.listen(port); });
    const CheckResult r = runCheck(client_, options());
    EXPECT_EQ(r.outcome, Outcome::Succeeded) << r.reason.toStdString();
    EXPECT_EQ(r.attempts, 2);
    EXPECT_FALSE(r.offers.empty());
}

TEST_F(UpdateClientTest, MissingManifestCountsAsNoConnectionAndIsRetried) {
    QSignalSpy retries(&client_, &UpdateClient::retryScheduled);
    const CheckResult r = runCheck(client_, options());
    EXPECT_EQ(r.outcome, Outcome::NoConnection);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("404"))) << r.reason.toStdString();
    EXPECT_EQ(retries.count(), 3);
}

TEST_F(UpdateClientTest, RedirectToPlainHttpElsewhereIsRefused) {
    publishRelease();
    server_.setFault(QStringLiteral("/manifest.json"), Fault::redirect(QStringLiteral("http://example.com/manifest.json")));
    QSignalSpy retries(&client_, &UpdateClient::retryScheduled);
    const CheckResult r = runCheck(client_, options());
    EXPECT_EQ(r.outcome, Outcome::AddressRefused);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("redirect"))) << r.reason.toStdString();
    EXPECT_EQ(retries.count(), 0);
}

TEST_F(UpdateClientTest, RedirectWithinTheRulesIsFollowed) {
    publishRelease(QStringLiteral("mirror"));
    publishRelease();
    server_.setFault(QStringLiteral("/manifest.json"), Fault::redirect(server_.baseUrl() + QStringLiteral("mirror/manifest.json")));
    const CheckResult r = runCheck(client_, options());
    EXPECT_EQ(r.outcome, Outcome::Succeeded) << r.reason.toStdString();
    EXPECT_TRUE(server_.requests().contains(QStringLiteral("/mirror/manifest.json")));
}

TEST_F(UpdateClientTest, CancelledWhileWaitingForARetry) {
    server_.close();
    CheckOptions o = options();
    o.serverAddress = QStringLiteral("http://127.0.0.1:%1/").arg(HttpTestServer::unusedPort());
    client_.setRetryInterval(std::chrono::milliseconds(60000));
    QSignalSpy retries(&client_, &UpdateClient::retryScheduled);
    QSignalSpy checked(&client_, &UpdateClient::checked);
    client_.checkForUpdates(o);
    ASSERT_TRUE(retries.wait(10000));
    EXPECT_TRUE(client_.isChecking());
    client_.cancelCheck();
    ASSERT_EQ(checked.count(), 1);
    EXPECT_EQ(checked[0][0].value<CheckResult>().outcome, Outcome::Cancelled);
    EXPECT_FALSE(client_.isChecking());
}

TEST_F(UpdateClientTest, ANewCheckReplacesTheRunningOne) {
    publishRelease();
    QSignalSpy checked(&client_, &UpdateClient::checked);
    CheckOptions first = options();
    first.installed.clear();  // would offer the package only
    client_.checkForUpdates(first);
    client_.checkForUpdates(options());
    ASSERT_TRUE(checked.wait(10000));
    ASSERT_EQ(checked.count(), 1);
    EXPECT_EQ(checked[0][0].value<CheckResult>().offers.size(), 2u);
    EXPECT_EQ(server_.requests().size(), 2);  // one manifest and one signature

    // The next check reports once more, and only once.
    runCheck(client_, options());
    EXPECT_EQ(checked.count(), 2);
}

// ---- Downloads ---------------------------------------------------------------------------------

TEST_F(UpdateClientTest, DownloadCreatesTheFolderAndKeepsOnlyTheVerifiedFile) {
    const Offer offer = keyboardOffer();
    const QString folder = QDir(target_.path()).filePath(QStringLiteral("new/updates"));
    ASSERT_FALSE(QFileInfo::exists(folder));

    Download* d = client_.download(offer, folder);
    QSignalSpy progressed(d, &Download::progressed);
    QSignalSpy finished(d, &Download::finished);
    QSignalSpy failed(d, &Download::failed);
    ASSERT_TRUE(finished.wait(10000)) << (failed.isEmpty() ? "" : failed[0][1].toString().toStdString());

    const QString path = QDir(folder).filePath(offer.file.fileName);
    EXPECT_EQ(finished[0][0].toString(), path);
    EXPECT_EQ(d->filePath(), path);
    EXPECT_EQ(readFile(path), someBytes(50000, 1));
    EXPECT_EQ(folderEntries(folder), QStringList{offer.file.fileName});
    ASSERT_FALSE(progressed.isEmpty());
    EXPECT_EQ(progressed.last()[0].toLongLong(), offer.file.size);
    EXPECT_EQ(progressed.last()[1].toLongLong(), offer.file.size);
    EXPECT_TRUE(failed.isEmpty());
}

TEST_F(UpdateClientTest, FetchKeepsTheVerifiedBytesInMemory) {
    const Offer offer = keyboardOffer();
    Download* d = client_.fetch(offer);
    QSignalSpy finished(d, &Download::finished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished[0][0].toString().isEmpty());
    EXPECT_EQ(d->data(), someBytes(50000, 1));
}

TEST_F(UpdateClientTest, DownloadGoesToTheDownloadFolderWhenNoneIsChosen) {
    EXPECT_FALSE(defaultDownloadFolder().isEmpty());
    const Offer offer = keyboardOffer();
    Download* d = client_.download(offer);
    EXPECT_EQ(d->filePath(), QDir(defaultDownloadFolder()).absoluteFilePath(offer.file.fileName));
    d->cancel();  // not into the real folder of whoever runs the tests
}

struct DownloadFault {
    const char* name;
    std::function<void(HttpTestServer&, const QString& servedFile, const QString& path)> inject;
    Outcome outcome;
    const char* reason;
};

std::ostream& operator<<(std::ostream& os, const DownloadFault& c) { return os << c.name; }

class DownloadFaultTest : public UpdateClientTest, public ::testing::WithParamInterface<DownloadFault> {};

TEST_P(DownloadFaultTest, FailsAndLeavesNoFile) {
    const DownloadFault& c = GetParam();
    const Offer offer = keyboardOffer();
    client_.setStallTimeout(std::chrono::milliseconds(300));
    c.inject(server_, servedPath(offer.file.fileName), offer.url.path());

    const QString folder = QDir(target_.path()).filePath(QStringLiteral("downloads"));
    Download* d = client_.download(offer, folder);
    QSignalSpy finished(d, &Download::finished);
    QSignalSpy failed(d, &Download::failed);
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(failed[0][0].value<Outcome>(), c.outcome) << outcomeName(failed[0][0].value<Outcome>()).toStdString();
    const QString reason = failed[0][1].toString();
    EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
    EXPECT_TRUE(folderEntries(folder).isEmpty()) << folderEntries(folder).join(u' ').toStdString();
    EXPECT_FALSE(d->isRunning());
}

const DownloadFault kDownloadFaults[] = {
    {"hash_differs",
     [](HttpTestServer&, const QString& file, const QString&) {
         QByteArray b = readFile(file);
         b[1000] = char(b[1000] ^ 1);
         writeFile(file, b);
     },
     Outcome::TransferFailed, "SHA-256"},
    {"file_shorter_on_the_server",
     [](HttpTestServer&, const QString& file, const QString&) { writeFile(file, readFile(file).left(40000)); },
     Outcome::TransferFailed, "announces 40000 bytes, the manifest lists 50000"},
    {"extra_bytes_announced",
     [](HttpTestServer& s, const QString&, const QString& path) { s.setFault(path, Fault::extraAnnounced(10)); },
     Outcome::TransferFailed, "announces 50010 bytes"},
    {"extra_bytes_without_length",
     [](HttpTestServer& s, const QString&, const QString& path) { s.setFault(path, Fault::extraStreamed(10)); },
     Outcome::TransferFailed, "sent more than the 50000 bytes the manifest lists"},
    {"fewer_bytes_without_length",
     [](HttpTestServer& s, const QString& file, const QString& path) {
         writeFile(file, readFile(file).left(30000));
         s.setFault(path, Fault::extraStreamed(0));
     },
     Outcome::TransferFailed, "received 30000 bytes, the manifest lists 50000"},
    {"connection_drops",
     [](HttpTestServer& s, const QString&, const QString& path) { s.setFault(path, Fault::dropAfter(20000)); },
     Outcome::TransferFailed, "broke off"},
    {"connection_stalls",
     [](HttpTestServer& s, const QString&, const QString& path) { s.setFault(path, Fault::stall(100)); },
     Outcome::TransferFailed, "no data for"},
    {"not_found",
     [](HttpTestServer&, const QString& file, const QString&) { QFile::remove(file); },
     Outcome::TransferFailed, "404"},
    {"redirect_to_plain_http_elsewhere",
     [](HttpTestServer& s, const QString&, const QString& path) {
         s.setFault(path, Fault::redirect(QStringLiteral("http://example.com/fw.hex")));
     },
     Outcome::AddressRefused, "redirect"},
    {"server_gone",
     [](HttpTestServer& s, const QString&, const QString&) { s.close(); },
     Outcome::NoConnection, "refused"},
};

INSTANTIATE_TEST_SUITE_P(Update, DownloadFaultTest, ::testing::ValuesIn(kDownloadFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateClientTest, FailedDownloadLeavesAnExistingFileAlone) {
    const Offer offer = keyboardOffer();
    const QString existing = QDir(target_.path()).filePath(offer.file.fileName);
    ASSERT_TRUE(writeFile(existing, "the user's own file"));
    QByteArray b = readFile(servedPath(offer.file.fileName));
    b[0] = char(b[0] ^ 1);
    writeFile(servedPath(offer.file.fileName), b);

    Download* d = client_.download(offer, target_.path());
    QSignalSpy failed(d, &Download::failed);
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(readFile(existing), QByteArray("the user's own file"));
    EXPECT_EQ(folderEntries(target_.path()), QStringList{offer.file.fileName});
}

TEST_F(UpdateClientTest, CancelledDownloadLeavesNoFile) {
    const Offer offer = keyboardOffer();
    server_.setFault(offer.url.path(), Fault::slow(1000, 20));
    Download* d = client_.download(offer, target_.path());
    QSignalSpy failed(d, &Download::failed);
    QObject::connect(d, &Download::progressed, d, [d](qint64 received) {
        if (received >= 2000) d->cancel();
    });
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed[0][0].value<Outcome>(), Outcome::Cancelled);
    EXPECT_EQ(stateRowOf(Outcome::Cancelled), kRowDataDownloadFailed);
    EXPECT_TRUE(folderEntries(target_.path()).isEmpty()) << folderEntries(target_.path()).join(u' ').toStdString();
}

TEST_F(UpdateClientTest, DownloadIntoAPlaceThatCannotBeAFolderFails) {
    const Offer offer = keyboardOffer();
    const QString notAFolder = QDir(target_.path()).filePath(QStringLiteral("file"));
    ASSERT_TRUE(writeFile(notAFolder, "x"));
    Download* d = client_.download(offer, QDir(notAFolder).filePath(QStringLiteral("sub")));
    QSignalSpy failed(d, &Download::failed);
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed[0][0].value<Outcome>(), Outcome::TransferFailed);
    EXPECT_TRUE(failed[0][1].toString().contains(QStringLiteral("cannot create the folder")));
}

TEST_F(UpdateClientTest, OnlyOffersOfAVerifiedManifestAreDownloaded) {
    Offer made;
    made.file.fileName = QStringLiteral("x.hex");
    made.file.size = 10;  // no SHA-256
    made.url = QUrl(server_.baseUrl() + QStringLiteral("x.hex"));
    Download* d = client_.download(made, target_.path());
    QSignalSpy failed(d, &Download::failed);
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed[0][0].value<Outcome>(), Outcome::TransferFailed);
    EXPECT_TRUE(server_.requests().isEmpty());
}

}  // namespace
}  // namespace vx::update
