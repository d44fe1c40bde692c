// The keyboard record: defaults byte for byte, the device image, the effect
// type parameters, the keyboard repeat and the lighting synchronisation.
#include "devices/keyboard/keyboard_profile.h"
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

// The record is held on the heap and the slot is zero based, so slot 0 gives the name that ends in
// "1".
std::unique_ptr<KeyboardProfile> Default(int slot) {
    auto p = std::make_unique<KeyboardProfile>();
    buildDefaultKeyboardProfile(*p, slot);
    return p;
}

// Seven colours of three bytes each, red first, so one table takes 21 bytes and entry 3 is FF FF
// 00.
const char* kSevenColours = "00 00 FF  FF 00 FF  FF 00 00  FF FF 00  00 FF 00  00 FF FF  FF FF FF";

// The default record from the listed values, by offset.
std::vector<uint8_t> expectedDefault(int slot) {
    // Every byte that is not written below is expected to be zero, so stray data in unused parts
    // of the record fails the comparison too.
    std::vector<uint8_t> v(13449, 0);
    putHex(v, 0, "50 00 52 00 4F 00 46 00 49 00 4C 00 45 00");
    // The name is stored two bytes per character. Only the low byte is set here, and the zero fill
    // supplies the high one.
    v[14] = uint8_t('1' + slot);
    const char* keys[4] = {"07 2F 00 01 23 12", "07 40 00 01 8A 11", "07 2E 00 01 94 11", "07 3F 00 01 92 11"};
    for (int k = 0; k < 4; ++k) {
        // The same six bytes are expected twice: inside the 300-byte action entry at offset 46,
        // and at the start of the 256-byte key block that forms the device image.
        putHex(v, 1084 + 300 * size_t(k) + 46, keys[k]);
        size_t block = 10620 + 256 * size_t(k);
        putHex(v, block, keys[k]);
        // The block's own sum covers its first 254 bytes and fills the last two, low byte first.
        putLe16(v.data() + block + 254, refSum(0x8032, v.data() + block, 254));
    }
    const size_t s = 11644;
    putHex(v, s, "00 00 04 01 03 00 08 02 05 01");
    // One pair for each of the types 0 to 11: the first byte is the chosen colour index, the
    // second the speed, here 3.
    for (int t = 0; t < 12; ++t) putHex(v, s + 10 + 2 * size_t(t), "00 03");
    // Seven tables of 21 bytes run from 34 to 181 within the settings. The two colours of type 7
    // follow at 181 and 184, then the sum at 187.
    for (int i = 0; i < 7; ++i) putHex(v, s + 34 + 21 * size_t(i), kSevenColours);
    putHex(v, s + 181, "FF 00 00 FF 7F 00");
    putLe16(v.data() + s + 187, refSum(0x8032, v.data() + s, 187));
    // Custom tables: matrix codes 18, 11, 19, 27 are places 38, 55, 56, 57.
    for (int n = 0; n < 4; ++n)
        for (size_t place : {38, 55, 56, 57}) v[11833 + 378 * size_t(n) + 252 + place] = 0xFF;
    // Each custom table is 378 bytes, three planes of 126 places, so 252 above selects the third
    // plane. One sum covers all four tables: 4 * 378 = 1512.
    putLe16(v.data() + 13345, refSum(0x8032, v.data() + 11833, 1512));
    putHex(v, 13347, "01 00 00 00 1F 00 00 00");
    for (int n = 0; n < 4; ++n) putHex(v, 13355 + 21 * size_t(n), kSevenColours);
    // This sum must come last because it runs over the whole record before it, including the
    // block, settings and table sums. It also starts from a different seed.
    putLe16(v.data() + 13447, refSum(0xC4BB, v.data(), 13447));
    return v;
}

TEST(KeyboardProfile, DefaultsByteForByte) {
    for (int slot = 0; slot < 5; ++slot) {
        std::vector<uint8_t> want = expectedDefault(slot);
        std::vector<uint8_t> got = rawBytes(*Default(slot));
        // Finding the first differing index lets a failure name one offset instead of printing two
        // buffers of 13449 bytes.
        size_t firstDiff = 0;
        while (firstDiff < got.size() && got[firstDiff] == want[firstDiff]) ++firstDiff;
        EXPECT_EQ(firstDiff, got.size()) << "slot " << slot << " differs at byte " << firstDiff;
    }
    // Key block 0 holds ACHome and its checksum 0x8032 + 0x6C.
    std::vector<uint8_t> v = rawBytes(*Default(0));
    EXPECT_EQ(toHex(v.data() + 10620, 6), "07 2F 00 01 23 12");
    // 07 + 2F + 00 + 01 + 23 + 12 = 6C, and the rest of the block is zero, so the sum is 0x809E,
    // stored low byte first.
    EXPECT_EQ(toHex(v.data() + 10620 + 254, 2), "9E 80");
}

