/*
 * Checks how the identity of a HID device is put together from sysfs text and folders. The first
 * tests hand strings and bytes straight to the small parsers. The later ones build a tree with
 * FakeSysfs, pass the node's folder to readHidrawIdentity and, where the descriptor matters, pass
 * the HID device path it found on to readReportDescriptor. Each of these tests has its own tree,
 * which must stay alive until the last read.
 */
#include "platform/linux/sysfs_hid.h"
#include "platform/report_descriptor.h"

#include "tests/platform/linux/fake_sysfs.h"

#include <gtest/gtest.h>

using namespace vx::hid;
using vxtest::FakeSysfs;

// The text must match as a whole: three hex fields in either letter case, with no blanks, prefixes
// or extra characters. Leading zeros are fine as long as the value fits in 16 bits, so 000014A5
// passes and 000114A5 does not.
TEST(SysfsHid, ParseHidId) {
    struct Case {
        const char* text;
        bool ok;
        uint16_t bus, vendor, product;
    } cases[] = {
        {"0003:000014A5:0000B013", true, 3, 0x14A5, 0xB013},
        {"0003:000014a5:0000b016", true, 3, 0x14A5, 0xB016},
        {"0005:0000046D:0000B342", true, 5, 0x046D, 0xB342},
        {"0018:00000000:0000FFFF", true, 0x18, 0, 0xFFFF},
        {"", false, 0, 0, 0},
        {"0003", false, 0, 0, 0},
        {"0003:000014A5", false, 0, 0, 0},
        {"0003::0000B013", false, 0, 0, 0},
        {"0003:000114A5:0000B013", false, 0, 0, 0},    // vendor id wider than 16 bits
        {"0003:000014A5:0000B013x", false, 0, 0, 0},
        {"0003:000014A5:0000B013:1", false, 0, 0, 0},
        {" 0003:000014A5:0000B013", false, 0, 0, 0},
        {"0003:0x14A5:0000B013", false, 0, 0, 0},
        {"0003:1000014A5:0000B013", false, 0, 0, 0},   // more than 8 digits
    };
    for (const Case& c : cases) {
        // The start value differs from every expected result, so a field that the parser leaves
        // unset shows up, even where the right answer is 0. After a refusal the outputs are not
        // checked.
        uint16_t bus = 0xEEEE, vendor = 0xEEEE, product = 0xEEEE;
        EXPECT_EQ(sysfs::parseHidId(c.text, bus, vendor, product), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(bus, c.bus) << c.text;
            EXPECT_EQ(vendor, c.vendor) << c.text;
            EXPECT_EQ(product, c.product) << c.text;
        }
    }
}

TEST(SysfsHid, ParseUevent) {
    // Four keys remain: the line without "=" and the one with an empty key are dropped, and the
    // second HID_ID replaces the first. Only the first "=" splits, so HID_NAME is "A=B" with its
    // trailing blanks kept, while the carriage return after hid-generic goes. The last line counts
    // without a newline.
    auto f = sysfs::parseUevent("DRIVER=hid-generic\r\nHID_NAME=A=B  \nnoequals\n=x\nHID_UNIQ=\nHID_ID=1\nHID_ID=2");
    // Checked before the lookups, since indexing a standard map adds the keys it lacks.
    EXPECT_EQ(f.size(), 4u);
    EXPECT_EQ(f["DRIVER"], "hid-generic");
    EXPECT_EQ(f["HID_NAME"], "A=B  ");
    EXPECT_EQ(f["HID_UNIQ"], "");
    EXPECT_EQ(f["HID_ID"], "2");
}

// A report id byte counts only where an item starts, so the walk must step over item data. In 09
// 85 the 85 is the usage's data; in FE 02 10 85 04 the long item declares two data bytes, 85 and
// 04. The low two bits of 87 announce four data bytes, yet it is still a report id item.
TEST(SysfsHid, DescriptorUsesReportIds) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ids;
    } cases[] = {
        {"vendor with id 4", vxtest::kVendorDescriptor, true},
        {"no report ids", vxtest::kNoIdDescriptor, false},
        {"0x85 as data of a usage", {0x05, 0x01, 0x09, 0x85, 0xA1, 0x01, 0xC0}, false},
        {"0x85 inside a long item", {0xFE, 0x02, 0x10, 0x85, 0x04, 0x05, 0x01}, false},
        {"report id cut off", {0x05, 0x01, 0x85}, false},
        {"4-byte report id item", {0x87, 0x02, 0x00, 0x00, 0x00}, true},
        {"empty", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sysfs::descriptorUsesReportIds(c.bytes.data(), c.bytes.size()), c.ids) << c.name;
}

