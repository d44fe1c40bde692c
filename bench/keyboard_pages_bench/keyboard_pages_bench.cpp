// The LED mirror's cost: the configurator built through its composition root
// on the emulated devices (the USB timing model on), the keyboard's
// backlight page in front, the emulated keyboard animating its lighting.
// Measures the process's CPU time over 10 s (the emulated keyboard runs in
// the same process and is counted too) and how many mirror ticks painted
// the picture. Run it on a quiet machine; under Xvfb the window really is
// the foreground window.
#include "bench/figure.h"
#include "devices/keyboard/keyboard_d55.h"
#include "pages/keyboard/keyboard_pages.h"
#include "platform/wait.h"
#include "shell/app/configurator.h"
#include "shell/app/main_window.h"
#include "skin/skin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int kSeconds = 10;

double cpuMs() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir runtime, config;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    auto c = vx::app::buildConfigurator({QStringLiteral("configurator"), QStringLiteral("--config-dir"), config.path(),
                                         QStringLiteral("--skins-dir"), QStringLiteral(VX_SKINS_DIR),
                                         QStringLiteral("--emulate"), QStringLiteral("--emulator-no-state")});
    if (!c || !c->mainWindow) {
        std::fprintf(stderr, "keyboard_pages_bench: the configurator did not start\n");
        return 1;
    }
    vx::app::MainWindow& w = *c->mainWindow;
    auto* keyboard = dynamic_cast<vx::devices::KeyboardD55*>(w.registry().deviceAt(0));
    auto* pages = keyboard ? dynamic_cast<vx::pages::KeyboardPages*>(keyboard->pageMaker.get()) : nullptr;
    if (!pages || !vx::platform::waitUntil([&] { return keyboard->ready && keyboard->layout().valid; }, 20000)) {
        std::fprintf(stderr, "keyboard_pages_bench: the emulated keyboard was not bound\n");
        return 1;
    }
    w.showMainWindow({.show = true, .reselect = true});
    w.selectDevice(0, {.force = true});
    w.selectPage(vx::pages::KeyboardPages::kBacklight);
    w.activateWindow();
    vx::skin::Skin* picture = pages->picture();
    const int flushesAtStart = picture->flushCount();
    // The mirror runs once the window is in front.
    const bool mirroring = vx::platform::waitUntil([&] { return picture->flushCount() > flushesAtStart + 2; }, 5000);
    if (!mirroring)
        std::fprintf(stderr, "keyboard_pages_bench: the LED mirror did not paint (window not in front?)\n");

    const int flushes = picture->flushCount();
    const double cpuStart = cpuMs();
    QElapsedTimer clock;
    clock.start();
    vx::platform::waitUntil([] { return false; }, kSeconds * 1000);
    const double wallMs = double(clock.elapsed());
    const double cpu = cpuMs() - cpuStart;
    const int painted = picture->flushCount() - flushes;

    const double percent = cpu * 100.0 / wallMs;
    std::printf("LED mirror, backlight page in front for %.1f s: %.0f ms CPU (%.2f %% of one core), %d pictures painted "
                "(%.1f per s)\n",
                wallMs / 1000, cpu, percent, painted, painted * 1000.0 / wallMs);
    vx::bench::figureWithGoal("LED mirror (keyboard page in front): CPU", percent, "% core", 3);
    vx::bench::figure("LED mirror: pictures painted per second", painted * 1000.0 / wallMs, "/s");
    return mirroring ? 0 : 2;
}
