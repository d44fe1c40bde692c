/*
 * Drives the HID controller over an in-memory backend, so plugging, ownership, report exchange and
 * tracing are checked without hardware. A test keeps a raw pointer to the backend it hands to the
 * controller, plugs an echoing endpoint through it, checks the device out and writes a report. The
 * echoes come back through the controller's deviceData signal, which the tests wait for with
 * waitUntil. A device has to be checked out before it can be written to. The last test covers that
 * wait helper itself.
 */
#include "platform/hid_controller.h"
#include "platform/hid_trace.h"
#include "platform/hid_virtual.h"
#include "platform/wait.h"

#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vx::hid;

namespace {

// The caps checked after plugging (usage page 0xFF32, output length 64) are expected of this
// descriptor, so change the two together.
const uint8_t kVendor[] = {
    0x06, 0x32, 0xFF, 0x0A, 0x32, 0xFF, 0xA1, 0x01,
    0x85, 0x04, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02,
    0x09, 0x02, 0x95, 0x3F, 0x91, 0x02,
    0x85, 0x3F, 0x09, 0x03, 0x95, 0x04, 0xB1, 0x02,
    0xC0};

// Echoes every output report back as input, twice, so order can be checked.
class EchoEndpoint : public VirtualEndpoint {
public:
    DeviceInfo identity() const override {
        DeviceInfo i;
        i.vendorId = 0x14A5;
        i.productId = 0xB013;
        i.versionNumber = 0x0012;
        i.productName = u"Echo";
        return i;
    }
    std::vector<uint8_t> reportDescriptor() const override {
        // The array holds single bytes, so sizeof is also its element count and the two pointers
        // form a range to copy.
        return {kVendor, kVendor + sizeof kVendor};
    }
    bool hostWrite(const uint8_t* data, size_t len) override {
        writes.emplace_back(data, data + len);
        std::vector<uint8_t> a(data, data + len), b = a;
        // Inverting the first byte after the report id marks the second echo: 0x01 comes back as
        // 0x01, then as 0xFE.
        b[1] ^= 0xFF;
        sendInput(a);
        sendInput(b);
        return true;
    }
    bool hostGetFeature(uint8_t* buf, size_t len) override {
        // The caller puts the report id in the first byte; any other id, or a buffer under five
        // bytes, is refused.
        if (buf[0] != 0x3F || len < 5) return false;
        buf[1] = 0xAA;
        return true;
    }
    bool hostSetFeature(const uint8_t* buf, size_t len) override {
        features.emplace_back(buf, buf + len);
        return true;
    }
    std::vector<std::vector<uint8_t>> writes, features;
};

}  // namespace

