// Ed25519 keys and signatures (OpenSSL's EVP interface).
//
// A release is trusted because its manifest carries a valid Ed25519
// signature by the release key, whatever the transport. The program holds
// only the public key (release_key.h); the private key stays with whoever
// signs releases and is read from a file given to veltrax-release.
//
// Key files are PEM, so the standard tools read them too:
//   release.key  PKCS#8 "PRIVATE KEY", or "ENCRYPTED PRIVATE KEY" (AES-256,
//                key derived from the passphrase) when a passphrase is given
//   release.pub  SubjectPublicKeyInfo "PUBLIC KEY"
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vx::update {

constexpr int kPublicKeySize = 32;  // raw Ed25519 public key
constexpr int kSignatureSize = 64;  // raw Ed25519 signature

class PublicKey {
public:
    // From the 32 raw bytes; nothing when the size is wrong or the bytes are
    // not a key OpenSSL accepts.
    static std::optional<PublicKey> fromRaw(const QByteArray& raw);
    // From a PEM "PUBLIC KEY" block of an Ed25519 key; `error` says why not.
    static std::optional<PublicKey> fromPem(const QByteArray& pem, QString* error = nullptr);
    // Reads a PEM file (as written by veltrax-release keygen).
    static std::optional<PublicKey> fromPemFile(const QString& path, QString* error = nullptr);

    QByteArray raw() const { return raw_; }
    QByteArray toPem() const;
    // True only for a 64-byte signature of exactly `message` by this key.
    bool verify(const QByteArray& message, const QByteArray& signature) const;

    bool operator==(const PublicKey& other) const { return raw_ == other.raw_; }

private:
    friend class PrivateKey;
    explicit PublicKey(QByteArray raw) : raw_(std::move(raw)) {}
    QByteArray raw_;
};

class PrivateKey {
public:
    // A new key pair from the system's random source; nothing when OpenSSL
    // cannot make one.
    static std::optional<PrivateKey> generate();
    // From a PEM private key block of an Ed25519 key; an encrypted block
    // needs its passphrase (never asked for on the terminal).
    static std::optional<PrivateKey> fromPem(const QByteArray& pem, const QByteArray& passphrase = {},
                                             QString* error = nullptr);

    // PEM text; encrypted with `passphrase` when it is not empty.
    QByteArray toPem(const QByteArray& passphrase = {}) const;
    PublicKey publicKey() const;
    // The 64-byte signature of `message`; empty when signing failed.
    QByteArray sign(const QByteArray& message) const;

private:
    struct Handle;
    explicit PrivateKey(std::shared_ptr<Handle> handle) : handle_(std::move(handle)) {}
    std::shared_ptr<Handle> handle_;
};

}  // namespace vx::update
