/*
 * Turns the action byte of a device button into a started program, an opened address or typed
 * text. A request goes from post(), which queues the device's registry index, to run(), which
 * looks the device up again, takes the slot from the byte and reads its string. Launch strings
 * must pass the check in openLaunchPath() before openFile() picks a platform callback; texts go to
 * the typer. Each path through run() ends in the handled() signal.
 */
#include "shell/services/run_action.h"

#include "devices/device.h"
#include "shell/services/text_typer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QRegularExpression>

namespace vx::shell {

LaunchPlatform defaultLaunchPlatform() {
    return {
        [](const QString& program, const QStringList& arguments, const QString& folder) {
            return QProcess::startDetached(program, arguments, folder);
        },
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
    };
}

bool looksLikeUrl(const QString& path) {
    // The + demands a second character before the colon, so "C:/tools" is not taken for a URL
    // while "http:" is.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(path).hasMatch();
}

namespace {

bool openFile(const QString& path, const QStringList& arguments, const QString& folder,
              const LaunchPlatform& platform) {
    if (path.isEmpty()) return false;
    // URLs are settled before QFileInfo sees the string, which would take them for file names. An
    // empty callback counts as a failure.
    if (looksLikeUrl(path)) return platform.openUrl && platform.openUrl(QUrl(path));
    const QFileInfo info(path);
    if (!info.exists()) return false;
    if (info.isFile() && info.isExecutable()) {
        if (!platform.startProgram) return false;
        return platform.startProgram(info.absoluteFilePath(), arguments,
                                     folder.isEmpty() ? info.absolutePath() : folder);
    }
    // Documents and folders end here; arguments and working folder have no use for them and are
    // dropped.
    return platform.openUrl && platform.openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

}  // namespace

bool isAllowedLaunchPath(const QString& path) {
    if (path.isEmpty()) return false;
    if (looksLikeUrl(path)) {
        const QUrl url(path, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // "http:page" has an accepted scheme but no host, so it is refused.
        return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
               !url.host().isEmpty();
    }
    if (!path.startsWith(u'/')) return false;
    const QFileInfo info(path);
    // Folders usually carry the execute permission too, so isFile() is what refuses them.
    return info.isFile() && info.isExecutable();
}

bool openLaunchPath(const QString& path, const LaunchPlatform& platform) {
    // Profile records do not say where they came from (an imported file is
    // as trusted as one edited here), so a button opens only web pages and
    // starts only programs named by their full path: no other URL scheme
    // and no document reaches the desktop's handlers.
    if (!isAllowedLaunchPath(path)) return false;
    return openFile(path, {}, {}, platform);
}

// Does not apply isAllowedLaunchPath(), so documents and other URL schemes do reach openUrl
// through this function.
bool shellExecuteFile(const QString& verb, const QString& file, const QString& parameters, const QString& folder,
                      const LaunchPlatform& platform) {
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0) return false;
    return openFile(file, QProcess::splitCommand(parameters), folder, platform);
}

RunActionDispatcher::RunActionDispatcher(DeviceAt deviceAt, IndexOf indexOf, TextTyper* typer,
                                         LaunchPlatform platform, QObject* parent)
    : QObject(parent),
      deviceAt_(std::move(deviceAt)),
      indexOf_(std::move(indexOf)),
      typer_(typer),
      platform_(std::move(platform)) {}

void RunActionDispatcher::post(const vx::devices::Device& device, uint8_t code) {
    const int index = indexOf_ ? indexOf_(device) : -1;
    if (index < 0) return;
    // The index is captured instead of the device, so run() finds out whether the device is still
    // registered. With this object as context, Qt drops the queued call if the dispatcher is
    // destroyed first.
    QMetaObject::invokeMethod(this, [this, index, code] { run(index, code); }, Qt::QueuedConnection);
}

RunActionDispatcher::Outcome RunActionDispatcher::run(int index, uint8_t code) {
    auto done = [this](Outcome o) {
        emit handled(o);
        return o;
    };
    // 0x85 launches slot 5 and 0xC5 types slot 5. Without the range test, 0xF0 to 0xF3 would count
    // as typing slots 48 to 51.
    if (!(code & 0x80) || (code >= 0xF0 && code <= 0xF3)) return done(Outcome::Ignored);
    vx::devices::Device* device = deviceAt_ ? deviceAt_(index) : nullptr;
    if (!device) return done(Outcome::Ignored);
    const int slot = code & 0x3F;
    uint8_t slotByte = 0;
    if (code & 0x40) {
        const char16_t* text = device->sendString(slot, &slotByte);
        if (!text || !text[0]) return done(Outcome::NothingToDo);
        // The count is bounded, so a string without a terminator is cut at kPathUnits - 1 units.
        int n = 0;
        while (n < vx::devices::Device::kPathUnits - 1 && text[n]) ++n;
        if (!typer_) return done(Outcome::Failed);
        return done(typer_->typeText(QString::fromUtf16(text, n)) ? Outcome::Typed : Outcome::Failed);
    }
    const char16_t* path = device->launchPath(slot, &slotByte);
    if (!path || !path[0]) return done(Outcome::NothingToDo);
    int n = 0;
    while (n < vx::devices::Device::kPathUnits - 1 && path[n]) ++n;
    return done(openLaunchPath(QString::fromUtf16(path, n), platform_) ? Outcome::Launched : Outcome::Failed);
}

}  // namespace vx::shell
