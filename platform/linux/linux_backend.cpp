#include "platform/linux/linux_backend.h"

#include "platform/linux/sysfs_hid.h"

#include <QObject>
#include <QSocketNotifier>

#include <libudev.h>
#include <libusb.h>
#include <linux/hidraw.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vx::hid {

namespace {

// Largest report the kernel hands over (HID_MAX_BUFFER_SIZE of current
// kernels); also the limit of the length field of the feature ioctls.
constexpr size_t kMaxReport = 16384;
// Reports read in one go before the event loop gets a turn again.
constexpr int kMaxReadsPerWake = 256;

int openNode(const std::string& devNode) {
    return ::open(devNode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// Errors after which the node is of no further use: the device was removed.
bool deviceLost(int err) {
    return err == ENODEV || err == ENXIO || err == ESHUTDOWN;
}

std::vector<uint8_t> readDescriptorByIoctl(const std::string& devNode) {
    int fd = ::open(devNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::vector<uint8_t> out;
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
        hidraw_report_descriptor rd{};
        rd.size = uint32_t(size);
        if (::ioctl(fd, HIDIOCGRDESC, &rd) == 0) out.assign(rd.value, rd.value + size);
    }
    ::close(fd);
    return out;
}

// "/dev/hidraw2" before "/dev/hidraw10".
bool naturalLess(const HidrawNode& a, const HidrawNode& b) {
    if (a.devNode.size() != b.devNode.size()) return a.devNode.size() < b.devNode.size();
    return a.devNode < b.devNode;
}

}  // namespace

struct LinuxHidBackend::Link {
    LinuxHidBackend* backend = nullptr;
};

// One hidraw node. Its file descriptor is open while the device is checked
// out; input reports are read when the descriptor becomes readable.
class LinuxHidBackend::Device : public HidDevice, public std::enable_shared_from_this<Device> {
public:
    Device(DeviceInfo info, std::vector<uint8_t> descriptor, std::weak_ptr<Link> link,
           std::function<int(const std::string&)> opener)
        : HidDevice(std::move(info), std::move(descriptor)),
          link_(std::move(link)),
          opener_(std::move(opener)),
          reportIds_(sysfs::descriptorUsesReportIds(reportDescriptor().data(), reportDescriptor().size())) {}

    ~Device() override { closeNode(); }

    bool gone() const { return gone_; }
    // The node went away: every further call fails, reading stops.
    void markGone() {
        gone_ = true;
        stopReading();
    }

protected:
    bool doOpen() override {
        if (gone_) return false;
        if (fd_ >= 0) return true;
        fd_ = opener_(info().path);
        if (fd_ < 0) return false;
        buffer_.resize(kMaxReport);
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { onReadable(); });
        return true;
    }

    void doClose() override { closeNode(); }

    bool doWrite(const uint8_t* data, size_t len, size_t* written) override {
        if (fd_ < 0 || gone_) return false;
        // Like the HID class driver: exactly one output report. Shorter
        // buffers are refused, longer ones cut to the report length.
        size_t want = caps().outputReportLength;
        if (want == 0) want = len;  // descriptor unknown: as given
        if (len < want || want > kMaxReport) return false;
        ssize_t n;
        do {
            n = ::write(fd_, data, want);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            if (deviceLost(errno)) lost();
            return false;
        }
        if (written) *written = size_t(n);
        return true;
    }

    bool doGetFeature(uint8_t* buf, size_t len) override {
        if (fd_ < 0 || gone_ || len >= kMaxReport) return false;
        int n = ::ioctl(fd_, HIDIOCGFEATURE(len), buf);
        if (n < 0) {
            if (deviceLost(errno)) lost();
            return false;
        }
        // The count includes the report id; the rest of the buffer is zeroed
        // so a short report never leaves stale bytes behind.
        if (n >= 1 && size_t(n) < len) std::memset(buf + n, 0, len - size_t(n));
        return true;
    }

    bool doSetFeature(const uint8_t* buf, size_t len) override {
        if (fd_ < 0 || gone_ || len >= kMaxReport) return false;
        int n = ::ioctl(fd_, HIDIOCSFEATURE(len), const_cast<uint8_t*>(buf));
        if (n < 0) {
            if (deviceLost(errno)) lost();
            return false;
        }
        return true;
    }

    bool doIndexedString(int index, std::u16string& out) override {
        uint32_t bus = info().busNumber >> 8, address = info().busNumber & 0xFF;
        if (gone_ || bus == 0 || bus > 0xFF || address == 0) return false;
        return readUsbStringDescriptor(uint8_t(bus), uint8_t(address), index, out);
    }

private:
    void onReadable() {
        // A handler may check the device in or drop the last reference to it
        // while a report is being delivered.
        auto self = weak_from_this().lock();
        // One report at a time, each delivered before the next is read: a
        // handler that waits for a later report (an answer) runs the event
        // loop, which re-enters here and reads it, so order is kept and
        // nothing read sits behind a waiting handler.
        ++depth_;
        std::vector<uint8_t> report;
        for (int i = 0; i < kMaxReadsPerWake && fd_ >= 0 && !gone_; ++i) {
            if (!readOne(report)) break;
            deliverInput(report.data(), report.size());
        }
        --depth_;
    }

    bool readOne(std::vector<uint8_t>& report) {
        for (;;) {
            ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n > 0) {
                report.clear();
                // Without report ids the kernel delivers the bare report; the
                // program always finds the report id in byte 0.
                if (!reportIds_) report.push_back(0);
                report.insert(report.end(), buffer_.begin(), buffer_.begin() + n);
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
            // End of file or an error on a readable node: the device is gone
            // (hidraw answers EIO once it has been removed).
            lost();
            return false;
        }
    }

    // Gone, as found by a failing call: stop, and have the list re-read.
    void lost() {
        markGone();
        if (auto link = link_.lock(); link && link->backend) link->backend->deviceGone(info().path);
    }

    void stopReading() {
        if (notifier_) {
            notifier_->setEnabled(false);
            QObject::disconnect(notifier_, nullptr, nullptr, nullptr);
        }
    }

    void deleteNotifier() {
        if (!notifier_) return;
        stopReading();
        // Never delete a notifier from inside its own signal.
        if (depth_ > 0) notifier_->deleteLater();
        else delete notifier_;
        notifier_ = nullptr;
    }

    void closeNode() {
        deleteNotifier();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    std::weak_ptr<Link> link_;
    std::function<int(const std::string&)> opener_;
    bool reportIds_ = false;
    bool gone_ = false;
    int fd_ = -1;
    int depth_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<uint8_t> buffer_;
};

std::unique_ptr<HidBackend> createLinuxHidBackend() {
    return std::make_unique<LinuxHidBackend>();
}

LinuxHidBackend::LinuxHidBackend() : LinuxHidBackend(LinuxBackendHooks{}) {}

LinuxHidBackend::LinuxHidBackend(LinuxBackendHooks hooks)
    : hooks_(std::move(hooks)), link_(std::make_shared<Link>()) {
    link_->backend = this;
    if (!hooks_.listNodes) hooks_.listNodes = &LinuxHidBackend::listUdevNodes;
    if (!hooks_.openNode) hooks_.openNode = &openNode;
}

LinuxHidBackend::~LinuxHidBackend() {
    link_->backend = nullptr;
    monitorNotifier_.reset();
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

std::vector<HidrawNode> LinuxHidBackend::listUdevNodes() {
    std::vector<HidrawNode> out;
    struct udev* u = udev_new();
    if (!u) return out;
    if (udev_enumerate* e = udev_enumerate_new(u)) {
        udev_enumerate_add_match_subsystem(e, "hidraw");
        udev_enumerate_scan_devices(e);
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
            const char* sysPath = udev_list_entry_get_name(entry);
            if (!sysPath) continue;
            udev_device* d = udev_device_new_from_syspath(u, sysPath);
            if (!d) continue;
            if (const char* node = udev_device_get_devnode(d)) out.push_back({sysPath, node});
            udev_device_unref(d);
        }
        udev_enumerate_unref(e);
    }
    udev_unref(u);
    return out;
}

std::vector<std::shared_ptr<HidDevice>> LinuxHidBackend::enumerate() {
    std::vector<HidrawNode> nodes = hooks_.listNodes();
    std::sort(nodes.begin(), nodes.end(), naturalLess);

    std::map<std::string, Entry> next;
    std::vector<std::shared_ptr<HidDevice>> out;
    for (const HidrawNode& n : nodes) {
        if (n.devNode.empty() || next.count(n.devNode)) continue;
        uint64_t gen = 0;
        if (auto g = generations_.find(n.devNode); g != generations_.end()) gen = g->second;
        auto old = entries_.find(n.devNode);
        if (old != entries_.end() && old->second.sysPath == n.sysPath && old->second.generation == gen) {
            // The same device as before. One that failed as removed stays out
            // of the list until udev reports the node again.
            next[n.devNode] = old->second;
            if (!old->second.device->gone()) out.push_back(old->second.device);
            continue;
        }
        auto id = sysfs::readHidrawIdentity(n.sysPath);
        if (!id) continue;
        std::vector<uint8_t> descriptor = sysfs::readReportDescriptor(id->hidDevicePath);
        if (descriptor.empty()) descriptor = readDescriptorByIoctl(n.devNode);
        id->info.path = n.devNode;
        auto dev = std::make_shared<Device>(std::move(id->info), std::move(descriptor), link_, hooks_.openNode);
        next[n.devNode] = Entry{n.sysPath, gen, dev};
        out.push_back(dev);
    }
    // Devices that left: any call still made on them fails at once.
    for (auto& [node, e] : entries_) {
        auto it = next.find(node);
        if (it == next.end() || it->second.device != e.device) e.device->markGone();
    }
    entries_ = std::move(next);
    return out;
}

void LinuxHidBackend::start() {
    if (!hooks_.watchUdev || monitor_) return;
    if (!udev_) udev_ = udev_new();
    if (!udev_) return;
    // Events from the udev daemon come after its rules ran (the node then has
    // its access rights); without a daemon only the kernel's events exist.
    const char* group = ::access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
    monitor_ = udev_monitor_new_from_netlink(udev_, group);
    if (!monitor_) return;
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr);
    if (udev_monitor_enable_receiving(monitor_) < 0) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
        return;
    }
    int fd = udev_monitor_get_fd(monitor_);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    monitorNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(monitorNotifier_.get(), &QSocketNotifier::activated, monitorNotifier_.get(),
                     [this] { onMonitorReadable(); });
}

