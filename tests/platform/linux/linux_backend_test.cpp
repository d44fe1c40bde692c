#include "platform/hid_controller.h"
#include "platform/linux/linux_backend.h"
#include "platform/wait.h"

#include "tests/platform/linux/fake_sysfs.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vx::hid;
using vx::platform::pumpMessages;
using vx::platform::waitUntil;
using vxtest::FakeSysfs;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes report(std::initializer_list<uint8_t> head, size_t len) {
    Bytes r(head);
    r.resize(len, 0);
    return r;
}

// The back end over a fake sysfs tree; each opened node is one end of a
// datagram socket pair (one read or write per report, like hidraw), the
// other end plays the device.
class LinuxBackendTest : public ::testing::Test {
protected:
    ~LinuxBackendTest() override {
        for (auto& [node, fd] : peers_) ::close(fd);
    }

    void SetUp() override {
        vendor_ = addUsb(2, 7, vxtest::kVendorDescriptor);
        noId_ = addUsb(10, 8, vxtest::kNoIdDescriptor);
    }

    std::string addUsb(int hidraw, int devnum, const Bytes& descriptor) {
        FakeSysfs::UsbHid d;
        d.hidraw = hidraw;
        d.devnum = devnum;
        d.busnum = 250;   // no such USB bus here: string descriptors fail
        d.sequence = hidraw;
        d.descriptor = descriptor;
        std::string node = "/dev/hidraw" + std::to_string(hidraw);
        nodes_.push_back({fs_.addUsb(d), node});
        return node;
    }

    LinuxBackendHooks hooks() {
        LinuxBackendHooks h;
        h.listNodes = [this] { return nodes_; };
        h.openNode = [this](const std::string& node) {
            int sv[2];
            if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
            ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
            if (auto it = peers_.find(node); it != peers_.end()) ::close(it->second);
            peers_[node] = sv[1];
            return sv[0];
        };
        h.watchUdev = false;
        return h;
    }

    // A controller over the fake back end; backend_ points at the back end.
    std::unique_ptr<HidController> makeController() {
        auto backend = std::make_unique<LinuxHidBackend>(hooks());
        backend_ = backend.get();
        return std::make_unique<HidController>(std::move(backend));
    }

    HidDevice* find(HidController& ctl, const std::string& node) {
        for (HidDevice* d : ctl.devices())
            if (d->info().path == node) return d;
        return nullptr;
    }

    void deviceSends(const std::string& node, const Bytes& r) {
        ASSERT_EQ(::send(peers_.at(node), r.data(), r.size(), 0), ssize_t(r.size()));
    }
    // What the device received (empty when nothing is waiting).
    Bytes deviceReceived(const std::string& node) {
        Bytes buf(1024);
        ssize_t n = ::recv(peers_.at(node), buf.data(), buf.size(), MSG_DONTWAIT);
        buf.resize(n > 0 ? size_t(n) : 0);
        return buf;
    }
    void unplugDevice(const std::string& node) {
        ::close(peers_.at(node));
        peers_.erase(node);
    }

    FakeSysfs fs_;
    std::vector<HidrawNode> nodes_;
    std::map<std::string, int> peers_;
    LinuxHidBackend* backend_ = nullptr;
    std::string vendor_, noId_;
};

struct Received {
    HidDevice* device;
    quint8 reportId;
    Bytes data;
};

std::vector<Received>* collect(HidController& ctl, std::vector<Received>& out) {
    QObject::connect(&ctl, &HidController::deviceData, &ctl,
                     [&out](HidDevice* d, quint8 id, const QByteArray& data) {
                         out.push_back({d, id, Bytes(data.begin(), data.end())});
                     });
    return &out;
}

}  // namespace

TEST_F(LinuxBackendTest, EnumeratesInNodeOrderWithIdentityAndCaps) {
    // A node without a HID device above it is left out.
    fs_.write("devices/virtual/x/hidraw/hidraw1/uevent", "DEVNAME=hidraw1\n");
    nodes_.push_back({fs_.root() + "/devices/virtual/x/hidraw/hidraw1", "/dev/hidraw1"});

    LinuxHidBackend backend(hooks());
    auto list = backend.enumerate();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->info().path, "/dev/hidraw2");   // before hidraw10
    EXPECT_EQ(list[1]->info().path, "/dev/hidraw10");
    EXPECT_EQ(list[0]->vendorId(), 0x14A5);
    EXPECT_EQ(list[0]->productId(), 0xB013);
    EXPECT_EQ(list[0]->versionNumber(), 0x0105);
    EXPECT_EQ(list[0]->productName(), u"Aurel");
    EXPECT_EQ(list[0]->info().busNumber, (250u << 8) | 7u);
    EXPECT_EQ(list[0]->caps().usagePage, 0xFF32);
    EXPECT_EQ(list[0]->caps().inputReportLength, 64);
    EXPECT_EQ(list[0]->caps().outputReportLength, 64);
    EXPECT_EQ(list[1]->caps().inputReportLength, 9);
}

