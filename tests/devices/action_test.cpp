// Built-in actions, the button-function menu, FindMenuAction,
// NormalizeAction and the caption choice.
#include "devices/action.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace vx::devices;
using vx::test::hex;
using vx::test::toHex;

namespace {

// name, then the descriptor's first bytes (type, id, repeat, count, items
// little-endian); every later byte is zero.
const std::pair<const char*, const char*> kBuiltins[] = {
    {"MouseBtnLeft", "00 0D 00 01 01 20"},
    {"MouseBtnRight", "00 0E 00 01 02 20"},
    {"MouseBtnMid", "00 0F 00 01 04 20"},
    {"MouseBtnLDBClick", "00 10 02 04 01 20 14 C0 01 60 14 C0"},
    {"MouseBtn4B", "00 14 00 01 08 20"},
    {"MouseBtn5F", "00 15 00 01 10 20"},
    {"TiltLeft", "00 39 00 01 80 20"},
    {"TiltRight", "00 3A 00 01 40 20"},
    {"ScrollUp", "00 3B 01 01 00 21"},
    {"ScrollDown", "00 3C 01 01 00 2F"},
    {"FireButton", "00 3D 00 02 01 20 01 60"},
    {"MouseBtnRepeat", "02 12 00 00 0A C0"},
    {"HotKey", "03 13 00 00 0A C0"},
    {"KeyboardRepeat", "04 11 00 00 0A C0"},
    {"MediaCenter", "05 16 00 01 83 11"},
    {"PreviousTrack", "05 17 00 01 B6 10"},
    {"NextTrack", "05 18 00 01 B5 10"},
    {"PlayPause", "05 19 00 01 CD 10"},
    {"Stop", "05 1A 00 01 B7 10"},
    {"Mute", "05 1B 00 01 E2 10"},
    {"VolInc", "05 1C 00 01 E9 10"},
    {"VolDec", "05 1D 00 01 EA 10"},
    {"Copy", "06 24 00 02 00 01 06 00"},
    {"Cut", "06 25 00 02 00 01 1B 00"},
    {"New", "06 26 00 02 00 01 11 00"},
    {"Open", "06 27 00 02 00 01 12 00"},
    {"Paste", "06 28 00 02 00 01 19 00"},
    {"Print", "06 29 00 02 00 01 13 00"},
    {"Repeat", "06 2A 00 02 00 01 1C 00"},
    {"Save", "06 2B 00 02 00 01 16 00"},
    {"SelectAll", "06 2C 00 02 00 01 04 00"},
    {"Cancel", "06 2D 00 02 00 01 1D 00"},
    {"MyComputer", "07 2E 00 01 94 11"},
    {"ACHome", "07 2F 00 01 23 12"},
    {"CloseWindow", "07 30 01 05 00 04 3D 00 0A C0 3D 40 00 44"},
    {"Search", "07 31 00 02 00 01 09 00"},
    {"Max", "07 32 01 09 00 04 2C 00 0A C0 2C 40 00 44 0A C0 1B 00 0A C0 1B 40"},
    {"Min", "07 33 01 09 00 04 2C 00 0A C0 2C 40 00 44 0A C0 11 00 0A C0 11 40"},
    {"Desktop", "07 34 00 02 00 08 07 00"},
    {"Execute", "07 35 00 02 00 08 15 00"},
    {"WindowsKey", "07 3E 00 01 00 08"},
    {"Calculator", "07 3F 00 01 92 11"},
    {"Email", "07 40 00 01 8A 11"},
    {"Favorites", "07 41 00 01 2A 12"},
    {"WebForward", "07 42 00 01 25 12"},
    {"WebBackward", "07 43 00 01 24 12"},
    {"WebStop", "07 44 00 01 26 12"},
    {"WebRefresh", "07 45 00 01 27 12"},
    {"WebSearch", "07 46 00 01 21 12"},
    {"KeyDisabled", "07 4D 01 00"},
    {"MacroSelect", "08 07 01 00 0A C0"},
    {"MacroManagement", "08 07 01 00 0A C0"},
    {"DpiCycle", "09 1E 01 01 04 30"},
    {"DpiInc", "09 1F 01 01 05 30"},
    {"DpiDec", "09 20 01 01 06 30"},
    {"ReportRateCycle", "09 21 01 01 01 30"},
    {"ReportRateInc", "09 22 01 01 02 30"},
    {"ReportRateDec", "09 23 01 01 03 30"},
    {"Shift", "09 38 01 01 07 30"},
    {"OpenDriver", "09 47 01 01 F0 30"},
    {"ProfileCycle", "09 49 01 01 F1 30"},
    {"ProfileUp", "09 4A 01 01 F2 30"},
    {"ProfileDown", "09 4B 01 01 F3 30"},
    {"AssignLaunch", "09 4C 01 01 80 30"},
    {"AssignString", "09 65 01 01 C0 30"},
};

// Fills a short hex text with zeros up to the size of a full descriptor, so a table needs to give
// only the leading bytes: "07 4D 01 00" becomes those four bytes and then zeros. A text longer
// than the descriptor would be cut without a word.
std::vector<uint8_t> padded(const char* text) {
    std::vector<uint8_t> v = hex(text);
    v.resize(sizeof(ActionDescriptor), 0);
    return v;
}

// Compares descriptors as hex text over their whole size, so that bytes after the last item count
// too and a failure prints something readable.
std::string hexOf(const ActionDescriptor& d) { return toHex(bytesOf(d), sizeof d); }

// The copy reads exactly sizeof d bytes, which padded() guarantees are there. The result has no
// undefined bytes, which whole-size comparisons depend on.
ActionDescriptor fromHex(const char* hex) {
    ActionDescriptor d;
    std::vector<uint8_t> v = padded(hex);
    std::memcpy(&d, v.data(), sizeof d);
    return d;
}

// Stops at the first name that is not found, since the optional is dereferenced right after.
TEST(BuiltinActions, EveryEntryHasItsDescriptorByteForByte) {
    for (const auto& [name, hex] : kBuiltins) {
        auto d = builtinDescriptor(name);
        ASSERT_TRUE(d.has_value()) << name;
        std::vector<uint8_t> want = padded(hex);
        EXPECT_EQ(hexOf(*d), toHex(want.data(), want.size())) << name;
    }
    // The loop above only proves that the table's names exist; the equal count makes a built-in
    // added without a row here fail as well.
    EXPECT_EQ(builtinActions().size(), std::size(kBuiltins));
    // "Dpi" is an entry in the menu, but not an action with a descriptor of its own.
    EXPECT_FALSE(builtinDescriptor("Dpi").has_value());
    EXPECT_EQ(hexOf(defaultMacroDescriptor()), hexOf(fromHex("08 07 01 00 0A C0")));
}

// Walks the tree depth first and gathers the entries that carry a descriptor. The children of such
// an entry are visited too, while the entry passed in is itself not considered. The pointers refer
// into the menu, so they are valid only as long as that menu is.
void collectLeaves(const ActionMenuEntry& e, std::vector<const ActionMenuEntry*>& out) {
    for (const ActionMenuEntry& c : e.children) {
        if (c.tag) out.push_back(&c);
        collectLeaves(c, out);
    }
}

// Each menu leaf must carry the same descriptor as the built-in of its name. Since every leaf is a
// known built-in, the number of distinct names equalling the table size shows that none is
// missing, and the counts of 1 show that none is listed twice.
TEST(ButtonConfigMenu, EveryBuiltinOnceCaptionedWithItsId) {
    std::vector<const ActionMenuEntry*> leaves;
    collectLeaves(buttonConfigMenu(), leaves);
    std::map<std::string, int> seen;
    for (const ActionMenuEntry* e : leaves) {
        ++seen[e->name];
        auto d = builtinDescriptor(e->name);
        ASSERT_TRUE(d) << e->name;
        EXPECT_TRUE(*d == *e->tag) << e->name;
        // The two macro entries share one descriptor, id 0x07, so the id cannot tell their
        // captions apart and they have rows of their own. Elsewhere the row is the id:
        // MouseBtnLeft has id 0x0D and row 13.
        if (e->name == "MacroSelect")
            EXPECT_EQ(e->captionRow, 55);
        else if (e->name == "MacroManagement")
            EXPECT_EQ(e->captionRow, 54);
        else
            EXPECT_EQ(e->captionRow, e->tag->actionId) << e->name;
    }
    EXPECT_EQ(seen.size(), std::size(kBuiltins));
    for (const auto& [name, n] : seen) EXPECT_EQ(n, 1) << name;
}

// Some entries show with no group offered, some need a group, and Macro, Profile, Shift and
// Execute stay hidden under both sets of offers tried here.
TEST(ButtonConfigMenu, VisibilityFollowsTheDevice) {
    std::map<std::string, const ActionMenuEntry*> byName;
    // A std::function rather than auto, because the lambda calls itself by name. It records groups
    // as well as leaves, since the cases ask about both; a name used twice would keep the entry
    // visited last.
    std::function<void(const ActionMenuEntry&)> walk = [&](const ActionMenuEntry& e) {
        for (const ActionMenuEntry& c : e.children) {
            byName[c.name] = &c;
            walk(c);
        }
    };
    walk(buttonConfigMenu());
    const ButtonMenuOffers kEveryGroup{.mouseButtonActions = true, .dpiActions = true, .reportRateActions = true};
    struct Case {
        const char* entry;
        bool keyboard;  // no group offered
        bool mouse;     // mouse-button, DPI and report-rate actions offered
    } cases[] = {
        {"MouseBtnLeft", false, true}, {"FireButton", false, true}, {"MouseBtnRepeat", false, true},
        {"Dpi", false, true},          {"ReportRate", false, true}, {"KeyDisabled", true, true},
        {"HotKey", true, true},        {"Macro", false, false},     {"Profile", false, false},
        {"Shift", false, false},       {"Execute", false, false},   {"MultiMedia", true, true},
    };
    for (const Case& c : cases) {
        // Checked first because operator[] on a missing name would insert a null pointer, which
        // the next lines would dereference.
        ASSERT_TRUE(byName.count(c.entry)) << c.entry;
        EXPECT_EQ(menuEntryShown(*byName[c.entry], ButtonMenuOffers{}), c.keyboard) << c.entry;
        EXPECT_EQ(menuEntryShown(*byName[c.entry], kEveryGroup), c.mouse) << c.entry;
    }
    // Each group also depends on its own flag: here only the DPI flag is left out, in the next
    // line only the report-rate flag.
    EXPECT_FALSE(menuEntryShown(*byName["Dpi"], {.mouseButtonActions = true, .reportRateActions = true}));
    EXPECT_FALSE(menuEntryShown(*byName["ReportRate"], {.mouseButtonActions = true, .dpiActions = true}));
    // Without the mouse-button actions neither group shows.
    EXPECT_FALSE(menuEntryShown(*byName["Dpi"], {.dpiActions = true, .reportRateActions = true}));
    EXPECT_FALSE(menuEntryShown(*byName["ReportRate"], {.dpiActions = true, .reportRateActions = true}));
}

// A match needs the type without bit 7, the repeat and the items to agree, while the id is
// ignored. For example, 85 loses its top bit and becomes type 5, and with item E2 10 that is Mute.
// Type 8 is the exception: repeat and items are not compared, and the first macro entry is
// returned.
TEST(FindMenuAction, MatchesByTypeRepeatAndItems) {
    struct Case {
        const char* descriptor;
        const char* entry;  // nullptr: no match
    } cases[] = {
        {"00 00 00 01 01 20", "MouseBtnLeft"},
        {"00 55 00 01 01 20", "MouseBtnLeft"},            // the id plays no part
        {"80 00 00 01 01 20", "MouseBtnLeft"},            // nor bit 7 of the type
        {"85 00 00 01 E2 10", "Mute"},
        {"08 00 05 02 04 00 04 40", "MacroSelect"},       // any macro: the first macro entry
        {"88 00 00 01 1E 00", "MacroSelect"},
        {"00 00 01 01 01 20", nullptr},                   // repeat differs
        {"00 00 02 03 01 20 14 C0 01 60", nullptr},       // one item short of the double click
        {"06 00 00 02 00 01 09 00", nullptr},             // Search's items with the editing type
        {"07 00 00 02 00 01 09 00", "Search"},
        {"07 00 01 00", "KeyDisabled"},
        {"09 00 01 01 07 30", "Shift"},
        {"09 00 01 FF 07 30", nullptr},                   // impossible item count
        {"01 00 00 00", nullptr},                         // type 1 is unused
    };
    for (const Case& c : cases) {
        const ActionMenuEntry* e = findMenuAction(buttonConfigMenu(), fromHex(c.descriptor));
        // A null result is a valid expectation here, so the failure message must not read the name
        // without checking the pointer.
        if (!c.entry) {
            EXPECT_EQ(e, nullptr) << c.descriptor << " matched " << (e ? e->name : "");
        } else {
            ASSERT_NE(e, nullptr) << c.descriptor;
            EXPECT_EQ(e->name, c.entry) << c.descriptor;
        }
    }
}

// The text is the entry name alone when the descriptor equals the entry's, with the id added when
// only that differs. Macros and unmatched descriptors are spelled out in full. Items are printed
// as 16-bit values read little-endian, so the bytes 04 00 04 40 appear as 0004 4004, and a set bit
// 7 of the type appears as "+80", so 88 reads 8+80.
TEST(DescribeMenuAction, NamesTheEntryAndWhatDiffersFromIt) {
    struct Case {
        const char* descriptor;
        const char* text;
    } cases[] = {
        {"00 0D 00 01 01 20", "MouseBtnLeft"},
        {"00 55 00 01 01 20", "MouseBtnLeft (action id 0x55)"},
        {"00 00 00 01 01 20", "MouseBtnLeft (action id 0x00)"},
        {"07 4D 01 00", "KeyDisabled"},
        // A macro: the macro entry and the macro itself, whatever its id.
        {"08 07 01 02 04 00 04 40", "MacroSelect: type 8 id 0x07 repeat 1 items 2: 0004 4004"},
        {"88 31 00 01 1E 00", "MacroSelect: type 8+80 id 0x31 repeat 0 items 1: 001E"},
        {"05 00 00 01 99 10", "no menu entry: type 5 id 0x00 repeat 0 items 1: 1099"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeMenuAction(fromHex(c.descriptor)), c.text) << c.descriptor;
}

// Id 0 means that none has been assigned. The id then comes from the matching menu entry, so item
// E9 10 of type 5 gets 1C, the id of VolInc, and the other bytes stay. With no match the whole
// descriptor is replaced by KeyDisabled. A descriptor that already has an id is not touched and
// the call returns false.
TEST(NormalizeAction, GivesIdsOrDisablesUnknownActions) {
    struct Case {
        const char* in;
        bool changed;
        const char* out;
    } cases[] = {
        {"00 00 00 01 01 20", true, "00 0D 00 01 01 20"},
        {"08 00 03 02 04 00 04 40", true, "08 07 03 02 04 00 04 40"},  // two different macros
        {"08 00 01 01 29 00", true, "08 07 01 01 29 00"},              // both take the macro id
        {"05 00 00 01 E9 10", true, "05 1C 00 01 E9 10"},
        {"05 00 00 01 99 10", true, "07 4D 01 00"},                    // no such entry
        {"00 00 00 01 01 20 33 33", true, "00 0D 00 01 01 20 33 33"},  // bytes past the items are kept
        {"00 0E 00 01 01 20", false, "00 0E 00 01 01 20"},             // has an id: left alone
    };
    for (const Case& c : cases) {
        // normalizeAction edits its argument in place, so each case works on a fresh descriptor
        // and checks both the return value and the bytes left behind.
        ActionDescriptor d = fromHex(c.in);
        EXPECT_EQ(normalizeAction(d), c.changed) << c.in;
        EXPECT_EQ(hexOf(d), hexOf(fromHex(c.out))) << c.in;
    }
}

// Types 2, 3, 4 and 8 are described from their contents, with bit 7 dropped, so 88 gives 8.
// AssignLaunch and AssignString use their text when there is one: a launch path is cut after its
// last slash or backslash, giving "gimp" or "calc.exe". With empty text they fall back to the row
// equal to the id, 0x4C being 76 and 0x65 being 101. Other actions ignore both texts, as
// MouseBtnLeft does with row 13.
TEST(ActionCaption, ChoosesDescriptionTextOrRow) {
    using K = ActionCaptionSource::Kind;
    struct Case {
        const char* descriptor;
        std::u16string launch, text;
        K kind;
        int value;  // describe type or row
        std::u16string caption;
    } cases[] = {
        {"88 07 00 01 04 00", u"", u"", K::Describe, 8, u""},
        {"03 13 00 05 00 01", u"", u"", K::Describe, 3, u""},
        {"02 12 05 04 01 20", u"", u"", K::Describe, 2, u""},
        {"04 11 05 04 04 00", u"", u"", K::Describe, 4, u""},
        {"09 4C 01 01 82 30", u"/usr/bin/gimp", u"", K::Text, 0, u"gimp"},
        {"09 4C 01 01 82 30", u"C:\\Tools\\calc.exe", u"", K::Text, 0, u"calc.exe"},
        {"09 4C 01 01 82 30", u"", u"", K::Row, 76, u""},
        {"09 65 01 01 C1 30", u"", u"hello", K::Text, 0, u"hello"},
        {"09 65 01 01 C1 30", u"", u"", K::Row, 101, u""},
        {"00 0D 00 01 01 20", u"/bin/x", u"t", K::Row, 13, u""},
    };
    for (const Case& c : cases) {
        ActionCaptionSource s = actionCaptionOf(fromHex(c.descriptor), c.launch, c.text);
        EXPECT_EQ(int(s.kind), int(c.kind)) << c.descriptor;
        // Only the field that belongs to the expected kind is compared; the others are not part of
        // what is checked.
        if (c.kind == K::Describe) {
            EXPECT_EQ(s.describeType, c.value) << c.descriptor;
        }
        if (c.kind == K::Row) {
            EXPECT_EQ(s.row, c.value) << c.descriptor;
        }
        if (c.kind == K::Text) {
            EXPECT_EQ(s.text, c.caption) << c.descriptor;
        }
    }
}

}  // namespace
