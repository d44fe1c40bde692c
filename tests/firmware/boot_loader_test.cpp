/*
 * Drives the keyboard firmware download against an emulated keyboard and checks both ends: what
 * the loader returns and which commands, bytes and restarts the emulator saw. Whole runs go
 * through runKeyboardDownload, whose progress shows as row numbers; other tests call the steps
 * themselves, in the order acquire, bootInit, bootErase, bootWrite, bootVerify. Single exchanges
 * are tested through send, with replies altered or writes refused at the emulated interface. At
 * the end the keyboard is unplugged at many points of the download, and a second run has to
 * complete it.
 */
#include "harness.h"

#include "firmware/boot_loader.h"
#include "firmware/data/fw_data.h"
#include "firmware/firmware_update.h"
#include "firmware/image_layout.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vx::firmware;
using fwtest::Bench;

namespace {

constexpr uint16_t kOldVersion = 0x0215;

bool regionEquals(const std::vector<uint8_t>& flash, const ImageBytes& image) {
    return std::memcmp(flash.data() + 0x8000, image.data() + 0x8000, 0x7000) == 0;
}

// Keeps the last range and position. updates counts only setPosition and advance, so it tells how
// many steps were reported; setRange and finish leave it alone.
struct RecordingProgress : BootProgress {
    int min = -1, max = -1, value = 0, updates = 0;
    void setRange(int a, int b, int v) override { min = a; max = b; value = v; }
    void setPosition(int v) override { value = v; ++updates; }
    void advance(int s) override { value += s; ++updates; }
    void finish() override { value = max; }
};

class KeyboardDownload : public ::testing::Test {
protected:
    void SetUp() override {
        bench_.addKeyboard(kOldVersion);
        keyboardHid_ = bench_.bindKeyboardVendor();
        ASSERT_NE(keyboardHid_, nullptr);
        image_ = fwtest::keyboardImage();
        loader_ = std::make_unique<BootLoader>(*bench_.controller, BootFlavor::Configurator);
        loader_->setRestartWaitMs(3000);
        loader_->setProgress(&progress_);
        hooks_.showStateRow = [this](int row) { rows_.push_back(row); };
    }
    // progress_ is declared after loader_ and would be destroyed before it, while the loader was
    // given a pointer to it. Resetting here ends the loader while the progress object still
    // exists.
    void TearDown() override { loader_.reset(); }

