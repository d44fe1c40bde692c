#include "devices/device_model.h"

#include "devices/hid_util.h"
#include "platform/hid_device.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace vx::devices {

namespace {

// The part of a firmware file name the formats scan: the name without its
// last three characters when it ends in ".hex" (ignoring case), so the "."
// stays; empty otherwise.
std::string firmwareNameStem(const std::string& fileName) {
    if (fileName.size() < 4) return {};
    std::string ext = fileName.substr(fileName.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    if (ext != ".hex") return {};
    return fileName.substr(0, fileName.size() - 3);
}

}  // namespace

bool matchesVendorInterface(const DeviceModel& model, const vx::hid::HidDevice& dev) {
    if (!model.hasHardware() || !dev.pluggedIn()) return false;
    if (dev.vendorId() != model.vendorId || dev.productId() != model.productId) return false;
    const auto& caps = dev.caps();
    if (caps.usagePage != model.vendorUsage || caps.usage != model.vendorUsage) return false;
    if (caps.inputReportLength != model.reportLength || caps.outputReportLength != model.reportLength) return false;
    return hasInputReportId(&dev, model.reportId) && hasOutputReportId(&dev, model.reportId);
}

bool parseFirmwareFileName(const DeviceModel& model, const std::string& fileName, int& version, int& sum) {
    version = sum = -1;
    if (model.firmware.fileNameFormat.empty()) return false;
    const std::string stem = firmwareNameStem(fileName);
    if (stem.empty()) return false;
    // A NUL-terminated copy of the model's format, which is always one of
    // the descriptions' constants, never input.
    const std::string format(model.firmware.fileNameFormat);
    unsigned a = 0, b = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::sscanf(stem.c_str(), format.c_str(), &a, &b);
#pragma GCC diagnostic pop
    // "%x" takes a sign too: "-070" wraps to a value no 16-bit field holds,
    // and such a field counts as not converted.
    if (n < 1 || a > 0xFFFF) return false;
    version = int(a);
    if (n >= 2 && b <= 0xFFFF) sum = int(b);
    return true;
}

std::string profileFileName(const DeviceModel& model, int slot) {
    return "Default" + std::to_string(slot + 1) + std::string(model.profileFileExtension);
}

}  // namespace vx::devices
