// The emulator framework: timing model, ordering, fault injection, plug and
// re-enumeration, state files. A small echo firmware stands in for a device.
#include "emulator/emulated_device.h"
#include "emulator/identities.h"
#include "platform/report_descriptor.h"
#include "tests/emulator/host.h"

#include <gtest/gtest.h>

using namespace vx::emu;
using namespace vx::emu::test;
using vx::hid::HidDevice;

namespace {

// Answers every output report with its code and a running sequence number,
// and lets a test send reports of its own.
class EchoInterface : public EmulatedInterface {
public:
    EchoInterface() {
        setIdentity(veltraxIdentity(kMouseProductId, u"Echo", u"E1"));
        setReportDescriptor(mouseVendorDescriptor());
        setString(5, u"five");
    }
    // Report id 4, then the code and one value byte; codesFrom() picks those two out again on the
    // host side.
    void push(uint8_t code, uint8_t value) {
        std::vector<uint8_t> r(64, 0);
        r[0] = 4; r[1] = code; r[2] = value;
        sendReport(std::move(r));
    }
    std::vector<std::vector<uint8_t>> handled;   // as the firmware saw them
    // Stays 0 as long as no report reaches the firmware while the test is still inside its write
    // call.
    int handledDuringWrite = 0;
    bool inWrite = false;

protected:
    // The report is stored before the answer is made, so the sequence numbers start at 1 and equal
    // the size of `handled`.
    void onOutputReport(const std::vector<uint8_t>& r) override {
        handled.push_back(r);
        if (inWrite) ++handledDuringWrite;
        push(r[1], uint8_t(handled.size()));
    }
    // The answer is 36 bytes with byte 0 left for the report id, and byte i holds i. A caller who
    // gets the payload without the id therefore finds 1 at index 0 and 35 at index 34.
    bool onGetFeature(uint8_t id, std::vector<uint8_t>& report) override {
        if (id != 0x20) return false;
        report.assign(36, 0);
        for (size_t i = 1; i < 36; ++i) report[i] = uint8_t(i);
        return true;
    }
    bool onSetFeature(const std::vector<uint8_t>& report) override { return report[0] == 0x3F; }
};

class EchoDevice : public EmulatedDevice {
public:
    EchoDevice() : EmulatedDevice("echo"), iface(std::make_shared<EchoInterface>()) {
        addInterface(iface);
        setVersion(0x0042);
        setTiming(TimingModel::instant());
    }
    // The call has to be made here: once the base destructor runs, `memory` is gone and
    // saveMemory() no longer reaches this class.
    ~EchoDevice() override { finalSave(); }
    std::shared_ptr<EchoInterface> iface;
    std::vector<uint8_t> memory{1, 2, 3};
    int plugs = 0, unplugs = 0;
    void change(std::vector<uint8_t> m) { memory = std::move(m); memoryCommitted(); }

protected:
    void onPlugged() override { ++plugs; }
    void onUnplugged() override { ++unplugs; }
    uint16_t stateTag() const override { return 0x1234; }
    std::vector<uint8_t> saveMemory() const override { return memory; }
    bool restoreMemory(const std::vector<uint8_t>& blob) override {
        memory = blob;
        return true;
    }
};

class FrameworkTest : public ::testing::Test {
protected:
    // open() runs the event loop until the controller has listed the device, so the tests start
    // with a claimed `dev_` and one plug already counted.
    void SetUp() override {
        echo_.plug(host_.backend());
        dev_ = host_.open(0xFF32);
        ASSERT_NE(dev_, nullptr);
    }
    bool send(uint8_t code) { return host_.write(dev_, Host::command(4, code)); }
    // Reads bytes 1 and 2 without a length check, which the 64-byte echo reports allow. `from` is
    // the input count noted before the action under test, so older answers stay out.
    std::vector<std::pair<uint8_t, uint8_t>> codesFrom(size_t from) const {
        std::vector<std::pair<uint8_t, uint8_t>> out;
        for (size_t i = from; i < host_.inputs().size(); ++i)
            out.push_back({host_.inputs()[i].bytes[1], host_.inputs()[i].bytes[2]});
        return out;
    }
    // Declared before `echo_` so that the device is destroyed first, while the back end it was
    // plugged into still exists.
    Host host_;
    EchoDevice echo_;
    HidDevice* dev_ = nullptr;
};

TEST_F(FrameworkTest, NothingIsHandledOrDeliveredInsideTheHostsCall) {
    // Latency 0 is included because even then the handling must wait for the event loop and not
    // run inside the write.
    for (int64_t latency : {0, 2000}) {
        echo_.setTiming({latency, latency, false});
        size_t before = host_.inputs().size(), handled = echo_.iface->handled.size();
        echo_.iface->inWrite = true;
        ASSERT_TRUE(send(0x31));
        echo_.iface->inWrite = false;
        EXPECT_EQ(echo_.iface->handledDuringWrite, 0);
        EXPECT_EQ(echo_.iface->handled.size(), handled);
        EXPECT_EQ(host_.inputs().size(), before);
        // Both rounds use code 0x31; `before` keeps the second one from accepting the answer of
        // the first.
        EXPECT_TRUE(host_.waitInput(dev_, 0x31, before)) << latency;
    }
}

TEST_F(FrameworkTest, ReportsKeepTheirOrderInBothDirections) {
    for (int64_t latency : {0, 1000}) {
        echo_.setTiming({latency, latency, false});
        size_t from = host_.inputs().size();
        for (uint8_t c = 0x40; c < 0x48; ++c) ASSERT_TRUE(send(c));
        // Waiting for the last code is enough: if order holds, the seven before it have arrived by
        // then, and the size check would show a gap.
        ASSERT_TRUE(host_.waitInput(dev_, 0x47, from));
        auto got = codesFrom(from);
        ASSERT_EQ(got.size(), 8u);
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(got[i].first, 0x40 + i) << latency;
    }
}

TEST_F(FrameworkTest, AShorterLatencyNeverOvertakesAnEarlierReport) {
    size_t from = host_.inputs().size();
    // The first report goes out under a latency of 30000 and the second under 0. By their own
    // times the second would arrive first; it must be held behind the first.
    echo_.setTiming({0, 30000, false});
    echo_.iface->push(0x51, 0);
    echo_.setTiming({0, 0, false});
    echo_.iface->push(0x52, 0);
    ASSERT_TRUE(host_.waitInput(dev_, 0x52, from));
    auto got = codesFrom(from);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 0x51);
    EXPECT_EQ(got[1].first, 0x52);
}

