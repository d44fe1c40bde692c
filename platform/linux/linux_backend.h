// The HID back end for real hardware on Linux: every hidraw node is one
// HidDevice. Enumeration and hot-plug through libudev (a socket notifier on
// the udev monitor, no polling), identity from sysfs, I/O on the node itself
// (write, HIDIOCGFEATURE/HIDIOCSFEATURE, non-blocking reads through a socket
// notifier on the UI thread), indexed strings through libusb.
#pragma once

#include "platform/hid_backend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace vx::hid {

std::unique_ptr<HidBackend> createLinuxHidBackend();

// One hidraw node: the sysfs folder udev names it by and its device node.
struct HidrawNode {
    std::string sysPath;
    std::string devNode;
};

// Where the back end finds and opens its nodes. The defaults use libudev and
// open(2); tests put a fake sysfs tree and socket pairs in their place.
struct LinuxBackendHooks {
    // Present hidraw nodes, in any order.
    std::function<std::vector<HidrawNode>()> listNodes;
    // Opens a node for reading and writing, non-blocking; a file descriptor
    // the device then owns, or -1.
    std::function<int(const std::string& devNode)> openNode;
    // Watch udev for arrivals and removals once started.
    bool watchUdev = true;
};

class LinuxHidBackend : public HidBackend {
public:
    LinuxHidBackend();
    explicit LinuxHidBackend(LinuxBackendHooks hooks);
    ~LinuxHidBackend() override;

    std::vector<std::shared_ptr<HidDevice>> enumerate() override;
    void start() override;

    // One udev event for a hidraw node ("add", "remove", ...). The monitor
    // calls it; a node that was added or removed gets a new HidDevice at the
    // next enumeration even when its name is reused.
    void nodeEvent(const std::string& action, const std::string& devNode);

    // The nodes as libudev lists them now.
    static std::vector<HidrawNode> listUdevNodes();

private:
    class Device;
    struct Link;
    struct Entry {
        std::string sysPath;
        uint64_t generation = 0;
        std::shared_ptr<Device> device;
    };
    void onMonitorReadable();
    void deviceGone(const std::string& devNode);

    LinuxBackendHooks hooks_;
    std::map<std::string, Entry> entries_;          // by device node
    std::map<std::string, uint64_t> generations_;   // by device node
    std::shared_ptr<Link> link_;                    // devices' way back to us
    struct udev* udev_ = nullptr;
    struct udev_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> monitorNotifier_;
};

// USB string descriptor `index` of the USB device at bus/address (libusb).
// Index 0 gives the language ids as 16-bit units. False when the device
// cannot be found or opened or has no such string.
bool readUsbStringDescriptor(uint8_t bus, uint8_t address, int index, std::u16string& out);

}  // namespace vx::hid
