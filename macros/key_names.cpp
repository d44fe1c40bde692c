/*
 * Converts between set-1 scan codes with hook flags, stored key codes and Linux input codes, and
 * gives each key found a name to show. A sparse row list is expanded once into a table indexed by
 * scan code, and the reverse tables are built once from that. Linux key strokes first become a
 * scan code and flags, then follow the same path as hook events. A name from the system source is
 * preferred over the table's, except for media keys, which take the table's directly.
 */
#include "macros/key_names.h"

#include <linux/input-event-codes.h>

#include <array>

namespace vx::macros {

namespace {

constexpr KeyVariant kNone{u"", 0};

// Each row names its own scan code, so the list can leave gaps. table() uses that number as an
// index without checking it, so it must stay below kKeyTableRows; the highest here, 0x76, is 118,
// the last index.
struct RowDef {
    int scan;
    KeyRow row;
};

// Every row with at least one variant; the others are empty.
const RowDef kRows[] = {
    {0x01, {{u"Esc", 0x29}, kNone, kNone}},
    {0x02, {{u"1", 0x1E}, kNone, kNone}},
    {0x03, {{u"2", 0x1F}, kNone, kNone}},
    {0x04, {{u"3", 0x20}, kNone, kNone}},
    {0x05, {{u"4", 0x21}, kNone, kNone}},
    {0x06, {{u"5", 0x22}, kNone, kNone}},
    {0x07, {{u"6", 0x23}, kNone, kNone}},
    {0x08, {{u"7", 0x24}, kNone, kNone}},
    {0x09, {{u"8", 0x25}, kNone, kNone}},
    {0x0A, {{u"9", 0x26}, kNone, kNone}},
    {0x0B, {{u"0", 0x27}, kNone, kNone}},
    {0x0C, {{u"-_", 0x2D}, kNone, kNone}},
    {0x0D, {{u"=+", 0x2E}, kNone, kNone}},
    {0x0E, {{u"Backspace", 0x2A}, kNone, kNone}},
    {0x0F, {{u"TAB", 0x2B}, kNone, kNone}},
    {0x10, {{u"Q", 0x14}, kNone, {u"Prev Track", 0x80B6}}},
    {0x11, {{u"W", 0x1A}, kNone, kNone}},
    {0x12, {{u"E", 0x08}, kNone, kNone}},
    {0x13, {{u"R", 0x15}, kNone, kNone}},
    {0x14, {{u"T", 0x17}, kNone, kNone}},
    {0x15, {{u"Y", 0x1C}, kNone, kNone}},
    {0x16, {{u"U", 0x18}, kNone, kNone}},
    {0x17, {{u"I", 0x0C}, kNone, kNone}},
    {0x18, {{u"O", 0x12}, kNone, kNone}},
    {0x19, {{u"P", 0x13}, kNone, {u"Next Track", 0x80B5}}},
    {0x1A, {{u"[{", 0x2F}, kNone, kNone}},
    {0x1B, {{u"]}", 0x30}, kNone, kNone}},
    {0x1C, {{u"Enter", 0x28}, {u"NPAD Enter", 0x58}, kNone}},
    {0x1D, {{u"L-CTRL", 0xE0}, {u"R-CTRL", 0xE4}, kNone}},
    {0x1E, {{u"A", 0x04}, kNone, kNone}},
    {0x1F, {{u"S", 0x16}, kNone, kNone}},
    {0x20, {{u"D", 0x07}, kNone, {u"Mute", 0x80E2}}},
    {0x21, {{u"F", 0x09}, kNone, {u"Calculator", 0x8192}}},
    {0x22, {{u"G", 0x0A}, kNone, {u"Play/Pause", 0x80CD}}},
    {0x23, {{u"H", 0x0B}, kNone, kNone}},
    {0x24, {{u"J", 0x0D}, kNone, {u"Stop", 0x80B7}}},
    {0x25, {{u"K", 0x0E}, kNone, kNone}},
    {0x26, {{u"L", 0x0F}, kNone, kNone}},
    {0x27, {{u";:", 0x33}, kNone, kNone}},
    {0x28, {{u"'\"", 0x34}, kNone, kNone}},
    {0x29, {{u"`~", 0x35}, kNone, kNone}},
    {0x2A, {{u"L-SHIFT", 0xE1}, kNone, kNone}},
    {0x2B, {{u"\\|", 0x31}, kNone, kNone}},
    {0x2C, {{u"Z", 0x1D}, kNone, kNone}},
    {0x2D, {{u"X", 0x1B}, kNone, kNone}},
    {0x2E, {{u"C", 0x06}, kNone, {u"Volume-", 0x80EA}}},
    {0x2F, {{u"V", 0x19}, kNone, kNone}},
    {0x30, {{u"B", 0x05}, kNone, {u"Volume+", 0x80E9}}},
    {0x31, {{u"N", 0x11}, kNone, kNone}},
    {0x32, {{u"M", 0x10}, kNone, {u"WWW Home", 0x8223}}},
    {0x33, {{u",<", 0x36}, kNone, kNone}},
    {0x34, {{u".>", 0x37}, kNone, kNone}},
    {0x35, {{u"/?", 0x38}, {u"NPAD /", 0x54}, kNone}},
    {0x36, {kNone, {u"R-SHIFT", 0xE5}, kNone}},
    {0x37, {{u"NPAD *", 0x55}, {u"PrintScreen", 0x46}, kNone}},
    {0x38, {{u"L-ALT", 0xE2}, {u"R-ALT", 0xE6}, kNone}},
    {0x39, {{u"Spacebar", 0x2C}, kNone, kNone}},
    {0x3A, {{u"CapsLock", 0x39}, kNone, kNone}},
    {0x3B, {{u"F1", 0x3A}, kNone, kNone}},
    {0x3C, {{u"F2", 0x3B}, kNone, kNone}},
    {0x3D, {{u"F3", 0x3C}, kNone, kNone}},
    {0x3E, {{u"F4", 0x3D}, kNone, kNone}},
    {0x3F, {{u"F5", 0x3E}, kNone, kNone}},
    {0x40, {{u"F6", 0x3F}, kNone, kNone}},
    {0x41, {{u"F7", 0x40}, kNone, kNone}},
    {0x42, {{u"F8", 0x41}, kNone, kNone}},
    {0x43, {{u"F9", 0x42}, kNone, kNone}},
    {0x44, {{u"F10", 0x43}, kNone, kNone}},
    {0x45, {{u"Pause", 0x48}, {u"NumLock", 0x53}, kNone}},
    {0x46, {{u"ScrollLock", 0x47}, kNone, kNone}},
    {0x47, {{u"NPAD 7", 0x5F}, {u"Home", 0x4A}, kNone}},
    {0x48, {{u"NPAD 8", 0x60}, {u"Up", 0x52}, kNone}},
    {0x49, {{u"NPAD 9", 0x61}, {u"PageUp", 0x4B}, kNone}},
    {0x4A, {{u"NPAD -", 0x56}, kNone, kNone}},
    {0x4B, {{u"NPAD 4", 0x5C}, {u"Left", 0x50}, kNone}},
    {0x4C, {{u"NPAD 5", 0x5D}, kNone, kNone}},
    {0x4D, {{u"NPAD 6", 0x5E}, {u"Right", 0x4F}, kNone}},
    {0x4E, {{u"NPAD +", 0x57}, kNone, kNone}},
    {0x4F, {{u"NPAD 1", 0x59}, {u"End", 0x4D}, kNone}},
    {0x50, {{u"NPAD 2", 0x5A}, {u"Down", 0x51}, kNone}},
    {0x51, {{u"NPAD 3", 0x5B}, {u"PageDown", 0x4E}, kNone}},
    {0x52, {{u"NPAD 0", 0x62}, {u"Insert", 0x49}, kNone}},
    {0x53, {{u"NPAD .", 0x63}, {u"Delete", 0x4C}, kNone}},
    {0x56, {{u"\\|", 0x64}, kNone, kNone}},
    {0x57, {{u"F11", 0x44}, kNone, kNone}},
    {0x58, {{u"F12", 0x45}, kNone, kNone}},
    {0x5B, {kNone, {u"L-WIN", 0xE3}, kNone}},
    {0x5C, {kNone, {u"R-WIN", 0xE7}, kNone}},
    {0x5D, {kNone, {u"Menu", 0x65}, kNone}},
    {0x64, {{u"F13", 0x68}, kNone, kNone}},
    {0x65, {{u"F14", 0x69}, kNone, {u"WWW Search", 0x8221}}},
    {0x66, {{u"F15", 0x6A}, kNone, {u"WWW Favorites", 0x822A}}},
    {0x67, {{u"F16", 0x6B}, kNone, {u"WWW Refresh", 0x8227}}},
    {0x68, {{u"F17", 0x6C}, kNone, {u"WWW Stop", 0x8226}}},
    {0x69, {{u"F18", 0x6D}, kNone, {u"WWW Forward", 0x8225}}},
    {0x6A, {{u"F19", 0x6E}, kNone, {u"WWW Back", 0x8224}}},
    {0x6B, {{u"F20", 0x6F}, kNone, {u"MyComputer", 0x8194}}},
    {0x6C, {{u"F21", 0x70}, kNone, {u"E-Mail", 0x818A}}},
    {0x6D, {{u"F22", 0x71}, kNone, {u"MediaSelect", 0x8183}}},
    {0x6E, {{u"F23", 0x72}, kNone, kNone}},
    {0x71, {{u"HANJA/KANJI", 0x91}, kNone, kNone}},
    {0x72, {{u"KANA/HANGUL", 0x90}, kNone, kNone}},
    {0x76, {{u"F24", 0x73}, kNone, kNone}},
};

// Built on the first call and constant afterwards. Two rows with the same scan code would not be
// merged: the later one would replace the earlier.
const std::array<KeyRow, kKeyTableRows>& table() {
    static const std::array<KeyRow, kKeyTableRows> table = [] {
        std::array<KeyRow, kKeyTableRows> t;
        // KeyVariant has no default member values, so without this fill the rows that kRows leaves
        // out would hold indeterminate name pointers and codes.
        t.fill(KeyRow{kNone, kNone, kNone});
        for (const RowDef& r : kRows) t[size_t(r.scan)] = r.row;
        return t;
    }();
    return table;
}

struct ReverseEntry {
    const char16_t* name = u"";
    int scan = 0;
    uint16_t variant = 0;
    bool present() const { return scan != 0; }
};
struct ReverseTables {
    std::array<ReverseEntry, 256> keyboard;
    std::array<ReverseEntry, 1024> consumer;
};

// Files each variant under its code in rising scan order, so a code used twice would keep the
// later key. For example 0x80E9 loses its top bit to give consumer usage 0xE9 (233), filed with
// scan 0x30 and the extended-and-injected selector.
const ReverseTables& reverse() {
    static const ReverseTables rev = [] {
        ReverseTables r;
        const auto& t = table();
        for (int s = 0; s < kKeyTableRows; ++s) {
            const KeyRow& row = t[size_t(s)];
            const std::pair<const KeyVariant*, uint16_t> variants[3] = {
                {&row.plain, kVariantPlain}, {&row.extended, kVariantExtended},
                {&row.injected, kVariantExtendedInjected}};
            for (auto [v, sel] : variants) {
                if (v->code == 0) continue;
                if (v->code & kConsumerKey) {
                    unsigned u = v->code & 0x7FFF;
                    if (u < 1024) r.consumer[u] = {v->name, s, sel};
                } else if (v->code < 256) {
                    r.keyboard[v->code] = {v->name, s, sel};
                }
            }
        }
        // No row carries usage 0x32, so it borrows the entry of 0x31, the backslash key at scan
        // 0x2B. This has to follow the loop, which is what fills 0x31.
        if (!r.keyboard[0x32].present()) r.keyboard[0x32] = r.keyboard[0x31];
        // The two language keys are reported as extended, under their table scan plus 128: 113
        // becomes 241 and 114 becomes 242. keyFromHookEvent accepts that form, so the system
        // source is asked with the same numbers in both directions.
        if (r.keyboard[0x91].scan == 113) r.keyboard[0x91] = {r.keyboard[0x91].name, 241, kVariantExtended};
        if (r.keyboard[0x90].scan == 114) r.keyboard[0x90] = {r.keyboard[0x90].name, 242, kVariantExtended};
        return r;
    }();
    return rev;
}

SystemKeyNameSource& source() {
    static SystemKeyNameSource source;
    return source;
}

// Null is the answer for 0x1000, injected without extended, since no variant stands for it;
// callers must test for it. The pointer leads into the given row, so that row has to outlive its
// use.
const KeyVariant* variantOf(const KeyRow& row, uint16_t selector) {
    switch (selector) {
    case kVariantPlain: return &row.plain;
    case kVariantExtended: return &row.extended;
    case kVariantExtendedInjected: return &row.injected;
    default: return nullptr;
    }
}

}  // namespace

const KeyRow& keyNameRow(int scan) {
    static const KeyRow empty{kNone, kNone, kNone};
    if (scan < 0 || scan >= kKeyTableRows) return empty;
    return table()[size_t(scan)];
}

void setSystemKeyNameSource(SystemKeyNameSource fn) { source() = std::move(fn); }

std::u16string systemKeyName(int scan, bool extended) {
    const SystemKeyNameSource& src = source();
    if (!src) return {};
    std::u16string name = src(scan, extended);
    if (name.empty() && extended && scan == 0x36) name = src(scan, false);
    return name;
}

// The extended and injected bits alone choose the variant. Flags 0x91, a release of a media key,
// become 0x9100 and then 0x1100 under the mask, the same key as its press. A scan outside both
// accepted ranges returns an empty KeyInfo.
KeyInfo keyFromHookEvent(unsigned vk, unsigned scan, unsigned flags,
                         const std::function<unsigned(unsigned)>& mapVirtualKey) {
    KeyInfo out;
    const unsigned v = (flags & 0xFF) << 8;
    unsigned s = scan;
    // Only an extended and injected stroke may have its missing scan looked up from the virtual
    // key. Without a mapper s stays 0, fails both range tests and yields nothing.
    if (s == 0 && (v & 0x1100) == 0x1100 && mapVirtualKey) s = mapVirtualKey(vk);
    const uint16_t selector = uint16_t(v & 0x1100);
    if (s >= 1 && s <= 118) {
        const KeyVariant* var = variantOf(table()[s], selector);
        out.scan = int(s);
        out.variant = selector;
        if (!var) return out;
        out.code = var->code;
        // The source sees just a scan and an extended flag, so it could not tell that scan 0x10
        // means Prev Track here and not an extended Q; media variants therefore go straight to the
        // table name.
        if (selector != kVariantExtendedInjected) out.name = systemKeyName(int(s), (v & 0x0100) != 0);
        if (out.name.empty()) out.name = var->name;
        return out;
    }
    if ((s == 241 || s == 242) && (flags & kHookExtended)) {
        // Rows 0x71 and 0x72 hold only a plain variant, so the extended bit that admitted the
        // stroke is removed before the choice: 241 & 0x7F is 113, row 0x71, whose plain code is
        // 0x91. The result still reports 241 and the original selector.
        const uint16_t sel = uint16_t(selector & ~kVariantExtended);
        const KeyVariant* var = variantOf(table()[s & 0x7F], sel);
        out.scan = int(s);
        out.variant = selector;
        if (!var) return out;
        out.code = var->code;
        out.name = systemKeyName(int(s), true);
        if (out.name.empty()) out.name = var->name;
        return out;
    }
    return out;
}

// The code is copied into the result even when it is unknown, so callers must look at the name or
// scan to see whether a key was found. Usage 0x58, for instance, finds scan 0x1C extended and
// falls back to "NPAD Enter" if the source has no name.
KeyInfo keyNameOfCode(KeyCode code) {
    KeyInfo out;
    out.code = code;
    if (code & kConsumerKey) {
        unsigned u = code & 0x7FFF;
        // Keeps the index inside the 1024-entry array. An unused entry needs no test below, as its
        // defaults equal those of an untouched KeyInfo.
        if (u < 1 || u > 1023) return out;
        const ReverseEntry& e = reverse().consumer[u];
        out.name = e.name;
        out.scan = e.scan;
        out.variant = e.variant;
        return out;
    }
    if (code >= 1 && code <= 255) {
        const ReverseEntry& e = reverse().keyboard[code];
        if (!e.present()) return out;
        out.scan = e.scan;
        out.variant = e.variant;
        if (e.variant == kVariantPlain || e.variant == kVariantExtended)
            out.name = systemKeyName(e.scan, e.variant == kVariantExtended);
        if (out.name.empty()) out.name = e.name;
    }
    return out;
}

namespace {

struct LinuxKeyMap {
    unsigned linuxKey;
    uint8_t scan;
    uint8_t flags;
};

constexpr uint8_t kExt = kHookExtended;
constexpr uint8_t kMedia = kHookExtended | kHookInjected;

// Keys whose set-1 code is not their Linux code, or that carry flags.
const LinuxKeyMap kLinuxKeys[] = {
    {KEY_RIGHTSHIFT, 0x36, kExt},
    {KEY_NUMLOCK, 0x45, kExt},
    {KEY_102ND, 0x56, 0},
    {KEY_F11, 0x57, 0},
    {KEY_F12, 0x58, 0},
    {KEY_KPENTER, 0x1C, kExt},
    {KEY_RIGHTCTRL, 0x1D, kExt},
    {KEY_KPSLASH, 0x35, kExt},
    {KEY_SYSRQ, 0x37, kExt},
    {KEY_RIGHTALT, 0x38, kExt},
    {KEY_HOME, 0x47, kExt},
    {KEY_UP, 0x48, kExt},
    {KEY_PAGEUP, 0x49, kExt},
    {KEY_LEFT, 0x4B, kExt},
    {KEY_RIGHT, 0x4D, kExt},
    {KEY_END, 0x4F, kExt},
    {KEY_DOWN, 0x50, kExt},
    {KEY_PAGEDOWN, 0x51, kExt},
    {KEY_INSERT, 0x52, kExt},
    {KEY_DELETE, 0x53, kExt},
    {KEY_PAUSE, 0x45, 0},
    {KEY_LEFTMETA, 0x5B, kExt},
    {KEY_RIGHTMETA, 0x5C, kExt},
    {KEY_COMPOSE, 0x5D, kExt},
    {KEY_HANJA, 0x71, 0},
    {KEY_HANGEUL, 0x72, 0},
    {KEY_F13, 0x64, 0},
    {KEY_F14, 0x65, 0},
    {KEY_F15, 0x66, 0},
    {KEY_F16, 0x67, 0},
    {KEY_F17, 0x68, 0},
    {KEY_F18, 0x69, 0},
    {KEY_F19, 0x6A, 0},
    {KEY_F20, 0x6B, 0},
    {KEY_F21, 0x6C, 0},
    {KEY_F22, 0x6D, 0},
    {KEY_F23, 0x6E, 0},
    {KEY_F24, 0x76, 0},
    // Media and application keys arrive extended and injected.
    {KEY_PREVIOUSSONG, 0x10, kMedia},
    {KEY_NEXTSONG, 0x19, kMedia},
    {KEY_MUTE, 0x20, kMedia},
    {KEY_CALC, 0x21, kMedia},
    {KEY_PLAYPAUSE, 0x22, kMedia},
    {KEY_STOPCD, 0x24, kMedia},
    {KEY_VOLUMEDOWN, 0x2E, kMedia},
    {KEY_VOLUMEUP, 0x30, kMedia},
    {KEY_HOMEPAGE, 0x32, kMedia},
    {KEY_SEARCH, 0x65, kMedia},
    {KEY_BOOKMARKS, 0x66, kMedia},
    {KEY_REFRESH, 0x67, kMedia},
    {KEY_STOP, 0x68, kMedia},
    {KEY_FORWARD, 0x69, kMedia},
    {KEY_BACK, 0x6A, kMedia},
    {KEY_COMPUTER, 0x6B, kMedia},
    {KEY_FILE, 0x6B, kMedia},  // what the consumer usage "local machine browser" gives
    {KEY_MAIL, 0x6C, kMedia},
    {KEY_EMAIL, 0x6C, kMedia},
    {KEY_CONFIG, 0x6D, kMedia},  // what the consumer usage "media select" gives
    {KEY_MEDIA, 0x6D, kMedia},
};

}  // namespace

std::optional<HookKey> linuxKeyToHookKey(unsigned linuxKey) {
    // The list has to be searched before the range below, because some of its keys lie inside that
    // range. KEY_NUMLOCK is 69 (0x45), and passed through unchanged it would select the plain
    // variant of row 0x45, which is Pause.
    for (const LinuxKeyMap& m : kLinuxKeys)
        if (m.linuxKey == linuxKey) return HookKey{m.scan, m.flags};
    // Escape to keypad dot: the Linux code is the set-1 scan code.
    if (linuxKey >= KEY_ESC && linuxKey <= KEY_KPDOT) return HookKey{uint8_t(linuxKey), 0};
    return std::nullopt;
}

// Searches with no flags or the extended flag alone, so media rows, which also carry the injected
// bit, are not matched: scan 0x1C extended gives KEY_KPENTER, while 0x10 extended gives 0.
unsigned hookKeyToLinuxKey(int scan, bool extended) {
    const uint8_t flags = extended ? kExt : 0;
    for (const LinuxKeyMap& m : kLinuxKeys)
        if (m.scan == scan && m.flags == flags) return m.linuxKey;
    // Only plain scans equal their Linux code: 0x47 is KEY_KP7 as it stands, but with the extended
    // flag it is Home, which the list has already answered.
    if (!extended && scan >= KEY_ESC && scan <= KEY_KPDOT && scan != 0x36 && scan != 0x45) return unsigned(scan);
    // The right Shift's name is asked for without the extended flag too.
    if (!extended && scan == 0x36) return KEY_RIGHTSHIFT;
    return 0;
}

// No virtual key or mapper is needed, since linuxKeyToHookKey does not return scan 0.
// KEY_VOLUMEUP, for example, becomes scan 0x30 with flags 0x11 and ends as code 0x80E9, "Volume+".
KeyInfo keyFromLinuxKey(unsigned linuxKey) {
    auto hk = linuxKeyToHookKey(linuxKey);
    if (!hk) return {};
    return keyFromHookEvent(0, hk->scan, hk->flags);
}

}  // namespace vx::macros
