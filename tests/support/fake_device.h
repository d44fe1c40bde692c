// A device object with chosen menu offers and its own button records and
// slot texts, for the menu and run-action tests.
#pragma once

#include "devices/action.h"
#include "devices/device.h"

#include <array>
#include <cstring>

namespace vx::test {

// Every group of the button menu.
inline constexpr vx::devices::ButtonMenuOffers kEveryMenuGroup{
    .mouseButtonActions = true, .dpiActions = true, .reportRateActions = true};

// A model without hardware (its objects are virtual) whose button menu
// offers the chosen groups.
inline vx::devices::DeviceModel fakeModel(const vx::devices::ButtonMenuOffers& offers) {
    vx::devices::DeviceModel m;
    m.productName = u"Fake";
    m.profileFileExtension = ".FAK";
    m.buttonMenu = offers;
    return m;
}

class FakeDevice : public vx::devices::Device {
public:
    static constexpr int kButtons = 4;

    explicit FakeDevice(vx::devices::DeviceHost& host, const vx::devices::ButtonMenuOffers& offers = kEveryMenuGroup)
        : Device(host, fakeModel(offers)) {
        std::memset(records.data(), 0, sizeof records);
        for (auto& t : launch) t.fill(0);
        for (auto& t : send) t.fill(0);
    }

    vx::devices::ActionRecord* buttonAction(int index) override {
        return withRecords && index >= 0 && index < kButtons ? &records[size_t(index)] : nullptr;
    }
    // Button i uses slot i + 1 (so a slot number shows in the items).
    char16_t* launchPath(int index, uint8_t* slot) override {
        if (index < 0 || index >= kButtons) return nullptr;
        if (slot) *slot = uint8_t(index + 1);
        return launch[size_t(index)].data();
    }
    char16_t* sendString(int index, uint8_t* slot) override {
        if (index < 0 || index >= kButtons) return nullptr;
        if (slot) *slot = uint8_t(index + 1);
        return send[size_t(index)].data();
    }

    bool withRecords = true;
    std::array<vx::devices::ActionRecord, kButtons> records;
    std::array<std::array<char16_t, kPathUnits>, kButtons> launch;
    std::array<std::array<char16_t, kPathUnits>, kButtons> send;
};

}  // namespace vx::test
