// The emulated D55 keyboard driven through the HID controller with raw reports.
#include "emulator/keyboard/emulated_keyboard.h"
#include "tests/emulator/host.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace vx::emu;
using namespace vx::emu::test;
using vx::hid::HidDevice;
using vx::hid::ReportType;

namespace {

constexpr uint8_t kId = 9;

// Plugs in a keyboard with default memory for each test. `host_` is declared before `kb_`, so the
// keyboard is destroyed while its back end still exists.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { plugNew(MemoryKind::Default); }

    // The old keyboard is unplugged before the new one is made and plugged in. The usage page
    // picks the command interface; the boot interface of the same product has page 0x01.
    void plugNew(MemoryKind kind, KeyboardLayout layout = KeyboardLayout::Standard) {
        if (kb_) kb_->unplug();
        kb_ = std::make_unique<EmulatedKeyboard>(kind, layout);
        kb_->setTiming(TimingModel::instant());
        kb_->plug(host_.backend());
        dev_ = host_.open(0xFF19, 0xB016);
        ASSERT_NE(dev_, nullptr);
    }
    std::optional<Bytes> cmd(uint8_t code, uint16_t param = 0, const Bytes& data = {}) {
        return host_.exchange(dev_, kId, code, param, data);
    }
    // The same write command 5 that stores settings in a write session changes just the preview
    // between 0x21 and 0x22. The chain stops at the first step without an answer.
    bool previewSettings(const Bytes& settings) {
        return cmd(0x21) && writeMemory(host_, dev_, kId, 5, 0x0000, settings) && cmd(0x22, 0, {0, 0});
    }
    // Sealing comes after the change because the checksum covers the changed byte. `sealAt` is the
    // offset of the checksum, 187 in the settings and 1512 in the colour tables.
    static Bytes withByte(Bytes b, size_t i, uint8_t v, size_t sealAt) {
        b[i] = v;
        sealBlock(b.data(), sealAt);
        return b;
    }

    Host host_;
    std::unique_ptr<EmulatedKeyboard> kb_;
    HidDevice* dev_ = nullptr;
};

TEST_F(KeyboardTest, InterfacesCarryTheKeyboardIdentityAndDescriptors) {
    auto list = host_.controller().devices();
    ASSERT_EQ(list.size(), 2u);
    for (HidDevice* d : list) {
        EXPECT_EQ(d->vendorId(), 0x14A5);
        EXPECT_EQ(d->productId(), 0xB016);
        EXPECT_EQ(d->versionNumber(), kKeyboardDefaultVersion);
        EXPECT_EQ(d->productName(), u"Corvid");
    }
    EXPECT_EQ(dev_->caps().usagePage, 0xFF19);
    EXPECT_EQ(dev_->caps().usage, 0xFF19);
    EXPECT_EQ(dev_->caps().inputReportLength, 64);
    EXPECT_EQ(dev_->caps().outputReportLength, 64);
    EXPECT_EQ(dev_->caps().featureReportLength, 1515);
    bool in9 = false, out9 = false;
    // The ids are collected over all value caps, so it doesn't matter which entry carries report
    // 9.
    for (const auto& c : dev_->valueCaps(ReportType::Input)) in9 |= c.reportId == 9;
    for (const auto& c : dev_->valueCaps(ReportType::Output)) out9 |= c.reportId == 9;
    EXPECT_TRUE(in9 && out9);
    // The order in which the controller lists the two interfaces is not relied on.
    HidDevice* keys = list[0] == dev_ ? list[1] : list[0];
    EXPECT_EQ(keys->caps().usagePage, 0x01);
    EXPECT_EQ(keys->caps().usage, 0x06);
    EXPECT_EQ(keys->caps().inputReportLength, 9);
}

TEST_F(KeyboardTest, EveryCommandIsAnsweredWithItsCode) {
    // Each code is sent once, so its count must be exactly 1. 0x22 comes with two zero bytes
    // because it gets no answer without them.
    struct Case { uint8_t code; Bytes data; };
    for (const auto& c : {Case{1, {}}, Case{2, {}}, Case{3, {}}, Case{4, {}}, Case{5, {}}, Case{7, {}},
                          Case{0x21, {}}, Case{0x22, {0, 0}}, Case{0x23, {}}, Case{0x71, {}}}) {
        auto a = cmd(c.code, 0, c.data);
        ASSERT_TRUE(a) << int(c.code);
        EXPECT_EQ((*a)[0], kId);
        EXPECT_EQ((*a)[1], c.code);
        EXPECT_EQ(kb_->commandCount(c.code), 1) << int(c.code);
    }
    // An unknown code is left unanswered and counted apart, hence the short timeout.
    EXPECT_FALSE(host_.exchange(dev_, kId, 6, 0x0900, {}, 200));   // no erase on this keyboard
    EXPECT_EQ(kb_->unknownCommands(), 1);
}

