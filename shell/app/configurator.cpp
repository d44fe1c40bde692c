/*
 * Builds and runs the whole configurator. buildConfigurator parses the command line, takes the
 * instance lock and then the device lock, and only after that creates the HID controller, the main
 * window, the device objects with their pages and the remaining windows. The wire... functions
 * fill the hooks through which devices and editor reach the shell; these hold raw pointers into
 * the Configurator, which owns everything, so creation and destruction order matter.
 * runConfigurator puts the QApplication, the measuring switches and the event loop around this.
 */
#include "shell/app/configurator.h"

#include "devices/keyboard/keyboard_d55.h"
#include "devices/light_sync_apply.h"
#include "editors/light_sync_dialog.h"
#include "devices/mouse/mouse_r17.h"
#include "emulator/session.h"
#include "pages/page_factory.h"
#include "macros/macro_store.h"
#include "platform/desktop_settings_linux.h"
#include "platform/hid_controller.h"
#include "platform/linux/linux_backend.h"
#include "program/device_lock.h"
#include "program/hid_trace_attach.h"
#include "program/single_instance.h"
#include "shell/app/main_window.h"
#include "shell/app/message_box.h"
#include "shell/app/other_windows.h"
#include "shell/app/shell_page_services.h"
#include "shell/app/shell_integration.h"
#include "shell/core/utils.h"
#include "shell/services/shell_services.h"
#include "shell/services/text_typer.h"
#include "shell/lang/languages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include <sys/resource.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace vx::app {

