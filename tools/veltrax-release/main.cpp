// veltrax-release: the release signing tool.
//
//   veltrax-release keygen [--passphrase-file FILE] DIR
//   veltrax-release sign --key FILE [--passphrase-file FILE] [--channel stable|beta] FOLDER
//   veltrax-release verify [--public-key FILE] [--channel stable|beta] FOLDER
//
// The private key is read only from the file named on the command line;
// keep it outside the source tree and outside the release folder.
#include "tools/veltrax-release/release_folder.h"
#include "tools/veltrax-release/release_keys.h"
#include "update/update_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <map>
#include <set>

namespace {

// The usage text repeats these numbers and their meaning, so a change here has to be made there
// too. The commands return them and main passes them on as the process result.
enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 1,     // unknown command, bad or missing argument
    kExitKey = 2,       // a key file that cannot be made, read or used
    kExitRefused = 3,   // the folder was refused, or does not verify
};

// Uses fputs, not printf, so a percent sign in a file name is printed as it is. The temporary made
// by qPrintable lives until the call has returned.
void out(const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stdout);
}

// Hands the code back so that a command can report and leave in one return statement. Errors go to
// stderr and leave stdout to the results.
int failure(int code, const QString& text) {
    std::fputs(qPrintable(QStringLiteral("veltrax-release: ") + text + u'\n'), stderr);
    return code;
}

// An empty problem means that help was asked for: the text goes to stdout and the result is 0.
// Whoever reports an error must therefore pass a text that is not empty.
int usage(const QString& problem = {}) {
    const char* text =
        "usage:\n"
        "  veltrax-release keygen [--passphrase-file FILE] DIR\n"
        "      writes DIR/release.key (private, mode 0600) and DIR/release.pub\n"
        "  veltrax-release sign --key FILE [--passphrase-file FILE] [--channel stable|beta] FOLDER\n"
        "      builds FOLDER/manifest.json from the release files and signs it (manifest.json.sig)\n"
        "  veltrax-release verify [--public-key FILE] [--channel stable|beta] FOLDER\n"
        "      checks the signature (default: the key built into the programs) and every listed file\n"
        "exit codes: 0 done, 1 usage, 2 key refused, 3 folder refused or not verified\n";
    if (problem.isEmpty()) {
        std::fputs(text, stdout);
        return kExitOk;
    }
    std::fputs(qPrintable(QStringLiteral("veltrax-release: ") + problem + u'\n'), stderr);
    std::fputs(text, stderr);
    return kExitUsage;
}

// The options are stored under their full spelling, dashes included, which is how the commands
// look them up.
struct Arguments {
    std::map<QString, QString> options;
    QStringList positional;
};

// Splits `args` into options with a value (only those in `known`) and
// positional words; false with `problem` on anything else.
bool split(const QStringList& args, const std::set<QString>& known, Arguments& parsed, QString& problem) {
    // For sign, "--key k out" gives the option "--key" with the value "k" and the one positional
    // word "out". Each command decides afterwards how many positional words it accepts.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.startsWith(QStringLiteral("--"))) {
            if (!known.count(a)) {
                problem = QStringLiteral("unknown option %1").arg(a);
                return false;
            }
            if (i + 1 >= args.size()) {
                problem = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            // Steps over the value so that it is not read again as a word of its own. An option
            // given twice keeps its last value.
            parsed.options[a] = args[++i];
        } else {
            parsed.positional << a;
        }
    }
    return true;
}

// Returns nothing both for a missing option and for a bad value; only problem tells the two apart.
// Callers must come with an empty problem and test it afterwards, not the result.
std::optional<vx::update::Channel> channelOption(const Arguments& a, QString& problem) {
    auto it = a.options.find(QStringLiteral("--channel"));
    if (it == a.options.end()) return std::nullopt;
    if (it->second == u"stable") return vx::update::Channel::Stable;
    if (it->second == u"beta") return vx::update::Channel::Beta;
    problem = QStringLiteral("--channel is stable or beta");
    return std::nullopt;
}

// Without the option the result is an empty passphrase, which is a valid answer. No value at all
// means that the file could not be read, and error then says why.
std::optional<QByteArray> passphraseOption(const Arguments& a, QString& error) {
    auto it = a.options.find(QStringLiteral("--passphrase-file"));
    if (it == a.options.end()) return QByteArray();
    return vx::release::readPassphraseFile(it->second, &error);
}

void printReport(const vx::release::FolderReport& report) {
    for (const QString& line : report.lines) out(line);
}

