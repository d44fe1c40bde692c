// Any bytes as a HID report descriptor: the parser must stay in bounds.
#include "platform/report_descriptor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::hid::DeviceCaps caps = vx::hid::parseReportDescriptor(data, size);
    // Lengths are bounded whatever the input claims.
    if (caps.inputReportLength > 8193 || caps.outputReportLength > 8193) __builtin_trap();
    return 0;
}