TEST_F(KeyboardTest, PreviewUpdateEndMustCarryTwoZeroBytes) {
    ASSERT_TRUE(cmd(0x21));
    EXPECT_FALSE(host_.exchange(dev_, kId, 0x22, 0, {}, 200));          // no data
    EXPECT_FALSE(host_.exchange(dev_, kId, 0x22, 0, {1, 0}, 200));      // wrong bytes
    EXPECT_EQ(kb_->malformedPreviewEnds(), 2);
    // The two malformed ends are counted but don't close the update; the correct one that follows
    // still does.
    EXPECT_TRUE(kb_->inPreviewUpdate());
    EXPECT_TRUE(cmd(0x22, 0, {0, 0}));
    EXPECT_FALSE(kb_->inPreviewUpdate());
}

TEST_F(KeyboardTest, FeaturesAndMemoryReadsGiveTheStoredConfiguration) {
    auto f20 = host_.getFeature(dev_, 20, 189);
    auto m20 = readMemory(host_, dev_, kId, 0x0000, 189);
    ASSERT_TRUE(f20 && m20);
    EXPECT_EQ(*f20, *m20);
    EXPECT_EQ(*f20, EmulatedKeyboard::defaultSettings());
    EXPECT_EQ(Bytes(f20->begin(), f20->begin() + 10), (Bytes{0, 0, 4, 1, 3, 0, 8, 2, 5, 1}));
    // The settings are 187 bytes plus a 16-bit checksum, low byte first: the plain sum of those
    // bytes starting from 0x8032.
    EXPECT_EQ(sum(0x8032, *f20, 0, 187), (*f20)[187] | ((*f20)[188] << 8));

    auto f21 = host_.getFeature(dev_, 21, 1514);
    auto m21 = readMemory(host_, dev_, kId, 0x0100, 1514);
    ASSERT_TRUE(f21 && m21);
    EXPECT_EQ(*f21, *m21);
    EXPECT_EQ(sum(0x8032, *f21, 0, 1512), (*f21)[1512] | ((*f21)[1513] << 8));
    // A table is three planes of 7 * 18 = 126 bytes, red, green and blue. Code 18 is cell 2 * 18 +
    // 2 = 38, so its blue byte is at 252 + 38 = 290 and its red one at 38.
    EXPECT_EQ((*f21)[252 + 2 * 18 + 2], 0xFF);   // W (code 18: row 2, column 2) is blue
    EXPECT_EQ((*f21)[2 * 18 + 2], 0x00);

    auto keys = readMemory(host_, dev_, kId, 0x0900, 1024);
    ASSERT_TRUE(keys);
    // The four key blocks of 256 bytes are sealed one by one, each over its first 254 bytes.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(sum(0x8032, *keys, 256 * k, 254), (*keys)[256 * k + 254] | ((*keys)[256 * k + 255] << 8));
    // Key 0: browser home, type 7, id 0x2F, item 0x1223.
    EXPECT_EQ(Bytes(keys->begin(), keys->begin() + 6), (Bytes{0x07, 0x2F, 0x00, 0x01, 0x23, 0x12}));
}

