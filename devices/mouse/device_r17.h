// TClassDeviceR17: the R17 "Aurel" mouse (vendor interface usage 0xFF32,
// command report id 4).
#pragma once

#include "devices/device.h"

namespace vx::devices {

class TClassDeviceR17 : public TClassDevice {
public:
    static constexpr int kVendorId = 0x14A5;
    static constexpr int kProductId = 0xB013;
    static constexpr uint16_t kUsage = 0xFF32;
    static constexpr uint8_t kReportId = 4;
    static constexpr uint8_t kStampReportId = 63;
    static constexpr uint16_t kInputDataSize = 63;  // input report after its id
    static constexpr const char* kConfigIni = "config_R17.ini";

    explicit TClassDeviceR17(DeviceHost& host);
    ~TClassDeviceR17() override;

    // The one mouse object, null when none exists.
    static TClassDeviceR17* Instance() { return instance_; }

    void OnAttached() override;
    bool HandleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size) override;
    uint8_t GetReportId() const override { return kReportId; }
    uint8_t GetStampReportId() const override { return kStampReportId; }
    bool MatchHidDevice(vx::hid::HidDevice& dev) override;
    bool HasDpiFunctions() const override { return false; }
    bool HasReportRateFunctions() const override { return false; }
    std::string GetFirmwareFileCaption() const override { return "Aurel FW file"; }
    void DeleteConfigFiles() override;
    std::string GetDeviceImageFile() const override { return "R17/Device_Image.bmp"; }
    void GetProductName(std::u16string& out) const override { out = u"Aurel"; }
    int GetDeviceKindMask() const override { return 2; }
    uint16_t GetMinFirmwareVersion() const override { return 0x0001; }
    uint16_t GetMaxFirmwareVersion() const override { return 0x0099; }
    std::string GetProfileFileExt() const override { return ".R17"; }
    std::string GetProfileFileCaption() const override { return "Aurel Profile"; }
    bool SupportsFirmwareUpdate() const override { return true; }
    int GetFirmwareUpdateMethod() const override { return 2; }
    std::string GetFirmwareFilePattern() const override { return "Brisca-GamingMouse-Ostrel-????" "-????"; }  // split literals: no trigraphs
    std::optional<std::string> GetBootloaderName() const override { return std::nullopt; }
    bool ParseFirmwareFileName(const std::string& fileName, int& first, int& second) const override;

private:
    static TClassDeviceR17* instance_;
};

}  // namespace vx::devices
