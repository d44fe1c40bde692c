// Routes a HID controller's two events to a list of device objects the way
// the configurator's shell does: on a device change every object runs
// updateConnection (in list order), and every input report is offered to the
// objects in list order until one accepts it. For programs and tests that use
// the device objects without the configurator's windows (veltraxctl, the
// protocol tests, the benchmarks).
#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

namespace vx::hid {
class HidController;
class HidDevice;
}

namespace vx::devices {

class Device;
enum class ConnectionChange;

class DeviceLink {
public:
    // The controller and the objects must outlive the link.
    DeviceLink(vx::hid::HidController& controller, std::vector<Device*> devices);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // One device-change pass: updateConnection on every object, in order;
    // what changed for each, in the same order.
    std::vector<ConnectionChange> scan();

    // Device-change passes run so far (the controller's and scan's).
    int passes() const { return passes_; }
    // Result of the last pass for each object.
    const std::vector<ConnectionChange>& lastResults() const { return last_; }

    // Input reports no object accepted (report id first), e.g. for tests.
    std::function<void(vx::hid::HidDevice* device, const QByteArray& report)> unclaimed;

private:
    vx::hid::HidController* controller_;
    std::vector<Device*> devices_;
    std::vector<ConnectionChange> last_;
    int passes_ = 0;
    QObject context_;  // owner of the signal connections
};

}  // namespace vx::devices
