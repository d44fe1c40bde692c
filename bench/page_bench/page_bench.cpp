// Measures a page switch in the configurator as it runs (its composition
// root, the emulated devices with their default timing, the default skins):
// the main window hides the overlay controls of the page in front, brings the
// next page of the shown device to the front, lays its controls over it and
// refreshes it (which sends the mouse its live preview), and the window is
// painted. Goal: under 20 ms per switch.
//
//   page_bench [SKINS_DIR]
#include "bench/figure.h"
#include "devices/device.h"
#include "platform/wait.h"
#include "shell/app/configurator.h"
#include "shell/app/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString skins = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VX_SKINS_DIR);
    if (!skins.endsWith(u'/')) skins += u'/';
    QTemporaryDir config, runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    auto c = vx::app::buildConfigurator({QStringLiteral("configurator"), QStringLiteral("--config-dir"), config.path(),
                                         QStringLiteral("--skins-dir"), skins, QStringLiteral("--emulate"),
                                         QStringLiteral("--emulator-no-state")});
    if (!c) {
        std::fprintf(stderr, "page_bench: the configurator did not start\n");
        return 1;
    }
    vx::app::MainWindow& w = *c->mainWindow;
    auto ready = [&] {
        for (int i = 0; i < w.registry().count(); ++i)
            if (!w.registry().deviceAt(i)->ready) return false;
        return true;
    };
    if (!vx::platform::waitUntil(ready, 20000)) {
        std::fprintf(stderr, "page_bench: the devices did not come up\n");
        return 1;
    }
    w.showMainWindow();

    for (int device = 0; device < w.registry().count(); ++device) {
        vx::devices::Device* d = w.registry().deviceAt(device);
        w.selectDevice(device, {.force = true});
        const int pages = int(d->pageTable().size());
        if (pages < 2 || !d->pages[0]) {
            std::printf("device %d: no pages to switch between\n", device);
            continue;
        }
        std::vector<double> switches, painting;
        for (int round = 0; round < 40; ++round) {
            const int next = (d->currentPage + 1) % pages;
            QElapsedTimer t;
            t.start();
            w.selectPage(next);
            const double switched = double(t.nsecsElapsed()) / 1e6;
            QApplication::processEvents();  // paints the page that came to the front
            switches.push_back(double(t.nsecsElapsed()) / 1e6);
            painting.push_back(switches.back() - switched);
        }
        std::printf("device %d: of a switch, the painting takes %.2f ms (median)\n", device, median(painting));
        const bool mouse = d->model().kind == vx::devices::DeviceKind::Mouse;
        const char* medianName = mouse ? "mouse page switch (median)" : "keyboard page switch (median)";
        const char* worstName = mouse ? "mouse page switch (slowest of 40)" : "keyboard page switch (slowest of 40)";
        std::printf("device %d: %zu switches, median %.2f ms, slowest %.2f ms\n", device, switches.size(),
                    median(switches), *std::max_element(switches.begin(), switches.end()));
        vx::bench::figureWithGoal(medianName, median(switches), "ms", 20);
        vx::bench::figureWithGoal(worstName, *std::max_element(switches.begin(), switches.end()), "ms", 20);
    }
    c.reset();
    return 0;
}
