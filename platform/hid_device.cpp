/*
 * Puts checks of device state and arguments in front of the back end's do* calls and logs reports
 * to the controller's trace. Output goes down to doWrite; input comes up through deliverInput to
 * the controller.
 */
#include "platform/hid_device.h"

#include "platform/hid_controller.h"
#include "platform/hid_trace.h"
#include "platform/report_descriptor.h"

namespace vx::hid {

HidDevice::HidDevice(DeviceInfo info, std::vector<uint8_t> descriptor)
    : info_(std::move(info)), descriptor_(std::move(descriptor)) {
    // Parses the member, since the parameter has been moved from by now.
    caps_ = parseReportDescriptor(descriptor_.data(), descriptor_.size());
}

std::vector<ValueCap> HidDevice::valueCaps(ReportType type) const {
    std::vector<ValueCap> out;
    for (const auto& c : caps_.valueCaps)
        if (c.type == type) out.push_back(c);
    return out;
}

static void trace(HidController* c, const DeviceInfo& info, const char* dir, const uint8_t* d, size_t n) {
    if (c && c->trace()) c->trace()->log(info.path, dir, d, n);
}

bool HidDevice::writeOutput(const uint8_t* data, size_t len, size_t* written) {
    if (written) *written = 0;
    if (!pluggedIn_ || !checkedOut_ || !data || len == 0) return false;
    trace(controller_, info_, "out", data, len);
    return doWrite(data, len, written);
}

bool HidDevice::getFeature(uint8_t* buf, size_t len) {
    if (!pluggedIn_ || !checkedOut_ || !buf || len == 0) return false;
    bool ok = doGetFeature(buf, len);
    // Traced after the read, once the contents exist; a failure logs only the first byte of the
    // buffer.
    trace(controller_, info_, ok ? "get" : "get-failed", buf, ok ? len : 1);
    return ok;
}

bool HidDevice::setFeature(const uint8_t* buf, size_t len) {
    if (!pluggedIn_ || !checkedOut_ || !buf || len == 0) return false;
    trace(controller_, info_, "set", buf, len);
    return doSetFeature(buf, len);
}

bool HidDevice::indexedString(int index, std::u16string& out) {
    out.clear();
    // No check-out is needed, so a match callback can read strings before the device is claimed. A
    // USB string index is one byte, hence 255.
    if (!pluggedIn_ || index < 0 || index > 255) return false;
    return doIndexedString(index, out);
}

void HidDevice::deliverInput(const uint8_t* data, size_t len) {
    // Reports arriving after check-in or unplug end here.
    if (!pluggedIn_ || !checkedOut_ || !controller_ || !data || len == 0) return;
    controller_->onInput(this, data, len);
}

}  // namespace vx::hid
