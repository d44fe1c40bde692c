/*
 * Builds and signs the manifest of a release folder, and checks a signed folder against a public
 * key. signFolder sorts the folder's files into firmware, packages and notes, collects size, hash
 * and notes for each release file, writes the manifest with its signature and then runs
 * verifyFolder on the result. verifyFolder checks the signature first, then the manifest, then
 * each listed file. Both share the helpers for file facts and firmware checks and take the known
 * devices from DeviceModels. The first problem ends the work through refused, which keeps the
 * report lines gathered so far.
 */
#include "tools/veltrax-release/release_folder.h"

#include "devices/device_host.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "firmware/firmware_update.h"
#include "update/device_firmware.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <map>

namespace vx::release {

using vx::update::Channel;
using vx::update::FirmwareRelease;
using vx::update::Manifest;
using vx::update::PackageRelease;
using vx::update::ReleaseFile;

// The host comes first because both devices are built with a reference to it: members are built in
// this order and destroyed in reverse. all() hands out plain pointers that stay owned by this
// object.
struct DeviceModels::Objects {
    vx::devices::DeviceHost host;
    vx::devices::KeyboardD55 keyboard{host};
    vx::devices::MouseR17 mouse{host};
    std::vector<const vx::devices::Device*> all() const { return {&keyboard, &mouse}; }
};

// The devices must exist before their models can be derived, hence the work in the body. The
// result is kept and later given to parseManifest.
DeviceModels::DeviceModels() : objects_(std::make_unique<Objects>()) {
    models_ = vx::update::firmwareModelsOf(objects_->all());
}

// Defined here, where Objects is a complete type, since deleting it through a unique_ptr requires
// that.
DeviceModels::~DeviceModels() = default;

// Asks each device's model in turn whether the name fits and returns the first that does, or null.
// The pointer is valid only as long as this DeviceModels lives.
const vx::devices::Device* DeviceModels::deviceOfFirmwareFile(const QString& fileName) const {
    for (const auto* d : objects_->all()) {
        // The -1 marks "not found in the name": both the version and the sum must have been read
        // for a match to count.
        int version = -1, sum = -1;
        if (vx::devices::parseFirmwareFileName(d->model(), fileName.toStdString(), version, sum) && version >= 0 &&
            sum >= 0)
            return d;
    }
    return nullptr;
}

namespace {

QString hexFile() { return QStringLiteral(".hex"); }
QString debFile() { return QStringLiteral(".deb"); }

// Firmware names are matched in any case, package names only in lower case: "A.HEX" is firmware,
// "a.DEB" is neither, and signFolder refuses it.
bool isFirmwareName(const QString& name) { return name.endsWith(hexFile(), Qt::CaseInsensitive); }
bool isPackageName(const QString& name) { return name.endsWith(debFile()); }

// "<file>.<language>.txt" -> (file, language); nothing for other names.
std::optional<std::pair<QString, QString>> notesFileParts(const QString& name) {
    // The language is two or three small letters, optionally followed by - or _ and two to four
    // letters, such as "de" or "pt-BR".
    static const QRegularExpression re(QStringLiteral("^(.+)\\.([a-z]{2,3}(?:[-_][A-Za-z]{2,4})?)\\.txt$"));
    const auto m = re.match(name);
    if (!m.hasMatch()) return std::nullopt;
    const QString base = m.captured(1);
    // What stands before the language must itself be a release file name: "a.deb.en.txt" gives
    // "a.deb" and "en", while "readme.en.txt" gives nothing and is refused by signFolder as a
    // foreign file.
    if (!isFirmwareName(base) && !isPackageName(base)) return std::nullopt;
    return std::make_pair(base, m.captured(2));
}

// The hash is kept as the raw 32 bytes of the digest, not as hexadecimal text.
struct FileFacts {
    qint64 size = 0;
    QByteArray sha256;
};

// On failure it writes the reason through error without testing the pointer, so callers must pass
// a valid one.
std::optional<FileFacts> factsOf(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    FileFacts facts;
    facts.size = f.size();
    // Settled before any hashing, so an oversized file is not read through first. A size of zero
    // is refused as well.
    if (facts.size <= 0 || facts.size > vx::update::kMaxReleaseFileSize) {
        *error = QStringLiteral("%1 is empty or larger than %2 bytes")
                     .arg(QFileInfo(path).fileName())
                     .arg(vx::update::kMaxReleaseFileSize);
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file from its current position to the end, so nothing may be read from f before
    // this.
    if (!hash.addData(&f)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    facts.sha256 = hash.result();
    return facts;
}

// The configurator's own checks of a firmware file: the HEX reading, the
// file name's sum against the image, and the image against the device.
bool firmwareAccepted(const vx::devices::Device& device, const QString& path, QString* error) {
    const auto check =
        vx::firmware::checkFirmwareFile(vx::firmware::firmwareRulesOf(device.model()), QFile::encodeName(path).toStdString());
    // Zero means accepted; any other result comes with a reason, which is put behind the bare file
    // name.
    if (check.result == 0) return true;
    *error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), QString::fromStdString(check.reason));
    return false;
}

std::optional<QString> readNotes(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    // UTF-8 needs at most four bytes for a character, so a text within the limit is read whole,
    // while a huge file cannot fill the memory. With a limit of 1000 characters at most 4001 bytes
    // are read.
    const QByteArray bytes = f.read(vx::update::kMaxNotesLength * 4 + 1);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The assignment to a QString is what runs the decoding, so hasError can only be asked after
    // it.
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        *error = QStringLiteral("%1 is not UTF-8 text").arg(QFileInfo(path).fileName());
        return std::nullopt;
    }
    // Outer white space goes first and does not count towards the limit. The length is QString's,
    // where a character outside the basic plane counts as two.
    text = text.trimmed();
    if (text.size() > vx::update::kMaxNotesLength) {
        *error = QStringLiteral("%1 is longer than %2 characters")
                     .arg(QFileInfo(path).fileName())
                     .arg(vx::update::kMaxNotesLength);
        return std::nullopt;
    }
    return text;
}

// QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
// leaves an earlier file of that name as it was. A short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& data, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// Takes the report by value and changes only the result and the reason, so the lines of files
// already accepted survive and can be printed.
FolderReport refused(FolderReport report, const QString& reason) {
    report.ok = false;
    report.reason = reason;
    return report;
}

QString bytesText(qint64 size) {
    return QStringLiteral("%1 bytes").arg(size);
}

}  // namespace