TEST(KeyboardProfile, RebuildCopiesActionsIntoTheKeyBlocks) {
    auto p = Default(2);
    p->actions[1].descriptor = builtinDescriptor(ActionId::Shift);
    p->settings.gameMode = 1;
    p->customTables[2].red[0] = 9;
    // The three edits above touch an action, the settings and a colour table, so each partial sum
    // and the sum of the whole record has to be computed anew by this one call.
    rebuildKeyboardDeviceImage(*p);
    std::vector<uint8_t> v = rawBytes(*p);
    const size_t block1 = 10620 + 256;
    EXPECT_EQ(toHex(v.data() + block1, 6), "09 38 01 01 07 30");
    EXPECT_EQ(getLe16(v.data() + block1 + 254), refSum(0x8032, v.data() + block1, 254));
    EXPECT_EQ(getLe16(v.data() + 11644 + 187), refSum(0x8032, v.data() + 11644, 187));
    EXPECT_EQ(getLe16(v.data() + 13345), refSum(0x8032, v.data() + 11833, 1512));
    EXPECT_EQ(getLe16(v.data() + 13447), refSum(0xC4BB, v.data(), 13447));
}

TEST(KeyboardProfile, CustomColourPlaces) {
    struct Case {
        int code;
        // The codes count down columns of eight and the places along rows of 18: place = 18 *
        // (code % 8) + code / 8. Code 18 is row 2, column 2, giving 38. Row 7 does not exist, so 7
        // has no place, and 144 would be column 18, one past the last.
        int place;  // -1: none
    } cases[] = {{0, 0}, {18, 38}, {11, 55}, {19, 56}, {27, 57}, {8, 1}, {1, 18}, {142, 125}, {7, -1}, {-1, -1},
                 {144, -1}};
    for (const Case& c : cases) {
        auto i = customColourIndex(c.code);
        if (c.place < 0)
            EXPECT_FALSE(i.has_value()) << c.code;
        else
            EXPECT_EQ(i.value_or(999), size_t(c.place)) << c.code;
    }
    CustomColourTable t{};
    EXPECT_TRUE(setCustomKeyColour(t, 18, {1, 2, 3}));
    EXPECT_EQ(t.red[38], 1);
    EXPECT_EQ(t.green[38], 2);
    EXPECT_EQ(t.blue[38], 3);
    EXPECT_FALSE(setCustomKeyColour(t, 7, {1, 2, 3}));
}

TEST(KeyboardProfile, TypeParametersAndColours) {
    auto p = Default(0);
    p->settings.currentSlot = 2;
    // The custom type reads and writes the slot's own pair and colours.
    ASSERT_TRUE(setTypeParams(*p, 8, {3, 1}));
    EXPECT_EQ(p->customParams[2][0], 3);
    EXPECT_EQ(p->customParams[2][1], 1);
    // The shared pair of type 8 must stay untouched, otherwise one slot's custom choice would leak
    // into the settings block.
    EXPECT_EQ(p->settings.typeParams[8][0], 0);
    ASSERT_TRUE(setTypeColour(*p, 8, 3, {9, 8, 7}));
    EXPECT_EQ(p->customColours[2][3], (Rgb{9, 8, 7}));
    EXPECT_EQ(typeColour(*p, 8, 3).value_or(Rgb{}), (Rgb{9, 8, 7}));
    EXPECT_EQ(p->settings.colourTables[0][3], (Rgb{0xFF, 0xFF, 0}));

    // Other types use the settings block.
    struct Case {
        int type;
        int index;
        // Zero can mean refused because the colours start at offset 34. An offset is 34 + 21 *
        // table + 3 * index; type 1, index 6 lands at 34 + 21 + 18 = 73.
        size_t offsetInSettings;  // where the colour lands; 0: refused
    } cases[] = {
        {0, 0, 34},  {1, 6, 34 + 21 + 18}, {3, 2, 34 + 63 + 6}, {6, 1, 34 + 84 + 3}, {10, 0, 34 + 105},
        {11, 6, 34 + 126 + 18}, {7, 1, 184}, {7, 2, 0}, {4, 0, 0}, {5, 0, 0}, {9, 0, 0}, {12, 0, 0}, {0, 7, 0},
    };
    for (const Case& c : cases) {
        auto q = Default(0);
        bool ok = setTypeColour(*q, c.type, c.index, {0x11, 0x22, 0x33});
        EXPECT_EQ(ok, c.offsetInSettings != 0) << c.type << "/" << c.index;
        if (ok) {
            EXPECT_EQ(toHex(bytesOf(q->settings) + c.offsetInSettings, 3), "11 22 33") << c.type;
        }
    }
    // Type 5 refuses colours in the cases above but still has a parameter pair, whose second byte
    // is read back as the speed.
    ASSERT_TRUE(setTypeParams(*p, 5, {1, 2}));
    EXPECT_EQ(p->settings.typeParams[5][1], 2);
    EXPECT_EQ(typeParams(*p, 5)->speed, 2);

    // A broken slot number refuses the custom type instead of writing past the block.
    p->settings.currentSlot = 9;
    EXPECT_FALSE(typeParams(*p, 8).has_value());
    EXPECT_FALSE(setTypeColour(*p, 8, 0, {1, 1, 1}));

    EXPECT_EQ(keyboardTypeColourCount(7), 2);
    EXPECT_EQ(keyboardTypeColourCount(4), 0);
    EXPECT_EQ(keyboardTypeColourCount(8), 7);
    EXPECT_FALSE(keyboardTypeHasSpeed(2));
    EXPECT_TRUE(keyboardTypeHasSpeed(0));
}