    Bench bench_;
    vx::hid::HidDevice* keyboardHid_ = nullptr;
    std::unique_ptr<ImageBytes> image_;
    std::unique_ptr<BootLoader> loader_;
    RecordingProgress progress_;
    KeyboardDownloadHooks hooks_;
    std::vector<int> rows_;
};

TEST_F(KeyboardDownload, FullDownloadWritesVerifiesAndRestarts) {
    const uint32_t busBefore = keyboardHid_->info().busNumber;
    auto outcome = runKeyboardDownload(*loader_, keyboardHid_, *image_, hooks_);
    EXPECT_EQ(outcome, DownloadOutcome::Success);
    // Even rows mark the stages: 222 handshake and Init, 224 erase and write, 226 verify, 228 End,
    // 230 done. A failed stage shows the odd number after its own.
    EXPECT_EQ(rows_, (std::vector<int>{222, 224, 226, 228, 230}));

    auto& side = *bench_.keyboardSide;
    EXPECT_TRUE(regionEquals(side.flash(), *image_));
    EXPECT_EQ(side.commandCount(0x80), 1);
    // The region has 0x7000 = 28672 bytes. Erasing by 4096 takes 7 commands; writing 57 at a time
    // takes 503 full chunks (28671 bytes) and one chunk of a single byte, 504 in all.
    EXPECT_EQ(side.commandCount(0x81), 7);
    EXPECT_EQ(side.commandCount(0x82), 504);
    EXPECT_EQ(side.commandCount(0x83), 40 + 504);   // calibration + verify
    EXPECT_EQ(side.restarts(), 1);
    EXPECT_EQ(progress_.max, 0x7000);
    EXPECT_EQ(progress_.value, 0x7000);

    // The keyboard came back on a new address with the new version.
    ASSERT_TRUE(bench_.waitListed(*bench_.keyboard));
    bool found = false;
    for (auto* d : bench_.controller->devices()) {
        if (d->productId() != 0xB016) continue;
        found = true;
        EXPECT_NE(d->info().busNumber, busBefore);
        EXPECT_EQ(d->versionNumber(), vx::fwdata::kKeyboardImageVersion);
    }
    EXPECT_TRUE(found);
}

TEST_F(KeyboardDownload, WritesAre57BytesWithOneByteLast) {
    ASSERT_NE(loader_->acquire({}), nullptr);
    ASSERT_EQ(loader_->bootInit(true), 0);
    ASSERT_TRUE(loader_->bootErase(kKeyboardRegion));
    auto* iface = bench_.keyboardSide->interface();
    iface->clearReceived();
    ASSERT_TRUE(loader_->bootWrite(kKeyboardRegion, *image_));
    std::vector<std::pair<int, int>> writes;   // address, length
    // Fillers carry 0xFF in byte 1 and so are skipped. In a write request bytes 3 and 4 are the
    // address, low byte first, and byte 5 is the length.
    for (const auto& t : iface->received())
        if (t.bytes.size() == 64 && t.bytes[1] == 0x82) writes.emplace_back(t.bytes[3] | t.bytes[4] << 8, t.bytes[5]);
    ASSERT_EQ(writes.size(), 504u);
    EXPECT_EQ(writes.front(), std::make_pair(0x8000, 57));
    // 502 × 57 = 28614, so this chunk starts at 0xEFC6 and ends at 0xEFFE, leaving just 0xEFFF for
    // the last.
    EXPECT_EQ(writes[502], std::make_pair(0x8000 + 502 * 57, 57));
    EXPECT_EQ(writes.back(), std::make_pair(0xEFFF, 1));
}

TEST_F(KeyboardDownload, RefusedHandshakeFailsEveryAttemptWithoutRestart) {
    // Each attempt sends the opening report (taken) and the first word
    // (refused): feature calls 2, 4, ... are refused.
    for (int call = 2; call <= 20; call += 2) bench_.keyboardSide->interface()->refuseFeature(call);
    auto outcome = runKeyboardDownload(*loader_, keyboardHid_, *image_, hooks_);
    EXPECT_EQ(outcome, DownloadOutcome::InitFailed);
    std::vector<int> expected;
    for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {222, 223});
    EXPECT_EQ(rows_, expected);
    EXPECT_TRUE(loader_->handshakeRefused());
    EXPECT_EQ(bench_.keyboardSide->commandCount(0x80), 0);
    EXPECT_EQ(bench_.keyboardSide->restarts(), 0);
}

TEST_F(KeyboardDownload, VerifyFailureRetriesEraseAndWriteWithoutNewInit) {
    // Writing still passes, as row 226 is reached; the bad cell shows up only when the flash is
    // read back.
    bench_.keyboardSide->setStuckCell(0x9123);
    (*image_)[0x9123] = 0x00;   // the stuck cell cannot take this byte
    auto outcome = runKeyboardDownload(*loader_, keyboardHid_, *image_, hooks_);
    EXPECT_EQ(outcome, DownloadOutcome::VerifyFailed);
    EXPECT_EQ(bench_.keyboardSide->commandCount(0x80), 1);
    EXPECT_EQ(bench_.keyboardSide->commandCount(0x81), 5 * 7);
    EXPECT_EQ(bench_.keyboardSide->restarts(), 0);
    std::vector<int> expected{222};
    // Init is done once (222), then erase, write and verify repeat five times, which makes 35
    // erases. The keyboard is not restarted, so a firmware that failed the check is not started.
    for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {224, 226, 227});
    EXPECT_EQ(rows_, expected);
}

TEST_F(KeyboardDownload, WriteOverUnerasedFlashFailsOnTheEcho) {
    ASSERT_NE(loader_->acquire({}), nullptr);
    ASSERT_EQ(loader_->bootInit(true), 0);
    const int writesBefore = bench_.keyboardSide->commandCount(0x82);
    EXPECT_FALSE(loader_->bootWrite(kKeyboardRegion, *image_));
    // Stopped at the first chunk whose echo differs.
    EXPECT_LT(bench_.keyboardSide->commandCount(0x82) - writesBefore, 504);
}

