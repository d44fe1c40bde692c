// Key names: the scan-code table, the reverse lookups with their fix-ups,
// the system names, and Linux key codes.
#include "macros/key_names.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <map>

using namespace vx::macros;

namespace {

// A desktop that names some keys, and records what it was asked.
class FakeLayout {
public:
    std::map<std::pair<int, bool>, std::u16string> names;
    std::vector<std::pair<int, bool>> asked;
    FakeLayout() {
        setSystemKeyNameSource([this](int scan, bool ext) {
            asked.push_back({scan, ext});
            auto it = names.find({scan, ext});
            return it == names.end() ? std::u16string() : it->second;
        });
    }
    ~FakeLayout() { setSystemKeyNameSource({}); }
};

TEST(KeyNames, HookEventsWithoutSystemNames) {
    struct Case {
        unsigned vk, scan, flags;
        KeyCode code;
        std::u16string name;
    } cases[] = {
        {0, 0x1E, 0x00, 0x04, u"A"},
        {0, 0x1E, 0x80, 0x04, u"A"},  // the up flag does not select a variant
        {0, 0x1C, 0x00, 0x28, u"Enter"},
        {0, 0x1C, 0x01, 0x58, u"NPAD Enter"},
        {0, 0x36, 0x01, 0xE5, u"R-SHIFT"},
        {0, 0x36, 0x00, 0x00, u""},       // right Shift without the extended flag
        {0, 0x1E, 0x10, 0x00, u""},       // injected without extended: not recorded
        {0, 0x10, 0x11, 0x80B6, u"Prev Track"},
        {0, 0x45, 0x00, 0x48, u"Pause"},
        {0, 0x45, 0x01, 0x53, u"NumLock"},
        {0, 0x5B, 0x01, 0xE3, u"L-WIN"},
        {0, 0x28, 0x00, 0x34, u"'\""},
        {0, 0x2B, 0x00, 0x31, u"\\|"},
        {0, 0x76, 0x00, 0x73, u"F24"},
        {0, 0x54, 0x00, 0x00, u""},       // an empty row
        {0, 0x77, 0x00, 0x00, u""},       // past the table
        {0, 0x00, 0x00, 0x00, u""},
        {0, 0xF1, 0x01, 0x91, u"HANJA/KANJI"},  // language keys: 241/242 with the extended flag
        {0, 0xF2, 0x01, 0x90, u"KANA/HANGUL"},
        {0, 0xF1, 0x00, 0x00, u""},
    };
    for (const Case& c : cases) {
        KeyInfo k = keyFromHookEvent(c.vk, c.scan, c.flags);
        EXPECT_EQ(k.code, c.code) << std::hex << c.scan << "/" << c.flags;
        EXPECT_EQ(k.name, c.name) << std::hex << c.scan << "/" << c.flags;
    }
}

TEST(KeyNames, MediaKeyWithoutScanCodeIsMappedThroughItsVirtualKey) {
    const unsigned VK_MEDIA_PREV_TRACK = 0xB1;
    auto mapVk = [](unsigned vk) { return vk == 0xB1 ? 0x10u : 0u; };
    FakeLayout layout;
    layout.names[{0x10, true}] = u"system Q";
    KeyInfo k = keyFromHookEvent(VK_MEDIA_PREV_TRACK, 0, 0x11, mapVk);
    EXPECT_EQ(k.scan, 0x10);
    EXPECT_EQ(k.code, 0x80B6);
    EXPECT_EQ(k.name, u"Prev Track");  // consumer keys never take the system's name
    EXPECT_TRUE(layout.asked.empty());
    // Scan code 0 without both flags is not mapped.
    EXPECT_EQ(keyFromHookEvent(VK_MEDIA_PREV_TRACK, 0, 0x01, mapVk).code, 0);
}

TEST(KeyNames, SystemNamesComeFirstWithTheRightShiftFallback) {
    FakeLayout layout;
    layout.names[{0x1E, false}] = u"A (system)";
    layout.names[{0x36, false}] = u"Shift right";
    EXPECT_EQ(keyFromHookEvent(0, 0x1E, 0).name, u"A (system)");
    KeyInfo rs = keyFromHookEvent(0, 0x36, 0x01);
    EXPECT_EQ(rs.code, 0xE5);
    EXPECT_EQ(rs.name, u"Shift right");
    EXPECT_EQ(layout.asked, (std::vector<std::pair<int, bool>>{{0x1E, false}, {0x36, true}, {0x36, false}}));
    // Numeric-pad Enter without a system name keeps the table's.
    EXPECT_EQ(keyFromHookEvent(0, 0x1C, 0x01).name, u"NPAD Enter");
    // Other extended keys with an empty answer are not asked again.
    layout.asked.clear();
    EXPECT_EQ(systemKeyName(0x1D, true), u"");
    EXPECT_EQ(layout.asked.size(), 1u);
}

TEST(KeyNames, NamesOfStoredCodes) {
    struct Case {
        KeyCode code;
        std::u16string name;
        int scan;
        uint16_t variant;
    } cases[] = {
        {0x04, u"A", 0x1E, kVariantPlain},
        {0x58, u"NPAD Enter", 0x1C, kVariantExtended},
        {0xE5, u"R-SHIFT", 0x36, kVariantExtended},
        {0x31, u"\\|", 0x2B, kVariantPlain},
        {0x32, u"\\|", 0x2B, kVariantPlain},  // no key of its own: takes usage 0x31's entry
        {0x64, u"\\|", 0x56, kVariantPlain},
        {0x91, u"HANJA/KANJI", 241, kVariantExtended},
        {0x90, u"KANA/HANGUL", 242, kVariantExtended},
        {0x80B6, u"Prev Track", 0x10, kVariantExtendedInjected},
        {0x8223, u"WWW Home", 0x32, kVariantExtendedInjected},
        {0x8183, u"MediaSelect", 0x6D, kVariantExtendedInjected},
        {0x0001, u"", 0, 0},
        {0x0000, u"", 0, 0},
        {0x8000, u"", 0, 0},
        {0x8999, u"", 0, 0},
        {0x0100, u"", 0, 0},
    };
    for (const Case& c : cases) {
        KeyInfo k = keyNameOfCode(c.code);
        EXPECT_EQ(k.name, c.name) << std::hex << c.code;
        EXPECT_EQ(k.scan, c.scan) << std::hex << c.code;
        EXPECT_EQ(k.variant, c.variant) << std::hex << c.code;
    }
    FakeLayout layout;
    layout.names[{0x1E, false}] = u"a";
    layout.names[{0x10, true}] = u"never asked";
    EXPECT_EQ(keyNameOfCode(0x04).name, u"a");
    EXPECT_EQ(keyNameOfCode(0x80B6).name, u"Prev Track");
}

TEST(KeyNames, EveryTableCodeNamesBackToItsKey) {
    // Each key code the table produces has a name; the reverse lookup finds
    // a row whose variant gives the same code (fix-ups aside).
    for (int s = 0; s < kKeyTableRows; ++s) {
        const KeyRow& row = keyNameRow(s);
        for (const KeyVariant* v : {&row.plain, &row.extended, &row.injected}) {
            if (!v->code) continue;
            KeyInfo k = keyNameOfCode(v->code);
            EXPECT_FALSE(k.name.empty()) << std::hex << v->code;
            if (v->code == 0x90 || v->code == 0x91) continue;
            const KeyRow& back = keyNameRow(k.scan);
            const KeyVariant* bv = k.variant == kVariantPlain      ? &back.plain
                                   : k.variant == kVariantExtended ? &back.extended
                                                                   : &back.injected;
            EXPECT_EQ(bv->code, v->code) << std::hex << v->code;
        }
    }
}

TEST(KeyNames, LinuxKeyCodes) {
    struct Case {
        unsigned linuxKey;
        KeyCode code;
        std::u16string name;
    } cases[] = {
        {KEY_ESC, 0x29, u"Esc"},          {KEY_A, 0x04, u"A"},
        {KEY_KPDOT, 0x63, u"NPAD ."},     {KEY_RIGHTSHIFT, 0xE5, u"R-SHIFT"},
        {KEY_LEFTSHIFT, 0xE1, u"L-SHIFT"}, {KEY_NUMLOCK, 0x53, u"NumLock"},
        {KEY_PAUSE, 0x48, u"Pause"},      {KEY_KPENTER, 0x58, u"NPAD Enter"},
        {KEY_RIGHTCTRL, 0xE4, u"R-CTRL"}, {KEY_SYSRQ, 0x46, u"PrintScreen"},
        {KEY_DELETE, 0x4C, u"Delete"},    {KEY_LEFTMETA, 0xE3, u"L-WIN"},
        {KEY_COMPOSE, 0x65, u"Menu"},     {KEY_102ND, 0x64, u"\\|"},
        {KEY_F12, 0x45, u"F12"},          {KEY_F13, 0x68, u"F13"},
        {KEY_F24, 0x73, u"F24"},          {KEY_HANJA, 0x91, u"HANJA/KANJI"},
        {KEY_PREVIOUSSONG, 0x80B6, u"Prev Track"}, {KEY_VOLUMEUP, 0x80E9, u"Volume+"},
        {KEY_CALC, 0x8192, u"Calculator"}, {KEY_HOMEPAGE, 0x8223, u"WWW Home"},
        {KEY_MAIL, 0x818A, u"E-Mail"},    {KEY_CONFIG, 0x8183, u"MediaSelect"},
        {KEY_POWER, 0, u""},              {0, 0, u""},
    };
    for (const Case& c : cases) {
        KeyInfo k = keyFromLinuxKey(c.linuxKey);
        EXPECT_EQ(k.code, c.code) << c.linuxKey;
        EXPECT_EQ(k.name, c.name) << c.linuxKey;
    }
    // Back from scan codes to Linux keys, for the desktop's names.
    EXPECT_EQ(hookKeyToLinuxKey(0x1E, false), unsigned(KEY_A));
    EXPECT_EQ(hookKeyToLinuxKey(0x1C, true), unsigned(KEY_KPENTER));
    EXPECT_EQ(hookKeyToLinuxKey(0x45, false), unsigned(KEY_PAUSE));
    EXPECT_EQ(hookKeyToLinuxKey(0x45, true), unsigned(KEY_NUMLOCK));
    EXPECT_EQ(hookKeyToLinuxKey(0x36, false), unsigned(KEY_RIGHTSHIFT));
    EXPECT_EQ(hookKeyToLinuxKey(0x54, false), 0u);
}

}  // namespace
