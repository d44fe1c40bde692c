// The emulated R17 mouse driven through the HID controller with raw reports.
#include "emulator/mouse/emulated_mouse.h"
#include "platform/report_descriptor.h"
#include "tests/emulator/host.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vx::emu;
using namespace vx::emu::test;
using vx::hid::HidDevice;
using vx::hid::ReportType;

namespace {

constexpr uint8_t kId = 4;

bool hasId(const HidDevice* d, ReportType t, uint8_t id) {
    for (const auto& c : d->valueCaps(t))
        if (c.reportId == id) return true;
    return false;
}

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override { plugNew(MemoryKind::Default); }

    // Swaps in a fresh mouse with the given memory. The old one is unplugged first, so that
    // opening by the same usage page and product id cannot find it, and dev_ then points to the
    // new vendor interface. A failed assertion here returns from this helper only; the calling
    // test goes on.
    void plugNew(MemoryKind kind) {
        if (mouse_) mouse_->unplug();
        mouse_ = std::make_unique<EmulatedMouse>(kind);
        mouse_->setTiming(TimingModel::instant());
        mouse_->plug(host_.backend());
        dev_ = host_.open(0xFF32, 0xB013);
        ASSERT_NE(dev_, nullptr);
    }
    std::optional<Bytes> cmd(uint8_t code, uint16_t param = 0, const Bytes& data = {}) {
        return host_.exchange(dev_, kId, code, param, data);
    }

    // Declared before mouse_, so it is destroyed after it: the mouse was plugged into this host's
    // backend and must go first.
    Host host_;
    std::unique_ptr<EmulatedMouse> mouse_;
    HidDevice* dev_ = nullptr;
};

TEST_F(MouseTest, InterfacesCarryTheMouseIdentityAndDescriptors) {
    auto list = host_.controller().devices();
    ASSERT_EQ(list.size(), 2u);
    for (HidDevice* d : list) {
        EXPECT_EQ(d->vendorId(), 0x14A5);
        EXPECT_EQ(d->productId(), 0xB013);
        EXPECT_EQ(d->versionNumber(), kMouseDefaultVersion);
        EXPECT_EQ(d->productName(), u"Aurel");
        EXPECT_EQ(d->info().busNumber, mouse_->busNumber());
    }
    // The vendor interface passes every point of the configurator's identity test.
    EXPECT_EQ(dev_->caps().usagePage, 0xFF32);
    EXPECT_EQ(dev_->caps().usage, 0xFF32);
    EXPECT_EQ(dev_->caps().inputReportLength, 64);
    EXPECT_EQ(dev_->caps().outputReportLength, 64);
    EXPECT_EQ(dev_->caps().featureReportLength, 36);
    EXPECT_TRUE(hasId(dev_, ReportType::Input, 4));
    EXPECT_TRUE(hasId(dev_, ReportType::Output, 4));
    // The pointer interface is an ordinary mouse: no vendor page, no id 4.
    HidDevice* ptr = list[0] == dev_ ? list[1] : list[0];
    EXPECT_EQ(ptr->caps().usagePage, 0x01);
    EXPECT_EQ(ptr->caps().usage, 0x02);
    EXPECT_EQ(ptr->caps().inputReportLength, 7);
    EXPECT_FALSE(hasId(ptr, ReportType::Input, 4));

    std::u16string s;
    EXPECT_TRUE(dev_->indexedString(2, s));
    EXPECT_EQ(s, u"Aurel");
    EXPECT_FALSE(dev_->indexedString(9, s));
}