TEST_F(KeyboardDownload, ReadMismatchFailsVerifyButWalksOn) {
    ASSERT_NE(loader_->acquire({}), nullptr);
    ASSERT_EQ(loader_->bootInit(true), 0);
    ASSERT_TRUE(loader_->bootErase(kKeyboardRegion));
    ASSERT_TRUE(loader_->bootWrite(kKeyboardRegion, *image_));
    // The keyboard holds image_; only the copy used for comparing differs. The wrong byte at
    // offset 256 lies in the fifth chunk (228 to 284), so nearly the whole walk is still ahead
    // when it is found.
    auto other = std::make_unique<ImageBytes>(*image_);
    (*other)[0x8100] ^= 0xFF;
    const int readsBefore = bench_.keyboardSide->commandCount(0x83);
    EXPECT_FALSE(loader_->bootVerify(kKeyboardRegion, *other));
    // Status 3 does not stop the walk: every chunk was read.
    EXPECT_EQ(bench_.keyboardSide->commandCount(0x83) - readsBefore, 504);
    EXPECT_TRUE(loader_->bootVerify(kKeyboardRegion, *image_));
}

TEST_F(KeyboardDownload, NoBootLoaderOfThatKeyboard) {
    // Another keyboard's vendor interface (other bus number) has no boot
    // loader of its own.
    vx::emu::EmulatedDevice other("other");
    auto vendor = std::make_shared<vx::emu::EmulatedInterface>();
    vendor->setIdentity(vx::emu::veltraxIdentity(0xB016, u"Corvid", u"X"));
    vendor->setReportDescriptor(vx::emu::keyboardVendorDescriptor());
    other.addInterface(vendor);
    other.plug(bench_.backend);
    ASSERT_TRUE(bench_.waitListed(other));
    auto* otherHid = bench_.controller->checkOutByCallback(
        [&](vx::hid::HidDevice& d) { return d.info().busNumber == other.busNumber(); });
    ASSERT_NE(otherHid, nullptr);
    EXPECT_EQ(runKeyboardDownload(*loader_, otherHid, *image_, hooks_), DownloadOutcome::NoBootLoader);
    EXPECT_EQ(rows_, (std::vector<int>{223}));
    bench_.controller->checkIn(otherHid);
    other.unplug();
}

// --- single exchanges -------------------------------------------------------------

class BootExchange : public KeyboardDownload {
protected:
    // Starts each test behind a finished Init. The emulator's counters thus already include that
    // Init and the 40 calibration reads.
    void SetUp() override {
        KeyboardDownload::SetUp();
        ASSERT_NE(loader_->acquire({}), nullptr);
        ASSERT_EQ(loader_->bootInit(true), 0);
    }
};

TEST_F(BootExchange, BadReplyChecksumEndsExchangeAtOnce) {
    auto* iface = bench_.keyboardSide->interface();
    // Replies are numbered from this call, so 1 is the next one, not the first since plugging in.
    // The last byte is the sum of the 63 before it, and one flipped bit there makes the reply
    // invalid.
    iface->corruptInput(1, [](std::vector<uint8_t>& r) { r[63] ^= 0x01; });
    uint8_t data = 0;
    EXPECT_EQ(loader_->send(0x83, 0x8000, &data, 1), -1);
    // Ended by the judged reply, not by the time-out (which leaves it unjudged).
    EXPECT_EQ(loader_->replyValidity(), -1);
    EXPECT_GE(loader_->send(0x83, 0x8000, &data, 1), 0);   // the next exchange works
}

TEST_F(BootExchange, WrongEchoedAddressOrLengthIsRejected) {
    auto* iface = bench_.keyboardSide->interface();
    // Address and length changed, checksum made right again.
    auto reseal = [](std::vector<uint8_t>& r) {
        uint8_t s = 0;
        for (int i = 0; i < 63; ++i) s = uint8_t(s + r[i]);
        r[63] = s;
    };
    // Bit 0 of the low address byte is flipped, so the reply says 0x8001 where 0x8000 was asked;
    // the second one claims two bytes where one was asked. With the checksum right, only the
    // comparison with the request can reject them.
    iface->corruptInput(1, [&](std::vector<uint8_t>& r) { r[3] ^= 1; reseal(r); });
    iface->corruptInput(2, [&](std::vector<uint8_t>& r) { r[5] = 2; reseal(r); });
    uint8_t data = 0;
    EXPECT_EQ(loader_->send(0x83, 0x8000, &data, 1), -1);
    EXPECT_EQ(loader_->replyValidity(), -1);
    EXPECT_EQ(loader_->send(0x83, 0x8000, &data, 1), -1);
    EXPECT_EQ(loader_->replyValidity(), -1);
}

TEST_F(BootExchange, ReplyForAnotherCommandEndsWithFailure) {
    auto* iface = bench_.keyboardSide->interface();
    iface->corruptInput(1, [](std::vector<uint8_t>& r) {
        r[1] = 0x81;   // an erase answer, checksum kept right
        uint8_t s = 0;
        for (int i = 0; i < 63; ++i) s = uint8_t(s + r[i]);
        r[63] = s;
    });
    uint8_t data = 0;
    EXPECT_EQ(loader_->send(0x83, 0x8000, &data, 1), -1);
    EXPECT_EQ(loader_->replyValidity(), 1);   // judged valid, but not ours
}