// Everything is checked in memory first; nothing is written to the folder until the manifest is
// complete, reads back and is signed.
FolderReport signFolder(const QString& folderPath, const vx::update::PrivateKey& key, Channel channel,
                        const DeviceModels& devices) {
    FolderReport report;
    const QDir folder(folderPath);
    if (!folder.exists()) return refused(report, QStringLiteral("%1 is not a folder").arg(folderPath));

    // Hidden and system files are included on purpose of the refusal below: without these flags a
    // stray dot file would stay in the folder unnoticed. Sorting by name makes the order of the
    // entries in the manifest repeatable.
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList releaseFiles;
    std::map<QString, std::map<QString, QString>> notesFiles;  // release file -> language -> notes file
    for (const QString& name : names) {
        // These two are left from an earlier signing and will be replaced, so a folder can be
        // signed again without clearing it.
        if (name == QLatin1String(vx::update::kManifestFileName) ||
            name == QLatin1String(vx::update::kSignatureFileName))
            continue;
        if (const auto parts = notesFileParts(name)) {
            // The notes are kept under the name of the file they describe, which may come later in
            // the list; whether it exists is tested after the loop.
            notesFiles[parts->first][parts->second] = name;
            continue;
        }
        if (isFirmwareName(name) || isPackageName(name)) {
            if (!vx::update::isSafeFileName(name))
                return refused(report, QStringLiteral("%1: not a plain file name (letters, digits and . _ + ~ - only)")
                                           .arg(name));
            releaseFiles << name;
            continue;
        }
        return refused(report, QStringLiteral("%1 is not a release file (a release folder holds .hex firmware, .deb "
                                              "packages, their notes <file>.<language>.txt and the manifest)")
                                   .arg(name));
    }
    if (releaseFiles.isEmpty()) return refused(report, QStringLiteral("%1 holds no release files").arg(folderPath));
    // Catches notes left behind when a release file was replaced or renamed. Each inner map was
    // created together with its first entry, so languages.begin() is valid.
    for (const auto& [file, languages] : notesFiles)
        if (!releaseFiles.contains(file))
            return refused(report, QStringLiteral("%1 are notes of %2, which is not in the folder")
                                       .arg(languages.begin()->second, file));

    Manifest manifest;
    manifest.channel = channel;
    QString error;
    for (const QString& name : releaseFiles) {
        const QString path = folder.absoluteFilePath(name);
        ReleaseFile file;
        file.fileName = name;
        const auto facts = factsOf(path, &error);
        if (!facts) return refused(report, error);
        file.size = facts->size;
        file.sha256 = facts->sha256;
        const auto notes = notesFiles.find(name);
        if (notes != notesFiles.end()) {
            for (const auto& [language, notesName] : notes->second) {
                const auto text = readNotes(folder.absoluteFilePath(notesName), &error);
                if (!text) return refused(report, error);
                file.notes.insert(language, *text);
            }
        }
        // English and German are required for each release file; further languages are taken when
        // present.
        for (const char* language : {"en", "de"})
            if (!file.notes.contains(QLatin1String(language)))
                return refused(report, QStringLiteral("%1 has no release notes %1.%2.txt")
                                           .arg(name, QLatin1String(language)));

        if (isFirmwareName(name)) {
            const vx::devices::Device* device = devices.deviceOfFirmwareFile(name);
            if (!device)
                return refused(report, QStringLiteral("%1 fits no device's firmware file name").arg(name));
            if (!firmwareAccepted(*device, path, &error)) return refused(report, error);
            FirmwareRelease f;
            f.model = vx::update::modelNameOf(*device);
            // Must stay after the device lookup, which has already read a version from this same
            // name.
            f.version = *vx::update::firmwareModelOf(*device).versionOfFileName(name);
            f.file = file;
            // A model may appear once in a manifest. Both names are reported so that the user can
            // see which file to remove.
            for (const FirmwareRelease& other : manifest.firmware)
                if (other.model == f.model)
                    return refused(report, QStringLiteral("two firmware files for the %1: %2 and %3 (keep the newest)")
                                               .arg(f.model, other.file.fileName, name));
            report.lines << QStringLiteral("firmware %1 %2: %3 (%4)")
                                .arg(f.model, vx::update::firmwareVersionText(f.version), name, bytesText(file.size));
            manifest.firmware.push_back(f);
        } else {
            auto p = vx::update::packageOfFileName(name);
            if (!p)
                return refused(report,
                               QStringLiteral("%1 is not named <package>_<version>_<architecture>.deb").arg(name));
            QFile deb(path);
            // A .deb is an ar archive and starts with these eight bytes, so a file that merely
            // carries the extension is refused.
            if (!deb.open(QIODevice::ReadOnly) || deb.read(8) != QByteArray("!<arch>\n"))
                return refused(report, QStringLiteral("%1 is not a Debian package").arg(name));
            // Package and architecture together must be unique: one package for amd64 and for
            // arm64 passes, two versions for amd64 do not.
            for (const PackageRelease& other : manifest.packages)
                if (other.package == p->package && other.architecture == p->architecture)
                    return refused(report, QStringLiteral("two packages %1 for %2: %3 and %4 (keep the newest)")
                                               .arg(p->package, p->architecture, other.file.fileName, name));
            p->file = file;
            report.lines << QStringLiteral("package %1 %2 %3: %4 (%5)")
                                .arg(p->package, p->version, p->architecture, name, bytesText(file.size));
            manifest.packages.push_back(*p);
        }
    }

    // These exact bytes are parsed back, signed and written. Building the text again between the
    // steps could produce other bytes, and the signature would no longer match.
    const QByteArray json = vx::update::manifestToJson(manifest);
    // What is signed must read back as the same manifest.
    const auto back = vx::update::parseManifest(json, devices.models(), channel);
    // Two different failures share this branch: the text does not parse at all, or it parses to
    // something other than what was put in.
    if (!back.manifest || !(*back.manifest == manifest))
        return refused(report, QStringLiteral("the manifest does not read back: %1").arg(back.reason));
    const QByteArray signature = key.sign(json);
    if (signature.isEmpty()) return refused(report, QStringLiteral("OpenSSL could not sign the manifest"));

    // The signature is written only when the manifest has been written.
    if (!writeFile(folder.absoluteFilePath(QLatin1String(vx::update::kManifestFileName)), json, &error) ||
        !writeFile(folder.absoluteFilePath(QLatin1String(vx::update::kSignatureFileName)),
                   vx::update::signatureFileText(signature), &error))
        return refused(report, error);

    // Reads the folder again from disk with the public half of the same key, so errors in writing
    // show up now. Only the result and the reason are used; the lines of this inner report are
    // dropped.
    const FolderReport check = verifyFolder(folderPath, key.publicKey(), channel, devices);
    if (!check.ok) return refused(report, QStringLiteral("the signed folder does not verify: %1").arg(check.reason));
    report.lines << QStringLiteral("signed %1 and %2 (channel %3)")
                        .arg(QLatin1String(vx::update::kManifestFileName),
                             QLatin1String(vx::update::kSignatureFileName), vx::update::channelName(channel));
    report.ok = true;
    return report;
}