TEST(KeyboardProfile, RepeatAppliedWhenDifferent) {
    struct Case {
        int delay, speed;
        bool persist;
        // The expected calls in order, delay before speed. A value equal to the desktop's current
        // one causes no call, and neither do 4, 32 or -1, which lie outside the accepted ranges.
        std::vector<RecordingDesktopSettings::Call> sets;
    } cases[] = {
        {1, 31, true, {}},
        {3, 31, true, {{Op::SetKeyboardRepeatDelay, 3, true, true}}},
        {0, 5, false, {{Op::SetKeyboardRepeatDelay, 0, false, true}, {Op::SetKeyboardRepeatSpeed, 5, false, true}}},
        {4, 32, true, {}},
        {-1, -1, true, {}},
    };
    for (const Case& c : cases) {
        RecordingDesktopSettings desk;
        // The starting values equal the first case, so that case must produce no call.
        desk.keyboardRepeatDelay = 1;
        desk.keyboardRepeatSpeed = 31;
        applyKeyboardRepeat(c.delay, c.speed, c.persist, desk);
        EXPECT_EQ(desk.sets(), c.sets) << c.delay << "/" << c.speed << "\n" << desk.describe();
    }
}

// Starts from the default record so that fields not named here keep valid values; the fourth
// colour byte is zero.
LightSyncRecord effect(uint8_t effect, uint8_t brightness, uint8_t speed, Rgb colour) {
    LightSyncRecord r = defaultLightSync();
    r.effect = effect;
    r.brightness = brightness;
    r.speed = speed;
    r.colour = {colour.r, colour.g, colour.b, 0};
    return r;
}

TEST(KeyboardSync, EffectSetsTheSlotsTypeColourAndSpeed) {
    struct Case {
        uint8_t effect;
        int type;
    } cases[] = {{0, 2}, {1, 3}, {2, 4}, {3, 0}};
    for (const Case& c : cases) {
        auto p = Default(0);
        p->settings.currentSlot = 1;
        p->settings.typeParams[c.type][0] = 4;  // colour index 4 of the type
        // Cleared first so that the 1 expected below can only come from the applied effect.
        p->settings.changed = 0;
        KeyboardSyncBackup backup;
        LightSyncRecord e = effect(c.effect, 2, 1, {0x12, 0x34, 0x56});
        applyKeyboardSyncEffect(*p, backup, &e, {});
        EXPECT_EQ(p->settings.slotType[1], c.type) << int(c.effect);
        // The speed is stored for type 2 as well, although keyboardTypeHasSpeed reports false for
        // it.
        EXPECT_EQ(p->settings.typeParams[c.type][1], 1) << int(c.effect);
        // The effect's brightness is stored one higher: 2 becomes 3 here, and 3 becomes 4 in the
        // restore test.
        EXPECT_EQ(p->settings.brightness, 3);
        EXPECT_EQ(p->settings.changed, 1);
        if (c.type != 4) {  // Colorful cycle has no colour choice
            EXPECT_EQ(typeColour(*p, c.type, 4).value_or(Rgb{}), (Rgb{0x12, 0x34, 0x56})) << int(c.effect);
        }
        // Without commit the earlier settings stay in the backup, so a later call with no effect
        // can bring them back.
        EXPECT_TRUE(backup.held);
    }
    // Effect 3 on the default record: slot 3 (Wave) becomes Light trails.
    auto p = Default(0);
    KeyboardSyncBackup backup;
    LightSyncRecord e = effect(3, 0, 0, {1, 2, 3});
    applyKeyboardSyncEffect(*p, backup, &e, {});
    // The current slot was not set here, so index 3 is the one the default record selects.
    EXPECT_EQ(p->settings.slotType[3], 0);
    // An unknown effect keeps the type; a custom slot takes the colour into its own table.
    auto q = Default(0);
    q->settings.currentSlot = 1;  // Customize
    // The custom slot's own pair picks the colour entry to overwrite, so the effect's colour must
    // land in entry 2 of slot 1.
    q->customParams[1][0] = 2;
    LightSyncRecord x = effect(9, 0, 3, {7, 7, 7});
    KeyboardSyncBackup b2;
    applyKeyboardSyncEffect(*q, b2, &x, {});
    EXPECT_EQ(q->settings.slotType[1], 8);
    EXPECT_EQ(q->customColours[1][2], (Rgb{7, 7, 7}));
    EXPECT_EQ(q->customParams[1][1], 3);
}