namespace {

// The time a running copy gets to end by itself after a close request, before handOver kills it.
constexpr int kCloseWaitMs = 5000;
// "Another program (keyflash, mouseflash or veltraxctl) is using the devices ..."
constexpr int kRowDevicesInUseByOthers = 262;

// The option names are constants because adding and reading an option must use the same text;
// QCommandLineParser looks options up by name.
const QString kSkinsDir = QStringLiteral("skins-dir");
const QString kPrintShown = QStringLiteral("print-shown");
const QString kExitWhenShown = QStringLiteral("exit-when-shown");
const QString kExitWhenIdle = QStringLiteral("exit-when-idle");

void printErrors(const QStringList& errors) {
    for (const QString& e : errors) std::fprintf(stderr, "configurator: %s\n", qPrintable(e));
}

// Another copy runs: ask it to show itself or, with Destroy, to end (and
// make sure it does).
void handOver(const vx::shell::StartupSwitches& switches) {
    using vx::program::InstanceRequest;
    using vx::program::SingleInstance;
    const QString socket = vx::program::configuratorSocketName();
    if (!switches.destroy) {
        // The result is not needed: this start ends whether or not the running copy could be
        // reached.
        SingleInstance::send(socket, InstanceRequest::Show);
        return;
    }
    pid_t pid = 0;
    const InstanceRequest r =
        switches.destroyDelete ? InstanceRequest::CloseAndDeleteConfiguration : InstanceRequest::Close;
    // pid stays 0 unless send() succeeded. The test for a positive value matters because kill()
    // with 0 signals the whole process group, and our own pid is excluded for the same kind of
    // reason.
    if (SingleInstance::send(socket, r, &pid) && pid > 0 && pid != getpid()) {
        if (vx::shell::processStillRunningAfter(pid, kCloseWaitMs)) ::kill(pid, SIGKILL);
    }
}

// The HID back end: the emulated devices with --emulate, the hardware
// otherwise; the HID trace when asked.
std::unique_ptr<vx::hid::HidController> makeController(const vx::program::CommonOptions& options,
                                                       const std::string& configFolder) {
    std::unique_ptr<vx::hid::HidController> controller;
    if (options.emulate) {
        vx::emu::EmulatorOptions emulator = options.emulator;
        // buildConfigurator passes the same folder to emulatorStateDir for the device lock, so the
        // lock lies beside the state it protects. Change both calls together.
        emulator.stateDir = options.emulatorStateDir(QString::fromStdString(configFolder));
        controller = std::make_unique<vx::hid::HidController>(vx::emu::createEmulatedSession(emulator));
    } else {
        controller = std::make_unique<vx::hid::HidController>(vx::hid::createLinuxHidBackend());
    }
    QString error;
    // A trace that cannot be opened is reported, but the controller is still returned and works
    // without it.
    if (!vx::program::attachHidTrace(*controller, options.tracePath, &error)) printErrors({error});
    return controller;
}

// The shell's side of the keyboard object's hooks.
void wireKeyboard(vx::devices::KeyboardD55& k, Configurator& c) {
    // The main window, the desktop settings and the macro store must exist by now: the hooks keep
    // their raw pointers and not the Configurator. The desktop pointer may be null.
    MainWindow* w = c.mainWindow.get();
    auto& h = k.hooks;
    // Qt counts a minimized window as visible, so this hook tests both states, while
    // mainWindowOnDesktop below accepts a minimized window.
    h.mainWindowVisible = [w] { return w->isVisible() && !w->isMinimized(); };
    h.mainWindowOnDesktop = [w] { return w->isVisible(); };
    h.mainWindowInFront = [w] {
        // False while the left button is down, even if the window is active.
        return w->isActiveWindow() && !(QGuiApplication::mouseButtons() & Qt::LeftButton);
    };
    // Compares addresses. Capturing k by reference works because the hook is stored in k itself,
    // and moving its unique_ptr later does not move the object.
    h.isShownDevice = [w, &k] { return w->registry().currentDeviceObject() == &k; };
    h.popupOrDialogOpen = [w] {
        // Four sources are asked, since the program's own menus and message boxes are tracked
        // separately from Qt's popup and modal widgets. The counter also includes the light sync
        // editor, through openChanged.
        return w->services().popupMenuShowing() || MessageBox::modalDialogCount > 0 ||
               QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr;
    };
    h.userInterfaceEnabled = [w] { return w->services().userInterfaceEnabled(); };
    h.setUserInterfaceEnabled = [w](bool enabled) { w->services().setUserInterfaceEnabled(enabled); };
    h.desktop = c.desktop.get();
    vx::macros::MacroStore* macros = c.macros.get();
    h.adoptMacro = [macros](vx::devices::ActionRecord& r) { return macros->adoptMacro(r); };
}

// The shell's side of the mouse object's hooks.
void wireMouse(vx::devices::MouseR17& m, Configurator& c) {
    // Has the same precondition as wireKeyboard: window, desktop settings and macro store are
    // already in place.
    MainWindow* w = c.mainWindow.get();
    auto& h = m.hooks;
    h.setUserInterfaceEnabled = [w](bool enabled) { w->services().setUserInterfaceEnabled(enabled); };
    h.desktop = c.desktop.get();
    vx::macros::MacroStore* macros = c.macros.get();
    h.adoptMacro = [macros](vx::devices::ActionRecord& r) { return macros->adoptMacro(r); };
    h.deriveModifierFlags = [](vx::devices::ActionRecord& r) { vx::macros::deriveModifierFlags(r); };
}

// The desktop's settings: those of the X session the windows are on. On
// another platform (offscreen, minimal) there is no desktop to change: none,
// and the device objects leave the desktop alone.
std::unique_ptr<vx::platform::DesktopSettings> desktopSettings() {
    // A Wayland session gives null as well, since its platform name is not "xcb".
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    return vx::platform::createLinuxDesktopSettings();
}

// The lighting effect editor: it previews on the main window's devices and
// is opened by its "Light Sync" button; device changes reach it.
void wireLightSyncEditor(Configurator& c) {
    MainWindow* w = c.mainWindow.get();
    // Needs the main window, whose skins folder, devices and profile switching it uses.
    c.lightSyncEditor = std::make_unique<vx::editors::LightSyncDialog>();
    vx::editors::LightSyncDialog* editor = c.lightSyncEditor.get();
    editor->setSkinsFolder(w->skinsFolder());
    editor->setPlaceOver(w);
    auto& h = editor->host;
    h.presentKinds = [w] { return w->presentKinds(); };
    h.applyLightSync = [w](const vx::devices::LightSyncRecord* record, vx::devices::SyncEffectOptions options,
                           int kindBit) { vx::devices::applyLightSync(w->devices(), record, options, kindBit); };
    h.stampAndRestart = [w] { w->stampAndRestart(-1); };
    h.openChanged = [w](bool open) {
        // The count stays right only if every opening is followed by one closing: a missing close
        // would leave popupOrDialogOpen true for good. The same flag holds profile switches while
        // the editor is open.
        MessageBox::modalDialogCount += open ? 1 : -1;
        w->holdProfileSwitches(open);
    };
    w->parts().runLightSyncEditor = [editor](vx::devices::LightSyncRecord& working) { return editor->edit(working); };
    w->parts().deviceKindsChanged = [editor](int kinds, bool) { editor->deviceKindsChanged(kinds); };
}

long residentKiB() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    // The peak since the process began, so memory already given back still counts.
    return ru.ru_maxrss;
}

}  // namespace