TEST_F(FrameworkTest, DroppedAnswerIsLostAndTheNextOneStillComes) {
    // The number counts answers from this call on, so the one for 0x62 is lost. The test waits for
    // 0x63, as waiting for the dropped code would just time out.
    echo_.iface->dropInput(2);
    size_t from = host_.inputs().size();
    for (uint8_t c : {0x61, 0x62, 0x63}) ASSERT_TRUE(send(c));
    ASSERT_TRUE(host_.waitInput(dev_, 0x63, from));
    auto got = codesFrom(from);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 0x61);
    EXPECT_EQ(got[1].first, 0x63);
    EXPECT_EQ(echo_.iface->counters().inputsDropped, 1);
    EXPECT_EQ(echo_.iface->handled.size(), 3u);   // the firmware saw all three
}

TEST_F(FrameworkTest, CorruptedAnswerNoLongerCarriesItsCode) {
    // With no function given, the code byte is inverted; with one, the function edits the report
    // itself. The third answer is left alone to give the test a code it can wait for.
    echo_.iface->corruptInput(1);
    echo_.iface->corruptInput(2, [](std::vector<uint8_t>& r) { r[2] = 0xEE; });
    size_t from = host_.inputs().size();
    ASSERT_TRUE(send(0x71));
    ASSERT_TRUE(send(0x72));
    ASSERT_TRUE(send(0x73));
    ASSERT_TRUE(host_.waitInput(dev_, 0x73, from));
    auto got = codesFrom(from);
    ASSERT_EQ(got.size(), 3u);
    // `~` works on an int and gives a negative value; the cast brings it back to the byte on the
    // wire, 0x8E.
    EXPECT_EQ(got[0].first, uint8_t(~0x71));
    EXPECT_EQ(got[1], (std::pair<uint8_t, uint8_t>{0x72, 0xEE}));
    EXPECT_EQ(got[2].first, 0x73);
    EXPECT_EQ(echo_.iface->counters().inputsCorrupted, 2);
}

TEST_F(FrameworkTest, DelayedAnswerHoldsBackTheOnesAfterIt) {
    // The second answer has no delay of its own, yet it must not pass the first.
    echo_.iface->delayInput(1, 20000);
    size_t from = host_.inputs().size();
    ASSERT_TRUE(send(0x81));
    ASSERT_TRUE(send(0x82));
    ASSERT_TRUE(host_.waitInput(dev_, 0x82, from));
    auto got = codesFrom(from);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 0x81);
    EXPECT_EQ(got[1].first, 0x82);
}

