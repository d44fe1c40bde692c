// The mouse record: defaults byte for byte, the device image, the DPI code
// table, the desktop pointer settings and the lighting synchronisation.
#include "devices/mouse/mouse_profile.h"
#include "platform/desktop_settings.h"
#include "tests/records/test_util.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vx::devices;
using vx::platform::RecordingDesktopSettings;
using vx::test::PutHex;
using vx::test::RawBytes;
using vx::test::RefSum;
using vx::test::ToHex;
using Op = RecordingDesktopSettings::Op;

namespace {

// The record is over 43,000 bytes, so it lives on the heap. Each call builds a fresh one, so a
// test can edit its copy without touching another's.
std::unique_ptr<MouseProfile> Default(int slot) {
    auto p = std::make_unique<MouseProfile>();
    BuildDefaultMouseProfile(*p, slot);
    return p;
}

// The default record built from the listed values by offset, independent of
// the record structure.
std::vector<uint8_t> ExpectedDefault(int slot) {
    // Starting from zeros makes the comparison strict: a byte that is not filled in below is
    // expected to be zero in the built record.
    std::vector<uint8_t> v(43407, 0);
    PutHex(v, 0, "50 00 52 00 4F 00 46 00 49 00 4C 00 45 00");  // "PROFILE"
    // The seven UTF-16 units of the name take bytes 0 to 13, so the slot digit is the low byte of
    // the eighth unit. Slot 0 gives '1', and byte 15 stays zero.
    v[14] = uint8_t('1' + slot);
    const char* buttons[8] = {"00 0D 00 01 01 20", "00 0E 00 01 02 20", "00 0F 00 01 04 20", "00 15 00 01 10 20",
                              "00 14 00 01 08 20", "07 4D 01 00",       "07 4D 01 00",       "07 4D 01 00"};
    // Actions 0 to 7 are layer A and 8 to 15 layer B of the same eight buttons, with the two
    // layers of a button 300 bytes apart. Action 11 is button 3, layer B: 1084 + 1800 + 300 + 46 =
    // 3230.
    for (int a = 0; a < 16; ++a) PutHex(v, 1084 + 600 * size_t(a % 8) + 300 * size_t(a / 8) + 46, buttons[a % 8]);
    for (int j = 0; j < 8; ++j) {
        // Each button has a 512-byte device block holding layer A at 0, layer B at 254 and the
        // checksum at 510. Eight blocks from 39228 end at 43324, where the settings block starts.
        size_t block = 39228 + 512 * size_t(j);
        PutHex(v, block, buttons[j]);
        PutHex(v, block + 254, buttons[j]);
        PutLe16(v.data() + block + 510, RefSum(0x8032, v.data() + block, 510));
    }
    PutHex(v, 43324,
        "01 02 03 03 04  01 12 FF 00 00  01 24 FF 7F 00  01 49 FF FF 00  00 0A 0A 00 00 00 14  FF 00 00  FF 00 00");
    // The settings block is 33 bytes plus its own checksum, with the same seed as the button
    // blocks, so it ends at 43359.
    PutLe16(v.data() + 43324 + 33, RefSum(0x8032, v.data() + 43324, 33));
    // These 46 bytes fill the record up to the file checksum at 43405. Four-byte values are
    // little-endian: the fourth of the last eight groups, 00 FF 00 00, is the 0x0000FF00 found in
    // palette entry 3 further down.
    PutHex(v, 43359,
        "0A 00 00 00  00  26 02 00 00  03 00 00 00 00  FF 00 00 00  FF 7F 00 00  FF FF 00 00  00 FF 00 00 "
        " 00 00 FF 00  00 FF FF 00  FF 00 FF 00  00 00 00 00");
    // This sum has to come last because it also covers the block checksums written above. It uses
    // a different seed from theirs.
    PutLe16(v.data() + 43405, RefSum(0xC4B8, v.data(), 43405));
    return v;
}

TEST(MouseProfile, DefaultsByteForByte) {
    for (int slot = 0; slot < 5; ++slot) {
        std::vector<uint8_t> want = ExpectedDefault(slot);
        std::vector<uint8_t> got = RawBytes(*Default(slot));
        ASSERT_EQ(got.size(), want.size());
        // Finding the first differing offset gives a short failure message instead of a dump of
        // two whole records. The size assertion before it keeps the index inside both vectors.
        size_t firstDiff = 0;
        while (firstDiff < got.size() && got[firstDiff] == want[firstDiff]) ++firstDiff;
        EXPECT_EQ(firstDiff, got.size()) << "slot " << slot << " differs at byte " << firstDiff;
    }
}

TEST(MouseProfile, ShiftMaskFromLayerAActions) {
    // Bit n of the mask stands for button n, so Shift on buttons 0 and 7 gives 0x01 | 0x80 = 0x81.
    struct Case {
        std::vector<int> shiftActions;  // action indexes given Shift
        uint8_t mask;
    } cases[] = {
        {{}, 0x00},
        {{2}, 0x04},
        {{0, 7}, 0x81},
        {{10}, 0x00},  // layer B of button 2 does not count
        {{2, 10}, 0x04},
    };
    for (const Case& c : cases) {
        auto p = Default(0);
        for (int a : c.shiftActions) p->action(a).descriptor = BuiltinDescriptor(ActionId::Shift);
        // The descriptors are assigned directly, so the mask is derived from them only when the
        // device image is rebuilt.
        RebuildMouseDeviceImage(*p);
        EXPECT_EQ(p->settings.shiftMask, c.mask);
        EXPECT_EQ(RawBytes(*p)[43324 + 23], c.mask);
    }
}

TEST(MouseProfile, RebuildCopiesActionsIntoTheBlocksWithChecksums) {
    auto p = Default(0);
    p->action(3).descriptor = BuiltinDescriptor(ActionId::DpiCycle);
    // Action 11 is layer B of button 3, so this edit and the one to action 3 must land in the same
    // device block, at offsets 254 and 0.
    p->action(11).descriptor = BuiltinDescriptor(ActionId::Max);
    p->action(5).name.set(u"header only");  // the device never sees it
    p->settings.brightness = 1;
    RebuildMouseDeviceImage(*p);
    std::vector<uint8_t> v = RawBytes(*p);
    const size_t block3 = 39228 + 3 * 512;
    EXPECT_EQ(ToHex(v.data() + block3, 6), "09 1E 01 01 04 30");
    EXPECT_EQ(ToHex(v.data() + block3 + 254, 6), "07 32 01 09 00 04");
    EXPECT_EQ(GetLe16(v.data() + block3 + 510), RefSum(0x8032, v.data() + block3, 510));
    const size_t block5 = 39228 + 5 * 512;
    EXPECT_EQ(ToHex(v.data() + block5, 4), "07 4D 01 00");
    EXPECT_EQ(GetLe16(v.data() + 43324 + 33), RefSum(0x8032, v.data() + 43324, 33));
    // The rebuild refreshes the outer checksum too, after the blocks it covers have changed.
    EXPECT_EQ(GetLe16(v.data() + 43405), RefSum(0xC4B8, v.data(), 43405));
}

TEST(MouseProfile, DpiCodeTable) {
    struct Case {
        uint8_t code;
        int dpi;  // 0: not in the table
    } cases[] = {{4, 200},   {6, 300},   {18, 800}, {36, 1600}, {73, 3200}, {113, 4900}, {115, 5000},
                 {0, 0},     {3, 0},     {5, 0},    {116, 0},   {255, 0}};
    for (const Case& c : cases) {
        auto dpi = DpiOfCode(c.code);
        // A missing code comes back as an empty optional. In the other branch value_or(-1) turns
        // an unexpected gap into a readable mismatch.
        if (c.dpi)
            EXPECT_EQ(dpi.value_or(-1), c.dpi) << int(c.code);
        else
            EXPECT_FALSE(dpi.has_value()) << int(c.code);
    }
    // The codes are not evenly spaced, so each step of 100 from 200 to 5000 is sent through both
    // directions.
    for (int dpi = 200; dpi <= 5000; dpi += 100) EXPECT_EQ(DpiOfCode(CodeOfDpi(dpi)).value_or(-1), dpi) << dpi;
    // Values outside the table are clamped to its ends, code 4 for 200 and code 115 for 5000.
    // Between steps the nearest one wins: 849 still gives the code of 800, while 850 moves up to
    // the next.
    EXPECT_EQ(CodeOfDpi(0), 4);
    EXPECT_EQ(CodeOfDpi(849), 18);
    EXPECT_EQ(CodeOfDpi(850), 20);
    EXPECT_EQ(CodeOfDpi(99999), 115);
}

TEST(MouseProfile, PointerSettingsAppliedWhenInRangeAndDifferent) {
    struct Case {
        const char* what;
        int speed, precision, doubleClick;
        std::vector<RecordingDesktopSettings::Call> sets;
    } cases[] = {
        {"all differ", 14, 1, 700,
         {{Op::SetEnhancedPointerPrecision, 1, true, true}, {Op::SetPointerSpeed, 14, true, true},
          {Op::SetDoubleClickTime, 700, true, true}}},
        {"all equal", 10, 0, 500, {}},
        {"speed out of range", 21, 0, 500, {}},
        {"speed zero", 0, 0, 500, {}},
        {"double click too short", 10, 0, 199, {}},
        {"double click too long", 10, 0, 901, {}},
        {"limits", 20, 0, 900, {{Op::SetPointerSpeed, 20, true, true}, {Op::SetDoubleClickTime, 900, true, true}}},
    };
    // The calls are compared as an ordered list: precision first, then speed, then double click
    // time. Each value is judged by itself, so "limits" sets two of them and leaves the equal
    // precision alone.
    for (const Case& c : cases) {
        RecordingDesktopSettings desk;
        desk.pointerSpeed = 10;
        desk.enhancedPointerPrecision = false;
        desk.doubleClickTime = 500;
        auto p = Default(0);
        p->pointer.pointerSpeed.set(c.speed);
        p->pointer.enhancePrecision = uint8_t(c.precision);
        p->pointer.doubleClickMs.set(c.doubleClick);
        ApplyPointerSettings(p->pointer, desk);
        EXPECT_EQ(desk.sets(), c.sets) << c.what << "\n" << desk.describe();
    }
    // An unavailable desktop: nothing is set, nothing breaks.
    RecordingDesktopSettings off;
    off.available = false;
    ApplyPointerSettings(Default(0)->pointer, off);
    // The loop accepts either behaviour, no attempt at all or attempts recorded as failed.
    for (const auto& call : off.sets()) EXPECT_FALSE(call.ok);
}

// Starts from the default record so that fields not passed in keep their defaults. The colour has
// red in its lowest byte, so 0x00FF0000 becomes {0, 0, 0xFF, 0}, which is blue.
LightSyncRecord Effect(uint8_t effect, uint8_t brightness, uint8_t speed, uint32_t colorRef) {
    LightSyncRecord r = DefaultLightSync();
    r.effect = effect;
    r.brightness = brightness;
    r.speed = speed;
    r.colour = {uint8_t(colorRef), uint8_t(colorRef >> 8), uint8_t(colorRef >> 16), 0};
    return r;
}

TEST(MouseSync, EffectChangesTheSettingsBlock) {
    auto p = Default(0);
    MouseSyncBackup backup;
    LightSyncRecord e = Effect(2, 1, 3, 0x00FF0000);
    ApplyMouseSyncEffect(*p, backup, &e, false);
    std::vector<uint8_t> v = RawBytes(*p);
    // Effect and speed are stored one higher than in the sync record (2 becomes 3, and 3 becomes
    // 4), while brightness is taken as it is. The colour goes into both RGB triples at offset 27.
    EXPECT_EQ(v[43324 + 2], 3);
    EXPECT_EQ(v[43324 + 3], 1);
    EXPECT_EQ(v[43324 + 4], 4);
    EXPECT_EQ(ToHex(v.data() + 43324 + 27, 6), "00 00 FF 00 00 FF");
    EXPECT_TRUE(backup.held);

    struct Case {
        uint8_t effect;
        uint8_t s2;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0x83}, {200, 0x83}};
    for (const Case& c : cases) {
        auto q = Default(0);
        // No effect maps to 0x83, so finding it afterwards proves that codes 4 and 200 left the
        // field untouched.
        q->settings.effect = 0x83;
        MouseSyncBackup b;
        LightSyncRecord x = Effect(c.effect, 0, 0, 0);
        ApplyMouseSyncEffect(*q, b, &x, false);
        EXPECT_EQ(q->settings.effect, c.s2) << int(c.effect);
    }
}