TEST_F(MouseTest, EveryCommandIsAnsweredWithItsCode) {
    for (uint8_t code : {1, 2, 3, 4, 5, 6, 7}) {
        // Two commands get an address that means something: 3 reads from the settings block at
        // 0xBE00 and 6 erases block 0 of the button table at 0xC000. The others are sent with 0
        // and no data, and even the write commands 4 and 5 are answered then.
        uint16_t param = code == 6 ? 0xC000 : code == 3 ? 0xBE00 : 0;
        auto a = cmd(code, param);
        ASSERT_TRUE(a) << int(code);
        EXPECT_EQ((*a)[0], kId);
        EXPECT_EQ((*a)[1], code);
        EXPECT_EQ(a->size(), 64u);
        EXPECT_EQ(mouse_->commandCount(code), 1) << int(code);
    }
    // A code the firmware does not know is not answered.
    EXPECT_FALSE(host_.exchange(dev_, kId, 0x55, 0, {}, 200));
    EXPECT_EQ(mouse_->unknownCommands(), 1);
    // Nor is a report with another report id.
    EXPECT_FALSE(host_.exchange(dev_, 9, 1, 0, {}, 200));
}

TEST_F(MouseTest, ReadsReturnTheDefaultMemoryWithValidChecksums) {
    auto s = readMemory(host_, dev_, kId, 0xBE00, 35);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, EmulatedMouse::defaultSettings());
    Bytes head(s->begin(), s->begin() + 8);
    EXPECT_EQ(head, (Bytes{0x01, 0x02, 0x03, 0x03, 0x04, 0x01, 0x12, 0xFF}));
    // The last two of the 35 bytes hold the checksum of the 33 before them, low byte first.
    EXPECT_EQ(sum(0x8032, *s, 0, 33), (*s)[33] | ((*s)[34] << 8));

    auto t = readMemory(host_, dev_, kId, 0xC000, 4096);   // 70 reads, the last 25 bytes
    ASSERT_TRUE(t);
    // The table is eight blocks of 512 bytes, one for each button; each has its own checksum in
    // bytes 510 and 511 over the 510 bytes before. For j = 2 the sum runs from 1024 to 1533 and is
    // stored at 1534 and 1535.
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(sum(0x8032, *t, 512 * j, 510), (*t)[512 * j + 510] | ((*t)[512 * j + 511] << 8)) << j;
    // Button 0 is a left click on both layers: type 0, id 0x0D, one item 0x2001.
    EXPECT_EQ(Bytes(t->begin(), t->begin() + 6), (Bytes{0x00, 0x0D, 0x00, 0x01, 0x01, 0x20}));
    // The second layer's descriptor starts 254 bytes into the same block. Two of them fill 508
    // bytes, which leaves two bytes before the checksum.
    EXPECT_EQ(Bytes(t->begin() + 254, t->begin() + 260), (Bytes{0x00, 0x0D, 0x00, 0x01, 0x01, 0x20}));
    // Button 5 is disabled: type 7, id 0x4D, repeat 1, no items.
    EXPECT_EQ(Bytes(t->begin() + 2560, t->begin() + 2564), (Bytes{0x07, 0x4D, 0x01, 0x00}));
}

TEST_F(MouseTest, ReadCountIsCappedAt59) {
    // The last argument asks for 200 bytes. An answer has a head of five bytes, so 64 - 5 = 59 are
    // the most it can carry, and byte 4 tells the count really sent.
    auto a = host_.exchange(dev_, kId, 3, 0xC000, {}, 2000, 200);
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)[4], 59);
    EXPECT_EQ(Bytes(a->begin() + 5, a->begin() + 64), mouse_->readMemory(0xC000, 59));
}