TEST_F(KeyboardTest, WriteSessionStoresEverything) {
    Bytes s = withByte(EmulatedKeyboard::defaultSettings(), 9, 0, 187);
    Bytes c = EmulatedKeyboard::defaultColourTables();
    c[10] = 0x80;
    sealBlock(c.data(), 1512);
    Bytes k = EmulatedKeyboard::defaultKeyBlocks();
    // This overwrites the block's checksum too: it becomes 0x1111, where 0x8032 + 254 * 0x11 =
    // 0x9110 would match. The bytes are still expected back as sent.
    std::fill(k.begin() + 512, k.begin() + 768, 0x11);
    // Command 2 opens the session and 7 ends it. Settings and colours are written with command 5,
    // the key blocks with command 4.
    ASSERT_TRUE(cmd(2));
    ASSERT_TRUE(writeMemory(host_, dev_, kId, 5, 0x0000, s));
    ASSERT_TRUE(writeMemory(host_, dev_, kId, 5, 0x0100, c));
    ASSERT_TRUE(writeMemory(host_, dev_, kId, 4, 0x0900, k));
    ASSERT_TRUE(cmd(7));
    EXPECT_EQ(kb_->storedSettings(), s);
    EXPECT_EQ(kb_->storedColourTables(), c);
    EXPECT_EQ(kb_->keyBlocks(), k);
    EXPECT_EQ(kb_->shownSettings(), s);

    // Each write command reaches its own area only.
    ASSERT_TRUE(cmd(4, 0x0000, {1, 2, 3}));
    ASSERT_TRUE(cmd(5, 0x0900, {1, 2, 3}));
    // The settings fill 0x0000 to 0x00BC, 189 bytes. The third byte falls just past them and is
    // not kept, so that address reads 0xFF.
    ASSERT_TRUE(cmd(5, 0x00BB, {1, 2, 3}));   // 0xBB, 0xBC inside, 0xBD outside
    EXPECT_EQ(kb_->keyBlocks(), k);
    EXPECT_EQ(kb_->readMemory(0x0000, 3), Bytes(s.begin(), s.begin() + 3));
    EXPECT_EQ(kb_->readMemory(0x00BB, 3), (Bytes{1, 2, 0xFF}));

    kb_->reenumerate();
    // The old device must be seen to go before the new one is opened. Reading the colours through
    // the new enumeration shows that they outlast a replug.
    ASSERT_TRUE(Host::waitUntil([&] { return !dev_->pluggedIn(); }));
    host_.controller().checkIn(dev_);
    dev_ = host_.open(0xFF19, 0xB016);
    ASSERT_NE(dev_, nullptr);
    auto back = host_.getFeature(dev_, 21, 1514);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c);
}

TEST_F(KeyboardTest, PreviewChangesWhatIsShownOnly) {
    Bytes p = withByte(EmulatedKeyboard::defaultSettings(), 2, 1, 187);   // brightness 1
    ASSERT_TRUE(previewSettings(p));
    EXPECT_TRUE(kb_->previewing());
    EXPECT_EQ(kb_->shownSettings(), p);
    EXPECT_EQ(kb_->storedSettings(), EmulatedKeyboard::defaultSettings());
    auto f20 = host_.getFeature(dev_, 20, 189);
    ASSERT_TRUE(f20);
    // Feature 20 keeps giving the stored settings during a preview, while the answer to command 1
    // carries the first 34 bytes of the shown ones.
    EXPECT_EQ(*f20, EmulatedKeyboard::defaultSettings());
    auto st = cmd(1);
    ASSERT_TRUE(st);
    EXPECT_EQ(Bytes(st->begin() + 2, st->begin() + 36), Bytes(p.begin(), p.begin() + 34));

    // A custom table for slot 2, then the take-over flag after two polls.
    kb_->setTableTakeoverPolls(2);
    // 378 bytes are one whole table, 3 * 126. Slot 2 therefore lies at 2 * 378 = 756 up to 1134 in
    // the shown tables.
    Bytes table(378, 0x40);
    ASSERT_TRUE(cmd(0x21));
    ASSERT_TRUE(host_.setFeature(dev_, 34, table));
    std::vector<uint8_t> polls;
    for (int i = 0; i < 3; ++i) {
        auto t = host_.getFeature(dev_, 22, 1);
        ASSERT_TRUE(t);
        polls.push_back((*t)[0]);
    }
    // With the take-over set to two polls, two reads give 0 and the third gives 1.
    EXPECT_EQ(polls, (std::vector<uint8_t>{0, 0, 1}));
    ASSERT_TRUE(cmd(0x22, 0, {0, 0}));
    auto shown = kb_->shownColourTables();
    EXPECT_EQ(Bytes(shown.begin() + 756, shown.begin() + 1134), table);
    EXPECT_EQ(kb_->storedColourTables(), EmulatedKeyboard::defaultColourTables());
    EXPECT_FALSE(host_.setFeature(dev_, 34, Bytes(377, 0)));   // wrong length

    // Leaving the preview drops both the previewed settings and the previewed table, and the
    // stored ones show again.
    ASSERT_TRUE(cmd(0x23));
    EXPECT_FALSE(kb_->previewing());
    EXPECT_EQ(kb_->shownSettings(), EmulatedKeyboard::defaultSettings());
    EXPECT_EQ(kb_->shownColourTables(), EmulatedKeyboard::defaultColourTables());
}

