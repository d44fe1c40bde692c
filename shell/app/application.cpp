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
    if (form1) {
        form1->FormHint = nullptr;
        form1->FormSetup = form1->FormEdit = form1->FormUpdate = nullptr;
    }
    formUpdate.reset();
    formEdit.reset();
    formHint.reset();
    formSetup.reset();
    form1.reset();
}

std::unique_ptr<ConfiguratorWindows> CreateConfigurator(const std::vector<std::string>& args) {
    auto w = std::make_unique<ConfiguratorWindows>();
    w->form1 = std::make_unique<TForm1>(args);
    w->formSetup = std::make_unique<TFormSetup>();
    w->formHint = std::make_unique<TFormHint>();
    w->formEdit = std::make_unique<TFormEdit>();
    w->formUpdate = std::make_unique<TFormUpdate>();
    w->form1->FormSetup = w->formSetup.get();
    w->form1->FormHint = w->formHint.get();
    w->form1->FormEdit = w->formEdit.get();
    w->form1->FormUpdate = w->formUpdate.get();
    w->formHint->SetSkinsFolder(w->form1->SkinsFolder());
    w->formHint->SetPlaceOver(w->form1.get());
    w->form1->PostCreate();
    return w;
}

namespace {

long ResidentKiB() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

}  // namespace

int RunConfigurator(int argc, char** argv) {
    QApplication app(argc, argv);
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
        windows = CreateConfigurator(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "configurator: %s\n", e.what());
        return 0;
    }
    if (!windows->form1->StartupSucceeded()) return 0;

    if (printShown) {
        windows->form1->OnWindowShownForTest = [] {
            std::printf("shown\n");
            std::fflush(stdout);
        };
    }
    if (exitWhenShown) {
        auto report = [&clock] {
            std::printf("shown_ms=%lld rss_kib=%ld\n", static_cast<long long>(clock.elapsed()), ResidentKiB());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        };
        if (windows->form1->isVisible())
            report();
        else
            windows->form1->OnWindowShownForTest = report;
    }
    if (exitWhenIdle) {
        QTimer::singleShot(0, qApp, [&clock] {
            std::printf("idle_ms=%lld rss_kib=%ld\n", static_cast<long long>(clock.elapsed()), ResidentKiB());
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
    windows.reset();
    return rc;
}

}  // namespace vx::app
