/*
 * Reads an update manifest from JSON, writes one back, and holds the rules for the file names,
 * versions and signature text that go with it. Parsing runs from the size limit through the JSON
 * parser to a field-by-field check that stops at the first fault, and one Checker carries the
 * reason out. Facts stated twice, in a field and in the file name, must agree. The version and
 * file-name functions serve the parser and also stand alone. The writer does no checking, so its
 * output parses again only if the Manifest it is given keeps the same rules.
 */
#include "update/manifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vx::update {

namespace {

// The name needs at least two characters and cannot hold an underscore, which is what lets
// packageOfFileName split on underscores. Like the other patterns here, the expression is a local
// static, built on the first call and reused afterwards.
const QRegularExpression& packageNamePattern() {
    // Debian's rule for package names.
    static const QRegularExpression re(QStringLiteral("^[a-z0-9][a-z0-9+.-]+$"));
    return re;
}
// One to four dotted numbers and an optional revision after a hyphen. The limit of nine digits
// keeps each number well inside qint64, so the conversion in versionParts cannot overflow.
const QRegularExpression& versionPattern() {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,9})(?:\\.(\\d{1,9}))?(?:\\.(\\d{1,9}))?"
                                                      "(?:\\.(\\d{1,9}))?(?:-(\\d{1,9}))?$"));
    return re;
}
const QRegularExpression& architecturePattern() {
    static const QRegularExpression re(QStringLiteral("^[a-z0-9]{1,16}$"));
    return re;
}
const QRegularExpression& languagePattern() {
    static const QRegularExpression re(QStringLiteral("^[a-z]{2,3}(?:[-_][A-Za-z]{2,4})?$"));
    return re;
}
const QRegularExpression& sha256Pattern() {
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{64}$"));
    return re;
}
const QRegularExpression& firmwareVersionPattern() {
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{4}$"));
    return re;
}

// Always gives five numbers: four dotted ones, then the revision. Groups that did not take part
// count as 0, and the revision keeps its own slot, so "1.2-3" becomes 1, 2, 0, 0, 3. The fixed
// length is what lets compareVersions walk two results side by side.
std::optional<std::vector<qint64>> versionParts(const QString& v) {
    const auto m = versionPattern().match(v);
    if (!m.hasMatch()) return std::nullopt;
    std::vector<qint64> parts;
    for (int i = 1; i <= 5; ++i) parts.push_back(m.captured(i).isEmpty() ? 0 : m.captured(i).toLongLong());
    return parts;
}

// Collects the first fault; every check below returns false once one is
// recorded, so the reason names the first thing wrong in document order.
class Checker {
public:
    // Returns false so that a check can record its reason and leave in one statement. The place is
    // put in front when there is one, as in: packages[0]: "size" is missing. Faults at the top
    // level pass an empty place.
    bool fail(const QString& where, const QString& what) {
        if (reason_.isEmpty()) reason_ = where.isEmpty() ? what : where + QStringLiteral(": ") + what;
        return false;
    }
    const QString& reason() const { return reason_; }