TEST_F(LinuxBackendTest, KeepsDeviceObjectsUntilTheNodeComesAndGoes) {
    LinuxHidBackend backend(hooks());
    auto first = backend.enumerate();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(backend.enumerate(), first);

    // Other nodes' events leave a device alone.
    backend.nodeEvent("add", "/dev/hidraw11");
    EXPECT_EQ(backend.enumerate(), first);

    // Removed, then plugged again under the same name and even the same
    // sysfs folder before the next scan: a new device all the same.
    backend.nodeEvent("remove", vendor_);
    backend.nodeEvent("add", vendor_);
    auto second = backend.enumerate();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(second[0], first[0]);
    EXPECT_EQ(second[1], first[1]);

    // Gone from the list: left out.
    nodes_.erase(nodes_.begin());
    auto third = backend.enumerate();
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0], first[1]);

    // A node whose sysfs folder changed (events missed) is a new device.
    nodes_[0].sysPath = fs_.addUsb([] { FakeSysfs::UsbHid d; d.hidraw = 10; d.sequence = 99; return d; }());
    auto fourth = backend.enumerate();
    ASSERT_EQ(fourth.size(), 1u);
    EXPECT_NE(fourth[0], first[1]);
}

TEST_F(LinuxBackendTest, RemovalEventUnplugsTheDeviceForTheController) {
    auto ctl = makeController();
    int changes = 0;
    QObject::connect(ctl.get(), &HidController::deviceChange, ctl.get(), [&] { ++changes; });
    HidDevice* dev = ctl->checkOutByCallback([&](HidDevice& d) { return d.info().path == vendor_; });
    ASSERT_NE(dev, nullptr);

    nodes_.erase(nodes_.begin());
    backend_->nodeEvent("remove", vendor_);
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }, 5000));
    EXPECT_FALSE(dev->pluggedIn());
    EXPECT_EQ(find(*ctl, vendor_), nullptr);
    Bytes out = report({4, 1}, 64);
    EXPECT_FALSE(dev->writeOutput(out.data(), out.size()));
    ctl->checkIn(dev);
}

TEST_F(LinuxBackendTest, WritesExactlyOneOutputReport) {
    auto ctl = makeController();
    HidDevice* dev = find(*ctl, vendor_);
    ASSERT_NE(dev, nullptr);
    Bytes out = report({4, 0x21, 0x34, 0x12, 2, 0xAA, 0xBB}, 80);
    EXPECT_FALSE(dev->writeOutput(out.data(), 64));   // not checked out
    ASSERT_TRUE(ctl->checkOut(dev));

    struct Case {
        size_t len;
        bool ok;
        size_t sent;
    } cases[] = {{63, false, 0}, {64, true, 64}, {80, true, 64}};
    for (const Case& c : cases) {
        size_t written = 99;
        EXPECT_EQ(dev->writeOutput(out.data(), c.len, &written), c.ok) << c.len;
        EXPECT_EQ(written, c.sent) << c.len;
        Bytes got = deviceReceived(vendor_);
        EXPECT_EQ(got, Bytes(out.begin(), out.begin() + c.sent)) << c.len;
    }

    // Without report ids the report still starts with its id 0, which the
    // kernel strips on the way out.
    HidDevice* plain = find(*ctl, noId_);
    ASSERT_TRUE(ctl->checkOut(plain));
    Bytes small = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(plain->writeOutput(small.data(), small.size()));
    EXPECT_EQ(deviceReceived(noId_), small);
}