TEST_F(MouseTest, SettingsWritesChangeOnlyTheSettingsBlock) {
    Bytes s = EmulatedMouse::defaultSettings();
    // Both changes leave the checksum from the defaults in place, so it no longer fits the data.
    // The mouse is expected to store the block as sent all the same; it neither refuses nor
    // reseals it.
    s[1] = 0;
    s[6] = 0x73;
    ASSERT_TRUE(cmd(2));
    ASSERT_TRUE(writeMemory(host_, dev_, kId, 5, 0xBE00, s));
    // Bytes of a piece that fall outside the block are ignored.
    ASSERT_TRUE(cmd(5, 0xBE20, {0x11, 0x22, 0x33, 0x44, 0x55}));
    ASSERT_TRUE(cmd(7));
    Bytes expect = s;
    // 0xBE20 is offset 32 of the block, which ends at offset 34. So of the five bytes sent, 0x11,
    // 0x22 and 0x33 land, partly over the checksum, and 0x44 and 0x55 are dropped.
    expect[32] = 0x11; expect[33] = 0x22; expect[34] = 0x33;
    EXPECT_EQ(mouse_->storedSettings(), expect);
    EXPECT_EQ(mouse_->readMemory(0xBE23, 2), (Bytes{0xFF, 0xFF}));
    // Command 5 never reaches the button table.
    Bytes before = mouse_->buttonTable();
    ASSERT_TRUE(cmd(5, 0xC000, {0, 0, 0}));
    EXPECT_EQ(mouse_->buttonTable(), before);
}

TEST_F(MouseTest, EraseAndProgramFollowFlashRules) {
    Bytes block(512);
    // 7 is odd, so the values run through all 256 bytes, twice in the block, and every bit is
    // tested both set and clear.
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7 + 3);

    ASSERT_TRUE(cmd(6, 0xC400));   // block 2
    EXPECT_EQ(mouse_->buttonBlock(2), Bytes(512, 0xFF));
    EXPECT_NE(mouse_->buttonBlock(1), Bytes(512, 0xFF));
    EXPECT_NE(mouse_->buttonBlock(3), Bytes(512, 0xFF));
    ASSERT_TRUE(writeMemory(host_, dev_, kId, 4, 0xC400, block));
    EXPECT_EQ(mouse_->buttonBlock(2), block);

    // Programming again without an erase can only clear bits.
    Bytes other(512, 0xF0);
    ASSERT_TRUE(writeMemory(host_, dev_, kId, 4, 0xC400, other));
    Bytes anded(512);
    // Old and new contents are ANDed: byte 5 holds 38 (0x26) and with 0xF0 ends as 0x20, not 0xF0.
    for (size_t i = 0; i < 512; ++i) anded[i] = block[i] & 0xF0;
    EXPECT_EQ(mouse_->buttonBlock(2), anded);

    // Only a block's start address erases.
    struct Case { uint16_t address; bool erases; };
    for (Case c : {Case{0xC401, false}, Case{0xBE00, false}, Case{0xD000, false}, Case{0x0002, false},
                   Case{0xC400, true}}) {
        // Puts bytes other than 0xFF into block 2 before each round, so that a blank block
        // afterwards is the work of this round's command.
        mouse_->setButtonDescriptor(2, 0, makeDescriptor(0, 0x0D, 0, {0x2001}));
        ASSERT_TRUE(cmd(6, c.address));
        EXPECT_EQ(mouse_->buttonBlock(2) == Bytes(512, 0xFF), c.erases) << std::hex << c.address;
    }
}

// Status bytes 2, 3 and 18 follow bytes 0, 1 and 2 of the settings that are shown, which are the
// stored ones or, during a preview, the ones sent for it.
TEST_F(MouseTest, StatusReportsWhatTheMouseShows) {
    auto a = cmd(1);
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)[2], 0x01);   // interval code
    EXPECT_EQ((*a)[3], 0x02);   // DPI stage
    EXPECT_NE((*a)[17], 0);     // lighting byte valid
    EXPECT_EQ((*a)[18], 0x03);  // lighting effect

    Bytes p = EmulatedMouse::defaultSettings();
    p[0] = 8; p[1] = 0; p[2] = 1;
    p[33] = p[34] = 0x32;
    ASSERT_TRUE(host_.setFeature(dev_, 0x20, p));
    EXPECT_TRUE(mouse_->previewing());
    a = cmd(1);
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)[2], 8);
    EXPECT_EQ((*a)[3], 0);
    EXPECT_EQ((*a)[18], 1);
}