TEST(VirtualBackend, PlugCheckOutExchangeUnplug) {
    auto backendOwned = std::make_unique<VirtualBackend>();
    // Taken before the move, since the controller owns the backend afterwards; it stays valid as
    // long as ctl lives.
    VirtualBackend* backend = backendOwned.get();
    HidController ctl(std::move(backendOwned));
    QSignalSpy changes(&ctl, &HidController::deviceChange);

    auto ep = std::make_shared<EchoEndpoint>();
    backend->plug(ep);
    ASSERT_TRUE(vx::platform::waitUntil([&] { return changes.count() > 0; }, 1000));
    ASSERT_EQ(ctl.devices().size(), 1u);
    HidDevice* dev = ctl.devices()[0];
    EXPECT_EQ(dev->caps().usagePage, 0xFF32);
    EXPECT_EQ(dev->caps().outputReportLength, 64);
    EXPECT_EQ(dev->productName(), u"Echo");

    // Not checked out: no I/O.
    uint8_t report[64] = {4, 0x01};
    EXPECT_FALSE(dev->writeOutput(report, sizeof report));

    // The first predicate picks by product id. The second one below accepts any device and still
    // gets null, so it is the ownership that refuses it.
    HidDevice* got = ctl.checkOutByCallback([](HidDevice& d) { return d.productId() == 0xB013; });
    ASSERT_EQ(got, dev);
    EXPECT_TRUE(dev->checkedOut());
    // A second owner cannot take it.
    EXPECT_EQ(ctl.checkOutByCallback([](HidDevice&) { return true; }), nullptr);

    std::vector<QByteArray> inputs;
    QObject::connect(&ctl, &HidController::deviceData,
                     [&](HidDevice* d, quint8 id, const QByteArray& data) {
                         EXPECT_EQ(d, dev);
                         EXPECT_EQ(id, 4);
                         inputs.push_back(data);
                     });
    size_t written = 0;
    ASSERT_TRUE(dev->writeOutput(report, sizeof report, &written));
    EXPECT_EQ(written, 64u);
    // Input never arrives inside the write call.
    EXPECT_TRUE(inputs.empty());
    ASSERT_TRUE(vx::platform::waitUntil([&] { return inputs.size() == 2; }, 1000));
    EXPECT_EQ(uint8_t(inputs[0][1]), 0x01);
    EXPECT_EQ(uint8_t(inputs[1][1]), 0xFE);

    // A short write is refused like the class driver does.
    EXPECT_FALSE(dev->writeOutput(report, 10));

    uint8_t feat[5] = {0x3F};
    EXPECT_TRUE(dev->getFeature(feat, sizeof feat));
    EXPECT_EQ(feat[1], 0xAA);
    EXPECT_TRUE(dev->setFeature(feat, sizeof feat));
    EXPECT_EQ(ep->features.size(), 1u);

    // Counted before unplugging, so that the check below sees only signals that came after it.
    int before = changes.count();
    backend->unplug(ep.get());
    // Writing has to fail at once, even if the controller notices the loss only during the wait
    // that follows.
    EXPECT_FALSE(dev->writeOutput(report, sizeof report));
    ASSERT_TRUE(vx::platform::waitUntil([&] { return !dev->pluggedIn(); }, 1000));
    EXPECT_GT(changes.count(), before);
    EXPECT_TRUE(ctl.devices().empty());
    ctl.checkIn(dev);  // releases the orphan
}

TEST(VirtualBackend, TraceWritesOneLinePerReport) {
    QTemporaryDir dir;
    std::string path = (dir.path() + "/trace.txt").toStdString();
    // Declared before the controller, so it is destroyed after it; the controller is given only a
    // pointer.
    HidTrace trace(path);
    ASSERT_TRUE(trace.ok());
    auto backendOwned = std::make_unique<VirtualBackend>();
    VirtualBackend* backend = backendOwned.get();
    HidController ctl(std::move(backendOwned));
    // Set before plugging, or the trace would lack its plug line.
    ctl.setTrace(&trace);
    auto ep = std::make_shared<EchoEndpoint>();
    backend->plug(ep);
    ctl.rescan();
    HidDevice* dev = ctl.checkOutByCallback([](HidDevice&) { return true; });
    ASSERT_NE(dev, nullptr);
    int n = 0;
    QObject::connect(&ctl, &HidController::deviceData, [&](auto...) { ++n; });
    uint8_t report[64] = {4, 0x07, 0xBE};
    ASSERT_TRUE(dev->writeOutput(report, sizeof report));
    ASSERT_TRUE(vx::platform::waitUntil([&] { return n == 2; }, 1000));

    // The trace is still open here, so its lines must already have reached the file.
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);  // plug, out, in, in
    EXPECT_TRUE(lines[0].endsWith("virtual:0 plug"));
    EXPECT_TRUE(lines[1].contains(" virtual:0 out 04 07 be 00")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(" in 04 07 be"));
    EXPECT_TRUE(lines[3].contains(" in 04 f8 be"));
}

TEST(Wait, WakesOnEventNotOnTick) {
    bool flag = false;
    QTimer::singleShot(1, [&] { flag = true; });
    int64_t start = vx::platform::monotonicMicros();
    // The timer fires only if waitUntil runs the event loop. The limit is 5000 ms and the bound
    // below 2 s, in microseconds.
    EXPECT_TRUE(vx::platform::waitUntil([&] { return flag; }, 5000));
    // Generous bound: only checks that the wait did not run to its limit.
    EXPECT_LT(vx::platform::monotonicMicros() - start, 2'000'000);
    EXPECT_FALSE(vx::platform::waitUntil([] { return false; }, 5));
}
