// Running a device action: a button whose function is "launch a program" or
// "type a text" makes the device object post a run-action request; the shell
// handles it later from its event loop.
//
// Launching never goes through a shell: an executable file is started
// directly (program path, no arguments), anything else — a document, a
// folder or a URL — is opened with the desktop's default handler. Typing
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

// Opens a launch path: a URL with openUrl; an existing executable file is
// started directly with the file's folder as working folder; another
// existing file or folder is opened with openUrl. False for an empty or
// missing path or when starting failed.
bool openLaunchPath(const QString& path, const LaunchPlatform& platform = defaultLaunchPlatform());

// The Linux form of a shell execute: verb "open" (or empty) on `file` with
// `parameters` split into arguments by QProcess::splitCommand (quotes are
// honoured, nothing else is interpreted) and `folder` as working folder
// (the file's folder when empty). Other verbs are not supported: false.
bool shellExecuteFile(const QString& verb, const QString& file, const QString& parameters, const QString& folder,
                      const LaunchPlatform& platform = defaultLaunchPlatform());

// The request word: device index in bits 8..15, action code in bits 0..7.
constexpr uint32_t packRunAction(int device, uint8_t code) { return (uint32_t(device & 0xFF) << 8) | code; }

class RunActionDispatcher : public QObject {
    Q_OBJECT
public:
    struct Sources {
        // The device object of a registry index (null outside the registry).
        std::function<vx::devices::Device*(int index)> deviceAt;
        // The shown device (the index PostRunAction packs).
        std::function<int()> currentDevice;
    };
    RunActionDispatcher(Sources sources, TextTyper* typer, LaunchPlatform platform = defaultLaunchPlatform(),
                         QObject* parent = nullptr);

    // Queues the request for the current device; it runs from the event
    // loop, never inside the caller.
    void postRunAction(uint8_t code);
    // The guard a request must carry to be acted on.
    quintptr currentGuard() const { return reinterpret_cast<quintptr>(this); }

    enum class Outcome { Ignored, Typed, Launched, NothingToDo, Failed };
    // Acts on one request: the guard must match, the device exist, the code
    // have bit 7 set and not be 0xF0..0xF3. Bit 6 set: type the text of slot
    // (code & 0x3F); otherwise open its launch path.
    Outcome handleRunAction(uint32_t request, quintptr guard);

    // Called after every handled request (for the program's own checks).
    std::function<void(Outcome)> onHandled;

private:
    Sources sources_;
    TextTyper* typer_;
    LaunchPlatform platform_;
};

}  // namespace vx::shell