TEST(SysfsHid, UsbIdentityFromTree) {
    FakeSysfs fs;
    FakeSysfs::UsbHid d;
    d.busnum = 3;
    d.devnum = 127;
    // Read as hex digits: "0a10" becomes 0x0A10, not a decimal number.
    d.bcdDevice = "0a10";
    // Letters outside ASCII show that the file's UTF-8 is converted to UTF-16 and not copied byte
    // by byte.
    d.strings["product"] = "Maus Größe";
    std::string node = fs.addUsb(d);

    auto id = sysfs::readHidrawIdentity(node);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->bus, sysfs::kBusUsb);
    EXPECT_EQ(id->info.vendorId, 0x14A5);
    EXPECT_EQ(id->info.productId, 0xB013);
    EXPECT_EQ(id->info.versionNumber, 0x0A10);
    // Bus and device number share one value: 3 * 256 + 127 = 895.
    EXPECT_EQ(id->info.busNumber, (3u << 8) | 127u);
    EXPECT_EQ(id->info.interfaceNumber, 1);
    EXPECT_EQ(id->info.productName, u"Maus Größe");
    EXPECT_EQ(id->info.manufacturer, u"Veltrax");
    EXPECT_EQ(id->info.serialNumber, u"SN01");
    // The HID device is two folders above the node; ".4" is the default sequence.
    EXPECT_EQ(id->hidDevicePath, fs.root() + "/devices/pci0000:00/0000:00:14.0/usb3/3-127/3-127:1.01/0003:14A5:B013.4");

    // The descriptor file is read whole, zero bytes included, and parses.
    auto desc = sysfs::readReportDescriptor(id->hidDevicePath);
    EXPECT_EQ(desc, vxtest::kVendorDescriptor);
    DeviceCaps caps = parseReportDescriptor(desc.data(), desc.size());
    EXPECT_EQ(caps.usagePage, 0xFF32);
    EXPECT_EQ(caps.inputReportLength, 64);
}

TEST(SysfsHid, UsbWithoutStringsKeepsThemEmpty) {
    // A device without a product string has none, even though the kernel
    // made up a HID_NAME for it.
    FakeSysfs fs;
    FakeSysfs::UsbHid d;
    d.strings.clear();
    d.hidName = "HID 14a5:b013";
    auto id = sysfs::readHidrawIdentity(fs.addUsb(d));
    ASSERT_TRUE(id);
    EXPECT_EQ(id->info.productName, u"");
    EXPECT_EQ(id->info.manufacturer, u"");
    EXPECT_EQ(id->info.serialNumber, u"");
    EXPECT_EQ(id->info.busNumber, (1u << 8) | 7u);
}

// Without USB parents the name and serial number come from HID_NAME and HID_UNIQ. What only USB
// folders supply keeps its "none" value: 0 for bus number and version, -1 for the interface, since
// 0 is a real interface number.
TEST(SysfsHid, BluetoothIdentityFromUevent) {
    FakeSysfs fs;
    auto id = sysfs::readHidrawIdentity(fs.addBluetooth(5, "MX Mouse", "aa:bb:cc:dd:ee:ff"));
    ASSERT_TRUE(id);
    EXPECT_EQ(id->bus, sysfs::kBusBluetooth);
    EXPECT_EQ(id->info.vendorId, 0x046D);
    EXPECT_EQ(id->info.productId, 0xB342);
    EXPECT_EQ(id->info.productName, u"MX Mouse");
    EXPECT_EQ(id->info.serialNumber, u"aa:bb:cc:dd:ee:ff");
    EXPECT_EQ(id->info.busNumber, 0u);
    EXPECT_EQ(id->info.versionNumber, 0);
    EXPECT_EQ(id->info.interfaceNumber, -1);
}

TEST(SysfsHid, RefusesTreesWithoutAGoodHidDevice) {
    FakeSysfs fs;
    FakeSysfs::UsbHid bad;
    // The folder is still named 0003:14A5:B013.4, so this also shows that the ids are not taken
    // from the folder name when HID_ID is malformed.
    bad.hidId = "0003:000014A5";
    EXPECT_FALSE(sysfs::readHidrawIdentity(fs.addUsb(bad)));

    // Only the node has a uevent here; no folder above it describes a HID device.
    fs.write("devices/virtual/nothing/hidraw/hidraw9/uevent", "DEVNAME=hidraw9\n");
    EXPECT_FALSE(sysfs::readHidrawIdentity(fs.root() + "/devices/virtual/nothing/hidraw/hidraw9"));
    EXPECT_FALSE(sysfs::readHidrawIdentity(fs.root() + "/does/not/exist"));
    EXPECT_TRUE(sysfs::readReportDescriptor(fs.root() + "/does/not/exist").empty());
}
