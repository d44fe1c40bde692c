// The update manifest: one JSON document per channel folder of the update
// server, "manifest.json", with its detached signature "manifest.json.sig"
// beside it (the base64 text of the 64-byte Ed25519 signature of the exact
// bytes of manifest.json). Format in update/README.md.
//
// The parser is strict: a manifest that is not exactly right is refused as a
// whole with a reason naming the faulty entry and field. Fields it does not
// know are ignored, so a later format can add some; "format" changes only
// when an older program must not read the document.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace vx::update {

constexpr int kManifestFormat = 1;
constexpr qint64 kMaxManifestSize = 1024 * 1024;      // manifest.json
constexpr qint64 kMaxSignatureFileSize = 1024;         // manifest.json.sig
// Far above any real file (firmware is a few hundred KiB, the package a few
// dozen MiB), low enough that a wrong size cannot fill a disk.
constexpr qint64 kMaxReleaseFileSize = qint64(1) << 30;
constexpr qsizetype kMaxFileNameLength = 200;
constexpr qsizetype kMaxNotesLength = 64 * 1024;
constexpr int kMaxEntries = 64;                         // per list
constexpr int kMaxLanguages = 32;                       // per notes object

constexpr const char* kManifestFileName = "manifest.json";
constexpr const char* kSignatureFileName = "manifest.json.sig";
constexpr const char* kBetaFolder = "beta/";

enum class Channel { Stable, Beta };

QString channelName(Channel channel);  // "stable", "beta"

// One downloadable file as the manifest lists it.
struct ReleaseFile {
    QString fileName;            // bare name, see isSafeFileName()
    qint64 size = 0;             // bytes, 1 .. kMaxReleaseFileSize
    QByteArray sha256;           // 32 raw bytes
    QMap<QString, QString> notes;  // language code ("en", "de", ...) -> release notes

    // The notes in `language`, else in English, else empty.
    QString notesIn(const QString& language) const;
    bool operator==(const ReleaseFile&) const = default;
};

// The configurator as a Debian package "<package>_<version>_<architecture>.deb".
struct PackageRelease {
    QString package;             // "veltrax", "veltrax-demo"
    QString version;             // "1.2.0", "1.2.0-1"
    QString architecture;        // "amd64", "arm64", ...
    ReleaseFile file;
    bool operator==(const PackageRelease&) const = default;
};

// The firmware of one device model.
struct FirmwareRelease {
    QString model;               // "D55", "R17"
    quint16 version = 0;         // as in the file name and the device's information
    ReleaseFile file;
    bool operator==(const FirmwareRelease&) const = default;
};

struct Manifest {
    Channel channel = Channel::Stable;
    std::vector<PackageRelease> packages;
    std::vector<FirmwareRelease> firmware;
    bool operator==(const Manifest&) const = default;
};

// A device model the manifest may list firmware for, with the file-name
// rule of its firmware files (the device object's own parser): the version
// of a bare file name, nothing when the name does not fit the model.
struct FirmwareModel {
    QString model;
    std::function<std::optional<quint16>(const QString& fileName)> versionOfFileName;
};

// A file name that is safe to put after a folder or a URL: 1..200
// characters of A-Z a-z 0-9 . _ + ~ -, not starting with '.' or '-'
// (so no path separators, no "..", no scheme, no percent escapes).
bool isSafeFileName(const QString& name);

// The parts of "<package>_<version>_<architecture>.deb"; nothing when the
// name does not have that form.
std::optional<PackageRelease> packageOfFileName(const QString& fileName);

// Dotted version ("1.2.0", "1.2.0-1": up to four numbers and a Debian
// revision) compared part by part as numbers; nothing when either is not
// such a version.
std::optional<int> compareVersions(const QString& a, const QString& b);

// The firmware version as the manifest writes it: four hexadecimal digits
// ("0220"); and as a person reads it ("2.20").
QString firmwareVersionField(quint16 version);
QString firmwareVersionText(quint16 version);

struct ManifestParse {
    std::optional<Manifest> manifest;
    QString reason;              // why it was refused
};

// Parses and checks manifest.json. `models` are the device models this
// program knows; firmware for any other is refused. `channel` is the folder
// it was fetched from; a manifest of the other channel is refused.
ManifestParse parseManifest(const QByteArray& json, const std::vector<FirmwareModel>& models, Channel channel);

// The JSON text of a manifest (what veltrax-release signs).
QByteArray manifestToJson(const Manifest& manifest);

// The signature file's text for a raw signature, and back (nothing when the
// text is not base64 of 64 bytes, blanks and a final line break allowed).
QByteArray signatureFileText(const QByteArray& signature);
std::optional<QByteArray> signatureFromFileText(const QByteArray& text);

}  // namespace vx::update
