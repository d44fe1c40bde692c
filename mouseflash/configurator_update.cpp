/*
 * Runs a complete mouse update as one blocking call, from the switch into boot mode to the
 * restarted mouse. While run waits, onDeviceChange binds or releases the boot device and
 * onInputReport hands replies to boot_, so both must keep being called during the waits.
 * waitingForBoot_ links the two sides: run sets it, and onDeviceChange clears it once a usable
 * boot device is held. The hooks are borrowed for the length of run and dropped on every return.
 */
#include "mouseflash/configurator_update.h"

#include "devices/hid_util.h"
#include "firmware/firmware_update.h"
#include "firmware/image_layout.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/signal_hold.h"
#include "platform/wait.h"

#include <QByteArray>

namespace vx::mouseflash {

using namespace vx::firmware;
using vx::hid::HidDevice;
using vx::platform::waitUntil;

ConfiguratorMouseUpdater::ConfiguratorMouseUpdater(vx::hid::HidController& controller, bool routeReports)
    : controller_(controller), boot_(controller, BootDeviceFlavor::Configurator, false) {
    // Lets a pending boot command stop early when the caller's hook asks for it; outside run
    // hooks_ is null and this reports false.
    boot_.setTerminating([this] { return terminating(); });
    if (routeReports) {
        changeConnection_ = QObject::connect(&controller, &vx::hid::HidController::deviceChange,
                                             [this] { onDeviceChange(); });
        dataConnection_ = QObject::connect(
            &controller, &vx::hid::HidController::deviceData,
            [this](HidDevice* dev, quint8 id, const QByteArray& data) {
                if (data.isEmpty()) return;
                onInputReport(dev, id, reinterpret_cast<const uint8_t*>(data.constData()) + 1,
                              size_t(data.size() - 1));
            });
    }
}

ConfiguratorMouseUpdater::~ConfiguratorMouseUpdater() {
    QObject::disconnect(changeConnection_);
    QObject::disconnect(dataConnection_);
    // A boot device can still be held here, for example after a failed verification, and boot_
    // never checks it in itself.
    if (boot_.device()) controller_.checkIn(boot_.device());
}

bool ConfiguratorMouseUpdater::terminating() const {
    return hooks_ && hooks_->terminating && hooks_->terminating();
}

void ConfiguratorMouseUpdater::onDeviceChange() {
    HidDevice* dev = boot_.device();
    if (dev && dev->checkedOut() && !dev->pluggedIn()) {
        controller_.checkIn(dev);
        boot_.setDevice(nullptr);
    }
    if (waitingForBoot_ && !boot_.device()) {
        boot_.setDevice(controller_.checkOutByCallback([](HidDevice& d) { return isMouseBootDevice(d); }));
        // Clearing the flag is what ends the wait in run.
        if (vx::devices::isHidUsable(boot_.device())) waitingForBoot_ = false;
    }
}

void ConfiguratorMouseUpdater::onInputReport(HidDevice* device, uint8_t reportId, const uint8_t* data,
                                             size_t size) {
    boot_.handleAnswer(device, reportId, data, size);
}

void ConfiguratorMouseUpdater::leaveBootAndWait(const MouseUpdateHooks& hooks) {
    boot_.leaveBoot();
    // The boot device must vanish before the mouse is looked for. Each wait has its own limit, so
    // with the default 30000 ms the two can take a minute together.
    waitUntil([&] { return terminating() || !vx::devices::isHidUsable(boot_.device()); }, restartWaitMs_);
    waitUntil([&] { return terminating() || (hooks.mouseUsable && hooks.mouseUsable()); }, restartWaitMs_);
}

MouseUpdateOutcome ConfiguratorMouseUpdater::run(HidDevice* mouse, const ImageBytes& image,
                                                 const MouseUpdateHooks& hooks) {
    hooks_ = &hooks;
    auto show = [&](int row) { if (hooks.showStateRow) hooks.showStateRow(row); };
    // The callers check the file first; an image that is not a mouse
    // application is still never written.
    if (checkMouseImage(image) != MouseImageFault::None) {
        show(kRowFileError);
        hooks_ = nullptr;
        return MouseUpdateOutcome::ImageRefused;
    }
    auto burn = std::make_unique<ImageBytes>(image);
    show(kRowDeviceInitial);

    // A boot device may already be there (a mouse left in boot mode by an
    // update that did not end); otherwise the mouse is asked to switch.
    waitingForBoot_ = true;
    // Called directly because a boot device that is already plugged in may cause no further change
    // event. If it is found, the entry request is skipped.
    onDeviceChange();
    if (waitingForBoot_ && vx::devices::isHidUsable(mouse)) {
        sendBootEntryRequest(*mouse);
        waitUntil([&] { return terminating() || !waitingForBoot_; }, bootWaitMs_);
    }
    // From here on a device change can release the boot device but no longer check out another
    // one.
    waitingForBoot_ = false;
    if (!vx::devices::isHidUsable(boot_.device())) {
        show(kRowDeviceInitialFailed);
        hooks_ = nullptr;
        return MouseUpdateOutcome::NoBootDevice;
    }

    show(kRowDataWritten);
    int done = 0;
    auto step = [&](int n) {
        int before = done;
        done += n;
        // Advances only when a 1 KiB boundary is crossed: the first 512-byte erase block gives 0
        // and no call, the second reaches 1024 and advances once. The count runs on from erase
        // into burn, where 32 steps make one advance.
        if (hooks.progress && done / 1024 != before / 1024) hooks.progress->advance(1024);
    };
    if (hooks.progress) hooks.progress->setRange(0, 0x7000, 0);
    bool written = false;
    {
        // Nothing ends the program while the flash is half written.
        vx::platform::SignalHold hold;
        written = boot_.eraseFlash(step);
        // Burning starts only if every erase command was answered; one missing reply ends the
        // update as WriteFailed.
        written = written && boot_.burnFlash(*burn, step);
    }
    if (hooks.progress) hooks.progress->finish();
    if (!written) {
        show(kRowDataWriteFailed);
        hooks_ = nullptr;
        return MouseUpdateOutcome::WriteFailed;
    }
    show(kRowDataVerification);

    // The boot device reads its program area back: every byte is compared,
    // not only the sum.
    MouseUpdateOutcome outcome;
    // The order matters, since the comparison uses the buffer the read has just filled. The
    // optional is tested for presence only, so a sum of 0 still counts as read.
    if (!boot_.readFlashSum() || !boot_.programAreaMatches(*burn)) {
        show(kRowDataValidationFailed);
        outcome = MouseUpdateOutcome::VerifyFailed;
    } else {
        show(kRowDeviceReboot);
        leaveBootAndWait(hooks);
        // Decided by the mouse's state alone, as the result of the leave command is ignored.
        // Without a mouseUsable hook this ends as RestartFailed.
        if (hooks.mouseUsable && hooks.mouseUsable()) {
            show(kRowUpdateSuccessful);
            outcome = MouseUpdateOutcome::Success;
        } else {
            show(kRowRestartFailed);
            outcome = MouseUpdateOutcome::RestartFailed;
        }
    }
    hooks_ = nullptr;
    return outcome;
}

}  // namespace vx::mouseflash