    // Checks presence and type only. An empty string passes, so rules about the content are up to
    // the caller.
    bool string(const QJsonObject& o, const QString& where, const char* key, QString& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return fail(where, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        if (!v.isString()) return fail(where, QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
        out = v.toString();
        return true;
    }

    // Reads the four fields that packages and firmware have in common. On failure the output may
    // be partly filled, so callers must drop it.
    bool file(const QJsonObject& o, const QString& where, ReleaseFile& out) {
        if (!string(o, where, "file", out.fileName)) return false;
        if (!isSafeFileName(out.fileName))
            return fail(where, QStringLiteral("\"file\" is not a plain file name (%1)").arg(clip(out.fileName)));

        const QJsonValue size = o.value(QLatin1String("size"));
        if (size.isUndefined()) return fail(where, QStringLiteral("\"size\" is missing"));
        if (!size.isDouble()) return fail(where, QStringLiteral("\"size\" is not a number"));
        const double s = size.toDouble();
        // Written as a negated comparison so that a value which compares false with everything
        // would be refused too. The floor test turns away fractions such as 1.5.
        if (!(s >= 1) || std::floor(s) != s)
            return fail(where, QStringLiteral("\"size\" is not a positive whole number"));
        // Must come before the cast below, since converting a double that does not fit into qint64
        // is undefined.
        if (s > double(kMaxReleaseFileSize))
            return fail(where, QStringLiteral("\"size\" is larger than %1 bytes").arg(kMaxReleaseFileSize));
        out.size = qint64(s);

        QString sha;
        if (!string(o, where, "sha256", sha)) return false;
        if (!sha256Pattern().match(sha).hasMatch())
            return fail(where, QStringLiteral("\"sha256\" is not 64 lower-case hexadecimal digits"));
        // The pattern has already vouched for the digits, which matters because fromHex skips
        // invalid characters instead of failing. The result is the 32 raw bytes, not the text.
        out.sha256 = QByteArray::fromHex(sha.toLatin1());

        const QJsonValue notes = o.value(QLatin1String("notes"));
        if (notes.isUndefined()) return fail(where, QStringLiteral("\"notes\" is missing"));
        if (!notes.isObject()) return fail(where, QStringLiteral("\"notes\" is not an object"));
        const QJsonObject n = notes.toObject();
        // The count is checked before the loop and each text's length inside it, which bounds how
        // much text one entry can bring in.
        if (n.size() > kMaxLanguages) return fail(where, QStringLiteral("\"notes\" has too many languages"));
        for (auto it = n.begin(); it != n.end(); ++it) {
            if (!languagePattern().match(it.key()).hasMatch())
                return fail(where, QStringLiteral("\"notes\" has a key that is not a language code (%1)")
                                       .arg(clip(it.key())));
            if (!it.value().isString())
                return fail(where, QStringLiteral("notes \"%1\" is not a string").arg(it.key()));
            if (it.value().toString().size() > kMaxNotesLength)
                return fail(where, QStringLiteral("notes \"%1\" are too long").arg(it.key()));
            out.notes.insert(it.key(), it.value().toString());
        }
        // English and German must be present, though their text may be empty. ReleaseFile::notesIn
        // relies on the English entry as its fallback.
        for (const char* lang : {"en", "de"})
            if (!out.notes.contains(QLatin1String(lang)))
                return fail(where, QStringLiteral("notes \"%1\" are missing").arg(QLatin1String(lang)));
        return true;
    }

    // Fetches a top-level list, which may be empty but not absent. The entry limit is applied
    // here, before the caller looks at a single element.
    bool list(const QJsonObject& root, const char* key, QJsonArray& out) {
        const QJsonValue v = root.value(QLatin1String(key));
        if (v.isUndefined()) return fail({}, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        if (!v.isArray()) return fail({}, QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
        out = v.toArray();
        if (out.size() > kMaxEntries)
            return fail({}, QStringLiteral("\"%1\" has more than %2 entries").arg(QLatin1String(key)).arg(kMaxEntries));
        return true;
    }

    // Shortens text taken from the manifest before it goes into a reason, so that an overlong name
    // cannot swamp the message. 60 characters pass unchanged; 61 become the first 60 and three
    // dots.
    static QString clip(const QString& s) { return s.size() > 60 ? s.left(60) + QStringLiteral("...") : s; }

private:
    QString reason_;
};

// The counterpart of Checker::file. toHex writes lower-case digits, the only form the sha256
// pattern accepts, and the size goes out as a double because that is how the reader takes it back.
QJsonObject fileToJson(const ReleaseFile& f) {
    QJsonObject notes;
    for (auto it = f.notes.begin(); it != f.notes.end(); ++it) notes.insert(it.key(), it.value());
    QJsonObject o;
    o.insert(QStringLiteral("file"), f.fileName);
    o.insert(QStringLiteral("size"), double(f.size));
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(f.sha256.toHex()));
    o.insert(QStringLiteral("notes"), notes);
    return o;
}

}  // namespace

// Used for reading, writing and messages alike, so the spelling of the channels is settled in one
// place.
QString channelName(Channel channel) {
    return channel == Channel::Beta ? QStringLiteral("beta") : QStringLiteral("stable");
}

// The language must match a key exactly: with notes for "de" and "en", asking for "de_AT" gives
// the English text. Without an English entry the result is a null string.
QString ReleaseFile::notesIn(const QString& language) const {
    auto it = notes.find(language);
    if (it != notes.end()) return *it;
    return notes.value(QStringLiteral("en"));
}

// Accepts ASCII letters, digits and five punctuation marks. With no slash or backslash among them,
// a name cannot carry a directory part. A leading dot would make a hidden file, and a leading
// hyphen could be read as an option by a command that is handed the name.
bool isSafeFileName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxFileNameLength) return false;
    if (name.front() == u'.' || name.front() == u'-') return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'.' || u == u'_' || u == u'+' || u == u'~' || u == u'-';
        if (!ok) return false;
    }
    return !name.contains(QStringLiteral(".."));
}

