/*
 * Turns a configured base address into the folder and file URLs of one channel, and decides which
 * addresses may be contacted. readServerAddress() finds the setting, serverFolder() checks it with
 * addressRefusal() and completes its path, and fileUrl() appends a file name. Refusals come back
 * as a reason text or an empty URL; nothing here opens a connection.
 */
#include "update/server_address.h"

#include "devices/ini.h"

#include <QHostAddress>

namespace vx::update {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    if (!address.setAddress(host)) return false;
    return address.isLoopback();
}

QString addressRefusal(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return QStringLiteral("%1 is not a complete address").arg(url.toDisplayString());
    // RemoveUserInfo keeps the credentials out of the refusal text.
    if (!url.userInfo().isEmpty())
        return QStringLiteral("%1 carries a user name or password").arg(url.toDisplayString(QUrl::RemoveUserInfo));
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return {};
    if (scheme == u"http") {
        if (isLoopbackHost(url.host())) return {};
        return QStringLiteral("%1 is not https (plain http is allowed only to this computer)")
            .arg(url.toDisplayString());
    }
    return QStringLiteral("%1 is not an https address").arg(url.toDisplayString());
}

ServerFolder serverFolder(const QString& baseAddress, Channel channel) {
    ServerFolder folder;
    QString base = baseAddress.trimmed();
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.hasQuery() || url.hasFragment()) {
        folder.reason = QStringLiteral("%1 is not a usable server address").arg(base);
        return folder;
    }
    folder.reason = addressRefusal(url);
    if (!folder.reason.isEmpty()) return folder;
    QString path = url.path();
    // For the beta channel "/updates" becomes "/updates/beta/" and an empty path becomes "/beta/".
    // fileUrl() joins by plain concatenation, so it relies on this final slash.
    if (!path.endsWith(u'/')) path += u'/';
    if (channel == Channel::Beta) path += QLatin1String(kBetaFolder);
    url.setPath(path);
    folder.url = url;
    return folder;
}

QUrl fileUrl(const QUrl& folder, const QString& fileName) {
    if (!isSafeFileName(fileName)) return {};
    QUrl url = folder;
    url.setPath(folder.path() + fileName);
    return url;
}

QString readServerAddress(const std::string& userSettingsFile, const std::string& packageSettingsFile) {
    for (const std::string& file : {userSettingsFile, packageSettingsFile}) {
        if (file.empty()) continue;
        bool found = false;
        const std::string value = vx::devices::readIniText(file, kSettingsSection, kServerKey, &found);
        // A key that is present decides, even when empty: the user can
        // turn off a server the package set.
        if (found) return QString::fromStdString(value).trimmed();
    }
    return {};
}

}  // namespace vx::update
