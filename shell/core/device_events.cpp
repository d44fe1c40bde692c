#include "shell/core/device_events.h"

#include "platform/hid_controller.h"

namespace vx::shell {

using vx::devices::TClassDevice;

DeviceEvents::DeviceEvents(DeviceRegistry& registry, ShellFlags& flags, DeviceEventHooks hooks)
    : registry_(registry), flags_(flags), hooks_(std::move(hooks)) {}

void DeviceEvents::Connect(vx::hid::HidController& controller) {
    QObject::connect(&controller, &vx::hid::HidController::deviceChange, &context_,
                     [this] { HidCtrlDeviceChange(); });
    QObject::connect(&controller, &vx::hid::HidController::deviceData, &context_,
                     [this](vx::hid::HidDevice* dev, quint8, const QByteArray& data) {
                         HidCtrlDeviceData(dev, data);
                     });
}

bool DeviceEvents::AnyAvailable(bool needReady) const {
    for (int i = 0; i < registry_.Count(); ++i)
        if (auto* d = registry_.DeviceAt(i); d && d->IsAvailable(needReady)) return true;
    return false;
}

int DeviceEvents::PresentKinds() const {
    int mask = 0;
    for (int i = 0; i < registry_.Count(); ++i)
        if (auto* d = registry_.DeviceAt(i); d && d->IsAvailable(false) && d->SupportsLightSync())
            mask |= d->GetDeviceKindMask();
    return mask;
}

bool DeviceEvents::SelectDevice(int index, bool force, bool withHint) {
    TClassDevice* d = registry_.DeviceAt(index);
    if (!d || !d->IsAvailable(true)) return false;
    bool changed = false;
    if (force || index != registry_.CurrentDevice) {
        registry_.CurrentDevice = index;
        changed = true;
    }
    if (hooks_.deviceSelected) hooks_.deviceSelected(index, changed, withHint);
    return true;
}

void DeviceEvents::NextDevice() {
    int n = registry_.Count();
    for (int k = 1; k <= n; ++k)
        if (SelectDevice((registry_.CurrentDevice + k) % n, false, true)) return;
}

void DeviceEvents::PreviousDevice() {
    int n = registry_.Count();
    for (int k = 1; k <= n; ++k)
        if (SelectDevice(((registry_.CurrentDevice - k) % n + n) % n, false, true)) return;
}

void DeviceEvents::HidCtrlDeviceChange() {
    if (Gated()) return;

    bool wasConnected = false;
    for (int i = 0; i < registry_.Count(); ++i)
        if (auto* d = registry_.DeviceAt(i); d && d->IsConnected()) wasConnected = true;

    int firstArrived = -1;
    bool arrived = false;
    bool lost = false;
    for (int i = 0; i < registry_.Count(); ++i) {
        TClassDevice* d = registry_.DeviceAt(i);
        if (!d) continue;
        int r = d->UpdateConnection();
        if (r > 0) {
            arrived = true;
            if (firstArrived < 0 && d->IsConnected()) firstArrived = i;
        } else if (r < 0) {
            lost = true;
        }
    }

    if (hooks_.refreshBootBindings) hooks_.refreshBootBindings();

    if (AnyAvailable(false)) {
        if (lost && !SelectDevice(registry_.CurrentDevice, false, false)) NextDevice();
        if (arrived) {
            if (hooks_.updateTrayState) hooks_.updateTrayState();
            if (wasConnected) {
                if (flags_.FirmwareUpdateInProgress ||
                    (firstArrived >= 0 && firstArrived != registry_.CurrentDevice)) {
                    int target = firstArrived >= 0 ? firstArrived : registry_.CurrentDevice;
                    if (auto* d = registry_.DeviceAt(target)) d->OnWindowShown(false);
                }
                if (hooks_.updateDeviceCaptions) hooks_.updateDeviceCaptions();
            } else {
                if (firstArrived >= 0) SelectDevice(firstArrived, false, true);
                if (hooks_.showMainWindow) hooks_.showMainWindow(flags_.ShowOnFirstArrival, true);
                flags_.ShowOnFirstArrival = false;
            }
        }
        if (hooks_.stampAndRestart) {
            hooks_.stampAndRestart(-1);
        } else {
            for (int i = 0; i < registry_.Count(); ++i)
                if (auto* d = registry_.DeviceAt(i)) d->SendHostStamp();
        }
        if (hooks_.setShellHook) hooks_.setShellHook(true);
    } else {
        if (hooks_.setShellHook) hooks_.setShellHook(false);
        if (hooks_.updateTrayState) hooks_.updateTrayState();
        if (hooks_.closeMainWindow) hooks_.closeMainWindow();
    }

    if (!arrived && !lost) return;
    if (hooks_.deviceSetChanged) hooks_.deviceSetChanged();
    if (hooks_.deviceKindsChanged) hooks_.deviceKindsChanged(PresentKinds(), true);
}

void DeviceEvents::HidCtrlDeviceData(vx::hid::HidDevice* dev, const QByteArray& report) {
    if (Gated()) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(report.constData());
    size_t size = size_t(report.size());
    // The device objects see the report id and the bytes after it; a report
    // too long for their 16-bit size goes to the firmware receivers only.
    if (size >= 1 && size - 1 <= 0xFFFF) {
        for (int i = 0; i < registry_.Count(); ++i) {
            TClassDevice* d = registry_.DeviceAt(i);
            if (d && d->DispatchInputReport(dev, bytes[0], uint16_t(size - 1), bytes + 1)) break;
        }
    }
    if (hooks_.firmwareReceivers && !Gated()) hooks_.firmwareReceivers(dev, bytes, size);
}

}  // namespace vx::shell
