// A source of HID devices: the Linux hidraw back end or the emulator's
// virtual back end. The controller owns exactly one.
#pragma once

#include "platform/hid_device.h"

#include <functional>
#include <memory>
#include <vector>

namespace vx::hid {

class HidBackend {
public:
    virtual ~HidBackend() = default;

    // Devices present now, in a stable order (the order the controller
    // offers them in). The same device keeps its object across calls; a
    // device that disappeared is left out.
    virtual std::vector<std::shared_ptr<HidDevice>> enumerate() = 0;

    // Set by the controller: called (on the UI thread) whenever a device
    // may have arrived or left. Calls may come in bursts; the controller
    // coalesces them.
    void setChangeCallback(std::function<void()> cb) { changed_ = std::move(cb); }

    // Start watching for arrivals and removals.
    virtual void start() {}

protected:
    void notifyChanged() { if (changed_) changed_(); }

private:
    std::function<void()> changed_;
};

}  // namespace vx::hid