// Splits a name of the form package_version_architecture.deb. For example, "tool_1.2-3_amd64.deb"
// loses its last four characters and gives "tool", "1.2-3" and "amd64". Only the file name is set
// in the result's file part; size, digest and notes are left for others to fill.
std::optional<PackageRelease> packageOfFileName(const QString& fileName) {
    if (!isSafeFileName(fileName) || !fileName.endsWith(QStringLiteral(".deb"))) return std::nullopt;
    const QStringList parts = fileName.chopped(4).split(u'_');
    if (parts.size() != 3) return std::nullopt;
    if (!packageNamePattern().match(parts[0]).hasMatch() || !versionParts(parts[1]) ||
        !architecturePattern().match(parts[2]).hasMatch())
        return std::nullopt;
    PackageRelease p;
    p.package = parts[0];
    p.version = parts[1];
    p.architecture = parts[2];
    p.file.fileName = fileName;
    return p;
}

// Compares number by number, not as text, so "1.10" is newer than "1.9". Missing parts count as 0:
// "1.2" equals "1.2.0", and "1.2-3" is older than "1.2.1" because the third number decides before
// the revision is reached. There is no answer when either text is not a version.
std::optional<int> compareVersions(const QString& a, const QString& b) {
    const auto pa = versionParts(a), pb = versionParts(b);
    if (!pa || !pb) return std::nullopt;
    for (size_t i = 0; i < pa->size(); ++i)
        if ((*pa)[i] != (*pb)[i]) return (*pa)[i] < (*pb)[i] ? -1 : 1;
    return 0;
}

// The manifest's form of a firmware version, padded to the four digits that the reader's pattern
// demands: 0x0220 gives "0220".
QString firmwareVersionField(quint16 version) {
    return QStringLiteral("%1").arg(version, 4, 16, QLatin1Char('0')).toUpper();
}

QString firmwareVersionText(quint16 version) {
    // Hexadecimal digits with a point before the last two (0x0220 -> 2.20).
    const QString digits = QString::number(version, 16).toUpper().rightJustified(3, u'0');
    return digits.left(digits.size() - 2) + u'.' + digits.right(2);
}

