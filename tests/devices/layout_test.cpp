// Byte positions of the stored records (their sizes are static_asserts in
// their headers): every field written through its accessor must land on the
// documented bytes, little-endian.
#include "devices/action.h"
#include "devices/keyboard/keyboard_profile.h"
#include "devices/light_sync.h"
#include "devices/mouse/mouse_profile.h"
#include "macros/macro_store.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vx::devices;
using vx::test::hex;
using vx::test::toHex;

namespace {

// Writes one field of a zeroed record and compares the bytes at an offset.
template <class R>
void expectField(const char* what, const std::function<void(R&)>& write, size_t offset, const std::string& text) {
    // The record lives on the heap because the larger ones take tens of kilobytes; a mouse profile
    // is 43405 bytes plus a two-byte checksum.
    auto r = std::make_unique<R>();
    // Starting from zeros lets the last check treat a nonzero byte outside the field as a stray
    // write. A stray zero would go unnoticed, so the callers write nonzero values.
    std::memset(r.get(), 0, sizeof(R));
    write(*r);
    std::vector<uint8_t> want = hex(text);
    const uint8_t* raw = bytesOf(*r);
    // An offset beyond the record ends the helper here, before the comparison reads past the
    // allocation. A fatal assertion leaves only this function, so the caller goes on with its next
    // field.
    ASSERT_LE(offset + want.size(), sizeof(R)) << what;
    EXPECT_EQ(toHex(raw + offset, want.size()), toHex(want.data(), want.size())) << what;
    // Nothing else was touched.
    size_t nonZero = 0;
    // Counts the nonzero bytes on both sides of the expected range. This catches a write that is
    // too long or lands in a neighbouring field as well.
    for (size_t i = 0; i < sizeof(R); ++i)
        if (raw[i] != 0 && (i < offset || i >= offset + want.size())) ++nonZero;
    EXPECT_EQ(nonZero, 0u) << what;
}

// The offsets follow the record from front to back, and each array must end where the next field
// starts. For example, 16 action records of 300 bytes from 1084 end at 5884, where the launch
// paths begin.
TEST(RecordLayout, MouseProfileFieldsLandOnTheirBytes) {
    using F = std::function<void(MouseProfile&)>;
    // Two characters give four bytes, low byte first, and the last two bytes of the pattern are
    // the terminating zero unit.
    expectField<MouseProfile>("name", F([](MouseProfile& p) { p.name.set(u"Ab"); }), 0, "41 00 62 00 00 00");
    // Unit 520 is the last of the path: 42 + 520 * 2 = 1082, and its two bytes end at 1084, where
    // the action records start.
    expectField<MouseProfile>("program", F([](MouseProfile& p) { p.program.setUnit(520, 0x1234); }), 42 + 1040,
                              "34 12");
    // Action 9 is layer B of button 1: the fourth record.
    expectField<MouseProfile>("action 9 id", F([](MouseProfile& p) { p.action(9).descriptor.actionId = 0xAB; }),
                              1084 + 600 + 300 + 47, "AB");
    // Action 7 is layer A of button 7. Each button takes two records of 300 bytes, one per layer,
    // so it begins at 1084 + 7 * 600 = 5284, with the type at byte 46 of the record.
    expectField<MouseProfile>("action 7 type", F([](MouseProfile& p) { p.action(7).descriptor.type = 0x99; }),
                              1084 + 600 * 7 + 46, "99");
    // A path takes 1042 bytes, that is 521 units with the terminator. Sixteen of them from 5884
    // end at 22556, where the texts begin.
    expectField<MouseProfile>("launch 3", F([](MouseProfile& p) { p.launchPaths[3].set(u"Z"); }),
                              5884 + 1042 * 3, "5A 00");
    expectField<MouseProfile>("text 15", F([](MouseProfile& p) { p.sendStrings[15].setUnit(0, u'q'); }),
                              22556 + 1042 * 15, "71 00");
    // Inside a 512-byte block layer A fills the first 254 bytes and layer B follows. The count is
    // byte 3 of a descriptor, giving 39228 + 3584 + 254 + 3 = 43069.
    expectField<MouseProfile>("block 7 layer B", F([](MouseProfile& p) { p.buttonTable[7].layerB.count = 5; }),
                              39228 + 512 * 7 + 254 + 3, "05");
    // Two descriptors take 508 bytes, and the block's sum stands in its last two bytes, 510 and
    // 511.
    expectField<MouseProfile>("block 2 sum", F([](MouseProfile& p) { p.buttonTable[2].sum.set(0xBEEF); }),
                              39228 + 512 * 2 + 510, "EF BE");
    // The DPI codes lie five bytes apart in the settings: stage 0 at byte 6, so stage 2 at 6 + 2 *
    // 5 = 16.
    expectField<MouseProfile>("stage 2 dpi", F([](MouseProfile& p) { p.settings.stages[2].dpiCode = 0x49; }),
                              43324 + 16, "49");
    expectField<MouseProfile>("shift mask", F([](MouseProfile& p) { p.settings.shiftMask = 0x5A; }), 43324 + 23,
                              "5A");
    expectField<MouseProfile>("colour 2", F([](MouseProfile& p) { p.settings.colour2 = {1, 2, 3}; }), 43324 + 30,
                              "01 02 03");
    // The sum closes the 35-byte settings block, so the pointer settings start at 43324 + 35 =
    // 43359.
    expectField<MouseProfile>("settings sum", F([](MouseProfile& p) { p.settings.sum.set(0x0102); }), 43324 + 33,
                              "02 01");
    expectField<MouseProfile>("double click",
                              F([](MouseProfile& p) { p.pointer.doubleClickMs.set(0x11223344); }), 43359 + 5,
                              "44 33 22 11");
    // Palette entries are four bytes wide, so entry 6 lies 24 bytes into the palette.
    expectField<MouseProfile>("palette 6", F([](MouseProfile& p) { p.pointer.palette[6].set(0x00FF00FF); }),
                              43359 + 14 + 24, "FF 00 FF 00");
    // Minus one is stored in two's complement, which makes all four bytes FF. The field follows
    // the seven palette entries: 14 + 7 * 4 = 42.
    expectField<MouseProfile>("selected colour", F([](MouseProfile& p) { p.pointer.selectedColour.set(-1); }),
                              43359 + 42, "FF FF FF FF");
    // The checksum follows the last pointer field, 43359 + 46 = 43405, and covers none of its own
    // two bytes.
    expectField<MouseProfile>("checksum", F([](MouseProfile& p) { p.checksum.set(0xC4B8); }), 43405, "B8 C4");
}

// The front of this record follows the same plan as the mouse's, with four actions, paths, texts
// and key blocks. Four actions from 1084 end at 2284, where the paths begin.
TEST(RecordLayout, KeyboardProfileFieldsLandOnTheirBytes) {
    using F = std::function<void(KeyboardProfile&)>;
    expectField<KeyboardProfile>("key 3 action", F([](KeyboardProfile& p) { p.actions[3].descriptor.repeat = 7; }),
                                 1084 + 900 + 48, "07");
    expectField<KeyboardProfile>("launch 1", F([](KeyboardProfile& p) { p.launchPaths[1].set(u"x"); }),
                                 2284 + 1042, "78 00");
    expectField<KeyboardProfile>("text 2", F([](KeyboardProfile& p) { p.sendStrings[2].set(u"y"); }),
                                 6452 + 2084, "79 00");
    // Key blocks are 256 bytes, half the size of the mouse's, with the sum again in the last two:
    // 10620 + 256 + 254 = 11130.
    expectField<KeyboardProfile>("key block 1 sum", F([](KeyboardProfile& p) { p.keyBlocks[1].sum.set(0x809E); }),
                                 10620 + 256 + 254, "9E 80");
    expectField<KeyboardProfile>("slot 3 type", F([](KeyboardProfile& p) { p.settings.slotType[3] = 5; }),
                                 11644 + 8, "05");
    // The parameters are stored in pairs. Type 11 has its pair at bytes 32 and 33 of the settings,
    // right before the colour tables at 34.
    expectField<KeyboardProfile>("type 11 speed", F([](KeyboardProfile& p) { p.settings.typeParams[11][1] = 2; }),
                                 11644 + 33, "02");
    // The table index is not the type number: type 11 uses table 6. A table holds seven colours of
    // three bytes, so colour 6 lies 18 bytes into it.
    expectField<KeyboardProfile>("table of type 11, colour 6",
                                 F([](KeyboardProfile& p) { p.settings.colourTables[6][6] = {7, 8, 9}; }),
                                 11644 + 34 + 6 * 21 + 18, "07 08 09");
    expectField<KeyboardProfile>("two colours",
                                 F([](KeyboardProfile& p) { p.settings.twoColours[1] = {0xA, 0xB, 0xC}; }),
                                 11644 + 184, "0A 0B 0C");
    // A custom table stores its colours as three planes of 126 bytes, not as triples. Blue starts
    // at 252, and entry 125 of table 3 is the last byte before the sum at 13345.
    expectField<KeyboardProfile>("custom table 3 blue",
                                 F([](KeyboardProfile& p) { p.customTables[3].blue[125] = 0xEE; }),
                                 11833 + 378 * 3 + 252 + 125, "EE");
    expectField<KeyboardProfile>("custom sum", F([](KeyboardProfile& p) { p.customTablesSum.set(0x1234); }),
                                 13345, "34 12");
    // A negative value shows that the field is signed and four bytes wide: -2 becomes FE FF FF FF.
    expectField<KeyboardProfile>("repeat delay", F([](KeyboardProfile& p) { p.repeatDelay.set(-2); }), 13347,
                                 "FE FF FF FF");
    expectField<KeyboardProfile>("repeat speed", F([](KeyboardProfile& p) { p.repeatSpeed.set(31); }), 13351,
                                 "1F 00 00 00");
    // Each set again holds seven colours of three bytes, so colour 2 of set 1 lies at 21 + 6 from
    // the start of the field.
    expectField<KeyboardProfile>("custom colours",
                                 F([](KeyboardProfile& p) { p.customColours[1][2] = {1, 2, 3}; }), 13355 + 21 + 6,
                                 "01 02 03");
    expectField<KeyboardProfile>("custom params", F([](KeyboardProfile& p) { p.customParams[2][1] = 3; }),
                                 13439 + 5, "03");
    expectField<KeyboardProfile>("checksum", F([](KeyboardProfile& p) { p.checksum.set(0xC4BB); }), 13447,
                                 "BB C4");
}

TEST(RecordLayout, SmallRecordsLandOnTheirBytes) {
    using A = std::function<void(ActionRecord&)>;
    expectField<ActionRecord>("fixed delay", A([](ActionRecord& r) { r.fixedDelayMs.set(0x01020304); }), 34,
                              "04 03 02 01");
    expectField<ActionRecord>("loop until release", A([](ActionRecord& r) { r.loopUntilRelease = 1; }), 40, "01");
    // Flag 3 is the last of four at bytes 42 to 45; the descriptor starts right behind it at 46.
    expectField<ActionRecord>("Win flag", A([](ActionRecord& r) { r.modifierFlags[3] = 1; }), 45, "01");
    // The descriptor has a four-byte head and 125 items of two bytes. Item 124 therefore lies at
    // 46 + 4 + 248 = 298 and ends the 300-byte record.
    expectField<ActionRecord>("last item", A([](ActionRecord& r) { r.descriptor.setItem(124, 0xC00A); }), 298,
                              "0A C0");
    using L = std::function<void(LightSyncRecord&)>;
    expectField<LightSyncRecord>("kind mask", L([](LightSyncRecord& r) { r.kindMask.set(0x01020304); }), 4,
                                 "04 03 02 01");
    // Palette entries take four bytes, so entry 8 starts at 12 + 32 and its blue byte is the
    // third.
    expectField<LightSyncRecord>("black slot", L([](LightSyncRecord& r) { r.palette[8].b = 9; }), 12 + 32 + 2, "09");
    using vx::macros::MacroFile;
    using vx::macros::MacroStoreImage;
    using S = std::function<void(MacroStoreImage&)>;
    // The slots start after a two-byte head and take 300 bytes each, so slot 1 begins at 302.
    expectField<MacroStoreImage>("slot 1 name", S([](MacroStoreImage& m) { m.macros[1].name.set(u"A"); }), 302,
                                 "41 00");
    // The high byte of the last item in the last slot, 2 + 99 * 300 + 299 = 30001, directly before
    // the checksum.
    expectField<MacroStoreImage>("slot 99 last byte",
                                 S([](MacroStoreImage& m) { m.macros[99].descriptor.items[124].b[1] = 0x77; }),
                                 30001, "77");
    expectField<MacroStoreImage>("checksum", S([](MacroStoreImage& m) { m.checksum.set(0xDBDB); }), 30002,
                                 "DB DB");
    using M = std::function<void(MacroFile&)>;
    expectField<MacroFile>("checksum", M([](MacroFile& m) { m.checksum.set(0x9999); }), 300, "99 99");
}

TEST(RecordLayout, TextFieldsAreCutAndTerminated) {
    // Room for four units, one of which is kept for the terminator, so at most three characters
    // fit.
    Utf16Text<4> t;
    // Nonzero filler makes any byte that set() leaves unwritten visible in the comparisons below.
    std::memset(t.b, 0xCC, sizeof t.b);
    t.set(u"abcdef");
    EXPECT_EQ(t.str(), u"abc");
    EXPECT_EQ(toHex(t.b, 8), "61 00 62 00 63 00 00 00");
    // A shorter text must clear the rest of the field. Otherwise the old "bc" would stay behind
    // the terminator and change the bytes and checksum of a record with the same visible text.
    t.set(u"z");
    EXPECT_EQ(toHex(t.b, 8), "7A 00 00 00 00 00 00 00");
    // A field without its terminator is read up to the last unit only.
    std::memset(t.b, 0x41, sizeof t.b);
    // All four units now hold 0x4141. Reading stops after three, since the last unit is reserved
    // for the terminator.
    EXPECT_EQ(t.str().size(), 3u);
    // Units beyond the basic plane are kept as they are.
    Utf16Text<16> n;
    n.set(u"\U0001F600x");
    EXPECT_EQ(n.str(), u"\U0001F600x");
    // The character is stored as a surrogate pair, so it takes two units and the first one is
    // 0xD83D.
    EXPECT_EQ(n.unit(0), 0xD83D);
}

}  // namespace

