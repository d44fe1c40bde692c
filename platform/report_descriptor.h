// Our own HID report-descriptor parser: usage page and usage of the first
// top-level collection, the report lengths of each type and the value and
// button capabilities, sorted the way the HID class driver sorts them.
// Takes any bytes: truncated items, deep nesting and absurd sizes give a
// result with fewer (or no) capabilities, never a crash.
#pragma once

#include "platform/hid_types.h"

#include <cstddef>
#include <cstdint>

namespace vx::hid {

DeviceCaps parseReportDescriptor(const uint8_t* data, size_t len);

}  // namespace vx::hid
