// A device object with chosen abilities and its own button records and slot
// texts, for the menu and run-action tests.
#pragma once

#include "devices/action.h"
#include "devices/device.h"

#include <array>
#include <cstring>

namespace vx::test {

class FakeDevice : public vx::devices::TClassDevice {
public:
    static constexpr int kButtons = 4;

    FakeDevice(vx::devices::DeviceHost& host, bool mouse, bool dpi, bool rate)
        : TClassDevice(host, -1, -1), mouse_(mouse), dpi_(dpi), rate_(rate) {
        std::memset(records.data(), 0, sizeof records);
        for (auto& t : launch) t.fill(0);
        for (auto& t : send) t.fill(0);
    }

    vx::devices::ActionRecord* GetButtonAction(int index) override {
        return withRecords && index >= 0 && index < kButtons ? &records[size_t(index)] : nullptr;
    }
    // Button i uses slot i + 1 (so a slot number shows in the items).
    char16_t* GetLaunchPath(int index, uint8_t* slot) override {
        if (index < 0 || index >= kButtons) return nullptr;
        if (slot) *slot = uint8_t(index + 1);
        return launch[size_t(index)].data();
    }
    char16_t* GetSendString(int index, uint8_t* slot) override {
        if (index < 0 || index >= kButtons) return nullptr;
        if (slot) *slot = uint8_t(index + 1);
        return send[size_t(index)].data();
    }
    bool HasMouseFunctions() const override { return mouse_; }
    bool HasDpiFunctions() const override { return dpi_; }
    bool HasReportRateFunctions() const override { return rate_; }

    uint8_t GetReportId() const override { return 1; }
    void DeleteConfigFiles() override {}
    std::string GetDeviceImageFile() const override { return {}; }
    void GetProductName(std::u16string& out) const override { out = u"Fake"; }
    int GetDeviceKindMask() const override { return 0; }
    uint16_t GetMinFirmwareVersion() const override { return 0; }
    uint16_t GetMaxFirmwareVersion() const override { return 0; }
    std::string GetProfileFileExt() const override { return ".FAK"; }
    std::string GetProfileFileCaption() const override { return {}; }
    bool SupportsFirmwareUpdate() const override { return false; }
    int GetFirmwareUpdateMethod() const override { return 0; }
    std::string GetFirmwareFilePattern() const override { return {}; }
    std::optional<std::string> GetBootloaderName() const override { return std::nullopt; }
    bool ParseFirmwareFileName(const std::string&, int&, int&) const override { return false; }

    bool withRecords = true;
    std::array<vx::devices::ActionRecord, kButtons> records;
    std::array<std::array<char16_t, kPathUnits>, kButtons> launch;
    std::array<std::array<char16_t, kPathUnits>, kButtons> send;

private:
    bool mouse_, dpi_, rate_;
};

}  // namespace vx::test
