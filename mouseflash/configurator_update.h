// The configurator's mouse firmware update without its windows: switch the
// bound mouse into its boot device (or take a mouse already in boot mode),
// erase, burn, read the whole program area back and compare it with the
// image, restart. The update window shows the language rows this reports
// (222 .. 230).
//
// A mouse whose flash could not be written or did not verify is never
// restarted: it stays in boot mode, where it is listed and can be updated
// again (by veltraxctl flash, mouseflash or this updater); restarted, its
// boot code would find no valid application anyway, or start a broken one.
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
    ImageRefused,       // not an R17 application (checkMouseImage): nothing was touched (row 220)
    NoBootDevice,       // the mouse did not come back as its boot device (row 223)
    WriteFailed,        // erase or burn failed or the device went away (row 225); left in boot mode
    VerifyFailed,       // read-back unreadable or different (row 227); left in boot mode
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
