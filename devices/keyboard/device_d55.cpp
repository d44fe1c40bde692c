#include "devices/keyboard/device_d55.h"

#include "devices/ini.h"

#include <cstdio>

namespace vx::devices {

TClassDeviceD55* TClassDeviceD55::instance_ = nullptr;

TClassDeviceD55::TClassDeviceD55(DeviceHost& host) : TClassDevice(host, kVendorId, kProductId) {
    instance_ = this;
    int profile = 0;
    if (!host.configFolder.empty())
        profile = ReadIniInt(ConfigFile(kConfigIni), "Setting", "ActiveProfile", 0, false);
    ActiveProfile = (profile >= 0 && profile < kProfileCount) ? profile : 0;
    AppliedProfile = ActiveProfile;
    CurrentProfile = ActiveProfile;
    ClearProgramPaths();
}

TClassDeviceD55::~TClassDeviceD55() {
    if (instance_ == this) instance_ = nullptr;
}

void TClassDeviceD55::OnAttached() {
    // Reading the keyboard's layout and state and adopting or rewriting its
    // profile comes with the keyboard command set; until then the bound
    // keyboard is ready at once.
    Ready = true;
}

bool TClassDeviceD55::HandleInputReport(uint8_t reportId, const uint8_t*, uint16_t size) {
    return reportId == kReportId && size == kInputDataSize;
}

bool TClassDeviceD55::MatchHidDevice(vx::hid::HidDevice& dev) {
    return MatchesIdentity(dev, kUsage, kReportId);
}

void TClassDeviceD55::DeleteConfigFiles() {
    if (Host().configFolder.empty()) return;
    std::remove(ConfigFile(kConfigIni).c_str());
    for (int slot = 0; slot < kProfileCount; ++slot) std::remove(ProfileFilePath(slot).c_str());
}

bool TClassDeviceD55::ParseFirmwareFileName(const std::string& fileName, int& first, int& second) const {
    first = second = -1;
    std::string stem = FirmwareNameStem(fileName);
    if (stem.empty()) return false;
    unsigned a = 0, b = 0;
    int n = std::sscanf(stem.c_str(), "Brisca-Halvard-Fennic-%*[^-]-%*[^.].%*[^-]-%04x-%04x.", &a, &b);
    if (n < 1) return false;
    first = int(a);
    if (n >= 2) second = int(b);
    return true;
}

}  // namespace vx::devices
