#include "devices/action.h"

#include <cstdio>
#include <cstring>

namespace vx::devices {

bool ActionDescriptor::operator==(const ActionDescriptor& o) const {
    return std::memcmp(this, &o, sizeof *this) == 0;
}

ActionDescriptor MakeDescriptor(uint8_t type, ActionId id, uint8_t repeat, std::initializer_list<uint16_t> items) {
    ActionDescriptor d;
    std::memset(&d, 0, sizeof d);
    d.type = type;
    d.actionId = uint8_t(id);
    d.repeat = repeat;
    size_t n = 0;
    for (uint16_t it : items) {
        if (n == kMaxActionItems) break;
        d.setItem(n++, it);
    }
    d.count = uint8_t(n);
    return d;
}

namespace {

// An editor template: no items, but C00A in the first item position.
ActionDescriptor Template(uint8_t type, ActionId id, uint8_t repeat) {
    ActionDescriptor d = MakeDescriptor(type, id, repeat, {});
    d.setItem(0, 0xC00A);
    return d;
}

using A = ActionId;

const std::vector<BuiltinAction>& Table() {
    static const std::vector<BuiltinAction> table = {
        {"MouseBtnLeft", MakeDescriptor(0, A::MouseBtnLeft, 0, {0x2001})},
        {"MouseBtnRight", MakeDescriptor(0, A::MouseBtnRight, 0, {0x2002})},
        {"MouseBtnMid", MakeDescriptor(0, A::MouseBtnMid, 0, {0x2004})},
        {"MouseBtnLDBClick", MakeDescriptor(0, A::MouseBtnLDBClick, 2, {0x2001, 0xC014, 0x6001, 0xC014})},
        {"MouseBtn4B", MakeDescriptor(0, A::MouseBtn4B, 0, {0x2008})},
        {"MouseBtn5F", MakeDescriptor(0, A::MouseBtn5F, 0, {0x2010})},
        {"TiltLeft", MakeDescriptor(0, A::TiltLeft, 0, {0x2080})},
        {"TiltRight", MakeDescriptor(0, A::TiltRight, 0, {0x2040})},
        {"ScrollUp", MakeDescriptor(0, A::ScrollUp, 1, {0x2100})},
        {"ScrollDown", MakeDescriptor(0, A::ScrollDown, 1, {0x2F00})},
        {"FireButton", MakeDescriptor(0, A::FireButton, 0, {0x2001, 0x6001})},
        {"MouseBtnRepeat", Template(2, A::MouseBtnRepeat, 0)},
        {"HotKey", Template(3, A::HotKey, 0)},
        {"KeyboardRepeat", Template(4, A::KeyboardRepeat, 0)},
        {"MediaCenter", MakeDescriptor(5, A::MediaCenter, 0, {0x1183})},
        {"PreviousTrack", MakeDescriptor(5, A::PreviousTrack, 0, {0x10B6})},
        {"NextTrack", MakeDescriptor(5, A::NextTrack, 0, {0x10B5})},
        {"PlayPause", MakeDescriptor(5, A::PlayPause, 0, {0x10CD})},
        {"Stop", MakeDescriptor(5, A::Stop, 0, {0x10B7})},
        {"Mute", MakeDescriptor(5, A::Mute, 0, {0x10E2})},
        {"VolInc", MakeDescriptor(5, A::VolInc, 0, {0x10E9})},
        {"VolDec", MakeDescriptor(5, A::VolDec, 0, {0x10EA})},
        {"Copy", MakeDescriptor(6, A::Copy, 0, {0x0100, 0x0006})},
        {"Cut", MakeDescriptor(6, A::Cut, 0, {0x0100, 0x001B})},
        {"New", MakeDescriptor(6, A::New, 0, {0x0100, 0x0011})},
        {"Open", MakeDescriptor(6, A::Open, 0, {0x0100, 0x0012})},
        {"Paste", MakeDescriptor(6, A::Paste, 0, {0x0100, 0x0019})},
        {"Print", MakeDescriptor(6, A::Print, 0, {0x0100, 0x0013})},
        {"Repeat", MakeDescriptor(6, A::Repeat, 0, {0x0100, 0x001C})},
        {"Save", MakeDescriptor(6, A::Save, 0, {0x0100, 0x0016})},
        {"SelectAll", MakeDescriptor(6, A::SelectAll, 0, {0x0100, 0x0004})},
        {"Cancel", MakeDescriptor(6, A::Cancel, 0, {0x0100, 0x001D})},
        {"MyComputer", MakeDescriptor(7, A::MyComputer, 0, {0x1194})},
        {"ACHome", MakeDescriptor(7, A::ACHome, 0, {0x1223})},
        {"CloseWindow", MakeDescriptor(7, A::CloseWindow, 1, {0x0400, 0x003D, 0xC00A, 0x403D, 0x4400})},
        {"Search", MakeDescriptor(7, A::Search, 0, {0x0100, 0x0009})},
        {"Max", MakeDescriptor(7, A::Max, 1,
                               {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x001B, 0xC00A, 0x401B})},
        {"Min", MakeDescriptor(7, A::Min, 1,
                               {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x0011, 0xC00A, 0x4011})},
        {"Desktop", MakeDescriptor(7, A::Desktop, 0, {0x0800, 0x0007})},
        {"Execute", MakeDescriptor(7, A::Execute, 0, {0x0800, 0x0015})},
        {"WindowsKey", MakeDescriptor(7, A::WindowsKey, 0, {0x0800})},
        {"Calculator", MakeDescriptor(7, A::Calculator, 0, {0x1192})},
        {"Email", MakeDescriptor(7, A::Email, 0, {0x118A})},
        {"Favorites", MakeDescriptor(7, A::Favorites, 0, {0x122A})},
        {"WebForward", MakeDescriptor(7, A::WebForward, 0, {0x1225})},
        {"WebBackward", MakeDescriptor(7, A::WebBackward, 0, {0x1224})},
        {"WebStop", MakeDescriptor(7, A::WebStop, 0, {0x1226})},
        {"WebRefresh", MakeDescriptor(7, A::WebRefresh, 0, {0x1227})},
        {"WebSearch", MakeDescriptor(7, A::WebSearch, 0, {0x1221})},
        {"KeyDisabled", MakeDescriptor(7, A::KeyDisabled, 1, {})},
        {"MacroSelect", Template(8, A::MacroSelect, 1)},
        {"MacroManagement", Template(8, A::MacroManagement, 1)},
        {"DpiCycle", MakeDescriptor(9, A::DpiCycle, 1, {0x3004})},
        {"DpiInc", MakeDescriptor(9, A::DpiInc, 1, {0x3005})},
        {"DpiDec", MakeDescriptor(9, A::DpiDec, 1, {0x3006})},
        {"ReportRateCycle", MakeDescriptor(9, A::ReportRateCycle, 1, {0x3001})},
        {"ReportRateInc", MakeDescriptor(9, A::ReportRateInc, 1, {0x3002})},
        {"ReportRateDec", MakeDescriptor(9, A::ReportRateDec, 1, {0x3003})},
        {"Shift", MakeDescriptor(9, A::Shift, 1, {0x3007})},
        {"OpenDriver", MakeDescriptor(9, A::OpenDriver, 1, {0x30F0})},
        {"ProfileCycle", MakeDescriptor(9, A::ProfileCycle, 1, {0x30F1})},
        {"ProfileUp", MakeDescriptor(9, A::ProfileUp, 1, {0x30F2})},
        {"ProfileDown", MakeDescriptor(9, A::ProfileDown, 1, {0x30F3})},
        {"AssignLaunch", MakeDescriptor(9, A::AssignLaunch, 1, {0x3080})},
        {"AssignString", MakeDescriptor(9, A::AssignString, 1, {0x30C0})},
    };
    return table;
}

ActionMenuEntry Leaf(const char* name, MenuVisibility v, int row) {
    ActionMenuEntry e;
    e.name = name;
    e.visibility = v;
    e.captionRow = row;
    e.tag = BuiltinDescriptor(name);
    return e;
}

ActionMenuEntry Sub(const char* name, MenuVisibility v, int row, std::vector<ActionMenuEntry> children) {
    ActionMenuEntry e;
    e.name = name;
    e.visibility = v;
    e.captionRow = row;
    e.children = std::move(children);
    return e;
}

ActionMenuEntry BuildMenu() {
    using V = MenuVisibility;
    ActionMenuEntry root;
    root.children = {
        Sub("Macro", V::Hidden, 7, {Leaf("MacroSelect", V::Shown, 55)}),
        Leaf("MacroManagement", V::Shown, 54),
        Leaf("AssignLaunch", V::Shown, 76),
        Leaf("AssignString", V::Shown, 101),
        Sub("MultiMedia", V::Shown, 8,
            {Leaf("MediaCenter", V::Shown, 22), Leaf("PreviousTrack", V::Shown, 23),
             Leaf("NextTrack", V::Shown, 24), Leaf("PlayPause", V::Shown, 25), Leaf("Stop", V::Shown, 26),
             Leaf("Mute", V::Shown, 27), Leaf("VolInc", V::Shown, 28), Leaf("VolDec", V::Shown, 29)}),
        Sub("Profile", V::Hidden, 72,
            {Leaf("ProfileCycle", V::Shown, 73), Leaf("ProfileUp", V::Shown, 74),
             Leaf("ProfileDown", V::Shown, 75)}),
        Sub("Dpi", V::MouseDpi, 9,
            {Leaf("DpiCycle", V::Shown, 30), Leaf("DpiInc", V::Shown, 31), Leaf("DpiDec", V::Shown, 32)}),
        Sub("ReportRate", V::MouseReportRate, 10,
            {Leaf("ReportRateCycle", V::Shown, 33), Leaf("ReportRateInc", V::Shown, 34),
             Leaf("ReportRateDec", V::Shown, 35)}),
        Sub("Window", V::Shown, 12,
            {Leaf("Calculator", V::Shown, 63), Leaf("Email", V::Shown, 64), Leaf("Favorites", V::Shown, 65),
             Leaf("WebForward", V::Shown, 66), Leaf("WebBackward", V::Shown, 67),
             Leaf("WebStop", V::Shown, 68), Leaf("MyComputer", V::Shown, 46),
             Leaf("WebRefresh", V::Shown, 69), Leaf("ACHome", V::Shown, 47), Leaf("WebSearch", V::Shown, 70),
             Leaf("Desktop", V::Shown, 52), Leaf("Execute", V::Hidden, 53),
             Leaf("CloseWindow", V::Hidden, 48), Leaf("Max", V::Hidden, 50), Leaf("Min", V::Hidden, 51)}),
        Sub("Editor", V::Shown, 11,
            {Leaf("Cut", V::Shown, 37), Leaf("Copy", V::Shown, 36), Leaf("Paste", V::Shown, 40),
             Leaf("Cancel", V::Shown, 45), Leaf("Repeat", V::Hidden, 42), Leaf("SelectAll", V::Shown, 44),
             Leaf("Search", V::Shown, 49), Leaf("New", V::Shown, 38), Leaf("Save", V::Shown, 43),
             Leaf("Open", V::Shown, 39), Leaf("Print", V::Hidden, 41)}),
        Leaf("MouseBtnLeft", V::MouseOnly, 13),
        Leaf("MouseBtnRight", V::MouseOnly, 14),
        Leaf("MouseBtnMid", V::MouseOnly, 15),
        Leaf("MouseBtn4B", V::MouseOnly, 20),
        Leaf("MouseBtn5F", V::MouseOnly, 21),
        Leaf("MouseBtnLDBClick", V::MouseOnly, 16),
        Leaf("FireButton", V::MouseOnly, 61),
        Leaf("MouseBtnRepeat", V::MouseOnly, 18),
        Leaf("KeyboardRepeat", V::Shown, 17),
        Leaf("HotKey", V::Shown, 19),
        Leaf("ScrollUp", V::Hidden, 59),
        Leaf("ScrollDown", V::Hidden, 60),
        Leaf("TiltLeft", V::Hidden, 57),
        Leaf("TiltRight", V::Hidden, 58),
        Leaf("WindowsKey", V::Hidden, 62),
        Leaf("Shift", V::Hidden, 56),
        Leaf("OpenDriver", V::Hidden, 71),
        Leaf("KeyDisabled", V::Shown, 77),
    };
    return root;
}

}  // namespace

std::span<const BuiltinAction> BuiltinActions() { return Table(); }

std::optional<ActionDescriptor> BuiltinDescriptor(std::string_view menuName) {
    for (const BuiltinAction& a : Table())
        if (menuName == a.name) return a.descriptor;
    return std::nullopt;
}

ActionDescriptor BuiltinDescriptor(ActionId id) {
    for (const BuiltinAction& a : Table())
        if (a.descriptor.actionId == uint8_t(id)) return a.descriptor;
    return MakeDescriptor(kActionWindows, ActionId::KeyDisabled, 1, {});
}

ActionDescriptor DefaultMacroDescriptor() { return Template(kActionMacro, ActionId::MacroSelect, 1); }

const ActionMenuEntry& ButtonConfigMenu() {
    static const ActionMenuEntry menu = BuildMenu();
    return menu;
}

bool MenuEntryShown(const ActionMenuEntry& e, bool hasMouseFunctions, bool hasDpiFunctions,
                    bool hasReportRateFunctions) {
    switch (e.visibility) {
    case MenuVisibility::Shown: return true;
    case MenuVisibility::Hidden: return false;
    case MenuVisibility::MouseOnly: return hasMouseFunctions;
    case MenuVisibility::MouseDpi: return hasMouseFunctions && hasDpiFunctions;
    case MenuVisibility::MouseReportRate: return hasMouseFunctions && hasReportRateFunctions;
    }
    return false;
}

bool DescriptorMatches(const ActionDescriptor& entry, const ActionDescriptor& d) {
    if (entry.kind() != d.kind()) return false;
    if (d.kind() == kActionMacro) return true;
    if (entry.repeat != d.repeat || entry.count != d.count) return false;
    // Both counts are equal here; a count above 125 matches no entry.
    if (d.count > kMaxActionItems) return false;
    return std::memcmp(entry.items, d.items, size_t(d.count) * 2) == 0;
}

const ActionMenuEntry* FindMenuAction(const ActionMenuEntry& menu, const ActionDescriptor& d) {
    for (const ActionMenuEntry& e : menu.children) {
        if (e.tag && DescriptorMatches(*e.tag, d)) return &e;
        if (const ActionMenuEntry* found = FindMenuAction(e, d)) return found;
    }
    return nullptr;
}

bool NormalizeAction(ActionDescriptor& d) {
    if (d.actionId != 0) return false;
    if (const ActionMenuEntry* e = FindMenuAction(ButtonConfigMenu(), d))
        d.actionId = e->tag->actionId;
    else
        d = BuiltinDescriptor(ActionId::KeyDisabled);
    return true;
}

std::u16string FileNamePart(std::u16string_view path) {
    size_t cut = path.find_last_of(u"/\\");
    return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

ActionCaptionSource ActionCaptionOf(const ActionDescriptor& d, std::u16string_view launchPath,
                                    std::u16string_view sendString) {
    ActionCaptionSource c;
    int type = d.type & 0x0F;
    if (type == kActionMouseRepeat || type == kActionHotKey || type == kActionKeyRepeat || type == kActionMacro) {
        c.kind = ActionCaptionSource::Kind::Describe;
        c.describeType = type;
        return c;
    }
    if (d.actionId == uint8_t(ActionId::AssignLaunch) && !launchPath.empty()) {
        c.kind = ActionCaptionSource::Kind::Text;
        c.text = FileNamePart(launchPath);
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

std::string DescribeDescriptor(const ActionDescriptor& d) {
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

std::string DescribeMenuAction(const ActionDescriptor& d) {
    const ActionMenuEntry* e = FindMenuAction(ButtonConfigMenu(), d);
    if (!e) return "no menu entry: " + DescribeDescriptor(d);
    // Any macro matches the macro entry, whatever its items are.
    if (d.kind() == kActionMacro) return e->name + ": " + DescribeDescriptor(d);
    if (d.actionId == e->tag->actionId) return e->name;
    char id[8];
    std::snprintf(id, sizeof id, "%02X", unsigned(d.actionId));
    return e->name + " (action id 0x" + id + ")";
}

}  // namespace vx::devices
