// The mouse record: defaults byte for byte, the device image, the DPI code
// table, the desktop pointer settings and the lighting synchronisation.
#include "devices/mouse/mouse_profile.h"
#include "platform/desktop_settings.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vx::devices;
using vx::platform::RecordingDesktopSettings;
using vx::test::putHex;
using vx::test::rawBytes;
using vx::test::refSum;
using vx::test::toHex;
using Op = RecordingDesktopSettings::Op;

namespace {

// The record goes on the heap because it is over 43 KB, and each caller gets its own copy to
// change freely. Slots count from 0.
std::unique_ptr<MouseProfile> Default(int slot) {
    auto p = std::make_unique<MouseProfile>();
    buildDefaultMouseProfile(*p, slot);
    return p;
}

// The default record built from the listed values by offset, independent of
// the record structure.
std::vector<uint8_t> expectedDefault(int slot) {
    // Bytes not written below must be zero in the real record too, so stray padding or an
    // uninitialised field shows up as a difference.
    std::vector<uint8_t> v(43407, 0);
    putHex(v, 0, "50 00 52 00 4F 00 46 00 49 00 4C 00 45 00");  // "PROFILE"
    // The seven UTF-16 letters fill bytes 0 to 13, so the slot digit is the low byte of the eighth
    // character and its high byte stays zero. Slot 4 gives "5".
    v[14] = uint8_t('1' + slot);
    const char* buttons[8] = {"00 0D 00 01 01 20", "00 0E 00 01 02 20", "00 0F 00 01 04 20", "00 15 00 01 10 20",
                              "00 14 00 01 08 20", "07 4D 01 00",       "07 4D 01 00",       "07 4D 01 00"};
    // Actions 0 to 7 are layer A and 8 to 15 layer B of the same buttons. The two layers of a
    // button lie next to each other, 300 bytes apart, with the descriptor 46 bytes into each
    // action. Action 11 is button 3 on layer B, at 1084 + 1800 + 300 + 46 = 3230.
    for (int a = 0; a < 16; ++a) putHex(v, 1084 + 600 * size_t(a % 8) + 300 * size_t(a / 8) + 46, buttons[a % 8]);
    for (int j = 0; j < 8; ++j) {
        // Eight blocks of 512 bytes start here and end at 43324, where the settings block begins.
        // Each holds the layer A descriptor at 0, the layer B descriptor at 254 and a checksum of
        // the first 510 bytes in its last two.
        size_t block = 39228 + 512 * size_t(j);
        putHex(v, block, buttons[j]);
        putHex(v, block + 254, buttons[j]);
        putLe16(v.data() + block + 510, refSum(0x8032, v.data() + block, 510));
    }
    putHex(v, 43324,
        "01 02 03 03 04  01 12 FF 00 00  01 24 FF 7F 00  01 49 FF FF 00  00 0A 0A 00 00 00 14  FF 00 00  FF 00 00");
    // The settings block is 33 bytes of data plus this two-byte sum, which puts the pointer
    // settings at 43359.
    putLe16(v.data() + 43324 + 33, refSum(0x8032, v.data() + 43324, 33));
    putHex(v, 43359,
        "0A 00 00 00  00  26 02 00 00  03 00 00 00 00  FF 00 00 00  FF 7F 00 00  FF FF 00 00  00 FF 00 00 "
        " 00 00 FF 00  00 FF FF 00  FF 00 FF 00  00 00 00 00");
    // This sum must be written last, since it covers everything before it, including the block
    // checksums.
    putLe16(v.data() + 43405, refSum(0xC4B8, v.data(), 43405));
    return v;
}

TEST(MouseProfile, DefaultsByteForByte) {
    for (int slot = 0; slot < 5; ++slot) {
        std::vector<uint8_t> want = expectedDefault(slot);
        std::vector<uint8_t> got = rawBytes(*Default(slot));
        // The sizes must match before the scan, which indexes both vectors by the length of one.
        ASSERT_EQ(got.size(), want.size());
        // Only the first differing offset is reported, because a dump of two 43407-byte vectors
        // would be unreadable. When the records are identical the index runs to the end and equals
        // the size.
        size_t firstDiff = 0;
        while (firstDiff < got.size() && got[firstDiff] == want[firstDiff]) ++firstDiff;
        EXPECT_EQ(firstDiff, got.size()) << "slot " << slot << " differs at byte " << firstDiff;
    }
}

TEST(MouseProfile, ShiftMaskFromLayerAActions) {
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
        for (int a : c.shiftActions) p->action(a).descriptor = builtinDescriptor(ActionId::Shift);
        // The mask is derived from the actions during the rebuild: bit n stands for button n.
        // Shift on actions 0 and 7 gives 0x01 | 0x80 = 0x81.
        rebuildMouseDeviceImage(*p);
        EXPECT_EQ(p->settings.shiftMask, c.mask);
        // The raw byte is checked as well as the field, which pins the mask to offset 23 of the
        // settings block.
        EXPECT_EQ(rawBytes(*p)[43324 + 23], c.mask);
    }
}

