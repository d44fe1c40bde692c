// veltrax-release as the person signing a release runs it: keygen, sign
// and verify on a folder with the suite's firmware files and a package;
// then the signed folder served to the update client.
#include "firmware/firmware_update.h"
#include "tests/update/http_test_server.h"
#include "tests/update/update_test_support.h"
#include "update/update_client.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace vx::update {
namespace {

using test::readFile;
using test::writeFile;

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(VX_RELEASE_TOOL), args);
    ToolRun r;
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "veltrax-release did not end: " << args.join(u' ').toStdString();
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The firmware files the build makes (tools/fwimage), one per device.
QString builtFirmware(const char* pattern) {
    const QStringList found = QDir(QStringLiteral(VX_FWIMAGES_DIR)).entryList({QLatin1String(pattern)}, QDir::Files);
    EXPECT_EQ(found.size(), 1) << pattern;
    return found.isEmpty() ? QString() : QDir(QStringLiteral(VX_FWIMAGES_DIR)).filePath(found.first());
}

class ReleaseToolTest : public ::testing::Test {
public:  // the refusal table prepares the folder through these
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        keys = QDir(work.path()).filePath(QStringLiteral("keys"));
        release = QDir(work.path()).filePath(QStringLiteral("release"));
        QDir().mkpath(release);
        const ToolRun gen = runTool({QStringLiteral("keygen"), keys});
        ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
        keyFile = QDir(keys).filePath(QStringLiteral("release.key"));
        pubFile = QDir(keys).filePath(QStringLiteral("release.pub"));

        keyboardFile = addFile(builtFirmware("Brisca-Halvard-Fennic-*.hex"));
        mouseFile = addFile(builtFirmware("Brisca-GamingMouse-Ostrel-*.hex"));
        packageFile = QStringLiteral("veltrax_1.1.0_amd64.deb");
        ASSERT_TRUE(writeFile(inRelease(packageFile), "!<arch>\n" + test::someBytes(5000, 3)));
        for (const QString& f : {keyboardFile, mouseFile, packageFile}) addNotes(f);
    }

    QString inRelease(const QString& name) const { return QDir(release).filePath(name); }

    QString addFile(const QString& source) {
        const QString name = QFileInfo(source).fileName();
        EXPECT_TRUE(QFile::copy(source, inRelease(name)));
        QFile::setPermissions(inRelease(name), QFile::ReadOwner | QFile::WriteOwner);
        return name;
    }

    void addNotes(const QString& file) {
        writeFile(inRelease(file + QStringLiteral(".en.txt")), "Better.\n");
        writeFile(inRelease(file + QStringLiteral(".de.txt")), "Besser.\n");
    }

    ToolRun sign(const QStringList& extra = {}) {
        return runTool(QStringList{QStringLiteral("sign"), QStringLiteral("--key"), keyFile} + extra + QStringList{release});
    }
    ToolRun verify() {
        return runTool({QStringLiteral("verify"), QStringLiteral("--public-key"), pubFile, release});
    }

    QTemporaryDir work;
    QString keys, release, keyFile, pubFile;
    QString keyboardFile, mouseFile, packageFile;
};

TEST_F(ReleaseToolTest, KeygenWritesAPrivateKeyOnlyItsOwnerReadsAndNeverReplacesOne) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(PublicKey::fromPemFile(pubFile));
    const auto key = PrivateKey::fromPem(readFile(keyFile));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->publicKey(), *PublicKey::fromPemFile(pubFile));

    const QByteArray before = readFile(keyFile);
    const ToolRun again = runTool({QStringLiteral("keygen"), keys});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(again.err.contains(QStringLiteral("never replaced"))) << again.err.toStdString();
    EXPECT_EQ(readFile(keyFile), before);
}

TEST_F(ReleaseToolTest, SignThenVerify) {
    const ToolRun s = sign();
    ASSERT_EQ(s.exitCode, 0) << s.err.toStdString();
    EXPECT_TRUE(s.out.contains(QStringLiteral("firmware D55 2.20"))) << s.out.toStdString();
    EXPECT_TRUE(s.out.contains(QStringLiteral("firmware R17 0.07"))) << s.out.toStdString();
    EXPECT_TRUE(s.out.contains(QStringLiteral("package veltrax 1.1.0 amd64"))) << s.out.toStdString();

    const ToolRun v = verify();
    EXPECT_EQ(v.exitCode, 0) << v.err.toStdString();
    EXPECT_TRUE(v.out.contains(QStringLiteral("verified")));

    // The manifest names what the files are.
    test::TestDevices devices;
    const auto parsed = parseManifest(readFile(inRelease(QStringLiteral("manifest.json"))), devices.models(), Channel::Stable);
    ASSERT_TRUE(parsed.manifest) << parsed.reason.toStdString();
    ASSERT_EQ(parsed.manifest->firmware.size(), 2u);
    EXPECT_EQ(parsed.manifest->firmware[0].file.notes.value(QStringLiteral("de")), QStringLiteral("Besser."));
}