TEST_F(FrameworkTest, RefusedWriteAndFeatureCallsFailOnlyOnce) {
    echo_.iface->refuseWrite(2);
    EXPECT_TRUE(send(0x11));
    EXPECT_FALSE(send(0x12));
    EXPECT_TRUE(send(0x13));
    // Of the three writes the second was refused. `writes` counts the two accepted ones, and the
    // refused one appears only in its own counter.
    EXPECT_EQ(echo_.iface->counters().writes, 2);
    EXPECT_EQ(echo_.iface->counters().writesRefused, 1);

    // Applies to the next feature call alone, so the same request succeeds when it is repeated.
    echo_.iface->refuseFeature(1);
    EXPECT_FALSE(host_.getFeature(dev_, 0x20, 35));
    auto f = host_.getFeature(dev_, 0x20, 35);
    ASSERT_TRUE(f);
    EXPECT_EQ((*f)[0], 1);
    EXPECT_EQ((*f)[34], 35);
    EXPECT_TRUE(host_.setFeature(dev_, 0x3F, {1, 2, 3, 4}));
    EXPECT_FALSE(host_.setFeature(dev_, 0x21, {1}));   // the firmware stalls it
}

TEST_F(FrameworkTest, FeatureAnswersFitTheCallersLength) {
    // The firmware has 35 payload bytes. A caller asking for 10 gets the first 10, and one asking
    // for 40 gets all 35 followed by zeros.
    auto shorter = host_.getFeature(dev_, 0x20, 10);
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->size(), 10u);
    EXPECT_EQ((*shorter)[9], 10);
    auto longer = host_.getFeature(dev_, 0x20, 40);
    ASSERT_TRUE(longer);
    EXPECT_EQ((*longer)[34], 35);
    EXPECT_EQ((*longer)[35], 0);
}

TEST_F(FrameworkTest, UnplugAfterNReportsCountsBothDirections) {
    // Reports: write 1, answer 1, write 2, answer 2, write 3 → gone.
    echo_.iface->unplugAfterReports(5);
    // Waiting for each answer before the next write fixes the order of counting. Sent in one go,
    // the three writes could be counted before the answers.
    size_t from = host_.inputs().size();
    ASSERT_TRUE(send(0x91));
    ASSERT_TRUE(host_.waitInput(dev_, 0x91, from));
    ASSERT_TRUE(send(0x92));
    ASSERT_TRUE(host_.waitInput(dev_, 0x92, from));
    ASSERT_TRUE(send(0x93));       // accepted, then the device drops off
    EXPECT_FALSE(echo_.plugged());
    EXPECT_EQ(echo_.unplugs, 1);
    // Nothing is expected here, so the wait is cut to 100 ms; with the default the test would sit
    // out two seconds.
    EXPECT_FALSE(host_.waitInput(dev_, 0x93, from, 100));
    EXPECT_EQ(echo_.iface->handled.size(), 2u);   // the third never reached the firmware
    ASSERT_TRUE(Host::waitUntil([&] { return host_.controller().devices().empty(); }));
    // The old pointer is still used after the device has left the list: it reports itself
    // unplugged and refuses writes.
    EXPECT_FALSE(dev_->pluggedIn());
    EXPECT_FALSE(send(0x94));
    EXPECT_TRUE(host_.controller().devices().empty());
}

TEST_F(FrameworkTest, UnplugAfterAnAnswerStillDeliversThatAnswer) {
    // The write is report 1 and its answer report 2, so the limit is reached by the answer, which
    // must arrive before the device goes.
    echo_.iface->unplugAfterReports(2);
    size_t from = host_.inputs().size();
    ASSERT_TRUE(send(0xA1));
    EXPECT_TRUE(host_.waitInput(dev_, 0xA1, from));
    EXPECT_FALSE(echo_.plugged());
}

TEST_F(FrameworkTest, UnplugDiscardsReportsInFlight) {
    // With instant timing the report might already be handled; 5000 keeps it in flight until
    // unplug() is called.
    echo_.setTiming({5000, 5000, false});
    size_t from = host_.inputs().size();
    ASSERT_TRUE(send(0xB1));
    EXPECT_GT(echo_.iface->reportsInFlight(), 0u);
    echo_.unplug();
    EXPECT_EQ(echo_.iface->reportsInFlight(), 0u);
    // Plugging in again shows that the discarded report is not taken up later: the firmware has
    // still handled nothing.
    echo_.plug(host_.backend());
    EXPECT_FALSE(host_.waitInput(dev_, 0xB1, from, 100));
    EXPECT_TRUE(echo_.iface->handled.empty());
}