// The passphrase is read before writeKeyPair is called, so an unreadable passphrase file ends the
// command with no key pair written. Wrong arguments give code 1, trouble with the passphrase or
// the keys gives code 2.
int keygen(const QStringList& args) {
    Arguments a;
    QString problem;
    if (!split(args, {QStringLiteral("--passphrase-file")}, a, problem)) return usage(problem);
    if (a.positional.size() != 1) return usage(QStringLiteral("keygen needs one folder"));
    const auto passphrase = passphraseOption(a, problem);
    if (!passphrase) return failure(kExitKey, problem);
    QString error;
    const auto files = vx::release::writeKeyPair(a.positional[0], *passphrase, &error);
    if (!files) return failure(kExitKey, error);
    out(QStringLiteral("private key: %1 (keep it away from the source tree and the release folder)")
            .arg(files->privateKeyPath));
    out(QStringLiteral("public key: %1").arg(files->publicKeyPath));
    out(QStringLiteral("built-in form (update/release_key.h): %1").arg(QString::fromLatin1(files->publicKeyBase64)));
    return kExitOk;
}

// Goes from cheap to costly checks: arguments, place of the key, passphrase, key, and only then
// the folder itself. signFolder is not reached unless a usable key has been read.
int sign(const QStringList& args) {
    Arguments a;
    QString problem;
    if (!split(args, {QStringLiteral("--key"), QStringLiteral("--passphrase-file"), QStringLiteral("--channel")}, a,
               problem))
        return usage(problem);
    if (a.positional.size() != 1) return usage(QStringLiteral("sign needs one folder"));
    if (!a.options.count(QStringLiteral("--key"))) return usage(QStringLiteral("sign needs --key FILE"));
    const auto channel = channelOption(a, problem);
    if (!problem.isEmpty()) return usage(problem);
    const QString folder = a.positional[0];
    const QString keyPath = a.options[QStringLiteral("--key")];
    // Compares folders, not strings, so a relative and an absolute spelling of the same folder
    // count as equal. It comes before the key is read, so such a key is never used.
    if (QFileInfo(keyPath).absoluteDir() == QDir(folder))
        return failure(kExitKey, QStringLiteral("%1 lies in the release folder: the private key must never be "
                                                "published").arg(keyPath));
    const auto passphrase = passphraseOption(a, problem);
    if (!passphrase) return failure(kExitKey, problem);
    QString error;
    const auto key = vx::release::readPrivateKey(keyPath, *passphrase, &error);
    if (!key) return failure(kExitKey, error);

    const vx::release::DeviceModels devices;
    // A missing --channel means stable here; a misspelled one has already ended in the usage text
    // above.
    const auto report = vx::release::signFolder(folder, *key, channel.value_or(vx::update::Channel::Stable), devices);
    // Printed before the result is tested, so the files accepted up to a refusal are still shown.
    printReport(report);
    if (!report.ok) return failure(kExitRefused, report.reason);
    return kExitOk;
}

int verify(const QStringList& args) {
    Arguments a;
    QString problem;
    if (!split(args, {QStringLiteral("--public-key"), QStringLiteral("--channel")}, a, problem)) return usage(problem);
    if (a.positional.size() != 1) return usage(QStringLiteral("verify needs one folder"));
    // Stays without a value when the option is missing and is passed on like that: verifyFolder
    // then takes the channel from the manifest, where sign would assume stable.
    const auto channel = channelOption(a, problem);
    if (!problem.isEmpty()) return usage(problem);
    std::optional<vx::update::PublicKey> key;
    if (auto it = a.options.find(QStringLiteral("--public-key")); it != a.options.end()) {
        QString error;
        // A key file that was named but cannot be read ends the command; it does not fall back to
        // the built-in key, which would verify against something the user did not ask for.
        key = vx::update::PublicKey::fromPemFile(it->second, &error);
        if (!key) return failure(kExitKey, error);
    } else {
        key = vx::update::releasePublicKey();
    }
    const vx::release::DeviceModels devices;
    const auto report = vx::release::verifyFolder(a.positional[0], *key, channel, devices);
    printReport(report);
    if (!report.ok) return failure(kExitRefused, report.reason);
    out(QStringLiteral("verified"));
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Drops the program name. takeFirst below then removes the command word, so each command sees
    // only its own options and words; the test for an empty list has to come before it.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage(QStringLiteral("no command"));
    const QString command = args.takeFirst();
    if (command == u"--help" || command == u"-h" || command == u"help") return usage();
    if (command == u"keygen") return keygen(args);
    if (command == u"sign") return sign(args);
    if (command == u"verify") return verify(args);
    return usage(QStringLiteral("unknown command %1").arg(command));
}
