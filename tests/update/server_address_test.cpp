// Which addresses the update client may contact, the channel folders, and
// where the server setting comes from.
#include "tests/update/update_test_support.h"
#include "update/server_address.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx::update {
namespace {

struct AddressCase {
    const char* name;
    const char* url;
    bool allowed;
};

std::ostream& operator<<(std::ostream& os, const AddressCase& c) { return os << c.name; }

class AddressRule : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressRule, AllowsHttpsAndLoopbackHttpOnly) {
    const AddressCase& c = GetParam();
    const QString refusal = addressRefusal(QUrl(QString::fromUtf8(c.url)));
    EXPECT_EQ(refusal.isEmpty(), c.allowed) << c.url << ": " << refusal.toStdString();
    // The folder of a refused base address is never built.
    EXPECT_EQ(serverFolder(QString::fromUtf8(c.url), Channel::Stable).url.isEmpty(), !c.allowed) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Update, AddressRule,
    ::testing::Values(AddressCase{"https_host", "https://updates.example.com/veltrax/", true},
                      AddressCase{"https_ip_port", "https://203.0.113.7:8443/", true},
                      AddressCase{"http_remote", "http://example.com/", false},
                      AddressCase{"http_remote_ip", "http://203.0.113.7/", false},
                      AddressCase{"http_loopback", "http://127.0.0.1:8080/", true},
                      AddressCase{"http_loopback_range", "http://127.4.5.6/", true},
                      AddressCase{"http_ipv6_loopback", "http://[::1]:8000/", true},
                      AddressCase{"http_localhost", "http://localhost:8000/mirror/", true},
                      AddressCase{"http_localhost_upper", "http://LOCALHOST/", true},
                      AddressCase{"http_localhost_suffix", "http://localhost.example.com/", false},
                      AddressCase{"http_loopback_lookalike", "http://127.0.0.1.example.com/", false},
                      AddressCase{"http_any_address", "http://0.0.0.0/", false},
                      AddressCase{"http_private_lan", "http://192.168.1.10/", false},
                      AddressCase{"ftp", "ftp://127.0.0.1/", false},
                      AddressCase{"file", "file:///tmp/updates/", false},
                      AddressCase{"no_scheme", "updates.example.com/", false},
                      AddressCase{"user_info", "https://user:secret@updates.example.com/", false},
                      AddressCase{"empty_host", "https:///path/", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerFolder, BetaIsTheBetaFolderBelowTheBase) {
    EXPECT_EQ(serverFolder(QStringLiteral("https://u.example.com/veltrax"), Channel::Stable).url,
              QUrl(QStringLiteral("https://u.example.com/veltrax/")));
    EXPECT_EQ(serverFolder(QStringLiteral("https://u.example.com/veltrax/"), Channel::Beta).url,
              QUrl(QStringLiteral("https://u.example.com/veltrax/beta/")));
    EXPECT_EQ(serverFolder(QStringLiteral("https://u.example.com"), Channel::Beta).url,
              QUrl(QStringLiteral("https://u.example.com/beta/")));
    EXPECT_TRUE(serverFolder(QStringLiteral("https://u.example.com/?x=1"), Channel::Stable).url.isEmpty());
}

TEST(ServerFolder, FileUrlsStayInTheFolder) {
    const QUrl folder(QStringLiteral("https://u.example.com/veltrax/"));
    EXPECT_EQ(fileUrl(folder, QStringLiteral("manifest.json")),
              QUrl(QStringLiteral("https://u.example.com/veltrax/manifest.json")));
    for (const char* bad : {"../x.hex", "a/b.hex", "https:x", "%2e%2e", ".hidden", ""})
        EXPECT_TRUE(fileUrl(folder, QString::fromUtf8(bad)).isEmpty()) << bad;
}

TEST(ServerSetting, UserSettingDecidesElseThePackageElseNothing) {
    QTemporaryDir dir;
    const std::string user = dir.filePath(QStringLiteral("config_main.ini")).toStdString();
    const std::string package = dir.filePath(QStringLiteral("update.ini")).toStdString();
    EXPECT_TRUE(readServerAddress(user, package).isEmpty());  // neither file: contacts nothing

    ASSERT_TRUE(test::writeFile(QString::fromStdString(package), "[Update]\nServer=https://pkg.example.com/\n"));
    EXPECT_EQ(readServerAddress(user, package), QStringLiteral("https://pkg.example.com/"));

    ASSERT_TRUE(test::writeFile(QString::fromStdString(user), "[Setting]\nLanguage=1\n[Update]\nServer=https://me.example.com/\n"));
    EXPECT_EQ(readServerAddress(user, package), QStringLiteral("https://me.example.com/"));

    // An empty user value turns the package's server off.
    ASSERT_TRUE(test::writeFile(QString::fromStdString(user), "[Update]\nServer=\n"));
    EXPECT_TRUE(readServerAddress(user, package).isEmpty());
}

}  // namespace
}  // namespace vx::update
