/*
 * Turns HID controller signals into updates of the device objects, the current selection and the
 * shell's hooks. A device change first updates every object's connection, then repairs or moves
 * the selection, and last tells the window, tray and lighting parts. An input report goes through
 * the device objects until one takes it, then to the firmware receivers. Both paths do nothing
 * until events are enabled or once the application is terminating. The selected index lives in the
 * registry, which this code shares with the rest of the shell.
 */
#include "shell/core/device_events.h"

#include "platform/hid_controller.h"

namespace vx::shell {

using vx::devices::Device;

DeviceEvents::DeviceEvents(DeviceRegistry& registry, ShellFlags& flags, DeviceEventHooks hooks)
    : registry_(registry), flags_(flags), hooks_(std::move(hooks)) {}

// context_ is the receiver, so its destruction cuts both connections. It is the last member and
// thus dies first, while hooks_ still exists for the lambdas.
void DeviceEvents::connect(vx::hid::HidController& controller) {
    QObject::connect(&controller, &vx::hid::HidController::deviceChange, &context_,
                     [this] { hidCtrlDeviceChange(); });
    QObject::connect(&controller, &vx::hid::HidController::deviceData, &context_,
                     [this](vx::hid::HidDevice* dev, quint8, const QByteArray& data) {
                         hidCtrlDeviceData(dev, data);
                     });
}

bool DeviceEvents::anyAvailable(bool needReady) const {
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i); d && d->isAvailable(needReady)) return true;
    return false;
}

int DeviceEvents::presentKinds() const {
    int mask = 0;
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i); d && d->isAvailable(false) && d->model().supportsLightSync)
            mask |= int(vx::devices::DeviceKinds(d->model().kind).toInt());
    return mask;
}

// A failed call leaves currentDevice as it was and runs no hook. A successful one runs the hook
// even when the index stays the same, with `changed` false unless forced.
bool DeviceEvents::selectDevice(int index, SelectDeviceOptions options) {
    Device* d = registry_.deviceAt(index);
    if (!d || !d->isAvailable(true)) return false;
    bool changed = false;
    if (options.force || index != registry_.currentDevice) {
        registry_.currentDevice = index;
        changed = true;
    }
    if (hooks_.deviceSelected) hooks_.deviceSelected({index, changed, options.withHint});
    return true;
}

void DeviceEvents::nextDevice() {
    int n = registry_.count();
    // Starts one past the current index and tries the current one last: with 2 devices and current
    // 1, the order is 0, 1. An empty registry skips the loop, so there is no modulo by zero.
    for (int k = 1; k <= n; ++k)
        if (selectDevice((registry_.currentDevice + k) % n, {.withHint = true})) return;
}

void DeviceEvents::previousDevice() {
    int n = registry_.count();
    // C++ keeps the sign in %, hence the added n: with current 0, n 2 and k 1, -1 % 2 is -1, plus
    // 2 gives 1.
    for (int k = 1; k <= n; ++k)
        if (selectDevice(((registry_.currentDevice - k) % n + n) % n, {.withHint = true})) return;
}

void DeviceEvents::hidCtrlDeviceChange() {
    if (gated()) return;

    // Must be read before updateConnection() runs below, or the first arrival could not be told
    // from a further one.
    bool wasConnected = false;
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i); d && d->isConnected()) wasConnected = true;

    int firstArrived = -1;
    bool arrived = false;
    bool lost = false;
    for (int i = 0; i < registry_.count(); ++i) {
        Device* d = registry_.deviceAt(i);
        if (!d) continue;
        const vx::devices::ConnectionChange r = d->updateConnection();
        if (r == vx::devices::ConnectionChange::Appeared) {
            arrived = true;
            // An object can appear without being connected; it then counts as an arrival but is no
            // candidate for selection.
            if (firstArrived < 0 && d->isConnected()) firstArrived = i;
        } else if (r == vx::devices::ConnectionChange::Lost) {
            lost = true;
        }
    }

    if (hooks_.refreshBootBindings) hooks_.refreshBootBindings();

    if (anyAvailable(false)) {
        // Reselecting the current index tests whether it survived the loss; if not, the next ready
        // device takes over.
        if (lost && !selectDevice(registry_.currentDevice)) nextDevice();
        if (arrived) {
            if (hooks_.updateTrayState) hooks_.updateTrayState();
            if (wasConnected) {
                if (flags_.firmwareUpdateInProgress ||
                    (firstArrived >= 0 && firstArrived != registry_.currentDevice)) {
                    // With a device already connected, an arrival doesn't take over the selection:
                    // if slot 0 is current and slot 1 arrives, only slot 1 gets this call.
                    int target = firstArrived >= 0 ? firstArrived : registry_.currentDevice;
                    if (auto* d = registry_.deviceAt(target)) d->onWindowShown(false);
                }
                if (hooks_.updateDeviceCaptions) hooks_.updateDeviceCaptions();
            } else {
                if (firstArrived >= 0) selectDevice(firstArrived, {.withHint = true});
                if (hooks_.showMainWindow) hooks_.showMainWindow({.show = flags_.showOnFirstArrival, .reselect = true});
                flags_.showOnFirstArrival = false;
            }
        }
        if (hooks_.stampAndRestart) {
            hooks_.stampAndRestart(-1);
        } else {
            for (int i = 0; i < registry_.count(); ++i)
                if (auto* d = registry_.deviceAt(i)) d->sendHostStamp();
        }
        if (hooks_.setAutoProfileSwitch) hooks_.setAutoProfileSwitch(true);
    } else {
        if (hooks_.setAutoProfileSwitch) hooks_.setAutoProfileSwitch(false);
        if (hooks_.updateTrayState) hooks_.updateTrayState();
        if (hooks_.closeMainWindow) hooks_.closeMainWindow();
    }

    // Changes that concern none of our devices end here, after the refresh above.
    if (!arrived && !lost) return;
    if (hooks_.deviceSetChanged) hooks_.deviceSetChanged();
    if (hooks_.deviceKindsChanged) hooks_.deviceKindsChanged(presentKinds(), true);
}

void DeviceEvents::hidCtrlDeviceData(vx::hid::HidDevice* dev, const QByteArray& report) {
    if (gated()) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(report.constData());
    size_t size = size_t(report.size());
    // The device objects see the report id and the bytes after it; a report
    // too long for their 16-bit size goes to the firmware receivers only.
    if (size >= 1 && size - 1 <= 0xFFFF) {
        for (int i = 0; i < registry_.count(); ++i) {
            Device* d = registry_.deviceAt(i);
            if (d && d->dispatchInputReport(dev, bytes[0], uint16_t(size - 1), bytes + 1)) break;
        }
    }
    // Gated again because handling the report above may have changed the flags. Empty reports also
    // get here.
    if (hooks_.firmwareReceivers && !gated()) hooks_.firmwareReceivers(dev, bytes, size);
}

}  // namespace vx::shell
