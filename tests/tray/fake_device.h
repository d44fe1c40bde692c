// A device object with chosen abilities and its own button records and slot
// texts, for the menu and run-action tests.
#pragma once

#include "devices/action.h"
#include "devices/device.h"

#include <array>
#include <cstring>

namespace vx::test {

// The getters return pointers straight into the public arrays, so what the code under test writes
// can be read there directly. The pointers are valid only while the device lives.
class FakeDevice : public vx::devices::Device {
public:
    static constexpr int kButtons = 4;

    FakeDevice(vx::devices::DeviceHost& host, bool mouse, bool dpi, bool rate)
        : Device(host, -1, -1), mouse_(mouse), dpi_(dpi), rate_(rate) {
        // Clears the records as raw bytes, which leaves each count, id and name unit at 0. Tests
        // take a count of 0 as "nothing assigned".
        std::memset(records.data(), 0, sizeof records);
        for (auto& t : launch) t.fill(0);
        for (auto& t : send) t.fill(0);
    }

    vx::devices::ActionRecord* getButtonAction(int index) override {
        // The index is checked before the cast, because -1 as size_t would be a huge number.
        return withRecords && index >= 0 && index < kButtons ? &records[size_t(index)] : nullptr;
    }
    // Button i uses slot i + 1 (so a slot number shows in the items).
    char16_t* getLaunchPath(int index, uint8_t* slot) override {
        // On a bad index *slot is left as it was, so callers must check the returned pointer
        // first.
        if (index < 0 || index >= kButtons) return nullptr;
        if (slot) *slot = uint8_t(index + 1);
        return launch[size_t(index)].data();
    }
    // Works like getLaunchPath() and gives the same slot number for a button, but the text lives
    // in its own buffer.
    char16_t* getSendString(int index, uint8_t* slot) override {
        if (index < 0 || index >= kButtons) return nullptr;
        if (slot) *slot = uint8_t(index + 1);
        return send[size_t(index)].data();
    }
    // The three abilities are independent, so a test can also build odd mixtures such as DPI
    // functions without mouse functions.
    bool hasMouseFunctions() const override { return mouse_; }
    bool hasDpiFunctions() const override { return dpi_; }
    bool hasReportRateFunctions() const override { return rate_; }

    uint8_t getReportId() const override { return 1; }
    // Does nothing, so a test that uses this device deletes no files.
    void deleteConfigFiles() override {}
    std::string getDeviceImageFile() const override { return {}; }
    void getProductName(std::u16string& out) const override { out = u"Fake"; }
    int getDeviceKindMask() const override { return 0; }
    uint16_t getMinFirmwareVersion() const override { return 0; }
    uint16_t getMaxFirmwareVersion() const override { return 0; }
    std::string getProfileFileExt() const override { return ".FAK"; }
    std::string getProfileFileCaption() const override { return {}; }
    bool supportsFirmwareUpdate() const override { return false; }
    int getFirmwareUpdateMethod() const override { return 0; }
    std::string getFirmwareFilePattern() const override { return {}; }
    std::optional<std::string> getBootloaderName() const override { return std::nullopt; }
    bool parseFirmwareFileName(const std::string&, int&, int&) const override { return false; }

    // Set to false, getButtonAction() returns null for every index, while the launch and send
    // texts stay available.
    bool withRecords = true;
    std::array<vx::devices::ActionRecord, kButtons> records;
    std::array<std::array<char16_t, kPathUnits>, kButtons> launch;
    std::array<std::array<char16_t, kPathUnits>, kButtons> send;

private:
    bool mouse_, dpi_, rate_;
};

}  // namespace vx::test
