/*
 * Creates the configurator's windows, links them and runs the Qt event loop. ConfiguratorWindows
 * owns the windows, while the main window holds plain pointers to the others; createConfigurator
 * sets these pointers before postCreate, and the destructor clears them before the windows go.
 * runConfigurator adds the start-up measurements and turns exceptions into messages on stderr.
 */
#include "shell/app/application.h"

#include "shell/app/main_window.h"
#include "shell/app/message_box.h"
#include "shell/app/other_windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <exception>

namespace vx::app {

ConfiguratorWindows::ConfiguratorWindows() = default;

ConfiguratorWindows::~ConfiguratorWindows() {
    if (mainWindow) {
        // Cleared first, so that the main window, which lives longest, holds no pointer to a
        // window already destroyed.
        mainWindow->messageBox = nullptr;
        mainWindow->macroDialog = mainWindow->textEditor = mainWindow->updateWindow = nullptr;
    }
    updateWindow.reset();
    textEditor.reset();
    messageBox.reset();
    macroDialog.reset();
    mainWindow.reset();
}

std::unique_ptr<ConfiguratorWindows> createConfigurator(const std::vector<std::string>& args) {
    auto w = std::make_unique<ConfiguratorWindows>();
    w->mainWindow = std::make_unique<MainWindow>(args);
    w->macroDialog = std::make_unique<MacroDialog>();
    w->messageBox = std::make_unique<MessageBox>();
    w->textEditor = std::make_unique<TextEditorDialog>();
    w->updateWindow = std::make_unique<UpdateWindow>();
    w->mainWindow->macroDialog = w->macroDialog.get();
    w->mainWindow->messageBox = w->messageBox.get();
    w->mainWindow->textEditor = w->textEditor.get();
    w->mainWindow->updateWindow = w->updateWindow.get();
    // The skins folder comes from the main window, one reason why that window is made first.
    w->messageBox->setSkinsFolder(w->mainWindow->skinsFolder());
    w->messageBox->setPlaceOver(w->mainWindow.get());
    // Runs last, when the pointers to the other windows are set.
    w->mainWindow->postCreate();
    return w;
}

namespace {

long residentKiB() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    // This is the peak resident size so far, not the present one; Linux gives it in KiB.
    return ru.ru_maxrss;
}

}  // namespace

int runConfigurator(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without this, closing the last visible window would end the event loop and the program with
    // it.
    QApplication::setQuitOnLastWindowClosed(false);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    // --exit-when-shown: print the time to the first showing of the main
    // window and end (start-up measurement). --exit-when-idle: print the
    // time until the program is idle after start-up and end.
    // --print-shown: print "shown" each time the main window is shown.
    bool exitWhenShown = false, exitWhenIdle = false, printShown = false;
    for (const std::string& a : args) {
        if (a == "--print-shown") printShown = true;
        if (a == "--exit-when-shown") exitWhenShown = true;
        if (a == "--exit-when-idle") exitWhenIdle = true;
    }

    std::unique_ptr<ConfiguratorWindows> windows;
    try {
        windows = createConfigurator(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "configurator: %s\n", e.what());
        return 0;
    }
    if (!windows->mainWindow->startupSucceeded()) return 0;

    if (printShown) {
        windows->mainWindow->onWindowShownForTest = [] {
            std::printf("shown\n");
            std::fflush(stdout);
        };
    }
    if (exitWhenShown) {
        auto report = [&clock] {
            std::printf("shown_ms=%lld rss_kib=%ld\n", static_cast<long long>(clock.elapsed()), residentKiB());
            std::fflush(stdout);
            // exit() does nothing before exec() has started the loop, and report may run before
            // that. A zero timer delays the call until the loop runs.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        };
        // The window may already have been shown during creation, when the callback was not yet
        // set. Setting it here replaces the one of --print-shown.
        if (windows->mainWindow->isVisible())
            report();
        else
            windows->mainWindow->onWindowShownForTest = report;
    }
    if (exitWhenIdle) {
        // A zero timer fires once the loop has dealt with the events already waiting, which serves
        // as the sign of idleness.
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
    // Widgets need a living QApplication, so the windows are destroyed while app still exists.
    windows.reset();
    return rc;
}

}  // namespace vx::app