// A preview lives beside the stored settings: feature report 0x20 starts it with 0x32 in the last
// two bytes and ends it with 0 there. What is shown changes, storage does not.
TEST_F(MouseTest, PreviewStartsAndEndsWithItsMarker) {
    Bytes p = EmulatedMouse::defaultSettings();
    p[3] = 0; p[27] = 0x12;
    p[33] = p[34] = 0x32;
    ASSERT_TRUE(host_.setFeature(dev_, 0x20, p));
    ASSERT_TRUE(mouse_->previewing());
    auto shown = mouse_->shownSettings();
    EXPECT_EQ(Bytes(shown.begin(), shown.begin() + 33), Bytes(p.begin(), p.begin() + 33));
    EXPECT_EQ(mouse_->storedSettings(), EmulatedMouse::defaultSettings());   // nothing stored
    auto got = host_.getFeature(dev_, 0x20, 35);
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)[3], 0);
    EXPECT_EQ((*got)[33], 0x32);

    // A marker the firmware does not know is refused and changes nothing.
    Bytes odd = p;
    odd[33] = 0x31;
    EXPECT_FALSE(host_.setFeature(dev_, 0x20, odd));
    EXPECT_TRUE(mouse_->previewing());
    // So is a report of another length.
    EXPECT_FALSE(host_.setFeature(dev_, 0x20, Bytes(p.begin(), p.begin() + 34)));

    // Bytes 3 and 27 still carry the preview's values, yet the end marker makes the mouse go back
    // to the stored settings and not take them over.
    p[33] = p[34] = 0;
    ASSERT_TRUE(host_.setFeature(dev_, 0x20, p));
    EXPECT_FALSE(mouse_->previewing());
    EXPECT_EQ(mouse_->shownSettings(), EmulatedMouse::defaultSettings());
}

TEST_F(MouseTest, PreviewEndsWhenTheMouseLosesPower) {
    Bytes p = EmulatedMouse::defaultSettings();
    p[33] = p[34] = 0x32;
    ASSERT_TRUE(host_.setFeature(dev_, 0x20, p));
    // The same object is unplugged and plugged again, so the preview has to be dropped by the loss
    // of power and not by making a new mouse.
    mouse_->unplug();
    mouse_->plug(host_.backend());
    EXPECT_FALSE(mouse_->previewing());
}

TEST_F(MouseTest, HostStampIsKept) {
    ASSERT_TRUE(host_.setFeature(dev_, 0x3F, {0x78, 0x56, 0x34, 0x12}));
    ASSERT_TRUE(mouse_->lastHostStamp());
    EXPECT_EQ(*mouse_->lastHostStamp(), 0x12345678u);
    EXPECT_EQ(mouse_->hostStampCount(), 1);
    EXPECT_FALSE(host_.setFeature(dev_, 0x3F, {1, 2, 3}));
    EXPECT_FALSE(host_.setFeature(dev_, 0x21, {1}));
}

TEST_F(MouseTest, ChangesOnTheMouseSendStatusOnTheirOwn) {
    size_t from = host_.inputs().size();
    mouse_->setDpiStage(0);
    auto st = host_.waitInput(dev_, 1, from);
    ASSERT_TRUE(st);
    EXPECT_EQ((*st)[3], 0);
    auto stored = mouse_->storedSettings();
    EXPECT_EQ(stored[1], 0);
    // A change made on the mouse brings the checksum up to date, unlike settings written by the
    // host, which carry their own.
    EXPECT_EQ(sum(0x8032, stored, 0, 33), stored[33] | (stored[34] << 8));   // still sealed

    from = host_.inputs().size();
    mouse_->setReportInterval(4);
    st = host_.waitInput(dev_, 1, from);
    ASSERT_TRUE(st);
    EXPECT_EQ((*st)[2], 4);
    EXPECT_EQ(mouse_->storedSettings()[0], 4);

    // Values the mouse cannot take change nothing and send nothing.
    from = host_.inputs().size();
    mouse_->setReportInterval(3);
    mouse_->setDpiStage(3);
    EXPECT_FALSE(host_.waitInput(dev_, -1, from, 100));
}