// Used for the early help answer, for the parser in runConfigurator and for the one in
// buildConfigurator, so that all three know the same options. A new option also needs a line in
// readConfiguratorOptions.
void addConfiguratorOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("The Veltrax device configurator (tray program)."));
    vx::program::addCommonOptions(parser);
    parser.addOptions({
        {kSkinsDir, QStringLiteral("Folder of the skins (default: the installed ones)."), QStringLiteral("DIR")},
        {kPrintShown, QStringLiteral("Print \"shown\" each time the main window is shown.")},
        {kExitWhenShown, QStringLiteral("Print the time to the first showing of the main window and end.")},
        {kExitWhenIdle, QStringLiteral("Print the time until the program is idle after start-up and end.")},
    });
    parser.addPositionalArgument(
        QStringLiteral("switches"),
        QStringLiteral("Hide (no window at the first arrival), Demo (virtual devices), Beta, "
                       "Destroy [DestroyDelete] (end the running configurator [and delete its configuration])."),
        QStringLiteral("[Hide|Demo|Beta|Destroy [DestroyDelete]]"));
}

ConfiguratorCommandLine readConfiguratorOptions(const QCommandLineParser& parser) {
    ConfiguratorCommandLine c;
    c.common = vx::program::readCommonOptions(parser);
    // Words without dashes, such as Hide or Destroy, are start-up switches and go to their own
    // parser.
    std::vector<std::string> words;
    for (const QString& w : parser.positionalArguments()) words.push_back(w.toStdString());
    c.switches = vx::shell::parseStartupSwitches(words);
    c.skinsDir = parser.value(kSkinsDir);
    // "/opt/skins" becomes "/opt/skins/". An empty value stays empty, because buildConfigurator
    // takes that as a request for the installed skins.
    if (!c.skinsDir.isEmpty() && !c.skinsDir.endsWith(u'/')) c.skinsDir += u'/';
    c.printShown = parser.isSet(kPrintShown);
    c.exitWhenShown = parser.isSet(kExitWhenShown);
    c.exitWhenIdle = parser.isSet(kExitWhenIdle);
    return c;
}

Configurator::Configurator() = default;

Configurator::~Configurator() {
    // The window is missing when buildConfigurator gave up early, for instance because another
    // copy holds the lock; the resets below accept null pointers.
    if (mainWindow) {
        // The main window outlives these four, so its pointers to them are cleared before they are
        // destroyed.
        mainWindow->messageBox = nullptr;
        mainWindow->macroDialog = mainWindow->textEditor = mainWindow->updateWindow = nullptr;
    }
    lightSyncEditor.reset();
    updateWindow.reset();
    textEditor.reset();
    messageBox.reset();
    macroDialog.reset();
    // The device objects go with the main window; the run-action handler
    // and what the hooks reach outlive them.
    mainWindow.reset();
    runActions.reset();
}