TEST_F(LinuxBackendTest, DeliversInputInOrderWithTheReportIdFirst) {
    auto ctl = makeController();
    std::vector<Received> got;
    collect(*ctl, got);
    HidDevice* dev = find(*ctl, vendor_);
    HidDevice* plain = find(*ctl, noId_);
    ASSERT_TRUE(ctl->checkOut(dev));
    ASSERT_TRUE(ctl->checkOut(plain));

    for (uint8_t i = 0; i < 3; ++i) deviceSends(vendor_, report({4, 0x80, i}, 64));
    deviceSends(noId_, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(waitUntil([&] { return got.size() == 4; }, 5000));
    pumpMessages();
    ASSERT_EQ(got.size(), 4u);

    std::vector<Received> vendorReports, plainReports;
    for (auto& r : got) (r.device == dev ? vendorReports : plainReports).push_back(r);
    ASSERT_EQ(vendorReports.size(), 3u);
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(vendorReports[i].reportId, 4);
        EXPECT_EQ(vendorReports[i].data, report({4, 0x80, i}, 64));
    }
    ASSERT_EQ(plainReports.size(), 1u);
    EXPECT_EQ(plainReports[0].reportId, 0);
    EXPECT_EQ(plainReports[0].data, (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(LinuxBackendTest, HandlerWaitingForALaterReportGetsIt) {
    // A handler that sends a command and waits for its answer runs the event
    // loop from inside a delivery; the answer must arrive there, in order.
    auto ctl = makeController();
    HidDevice* dev = find(*ctl, vendor_);
    ASSERT_TRUE(ctl->checkOut(dev));
    std::vector<uint8_t> order;
    bool nestedOk = false;
    QObject::connect(ctl.get(), &HidController::deviceData, ctl.get(),
                     [&](HidDevice*, quint8, const QByteArray& data) {
                         order.push_back(uint8_t(data[1]));
                         if (order.size() == 1) {
                             deviceSends(vendor_, report({4, 2}, 64));
                             deviceSends(vendor_, report({4, 3}, 64));
                             nestedOk = waitUntil([&] { return order.size() == 3; }, 5000);
                         }
                     });
    deviceSends(vendor_, report({4, 1}, 64));
    ASSERT_TRUE(waitUntil([&] { return order.size() >= 3; }, 10000));
    EXPECT_TRUE(nestedOk);
    EXPECT_EQ(order, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(LinuxBackendTest, DeviceVanishingFailsCallsAndLeavesTheList) {
    auto ctl = makeController();
    int changes = 0;
    QObject::connect(ctl.get(), &HidController::deviceChange, ctl.get(), [&] { ++changes; });
    HidDevice* dev = find(*ctl, vendor_);
    ASSERT_TRUE(ctl->checkOut(dev));

    // The device end closes (hidraw: EIO). Its node is still listed, as
    // before udev's removal event, yet the device leaves the list.
    unplugDevice(vendor_);
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }, 5000));
    EXPECT_FALSE(dev->pluggedIn());
    EXPECT_EQ(find(*ctl, vendor_), nullptr);
    EXPECT_NE(find(*ctl, noId_), nullptr);

    Bytes out = report({4, 1}, 64);
    uint8_t feature[5] = {63};
    EXPECT_FALSE(dev->writeOutput(out.data(), out.size()));
    EXPECT_FALSE(dev->getFeature(feature, sizeof feature));
    EXPECT_FALSE(dev->setFeature(feature, sizeof feature));
    ctl->checkIn(dev);

    // Plugged again: a new device that works.
    backend_->nodeEvent("add", vendor_);
    ASSERT_TRUE(waitUntil([&] { return find(*ctl, vendor_) != nullptr; }, 5000));
    HidDevice* again = find(*ctl, vendor_);
    ASSERT_TRUE(ctl->checkOut(again));
    EXPECT_TRUE(again->writeOutput(out.data(), out.size()));
    EXPECT_EQ(deviceReceived(vendor_), out);
}

TEST_F(LinuxBackendTest, OwnerMayReleaseTheDeviceWhileAReportIsDelivered) {
    // The handler drops the device for good (unplugged, then checked in) on
    // the first report; the reports behind it are not delivered and nothing
    // touches the freed device.
    auto ctl = makeController();
    HidDevice* dev = find(*ctl, vendor_);
    ASSERT_TRUE(ctl->checkOut(dev));
    int delivered = 0;
    QObject::connect(ctl.get(), &HidController::deviceData, ctl.get(), [&](HidDevice* d, quint8, const QByteArray&) {
        ++delivered;
        nodes_.erase(nodes_.begin());
        ctl->rescan();
        ctl->checkIn(d);
    });
    for (uint8_t i = 0; i < 3; ++i) deviceSends(vendor_, report({4, i}, 64));
    ASSERT_TRUE(waitUntil([&] { return delivered > 0; }, 5000));
    for (int i = 0; i < 5; ++i) pumpMessages();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(find(*ctl, vendor_), nullptr);
}

TEST_F(LinuxBackendTest, FeatureAndStringCallsFailOnWhatCannotServeThem) {
    // The node here is a socket (no feature ioctls) and the USB device does
    // not exist: every such call fails instead of pretending.
    auto ctl = makeController();
    HidDevice* dev = find(*ctl, vendor_);
    ASSERT_TRUE(ctl->checkOut(dev));
    uint8_t feature[5] = {63, 1, 2, 3, 4};
    EXPECT_FALSE(dev->getFeature(feature, sizeof feature));
    EXPECT_FALSE(dev->setFeature(feature, sizeof feature));
    std::u16string s = u"stale";
    EXPECT_FALSE(dev->indexedString(1, s));
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(readUsbStringDescriptor(250, 7, 2, s));
    // The node still works for reports afterwards.
    Bytes out = report({4, 9}, 64);
    EXPECT_TRUE(dev->writeOutput(out.data(), out.size()));
}

TEST(LinuxBackendReal, EnumeratesThisMachine) {
    // Whatever hidraw nodes this machine has: each listed once, with its
    // device node, and the controller starts watching without trouble.
    auto nodes = LinuxHidBackend::listUdevNodes();
    QDir classDir("/sys/class/hidraw");
    if (classDir.exists()) {
        EXPECT_EQ(nodes.size(), size_t(classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System).size()));
    }
    for (auto& n : nodes) EXPECT_EQ(n.devNode.rfind("/dev/", 0), 0u) << n.devNode;

    HidController ctl(createLinuxHidBackend());
    auto devices = ctl.devices();
    EXPECT_LE(devices.size(), nodes.size());
    for (HidDevice* d : devices) {
        EXPECT_EQ(d->info().path.rfind("/dev/hidraw", 0), 0u) << d->info().path;
        EXPECT_TRUE(d->pluggedIn());
    }
    ctl.rescan(true);
    pumpMessages();
    EXPECT_EQ(ctl.devices().size(), devices.size());
}