TEST_F(ReleaseToolTest, VerifyWithoutAKeyUsesTheBuiltInReleaseKey) {
    ASSERT_EQ(sign().exitCode, 0);
    const ToolRun v = runTool({QStringLiteral("verify"), release});
    EXPECT_EQ(v.exitCode, 3);
    EXPECT_TRUE(v.err.contains(QStringLiteral("signature does not match"))) << v.err.toStdString();
}

TEST_F(ReleaseToolTest, EncryptedKeyNeedsItsPassphraseFile) {
    const QString pass = QDir(work.path()).filePath(QStringLiteral("pass"));
    ASSERT_TRUE(writeFile(pass, "long passphrase\n"));
    const QString encrypted = QDir(work.path()).filePath(QStringLiteral("enc"));
    const ToolRun gen = runTool({QStringLiteral("keygen"), QStringLiteral("--passphrase-file"), pass, encrypted});
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
    keyFile = QDir(encrypted).filePath(QStringLiteral("release.key"));
    EXPECT_TRUE(readFile(keyFile).contains("ENCRYPTED PRIVATE KEY"));

    const ToolRun without = sign();
    EXPECT_EQ(without.exitCode, 2);
    EXPECT_TRUE(without.err.contains(QStringLiteral("passphrase"))) << without.err.toStdString();
    const ToolRun with = sign({QStringLiteral("--passphrase-file"), pass});
    EXPECT_EQ(with.exitCode, 0) << with.err.toStdString();
}

struct Tamper {
    const char* name;
    const char* file;   // "keyboard", "mouse", "package" or a file name
    qint64 offset;
    const char* reason;
};

std::ostream& operator<<(std::ostream& os, const Tamper& c) { return os << c.name; }

class ReleaseTamper : public ReleaseToolTest, public ::testing::WithParamInterface<Tamper> {};

