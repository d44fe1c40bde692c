#include "mouseflash/configurator_update.h"

#include "devices/hid_util.h"
#include "firmware/firmware_update.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/wait.h"

#include <QByteArray>

namespace vx::mouseflash {

using namespace vx::firmware;
using vx::hid::HidDevice;
using vx::platform::WaitUntil;

ConfiguratorMouseUpdater::ConfiguratorMouseUpdater(vx::hid::HidController& controller, bool routeReports)
    : controller_(controller), boot_(controller, BootDeviceFlavor::Configurator, false) {
    boot_.setTerminating([this] { return terminating(); });
    if (routeReports) {
        changeConnection_ = QObject::connect(&controller, &vx::hid::HidController::deviceChange,
                                             [this] { OnDeviceChange(); });
        dataConnection_ = QObject::connect(
            &controller, &vx::hid::HidController::deviceData,
            [this](HidDevice* dev, quint8 id, const QByteArray& data) {
                if (data.isEmpty()) return;
                OnInputReport(dev, id, reinterpret_cast<const uint8_t*>(data.constData()) + 1,
                              size_t(data.size() - 1));
            });
    }
}

ConfiguratorMouseUpdater::~ConfiguratorMouseUpdater() {
    QObject::disconnect(changeConnection_);
    QObject::disconnect(dataConnection_);
    if (boot_.device()) controller_.checkIn(boot_.device());
}

bool ConfiguratorMouseUpdater::terminating() const {
    return hooks_ && hooks_->terminating && hooks_->terminating();
}

void ConfiguratorMouseUpdater::OnDeviceChange() {
    HidDevice* dev = boot_.device();
    if (dev && dev->checkedOut() && !dev->pluggedIn()) {
        controller_.checkIn(dev);
        boot_.setDevice(nullptr);
    }
    if (waitingForBoot_ && !boot_.device()) {
        boot_.setDevice(controller_.checkOutByCallback([](HidDevice& d) { return IsMouseBootDevice(d); }));
        if (vx::devices::IsHidUsable(boot_.device())) waitingForBoot_ = false;
    }
}

void ConfiguratorMouseUpdater::OnInputReport(HidDevice* device, uint8_t reportId, const uint8_t* data,
                                             size_t size) {
    boot_.HandleAnswer(device, reportId, data, size);
}

void ConfiguratorMouseUpdater::LeaveBootAndWait(const MouseUpdateHooks& hooks) {
    boot_.LeaveBoot();
    WaitUntil([&] { return terminating() || !vx::devices::IsHidUsable(boot_.device()); }, restartWaitMs_);
    WaitUntil([&] { return terminating() || (hooks.mouseUsable && hooks.mouseUsable()); }, restartWaitMs_);
}

MouseUpdateOutcome ConfiguratorMouseUpdater::Run(HidDevice* mouse, const ImageBytes& image,
                                                 const MouseUpdateHooks& hooks) {
    hooks_ = &hooks;
    auto show = [&](int row) { if (hooks.showStateRow) hooks.showStateRow(row); };
    auto burn = std::make_unique<ImageBytes>(image);
    show(kRowDeviceInitial);

    if (vx::devices::IsHidUsable(mouse)) {
        waitingForBoot_ = true;
        OnDeviceChange();  // a boot device may already be there
        if (waitingForBoot_) {
            SendBootEntryRequest(*mouse);
            WaitUntil([&] { return terminating() || !waitingForBoot_; }, bootWaitMs_);
        }
    }
    waitingForBoot_ = false;
    if (!vx::devices::IsHidUsable(boot_.device())) {
        show(kRowDeviceInitialFailed);
        hooks_ = nullptr;
        return MouseUpdateOutcome::NoBootDevice;
    }

    show(kRowDataWritten);
    int done = 0;
    auto step = [&](int n) {
        int before = done;
        done += n;
        if (hooks.progress && done / 1024 != before / 1024) hooks.progress->advance(1024);
    };
    if (hooks.progress) hooks.progress->setRange(0, 0x7000, 0);
    boot_.EraseFlash(step);
    boot_.BurnFlash(*burn, step);
    if (hooks.progress) hooks.progress->finish();
    show(kRowDataVerification);

    uint16_t imageSum = ImageSum16(*burn);
    auto deviceSum = boot_.ReadFlashSum();
    MouseUpdateOutcome outcome;
    if (!deviceSum || *deviceSum != imageSum) {
        show(kRowDataValidationFailed);
        LeaveBootAndWait(hooks);
        outcome = MouseUpdateOutcome::VerifyFailed;
    } else {
        show(kRowDeviceReboot);
        LeaveBootAndWait(hooks);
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
