/*
 * Holds a fixed table of named input actions and a button menu built from it, and translates
 * between stored action descriptors, menu entries and captions. The menu's leaves copy their
 * descriptors out of the table by name, so the table has to exist first; both are function-local
 * statics built on first use and constant afterwards. Going the other way, a descriptor is looked
 * up by searching the menu tree for an entry with the same content. That search serves both the
 * filling in of a missing action id and the readable description of an action. Captions take
 * another path: they depend on the type, the action id and the texts passed in, and do not consult
 * the menu.
 */
#include "devices/action.h"

#include <cstdio>
#include <cstring>

namespace vx::devices {

// Compares the whole object byte for byte, including item positions beyond count. Two descriptors
// with equal counted items but different leftovers behind them are therefore unequal here, while
// descriptorMatches treats them as the same action.
bool ActionDescriptor::operator==(const ActionDescriptor& o) const {
    return std::memcmp(this, &o, sizeof *this) == 0;
}

// Builds a descriptor whose count is the number of items really stored. The id is narrowed to one
// byte, the form in which the lookups compare it.
ActionDescriptor makeDescriptor(uint8_t type, ActionId id, uint8_t repeat, std::initializer_list<uint16_t> items) {
    ActionDescriptor d;
    // Clearing every byte first gives the unused item positions a fixed value. Without it, two
    // descriptors built from the same arguments could differ under operator==, which compares all
    // bytes.
    std::memset(&d, 0, sizeof d);
    d.type = type;
    d.actionId = uint8_t(id);
    d.repeat = repeat;
    size_t n = 0;
    for (uint16_t it : items) {
        // Items past the capacity are dropped silently, so n never exceeds kMaxActionItems and
        // count agrees with what was stored.
        if (n == kMaxActionItems) break;
        d.setItem(n++, it);
    }
    d.count = uint8_t(n);
    return d;
}

namespace {

// An editor template: no items, but C00A in the first item position.
ActionDescriptor templateDescriptor(uint8_t type, ActionId id, uint8_t repeat) {
    ActionDescriptor d = makeDescriptor(type, id, repeat, {});
    // Must follow makeDescriptor, which clears all items. As the value lies outside the count,
    // descriptorMatches does not look at it, but operator== does.
    d.setItem(0, 0xC00A);
    return d;
}

using A = ActionId;

const std::vector<BuiltinAction>& table() {
    // Built once, on the first call, and never changed, so the span given out by builtinActions
    // stays valid while the program runs. The names are the keys that leaf uses; renaming a row
    // here without changing buildMenu leaves that menu entry without a descriptor.
    static const std::vector<BuiltinAction> table = {
        {"MouseBtnLeft", makeDescriptor(0, A::MouseBtnLeft, 0, {0x2001})},
        {"MouseBtnRight", makeDescriptor(0, A::MouseBtnRight, 0, {0x2002})},
        {"MouseBtnMid", makeDescriptor(0, A::MouseBtnMid, 0, {0x2004})},
        {"MouseBtnLDBClick", makeDescriptor(0, A::MouseBtnLDBClick, 2, {0x2001, 0xC014, 0x6001, 0xC014})},
        {"MouseBtn4B", makeDescriptor(0, A::MouseBtn4B, 0, {0x2008})},
        {"MouseBtn5F", makeDescriptor(0, A::MouseBtn5F, 0, {0x2010})},
        {"TiltLeft", makeDescriptor(0, A::TiltLeft, 0, {0x2080})},
        {"TiltRight", makeDescriptor(0, A::TiltRight, 0, {0x2040})},
        {"ScrollUp", makeDescriptor(0, A::ScrollUp, 1, {0x2100})},
        {"ScrollDown", makeDescriptor(0, A::ScrollDown, 1, {0x2F00})},
        {"FireButton", makeDescriptor(0, A::FireButton, 0, {0x2001, 0x6001})},
        {"MouseBtnRepeat", templateDescriptor(2, A::MouseBtnRepeat, 0)},
        {"HotKey", templateDescriptor(3, A::HotKey, 0)},
        {"KeyboardRepeat", templateDescriptor(4, A::KeyboardRepeat, 0)},
        {"MediaCenter", makeDescriptor(5, A::MediaCenter, 0, {0x1183})},
        {"PreviousTrack", makeDescriptor(5, A::PreviousTrack, 0, {0x10B6})},
        {"NextTrack", makeDescriptor(5, A::NextTrack, 0, {0x10B5})},
        {"PlayPause", makeDescriptor(5, A::PlayPause, 0, {0x10CD})},
        {"Stop", makeDescriptor(5, A::Stop, 0, {0x10B7})},
        {"Mute", makeDescriptor(5, A::Mute, 0, {0x10E2})},
        {"VolInc", makeDescriptor(5, A::VolInc, 0, {0x10E9})},
        {"VolDec", makeDescriptor(5, A::VolDec, 0, {0x10EA})},
        {"Copy", makeDescriptor(6, A::Copy, 0, {0x0100, 0x0006})},
        {"Cut", makeDescriptor(6, A::Cut, 0, {0x0100, 0x001B})},
        {"New", makeDescriptor(6, A::New, 0, {0x0100, 0x0011})},
        {"Open", makeDescriptor(6, A::Open, 0, {0x0100, 0x0012})},
        {"Paste", makeDescriptor(6, A::Paste, 0, {0x0100, 0x0019})},
        {"Print", makeDescriptor(6, A::Print, 0, {0x0100, 0x0013})},
        {"Repeat", makeDescriptor(6, A::Repeat, 0, {0x0100, 0x001C})},
        {"Save", makeDescriptor(6, A::Save, 0, {0x0100, 0x0016})},
        {"SelectAll", makeDescriptor(6, A::SelectAll, 0, {0x0100, 0x0004})},
        {"Cancel", makeDescriptor(6, A::Cancel, 0, {0x0100, 0x001D})},
        {"MyComputer", makeDescriptor(7, A::MyComputer, 0, {0x1194})},
        {"ACHome", makeDescriptor(7, A::ACHome, 0, {0x1223})},
        {"CloseWindow", makeDescriptor(7, A::CloseWindow, 1, {0x0400, 0x003D, 0xC00A, 0x403D, 0x4400})},
        {"Search", makeDescriptor(7, A::Search, 0, {0x0100, 0x0009})},
        {"Max", makeDescriptor(7, A::Max, 1,
                               {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x001B, 0xC00A, 0x401B})},
        {"Min", makeDescriptor(7, A::Min, 1,
                               {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x0011, 0xC00A, 0x4011})},
        {"Desktop", makeDescriptor(7, A::Desktop, 0, {0x0800, 0x0007})},
        {"Execute", makeDescriptor(7, A::Execute, 0, {0x0800, 0x0015})},
        {"WindowsKey", makeDescriptor(7, A::WindowsKey, 0, {0x0800})},
        {"Calculator", makeDescriptor(7, A::Calculator, 0, {0x1192})},
        {"Email", makeDescriptor(7, A::Email, 0, {0x118A})},
        {"Favorites", makeDescriptor(7, A::Favorites, 0, {0x122A})},
        {"WebForward", makeDescriptor(7, A::WebForward, 0, {0x1225})},
        {"WebBackward", makeDescriptor(7, A::WebBackward, 0, {0x1224})},
        {"WebStop", makeDescriptor(7, A::WebStop, 0, {0x1226})},
        {"WebRefresh", makeDescriptor(7, A::WebRefresh, 0, {0x1227})},
        {"WebSearch", makeDescriptor(7, A::WebSearch, 0, {0x1221})},
        {"KeyDisabled", makeDescriptor(7, A::KeyDisabled, 1, {})},
        {"MacroSelect", templateDescriptor(8, A::MacroSelect, 1)},
        {"MacroManagement", templateDescriptor(8, A::MacroManagement, 1)},
        {"DpiCycle", makeDescriptor(9, A::DpiCycle, 1, {0x3004})},
        {"DpiInc", makeDescriptor(9, A::DpiInc, 1, {0x3005})},
        {"DpiDec", makeDescriptor(9, A::DpiDec, 1, {0x3006})},
        {"ReportRateCycle", makeDescriptor(9, A::ReportRateCycle, 1, {0x3001})},
        {"ReportRateInc", makeDescriptor(9, A::ReportRateInc, 1, {0x3002})},
        {"ReportRateDec", makeDescriptor(9, A::ReportRateDec, 1, {0x3003})},
        {"Shift", makeDescriptor(9, A::Shift, 1, {0x3007})},
        {"OpenDriver", makeDescriptor(9, A::OpenDriver, 1, {0x30F0})},
        {"ProfileCycle", makeDescriptor(9, A::ProfileCycle, 1, {0x30F1})},
        {"ProfileUp", makeDescriptor(9, A::ProfileUp, 1, {0x30F2})},
        {"ProfileDown", makeDescriptor(9, A::ProfileDown, 1, {0x30F3})},
        {"AssignLaunch", makeDescriptor(9, A::AssignLaunch, 1, {0x3080})},
        {"AssignString", makeDescriptor(9, A::AssignString, 1, {0x30C0})},
    };
    return table;
}

// Makes an entry that stands for an action.
ActionMenuEntry leaf(const char* name, MenuVisibility v, int row) {
    ActionMenuEntry e;
    e.name = name;
    e.visibility = v;
    e.captionRow = row;
    // The name is looked up in the table. A name that is not there gives an empty tag, and
    // findMenuAction then passes over the entry without any error.
    e.tag = builtinDescriptor(name);
    return e;
}

// Makes a submenu. It sets no tag, so a search does not return the submenu itself but goes on into
// its children.
ActionMenuEntry sub(const char* name, MenuVisibility v, int row, std::vector<ActionMenuEntry> children) {
    ActionMenuEntry e;
    e.name = name;
    e.visibility = v;
    e.captionRow = row;
    e.children = std::move(children);
    return e;
}

// Builds the tree beneath a nameless root. Order matters beyond display: findMenuAction returns
// the first match, so of two entries that match the same descriptor the earlier one wins.
// MacroSelect stands before MacroManagement for this reason to be kept in mind when moving
// entries, since macro entries are matched by kind alone.
ActionMenuEntry buildMenu() {
    using V = MenuVisibility;
    ActionMenuEntry root;
    root.children = {
        sub("Macro", V::Hidden, 7, {leaf("MacroSelect", V::Shown, 55)}),
        leaf("MacroManagement", V::Shown, 54),
        leaf("AssignLaunch", V::Shown, 76),
        leaf("AssignString", V::Shown, 101),
        sub("MultiMedia", V::Shown, 8,
            {leaf("MediaCenter", V::Shown, 22), leaf("PreviousTrack", V::Shown, 23),
             leaf("NextTrack", V::Shown, 24), leaf("PlayPause", V::Shown, 25), leaf("Stop", V::Shown, 26),
             leaf("Mute", V::Shown, 27), leaf("VolInc", V::Shown, 28), leaf("VolDec", V::Shown, 29)}),
        sub("Profile", V::Hidden, 72,
            {leaf("ProfileCycle", V::Shown, 73), leaf("ProfileUp", V::Shown, 74),
             leaf("ProfileDown", V::Shown, 75)}),
        sub("Dpi", V::MouseDpi, 9,
            {leaf("DpiCycle", V::Shown, 30), leaf("DpiInc", V::Shown, 31), leaf("DpiDec", V::Shown, 32)}),
        sub("ReportRate", V::MouseReportRate, 10,
            {leaf("ReportRateCycle", V::Shown, 33), leaf("ReportRateInc", V::Shown, 34),
             leaf("ReportRateDec", V::Shown, 35)}),
        sub("Window", V::Shown, 12,
            {leaf("Calculator", V::Shown, 63), leaf("Email", V::Shown, 64), leaf("Favorites", V::Shown, 65),
             leaf("WebForward", V::Shown, 66), leaf("WebBackward", V::Shown, 67),
             leaf("WebStop", V::Shown, 68), leaf("MyComputer", V::Shown, 46),
             leaf("WebRefresh", V::Shown, 69), leaf("ACHome", V::Shown, 47), leaf("WebSearch", V::Shown, 70),
             leaf("Desktop", V::Shown, 52), leaf("Execute", V::Hidden, 53),
             leaf("CloseWindow", V::Hidden, 48), leaf("Max", V::Hidden, 50), leaf("Min", V::Hidden, 51)}),
        sub("Editor", V::Shown, 11,
            {leaf("Cut", V::Shown, 37), leaf("Copy", V::Shown, 36), leaf("Paste", V::Shown, 40),
             leaf("Cancel", V::Shown, 45), leaf("Repeat", V::Hidden, 42), leaf("SelectAll", V::Shown, 44),
             leaf("Search", V::Shown, 49), leaf("New", V::Shown, 38), leaf("Save", V::Shown, 43),
             leaf("Open", V::Shown, 39), leaf("Print", V::Hidden, 41)}),
        leaf("MouseBtnLeft", V::MouseOnly, 13),
        leaf("MouseBtnRight", V::MouseOnly, 14),
        leaf("MouseBtnMid", V::MouseOnly, 15),
        leaf("MouseBtn4B", V::MouseOnly, 20),
        leaf("MouseBtn5F", V::MouseOnly, 21),
        leaf("MouseBtnLDBClick", V::MouseOnly, 16),
        leaf("FireButton", V::MouseOnly, 61),
        leaf("MouseBtnRepeat", V::MouseOnly, 18),
        leaf("KeyboardRepeat", V::Shown, 17),
        leaf("HotKey", V::Shown, 19),
        leaf("ScrollUp", V::Hidden, 59),
        leaf("ScrollDown", V::Hidden, 60),
        leaf("TiltLeft", V::Hidden, 57),
        leaf("TiltRight", V::Hidden, 58),
        leaf("WindowsKey", V::Hidden, 62),
        leaf("Shift", V::Hidden, 56),
        leaf("OpenDriver", V::Hidden, 71),
        leaf("KeyDisabled", V::Shown, 77),
    };
    return root;
}

}  // namespace

std::span<const BuiltinAction> builtinActions() { return table(); }

// Finds a row by its exact name, case included, and returns a copy of its descriptor. An unknown
// name gives nullopt, unlike the overload by id, which falls back to a usable action.
std::optional<ActionDescriptor> builtinDescriptor(std::string_view menuName) {
    for (const BuiltinAction& a : table())
        if (menuName == a.name) return a.descriptor;
    return std::nullopt;
}

// Returns the first row with this id. An id without a row yields a KeyDisabled descriptor with no
// items, so the caller gets a complete descriptor in every case.
ActionDescriptor builtinDescriptor(ActionId id) {
    for (const BuiltinAction& a : table())
        if (a.descriptor.actionId == uint8_t(id)) return a.descriptor;
    return makeDescriptor(kActionWindows, ActionId::KeyDisabled, 1, {});
}

ActionDescriptor defaultMacroDescriptor() { return templateDescriptor(kActionMacro, ActionId::MacroSelect, 1); }

const ActionMenuEntry& buttonConfigMenu() {
    // Built once and then constant, so pointers that findMenuAction returns into this tree stay
    // valid while the program runs.
    static const ActionMenuEntry menu = buildMenu();
    return menu;
}

// Judges the entry alone and knows nothing of its parent. MacroSelect, for example, gives true
// although the Macro submenu around it is Hidden, so whoever walks the tree has to test the
// submenu as well.
bool menuEntryShown(const ActionMenuEntry& e, const ButtonMenuOffers& offers) {
    switch (e.visibility) {
    case MenuVisibility::Shown: return true;
    case MenuVisibility::Hidden: return false;
    case MenuVisibility::MouseOnly: return offers.mouseButtonActions;
    // The DPI and report rate entries need two offers at once: with dpiActions set but
    // mouseButtonActions clear, the Dpi submenu stays hidden.
    case MenuVisibility::MouseDpi: return offers.mouseButtonActions && offers.dpiActions;
    case MenuVisibility::MouseReportRate: return offers.mouseButtonActions && offers.reportRateActions;
    }
    // Reached only with a visibility value outside the cases above; such an entry is not shown.
    return false;
}

// Decides whether two descriptors mean the same action by kind, repeat, count and the counted
// items. The action id is left out on purpose of the comparison: normalizeAction relies on this to
// find the entry for a descriptor whose id is still 0.
bool descriptorMatches(const ActionDescriptor& entry, const ActionDescriptor& d) {
    if (entry.kind() != d.kind()) return false;
    // Macros carry their own items, so the kind alone decides. This has to come before the
    // comparison of repeat and count, which would turn away nearly every recorded macro.
    if (d.kind() == kActionMacro) return true;
    if (entry.repeat != d.repeat || entry.count != d.count) return false;
    // Both counts are equal here; a count above 125 matches no entry.
    if (d.count > kMaxActionItems) return false;
    // Each item takes two bytes, so Copy with its two items compares four bytes. With a count of 0
    // nothing is compared and the result is true.
    return std::memcmp(entry.items, d.items, size_t(d.count) * 2) == 0;
}

// Searches depth first, testing an entry before its children, and returns null when nothing
// matches. The menu passed in is not tested itself. Visibility plays no part, so a Hidden entry
// such as Execute is still recognised. The pointer refers into the given menu and lives only as
// long as that does.
const ActionMenuEntry* findMenuAction(const ActionMenuEntry& menu, const ActionDescriptor& d) {
    for (const ActionMenuEntry& e : menu.children) {
        if (e.tag && descriptorMatches(*e.tag, d)) return &e;
        if (const ActionMenuEntry* found = findMenuAction(e, d)) return found;
    }
    return nullptr;
}

// Fills in an action id of 0 and returns true if it did so; any other id is left as it is, even if
// it disagrees with the items. Example: kind 6, repeat 0, items 0100 0006 and id 0 matches Copy
// and receives Copy's id, with everything else unchanged. Without a match the whole descriptor is
// replaced by KeyDisabled, so its former items are lost.
bool normalizeAction(ActionDescriptor& d) {
    if (d.actionId != 0) return false;
    if (const ActionMenuEntry* e = findMenuAction(buttonConfigMenu(), d))
        d.actionId = e->tag->actionId;
    else
        d = builtinDescriptor(ActionId::KeyDisabled);
    return true;
}

// Accepts both slash and backslash, whichever comes last: "C:\Tools/run.exe" gives "run.exe". A
// path without a separator is returned whole, and one that ends in a separator gives an empty
// string.
std::u16string fileNamePart(std::u16string_view path) {
    size_t cut = path.find_last_of(u"/\\");
    return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

// Chooses one of three sources for a caption: a description by type, a literal text, or a caption
// row. The type is tested first, so for the four described types neither the id nor the two texts
// matter.
ActionCaptionSource actionCaptionOf(const ActionDescriptor& d, std::u16string_view launchPath,
                                    std::u16string_view sendString) {
    ActionCaptionSource c;
    // Only the low four bits select the type; a flag such as 0x80 in the upper half does not
    // change the caption.
    int type = d.type & 0x0F;
    if (type == kActionMouseRepeat || type == kActionHotKey || type == kActionKeyRepeat || type == kActionMacro) {
        c.kind = ActionCaptionSource::Kind::Describe;
        c.describeType = type;
        return c;
    }
    if (d.actionId == uint8_t(ActionId::AssignLaunch) && !launchPath.empty()) {
        c.kind = ActionCaptionSource::Kind::Text;
        c.text = fileNamePart(launchPath);
        return c;
    }
    if (d.actionId == uint8_t(ActionId::AssignString) && !sendString.empty()) {
        c.kind = ActionCaptionSource::Kind::Text;
        c.text = std::u16string(sendString);
        return c;
    }
    // The action ids are the rows of their captions; AssignLaunch and
    // AssignString without a text fall back to their menu captions, which
    // are rows 76 and 101, their ids.
    c.kind = ActionCaptionSource::Kind::Row;
    c.row = d.actionId;
    return c;
}

// Writes the fields as one line of text; Copy, for instance, ends in "repeat 0 items 2: 0100
// 0006". The header prints the raw count, while the loop is bounded by safeCount().
std::string describeDescriptor(const ActionDescriptor& d) {
    char head[64];
    std::snprintf(head, sizeof head, "type %u%s id 0x%02X repeat %u items %u:", unsigned(d.kind()),
                  (d.type & 0x80) ? "+80" : "", unsigned(d.actionId), unsigned(d.repeat), unsigned(d.count));
    std::string s = head;
    for (size_t i = 0; i < d.safeCount(); ++i) {
        char it[8];
        std::snprintf(it, sizeof it, " %04X", unsigned(d.item(i)));
        s += it;
    }
    return s;
}

// Names the menu entry whose content matches, or says that there is none and prints the raw
// fields.
std::string describeMenuAction(const ActionDescriptor& d) {
    const ActionMenuEntry* e = findMenuAction(buttonConfigMenu(), d);
    if (!e) return "no menu entry: " + describeDescriptor(d);
    // Any macro matches the macro entry, whatever its items are.
    if (d.kind() == kActionMacro) return e->name + ": " + describeDescriptor(d);
    // The match ignored the id, so it may differ from the entry's. In that case the stored id is
    // added to the name, to keep the difference visible.
    if (d.actionId == e->tag->actionId) return e->name;
    char id[8];
    std::snprintf(id, sizeof id, "%02X", unsigned(d.actionId));
    return e->name + " (action id 0x" + id + ")";
}

}  // namespace vx::devices