void LinuxHidBackend::onMonitorReadable() {
    for (int i = 0; i < kMaxReadsPerWake; ++i) {
        udev_device* d = udev_monitor_receive_device(monitor_);
        if (!d) break;
        const char* subsystem = udev_device_get_subsystem(d);
        const char* action = udev_device_get_action(d);
        const char* node = udev_device_get_devnode(d);
        if (subsystem && std::strcmp(subsystem, "hidraw") == 0 && action && node) nodeEvent(action, node);
        udev_device_unref(d);
    }
}

void LinuxHidBackend::nodeEvent(const std::string& action, const std::string& devNode) {
    if (action == "add" || action == "remove") {
        ++generations_[devNode];
        if (action == "remove")
            if (auto it = entries_.find(devNode); it != entries_.end()) it->second.device->markGone();
    }
    notifyChanged();
}

void LinuxHidBackend::deviceGone(const std::string& /*devNode*/) {
    notifyChanged();
}

bool readUsbStringDescriptor(uint8_t bus, uint8_t address, int index, std::u16string& out) {
    out.clear();
    if (index < 0 || index > 255) return false;
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0) return false;
    bool ok = false;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(ctx, &list);
    for (ssize_t i = 0; i < count && !ok; ++i) {
        libusb_device* dev = list[i];
        if (libusb_get_bus_number(dev) != bus || libusb_get_device_address(dev) != address) continue;
        libusb_device_handle* h = nullptr;
        if (libusb_open(dev, &h) != 0) break;
        unsigned char buf[255];
        uint16_t langId = 0;
        if (index != 0) {
            // The first language the device offers.
            int n = libusb_get_string_descriptor(h, 0, 0, buf, sizeof buf);
            langId = n >= 4 && buf[1] == LIBUSB_DT_STRING ? uint16_t(buf[2] | (buf[3] << 8)) : 0x0409;
        }
        int n = libusb_get_string_descriptor(h, uint8_t(index), langId, buf, sizeof buf);
        if (n >= 2 && buf[1] == LIBUSB_DT_STRING) {
            int end = std::min(n, int(buf[0]));
            for (int k = 2; k + 1 < end; k += 2) out.push_back(char16_t(buf[k] | (buf[k + 1] << 8)));
            ok = true;
        }
        libusb_close(h);
        break;
    }
    if (list) libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return ok;
}

}  // namespace vx::hid
