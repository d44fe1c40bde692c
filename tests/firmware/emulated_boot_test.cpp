// The emulated boot side on its own: raw reports written by the test, no
// host protocol code, so a misreading on either side shows up here.
#include "harness.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>

using fwtest::Bench;

namespace {

// Pairs a checked-out device with the input reports it sends. The signal handler captures `this`,
// so an instance must stay where it was built and be gone before its bench.
struct RawIo {
    Bench& bench;
    vx::hid::HidDevice* dev = nullptr;
    std::vector<QByteArray> inputs;
    QMetaObject::Connection conn;

    RawIo(Bench& b, const std::function<bool(vx::hid::HidDevice&)>& match) : bench(b) {
        dev = b.controller->checkOutByCallback(match);
        // Connected without a context object, so nothing ends the connection with this struct; the
        // destructor has to use the stored handle.
        conn = QObject::connect(b.controller.get(), &vx::hid::HidController::deviceData,
                                [this](vx::hid::HidDevice* d, quint8, const QByteArray& data) {
                                    // The controller's signal carries the sending device, so
                                    // reports from other interfaces are dropped here.
                                    if (d == dev) inputs.push_back(data);
                                });
    }
    ~RawIo() {
        QObject::disconnect(conn);
        if (dev) bench.controller->checkIn(dev);
    }
    // Writes and waits for one answer (none within 200 ms: empty).
    QByteArray exchange(std::vector<uint8_t> report) {
        // Cleared before the write: a leftover report would pass for the answer, and clearing
        // afterwards could discard the answer itself.
        inputs.clear();
        EXPECT_TRUE(dev->writeOutput(report.data(), report.size()));
        vx::platform::waitUntil([&] { return !inputs.empty(); }, 200);
        return inputs.empty() ? QByteArray() : inputs.front();
    }
};

// Builds a 64-byte report with the address low byte first and the data from byte 6. Byte 63 holds
// the checksum, so data may be at most 57 bytes long.
std::vector<uint8_t> request(uint8_t cmd, uint16_t address, std::vector<uint8_t> data = {}, bool seal = true,
                             uint8_t param = 0) {
    std::vector<uint8_t> r(64, 0);
    r[0] = 5;
    r[1] = cmd;
    r[2] = param;
    r[3] = uint8_t(address);
    r[4] = uint8_t(address >> 8);
    r[5] = uint8_t(data.size());
    std::copy(data.begin(), data.end(), r.begin() + 6);
    uint8_t s = 0;
    // The checksum is the low byte of the sum of bytes 0 to 62. For request(0x80, 0) that is 5 +
    // 0x80 = 0x85; with `seal` false, 0x86 is sent instead.
    for (int i = 0; i < 63; ++i) s = uint8_t(s + r[i]);
    r[63] = seal ? s : uint8_t(s + 1);
    return r;
}

// Sends the nine words in order, each as an 8-byte feature report led by 5, and gives up at the
// first one the device refuses.
bool handshake(vx::hid::HidDevice* dev) {
    const uint8_t words[9][7] = {
        {0x48, 0x56, 0x42, 0x4C, 0x01, 0x00, 0x5A}, {0x11, 0x9E, 0x27, 0xC4, 0x5B, 0x03, 0xE8},
        {0x22, 0x4D, 0xB1, 0x70, 0x9A, 0x16, 0x3F}, {0x33, 0xF2, 0x68, 0x0D, 0xC7, 0x81, 0x54},
        {0x44, 0x1B, 0xD5, 0xA3, 0x2E, 0x69, 0xB0}, {0x55, 0x87, 0x3C, 0xE1, 0x46, 0xFA, 0x0B},
        {0x66, 0xD0, 0x92, 0x5F, 0x38, 0x24, 0xCD}, {0x77, 0x39, 0x7A, 0x86, 0xF1, 0xBE, 0x62},
        {0x88, 0x64, 0x0F, 0x2B, 0xDD, 0x57, 0x91}};
    for (const auto& w : words) {
        uint8_t f[8] = {5};
        std::memcpy(f + 1, w, 7);
        if (!dev->setFeature(f, 8)) return false;
    }
    return true;
}

// The cast keeps status 255 apart from the -1 that stands for a missing answer or one of the wrong
// size.
int status(const QByteArray& a) { return a.size() == 64 ? uint8_t(a[2]) : -1; }

// One continuous session: the requests depend on the handshake, the Init and the flash contents
// left by earlier lines, so their order matters.
TEST(EmulatedBootLoader, AnswersAsDescribed) {
    Bench bench;
    bench.addKeyboard(0x0215);
    RawIo io(bench, [](vx::hid::HidDevice& d) { return d.caps().usagePage == 0x01FF; });
    ASSERT_NE(io.dev, nullptr);
    std::u16string name;
    ASSERT_TRUE(io.dev->indexedString(10, name));
    EXPECT_EQ(name, u"Brisca(Fennic)-Halvard");

    EXPECT_EQ(status(io.exchange(request(0x80, 0))), 2);       // no handshake yet
    uint8_t wrong[8] = {5, 1, 2, 3, 4, 5, 6, 7};
    // A refused word does no lasting harm: the full handshake right after it must still succeed.
    EXPECT_FALSE(io.dev->setFeature(wrong, 8));
    ASSERT_TRUE(handshake(io.dev));
    EXPECT_EQ(status(io.exchange(request(0x81, 0x8000))), 2);  // before Init
    QByteArray init = io.exchange(request(0x80, 0));
    ASSERT_EQ(status(init), 0);
    uint8_t sum = 0;
    // Answers are sealed by the same rule as requests, the low byte of the sum of the first 63
    // bytes.
    for (int i = 0; i < 63; ++i) sum = uint8_t(sum + uint8_t(init[i]));
    EXPECT_EQ(uint8_t(init[63]), sum);

    EXPECT_EQ(status(io.exchange(request(0x81, 0x8000, {}, false))), 1);   // bad checksum
    EXPECT_TRUE(io.exchange(request(0xFF, 0x8000, {}, false)).isEmpty());  // fillers get nothing
    EXPECT_EQ(status(io.exchange(request(0x81, 0x7000))), 4);              // the boot loader's own range
    EXPECT_EQ(status(io.exchange(request(0x81, 0x8100))), 4);              // not a block start
    EXPECT_EQ(status(io.exchange(request(0x42, 0))), 255);
    EXPECT_EQ(status(io.exchange(request(0x81, 0x9000))), 0);

    // The answer repeats the address low byte first, then the count, then the data from byte 6.
    QByteArray w = io.exchange(request(0x82, 0x9000, {0x12, 0x34}));
    ASSERT_EQ(status(w), 0);
    EXPECT_EQ(uint8_t(w[3]), 0x00);
    EXPECT_EQ(uint8_t(w[4]), 0x90);
    EXPECT_EQ(uint8_t(w[5]), 2);
    EXPECT_EQ(uint8_t(w[6]), 0x12);
    // Programming only clears bits: a second write over it echoes the AND.
    EXPECT_EQ(uint8_t(io.exchange(request(0x82, 0x9000, {0xF0}))[6]), 0x10);
    // Byte one is now 0x12 & 0xF0 = 0x10; the one-byte write left 0x34 beside it alone.
    EXPECT_EQ(status(io.exchange(request(0x83, 0x9000, {0x10, 0x34}))), 0);
    // Only the second byte differs, and the answer shows what the flash holds there: index 7 is
    // data byte 1, still 0x34 rather than the 0x35 sent.
    QByteArray r = io.exchange(request(0x83, 0x9000, {0x10, 0x35}));
    EXPECT_EQ(status(r), 3);
    EXPECT_EQ(uint8_t(r[7]), 0x34);
    // The first byte fits at 0xEFFF but the second would land on 0xF000, so the whole request is
    // refused.
    EXPECT_EQ(status(io.exchange(request(0x82, 0xEFFF, {1, 2}))), 4);   // runs past the region

    EXPECT_EQ(status(io.exchange(request(0x84, 0, {}, true, 49))), 1);  // End needs 50
    // Read before End, because the restart replaces the address it is compared with.
    const uint32_t bus = io.dev->info().busNumber;
    EXPECT_EQ(status(io.exchange(request(0x84, 0, {}, true, 50))), 0);
    // The keyboard leaves and comes back on a new address; the broken
    // application reports version 0.
    vx::platform::waitUntil([&] { return !io.dev->pluggedIn(); }, 2000);
    EXPECT_FALSE(io.dev->pluggedIn());
    ASSERT_TRUE(bench.waitListed(*bench.keyboard));
    bool back = false;
    for (auto* d : bench.controller->devices()) {
        // Other interfaces are passed over; `back` keeps the test from succeeding when no boot
        // interface is listed at all.
        if (d->caps().usagePage != 0x01FF) continue;
        back = true;
        EXPECT_NE(d->info().busNumber, bus);
        EXPECT_EQ(d->versionNumber(), 0);
    }
    EXPECT_TRUE(back);
}

// Builds the mouse's 37-byte report. Byte 0 stays zero and the data starts at byte 5, which leaves
// room for at most 32 bytes; there is no checksum.
std::vector<uint8_t> bootReport(uint8_t cmd, uint8_t p1, uint8_t p2, std::vector<uint8_t> data) {
    std::vector<uint8_t> r(37, 0);
    r[1] = cmd;
    r[2] = p1;
    r[3] = p2;
    r[4] = uint8_t(data.size());
    std::copy(data.begin(), data.end(), r.begin() + 5);
    return r;
}

TEST(EmulatedMouseBoot, SwitchAndFlashRules) {
    Bench bench;
    bench.addMouse(0x0005);
    vx::hid::HidDevice* pointer = nullptr;
    for (auto* d : bench.controller->devices())
        if (d->caps().usagePage == 1) pointer = d;
    ASSERT_NE(pointer, nullptr);
    std::u16string s;
    // A wrong order is no request.
    for (int i : {0xE7, 0xB3, 0x5C}) pointer->indexedString(i, s);
    EXPECT_EQ(bench.mouseSide->switches(), 0);   // counted as the strings are read
    // The same three indexes with the last two swapped. The failed attempt above must not spoil
    // this one.
    for (int i : {0xE7, 0x5C, 0xB3}) pointer->indexedString(i, s);
    ASSERT_TRUE(Bench::waitUntil([&] { return bench.mouseSide->inBootMode(); }));
    // Boot mode alone is not enough: the controller must list the new device before RawIo can
    // check it out.
    ASSERT_TRUE(bench.waitListed(*bench.mouse));

    RawIo io(bench, [](vx::hid::HidDevice& d) { return d.vendorId() == 0x062A && d.productId() == 0x32AB; });
    ASSERT_NE(io.dev, nullptr);
    EXPECT_EQ(io.dev->caps().usagePage, 0xFF32);
    EXPECT_EQ(io.dev->caps().inputReportLength, 37);
    EXPECT_EQ(io.dev->versionNumber(), 0x0100);

    // Sends a 16-bit register value low byte first, so 0x0753 travels as 0x53, 0x07.
    auto reg = [&](uint8_t r, uint16_t v) {
        return io.exchange(bootReport(0xF0, r, 0x18, {uint8_t(v), uint8_t(v >> 8)}));
    };
    std::vector<uint8_t> zeros(32, 0x00);
    // Locked: nothing is erased or programmed, but everything is answered.
    EXPECT_EQ(reg(0xCC, 0x0753).size(), 37);
    // The page is offset by 0x40: 0xC0 + 0x40 = 0x100, shifted to 0x10000 and cut to 16 bits, so
    // the register receives 0x0000.
    reg(0xC8, uint16_t((0xC0 + 0x40) << 8 | 0x00));      // 0xC000
    EXPECT_EQ(io.exchange(bootReport(0xEF, 0, 0, {})).size(), 37);
    EXPECT_EQ(bench.mouseSide->erasedBlocks(), 0);
    // From here on erasing depends on the timing alone: refused with 0x01E0, carried out once
    // 0x0753 is set again.
    reg(0xCE, 0x5AA5);
    reg(0xCC, 0x01E0);                                   // programming timing: no erase
    io.exchange(bootReport(0xEF, 0, 0, {}));
    EXPECT_EQ(bench.mouseSide->erasedBlocks(), 0);
    reg(0xCC, 0x0753);
    io.exchange(bootReport(0xEF, 0, 0, {}));
    EXPECT_EQ(bench.mouseSide->erasedBlocks(), 1);
    io.exchange(bootReport(0xF0, 0xCA, 0x18, zeros));    // erase timing: no programming
    EXPECT_EQ(bench.mouseSide->programmedSteps(), 0);
    // The timing is the only change between the refused programming step and the accepted one. The
    // address set while locked still applies.
    reg(0xCC, 0x01E0);
    io.exchange(bootReport(0xF0, 0xCA, 0x18, zeros));
    EXPECT_EQ(bench.mouseSide->programmedSteps(), 1);
    // Here the address is split over the two parameters, low byte first: 0x00, 0xC0 is 0xC000.
    QByteArray read = io.exchange(bootReport(0xF1, 0x00, 0xC0, std::vector<uint8_t>(32, 0)));
    ASSERT_EQ(read.size(), 37);
    EXPECT_EQ(uint8_t(read[5]), 0x00);                    // programmed
    // 0xC020 is 32 bytes on, the first byte after the programmed step, so it must still be erased.
    read = io.exchange(bootReport(0xF1, 0x20, 0xC0, std::vector<uint8_t>(32, 0)));
    EXPECT_EQ(uint8_t(read[5]), 0xFF);                    // erased
    EXPECT_FALSE(bench.mouseSide->applicationValid());

    // 0xBB is answered; an invalid application brings the boot device back.
    EXPECT_EQ(io.exchange(bootReport(0xBB, 0, 0, {})).size(), 37);
    // Waiting for the old device to leave comes first; otherwise the next wait could be met by a
    // mouse that has not restarted yet.
    vx::platform::waitUntil([&] { return !io.dev->pluggedIn(); }, 2000);
    vx::platform::waitUntil([&] { return bench.mouse->plugged(); }, 2000);
    EXPECT_TRUE(bench.mouseSide->inBootMode());
}

}  // namespace