TEST(MouseProfile, RebuildCopiesActionsIntoTheBlocksWithChecksums) {
    auto p = Default(0);
    // Actions 3 and 11 are the two layers of button 3, so both changes must land in the same
    // block, at offsets 0 and 254.
    p->action(3).descriptor = builtinDescriptor(ActionId::DpiCycle);
    p->action(11).descriptor = builtinDescriptor(ActionId::Max);
    p->action(5).name.set(u"header only");  // the device never sees it
    p->settings.brightness = 1;
    rebuildMouseDeviceImage(*p);
    std::vector<uint8_t> v = rawBytes(*p);
    const size_t block3 = 39228 + 3 * 512;
    EXPECT_EQ(toHex(v.data() + block3, 6), "09 1E 01 01 04 30");
    EXPECT_EQ(toHex(v.data() + block3 + 254, 6), "07 32 01 09 00 04");
    EXPECT_EQ(getLe16(v.data() + block3 + 510), refSum(0x8032, v.data() + block3, 510));
    const size_t block5 = 39228 + 5 * 512;
    // Renaming action 5 leaves its descriptor in the block at the default.
    EXPECT_EQ(toHex(v.data() + block5, 4), "07 4D 01 00");
    EXPECT_EQ(getLe16(v.data() + 43324 + 33), refSum(0x8032, v.data() + 43324, 33));
    EXPECT_EQ(getLe16(v.data() + 43405), refSum(0xC4B8, v.data(), 43405));
}

TEST(MouseProfile, DpiCodeTable) {
    struct Case {
        uint8_t code;
        int dpi;  // 0: not in the table
    } cases[] = {{4, 200},   {6, 300},   {18, 800}, {36, 1600}, {73, 3200}, {113, 4900}, {115, 5000},
                 {0, 0},     {3, 0},     {5, 0},    {116, 0},   {255, 0}};
    for (const Case& c : cases) {
        // The codes are not evenly spaced: 4 is 200 and 6 is 300, but 36 is 1600 and 73 is 3200.
        // Codes in the gaps, such as 5, have no DPI and give an empty optional.
        auto dpi = dpiOfCode(c.code);
        if (c.dpi)
            EXPECT_EQ(dpi.value_or(-1), c.dpi) << int(c.code);
        else
            EXPECT_FALSE(dpi.has_value()) << int(c.code);
    }
    // Every step of 100 from 200 to 5000 must survive the round trip through its code.
    for (int dpi = 200; dpi <= 5000; dpi += 100) EXPECT_EQ(dpiOfCode(codeOfDpi(dpi)).value_or(-1), dpi) << dpi;
    // Values outside the table are clamped to the first or last code. Those between two steps go
    // to the nearer one, with the halfway point rounding up: 849 gives 18, the code for 800, while
    // 850 already gives 20.
    EXPECT_EQ(codeOfDpi(0), 4);
    EXPECT_EQ(codeOfDpi(849), 18);
    EXPECT_EQ(codeOfDpi(850), 20);
    EXPECT_EQ(codeOfDpi(99999), 115);
}

