// The key files of veltrax-release: the pair keygen writes, and reading the
// private key for sign (refused when others may read the file).
#pragma once

#include "update/signature.h"

#include <QString>

#include <optional>

namespace vx::release {

constexpr const char* kPrivateKeyFileName = "release.key";
constexpr const char* kPublicKeyFileName = "release.pub";

struct KeyPairFiles {
    QString privateKeyPath;
    QString publicKeyPath;
    QByteArray publicKeyBase64;   // the 32 raw bytes, for update/release_key.h
};

// Writes DIR/release.key (mode 0600; encrypted when `passphrase` is not
// empty) and DIR/release.pub, creating DIR (mode 0700) when missing.
// Never replaces an existing key file.
std::optional<KeyPairFiles> writeKeyPair(const QString& dir, const QByteArray& passphrase, QString* error);

// Reads a private key file. Refused when the file may be read or written by
// anyone but its owner.
std::optional<vx::update::PrivateKey> readPrivateKey(const QString& path, const QByteArray& passphrase,
                                                     QString* error);

// The first line of a passphrase file (without its line break).
std::optional<QByteArray> readPassphraseFile(const QString& path, QString* error);

}  // namespace vx::release