TEST_F(FrameworkTest, EveryPlugIsANewEnumeration) {
    uint32_t first = echo_.busNumber();
    EXPECT_EQ(dev_->info().busNumber, first);
    EXPECT_EQ(dev_->versionNumber(), 0x0042);
    // The version is changed before the device comes back, and the host finds it on the new
    // HidDevice.
    echo_.setVersion(0x0043);
    echo_.reenumerate();
    ASSERT_TRUE(Host::waitUntil([&] {
        const auto list = host_.controller().devices();
        return list.size() == 1 && list[0]->info().busNumber != first;
    }));
    // Two plugs, because SetUp() made the first one.
    EXPECT_EQ(echo_.plugs, 2);
    EXPECT_EQ(echo_.unplugs, 1);
    EXPECT_FALSE(dev_->pluggedIn());
    auto list = host_.controller().devices();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0], dev_);
    EXPECT_NE(list[0]->info().busNumber, first);
    EXPECT_EQ(list[0]->versionNumber(), 0x0043);
    EXPECT_EQ(list[0]->info().interfaceNumber, 0);
}

TEST_F(FrameworkTest, StringsAreServedAndObserved) {
    std::vector<int> asked;
    // The observer also hears of index 6, for which there is no string, so failed requests can be
    // seen too.
    echo_.iface->setStringObserver([&](int i) { asked.push_back(i); });
    std::u16string s;
    EXPECT_TRUE(dev_->indexedString(5, s));
    EXPECT_EQ(s, u"five");
    EXPECT_FALSE(dev_->indexedString(6, s));
    EXPECT_EQ(asked, (std::vector<int>{5, 6}));
}

TEST_F(FrameworkTest, InterfacesCanBeReplacedOnlyWhileUnplugged) {
    auto other = std::make_shared<EchoInterface>();
    // Refused while plugged in, and the call says so by returning false; after unplug() the same
    // kind of call succeeds and the host then lists both interfaces.
    EXPECT_FALSE(echo_.setInterfaces({other}));
    echo_.unplug();
    EXPECT_TRUE(echo_.setInterfaces({other, std::make_shared<EchoInterface>()}));
    echo_.plug(host_.backend());
    EXPECT_TRUE(Host::waitUntil([&] { return host_.controller().devices().size() == 2u; }));
}

TEST(StateFile, RoundTripAndRejections) {
    std::vector<uint8_t> blob{9, 8, 7, 6, 5};
    auto file = encodeStateFile(0xB013, blob);
    std::vector<uint8_t> out;
    ASSERT_TRUE(decodeStateFile(file, 0xB013, &out));
    EXPECT_EQ(out, blob);
    // The tag stored with the blob has to match the one asked for, so a sound file of another
    // device is turned down as well.
    EXPECT_FALSE(decodeStateFile(file, 0xB016, &out));          // another device
    auto truncated = file;
    truncated.pop_back();
    EXPECT_FALSE(decodeStateFile(truncated, 0xB013, &out));
    auto flipped = file;
    // One flipped bit is enough to have the file rejected, as is one missing byte or an empty
    // file.
    flipped[15] ^= 1;
    EXPECT_FALSE(decodeStateFile(flipped, 0xB013, &out));
    EXPECT_FALSE(decodeStateFile({}, 0xB013, &out));
}

TEST(ReportDescriptors, ParseToTheDeclaredReports) {
    struct Case {
        std::vector<uint8_t> d;
        uint16_t page, usage, in, out, feature;
    };
    // The lengths include the report id byte: 36 is the id plus the 35 bytes of feature 0x20, and
    // 1515 the id plus 1514 bytes of the keyboard's colour feature. 0 means the descriptor
    // declares no report of that direction.
    for (const auto& c : {Case{mouseVendorDescriptor(), 0xFF32, 0xFF32, 64, 64, 36},
                          Case{mousePointerDescriptor(), 0x01, 0x02, 7, 0, 0},
                          Case{keyboardVendorDescriptor(), 0xFF19, 0xFF19, 64, 64, 1515},
                          Case{keyboardBootDescriptor(), 0x01, 0x06, 9, 2, 0}}) {
        auto caps = vx::hid::parseReportDescriptor(c.d.data(), c.d.size());
        EXPECT_TRUE(caps.valid);
        EXPECT_EQ(caps.usagePage, c.page);
        EXPECT_EQ(caps.usage, c.usage);
        EXPECT_EQ(caps.inputReportLength, c.in);
        EXPECT_EQ(caps.outputReportLength, c.out);
        EXPECT_EQ(caps.featureReportLength, c.feature);
    }
}

}  // namespace