TEST(MouseProfile, PointerSettingsAppliedWhenInRangeAndDifferent) {
    struct Case {
        const char* what;
        int speed, precision, doubleClick;
        // The expected calls are compared in order: precision, then speed, then double-click time.
        // Values out of range are skipped, not clamped, so 21 or 0 for the speed causes no call.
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
    for (const Case& c : cases) {
        RecordingDesktopSettings desk;
        // The starting state is set explicitly, so that a case differs from the desktop only in
        // the values it means to change.
        desk.pointerSpeed = 10;
        desk.enhancedPointerPrecision = false;
        desk.doubleClickTime = 500;
        auto p = Default(0);
        p->pointer.pointerSpeed.set(c.speed);
        p->pointer.enhancePrecision = uint8_t(c.precision);
        p->pointer.doubleClickMs.set(c.doubleClick);
        applyPointerSettings(p->pointer, desk);
        EXPECT_EQ(desk.sets(), c.sets) << c.what << "\n" << desk.describe();
    }
    // An unavailable desktop: nothing is set, nothing breaks.
    RecordingDesktopSettings off;
    off.available = false;
    // The temporary profile lives until the end of this full expression, so the reference to its
    // pointer settings stays valid during the call.
    applyPointerSettings(Default(0)->pointer, off);
    for (const auto& call : off.sets()) EXPECT_FALSE(call.ok);
}

LightSyncRecord effect(uint8_t effect, uint8_t brightness, uint8_t speed, uint32_t colorRef) {
    LightSyncRecord r = defaultLightSync();
    r.effect = effect;
    r.brightness = brightness;
    r.speed = speed;
    // The colour has red in its lowest byte, as in a Windows COLORREF: 0x00123456 becomes red
    // 0x56, green 0x34, blue 0x12.
    r.colour = {uint8_t(colorRef), uint8_t(colorRef >> 8), uint8_t(colorRef >> 16), 0};
    return r;
}

TEST(MouseSync, EffectChangesTheSettingsBlock) {
    auto p = Default(0);
    MouseSyncBackup backup;
    LightSyncRecord e = effect(2, 1, 3, 0x00FF0000);
    applyMouseSyncEffect(*p, backup, &e, {});
    std::vector<uint8_t> v = rawBytes(*p);
    // Effect and speed are stored one higher than in the sync record, so 2 and 3 become 3 and 4,
    // while brightness 1 is copied unchanged. The colour goes into both colour fields, at offsets
    // 27 and 30.
    EXPECT_EQ(v[43324 + 2], 3);
    EXPECT_EQ(v[43324 + 3], 1);
    EXPECT_EQ(v[43324 + 4], 4);
    EXPECT_EQ(toHex(v.data() + 43324 + 27, 6), "00 00 FF 00 00 FF");
    EXPECT_TRUE(backup.held);

    struct Case {
        uint8_t effect;
        uint8_t s2;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0x83}, {200, 0x83}};
    for (const Case& c : cases) {
        auto q = Default(0);
        // 0x83 is a value that none of the mapped effects produces, so it shows that an unknown
        // effect such as 4 or 200 leaves the old one in place.
        q->settings.effect = 0x83;
        MouseSyncBackup b;
        LightSyncRecord x = effect(c.effect, 0, 0, 0);
        applyMouseSyncEffect(*q, b, &x, {});
        EXPECT_EQ(q->settings.effect, c.s2) << int(c.effect);
    }
}

TEST(MouseSync, RestoreBringsBackTheExactBlock) {
    auto p = Default(1);
    // These values differ from the defaults, so a restore that merely rebuilt the default block
    // would fail.
    p->settings.device20[1] = 0x77;
    p->settings.effect = 0x82;
    const std::vector<uint8_t> before = rawBytes(p->settings);
    MouseSyncBackup backup;
    LightSyncRecord a = effect(0, 2, 1, 0x123456), b = effect(3, 0, 0, 0xABCDEF);
    applyMouseSyncEffect(*p, backup, &a, {});
    applyMouseSyncEffect(*p, backup, &b, {});  // a second preview keeps the first backup
    EXPECT_NE(rawBytes(p->settings), before);
    // A null effect ends the preview: the saved block is copied back and the backup released.
    applyMouseSyncEffect(*p, backup, nullptr, {});
    EXPECT_EQ(rawBytes(p->settings), before);
    EXPECT_FALSE(backup.held);
    // Nothing held: "no effect" changes nothing.
    applyMouseSyncEffect(*p, backup, nullptr, {});
    EXPECT_EQ(rawBytes(p->settings), before);
}

