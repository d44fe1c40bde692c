#include "devices/hid_util.h"

#include <algorithm>
#include <vector>

namespace vx::devices {

using vx::hid::HidDevice;
using vx::hid::ReportType;
using vx::hid::ValueCap;

bool IsHidPluggedIn(const HidDevice* dev) {
    return dev != nullptr && dev->pluggedIn();
}

bool IsHidUsable(const HidDevice* dev) {
    return IsHidPluggedIn(dev) && dev->checkedOut();
}

bool IsBoundHid(const HidDevice* dev, const HidDevice* expected) {
    return dev != nullptr && dev == expected && IsHidUsable(dev);
}

int CountValueCaps(const HidDevice* dev, ReportType type, ValueCap* caps, int capacity) {
    if (!dev || capacity <= 0) return 0;
    std::vector<ValueCap> all = dev->valueCaps(type);
    if (all.size() > size_t(capacity)) return 0;
    if (caps) std::copy(all.begin(), all.end(), caps);
    return int(all.size());
}

namespace {

bool HasReportId(const HidDevice* dev, ReportType type, uint8_t reportId) {
    std::vector<ValueCap> caps(256);
    int n = CountValueCaps(dev, type, caps.data(), int(caps.size()));
    return std::any_of(caps.begin(), caps.begin() + n,
                       [reportId](const ValueCap& c) { return c.reportId == reportId; });
}

}  // namespace

bool HasInputReportId(const HidDevice* dev, uint8_t reportId) {
    return HasReportId(dev, ReportType::Input, reportId);
}

bool HasOutputReportId(const HidDevice* dev, uint8_t reportId) {
    return HasReportId(dev, ReportType::Output, reportId);
}

}  // namespace vx::devices