// Needs a QApplication, since it creates widgets. Null means that this start is over: a bad
// command line, another copy running, Destroy, devices in use or a failed start(). The partly
// built Configurator is then destroyed, which also gives back its locks. A seam that is set
// replaces the real desktop settings, text typer, launcher or message notification.
std::unique_ptr<Configurator> buildConfigurator(const QStringList& arguments, ConfiguratorSeams seams) {
    QCommandLineParser parser;
    addConfiguratorOptions(parser);
    // parse() reports an error to the caller, unlike process() in runConfigurator, which ends the
    // program.
    if (!parser.parse(arguments)) {
        printErrors({parser.errorText()});
        return nullptr;
    }
    auto c = std::make_unique<Configurator>();
    c->commandLine = readConfiguratorOptions(parser);
    // Refers into the heap object, so it stays valid when c is returned.
    const ConfiguratorCommandLine& line = c->commandLine;
    printErrors(line.common.errors);

    // Folders.
    std::vector<std::string> args;
    // Starts at 1 to leave out the program name. These are the unparsed arguments, because
    // configFolder reads them itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
    const std::string configFolder = vx::shell::configFolder(args, vx::shell::programFolder(),
                                                             [](const char* n) { return std::getenv(n); });
    const QString skinsFolder =
        line.skinsDir.isEmpty() ? QString::fromStdString(vx::shell::skinsFolder()) : line.skinsDir;

    // One configurator per user.
    c->instance = std::make_unique<vx::program::SingleInstance>();
    const QString lockPath = vx::program::configuratorLockPath(QString::fromStdString(configFolder));
    // Comes before anything that touches devices or shows a window, so a second start has no
    // effect beyond its request to the running copy.
    if (!c->instance->acquire(lockPath)) {
        handOver(line.switches);
        return nullptr;
    }
    // The lock was free, so there is no running copy to end, and Destroy must not start one.
    if (line.switches.destroy) return nullptr;

    // One program at a time drives the devices. A veltraxctl command ends
    // within moments, so it is waited for a little; an updater is not.
    c->deviceLock = std::make_unique<vx::program::DeviceLock>();
    {
        QString problem;
        const QString path = vx::program::deviceLockPath(
            line.common, line.common.emulatorStateDir(QString::fromStdString(configFolder)), &problem);
        if (!problem.isEmpty()) printErrors({problem});
        // Tries for up to three seconds, blocking this thread; no window exists yet that could
        // stop responding.
        if (c->deviceLock->acquire(path, 3000) == vx::program::DeviceLock::Result::HeldElsewhere) {
            // The language is chosen later, with the settings: English here
            // unless one was chosen already.
            QString text = vx::lang::text(kRowDevicesInUseByOthers);
            if (text.isEmpty())
                if (const auto* english = vx::lang::tableByTag(vx::lang::kTagEnglish))
                    text = english->text(kRowDevicesInUseByOthers);
            printErrors({text});
            // The program's own message box is created much later, so Qt's is used here.
            QMessageBox::critical(nullptr, QString::fromLatin1(vx::program::kConfiguratorInstanceName), text);
            return nullptr;
        }
    }

    // What the device objects use.
    c->controller = makeController(line.common, configFolder);
    c->macros = std::make_unique<vx::macros::MacroStore>(configFolder);
    // The desktop settings and the macro store must precede start() below, where the device hooks
    // copy their pointers.
    c->desktop = seams.desktop ? std::move(seams.desktop) : desktopSettings();
    c->typer = seams.typer ? std::move(seams.typer) : vx::shell::createDesktopTextTyper();

    // The main window with its tray, menus and services.
    MainWindowSetup setup;
    setup.configFolder = configFolder;
    setup.skinsFolder = skinsFolder;
    setup.switches = line.switches;
    // The window borrows the controller; the Configurator remains its owner and must keep it
    // longer than the window.
    setup.controller = c->controller.get();
    setup.lockPath = lockPath;
    c->mainWindow = std::make_unique<MainWindow>(std::move(setup));
    MainWindow* w = c->mainWindow.get();

    // Run-action buttons: only the program's own device objects reach the
    // handler, through their host.
    c->runActions = std::make_unique<vx::shell::RunActionDispatcher>(
        [w](int i) { return w->registry().deviceAt(i); },
        [w](const vx::devices::Device& d) {
            // Finds the registry index by address. A device that is not registered gives -1.
            for (int i = 0; i < w->registry().count(); ++i)
                if (w->registry().deviceAt(i) == &d) return i;
            return -1;
        },
        c->typer.get(), seams.launch ? *seams.launch : vx::shell::defaultLaunchPlatform());
    vx::shell::RunActionDispatcher* runActions = c->runActions.get();

    // Every file problem of the device objects and the macro library ends
    // in the window's message box.
    w->deviceHost().fileProblemReported = [w](const vx::devices::Device&, const vx::devices::FileProblem& p) {
        w->reportFileProblem(p);
    };
    c->macros->files().sink = [w](const vx::devices::FileProblem& p) { w->reportFileProblem(p); };
    // Passes the device itself; the dispatcher can turn it into an index with the second function
    // given to it above.
    w->deviceHost().postRunAction = [runActions](const vx::devices::Device& d, uint8_t code) {
        runActions->post(d, code);
    };

    // The device pages, made for each device object below.
    c->pages = std::make_unique<vx::pages::PageFactory>(std::make_unique<ShellPageServices>(*w));

    // The device objects, in registry order: the keyboard, then the mouse,
    // each with its pages.
    Configurator* self = c.get();
    // Factories are passed and not finished objects, because a device needs the host, which the
    // main window supplies, in its constructor. The order of this list is the registry order, so a
    // new device changes the indices of those behind it.
    const std::vector<DeviceFactory> devices{
        [self](vx::devices::DeviceHost& host) {
            auto k = std::make_unique<vx::devices::KeyboardD55>(host);
            // The hooks are filled before the pages are attached, so a page already finds a device
            // that can reach the shell.
            wireKeyboard(*k, *self);
            self->pages->attach(*k);
            return std::unique_ptr<vx::devices::Device>(std::move(k));
        },
        [self](vx::devices::DeviceHost& host) {
            auto m = std::make_unique<vx::devices::MouseR17>(host);
            wireMouse(*m, *self);
            self->pages->attach(*m);
            return std::unique_ptr<vx::devices::Device>(std::move(m));
        },
    };
    // On false the locks are released with c, and a later start can take them.
    if (!w->start(devices)) return nullptr;

    // A second start's requests, from the event loop.
    QObject::connect(c->instance.get(), &vx::program::SingleInstance::requestReceived, w,
                     &MainWindow::onInstanceRequest, Qt::QueuedConnection);
    // Listening begins after the signal is connected and the devices have started, so no request
    // comes in without a receiver. If listening fails the program still runs, but a second start
    // cannot reach it.
    c->instance->listen(vx::program::configuratorSocketName());

    // The other windows, then the post-creation step.
    c->macroDialog = std::make_unique<MacroDialog>();
    c->messageBox = std::make_unique<MessageBox>();
    // Set before postCreate(), so that a message shown in that step is noticed as well.
    if (seams.messageShown) c->messageBox->onShown = seams.messageShown;
    c->textEditor = std::make_unique<TextEditorDialog>();
    c->updateWindow = std::make_unique<UpdateWindow>();
    // Borrowed pointers; the destructor clears these same four.
    w->macroDialog = c->macroDialog.get();
    w->messageBox = c->messageBox.get();
    w->textEditor = c->textEditor.get();
    w->updateWindow = c->updateWindow.get();
    wireLightSyncEditor(*c);
    c->messageBox->setSkinsFolder(w->skinsFolder());
    c->messageBox->setPlaceOver(w);
    // Last of all, when the message box, the dialogs and the light sync editor are linked to the
    // window.
    w->postCreate();
    return c;
}

