// DeviceRegistry: the table of device objects every other part of the shell
// walks, in order. The configurator fills two slots: the keyboard in slot 0,
// the mouse in slot 1. The registry owns the objects.
#pragma once

#include "devices/device.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx::shell {

constexpr int DEVICE_MAX_COUNT = 32;

class DeviceRegistry {
public:
    using Factory = std::function<std::unique_ptr<vx::devices::Device>()>;

    DeviceRegistry() = default;
    ~DeviceRegistry();
    DeviceRegistry(const DeviceRegistry&) = delete;
    DeviceRegistry& operator=(const DeviceRegistry&) = delete;

    // Destroys every object; count 0.
    void clear();

    // Builds the configurator's registry: a KeyboardD55, then a
    // MouseR17, both hosted by `host`; in demo mode every object is
    // marked virtual. False on failure, with `message` the text to show in
    // a plain message box ("deviceMaxCount <= 0", "deviceMaxCount >
    // DEVICE_MAX_COUNT!!", or empty for a slot that stayed empty).
    bool build(vx::devices::DeviceHost& host, bool demoMode, std::string* message = nullptr);
    // The same with any list of factories, one slot each, in order. A
    // factory that yields nothing still takes its slot (and fails the build).
    bool build(const std::vector<Factory>& factories, bool demoMode, std::string* message = nullptr);

    int count() const { return count_; }
    // Null outside 0..count-1.
    vx::devices::Device* deviceAt(int index) const;

    // The device whose pages the main window shows.
    int currentDevice = 0;
    vx::devices::Device* currentDeviceObject() const { return deviceAt(currentDevice); }

private:
    std::array<std::unique_ptr<vx::devices::Device>, DEVICE_MAX_COUNT> slots_;
    int count_ = 0;
};

}  // namespace vx::shell
