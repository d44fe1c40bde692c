// TClassDeviceD55: the D55 "Corvid" keyboard (vendor interface usage 0xFF19,
// command report id 9).
#pragma once

#include "devices/device.h"

namespace vx::devices {

class TClassDeviceD55 : public TClassDevice {
public:
    static constexpr int kVendorId = 0x14A5;
    static constexpr int kProductId = 0xB016;
    static constexpr uint16_t kUsage = 0xFF19;
    static constexpr uint8_t kReportId = 9;
    static constexpr uint8_t kStampReportId = 63;
    static constexpr uint16_t kInputDataSize = 63;  // input report after its id
    static constexpr const char* kConfigIni = "config_D55.ini";

    explicit TClassDeviceD55(DeviceHost& host);
    ~TClassDeviceD55() override;

    // The one keyboard object, null when none exists.
    static TClassDeviceD55* Instance() { return instance_; }

    // While set, selecting a profile sends no live preview.
    bool SuppressPreview = false;

    void OnAttached() override;
    bool HandleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size) override;
    uint8_t GetReportId() const override { return kReportId; }
    uint8_t GetStampReportId() const override { return kStampReportId; }
    bool MatchHidDevice(vx::hid::HidDevice& dev) override;
    bool HasMouseFunctions() const override { return false; }
    std::string GetFirmwareFileCaption() const override { return "Corvid FW file"; }
    void DeleteConfigFiles() override;
    std::string GetDeviceImageFile() const override { return "D55/Device_Image.bmp"; }
    void GetProductName(std::u16string& out) const override { out = u"Corvid"; }
    int GetDeviceKindMask() const override { return 1; }
    uint16_t GetMinFirmwareVersion() const override { return 0x0200; }
    uint16_t GetMaxFirmwareVersion() const override { return 0x0299; }
    std::string GetProfileFileExt() const override { return ".D55"; }
    std::string GetProfileFileCaption() const override { return "Corvid Profile"; }
    bool SupportsFirmwareUpdate() const override { return true; }
    int GetFirmwareUpdateMethod() const override { return 1; }
    std::string GetFirmwareFilePattern() const override { return "Brisca-Halvard-Fennic-??????" "-*.??" "-????" "-????"; }  // split literals: no trigraphs
    std::optional<std::string> GetBootloaderName() const override { return std::string("Brisca(Fennic)-Halvard"); }
    bool ParseFirmwareFileName(const std::string& fileName, int& first, int& second) const override;

private:
    static TClassDeviceD55* instance_;
};

}  // namespace vx::devices
