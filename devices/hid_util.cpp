/*
 * Answers yes-or-no questions about a HID device and its reports, the stricter checks building on
 * the looser ones; a null device gives false or a count of 0.
 */
#include "devices/hid_util.h"

#include <algorithm>
#include <vector>

namespace vx::devices {

using vx::hid::HidDevice;
using vx::hid::ReportType;
using vx::hid::ValueCap;

bool isHidPluggedIn(const HidDevice* dev) {
    return dev != nullptr && dev->pluggedIn();
}

bool isHidUsable(const HidDevice* dev) {
    return isHidPluggedIn(dev) && dev->checkedOut();
}

bool isBoundHid(const HidDevice* dev, const HidDevice* expected) {
    return dev != nullptr && dev == expected && isHidUsable(dev);
}

int countValueCaps(const HidDevice* dev, ReportType type, ValueCap* caps, int capacity) {
    if (!dev || capacity <= 0) return 0;
    std::vector<ValueCap> all = dev->valueCaps(type);
    // A partial copy is never made: 257 capabilities against a capacity of 256 give 0, the same
    // result as having none.
    if (all.size() > size_t(capacity)) return 0;
    if (caps) std::copy(all.begin(), all.end(), caps);
    return int(all.size());
}

namespace {

bool hasReportId(const HidDevice* dev, ReportType type, uint8_t reportId) {
    std::vector<ValueCap> caps(256);
    int n = countValueCaps(dev, type, caps.data(), int(caps.size()));
    // Only the first n entries were filled; the rest of the buffer describes no capability and
    // must stay out of the search.
    return std::any_of(caps.begin(), caps.begin() + n,
                       [reportId](const ValueCap& c) { return c.reportId == reportId; });
}

}  // namespace

bool hasInputReportId(const HidDevice* dev, uint8_t reportId) {
    return hasReportId(dev, ReportType::Input, reportId);
}

bool hasOutputReportId(const HidDevice* dev, uint8_t reportId) {
    return hasReportId(dev, ReportType::Output, reportId);
}

}  // namespace vx::devices
