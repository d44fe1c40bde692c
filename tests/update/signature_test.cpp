// Ed25519 keys and signatures, and the signature file's text.
#include "tests/update/update_test_support.h"
#include "update/manifest.h"
#include "update/signature.h"
#include "update/update_client.h"

#include <gtest/gtest.h>

namespace vx::update {
namespace {

using test::otherKey;
using test::testKey;

TEST(Signature, VerifiesOnlyTheSignedBytesWithTheSigningKey) {
    const QByteArray message = "{\"format\": 1}\n";
    const QByteArray sig = testKey().sign(message);
    ASSERT_EQ(sig.size(), kSignatureSize);
    EXPECT_TRUE(testKey().publicKey().verify(message, sig));

    QByteArray changed = message;
    changed[3] = char(changed[3] ^ 1);
    EXPECT_FALSE(testKey().publicKey().verify(changed, sig));
    EXPECT_FALSE(testKey().publicKey().verify(message + ' ', sig));
    EXPECT_FALSE(otherKey().publicKey().verify(message, sig));
    QByteArray badSig = sig;
    badSig[10] = char(badSig[10] ^ 0x40);
    EXPECT_FALSE(testKey().publicKey().verify(message, badSig));
    EXPECT_FALSE(testKey().publicKey().verify(message, sig.left(63)));
    EXPECT_FALSE(testKey().publicKey().verify(message, QByteArray()));
}

TEST(Signature, KeysSurviveTheirPemFiles) {
    const auto pub = PublicKey::fromPem(testKey().publicKey().toPem());
    ASSERT_TRUE(pub);
    EXPECT_EQ(*pub, testKey().publicKey());

    const auto plain = PrivateKey::fromPem(testKey().toPem());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->publicKey(), testKey().publicKey());
}

TEST(Signature, EncryptedPrivateKeyNeedsItsPassphrase) {
    const QByteArray pem = testKey().toPem("correct horse");
    ASSERT_TRUE(pem.contains("ENCRYPTED PRIVATE KEY"));
    QString why;
    EXPECT_FALSE(PrivateKey::fromPem(pem, {}, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("passphrase is needed"))) << why.toStdString();
    EXPECT_FALSE(PrivateKey::fromPem(pem, "wrong", &why));
    EXPECT_TRUE(why.contains(QStringLiteral("wrong passphrase"))) << why.toStdString();
    const auto key = PrivateKey::fromPem(pem, "correct horse");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->publicKey(), testKey().publicKey());
}

TEST(Signature, RefusesWhatIsNotAnEd25519Key) {
    QString why;
    EXPECT_FALSE(PublicKey::fromPem("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(PublicKey::fromRaw(QByteArray(31, 'a')));
    EXPECT_FALSE(PrivateKey::fromPem(testKey().publicKey().toPem(), {}, &why));
}

TEST(Signature, BuiltInReleaseKeyIsAnEd25519Key) {
    EXPECT_EQ(releasePublicKey().raw().size(), kPublicKeySize);
    // A manifest signed by a test key never passes as a release.
    const QByteArray message = "manifest";
    EXPECT_FALSE(releasePublicKey().verify(message, testKey().sign(message)));
}

TEST(SignatureFile, IsBase64OfTheSignatureWithALineBreak) {
    const QByteArray sig = testKey().sign("x");
    const QByteArray text = signatureFileText(sig);
    EXPECT_TRUE(text.endsWith('\n'));
    EXPECT_EQ(signatureFromFileText(text), sig);
    EXPECT_EQ(signatureFromFileText("  " + text + "\r\n"), sig);
    EXPECT_FALSE(signatureFromFileText(sig.left(48).toBase64()));
    EXPECT_FALSE(signatureFromFileText("not base64 at all!!"));
    EXPECT_FALSE(signatureFromFileText(QByteArray()));
}

}  // namespace
}  // namespace vx::update