TEST_F(MouseTest, ButtonsRunTheirStoredActions) {
    HidDevice* ptr = host_.open(0x01, 0xB013);
    ASSERT_NE(ptr, nullptr);
    mouse_->setButtonDescriptor(5, 0, makeDescriptor(9, 0x4C, 1, {0x3085}));   // launch program 5
    mouse_->setButtonDescriptor(6, 0, makeDescriptor(9, 0x1E, 1, {0x3004}));   // DPI cycle
    mouse_->setButtonDescriptor(7, 0, makeDescriptor(9, 0x38, 1, {0x3007}));   // layer shift
    mouse_->setButtonDescriptor(0, 1, makeDescriptor(9, 0x65, 1, {0x30C8}));   // layer B: type text 8

    size_t from = host_.inputs().size();
    mouse_->clickButton(5);
    auto ev = host_.waitInput(dev_, 0x11, from);
    ASSERT_TRUE(ev);
    // The event's byte 2 is the low byte of the item, 0x3085 giving 0x85.
    EXPECT_EQ((*ev)[2], 0x85);

    from = host_.inputs().size();
    mouse_->clickButton(6);   // stage 2 → 0 (all three enabled)
    auto st = host_.waitInput(dev_, 1, from);
    ASSERT_TRUE(st);
    EXPECT_EQ((*st)[3], 0);

    // Left click on layer A goes out on the pointer interface.
    from = host_.inputs().size();
    mouse_->pressButton(0);
    auto down = host_.waitInput(ptr, -1, from);
    ASSERT_TRUE(down);
    EXPECT_EQ((*down)[0], 0);   // no report id on the pointer interface
    EXPECT_EQ((*down)[1], 0x01);
    mouse_->releaseButton(0);

    // With the shift button held, button 0 runs its layer B action.
    mouse_->pressButton(7);
    // Taken after the shift button went down, so anything that press sends is not mistaken for
    // button 0's event.
    from = host_.inputs().size();
    mouse_->clickButton(0);
    ev = host_.waitInput(dev_, 0x11, from);
    ASSERT_TRUE(ev);
    EXPECT_EQ((*ev)[2], 0xC8);
    mouse_->releaseButton(7);
}

struct KindCase {
    MemoryKind kind;
    bool settingsSealed;
    bool blocksSealed;
    bool allKnown;   // every descriptor is one of the factory ones
};

class MouseMemoryKinds : public MouseTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(MouseMemoryKinds, MemoryIsMadeAsAsked) {
    const auto c = GetParam();
    plugNew(c.kind);
    auto s = readMemory(host_, dev_, kId, 0xBE00, 35);
    auto t = readMemory(host_, dev_, kId, 0xC000, 4096);
    ASSERT_TRUE(s && t);
    // A blank mouse is compared byte by byte and the test ends there, so the three flags of its
    // row are not looked at.
    if (c.kind == MemoryKind::Blank) {
        EXPECT_EQ(*s, Bytes(35, 0xFF));
        EXPECT_EQ(*t, Bytes(4096, 0xFF));
        return;
    }
    EXPECT_EQ(sum(0x8032, *s, 0, 33) == ((*s)[33] | ((*s)[34] << 8)), c.settingsSealed);
    // One bad block is enough to turn either flag false. So false means that at least one block is
    // wrong, not that all are.
    bool allSealed = true, allKnown = true;
    Bytes def = EmulatedMouse::defaultButtonTable();
    for (int j = 0; j < 8; ++j) {
        allSealed &= sum(0x8032, *t, 512 * j, 510) == ((*t)[512 * j + 510] | ((*t)[512 * j + 511] << 8));
        // 508 bytes are the two descriptors of 254. The bytes behind them are left out, so a block
        // with a wrong checksum can still count as known.
        allKnown &= std::equal(t->begin() + 512 * j, t->begin() + 512 * j + 508, def.begin() + 512 * j);
    }
    EXPECT_EQ(allSealed, c.blocksSealed);
    EXPECT_EQ(allKnown, c.allKnown);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MouseMemoryKinds, ::testing::Values(
    KindCase{MemoryKind::Blank, false, false, false},
    KindCase{MemoryKind::Default, true, true, true},
    KindCase{MemoryKind::BadChecksum, false, false, true},
    KindCase{MemoryKind::UnknownDescriptors, true, true, false},
    KindCase{MemoryKind::WithMacro, true, true, false}));

