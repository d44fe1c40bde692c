#include "devices/mouse/device_r17.h"

#include "devices/ini.h"

#include <cstdio>

namespace vx::devices {

TClassDeviceR17* TClassDeviceR17::instance_ = nullptr;

TClassDeviceR17::TClassDeviceR17(DeviceHost& host) : TClassDevice(host, kVendorId, kProductId) {
    instance_ = this;
    int profile = 0;
    if (!host.configFolder.empty())
        profile = ReadIniInt(ConfigFile(kConfigIni), "Setting", "ActiveProfile", 0, false);
    ActiveProfile = (profile >= 0 && profile < kProfileCount) ? profile : 0;
    AppliedProfile = ActiveProfile;
    CurrentProfile = ActiveProfile;
    ClearProgramPaths();
}

TClassDeviceR17::~TClassDeviceR17() {
    if (instance_ == this) instance_ = nullptr;
}

void TClassDeviceR17::OnAttached() {
    // Reading the mouse's memory and adopting or rewriting its profile comes
    // with the mouse command set; until then the bound mouse is ready at once.
    Ready = true;
}

bool TClassDeviceR17::HandleInputReport(uint8_t reportId, const uint8_t*, uint16_t size) {
    return reportId == kReportId && size == kInputDataSize;
}

bool TClassDeviceR17::MatchHidDevice(vx::hid::HidDevice& dev) {
    return MatchesIdentity(dev, kUsage, kReportId);
}

void TClassDeviceR17::DeleteConfigFiles() {
    if (Host().configFolder.empty()) return;
    std::remove(ConfigFile(kConfigIni).c_str());
    for (int slot = 0; slot < kProfileCount; ++slot) std::remove(ProfileFilePath(slot).c_str());
}

bool TClassDeviceR17::ParseFirmwareFileName(const std::string& fileName, int& first, int& second) const {
    first = second = -1;
    std::string stem = FirmwareNameStem(fileName);
    if (stem.empty()) return false;
    unsigned a = 0, b = 0;
    int n = std::sscanf(stem.c_str(), "Brisca-GamingMouse-Ostrel-%04x-%04x.", &a, &b);
    if (n < 1) return false;
    first = int(a);
    if (n >= 2) second = int(b);
    return true;
}

}  // namespace vx::devices
