/*
 * Wraps OpenSSL's Ed25519 operations: reading and writing PEM keys, generating a key pair, signing
 * and verifying. A PublicKey holds just the raw bytes and rebuilds an OpenSSL key for each
 * operation that needs one, while a PrivateKey keeps the OpenSSL key itself behind a shared
 * handle. OpenSSL objects sit in owning pointers, so the early returns release them, and failures
 * come back as an empty optional, an empty byte array or false.
 */
#include "update/signature.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>

namespace vx::update {

namespace {

// These deleters let unique_ptr call the matching OpenSSL free function, which is what makes the
// many early returns below free of leaks.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

const unsigned char* bytes(const QByteArray& a) {
    return reinterpret_cast<const unsigned char*>(a.constData());
}

// The BIO reads straight from the array's memory without copying it, so `data` must outlive the
// returned BIO.
BioPtr memoryBio(const QByteArray& data) {
    return BioPtr(BIO_new_mem_buf(data.constData(), int(data.size())));
}

QByteArray bioText(BIO* bio) {
    char* p = nullptr;
    // The pointer leads into the BIO's own buffer; the text is copied out because that buffer goes
    // away with the BIO.
    const long n = BIO_get_mem_data(bio, &p);
    return n > 0 && p ? QByteArray(p, qsizetype(n)) : QByteArray();
}

QByteArray rawPublicKey(EVP_PKEY* key) {
    QByteArray raw(kPublicKeySize, '\0');
    // `len` goes in as the buffer's capacity and comes back as the number of bytes written, so it
    // is checked again after the call.
    size_t len = size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &len) != 1 ||
        len != size_t(kPublicKeySize))
        return {};
    return raw;
}

}  // namespace

// ---- PublicKey ---------------------------------------------------------------------------------

std::optional<PublicKey> PublicKey::fromRaw(const QByteArray& raw) {
    if (raw.size() != kPublicKeySize) return std::nullopt;
    // This key is built only to see whether OpenSSL accepts the bytes, then dropped; the object
    // keeps the raw form.
    PkeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(raw), size_t(raw.size())));
    if (!key) return std::nullopt;
    return PublicKey(raw);
}

std::optional<PublicKey> PublicKey::fromPem(const QByteArray& pem, QString* error) {
    BioPtr bio = memoryBio(pem);
    PkeyPtr key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) {
        if (error) *error = QStringLiteral("not a PEM public key");
        return std::nullopt;
    }
    // The PEM reader accepts other key types such as RSA as well, so the type has to be checked
    // before the raw bytes are taken.
    if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        if (error) *error = QStringLiteral("the public key is not an Ed25519 key");
        return std::nullopt;
    }
    QByteArray raw = rawPublicKey(key.get());
    if (raw.isEmpty()) {
        if (error) *error = QStringLiteral("the public key cannot be read");
        return std::nullopt;
    }
    return PublicKey(raw);
}

std::optional<PublicKey> PublicKey::fromPemFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    QString why;
    // Reading stops at 64 KiB, so a wrongly chosen huge file is not loaded whole. The parser's
    // reason is collected separately so that the path can be put before it.
    auto key = fromPem(f.read(64 * 1024), &why);
    if (!key && error) *error = QStringLiteral("%1: %2").arg(path, why);
    return key;
}

QByteArray PublicKey::toPem() const {
    PkeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(raw_), size_t(raw_.size())));
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!key || !bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1) return {};
    return bioText(bio.get());
}

bool PublicKey::verify(const QByteArray& message, const QByteArray& signature) const {
    // A wrong length is refused before OpenSSL is called. This also covers a PublicKey with empty
    // raw bytes, which publicKey() yields when extraction fails: it verifies nothing.
    if (signature.size() != kSignatureSize || raw_.size() != kPublicKeySize) return false;
    PkeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(raw_), size_t(raw_.size())));
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!key || !ctx) return false;
    // Ed25519 hashes internally: no digest is named, and the message goes
    // through the one-shot call.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Success is exactly 1. A mismatch gives 0 and other errors can give a negative value, which
    // would count as true if the result were used directly as a bool.
    return EVP_DigestVerify(ctx.get(), bytes(signature), size_t(signature.size()), bytes(message),
                            size_t(message.size())) == 1;
}