TEST_F(BootExchange, FailedWriteFailsAtOnce) {
    bench_.keyboardSide->interface()->refuseWrite(1);
    EXPECT_EQ(loader_->send(0x81, 0x8000, nullptr, 0), -1);
    // 0 stays because no reply was judged; -1 would be a bad one and 1 a good one.
    EXPECT_EQ(loader_->replyValidity(), 0);
    EXPECT_EQ(bench_.keyboardSide->commandCount(0x81), 0);
}

TEST_F(BootExchange, CalibrationReadsLeaveReadBackImage) {
    // Init above calibrated with 40 reads of 0x8000: the read-back image
    // was not touched by them.
    EXPECT_EQ(loader_->readBack()[0x8000], 0xFF);
    // Gives the check above its weight: were this byte 0xFF in the flash too, an untouched
    // read-back image would look the same as a read one.
    EXPECT_NE(bench_.keyboardSide->flash()[0x8000], 0xFF);
    uint8_t data = 0;
    loader_->send(0x83, 0x8000, &data, 1);
    EXPECT_EQ(loader_->readBack()[0x8000], bench_.keyboardSide->flash()[0x8000]);
    EXPECT_GE(loader_->fillerCount(), 0);
    EXPECT_LE(loader_->fillerCount(), 3);
}

TEST_F(BootExchange, FillersFollowEveryRequestWithTheUnchangedChecksum) {
    auto* iface = bench_.keyboardSide->interface();
    loader_->setFillerCount(2);
    iface->clearReceived();
    ASSERT_EQ(loader_->send(0x81, 0x9000, nullptr, 0), 0);
    ASSERT_EQ(iface->received().size(), 3u);
    const auto& req = iface->received()[0].bytes;
    for (int i = 1; i <= 2; ++i) {
        const auto& filler = iface->received()[size_t(i)].bytes;
        EXPECT_EQ(filler[1], 0xFF);
        EXPECT_EQ(filler[63], req[63]);   // not recomputed
        EXPECT_TRUE(std::equal(req.begin() + 2, req.begin() + 63, filler.begin() + 2));
    }
    // The boot loader answers the request only.
    EXPECT_EQ(bench_.keyboardSide->commandCount(0xFF), 0);
    EXPECT_EQ(iface->counters().inputsSent, 1 + 40 + 1);   // Init, calibration reads, this erase
}

TEST_F(KeyboardDownload, OpeningRefusedSkipsWordsAndTriesInit) {
    // Needed because the skipped words leave the handshake undone, and the emulator would
    // otherwise insist on it.
    bench_.keyboardSide->setRequireHandshake(false);
    bench_.keyboardSide->interface()->refuseFeature(1);
    ASSERT_NE(loader_->acquire({}), nullptr);
    EXPECT_EQ(loader_->bootInit(true), 0);
    EXPECT_FALSE(loader_->handshakeRefused());
    EXPECT_EQ(bench_.keyboardSide->interface()->counters().featureSets, 0);
    EXPECT_EQ(bench_.keyboardSide->commandCount(0x80), 1);
}

TEST_F(KeyboardDownload, KeyFlashFlavourWaitsForEndReply) {
    BootLoader kf(*bench_.controller, BootFlavor::KeyFlash);
    loader_.reset();
    ASSERT_NE(kf.acquire({}), nullptr);
    ASSERT_EQ(kf.bootInit(true), 0);
    kf.setProgress(&progress_);
    ASSERT_TRUE(kf.bootErase(kKeyboardRegion));
    EXPECT_EQ(progress_.value, 0x7000);   // 7 blocks of 4096
    ASSERT_TRUE(kf.bootWrite(kKeyboardRegion, *image_));
    // The position is 0x7000 again, not twice that, so writing starts its own range.
    EXPECT_EQ(progress_.value, 0x7000);
    EXPECT_EQ(progress_.updates, 7 + 504);
    EXPECT_TRUE(kf.bootRestart());
    EXPECT_EQ(bench_.keyboardSide->restarts(), 1);
    EXPECT_TRUE(regionEquals(bench_.keyboardSide->flash(), *image_));
}

