/*
 * Makes an Ed25519 key pair, stores it as two PEM files, and reads the private key and its
 * passphrase back. writeKeyPair has both halves in memory before writeNewFile puts them on disk,
 * so a failed generation leaves no key file behind. readPrivateKey checks the opened file's type
 * and mode before the PEM parser sees its content. Failures come back as an empty optional with
 * the message in *error, which must therefore point to a string.
 */
#include "tools/veltrax-release/release_keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::release {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Creates `path` (never an existing file, never through a symbolic link)
// with `mode` whatever the umask, and writes `data`.
bool writeNewFile(const QString& path, const QByteArray& data, mode_t mode, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the existence test and the creation one step, so a file that appears after
    // writeKeyPair's own check is still not overwritten.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1: %2").arg(path, systemError());
        return false;
    }
    // The umask cuts the mode given to open: under umask 077 a requested 0644 would end up as
    // 0600.
    bool ok = ::fchmod(fd, mode) == 0;
    qsizetype done = 0;
    // write may take fewer bytes than offered, so the loop goes on from `done`; a result of 0
    // counts as failure, or it could spin forever.
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false; else done += n;
    }
    // fsync and close stand left of && so that they run even after a failed write; otherwise the
    // descriptor would leak.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, systemError());
        ::unlink(native.constData());
    }
    return ok;
}

}  // namespace

std::optional<KeyPairFiles> writeKeyPair(const QString& dir, const QByteArray& passphrase, QString* error) {
    const QByteArray nativeDir = QFile::encodeName(dir);
    if (!QFileInfo(dir).isDir()) {
        // Only a folder created here gets mode 0700; an existing one keeps its permissions.
        if (!QDir().mkpath(dir) || ::chmod(nativeDir.constData(), 0700) != 0) {
            *error = QStringLiteral("cannot create the folder %1").arg(dir);
            return std::nullopt;
        }
    }
    KeyPairFiles files;
    files.privateKeyPath = QDir(dir).absoluteFilePath(QLatin1String(kPrivateKeyFileName));
    files.publicKeyPath = QDir(dir).absoluteFilePath(QLatin1String(kPublicKeyFileName));
    for (const QString& p : {files.privateKeyPath, files.publicKeyPath}) {
        // exists() follows links and is false for a dangling one, hence the separate isSymLink()
        // test.
        if (QFileInfo(p).exists() || QFileInfo(p).isSymLink()) {
            *error = QStringLiteral("%1 exists: a key file is never replaced").arg(p);
            return std::nullopt;
        }
    }
    const auto key = vx::update::PrivateKey::generate();
    if (!key) {
        *error = QStringLiteral("OpenSSL could not make an Ed25519 key");
        return std::nullopt;
    }
    QByteArray pem = key->toPem(passphrase);
    const QByteArray pub = key->publicKey().toPem();
    if (pem.isEmpty() || pub.isEmpty()) {
        *error = QStringLiteral("OpenSSL could not write the key");
        return std::nullopt;
    }
    const bool ok = writeNewFile(files.privateKeyPath, pem, 0600, error);
    // Wiped before the result is looked at, so the PEM text is cleared on the failure path too.
    OPENSSL_cleanse(pem.data(), size_t(pem.size()));
    if (!ok) return std::nullopt;
    // Without its public half the private key file is removed again; left there, it would make the
    // next attempt stop at the existence check.
    if (!writeNewFile(files.publicKeyPath, pub, 0644, error)) {
        ::unlink(QFile::encodeName(files.privateKeyPath).constData());
        return std::nullopt;
    }
    files.publicKeyBase64 = key->publicKey().raw().toBase64();
    return files;
}

std::optional<vx::update::PrivateKey> readPrivateKey(const QString& path, const QByteArray& passphrase,
                                                     QString* error) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, systemError());
        return std::nullopt;
    }
    struct stat st {};
    // fstat looks at the open descriptor, so the checks apply to the very file that is read below,
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("%1 is not a file").arg(path);
        return std::nullopt;
    }
    // Any group or other bit refuses the file: 0640 & 077 leaves 040, while 0600 leaves 0.
    if ((st.st_mode & 077) != 0) {
        ::close(fd);
        *error = QStringLiteral("%1 may be read by others (mode %2): make it private with chmod 600")
                     .arg(path)
                     .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
        return std::nullopt;
    }
    // Reads at most 64 KiB, however large the file is.
    QByteArray pem(qsizetype(qMin<off_t>(st.st_size, 64 * 1024)), '\0');
    qsizetype done = 0;
    while (done < pem.size()) {
        const ssize_t n = ::read(fd, pem.data() + done, size_t(pem.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    ::close(fd);
    // If the file ended early or a read failed, the unread rest is still zero bytes and must not
    // reach the parser.
    pem.truncate(done);
    QString why;
    auto key = vx::update::PrivateKey::fromPem(pem, passphrase, &why);
    OPENSSL_cleanse(pem.data(), size_t(pem.size()));
    if (!key) *error = QStringLiteral("%1: %2").arg(path, why);
    return key;
}

std::optional<QByteArray> readPassphraseFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    // An empty passphrase means "not encrypted" to writeKeyPair, so an empty first line is an
    // error here.
    if (line.isEmpty()) {
        *error = QStringLiteral("%1 holds no passphrase").arg(path);
        return std::nullopt;
    }
    return line;
}

}  // namespace vx::release