TEST_P(ReleaseTamper, OneChangedByteFailsVerify) {
    ASSERT_EQ(sign().exitCode, 0);
    const Tamper& t = GetParam();
    const QString which = QLatin1String(t.file);
    const QString name = which == u"keyboard" ? keyboardFile
                       : which == u"mouse"    ? mouseFile
                       : which == u"package"  ? packageFile
                                              : which;
    QByteArray bytes = readFile(inRelease(name));
    ASSERT_GT(bytes.size(), t.offset);
    bytes[t.offset] = char(bytes[t.offset] ^ 0x01);
    ASSERT_TRUE(writeFile(inRelease(name), bytes));

    const ToolRun v = verify();
    EXPECT_EQ(v.exitCode, 3);
    EXPECT_TRUE(v.err.contains(QString::fromUtf8(t.reason))) << v.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Update, ReleaseTamper,
    ::testing::Values(Tamper{"keyboard_firmware", "keyboard", 200, "SHA-256 differs"},
                      Tamper{"mouse_firmware", "mouse", 50, "SHA-256 differs"},
                      Tamper{"package", "package", 4000, "SHA-256 differs"},
                      Tamper{"manifest", "manifest.json", 30, "signature does not match"},
                      Tamper{"signature", "manifest.json.sig", 5, "signature"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReleaseToolTest, MissingFileFailsVerify) {
    ASSERT_EQ(sign().exitCode, 0);
    QFile::remove(inRelease(mouseFile));
    const ToolRun v = verify();
    EXPECT_EQ(v.exitCode, 3);
    EXPECT_TRUE(v.err.contains(mouseFile + QStringLiteral(" is missing"))) << v.err.toStdString();
}

struct SignRefusal {
    const char* name;
    std::function<void(ReleaseToolTest&)> prepare;
    int exitCode;
    const char* reason;
};

std::ostream& operator<<(std::ostream& os, const SignRefusal& c) { return os << c.name; }

class SignRefusalTest : public ReleaseToolTest, public ::testing::WithParamInterface<SignRefusal> {};

TEST_P(SignRefusalTest, IsRefusedWithItsReasonAndWritesNoManifest) {
    const SignRefusal& c = GetParam();
    c.prepare(*this);
    const ToolRun s = sign();
    EXPECT_EQ(s.exitCode, c.exitCode);
    EXPECT_TRUE(s.err.contains(QString::fromUtf8(c.reason))) << s.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(inRelease(QStringLiteral("manifest.json"))));
    EXPECT_FALSE(QFileInfo::exists(inRelease(QStringLiteral("manifest.json.sig"))));
}

INSTANTIATE_TEST_SUITE_P(
    Update, SignRefusalTest,
    ::testing::Values(
        SignRefusal{"notes_missing",
                    [](ReleaseToolTest& t) { QFile::remove(t.inRelease(t.mouseFile + QStringLiteral(".de.txt"))); },
                    3, ".de.txt"},
        SignRefusal{"unknown_file",
                    [](ReleaseToolTest& t) { writeFile(t.inRelease(QStringLiteral("README.md")), "x"); }, 3,
                    "README.md is not a release file"},
        SignRefusal{"private_key_in_the_folder",
                    [](ReleaseToolTest& t) { QFile::copy(t.keyFile, t.inRelease(QStringLiteral("release.key"))); }, 3,
                    "release.key is not a release file"},
        SignRefusal{"firmware_sum_differs_from_its_name",
                    [](ReleaseToolTest& t) {
                        const QString wrong = QStringLiteral("Brisca-GamingMouse-Ostrel-0007-0001.hex");
                        QFile::rename(t.inRelease(t.mouseFile), t.inRelease(wrong));
                        QFile::rename(t.inRelease(t.mouseFile + QStringLiteral(".en.txt")), t.inRelease(wrong + QStringLiteral(".en.txt")));
                        QFile::rename(t.inRelease(t.mouseFile + QStringLiteral(".de.txt")), t.inRelease(wrong + QStringLiteral(".de.txt")));
                    },
                    3, "sum differs"},
        SignRefusal{"firmware_of_no_device",
                    [](ReleaseToolTest& t) {
                        writeFile(t.inRelease(QStringLiteral("other.hex")), ":00000001FF\n");
                        t.addNotes(QStringLiteral("other.hex"));
                    },
                    3, "fits no device"},
        SignRefusal{"two_firmware_files_for_a_device",
                    [](ReleaseToolTest& t) {
                        const QString copy = QStringLiteral("Brisca-GamingMouse-Ostrel-0006-") +
                                             t.mouseFile.section(u'-', 4);
                        QFile::copy(t.inRelease(t.mouseFile), t.inRelease(copy));
                        t.addNotes(copy);
                    },
                    3, "two firmware files"},
        SignRefusal{"package_not_a_package",
                    [](ReleaseToolTest& t) { writeFile(t.inRelease(t.packageFile), "not an archive"); }, 3,
                    "not a Debian package"},
        SignRefusal{"key_readable_by_others",
                    [](ReleaseToolTest& t) { ::chmod(QFile::encodeName(t.keyFile).constData(), 0644); }, 2,
                    "chmod 600"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReleaseToolTest, SignedFolderIsWhatTheClientOffersAndTheFirmwareFlowAccepts) {
    ASSERT_EQ(sign().exitCode, 0);
    test::HttpTestServer server(release);
    ASSERT_TRUE(server.listen());
    test::TestDevices devices;
    UpdateClient client;
    CheckOptions o;
    o.serverAddress = server.baseUrl();
    o.publicKey = *PublicKey::fromPemFile(pubFile);   // as `--public-key FILE` gives it
    o.models = devices.models();
    o.installed = {{QStringLiteral("D55"), 0x0210}, {QStringLiteral("R17"), 0x0005}};
    o.programVersion = QStringLiteral("1.0.0");
    o.architecture = QStringLiteral("amd64");
    const CheckResult r = test::runCheck(client, o);
    ASSERT_EQ(r.outcome, Outcome::Succeeded) << r.reason.toStdString();
    ASSERT_EQ(r.offers.size(), 3u);
    EXPECT_EQ(r.offers[0].file.fileName, packageFile);
    EXPECT_EQ(r.offers[1].file.fileName, keyboardFile);
    EXPECT_EQ(r.offers[2].file.fileName, mouseFile);

    // Downloaded into memory, the keyboard firmware passes the checks the
    // configurator runs before flashing.
    Download* d = client.fetch(r.offers[1]);
    QSignalSpy finished(d, &Download::finished);
    ASSERT_TRUE(finished.wait(10000));
    std::vector<std::string> lines;
    for (const QByteArray& line : d->data().split('\n'))
        if (!line.trimmed().isEmpty()) lines.push_back(line.trimmed().toStdString());
    const auto check = vx::firmware::checkFirmwareFile(vx::firmware::firmwareRulesOf(devices.keyboard.model()),
                                                       keyboardFile.toStdString(), &lines);
    EXPECT_EQ(check.result, 0) << check.reason;
    EXPECT_EQ(check.version, 0x0220);
}

}  // namespace
}  // namespace vx::update
