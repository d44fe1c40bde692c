// Identities and report descriptors of the emulated Veltrax devices.
#pragma once

#include "platform/hid_types.h"

#include <cstdint>
#include <vector>

namespace vx::emu {

constexpr uint16_t kVeltraxVendorId = 0x14A5;
constexpr uint16_t kMouseProductId = 0xB013;     // R17 "Aurel"
constexpr uint16_t kKeyboardProductId = 0xB016;  // D55 "Corvid"

// Default firmware versions (USB release numbers); both lie inside the
// ranges the configurator supports (mouse 0x0001..0x0099, keyboard
// 0x0200..0x0299).
constexpr uint16_t kMouseDefaultVersion = 0x0012;
constexpr uint16_t kKeyboardDefaultVersion = 0x0215;

// Vendor (command) interfaces.
constexpr uint16_t kMouseVendorUsage = 0xFF32;     // usage page and usage
constexpr uint8_t kMouseReportId = 4;
constexpr uint8_t kMousePreviewFeature = 0x20;
constexpr size_t kMousePreviewLength = 35;
constexpr uint8_t kMouseStampFeature = 0x3F;

constexpr uint16_t kKeyboardVendorUsage = 0xFF19;
constexpr uint8_t kKeyboardReportId = 9;
constexpr uint8_t kKeyboardStampFeature = 63;

// Every command report and answer: report id + 63 bytes.
constexpr size_t kCommandReportLength = 64;

// Feature report payload sizes of the keyboard's vendor interface.
namespace kbfeature {
constexpr uint8_t kMatrix = 16;        // 7
constexpr uint8_t kKeyMap = 17;        // 256
constexpr uint8_t kSecondMap = 18;     // rows2 x cols2
constexpr uint8_t kLiveColours = 19;   // rows x cols x 3 + 12
constexpr uint8_t kSettings = 20;      // 189
constexpr uint8_t kColourTables = 21;  // 1514
constexpr uint8_t kTableTaken = 22;    // 1
constexpr uint8_t kCustomTable0 = 32;  // 32..35: 378 each
}  // namespace kbfeature

// The keyboard's key matrix as the emulated firmware lays it out.
constexpr int kKbRows = 7;
constexpr int kKbCols = 18;
constexpr int kKbSecondRows = 8;
constexpr int kKbSecondCols = 18;
constexpr size_t kKbLiveColoursLength = size_t(kKbRows) * kKbCols * 3 + 12;

// Report descriptors.
std::vector<uint8_t> mouseVendorDescriptor();     // 0xFF32, report id 4, features 0x20 and 0x3F
std::vector<uint8_t> mousePointerDescriptor();    // boot-compatible 5-button wheel mouse
std::vector<uint8_t> keyboardVendorDescriptor();  // 0xFF19, report id 9, features 16..22, 32..35, 63
std::vector<uint8_t> keyboardBootDescriptor();    // boot keyboard with LED output report

// Identity of one interface of a Veltrax device (strings: 1 manufacturer,
// 2 product, 3 serial number).
vx::hid::DeviceInfo veltraxIdentity(uint16_t productId, const char16_t* product, const char16_t* serial);

}  // namespace vx::emu