TEST_F(MouseTest, UnknownAndMacroDescriptorsSitOnTheirButtons) {
    plugNew(MemoryKind::UnknownDescriptors);
    auto b5 = mouse_->buttonBlock(5);
    EXPECT_EQ(Bytes(b5.begin(), b5.begin() + 6), (Bytes{0x00, 0x00, 0x00, 0x01, 0x20, 0x20}));
    plugNew(MemoryKind::WithMacro);
    auto b6 = mouse_->buttonBlock(6);
    EXPECT_EQ(b6[0] & 0x7F, 8);
    EXPECT_GT(b6[3], 0);
}

TEST_F(MouseTest, StoredConfigurationSurvivesReplugWithANewBusNumber) {
    Bytes s = EmulatedMouse::defaultSettings();
    s[2] = 4;
    sealBlock(s.data(), 33);
    ASSERT_TRUE(cmd(2));
    ASSERT_TRUE(writeMemory(host_, dev_, kId, 5, 0xBE00, s));
    ASSERT_TRUE(cmd(7));
    uint32_t bus = mouse_->busNumber();

    mouse_->reenumerate();
    // The handle has to see the loss first; then it is given back, and opening by page and product
    // id finds the new device.
    ASSERT_TRUE(Host::waitUntil([&] { return !dev_->pluggedIn(); }));
    host_.controller().checkIn(dev_);
    dev_ = host_.open(0xFF32, 0xB013);
    ASSERT_NE(dev_, nullptr);
    EXPECT_NE(mouse_->busNumber(), bus);
    EXPECT_EQ(dev_->info().busNumber, mouse_->busNumber());
    auto back = readMemory(host_, dev_, kId, 0xBE00, 35);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
}

TEST_F(MouseTest, StateFolderKeepsMemoryAcrossRuns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("emulator/R17.mem");
    Bytes block(512, 0);
    block[0] = 7; block[1] = 0x4D; block[2] = 1;
    sealBlock(block.data(), 510);
    {
        EmulatedMouse m(MemoryKind::Default);
        m.setTiming(TimingModel::instant());
        m.setStateFile(file);
        EXPECT_FALSE(m.loadState());   // nothing there yet
        m.plug(host_.backend());
        // The fixture's mouse has the same ids and is still plugged in, held through dev_. The
        // rest counts on this call giving the interface of m, since only m was given the state
        // file.
        HidDevice* d = host_.open(0xFF32, 0xB013);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(host_.exchange(d, kId, 2));
        ASSERT_TRUE(host_.exchange(d, kId, 6, 0xC000));
        ASSERT_TRUE(writeMemory(host_, d, kId, 4, 0xC000, block));
        ASSERT_TRUE(host_.exchange(d, kId, 7));
        m.unplug();
    }
    // Blank from the start, so default settings found in it can only come from the file.
    EmulatedMouse again(MemoryKind::Blank);
    again.setStateFile(file);
    ASSERT_TRUE(again.loadState());
    EXPECT_EQ(again.buttonBlock(0), block);
    EXPECT_EQ(again.storedSettings(), EmulatedMouse::defaultSettings());

    // A damaged file is not taken: the memory stays as it was made.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(100);
    f.write("xx");
    f.close();
    EmulatedMouse third(MemoryKind::Default);
    third.setStateFile(file);
    EXPECT_FALSE(third.loadState());
    // Block 0 in the file differs from the default one, so a partly loaded file would show here.
    EXPECT_EQ(third.buttonTable(), EmulatedMouse::defaultButtonTable());
}

}  // namespace