TEST_F(KeyboardTest, CompletedWriteAndPowerLossEndThePreview) {
    Bytes p = withByte(EmulatedKeyboard::defaultSettings(), 4, 1, 187);
    ASSERT_TRUE(previewSettings(p));
    // The preview and the write use different values for byte 4, 1 and 2, so the checks can tell
    // which of them is shown.
    Bytes w = withByte(EmulatedKeyboard::defaultSettings(), 4, 2, 187);
    ASSERT_TRUE(cmd(2));
    ASSERT_TRUE(writeMemory(host_, dev_, kId, 5, 0x0000, w));
    EXPECT_EQ(kb_->shownSettings(), p);   // still the preview until the write ends
    ASSERT_TRUE(cmd(7));
    EXPECT_FALSE(kb_->previewing());
    EXPECT_EQ(kb_->shownSettings(), w);

    ASSERT_TRUE(previewSettings(p));
    // After the power loss the shown settings are those of the completed write, not the factory
    // ones.
    kb_->unplug();
    EXPECT_FALSE(kb_->previewing());
    EXPECT_EQ(kb_->shownSettings(), w);
}

TEST_F(KeyboardTest, FactoryRestoreBringsBackTheDefaults) {
    // Both areas are changed first, a key descriptor and a setting, so that the restore has
    // something to undo in each.
    kb_->setKeyDescriptor(0, makeDescriptor(7, 0x4D, 1, {}));
    kb_->changeSetting(2, 1, false);
    ASSERT_TRUE(cmd(0x71));
    EXPECT_EQ(kb_->storedSettings(), EmulatedKeyboard::defaultSettings());
    EXPECT_EQ(kb_->keyBlocks(), EmulatedKeyboard::defaultKeyBlocks());
    EXPECT_EQ(kb_->shownSettings(), EmulatedKeyboard::defaultSettings());
}

TEST_F(KeyboardTest, LayoutFeaturesDescribeAValidMatrix) {
    for (auto layout : {KeyboardLayout::Standard, KeyboardLayout::Uk}) {
        plugNew(MemoryKind::Default, layout);
        auto m = host_.getFeature(dev_, 16, 7);
        ASSERT_TRUE(m);
        const int rows = (*m)[2], cols = (*m)[3];
        EXPECT_EQ(rows, 7);
        EXPECT_EQ(cols, 18);
        EXPECT_LE((*m)[4], 8);
        EXPECT_LE((*m)[5], 32);
        // Bit 2 of the last byte is set for the UK layout and clear for the standard one.
        EXPECT_EQ(((*m)[6] & 4) != 0, layout == KeyboardLayout::Uk);

        auto map = host_.getFeature(dev_, 17, 256);
        ASSERT_TRUE(map);
        std::set<int> seen;
        int present = 0;
        for (int p = 0; p < 111; ++p) {
            // 0 marks a position without a key, so codes are stored plus one. A code is row + 8 *
            // column: 18 is row 2, column 2.
            if ((*map)[p] == 0) continue;
            int code = (*map)[p] - 1;
            ++present;
            EXPECT_LT(code % 8, rows) << p;
            EXPECT_LT(code / 8, cols) << p;
            EXPECT_TRUE(seen.insert(code).second) << "two keys on code " << code;
        }
        // 111 positions: the standard board lacks the two ISO keys, the UK
        // board the ANSI backslash; neither has the second backslash.
        EXPECT_EQ(present, layout == KeyboardLayout::Uk ? 109 : 108);
        for (int p = 111; p < 256; ++p) EXPECT_EQ((*map)[p], 0);
        // W, A, S, D sit where the factory custom tables light them.
        EXPECT_EQ((*map)[39], 18 + 1);
        // A has code 11, row 3 and column 1; S and D follow in the same row with 19 and 27, one
        // column being 8 codes.
        EXPECT_EQ((*map)[59], 11 + 1);
        EXPECT_EQ((*map)[60], 19 + 1);
        EXPECT_EQ((*map)[61], 27 + 1);
        // The ISO keys exist only on the UK keyboard, the ANSI backslash only on the other.
        const bool uk = layout == KeyboardLayout::Uk;
        EXPECT_EQ((*map)[50] != 0, !uk);
        EXPECT_EQ((*map)[105] != 0, uk);
        EXPECT_EQ((*map)[110] != 0, uk);

        auto second = host_.getFeature(dev_, 18, size_t((*m)[4]) * (*m)[5]);
        ASSERT_TRUE(second);
        // The reverse map also stores plus one: cell 38 holds 39 + 1 = 40 for W.
        EXPECT_EQ((*second)[2 * 18 + 2], 39 + 1);   // the cell of W names W's position
    }
}

