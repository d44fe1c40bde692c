// Times the four firmware updates against the emulated devices with the
// default timing model (every report takes 1 ms per direction) and prints
// each next to its floor: the time the timing model alone needs.
//
//   firmware_bench [runs]     (best of `runs`, default 3)
//
// Floors, with L = 1 ms per direction and R the emulated restart delay:
// - keyboard download (configurator): 9 handshake feature reports (L each),
//   1056 exchanges (Init, 40 calibration reads, 7 erases, 504 writes, 504
//   verifies; 2L each), the 10 ms pause the protocol asks for before End, End
//   (L), leaving the bus (max(R, 2L)) and coming back (R);
// - keyflash download: 9 + 2L x (Init, 40 reads, 7 erases, 504 writes, 504
//   verifies), the 10 ms pause, End and its answer (2L);
// - mouse update (configurator or mouseflash): the switch (leave + back),
//   1488 commands (28 x 5 erase, 2 + 448 x 2 + 1 burn, 448 reads, 0xBB; 2L
//   each), then leaving and coming back after the 0xBB answer.
#include "bench/figure.h"
#include "emulator/boot/keyboard_boot.h"
#include "emulator/boot/mouse_boot.h"
#include "firmware/boot_loader.h"
#include "firmware/data/fw_data.h"
#include "firmware/firmware_update.h"
#include "keyflash/keyflash_core.h"
#include "mouseflash/app/mouseflash_core.h"
#include "mouseflash/configurator_update.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/wait.h"
#include "tests/firmware/harness.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using vx::platform::monotonicMicros;

constexpr int64_t kLatency = 1000;        // µs per direction (the emulator's default)
constexpr int64_t kRestartDelay = 10000;  // µs the emulated devices take to leave and to come back

// The firmware tests' bench (controller, emulated keyboard and mouse with
// their boot sides) under the default timing model and the restart delay above.
struct Rig : fwtest::Bench {
    void addKeyboard() { Bench::addKeyboard(0x0215, vx::emu::TimingModel{}, kRestartDelay); }
    void addMouse() { Bench::addMouse(0x0005, vx::emu::TimingModel{}, kRestartDelay); }
    vx::hid::HidDevice* bind(uint16_t pid, uint16_t usagePage) {
        return controller->checkOutByCallback([&](vx::hid::HidDevice& d) {
            return d.vendorId() == 0x14A5 && d.productId() == pid && d.caps().usagePage == usagePage;
        });
    }
};

using fwtest::keyboardImage;

std::unique_ptr<vx::firmware::ImageBytes> mouseImage() { return fwtest::mouseImage(); }

// One timed run: -1 when the update failed.
double keyboardConfigurator() {
    Rig rig;
    rig.addKeyboard();
    auto* kb = rig.bind(0xB016, 0xFF19);
    auto image = keyboardImage();
    vx::firmware::BootLoader loader(*rig.controller, vx::firmware::BootFlavor::Configurator);
    int64_t t0 = monotonicMicros();
    auto outcome = vx::firmware::runKeyboardDownload(loader, kb, *image, {});
    int64_t t1 = monotonicMicros();
    return outcome == vx::firmware::DownloadOutcome::Success ? double(t1 - t0) / 1000 : -1;
}

class NullKeyFlashView : public vx::keyflash::KeyFlashView {
public:
    void showState(const vx::keyflash::StateTexts&) override {}
    void showResult(const QString&, vx::keyflash::ResultColour, bool) override {}
    void setProgressRange(int, int) override {}
    void setProgress(int) override {}
    void setConfirmCancelEnabled(bool) override {}
    void focusConfirm() override {}
    void showMessage(const QString&) override {}
};

double keyFlash() {
    Rig rig;
    rig.addKeyboard();
    NullKeyFlashView view;
    std::vector<uint8_t> carried(vx::fwdata::kKeyboardCarriedImage,
                                 vx::fwdata::kKeyboardCarriedImage + vx::fwdata::kKeyboardCarriedImageSize);
    vx::keyflash::KeyFlashCore core(*rig.controller, view, std::move(carried), QString());
    core.setDeviceSettleMs(0);
    core.start();
    if (!core.device()) return -1;
    int64_t t0 = monotonicMicros();
    core.confirm();
    int64_t t1 = monotonicMicros();
    return core.updateDone() ? double(t1 - t0) / 1000 : -1;
}

