// Any bytes as what sysfs holds for a hidraw node: the HID device's uevent
// (HID_ID, HID_NAME, HID_UNIQ), its report descriptor and the USB strings,
// read through the same functions the HID back end uses, from a fake tree.
#include "fuzz/fuzz_util.h"
#include "platform/linux/sysfs_hid.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace vx::hid::sysfs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto fields = parseUevent(text);
    for (const auto& [key, value] : fields) {
        uint16_t bus = 0, vendor = 0, product = 0;
        (void)parseHidId(value, bus, vendor, product);
        (void)utf8ToUtf16(value);
    }
    (void)descriptorUsesReportIds(data, size);

    // The same bytes as the files of a fake tree: the uevent of the HID
    // device, its report descriptor and the USB device's product string.
    static const std::string root = [] {
        const std::string r = vx::fuzz::scratchFolder() + "sys/";
        const std::string hid = r + "usb1/1-1/1-1:1.0/0003:14A5:B013.0001/";
        for (const std::string& d : {r, r + "usb1/", r + "usb1/1-1/", r + "usb1/1-1/1-1:1.0/", hid, hid + "hidraw/",
                                     hid + "hidraw/hidraw0/"})
            mkdir(d.c_str(), 0700);
        vx::fuzz::writeFile(r + "usb1/1-1/1-1:1.0/bInterfaceNumber", reinterpret_cast<const uint8_t*>("00\n"), 3);
        vx::fuzz::writeFile(r + "usb1/1-1/busnum", reinterpret_cast<const uint8_t*>("1\n"), 2);
        vx::fuzz::writeFile(r + "usb1/1-1/devnum", reinterpret_cast<const uint8_t*>("2\n"), 2);
        return r;
    }();
    const std::string hid = root + "usb1/1-1/1-1:1.0/0003:14A5:B013.0001/";
    const size_t half = size / 2;
    vx::fuzz::writeFile(hid + "uevent", data, size);
    vx::fuzz::writeFile(hid + "report_descriptor", data + half, size - half);
    vx::fuzz::writeFile(root + "usb1/1-1/product", data, half);
    vx::fuzz::writeFile(root + "usb1/1-1/bcdDevice", data + half, size - half);
    if (auto identity = readHidrawIdentity(hid + "hidraw/hidraw0")) {
        (void)readReportDescriptor(identity->hidDevicePath);
    }
    return 0;
}