TEST_F(KeyboardTest, LiveColoursFollowTheActiveEffect) {
    // Fixes the time the effects are computed for, so the colours read over the feature don't
    // depend on when the test runs.
    kb_->setLightingClock(1234);
    const size_t plane = 7 * 18;
    auto at = [&](const Bytes& live, int position) {
        // Codes count down the columns but the live planes run along the rows, so the code is
        // taken apart first: 18 gives 2 + 18 * 2 = 38. Red, green and blue are one plane apart.
        int code = kb_->matrixCode(position);
        size_t i = size_t(code / 8) + 18 * size_t(code % 8);
        return std::array<uint8_t, 3>{live[i], live[plane + i], live[2 * plane + i]};
    };
    // Slot 1 of the factory settings is the custom type: W, A, S, D blue, the rest dark.
    Bytes s = EmulatedKeyboard::defaultSettings();
    // Byte 4 selects the active slot. The slot's type is at 5 + slot and its colour at 10 + 2 *
    // slot, which is how slot 2 is set up further down.
    s[4] = 1;
    sealBlock(s.data(), 187);
    ASSERT_TRUE(previewSettings(s));
    auto live = host_.getFeature(dev_, 19, 7 * 18 * 3 + 12);
    ASSERT_TRUE(live);
    EXPECT_EQ(at(*live, 39), (std::array<uint8_t, 3>{0, 0, 0xFF}));   // W
    EXPECT_EQ(at(*live, 0), (std::array<uint8_t, 3>{0, 0, 0}));       // Esc

    // All keys lit (type 2) in colour 3 (yellow) at brightness 2 of 4.
    s[4] = 2;
    s[5 + 2] = 2;
    s[10 + 2 * 2] = 3;
    s[2] = 2;
    sealBlock(s.data(), 187);
    ASSERT_TRUE(previewSettings(s));
    live = host_.getFeature(dev_, 19, 7 * 18 * 3 + 12);
    ASSERT_TRUE(live);
    // Yellow at half brightness: 0x80 in red and green, nothing in blue.
    for (int p : {0, 39, 94, 104}) EXPECT_EQ(at(*live, p), (std::array<uint8_t, 3>{0x80, 0x80, 0})) << p;

    // Moving effects change with time; static ones do not.
    s[5 + 2] = 4;   // colour cycle
    sealBlock(s.data(), 187);
    ASSERT_TRUE(previewSettings(s));
    EXPECT_NE(kb_->keyColour(0, 0), kb_->keyColour(0, 1500));

    // State LEDs: the host's lock LEDs and the game mode's Windows-key lock.
    HidDevice* keys = host_.open(0x01, 0xB016);
    ASSERT_NE(keys, nullptr);
    // The first byte is report id 0, the second the LED bits; together they make the output length
    // of 2 the boot descriptor declares.
    const uint8_t ledReport[2] = {0, 0x02};   // Caps Lock
    ASSERT_TRUE(keys->writeOutput(ledReport, 2));
    // The write returns before the firmware has handled the report, so the test has to wait until
    // the LEDs change.
    ASSERT_TRUE(vx::platform::waitUntil([&] { return kb_->keys()->lockLeds() == 0x02; }, 2000));
    kb_->setGameMode(true);
    live = host_.getFeature(dev_, 19, 7 * 18 * 3 + 12);
    ASSERT_TRUE(live);
    // The state bytes follow the three colour planes. The second is set by Caps Lock, the fourth
    // by the game mode.
    EXPECT_EQ(Bytes(live->begin() + 3 * plane, live->begin() + 3 * plane + 4), (Bytes{0, 1, 0, 1}));
}

