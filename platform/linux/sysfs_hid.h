// Identity of a hidraw node read from sysfs: the HID device above it (its
// uevent: HID_ID, HID_NAME, HID_UNIQ; its report_descriptor) and, for USB,
// the interface and the USB device above that (bInterfaceNumber; busnum,
// devnum, bcdDevice, manufacturer, product, serial). Plain file reads, so
// that a fake tree in a temporary folder can stand in for /sys in tests.
#pragma once

#include "platform/hid_types.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::hid::sysfs {

// Bus types of HID_ID (linux/input.h).
constexpr uint16_t kBusUsb = 0x03;
constexpr uint16_t kBusBluetooth = 0x05;

// "KEY=VALUE" lines of a uevent file. Lines without '=' are ignored; a
// repeated key keeps its last value.
std::map<std::string, std::string> parseUevent(std::string_view text);

// HID_ID value "BBBB:VVVVVVVV:PPPPPPPP" (hex fields). Vendor and product
// ids above 0xFFFF, empty fields and stray characters are refused.
bool parseHidId(std::string_view text, uint16_t& bus, uint16_t& vendor, uint16_t& product);

// Contents of a small file (at most maxBytes), nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string& path, size_t maxBytes = 65536);
// A sysfs attribute as text without its trailing newline.
std::optional<std::string> readAttribute(const std::string& dir, const char* name);

// UTF-8 (as sysfs holds strings) to UTF-16. Invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

// True when the report descriptor declares a report id anywhere: then every
// report starts with its id; otherwise reports carry none and the program
// puts a 0 in front of each input report. Walks the items; a truncated
// descriptor counts up to where it ends.
bool descriptorUsesReportIds(const uint8_t* data, size_t len);

struct HidrawIdentity {
    DeviceInfo info;          // path left empty (the caller knows the node)
    uint16_t bus = 0;         // HID bus type
    std::string hidDevicePath;  // sysfs folder of the HID device
};

// Walks up from the sysfs folder of a hidraw node (as udev names it, e.g.
// /sys/devices/.../0003:14A5:B013.0004/hidraw/hidraw2). nullopt when no HID
// device with a well-formed HID_ID lies above it.
std::optional<HidrawIdentity> readHidrawIdentity(const std::string& hidrawSysPath);

// The report descriptor of the HID device (its report_descriptor file);
// empty when it cannot be read.
std::vector<uint8_t> readReportDescriptor(const std::string& hidDevicePath);

}  // namespace vx::hid::sysfs