double mouseConfigurator() {
    Rig rig;
    rig.addMouse();
    auto* mouse = rig.bind(0xB013, 0xFF32);
    auto image = mouseImage();
    vx::mouseflash::ConfiguratorMouseUpdater updater(*rig.controller, true);
    vx::mouseflash::MouseUpdateHooks hooks;
    hooks.mouseUsable = [&] {
        if (mouse && mouse->pluggedIn()) return true;
        if (mouse) rig.controller->checkIn(mouse);
        mouse = rig.bind(0xB013, 0xFF32);
        return mouse != nullptr;
    };
    int64_t t0 = monotonicMicros();
    auto outcome = updater.run(mouse, *image, hooks);
    int64_t t1 = monotonicMicros();
    return outcome == vx::mouseflash::MouseUpdateOutcome::Success ? double(t1 - t0) / 1000 : -1;
}

class NullMouseFlashView : public vx::mouseflash::MouseFlashView {
public:
    void setCaption(const QString&) override {}
    void setStatus(const QString&, vx::mouseflash::LogColour) override {}
    void clearLog() override {}
    void appendLog(const QString& line, vx::mouseflash::LogColour) override { last = line; }
    void setHexChecksumText(const QString&) override {}
    void setDeviceChecksumText(const QString&) override {}
    void setProgressRange(int, int) override {}
    void setProgress(int) override {}
    void showBridgePicture(bool) override {}
    void setUpdateEnabled(bool) override {}
    void setFileName(const QString&) override {}
    void showFileError(const QString&) override {}
    QString askHexFile() override { return {}; }
    QString last;
};

double mouseFlash() {
    Rig rig;
    rig.addMouse();
    NullMouseFlashView view;
    vx::mouseflash::MouseFlashCore core(*rig.controller, view, vx::fwdata::kMouseHexText);
    core.setAutoUpdateDelayMs(3600 * 1000);   // started below, not by the 2000 ms timer
    core.start();
    if (!core.mouseDevice()) return -1;
    int64_t t0 = monotonicMicros();
    core.autoBurnButtonClick();
    int64_t t1 = monotonicMicros();
    return view.last == "Reboot success." ? double(t1 - t0) / 1000 : -1;
}

void report(const char* name, const std::function<double()>& run, double floorMs, int runs) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        double t = run();
        if (t < 0) {
            std::printf("%-36s FAILED\n", name);
            vx::bench::figureAboveFloor((std::string(name) + " (FAILED)").c_str(), 0, "ms", floorMs);
            return;
        }
        best = best < 0 ? t : std::min(best, t);
    }
    std::printf("%-36s %9.1f ms   floor %9.1f ms   %+6.1f %%\n", name, best, floorMs, (best / floorMs - 1) * 100);
    vx::bench::figureAboveFloor((std::string("firmware: ") + name + " (best)").c_str(), best, "ms", floorMs);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const double L = kLatency / 1000.0, R = kRestartDelay / 1000.0;
    const double leave = std::max(R, 2 * L);

    const double pauseBeforeEnd = 10;
    const double keyboardFloor = 9 * L + (1 + 40 + 7 + 504 + 504) * 2 * L + pauseBeforeEnd + L + leave + R;
    const double keyflashFloor = 9 * L + (1 + 40 + 7 + 504 + 504 + 1) * 2 * L + pauseBeforeEnd;
    const double mouseCommands = 28 * 5 + (2 + 448 * 2 + 1) + 448 + 1;
    const double mouseFloor = (R + R) + mouseCommands * 2 * L + leave - L + R;

    report("keyboard download (configurator)", keyboardConfigurator, keyboardFloor, runs);
    report("keyboard download (keyflash)", keyFlash, keyflashFloor, runs);
    report("mouse update (configurator)", mouseConfigurator, mouseFloor, runs);
    report("mouse update (mouseflash)", mouseFlash, mouseFloor, runs);
    return 0;
}