int runConfigurator(int argc, char** argv) {
    // --help and --version answer without a display.
    vx::program::answerHelpOrVersion(argc, argv, addConfiguratorOptions);
    QApplication app(argc, argv);
    // The program lives in the tray, so closing its window must not end the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    QElapsedTimer clock;
    clock.start();

    // --help and --version print and end here; a line that cannot be used
    // ends with its error.
    QCommandLineParser parser;
    addConfiguratorOptions(parser);
    // Ends the process itself for help, version or an unknown option. Passing this point means
    // that the line is valid, and buildConfigurator parses it again for its own use.
    parser.process(app);

    std::unique_ptr<Configurator> c;
    try {
        // QApplication has already removed Qt's own options, such as -platform, from this list, so
        // the parser does not reject them as unknown.
        c = buildConfigurator(QCoreApplication::arguments());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "configurator: %s\n", e.what());
        return 0;
    }
    // Handing over to a running copy is a normal end, and every other refusal returns 0 in the
    // same way.
    if (!c) return 0;
    MainWindow* w = c->mainWindow.get();
    const ConfiguratorCommandLine& line = c->commandLine;

    if (line.printShown) {
        w->onWindowShownForTest = [] {
            std::printf("shown\n");
            std::fflush(stdout);
        };
    }
    if (line.exitWhenShown) {
        auto report = [&clock] {
            std::printf("shown_ms=%lld rss_kib=%ld\n", static_cast<long long>(clock.elapsed()), residentKiB());
            std::fflush(stdout);
            // The window may be visible already, and then report runs before exec(), where exit()
            // would be ignored. The zero timer carries the call into the running loop.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        };
        // Covers a window shown while it was being built. Otherwise the callback waits for the
        // first showing and takes the place of the --print-shown one.
        if (w->isVisible())
            report();
        else
            w->onWindowShownForTest = report;
    }
    if (line.exitWhenIdle) {
        // Fires when the loop has worked through the events left by start-up, so the time includes
        // that work. Capturing clock by reference is fine, as it outlives the loop.
        QTimer::singleShot(0, qApp, [&clock] {
            std::printf("idle_ms=%lld rss_kib=%ld\n", static_cast<long long>(clock.elapsed()), residentKiB());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    int rc = 0;
    try {
        rc = app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "configurator: %s\n", e.what());
    }
    // Destroys windows, devices and locks while the QApplication still exists, which widgets
    // require.
    c.reset();
    return rc;
}

}  // namespace vx::app