TEST_F(KeyboardTest, ChangesOnTheKeyboardAreReported) {
    size_t from = host_.inputs().size();
    kb_->setEffectSlot(2);
    auto st = host_.waitInput(dev_, 1, from);
    ASSERT_TRUE(st);
    EXPECT_EQ((*st)[1 + 5], 2);   // d[5] = settings byte 4
    auto stored = kb_->storedSettings();
    EXPECT_EQ(stored[4], 2);
    // A change made on the keyboard itself is stored at once, with the checksum brought up to
    // date.
    EXPECT_EQ(sum(0x8032, stored, 0, 187), stored[187] | (stored[188] << 8));

    from = host_.inputs().size();
    kb_->requestReread();
    EXPECT_TRUE(host_.waitInput(dev_, 0x72, from));

    kb_->setKeyDescriptor(2, makeDescriptor(9, 0x4C, 1, {0x3082}));
    from = host_.inputs().size();
    kb_->pressKey(2);
    auto ev = host_.waitInput(dev_, 0x11, from);
    ASSERT_TRUE(ev);
    // The event carries the low byte of the key's item, 0x82 from 0x3082.
    EXPECT_EQ((*ev)[2], 0x82);
}

// What a memory kind should look like: whether the checksums of settings and keys match, and
// whether the key data equals the factory one.
struct KindCase {
    MemoryKind kind;
    bool settingsSealed, keysSealed, keysFactory;
};

class KeyboardMemoryKinds : public KeyboardTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KeyboardMemoryKinds, MemoryIsMadeAsAsked) {
    const auto c = GetParam();
    // Replaces the default keyboard that SetUp() has already plugged in.
    plugNew(c.kind);
    auto s = host_.getFeature(dev_, 20, 189);
    auto k = readMemory(host_, dev_, kId, 0x0900, 1024);
    ASSERT_TRUE(s && k);
    if (c.kind == MemoryKind::Blank) {
        EXPECT_EQ(*s, Bytes(189, 0xFF));
        EXPECT_EQ(*k, Bytes(1024, 0xFF));
        // Blank memory is compared byte for byte, so the three flags don't apply to it.
        return;
    }
    EXPECT_EQ(sum(0x8032, *s, 0, 187) == ((*s)[187] | ((*s)[188] << 8)), c.settingsSealed);
    bool sealed = true;
    // One block with a wrong checksum is enough to make `sealed` false.
    for (int j = 0; j < 4; ++j) sealed &= sum(0x8032, *k, 256 * j, 254) == ((*k)[256 * j + 254] | ((*k)[256 * j + 255] << 8));
    EXPECT_EQ(sealed, c.keysSealed);
    Bytes def = EmulatedKeyboard::defaultKeyBlocks();
    bool factory = true;
    // Compares 254 bytes and leaves out the checksum. That is why BadChecksum can expect factory
    // keys and yet unsealed ones.
    for (int j = 0; j < 4; ++j) factory &= std::equal(k->begin() + 256 * j, k->begin() + 256 * j + 254, def.begin() + 256 * j);
    EXPECT_EQ(factory, c.keysFactory);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeyboardMemoryKinds, ::testing::Values(
    KindCase{MemoryKind::Blank, false, false, false},
    KindCase{MemoryKind::Default, true, true, true},
    KindCase{MemoryKind::BadChecksum, false, false, true},
    KindCase{MemoryKind::UnknownDescriptors, true, true, false},
    KindCase{MemoryKind::WithMacro, true, true, false}));

TEST_F(KeyboardTest, StateFolderKeepsMemoryAcrossRuns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("D55.mem");
    Bytes s = withByte(EmulatedKeyboard::defaultSettings(), 0, 1, 187);
    {
        EmulatedKeyboard k(MemoryKind::Default);
        k.setStateFile(file);
        k.setTiming(TimingModel::instant());
        // The fixture's keyboard has to go first, or open() could find it and not `k`, as both
        // have the same usage page and product id.
        kb_->unplug();
        k.plug(host_.backend());
        HidDevice* d = host_.open(0xFF19, 0xB016);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(host_.exchange(d, kId, 2));
        ASSERT_TRUE(writeMemory(host_, d, kId, 5, 0x0000, s));
        ASSERT_TRUE(host_.exchange(d, kId, 7));
    }
    // Starts out blank, so the default key blocks found below can come only from the file and not
    // from the constructor.
    EmulatedKeyboard again(MemoryKind::Blank);
    again.setStateFile(file);
    ASSERT_TRUE(again.loadState());
    EXPECT_EQ(again.storedSettings(), s);
    EXPECT_EQ(again.shownSettings(), s);
    EXPECT_EQ(again.keyBlocks(), EmulatedKeyboard::defaultKeyBlocks());
    // A mouse file is not a keyboard's memory.
    EXPECT_FALSE(decodeStateFile(encodeStateFile(0xB013, again.keyBlocks()), 0xB016, nullptr));
}

}  // namespace
