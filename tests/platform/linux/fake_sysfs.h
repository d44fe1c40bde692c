// A small sysfs look-alike in a temporary folder: USB device, interface,
// HID device and hidraw node, with the files the Linux back end reads.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vxtest {

// Vendor interface with report id 4: 63 data bytes in and out (lengths 64).
inline const std::vector<uint8_t> kVendorDescriptor = {
    0x06, 0x32, 0xFF, 0x0A, 0x32, 0xFF, 0xA1, 0x01, 0x85, 0x04, 0x15, 0x00, 0x26, 0xFF, 0x00,
    0x75, 0x08, 0x95, 0x3F, 0x0A, 0x32, 0xFF, 0x81, 0x02, 0x0A, 0x32, 0xFF, 0x91, 0x02, 0xC0};
// Vendor interface without report ids: 8 data bytes in and out (lengths 9).
inline const std::vector<uint8_t> kNoIdDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
    0x95, 0x08, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xC0};

// Each object owns one tree, which QTemporaryDir deletes together with the object, so the paths
// handed out are good only while it lives. The add methods return the hidraw node's folder; a
// reader climbs from there to the HID device and, for USB, on to the interface and device folders.
class FakeSysfs {
public:
    // EXPECT and not ASSERT: gtest's ASSERT macros return from the function, which a constructor
    // does not allow.
    FakeSysfs() { EXPECT_TRUE(dir_.isValid()); }

    std::string root() const { return dir_.path().toStdString(); }

    // Writes `content` to root/relPath, creating folders.
    void write(const std::string& relPath, const std::string& content) {
        QString path = dir_.filePath(QString::fromStdString(relPath));
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // On failure this leaves only write(); a caller such as addUsb runs on, with the test
        // marked as failed. Truncate lets a second write to the same path replace the old content.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The explicit size keeps zero bytes, which both report descriptors contain.
        f.write(content.data(), qint64(content.size()));
    }
    void write(const std::string& relPath, const std::vector<uint8_t>& bytes) {
        write(relPath, std::string(bytes.begin(), bytes.end()));
    }
    void mkdir(const std::string& relPath) { QDir().mkpath(dir_.filePath(QString::fromStdString(relPath))); }

    struct UsbHid {
        int busnum = 1;
        int devnum = 7;
        std::string bcdDevice = "0105";
        // Each key becomes a file name in the USB device folder, so a missing key means a missing
        // file, as for a device without that string.
        std::map<std::string, std::string> strings = {
            {"product", "Aurel"}, {"manufacturer", "Veltrax"}, {"serial", "SN01"}};
        // Used as text in bInterfaceNumber and in the folder name: "01" gives a folder ending in
        // ":1.01".
        std::string interfaceNumber = "01";
        // Goes into the HID uevent only; idVendor and the HID folder name are fixed in addUsb and
        // do not follow it.
        std::string hidId = "0003:000014A5:0000B013";
        std::string hidName = "Veltrax Aurel";
        std::vector<uint8_t> descriptor = kVendorDescriptor;
        int hidraw = 3;
        // Ends the HID folder's name, so a new value gives the same hidraw number a different
        // sysfs path.
        int sequence = 4;   // the kernel's HID device counter
    };

    // A USB HID interface with its hidraw node; returns the node's sysfs
    // folder (absolute).
    std::string addUsb(const UsbHid& d) {
        // Bus 3 and device 127 give "3-127" below "usb3". Calls with the same pair share this
        // folder, and string files of an earlier call stay there unless overwritten.
        std::string port = std::to_string(d.busnum) + "-" + std::to_string(d.devnum);
        std::string usb = "devices/pci0000:00/0000:00:14.0/usb" + std::to_string(d.busnum) + "/" + port;
        write(usb + "/idVendor", "14a5\n");
        write(usb + "/busnum", std::to_string(d.busnum) + "\n");
        write(usb + "/devnum", std::to_string(d.devnum) + "\n");
        write(usb + "/bcdDevice", d.bcdDevice + "\n");
        write(usb + "/uevent", "DEVTYPE=usb_device\n");
        for (auto& [k, v] : d.strings) write(usb + "/" + k, v + "\n");
        std::string intf = usb + "/" + port + ":1." + d.interfaceNumber;
        write(intf + "/bInterfaceNumber", d.interfaceNumber + "\n");
        write(intf + "/uevent", "DEVTYPE=usb_interface\nINTERFACE=3/0/0\n");
        std::string hid = intf + "/0003:14A5:B013." + std::to_string(d.sequence);
        write(hid + "/uevent", "DRIVER=hid-generic\nHID_ID=" + d.hidId + "\nHID_NAME=" + d.hidName +
                                   "\nHID_PHYS=usb-0000:00:14.0-2/input1\nHID_UNIQ=\nMODALIAS=hid:x\n");
        write(hid + "/report_descriptor", d.descriptor);
        std::string raw = hid + "/hidraw/hidraw" + std::to_string(d.hidraw);
        write(raw + "/uevent", "MAJOR=243\nMINOR=" + std::to_string(d.hidraw) + "\nDEVNAME=hidraw" +
                                   std::to_string(d.hidraw) + "\n");
        return root() + "/" + raw;
    }

    // A Bluetooth HID device: no USB parents.
    std::string addBluetooth(int hidraw, const std::string& name, const std::string& uniq) {
        // The zeros are fixed text, so hidraw 5 gives ".0005"; the suffix has four digits only for
        // one-digit numbers.
        std::string hid = "devices/virtual/misc/uhid/0005:046D:B342.000" + std::to_string(hidraw);
        write(hid + "/uevent", "DRIVER=hid-generic\nHID_ID=0005:0000046D:0000B342\nHID_NAME=" + name +
                                   "\nHID_UNIQ=" + uniq + "\n");
        write(hid + "/report_descriptor", kNoIdDescriptor);
        std::string raw = hid + "/hidraw/hidraw" + std::to_string(hidraw);
        write(raw + "/uevent", "DEVNAME=hidraw" + std::to_string(hidraw) + "\n");
        return root() + "/" + raw;
    }

private:
    QTemporaryDir dir_;
};

}  // namespace vxtest