TEST(MouseSync, CommitKeepsTheEffect) {
    auto p = Default(0);
    MouseSyncBackup backup;
    LightSyncRecord e = effect(1, 2, 2, 0x0000FF00);
    applyMouseSyncEffect(*p, backup, &e, {});
    // Committing drops the backup, so the null effect that follows has nothing to restore and the
    // green stays.
    applyMouseSyncEffect(*p, backup, &e, {.commit = true});
    EXPECT_FALSE(backup.held);
    const std::vector<uint8_t> committed = rawBytes(p->settings);
    applyMouseSyncEffect(*p, backup, nullptr, {});
    EXPECT_EQ(rawBytes(p->settings), committed);
    EXPECT_EQ(p->settings.colour1, (Rgb{0, 0xFF, 0}));
}

TEST(MouseSync, BacklightPageGetsPaletteAndPreview) {
    std::vector<std::string> calls;
    MouseSyncHooks hooks;
    hooks.backlightPageExists = true;
    // The callbacks hold a reference to the call list, so the list must outlive the hooks. Their
    // order matters: the page is refreshed before the preview is sent.
    hooks.refreshBacklight = [&] { calls.push_back("refresh"); };
    hooks.sendPreview = [&] { calls.push_back("preview"); };

    auto p = Default(0);
    MouseSyncBackup backup;
    LightSyncRecord green = effect(1, 1, 1, 0x0000FF00);  // palette entry 3
    applyMouseSyncEffect(*p, backup, &green, {}, hooks);
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "preview"}));
    EXPECT_EQ(p->pointer.selectedColour.get(), 3);

    LightSyncRecord odd = effect(1, 1, 1, 0x00123456);  // in no entry: entry 0 takes it
    // Entry 0 is overwritten and selected, and the other entries keep their colours, as the check
    // on entry 3 shows.
    applyMouseSyncEffect(*p, backup, &odd, {}, hooks);
    EXPECT_EQ(p->pointer.selectedColour.get(), 0);
    EXPECT_EQ(p->pointer.palette[0].get(), 0x00123456u);
    EXPECT_EQ(p->pointer.palette[3].get(), 0x0000FF00u);

    // Without the page, the palette stays and nothing is called.
    calls.clear();
    auto q = Default(0);
    MouseSyncBackup b2;
    applyMouseSyncEffect(*q, b2, &green, {}, MouseSyncHooks{});
    // Green is in entry 3 here too, so a selection still at 0 shows that the palette was not even
    // searched into the profile.
    EXPECT_EQ(q->pointer.selectedColour.get(), 0);
    EXPECT_TRUE(calls.empty());
}

TEST(MouseProfile, LoadFollowUpKeepsTheDevicesDpiStage) {
    auto p = Default(0);
    p->settings.brightness = 2;
    auto state = std::make_unique<MouseDeviceState>();
    // Starting from all zeros means that the non-zero brightness and descriptor bytes checked
    // below can only come from the follow-up.
    std::memset(state.get(), 0, sizeof *state);
    state->settings.dpiStage = 0;
    // Data moves from the profile into the device state, here brightness 2 and the button blocks.
    // The DPI stage is the exception: both sides end with the device's value, 0.
    mouseLoadFollowUp(*p, *state);
    EXPECT_EQ(state->settings.dpiStage, 0);
    EXPECT_EQ(p->settings.dpiStage, 0);
    EXPECT_EQ(state->settings.brightness, 2);
    EXPECT_EQ(toHex(bytesOf(state->buttons[1]), 6), "00 0E 00 01 02 20");
}

}  // namespace