namespace {

// Fills the manifest as it goes and stops at the first fault, so after a false result its content
// is incomplete and must not be used. The format is checked first, because the meaning of the
// other fields depends on it.
bool readManifest(Checker& c, const QJsonObject& root, const std::vector<FirmwareModel>& models, Channel channel,
                  Manifest& m) {
    const QJsonValue format = root.value(QLatin1String("format"));
    if (format.isUndefined()) return c.fail({}, QStringLiteral("\"format\" is missing"));
    if (!format.isDouble()) return c.fail({}, QStringLiteral("\"format\" is not a number"));
    if (format.toDouble() != kManifestFormat)
        return c.fail({}, QStringLiteral("format %1 is not supported (this program reads format %2)")
                              .arg(format.toDouble())
                              .arg(kManifestFormat));

    QString channelText;
    if (!c.string(root, {}, "channel", channelText)) return false;
    if (channelText != channelName(Channel::Stable) && channelText != channelName(Channel::Beta))
        return c.fail({}, QStringLiteral("\"channel\" is neither \"stable\" nor \"beta\""));
    m.channel = channelText == channelName(Channel::Beta) ? Channel::Beta : Channel::Stable;
    // A well-formed manifest of the other channel is refused as well, so a beta manifest cannot
    // stand in for the stable one that was asked for.
    if (m.channel != channel)
        return c.fail({}, QStringLiteral("the manifest is for the %1 channel, not for %2")
                              .arg(channelText, channelName(channel)));

    // Shared by both lists below, so that a file name stands for one entry in the whole manifest.
    QSet<QString> fileNames;
    auto uniqueName = [&](const QString& where, const QString& name) {
        if (fileNames.contains(name)) return c.fail(where, QStringLiteral("file %1 is listed twice").arg(name));
        fileNames.insert(name);
        return true;
    };

    QJsonArray packages;
    if (!c.list(root, "packages", packages)) return false;
    QSet<QString> packageKeys;
    for (qsizetype i = 0; i < packages.size(); ++i) {
        const QString where = QStringLiteral("packages[%1]").arg(i);
        if (!packages[i].isObject()) return c.fail(where, QStringLiteral("not an object"));
        const QJsonObject o = packages[i].toObject();
        PackageRelease p;
        if (!c.string(o, where, "package", p.package) || !c.string(o, where, "version", p.version) ||
            !c.string(o, where, "architecture", p.architecture) || !c.file(o, where, p.file))
            return false;
        // The file name is taken apart again and must agree with the separate fields. This also
        // puts those fields under the package, version and architecture patterns, which are not
        // applied to them directly.
        const auto named = packageOfFileName(p.file.fileName);
        if (!named)
            return c.fail(where, QStringLiteral("\"file\" is not a package file name "
                                                "(<package>_<version>_<architecture>.deb)"));
        if (named->package != p.package || named->version != p.version || named->architecture != p.architecture)
            return c.fail(where, QStringLiteral("package, version or architecture differ from the file name"));
        // Neither part can contain an underscore once it has matched the file name, so two
        // different pairs cannot form the same key. The version is left out on purpose: one
        // package may appear for several architectures, but not in two versions for the same one.
        const QString key = p.package + u'_' + p.architecture;
        if (packageKeys.contains(key))
            return c.fail(where, QStringLiteral("%1 for %2 is listed twice").arg(p.package, p.architecture));
        packageKeys.insert(key);
        if (!uniqueName(where, p.file.fileName)) return false;
        m.packages.push_back(std::move(p));
    }

    QJsonArray firmware;
    if (!c.list(root, "firmware", firmware)) return false;
    QSet<QString> modelsSeen;
    for (qsizetype i = 0; i < firmware.size(); ++i) {
        const QString where = QStringLiteral("firmware[%1]").arg(i);
        if (!firmware[i].isObject()) return c.fail(where, QStringLiteral("not an object"));
        const QJsonObject o = firmware[i].toObject();
        FirmwareRelease f;
        QString version;
        if (!c.string(o, where, "device", f.model) || !c.string(o, where, "version", version) ||
            !c.file(o, where, f.file))
            return false;
        // The model must be among those passed in. An unknown one fails the whole manifest; the
        // entry is not skipped.
        const auto model = std::find_if(models.begin(), models.end(),
                                        [&](const FirmwareModel& k) { return k.model == f.model; });
        if (model == models.end())
            return c.fail(where, QStringLiteral("unknown device \"%1\"").arg(Checker::clip(f.model)));
        if (!firmwareVersionPattern().match(version).hasMatch())
            return c.fail(where, QStringLiteral("\"version\" is not four hexadecimal digits"));
        // The pattern has ensured four hexadecimal digits, so the conversion needs no error flag
        // and the value fits 16 bits: "0220" becomes 0x0220.
        f.version = quint16(version.toUInt(nullptr, 16));
        // Each model brings its own file-name rule. A model without one has no valid firmware
        // names, so its entry is refused, and calling an empty function is avoided.
        const auto named = model->versionOfFileName ? model->versionOfFileName(f.file.fileName) : std::nullopt;
        if (!named)
            return c.fail(where,
                          QStringLiteral("%1 is not a firmware file name of the %2").arg(f.file.fileName, f.model));
        // Compared as numbers, so the case of the hexadecimal digits in the field does not matter.
        if (*named != f.version)
            return c.fail(where, QStringLiteral("\"version\" %1 differs from the file name's %2")
                                     .arg(version, firmwareVersionField(*named)));
        if (modelsSeen.contains(f.model)) return c.fail(where, QStringLiteral("a second firmware for %1").arg(f.model));
        modelsSeen.insert(f.model);
        if (!uniqueName(where, f.file.fileName)) return false;
        m.firmware.push_back(std::move(f));
    }
    return true;
}

}  // namespace