#include "devices/profile_manager_block.h"

namespace {

TEST(RecordLayout, ProfileManagerBlock) {
    using F = std::function<void(ProfileManagerBlock&)>;
    expectField<ProfileManagerBlock>("current", F([](ProfileManagerBlock& b) { b.currentProfile.set(4); }), 0,
                                     "04 00 00 00");
    // Names take 42 bytes, as in the profiles. Five of them after the four-byte index end at 4 +
    // 210 = 214, where the paths begin.
    expectField<ProfileManagerBlock>("name 4", F([](ProfileManagerBlock& b) { b.names[4].set(u"N"); }),
                                     4 + 42 * 4, "4E 00");
    expectField<ProfileManagerBlock>("path 1", F([](ProfileManagerBlock& b) { b.paths[1].set(u"P"); }),
                                     214 + 1042, "50 00");
    // Five paths of 1042 bytes from 214 end exactly at 5424, so there is no padding and no
    // checksum at the end.
    EXPECT_EQ(sizeof(ProfileManagerBlock), 5424u);
}

TEST(ProfileManagerBlock, CarriesNamesAndPathsBothWays) {
    MouseProfiles mouse(mouseProfileFormat(), "/nonexistent/");
    mouse.storage().buildDefaultProfile(-1);
    mouse[2].program.set(u"/usr/bin/game");
    ProfileManagerBlock b = makeProfileManagerBlock(mouse.storage(), 2);
    EXPECT_EQ(b.currentProfile.get(), 2);
    EXPECT_EQ(b.names[3].str(), u"PROFILE4");
    EXPECT_EQ(b.paths[2].str(), u"/usr/bin/game");
    // Longer than the 20 characters a name can hold, so the write into the block already has to
    // cut it.
    b.names[0].set(u"A name of twenty-five chars");
    b.paths[4].set(u"/opt/x");
    applyProfileManagerBlock(b, mouse.storage());
    EXPECT_EQ(mouse[0].name.str(), u"A name of twenty-fiv");
    EXPECT_EQ(mouse[4].program.str(), u"/opt/x");
    EXPECT_EQ(mouse.storage().programPathText(4), u"/opt/x");
    // Applying the block copies the untouched names back as they were, so slot 1 keeps its default
    // name.
    EXPECT_EQ(mouse[1].name.str(), u"PROFILE2");
}

}  // namespace