// Without a channel the one named in the manifest is used. Signature and manifest are settled
// before any listed file is opened.
FolderReport verifyFolder(const QString& folderPath, const vx::update::PublicKey& key,
                          std::optional<Channel> channel, const DeviceModels& devices) {
    FolderReport report;
    const QDir folder(folderPath);
    auto readSmall = [&](const char* name, qint64 limit, QByteArray& out) {
        QFile f(folder.absoluteFilePath(QLatin1String(name)));
        if (!f.open(QIODevice::ReadOnly)) return false;
        // One byte more than allowed is read, so a file that is too long does not look like one
        // that just fits: with a limit of 100, a longer file arrives as 101 bytes.
        out = f.read(limit + 1);
        return true;
    };
    QByteArray json, signatureText;
    if (!readSmall(vx::update::kManifestFileName, vx::update::kMaxManifestSize, json))
        return refused(report, QStringLiteral("%1 has no %2").arg(folderPath, QLatin1String(vx::update::kManifestFileName)));
    if (!readSmall(vx::update::kSignatureFileName, vx::update::kMaxSignatureFileSize, signatureText))
        return refused(report, QStringLiteral("%1 has no %2").arg(folderPath, QLatin1String(vx::update::kSignatureFileName)));
    const auto signature = vx::update::signatureFromFileText(signatureText);
    if (!signature)
        return refused(report, QStringLiteral("%1 is not a base64 Ed25519 signature")
                                   .arg(QLatin1String(vx::update::kSignatureFileName)));
    // Checked over the bytes as read and before they are parsed, so nothing in the manifest is
    // used unless the signature matches.
    if (!key.verify(json, *signature))
        return refused(report, QStringLiteral("the signature does not match %1 with the public key %2: it was signed "
                                              "with another key or changed after signing")
                                   .arg(QLatin1String(vx::update::kManifestFileName),
                                        QString::fromLatin1(key.raw().toBase64())));

    if (!channel) {
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        // Only the exact name of the beta channel selects beta; any other text, or none, is
        // treated as stable and then passed to parseManifest as the channel.
        channel = doc.object().value(QStringLiteral("channel")).toString() == vx::update::channelName(Channel::Beta)
            ? Channel::Beta
            : Channel::Stable;
    }
    const auto parsed = vx::update::parseManifest(json, devices.models(), *channel);
    if (!parsed.manifest)
        return refused(report, QStringLiteral("%1: %2").arg(QLatin1String(vx::update::kManifestFileName), parsed.reason));

    QSet<QString> listed;
    QString error;
    // True when the file is there with the listed size and SHA-256.
    auto fileHolds = [&](const ReleaseFile& file) {
        // Noted before the checks; the last loop uses this set to find release files that the
        // manifest does not name.
        listed.insert(file.fileName);
        const QString path = folder.absoluteFilePath(file.fileName);
        if (!QFileInfo(path).isFile()) {
            error = QStringLiteral("%1 is missing").arg(file.fileName);
            return false;
        }
        const auto facts = factsOf(path, &error);
        if (!facts) return false;
        // Compared before the hash, so a file cut short is reported with its two sizes and not
        // just as a different hash.
        if (facts->size != file.size) {
            error = QStringLiteral("%1 has %2 bytes, the manifest lists %3").arg(file.fileName).arg(facts->size).arg(file.size);
            return false;
        }
        if (facts->sha256 != file.sha256) {
            error = QStringLiteral("%1: the SHA-256 differs from the manifest's").arg(file.fileName);
            return false;
        }
        return true;
    };
    for (const PackageRelease& p : parsed.manifest->packages) {
        if (!fileHolds(p.file)) return refused(report, error);
        report.lines << QStringLiteral("package %1 %2 %3: %4 holds")
                            .arg(p.package, p.version, p.architecture, p.file.fileName);
    }
    for (const FirmwareRelease& f : parsed.manifest->firmware) {
        if (!fileHolds(f.file)) return refused(report, error);
        // Firmware has to pass more than size and hash: its name must belong to a known device and
        // its content must pass the same check as at signing.
        const vx::devices::Device* device = devices.deviceOfFirmwareFile(f.file.fileName);
        if (!device) return refused(report, QStringLiteral("%1: no device's firmware").arg(f.file.fileName));
        if (!firmwareAccepted(*device, folder.absoluteFilePath(f.file.fileName), &error)) return refused(report, error);
        report.lines << QStringLiteral("firmware %1 %2: %3 holds")
                            .arg(f.model, vx::update::firmwareVersionText(f.version), f.file.fileName);
    }
    // Extra release files only earn a note and do not fail the check. Notes files are not
    // mentioned, since their text is already part of the manifest.
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if ((isFirmwareName(name) || isPackageName(name)) && !listed.contains(name))
            report.lines << QStringLiteral("note: %1 is not listed in the manifest").arg(name);
    // Shows the public key in base64, the form keygen prints, so the two can be compared by eye.
    report.lines << QStringLiteral("the manifest (channel %1) is signed by %2")
                        .arg(vx::update::channelName(*channel), QString::fromLatin1(key.raw().toBase64()));
    report.ok = true;
    return report;
}

}  // namespace vx::release
