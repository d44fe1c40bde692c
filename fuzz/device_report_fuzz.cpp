// Any bytes as input reports of the device objects: the mouse's (status,
// memory answers, buttons) and the keyboard's. The first byte picks the
// device; the report is padded or cut to the model's input size and given
// its report id, so every report reaches the handlers' accept paths.
#include "devices/device_host.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "fuzz/fuzz_util.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace vx::devices;

namespace {

struct Objects {
    DeviceHost host;
    std::unique_ptr<MouseR17> mouse;
    std::unique_ptr<KeyboardD55> keyboard;
    int actions = 0;
    Objects() {
        host.configFolder = vx::fuzz::scratchFolder();
        host.isTerminating = [] { return false; };
        host.isFirmwareUpdateRunning = [](const Device&) { return false; };
        host.postRunAction = [this](const Device&, uint8_t) { ++actions; };
        mouse = std::make_unique<MouseR17>(host);
        keyboard = std::make_unique<KeyboardD55>(host);
    }
};

Objects& objects() {
    static Objects o;
    return o;
}

// Reports one after the other: each is a length byte and that many bytes.
void feed(Device& device, const uint8_t* data, size_t size, bool exactSize) {
    const DeviceModel& model = device.model();
    std::vector<uint8_t> report;
    while (size > 0) {
        size_t length = std::min<size_t>(data[0], size - 1);
        report.assign(data + 1, data + 1 + length);
        if (exactSize) report.resize(model.inputDataSize(), 0);
        device.handleInputReport(model.reportId, report.data(), uint16_t(report.size()));
        data += 1 + length;
        size -= 1 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Objects& o = objects();
    const bool exact = (data[0] & 0x02) == 0;
    if (data[0] & 0x01) feed(*o.keyboard, data + 1, size - 1, exact);
    else feed(*o.mouse, data + 1, size - 1, exact);
    return 0;
}
