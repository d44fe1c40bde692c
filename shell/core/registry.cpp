/*
 * Fills and owns the fixed table of device objects. The host overload of build() only supplies two
 * factories to the general one, which first discards the old objects. Callers walk the table with
 * count() and deviceAt().
 */
#include "shell/core/registry.h"

#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"

namespace vx::shell {

using vx::devices::Device;

DeviceRegistry::~DeviceRegistry() {
    clear();
}

void DeviceRegistry::clear() {
    for (auto& slot : slots_) slot.reset();
    count_ = 0;
}

Device* DeviceRegistry::deviceAt(int index) const {
    if (index < 0 || index >= count_ || index >= DEVICE_MAX_COUNT) return nullptr;
    return slots_[size_t(index)].get();
}

bool DeviceRegistry::build(const std::vector<Factory>& factories, bool demoMode, std::string* message) {
    if (message) message->clear();
    clear();
    int count = 0;
    for (const auto& make : factories) {
        // The count grows even when a creation yields nothing; objects
        // beyond the table are not kept.
        std::unique_ptr<Device> dev = make ? make() : nullptr;
        if (count < DEVICE_MAX_COUNT) slots_[size_t(count)] = std::move(dev);
        ++count;
    }
    if (count <= 0 || count > DEVICE_MAX_COUNT) {
        if (message) *message = count <= 0 ? "deviceMaxCount <= 0" : "deviceMaxCount > DEVICE_MAX_COUNT!!";
        clear();
        return false;
    }
    count_ = count;
    // An empty slot fails the build with `message` left empty, yet count_ and the other objects
    // stay. So deviceAt() can return null inside the range, and callers must test for it.
    for (int i = 0; i < count_; ++i)
        if (!slots_[size_t(i)]) return false;
    // Runs after the null check, since it dereferences each slot.
    if (demoMode)
        for (int i = 0; i < count_; ++i) slots_[size_t(i)]->forcedVirtual = true;
    return true;
}

bool DeviceRegistry::build(vx::devices::DeviceHost& host, bool demoMode, std::string* message) {
    return build({[&host] { return std::make_unique<vx::devices::KeyboardD55>(host); },
                  [&host] { return std::make_unique<vx::devices::MouseR17>(host); }},
                 demoMode, message);
}

}  // namespace vx::shell
