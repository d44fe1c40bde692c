// Plain data that describes one HID interface: its identity and the
// capabilities read from its report descriptor. No Qt, no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::hid {

enum class ReportType : int { Input = 0, Output = 1, Feature = 2 };

// One value capability: a main item that is not a 1-bit variable field
// (those count as buttons, the way the HID class driver sorts them).
struct ValueCap {
    ReportType type = ReportType::Input;
    uint8_t reportId = 0;      // 0 when the descriptor declares no report ids
    uint16_t usagePage = 0;
    uint16_t usage = 0;        // first usage (or usage minimum)
    uint16_t bitSize = 0;
    uint16_t reportCount = 0;
};

// Button capability: 1-bit variable fields.
struct ButtonCap {
    ReportType type = ReportType::Input;
    uint8_t reportId = 0;
    uint16_t usagePage = 0;
    uint16_t usageMin = 0;
    uint16_t usageMax = 0;
};

// What the parser learns from a report descriptor. Report lengths follow
// the HID class driver's convention: the longest report of that type in
// bytes plus one byte for the report id (present even when the descriptor
// uses no report ids), 0 when there is no report of that type.
struct DeviceCaps {
    uint16_t usagePage = 0;    // of the first top-level collection
    uint16_t usage = 0;
    uint16_t inputReportLength = 0;
    uint16_t outputReportLength = 0;
    uint16_t featureReportLength = 0;
    std::vector<ValueCap> valueCaps;
    std::vector<ButtonCap> buttonCaps;
    bool valid = false;        // false when the descriptor could not be parsed
};

// Identity of one HID interface as the operating system reports it.
struct DeviceInfo {
    std::string path;          // hidraw node, or "virtual:<n>" for emulated devices
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0; // USB release number (bcdDevice)
    std::u16string productName;
    std::u16string manufacturer;
    std::u16string serialNumber;
    uint32_t busNumber = 0;    // PnP bus number: (USB bus << 8) | device address
    int interfaceNumber = -1;
};

}  // namespace vx::hid
