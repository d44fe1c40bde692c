// Small stateless helpers over vx::hid::HidDevice used by the device objects
// and the firmware updaters.
#pragma once

#include "platform/hid_device.h"

#include <cstddef>
#include <cstdint>

namespace vx::devices {

// The reference is not empty and the device is still plugged in.
bool isHidPluggedIn(const vx::hid::HidDevice* dev);
// Plugged in and checked out (held by this program for I/O).
bool isHidUsable(const vx::hid::HidDevice* dev);
// `dev` is the same device as `expected` and it is usable.
bool isBoundHid(const vx::hid::HidDevice* dev, const vx::hid::HidDevice* expected);

// Number of value capabilities of that report type, copied into `caps` when
// given. Like the class driver's call, it fails (returns 0) when there are
// more capabilities than `capacity`. Without a buffer the capacity is 512.
int countValueCaps(const vx::hid::HidDevice* dev, vx::hid::ReportType type,
                   vx::hid::ValueCap* caps = nullptr, int capacity = 512);
// One of (up to 256) input / output value capabilities has that report id.
bool hasInputReportId(const vx::hid::HidDevice* dev, uint8_t reportId);
bool hasOutputReportId(const vx::hid::HidDevice* dev, uint8_t reportId);

}  // namespace vx::devices