TEST(MouseSync, RestoreBringsBackTheExactBlock) {
    auto p = Default(1);
    // Values that the defaults do not hold show that the restore copies the saved block back and
    // does not rebuild a default one.
    p->settings.device20[1] = 0x77;
    p->settings.effect = 0x82;
    const std::vector<uint8_t> before = RawBytes(p->settings);
    MouseSyncBackup backup;
    LightSyncRecord a = Effect(0, 2, 1, 0x123456), b = Effect(3, 0, 0, 0xABCDEF);
    ApplyMouseSyncEffect(*p, backup, &a, false);
    ApplyMouseSyncEffect(*p, backup, &b, false);  // a second preview keeps the first backup
    EXPECT_NE(RawBytes(p->settings), before);
    // A null effect ends the preview: the held block is put back and the backup is released.
    ApplyMouseSyncEffect(*p, backup, nullptr, false);
    EXPECT_EQ(RawBytes(p->settings), before);
    EXPECT_FALSE(backup.held);
    // Nothing held: "no effect" changes nothing.
    ApplyMouseSyncEffect(*p, backup, nullptr, false);
    EXPECT_EQ(RawBytes(p->settings), before);
}

TEST(MouseSync, CommitKeepsTheEffect) {
    auto p = Default(0);
    MouseSyncBackup backup;
    LightSyncRecord e = Effect(1, 2, 2, 0x0000FF00);
    ApplyMouseSyncEffect(*p, backup, &e, false);
    // Committing drops the backup, so the later null effect has nothing to restore and the colour
    // stays.
    ApplyMouseSyncEffect(*p, backup, &e, true);
    EXPECT_FALSE(backup.held);
    const std::vector<uint8_t> committed = RawBytes(p->settings);
    ApplyMouseSyncEffect(*p, backup, nullptr, false);
    EXPECT_EQ(RawBytes(p->settings), committed);
    EXPECT_EQ(p->settings.colour1, (Rgb{0, 0xFF, 0}));
}

