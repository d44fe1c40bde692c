/*
 * Turns a process id into the path of its executable and, where one can be found, the sandboxed
 * application it belongs to. readProcessIdentity() needs the executable link and gives up without
 * it; it then tries its sources in a fixed order, each only while no sandbox is known.
 * sandboxOfProgramPath() starts from a path that need not belong to a running process and yields
 * the same SandboxId values, so both results can be compared. The parsers keep no state and answer
 * unrecognised input with an empty string or an invalid SandboxId.
 */
#include "platform/windows_watch/process_identity.h"

#include <QFile>
#include <QList>

#include <unistd.h>

#include <climits>

namespace vx::platform {

namespace {

const QString kFlatpakScopePrefix = QStringLiteral("app-flatpak-");
const QString kSnapUnitPrefix = QStringLiteral("snap.");

QString baseName(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// "org.example.Game-12345" without its instance number.
QString withoutInstanceNumber(const QString& s) {
    // The last dash counts because the id may hold dashes itself: "a-b-12" gives "a-b". "a-b"
    // gives nothing, as its tail is not a number.
    int dash = s.lastIndexOf(u'-');
    if (dash <= 0 || dash == s.size() - 1) return {};
    for (int i = dash + 1; i < s.size(); ++i)
        if (!s[i].isDigit()) return {};
    return s.left(dash);
}

SandboxId sandboxOfUnit(const QString& unit) {
    if (unit.startsWith(kFlatpakScopePrefix) && unit.endsWith(QLatin1String(".scope"))) {
        // The 6 is the length of ".scope". The number is cut off while inner dashes are still
        // escaped, so "a\x2d7", which has no instance number, is rejected instead of being
        // shortened to "a".
        QString rest = unit.mid(kFlatpakScopePrefix.size(), unit.size() - kFlatpakScopePrefix.size() - 6);
        // systemd escapes a '-' inside a unit-name part as \x2d.
        QString id = withoutInstanceNumber(rest).replace(QLatin1String("\\x2d"), QLatin1String("-"));
        if (!id.isEmpty()) return {SandboxKind::Flatpak, id};
    }
    if (unit.startsWith(kSnapUnitPrefix) &&
        (unit.endsWith(QLatin1String(".scope")) || unit.endsWith(QLatin1String(".service")))) {
        // Searching after the prefix finds the dot that ends the name: "snap.game.play.scope"
        // gives "game". "snap.scope" passes both tests above with one shared dot; no further dot
        // is found, and the dot > 0 test turns it away.
        int dot = unit.indexOf(u'.', kSnapUnitPrefix.size());
        QString name = unit.mid(kSnapUnitPrefix.size(), dot - kSnapUnitPrefix.size());
        if (dot > 0 && !name.isEmpty()) return {SandboxKind::Snap, name};
    }
    return {};
}

}  // namespace

QString flatpakAppIdFromInfo(const QByteArray& flatpakInfo) {
    bool inApplication = false;
    for (const QByteArray& raw : flatpakInfo.split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Each header switches the flag on or off, so a name= line in another section is
            // ignored.
            inApplication = line == "[Application]";
            continue;
        }
        // The first name= line of the section ends the search, even when its value is empty.
        if (inApplication && line.startsWith("name=")) return QString::fromUtf8(line.mid(5)).trimmed();
    }
    return {};
}

SandboxId sandboxFromCgroup(const QByteArray& cgroupFile) {
    for (const QByteArray& raw : cgroupFile.split('\n')) {
        // "hierarchy:controllers:path"; the path has no ':' of its own to
        // worry about, but split only twice to be safe.
        int first = raw.indexOf(':');
        // In "0::/a/b.scope" the colons are at 1 and 2 and the path starts at 3. Lines with fewer
        // than two colons, such as the empty one after the last newline, are skipped.
        int second = first < 0 ? -1 : raw.indexOf(':', first + 1);
        if (second < 0) continue;
        const QList<QByteArray> parts = raw.mid(second + 1).trimmed().split('/');
        // The innermost unit names the application.
        for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
            // Unrecognised parts are passed over, so a child group below the application's scope
            // does not hide it.
            SandboxId s = sandboxOfUnit(QString::fromUtf8(*it));
            if (s.isValid()) return s;
        }
    }
    return {};
}

SandboxId sandboxFromExecutable(const QString& executablePath) {
    // /snap/<name>/<revision>/...
    const QStringList parts = executablePath.split(u'/');
    // The leading slash makes the first part empty. "/snap/game/42/play" has the five parts
    // needed, while "/snap/game/42" has four and names no file inside the snap. "bin" holds
    // launchers and is not a snap's name.
    if (parts.size() >= 5 && parts[0].isEmpty() && parts[1] == QLatin1String("snap") && parts[2] != QLatin1String("bin") &&
        !parts[2].isEmpty() && !parts[3].isEmpty())
        return {SandboxKind::Snap, parts[2]};
    return {};
}

