#include "shell/core/registry.h"

#include "devices/keyboard/device_d55.h"
#include "devices/mouse/device_r17.h"

namespace vx::shell {

using vx::devices::TClassDevice;

DeviceRegistry::~DeviceRegistry() {
    Clear();
}

void DeviceRegistry::Clear() {
    for (auto& slot : slots_) slot.reset();
    count_ = 0;
}

TClassDevice* DeviceRegistry::DeviceAt(int index) const {
    if (index < 0 || index >= count_ || index >= DEVICE_MAX_COUNT) return nullptr;
    return slots_[size_t(index)].get();
}

bool DeviceRegistry::Build(const std::vector<Factory>& factories, bool demoMode, std::string* message) {
    if (message) message->clear();
    Clear();
    int count = 0;
    for (const auto& make : factories) {
        // The count grows even when a creation yields nothing; objects
        // beyond the table are not kept.
        std::unique_ptr<TClassDevice> dev = make ? make() : nullptr;
        if (count < DEVICE_MAX_COUNT) slots_[size_t(count)] = std::move(dev);
        ++count;
    }
    if (count <= 0 || count > DEVICE_MAX_COUNT) {
        if (message) *message = count <= 0 ? "deviceMaxCount <= 0" : "deviceMaxCount > DEVICE_MAX_COUNT!!";
        Clear();
        return false;
    }
    count_ = count;
    for (int i = 0; i < count_; ++i)
        if (!slots_[size_t(i)]) return false;
    if (demoMode)
        for (int i = 0; i < count_; ++i) slots_[size_t(i)]->Virtual = true;
    return true;
}

bool DeviceRegistry::Build(vx::devices::DeviceHost& host, bool demoMode, std::string* message) {
    return Build({[&host] { return std::make_unique<vx::devices::TClassDeviceD55>(host); },
                  [&host] { return std::make_unique<vx::devices::TClassDeviceR17>(host); }},
                 demoMode, message);
}

}  // namespace vx::shell