// ---- PrivateKey --------------------------------------------------------------------------------

struct PrivateKey::Handle {
    // Copies of a PrivateKey share one Handle, and the OpenSSL key is freed when the last copy
    // goes.
    PkeyPtr key;
};

std::optional<PrivateKey> PrivateKey::generate() {
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1) return std::nullopt;
    auto handle = std::make_shared<Handle>();
    // EVP_PKEY_keygen() hands over a new key through the bare pointer; from here on the handle
    // owns it.
    handle->key.reset(key);
    return PrivateKey(handle);
}

namespace {

// Hands OpenSSL the passphrase given by the caller; without one an
// encrypted key fails instead of prompting on the terminal.
int passphraseCallback(char* buf, int size, int, void* user) {
    const auto* pass = static_cast<const QByteArray*>(user);
    // -1 tells OpenSSL that no passphrase is available. One longer than the buffer is refused
    // rather than cut, since a shortened passphrase would derive a different key.
    if (!pass || pass->isEmpty() || pass->size() > size) return -1;
    memcpy(buf, pass->constData(), size_t(pass->size()));
    return int(pass->size());
}

}  // namespace

std::optional<PrivateKey> PrivateKey::fromPem(const QByteArray& pem, const QByteArray& passphrase, QString* error) {
    BioPtr bio = memoryBio(pem);
    auto* user = const_cast<QByteArray*>(&passphrase);
    // The callback is passed even when the passphrase is empty, because with a null callback
    // OpenSSL falls back to its own prompt.
    PkeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, passphraseCallback, user) : nullptr);
    if (!key) {
        if (error)
            *error = pem.contains("ENCRYPTED")
                ? (passphrase.isEmpty() ? QStringLiteral("the private key is encrypted: a passphrase is needed")
                                        : QStringLiteral("wrong passphrase for the private key"))
                : QStringLiteral("not a PEM private key");
        return std::nullopt;
    }
    if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        if (error) *error = QStringLiteral("the private key is not an Ed25519 key");
        return std::nullopt;
    }
    auto handle = std::make_shared<Handle>();
    handle->key = std::move(key);
    return PrivateKey(handle);
}

QByteArray PrivateKey::toPem(const QByteArray& passphrase) const {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio) return {};
    int ok = 0;
    if (passphrase.isEmpty()) {
        // No cipher and no callback: the key is written as unencrypted PEM.
        ok = PEM_write_bio_PrivateKey(bio.get(), handle_->key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    } else {
        // PKCS#8 with PBES2: AES-256-CBC under a key derived from the
        // passphrase (OpenSSL's default PBKDF2).
        auto* user = const_cast<QByteArray*>(&passphrase);
        ok = PEM_write_bio_PKCS8PrivateKey(bio.get(), handle_->key.get(), EVP_aes_256_cbc(), nullptr, 0,
                                           passphraseCallback, user);
    }
    return ok == 1 ? bioText(bio.get()) : QByteArray();
}

PublicKey PrivateKey::publicKey() const {
    return PublicKey(rawPublicKey(handle_->key.get()));
}

QByteArray PrivateKey::sign(const QByteArray& message) const {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, handle_->key.get()) != 1) return {};
    QByteArray sig(kSignatureSize, '\0');
    // As in rawPublicKey(), `len` is the capacity on the way in and the written length on the way
    // out. Ed25519 needs the one-shot call here too, matching verify().
    size_t len = size_t(sig.size());
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, bytes(message),
                       size_t(message.size())) != 1 ||
        len != size_t(kSignatureSize))
        return {};
    return sig;
}

}  // namespace vx::update
