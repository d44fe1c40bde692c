// The configurator's composition root: the one place where the program is
// put together. buildConfigurator() reads the command line, takes the
// single-instance lock (or hands a second start's request to the running
// copy), chooses the HID back end (the hardware, or the emulated devices
// with --emulate), and makes, in this order: the controller, the macro
// store, the desktop settings, the text typer, the main window with its
// tray, menus and shell services, the device objects with every hook they
// declare filled, the run-action handler, the other windows. main() calls
// it through runConfigurator(); the tests that start "the configurator as
// it runs" call buildConfigurator() with the same command line.
//
// The device pages' hooks (refreshPages, layoutPage, commitDpiFields...)
// are the pages' own: they are filled by the page factory that joins this
// root with the device pages (Configurator::pages).
#pragma once

#include "platform/desktop_settings.h"
#include "program/common_options.h"
#include "shell/core/startup.h"
#include "shell/services/run_action.h"
#include "shell/services/text_typer.h"

#include <QStringList>

#include <memory>
#include <optional>

class QCommandLineParser;

namespace vx::hid {
class HidController;
}
namespace vx::macros {
class MacroStore;
}
namespace vx::program {
class SingleInstance;
}
namespace vx::editors {
class LightSyncDialog;
}

namespace vx::app {

class MainWindow;
class MessageBox;
class MacroDialog;
class TextEditorDialog;
class UpdateWindow;

// What a test may put in place of the desktop at the root's seams; every
// member left empty is the real thing.
struct ConfiguratorSeams {
    // The desktop's pointer, double-click and keyboard-repeat settings
    // (real: the X session's; none on a platform without a desktop).
    std::unique_ptr<vx::platform::DesktopSettings> desktop;
    // Typing into the focused window (real: XTEST on X11).
    std::unique_ptr<vx::shell::TextTyper> typer;
    // Starting programs and opening documents (real: QProcess and the
    // desktop's handlers).
    std::optional<vx::shell::LaunchPlatform> launch;
};

// The configurator's command line: the options every program takes, its
// own, and the start-up words (Hide, Demo, Beta, Destroy [DestroyDelete]).
struct ConfiguratorCommandLine {
    vx::program::CommonOptions common;
    vx::shell::StartupSwitches switches;
    QString skinsDir;             // --skins-dir (empty: the installed skins)
    bool printShown = false;      // --print-shown
    bool exitWhenShown = false;   // --exit-when-shown
    bool exitWhenIdle = false;    // --exit-when-idle
};
// Adds the configurator's options and start-up words to `parser`.
void addConfiguratorOptions(QCommandLineParser& parser);
ConfiguratorCommandLine readConfiguratorOptions(const QCommandLineParser& parser);

// Everything the running configurator is made of. Members are destroyed in
// reverse order: the windows, then the main window (with it the device
// objects), then what the device objects use, the controller last but the
// lock.
struct Configurator {
    Configurator();
    ~Configurator();
    Configurator(const Configurator&) = delete;
    Configurator& operator=(const Configurator&) = delete;

    ConfiguratorCommandLine commandLine;
    std::unique_ptr<vx::program::SingleInstance> instance;
    std::unique_ptr<vx::hid::HidController> controller;
    std::unique_ptr<vx::macros::MacroStore> macros;
    std::unique_ptr<vx::platform::DesktopSettings> desktop;
    std::unique_ptr<vx::shell::TextTyper> typer;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<vx::shell::RunActionDispatcher> runActions;
    // The device pages' factory comes here with the pages; it fills the
    // page hooks of each device object it builds pages for.
    // std::unique_ptr<PageFactory> pages;
    std::unique_ptr<MacroDialog> macroDialog;
    std::unique_ptr<MessageBox> messageBox;
    std::unique_ptr<TextEditorDialog> textEditor;
    std::unique_ptr<UpdateWindow> updateWindow;
    // The lighting effect editor the main window's "Light Sync" opens.
    std::unique_ptr<vx::editors::LightSyncDialog> lightSyncEditor;
};

// Builds the configurator from its command line (program name first). Null
// when this start does not become the running configurator: another copy
// runs (it was asked to show itself or, with Destroy, to end), Destroy
// alone, a command line it cannot use (reported on stderr), or a start-up
// that failed (reported). A QApplication must exist.
std::unique_ptr<Configurator> buildConfigurator(const QStringList& arguments, ConfiguratorSeams seams = {});

// The whole program: command line (--help, --version), the configurator,
// the event loop, the shutdown. Returns the exit code.
int runConfigurator(int argc, char** argv);

}  // namespace vx::app
