// The configurator's mouse firmware update without its windows: switch the
// bound mouse into its boot device, erase, burn, compare the device
// checksum with the image checksum, restart. The update window shows the
// language rows this reports (222 .. 230).
#pragma once

#include "firmware/boot_progress.h"
#include "firmware/intel_hex.h"
#include "mouseflash/boot_device.h"

#include <functional>
#include <memory>

namespace vx::hid {
class HidController;
class HidDevice;
}  // namespace vx::hid

namespace vx::mouseflash {

enum class MouseUpdateOutcome {
    NoBootDevice,       // the mouse did not come back as its boot device (row 223)
    VerifyFailed,       // device checksum unreadable or different (row 227)
    RestartFailed,      // verified, but the mouse did not come back (row 229)
    Success,            // row 230
};

struct MouseUpdateHooks {
    std::function<void(int row)> showStateRow;
    vx::firmware::BootProgress* progress = nullptr;
    std::function<bool()> terminating;
    // The device object's own HID device is bound and usable again.
    std::function<bool()> mouseUsable;
};

class ConfiguratorMouseUpdater {
public:
    // With `routeReports` the updater follows the controller's device
    // changes and input reports itself; otherwise the shell calls
    // OnDeviceChange and OnInputReport.
    explicit ConfiguratorMouseUpdater(vx::hid::HidController& controller, bool routeReports = false);
    ~ConfiguratorMouseUpdater();

    // Device change: checks in a boot device that went away; while waiting
    // for the boot device, checks out the first device with its identity.
    void onDeviceChange();
    // Every input report (data after the report id).
    void onInputReport(vx::hid::HidDevice* device, uint8_t reportId, const uint8_t* data, size_t size);

    // Limits of the waits for the boot device to appear and for the mouse
    // to come back after the restart (an absent device would otherwise
    // hold the update forever).
    void setWaitLimitsMs(int bootDeviceMs, int restartMs) { bootWaitMs_ = bootDeviceMs; restartWaitMs_ = restartMs; }

    MouseUpdateOutcome run(vx::hid::HidDevice* mouse, const vx::firmware::ImageBytes& image,
                           const MouseUpdateHooks& hooks);

    MouseBootDevice& bootDevice() { return boot_; }

private:
    void leaveBootAndWait(const MouseUpdateHooks& hooks);
    bool terminating() const;

    vx::hid::HidController& controller_;
    MouseBootDevice boot_;
    QMetaObject::Connection changeConnection_, dataConnection_;
    bool waitingForBoot_ = false;
    const MouseUpdateHooks* hooks_ = nullptr;
    int bootWaitMs_ = 10000;
    int restartWaitMs_ = 30000;
};

}  // namespace vx::mouseflash