// The Flatpak patterns may start at any depth, so system-wide and per-user installations both
// match, while the Snap patterns are tied to the root. A path ending right after app/<id> does not
// match: something must follow the id.
SandboxId sandboxOfProgramPath(const QString& path) {
    const QStringList parts = path.split(u'/');
    const int n = int(parts.size());
    // <installation>/exports/bin/<id>: Flatpak's launcher of an app.
    if (n >= 4 && parts[n - 2] == QLatin1String("bin") && parts[n - 3] == QLatin1String("exports") &&
        parts[n - 4] == QLatin1String("flatpak") && !parts[n - 1].isEmpty())
        return {SandboxKind::Flatpak, parts[n - 1]};
    // <installation>/app/<id>/<arch>/<branch>/...: a file of an installed app.
    for (int i = 0; i + 2 < n; ++i)
        if (parts[i] == QLatin1String("flatpak") && parts[i + 1] == QLatin1String("app") && !parts[i + 2].isEmpty() &&
            i + 3 < n)
            return {SandboxKind::Flatpak, parts[i + 2]};
    // /snap/bin/<name> or /snap/bin/<name>.<app>: Snap's launchers.
    if (n == 4 && parts[0].isEmpty() && parts[1] == QLatin1String("snap") && parts[2] == QLatin1String("bin")) {
        QString name = parts[3].section(u'.', 0, 0);
        if (!name.isEmpty()) return {SandboxKind::Snap, name};
    }
    return sandboxFromExecutable(path);
}

// Launchers are recognised by file name in any directory, snapd's helpers also by the directory
// they are in.
SandboxKind launcherSandboxKind(const QString& executablePath) {
    const QString name = baseName(executablePath);
    if (name == QLatin1String("bwrap") || name == QLatin1String("flatpak") || name == QLatin1String("flatpak-bwrap"))
        return SandboxKind::Flatpak;
    if (name == QLatin1String("snap") || name == QLatin1String("snap-confine") || name == QLatin1String("snap-exec") ||
        executablePath.startsWith(QLatin1String("/usr/lib/snapd/")) ||
        executablePath.startsWith(QLatin1String("/usr/libexec/snapd/")))
        return SandboxKind::Snap;
    return SandboxKind::None;
}

bool isSandboxLauncher(const QString& executablePath) {
    return launcherSandboxKind(executablePath) != SandboxKind::None;
}

QString normalizeAppId(const QString& appId) {
    // Blanks go first, so that the suffix is really at the end: " game.desktop " becomes "game".
    // The 8 is the length of ".desktop".
    QString id = appId.trimmed();
    if (id.startsWith(QLatin1String("window:"))) return {};
    if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
    return id;
}

std::optional<ProcessIdentity> readProcessIdentity(quint32 pid, const QString& reportedAppId, const QString& procRoot) {
    if (pid == 0) return std::nullopt;
    const QString dir = procRoot + u'/' + QString::number(pid);

    char buffer[PATH_MAX + 1];
    const QByteArray exeLink = QFile::encodeName(dir + QLatin1String("/exe"));
    // readlink() adds no terminating zero, so the path is built from the returned length. A
    // failure (-1) and an empty link both end here.
    ssize_t n = ::readlink(exeLink.constData(), buffer, PATH_MAX);
    if (n <= 0) return std::nullopt;
    ProcessIdentity identity;
    identity.executablePath = QFile::decodeName(QByteArray(buffer, int(n)));
    // The kernel marks an executable replaced on disk since the start.
    if (identity.executablePath.endsWith(QLatin1String(" (deleted)"))) identity.executablePath.chop(10);
    // What is left must be more than a bare "/" to name a program.
    if (identity.executablePath.size() < 2) return std::nullopt;

    // /proc/PID/root is the file system as the process sees it, so this finds the file inside the
    // sandbox, not one of the host.
    QFile info(dir + QLatin1String("/root/.flatpak-info"));
    if (info.open(QIODevice::ReadOnly)) {
        QString id = flatpakAppIdFromInfo(info.read(64 * 1024));
        if (!id.isEmpty()) identity.sandbox = {SandboxKind::Flatpak, id};
    }
    if (!identity.sandbox.isValid()) {
        QFile cgroup(dir + QLatin1String("/cgroup"));
        if (cgroup.open(QIODevice::ReadOnly)) identity.sandbox = sandboxFromCgroup(cgroup.read(64 * 1024));
    }
    if (!identity.sandbox.isValid()) identity.sandbox = sandboxFromExecutable(identity.executablePath);
    // The reported id is the last resort and counts only for a launcher: bwrap with
    // "org.example.Game.desktop" becomes Flatpak "org.example.Game". An ordinary program keeps an
    // invalid sandbox and is still returned.
    if (!identity.sandbox.isValid()) {
        SandboxKind launcher = launcherSandboxKind(identity.executablePath);
        QString id = normalizeAppId(reportedAppId);
        if (launcher != SandboxKind::None && !id.isEmpty()) identity.sandbox = {launcher, id};
    }
    return identity;
}

}  // namespace vx::platform