TEST(KeyboardSync, RestoreCommitAndHooks) {
    auto p = Default(4);
    const std::vector<uint8_t> before = rawBytes(p->settings);
    std::vector<std::string> calls;
    KeyboardSyncHooks hooks;
    hooks.refreshPages = [&] { calls.push_back("refresh"); };
    hooks.sendPreview = [&](bool deferred) { calls.push_back(deferred ? "deferred" : "now"); };
    KeyboardSyncBackup backup;
    LightSyncRecord e = effect(0, 3, 2, {1, 1, 1});
    applyKeyboardSyncEffect(*p, backup, &e, {.deferPreview = true}, hooks);
    // A null effect with a held backup restores the settings byte for byte. It also refreshes the
    // pages and sends the preview at once, as the options do not defer it.
    applyKeyboardSyncEffect(*p, backup, nullptr, {}, hooks);
    EXPECT_EQ(rawBytes(p->settings), before);
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "deferred", "refresh", "now"}));
    // Nothing held, no effect: no call at all.
    calls.clear();
    applyKeyboardSyncEffect(*p, backup, nullptr, {}, hooks);
    EXPECT_TRUE(calls.empty());
    // A committed effect stays.
    applyKeyboardSyncEffect(*p, backup, &e, {.commit = true}, hooks);
    // Committing drops the backup, which is why the following call without an effect has nothing
    // to restore.
    EXPECT_FALSE(backup.held);
    const std::vector<uint8_t> committed = rawBytes(p->settings);
    applyKeyboardSyncEffect(*p, backup, nullptr, {}, hooks);
    EXPECT_EQ(rawBytes(p->settings), committed);
    // A broken slot number leaves types and colours alone but no crash.
    p->settings.currentSlot = 200;
    // Brightness does not depend on the slot, so it is still applied when the slot number is out
    // of range. The hooks are left out here.
    applyKeyboardSyncEffect(*p, backup, &e, {.commit = true});
    EXPECT_EQ(p->settings.brightness, 4);
    EXPECT_EQ(p->settings.rollover, 1);
}

TEST(KeyboardProfile, LoadFollowUpSeedsTheDeviceState) {
    auto p = Default(0);
    p->repeatDelay.set(2);
    p->repeatSpeed.set(20);
    // Deliberately not the real sum of the tables: finding it unchanged in the state shows that
    // the stored value is copied, not computed again.
    p->customTablesSum.set(0xABCD);
    auto state = std::make_unique<KeyboardDeviceState>();
    // The repeat values are returned to the caller, while the settings, colour tables and key
    // blocks are copied into the state.
    KeyboardRepeatValues r = keyboardLoadFollowUp(*p, *state);
    EXPECT_EQ(r.delay, 2);
    EXPECT_EQ(r.speed, 20);
    EXPECT_EQ(rawBytes(state->settings), rawBytes(p->settings));
    // The table sum sits directly behind the 1512 table bytes, low byte first.
    EXPECT_EQ(toHex(state->colourTables.data() + 1512, 2), "CD AB");
    EXPECT_EQ(toHex(bytesOf(state->keys[0]), 6), "07 2F 00 01 23 12");
}

}  // namespace