TEST_F(KeyboardDownload, KeyFlashFlavourIgnoresUnawaitedReplies) {
    BootLoader kf(*bench_.controller, BootFlavor::KeyFlash, false);
    loader_.reset();
    ASSERT_NE(kf.acquire({}), nullptr);
    // A well-formed answer to a read of one byte at 0x8000, without the report id in front. The id
    // 5 is passed apart but counts in the checksum, which is why the sum starts with 5. So the
    // handler has to ignore it because nobody waits for it, not because it is malformed.
    uint8_t reply[63] = {0x83, 0, 0x00, 0x80, 1, 0x42};
    uint8_t sum = 5;
    for (int i = 0; i < 62; ++i) sum = uint8_t(sum + reply[i]);
    reply[62] = sum;
    kf.handleReply(kf.device(), 5, reply, sizeof reply);
    EXPECT_EQ(kf.replyValidity(), 0);
    BootLoader conf(*bench_.controller, BootFlavor::Configurator, false);
    // The configurator's handler takes replies only from its own device.
    conf.handleReply(kf.device(), 5, reply, sizeof reply);
    EXPECT_EQ(conf.replyValidity(), 0);
}

}  // namespace

namespace {

// Unplugs the keyboard after the k-th report of a stage of the
// configurator's download (from the start: handshake, Init, calibration;
// from row 224: erases and writes; from row 226: verifies; from row 228:
// End), then plugs it in again: the same flow brings the new firmware in.
// Stages are counted from their start because the filler count that the
// calibration picks changes how many reports each exchange takes.
TEST(KeyboardDownloadSweep, UnplugAtEveryStageThenRecover) {
    // stage is the row whose appearance starts the count, 0 the start of the flow; k is the report
    // after which the keyboard is unplugged; lastRow is the failure row the run must end on.
    struct Step { int stage; int k; int lastRow; };
    // The step from {0, 10} to {0, 11} marks a border: once Init was answered, a loss during
    // calibration does not fail Init and ends as 225, the failure row of the erase stage.
    const Step steps[] = {
        {0, 1, 223}, {0, 5, 223}, {0, 9, 223}, {0, 10, 223},   // handshake, Init request
        {0, 11, 225}, {0, 40, 225}, {0, 150, 225},             // Init answered; calibration
        {224, 1, 225}, {224, 3, 225}, {224, 20, 225},          // erases
        {224, 400, 225}, {224, 1000, 225},                     // writes
        {226, 1, 227}, {226, 500, 227}, {226, 1000, 227},      // verifies
        {228, 1, 229},                                         // End
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.stage) + "/" + std::to_string(step.k));
        Bench bench;
        bench.addKeyboard(kOldVersion);
        auto* kb = bench.bindKeyboardVendor();
        ASSERT_NE(kb, nullptr);
        auto image = fwtest::keyboardImage();
        BootLoader loader(*bench.controller, BootFlavor::Configurator);
        loader.setRestartWaitMs(300);
        std::vector<int> rows;
        KeyboardDownloadHooks hooks;
        auto* iface = bench.keyboardSide->interface();
        bool armed = false;
        hooks.showStateRow = [&](int row) {
            rows.push_back(row);
            // Row 224 can come again on a retry; armed makes sure that the count starts at the
            // first time only.
            if (row == step.stage && !armed) {
                iface->unplugAfterReports(step.k);
                armed = true;
            }
        };
        // No row has the number 0, so the hook would never arm this case.
        if (step.stage == 0) {
            iface->unplugAfterReports(step.k);
            armed = true;
        }

        auto outcome = runKeyboardDownload(loader, kb, *image, hooks);
        EXPECT_NE(outcome, DownloadOutcome::Success);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), step.lastRow);
        EXPECT_TRUE(Bench::waitUntil([&] { return !bench.keyboard->plugged(); }));
        bench.controller->checkIn(kb);

        bench.keyboardSide->powerUp(bench.backend);
        ASSERT_TRUE(bench.waitListed(*bench.keyboard));
        kb = bench.bindKeyboardVendor();
        ASSERT_NE(kb, nullptr);
        rows.clear();
        // Keeps the second run from being cut as well, should the first have ended before reaching
        // its stage.
        armed = true;
        // The same loader object is used, so it must have got over the lost device; the flash may
        // be half erased or half written at this point.
        EXPECT_EQ(runKeyboardDownload(loader, kb, *image, hooks), DownloadOutcome::Success);
        EXPECT_EQ(rows.back(), 230);
        EXPECT_TRUE(regionEquals(bench.keyboardSide->flash(), *image));
        bench.controller->checkIn(kb);
    }
}

}  // namespace