// The result holds either the manifest or a reason. The size limit comes before the JSON parser so
// that oversized input is never parsed.
ManifestParse parseManifest(const QByteArray& json, const std::vector<FirmwareModel>& models, Channel channel) {
    ManifestParse result;
    if (json.size() > kMaxManifestSize) {
        result.reason = QStringLiteral("the manifest is larger than %1 bytes").arg(kMaxManifestSize);
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        result.reason =
            QStringLiteral("the manifest is not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
        return result;
    }
    if (!doc.isObject()) {
        result.reason = QStringLiteral("the manifest is not a JSON object");
        return result;
    }
    Checker c;
    // Filled locally and moved into the result only after every check has passed, so a caller
    // never sees a half-read manifest.
    Manifest m;
    if (readManifest(c, doc.object(), models, channel, m))
        result.manifest = std::move(m);
    else
        result.reason = c.reason();
    return result;
}

QByteArray manifestToJson(const Manifest& manifest) {
    QJsonArray packages;
    for (const PackageRelease& p : manifest.packages) {
        QJsonObject o = fileToJson(p.file);
        o.insert(QStringLiteral("package"), p.package);
        o.insert(QStringLiteral("version"), p.version);
        o.insert(QStringLiteral("architecture"), p.architecture);
        packages.append(o);
    }
    QJsonArray firmware;
    for (const FirmwareRelease& f : manifest.firmware) {
        QJsonObject o = fileToJson(f.file);
        o.insert(QStringLiteral("device"), f.model);
        // Written in the four-digit form, not the dotted one of firmwareVersionText, which the
        // reader would refuse.
        o.insert(QStringLiteral("version"), firmwareVersionField(f.version));
        firmware.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), kManifestFormat);
    root.insert(QStringLiteral("channel"), channelName(manifest.channel));
    root.insert(QStringLiteral("packages"), packages);
    root.insert(QStringLiteral("firmware"), firmware);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The closing newline makes it an ordinary text file; signatureFromFileText trims it off again.
QByteArray signatureFileText(const QByteArray& signature) {
    return signature.toBase64() + '\n';
}

// Surrounding white space is removed before the length is judged. Decoding is strict, since the
// default mode would skip stray characters inside the text. Only a result of 64 bytes is returned,
// which is 88 characters of Base64; empty, damaged or differently sized input gives no value.
std::optional<QByteArray> signatureFromFileText(const QByteArray& text) {
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxSignatureFileSize) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 64) return std::nullopt;
    return decoded.decoded;
}

}  // namespace vx::update