TEST(MouseSync, BacklightPageGetsPaletteAndPreview) {
    std::vector<std::string> calls;
    MouseSyncHooks hooks;
    hooks.backlightPageExists = true;
    hooks.refreshBacklight = [&] { calls.push_back("refresh"); };
    hooks.sendPreview = [&] { calls.push_back("preview"); };

    auto p = Default(0);
    MouseSyncBackup backup;
    LightSyncRecord green = Effect(1, 1, 1, 0x0000FF00);  // palette entry 3
    ApplyMouseSyncEffect(*p, backup, &green, false, hooks);
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "preview"}));
    // The colour is looked up in the palette and the matching entry is selected, without changing
    // the palette.
    EXPECT_EQ(p->pointer.selectedColour.get(), 3);

    LightSyncRecord odd = Effect(1, 1, 1, 0x00123456);  // in no entry: entry 0 takes it
    ApplyMouseSyncEffect(*p, backup, &odd, false, hooks);
    EXPECT_EQ(p->pointer.selectedColour.get(), 0);
    EXPECT_EQ(p->pointer.palette[0].get(), 0x00123456u);
    // Entry 3 was selected before this call, yet the unmatched colour replaces entry 0 and entry 3
    // keeps its green.
    EXPECT_EQ(p->pointer.palette[3].get(), 0x0000FF00u);

    // Without the page, the palette stays and nothing is called.
    calls.clear();
    auto q = Default(0);
    MouseSyncBackup b2;
    ApplyMouseSyncEffect(*q, b2, &green, false, MouseSyncHooks{});
    // Green would match entry 3, so a selection still at 0 shows that the palette step was
    // skipped.
    EXPECT_EQ(q->pointer.selectedColour.get(), 0);
    EXPECT_TRUE(calls.empty());
}

TEST(MouseProfile, LoadFollowUpKeepsTheDevicesDpiStage) {
    auto p = Default(0);
    p->settings.brightness = 2;
    auto state = std::make_unique<MouseDeviceState>();
    std::memset(state.get(), 0, sizeof *state);
    state->settings.dpiStage = 0;
    // The DPI stage goes from the device into the profile, while the other settings and the button
    // descriptors go from the profile into the device state.
    MouseLoadFollowUp(*p, *state);
    EXPECT_EQ(state->settings.dpiStage, 0);
    EXPECT_EQ(p->settings.dpiStage, 0);
    EXPECT_EQ(state->settings.brightness, 2);
    EXPECT_EQ(ToHex(BytesOf(state->buttons[1]), 6), "00 0E 00 01 02 20");
}

}  // namespace
