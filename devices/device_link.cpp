/*
 * Connects the controller's two signals to a fixed list of device objects, skipping null entries,
 * and keeps the latest pass's outcome.
 */
#include "devices/device_link.h"

#include "devices/device.h"
#include "platform/hid_controller.h"

namespace vx::devices {

DeviceLink::DeviceLink(vx::hid::HidController& controller, std::vector<Device*> devices)
    : controller_(&controller), devices_(std::move(devices)), last_(devices_.size(), ConnectionChange::Unchanged) {
    // context_ receives both connections and is declared last, so it is destroyed first and no
    // signal reaches a lambda whose lists are gone.
    QObject::connect(controller_, &vx::hid::HidController::deviceChange, &context_, [this] { scan(); });
    QObject::connect(controller_, &vx::hid::HidController::deviceData, &context_,
                     [this](vx::hid::HidDevice* dev, quint8, const QByteArray& report) {
                         const auto* bytes = reinterpret_cast<const uint8_t*>(report.constData());
                         // A 64-byte report is passed on with length 63; an empty one skips the
                         // loop and goes to unclaimed.
                         const size_t size = size_t(report.size());
                         // The objects see the report id and the bytes after it.
                         if (size >= 1 && size - 1 <= 0xFFFF) {
                             for (Device* d : devices_)
                                 if (d && d->dispatchInputReport(dev, bytes[0], uint16_t(size - 1), bytes + 1))
                                     return;
                         }
                         if (unclaimed) unclaimed(dev, report);
                     });
}

DeviceLink::~DeviceLink() = default;

std::vector<ConnectionChange> DeviceLink::scan() {
    ++passes_;
    std::vector<ConnectionChange> results(devices_.size(), ConnectionChange::Unchanged);
    for (size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i]) results[i] = devices_[i]->updateConnection();
    // Stored after the full pass, so lastResults() gives the previous outcome until then.
    last_ = results;
    return results;
}

}  // namespace vx::devices
