// Running a device action: a button whose function is "launch a program" or
// "type a text" makes the device object post a run-action request; the shell
// handles it later from its event loop.
//
// Launching never goes through a shell: an executable file is started
// directly (program path, no arguments), an http(s) address is opened with
// the desktop's default handler; nothing else is opened. Typing
// sends the characters to the focused window through a TextTyper.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vx::devices {
class Device;
}

namespace vx::shell {

class TextTyper;

// How programs and documents are started; the defaults use
// QProcess::startDetached and QDesktopServices::openUrl. Tests replace
// openUrl so no desktop handler runs.
struct LaunchPlatform {
    std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)> startProgram;
    std::function<bool(const QUrl& url)> openUrl;
};
LaunchPlatform defaultLaunchPlatform();

// Whether `path` is a URL ("scheme:..." with a scheme of two or more
// letters; "C:\..." is a path).
bool looksLikeUrl(const QString& path);

// Whether a button may open `path`: an http or https address, or the
// absolute path of an executable file.
bool isAllowedLaunchPath(const QString& path);

// Opens a launch path: an http(s) address with openUrl; an executable file
// named by its absolute path is started directly with the file's folder as
// working folder. False for anything else (another URL scheme, a document,
// a folder, a relative or missing path) and when starting failed.
bool openLaunchPath(const QString& path, const LaunchPlatform& platform = defaultLaunchPlatform());

// The Linux form of a shell execute: verb "open" (or empty) on `file` with
// `parameters` split into arguments by QProcess::splitCommand (quotes are
// honoured, nothing else is interpreted) and `folder` as working folder
// (the file's folder when empty). Other verbs are not supported: false.
bool shellExecuteFile(const QString& verb, const QString& file, const QString& parameters, const QString& folder,
                      const LaunchPlatform& platform = defaultLaunchPlatform());

// The configurator's one handler of run-action buttons. A device object
// reports such a button through its host (DeviceHost::postRunAction, filled
// where the program is put together); post() queues the request and it runs
// from the event loop, never inside the report handler. Nothing else can
// queue one: the queued call is private to this object.
class RunActionDispatcher : public QObject {
    Q_OBJECT
public:
    // The registry index of a device object (-1: not one of the program's).
    using IndexOf = std::function<int(const vx::devices::Device& device)>;
    // The device object of a registry index (null outside the registry).
    using DeviceAt = std::function<vx::devices::Device*(int index)>;

    RunActionDispatcher(DeviceAt deviceAt, IndexOf indexOf, TextTyper* typer,
                        LaunchPlatform platform = defaultLaunchPlatform(), QObject* parent = nullptr);

    // Queues the request of `device`'s action byte `code`.
    void post(const vx::devices::Device& device, uint8_t code);

    enum class Outcome { Ignored, Typed, Launched, NothingToDo, Failed };
    // Acts on one request now: the device must be in the registry and the
    // code have bit 7 set and not be 0xF0..0xF3. Bit 6 set: type the text of
    // slot (code & 0x3F); otherwise open its launch path.
    Outcome run(int device, uint8_t code);

    // How launching and typing are done (tests put in recording ones).
    void setTyper(TextTyper* typer) { typer_ = typer; }
    void setLaunchPlatform(LaunchPlatform platform) { platform_ = std::move(platform); }

signals:
    // After every request that was acted on (or ignored).
    void handled(vx::shell::RunActionDispatcher::Outcome outcome);

private:
    DeviceAt deviceAt_;
    IndexOf indexOf_;
    TextTyper* typer_;
    LaunchPlatform platform_;
};

}  // namespace vx::shell
