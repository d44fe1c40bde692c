/*
 * Sets up a folder of release files for update tests and runs a client's check to its end.
 * writeReleaseFile stores a file and returns its manifest entry, with size and hash taken from the
 * same bytes. publish then writes a manifest with its signature, and runCheck turns the client's
 * signal into a plain return value.
 */
#include "tests/update/update_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx::update::test {

const PrivateKey& testKey() {
    // Made on the first call and kept until exit, so signatures from separate calls share one key
    // pair.
    static const PrivateKey key = *PrivateKey::generate();
    return key;
}

const PrivateKey& otherKey() {
    static const PrivateKey key = *PrivateKey::generate();
    return key;
}

QString keyboardFirmwareName(quint16 version, quint16 sum) {
    const QString v = firmwareVersionField(version);
    return QStringLiteral("Brisca-Halvard-Fennic-D55FW0-V%1-%2-%3.hex")
        .arg(firmwareVersionText(version), v, firmwareVersionField(sum));
}

QString mouseFirmwareName(quint16 version, quint16 sum) {
    return QStringLiteral("Brisca-GamingMouse-Ostrel-%1-%2.hex").arg(firmwareVersionField(version), firmwareVersionField(sum));
}

QByteArray someBytes(int size, int seed) {
    QByteArray b(size, '\0');
    // The + 1 keeps seed 0 from giving a zero state, which the xorshift steps below could never
    // leave.
    quint32 s = 0x9E3779B9u * quint32(seed + 1);
    for (int i = 0; i < size; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        b[i] = char(s >> 24);
    }
    return b;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    // An unreadable file and an empty one both give an empty array.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

ReleaseFile writeReleaseFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    EXPECT_TRUE(writeFile(QDir(folder).filePath(name), bytes));
    ReleaseFile f;
    f.fileName = name;
    f.size = bytes.size();
    f.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    f.notes.insert(QStringLiteral("en"), QStringLiteral("Notes of %1").arg(name));
    f.notes.insert(QStringLiteral("de"), QStringLiteral("Hinweise zu %1").arg(name));
    return f;
}

void publish(const QString& folder, const QByteArray& manifestJson, const PrivateKey& key) {
    ASSERT_TRUE(writeFile(QDir(folder).filePath(QLatin1String(kManifestFileName)), manifestJson));
    // Signs the very bytes written above; reformatting the JSON in between would break the
    // signature.
    ASSERT_TRUE(writeFile(QDir(folder).filePath(QLatin1String(kSignatureFileName)),
                          signatureFileText(key.sign(manifestJson))));
}

void publish(const QString& folder, const Manifest& manifest, const PrivateKey& key) {
    publish(folder, manifestToJson(manifest), key);
}

CheckResult runCheck(UpdateClient& client, const CheckOptions& options, int timeoutMs) {
    // The spy must exist before the check starts, or a result emitted during the call would be
    // lost.
    QSignalSpy spy(&client, &UpdateClient::checked);
    client.checkForUpdates(options);
    // wait() only sees later signals, so a result already in the spy must skip it.
    if (spy.isEmpty() && !spy.wait(timeoutMs)) {
        ADD_FAILURE() << "the check did not end";
        return {};
    }
    EXPECT_EQ(spy.count(), 1);
    return spy.takeFirst().at(0).value<CheckResult>();
}

}  // namespace vx::update::test
