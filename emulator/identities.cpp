#include "emulator/identities.h"

namespace vx::emu {

namespace {

using Bytes = std::vector<uint8_t>;

// Short items with the smallest size that holds the value unsigned.
void count(Bytes& d, unsigned n) {
    if (n < 0x100) d.insert(d.end(), {0x95, uint8_t(n)});
    else d.insert(d.end(), {0x96, uint8_t(n), uint8_t(n >> 8)});
}

// A vendor feature report of `payload` bytes with usage `usage`.
void feature(Bytes& d, uint8_t id, unsigned payload) {
    d.insert(d.end(), {0x85, id, 0x09, id});
    count(d, payload);
    d.insert(d.end(), {0xB1, 0x02});
}

Bytes vendorHeader(uint16_t usage, uint8_t reportId) {
    uint8_t lo = uint8_t(usage), hi = uint8_t(usage >> 8);
    return {
        0x06, lo, hi,              // Usage Page (vendor)
        0x0A, lo, hi,              // Usage (vendor)
        0xA1, 0x01,                // Collection (Application)
        0x15, 0x00,                //   Logical Minimum 0
        0x26, 0xFF, 0x00,          //   Logical Maximum 255
        0x75, 0x08,                //   Report Size 8
        0x85, reportId,            //   Report ID
        0x09, 0x01, 0x95, 0x3F,    //   Usage 1, Report Count 63
        0x81, 0x02,                //   Input (Data, Var, Abs)
        0x09, 0x02, 0x95, 0x3F,    //   Usage 2, Report Count 63
        0x91, 0x02,                //   Output (Data, Var, Abs)
    };
}

}  // namespace

Bytes mouseVendorDescriptor() {
    Bytes d = vendorHeader(kMouseVendorUsage, kMouseReportId);
    feature(d, kMousePreviewFeature, kMousePreviewLength);
    feature(d, kMouseStampFeature, 4);
    d.push_back(0xC0);
    return d;
}

Bytes mousePointerDescriptor() {
    return {
        0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,     // Generic Desktop, Mouse, Application
        0x09, 0x01, 0xA1, 0x00,                 //   Pointer, Physical
        0x05, 0x09, 0x19, 0x01, 0x29, 0x05,     //     Buttons 1..5
        0x15, 0x00, 0x25, 0x01, 0x95, 0x05, 0x75, 0x01, 0x81, 0x02,
        0x95, 0x01, 0x75, 0x03, 0x81, 0x03,     //     padding
        0x05, 0x01, 0x09, 0x30, 0x09, 0x31,     //     X, Y: 16-bit relative
        0x16, 0x01, 0x80, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x06,
        0x09, 0x38, 0x15, 0x81, 0x25, 0x7F,     //     Wheel: 8-bit relative
        0x75, 0x08, 0x95, 0x01, 0x81, 0x06,
        0xC0, 0xC0,
    };
}

Bytes keyboardVendorDescriptor() {
    Bytes d = vendorHeader(kKeyboardVendorUsage, kKeyboardReportId);
    feature(d, kbfeature::kMatrix, 7);
    feature(d, kbfeature::kKeyMap, 256);
    feature(d, kbfeature::kSecondMap, kKbSecondRows * kKbSecondCols);
    feature(d, kbfeature::kLiveColours, unsigned(kKbLiveColoursLength));
    feature(d, kbfeature::kSettings, 189);
    feature(d, kbfeature::kColourTables, 1514);
    feature(d, kbfeature::kTableTaken, 1);
    for (uint8_t n = 0; n < 4; ++n) feature(d, uint8_t(kbfeature::kCustomTable0 + n), 378);
    feature(d, kKeyboardStampFeature, 4);
    d.push_back(0xC0);
    return d;
}

Bytes keyboardBootDescriptor() {
    return {
        0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,     // Generic Desktop, Keyboard, Application
        0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,     //   modifiers
        0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,
        0x95, 0x01, 0x75, 0x08, 0x81, 0x03,     //   reserved byte
        0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02,  // LEDs
        0x95, 0x01, 0x75, 0x03, 0x91, 0x03,     //   LED padding
        0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x26, 0xFF, 0x00,
        0x05, 0x07, 0x19, 0x00, 0x2A, 0xFF, 0x00, 0x81, 0x00,  // six key codes
        0xC0,
    };
}

vx::hid::DeviceInfo veltraxIdentity(uint16_t productId, const char16_t* product, const char16_t* serial) {
    vx::hid::DeviceInfo i;
    i.vendorId = kVeltraxVendorId;
    i.productId = productId;
    i.productName = product;
    i.manufacturer = u"Veltrax";
    i.serialNumber = serial;
    return i;
}

}  // namespace vx::emu
