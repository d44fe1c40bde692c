// Where the update files come from, and which addresses may be contacted.
//
// An address is https, or plain http to a loopback address (127.0.0.0/8,
// ::1, "localhost") for tests and local mirrors. Anything else is refused
// before a connection is made; the same rule applies to every redirect.
// The transport does not make a file trusted (the manifest's signature
// does); the rule keeps an unencrypted request from leaking which devices
// and versions a user has, and keeps the program away from other schemes.
#pragma once

#include "update/manifest.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <string>

namespace vx::update {

// The system-wide settings file a package may install; the user's
// "config_main.ini" overrides it.
constexpr const char* kPackageSettingsFile = "/etc/veltrax/update.ini";
// Section and key of the server's base address in either file.
constexpr const char* kSettingsSection = "Update";
constexpr const char* kServerKey = "Server";

// True for "localhost" and for IPv4 127.0.0.0/8 and IPv6 ::1 literals.
bool isLoopbackHost(const QString& host);

// Empty when `url` may be contacted, else why not.
QString addressRefusal(const QUrl& url);

struct ServerFolder {
    QUrl url;                    // ends with '/'
    QString reason;              // why the address was refused (url empty)
};

// The channel folder below the base address ("<base>/" or "<base>/beta/").
// The base is a full URL; a missing final '/' is added.
ServerFolder serverFolder(const QString& baseAddress, Channel channel);

// The URL of a file of a folder; the name must pass isSafeFileName().
QUrl fileUrl(const QUrl& folder, const QString& fileName);

// The server's base address: the user's setting in `userSettingsFile`
// ("config_main.ini") when the key is there (an empty value turns the
// check off), else the package's in `packageSettingsFile`; empty when
// neither sets one (then the program contacts nothing).
QString readServerAddress(const std::string& userSettingsFile,
                          const std::string& packageSettingsFile = kPackageSettingsFile);

}  // namespace vx::update
