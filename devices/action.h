// The action descriptor: the one format of every button and key assignment,
// of the tags of the button-function menu and of what is written into the
// devices (254 bytes, byte for byte), and the 300-byte action record that
// keeps it in a profile or in the macro store behind a 46-byte editor header.
#pragma once

#include "devices/device_model.h"
#include "devices/record_bytes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx::devices {

// Action types (byte 0, bits 0..6).
enum ActionType : uint8_t {
    kActionMouse = 0,
    kActionMouseRepeat = 2,
    kActionHotKey = 3,
    kActionKeyRepeat = 4,
    kActionMultimedia = 5,
    kActionEditing = 6,
    kActionWindows = 7,  // also the disabled key
    kActionMacro = 8,
    kActionDeviceFunction = 9,
};

// Action ids (byte 1): the menu entry a descriptor came from. The id is also
// the language-table row of the entry's caption.
enum class ActionId : uint8_t {
    None = 0x00,
    MacroSelect = 0x07,
    MacroManagement = 0x07,
    MouseBtnLeft = 0x0D,
    MouseBtnRight = 0x0E,
    MouseBtnMid = 0x0F,
    MouseBtnLDBClick = 0x10,
    KeyboardRepeat = 0x11,
    MouseBtnRepeat = 0x12,
    HotKey = 0x13,
    MouseBtn4B = 0x14,
    MouseBtn5F = 0x15,
    MediaCenter = 0x16,
    PreviousTrack = 0x17,
    NextTrack = 0x18,
    PlayPause = 0x19,
    Stop = 0x1A,
    Mute = 0x1B,
    VolInc = 0x1C,
    VolDec = 0x1D,
    DpiCycle = 0x1E,
    DpiInc = 0x1F,
    DpiDec = 0x20,
    ReportRateCycle = 0x21,
    ReportRateInc = 0x22,
    ReportRateDec = 0x23,
    Copy = 0x24,
    Cut = 0x25,
    New = 0x26,
    Open = 0x27,
    Paste = 0x28,
    Print = 0x29,
    Repeat = 0x2A,
    Save = 0x2B,
    SelectAll = 0x2C,
    Cancel = 0x2D,
    MyComputer = 0x2E,
    ACHome = 0x2F,
    CloseWindow = 0x30,
    Search = 0x31,
    Max = 0x32,
    Min = 0x33,
    Desktop = 0x34,
    Execute = 0x35,
    Shift = 0x38,
    TiltLeft = 0x39,
    TiltRight = 0x3A,
    ScrollUp = 0x3B,
    ScrollDown = 0x3C,
    FireButton = 0x3D,
    WindowsKey = 0x3E,
    Calculator = 0x3F,
    Email = 0x40,
    Favorites = 0x41,
    WebForward = 0x42,
    WebBackward = 0x43,
    WebStop = 0x44,
    WebRefresh = 0x45,
    WebSearch = 0x46,
    OpenDriver = 0x47,
    ProfileCycle = 0x49,
    ProfileUp = 0x4A,
    ProfileDown = 0x4B,
    AssignLaunch = 0x4C,
    KeyDisabled = 0x4D,
    AssignString = 0x65,
};

// Item encoding (16 bits).
inline constexpr uint16_t kItemPress = 0x0000;
inline constexpr uint16_t kItemRelease = 0x4000;
inline constexpr uint16_t kItemDelay = 0xC000;  // + milliseconds 1..16383
inline constexpr uint16_t kItemKeyboard = 0x0000;
inline constexpr uint16_t kItemConsumer = 0x1000;
inline constexpr uint16_t kItemMouse = 0x2000;
inline constexpr uint16_t kItemFunction = 0x3000;
// Device functions (low byte of a function item).
inline constexpr uint8_t kFunctionLaunchProgram = 0x80;  // + button index
inline constexpr uint8_t kFunctionTypeText = 0xC0;       // + button index

inline constexpr size_t kMaxActionItems = 125;

struct ActionDescriptor {
    uint8_t type;      // bits 0..6 the type; bit 7 "repeat until pressed again" for macros
    uint8_t actionId;  // menu entry it came from, 0 = none
    uint8_t repeat;    // how many times the item sequence runs
    uint8_t count;     // number of items, 0..125
    LeU16 items[kMaxActionItems];

    uint8_t kind() const { return type & 0x7F; }
    uint16_t item(size_t i) const { return items[i].get(); }
    void setItem(size_t i, uint16_t v) { items[i].set(v); }
    // The count as far as it can be trusted (a descriptor read from a device
    // or a file may claim more than fits).
    size_t safeCount() const { return count <= kMaxActionItems ? count : kMaxActionItems; }
    bool operator==(const ActionDescriptor& o) const;
};

// Editor header flags (RecordFlags).
inline constexpr uint8_t kRecordDelays = 0x01;
inline constexpr uint8_t kUseFixedDelay = 0x02;
inline constexpr uint8_t kRecordAfter = 0x04;

struct ActionRecord {
    // Editor header (the device never sees it).
    Utf16Text<16> name;  // macro name, at most 15 units
    uint8_t repeatCount;
    uint8_t recordFlags;
    LeI32 fixedDelayMs;
    uint8_t loopTimes;
    uint8_t loopUntilPress;
    uint8_t loopUntilRelease;
    uint8_t noModifier;
    uint8_t modifierFlags[4];  // Ctrl, Shift, Alt, Win
    ActionDescriptor descriptor;
};

inline constexpr size_t kActionHeaderSize = 46;

static_assert(sizeof(ActionDescriptor) == 254 && kIsByteRecord<ActionDescriptor>);
static_assert(offsetof(ActionDescriptor, items) == 4);
static_assert(sizeof(ActionRecord) == 300 && kIsByteRecord<ActionRecord>);
static_assert(offsetof(ActionRecord, repeatCount) == 32 && offsetof(ActionRecord, recordFlags) == 33);
static_assert(offsetof(ActionRecord, fixedDelayMs) == 34 && offsetof(ActionRecord, loopTimes) == 38);
static_assert(offsetof(ActionRecord, loopUntilPress) == 39 && offsetof(ActionRecord, loopUntilRelease) == 40);
static_assert(offsetof(ActionRecord, noModifier) == 41 && offsetof(ActionRecord, modifierFlags) == 42);
static_assert(offsetof(ActionRecord, descriptor) == kActionHeaderSize);

// A descriptor of the given fields, the rest zero.
ActionDescriptor makeDescriptor(uint8_t type, ActionId id, uint8_t repeat, std::initializer_list<uint16_t> items);

// One built-in action: the descriptor an entry of the button-function menu
// carries.
struct BuiltinAction {
    const char* name;  // menu entry name, e.g. "MouseBtnLeft"
    ActionDescriptor descriptor;
};
// Every built-in action, in the order of the descriptor table. The editor
// templates ("MacroSelect", "MacroManagement", "MouseBtnRepeat", "HotKey",
// "KeyboardRepeat") have no items but hold C00A in the first item position.
std::span<const BuiltinAction> builtinActions();
// The descriptor of a menu entry by name; nothing for an unknown name or a
// submenu.
std::optional<ActionDescriptor> builtinDescriptor(std::string_view menuName);
// The descriptor of an action id (the first entry with that id).
ActionDescriptor builtinDescriptor(ActionId id);
// The default macro descriptor: 08 07 01 00 0A C0, then zeros.
ActionDescriptor defaultMacroDescriptor();

// The button-function menu as a tree: every leaf carries its built-in
// descriptor, submenus carry none. Windows build their menu from it.
enum class MenuVisibility : uint8_t {
    Shown,
    Hidden,
    MouseOnly,        // shown when the model offers mouse-button actions
    MouseDpi,         // ... and DPI actions
    MouseReportRate,  // ... and report-rate actions
};
struct ActionMenuEntry {
    std::string name;
    MenuVisibility visibility = MenuVisibility::Shown;
    int captionRow = 0;  // language-table row of the caption
    std::optional<ActionDescriptor> tag;
    std::vector<ActionMenuEntry> children;
};
// The fixed tree of the button-function menu, in menu order (the root has
// no name and no tag).
const ActionMenuEntry& buttonConfigMenu();
// Whether an entry is shown for a model that offers these groups.
bool menuEntryShown(const ActionMenuEntry& e, const ButtonMenuOffers& offers);

// Whether a descriptor matches a menu entry's descriptor: same type (bits
// 0..6), and either a macro (any macro matches) or the same repeat count,
// item count and items.
bool descriptorMatches(const ActionDescriptor& entry, const ActionDescriptor& d);
// The first entry, depth first, whose tag matches `d`; nullptr when none.
const ActionMenuEntry* findMenuAction(const ActionMenuEntry& menu, const ActionDescriptor& d);
// For a descriptor with action id 0 (read back from a device): takes the id
// of the matching menu entry, or becomes the KeyDisabled descriptor when none
// matches; returns true (changed). A descriptor with an id is left alone and
// false is returned.
bool normalizeAction(ActionDescriptor& d);

// What the page shows for an assignment. The language lookup and the macro
// window's description are done by the caller.
struct ActionCaptionSource {
    enum class Kind {
        Describe,  // the macro window's description, for the descriptor type `describeType`
        Text,      // `text` as is
        Row,       // the language-table row `row`
    };
    Kind kind = Kind::Row;
    int describeType = 0;  // 2 mouse repeat, 3 hot key, 4 keyboard repeat, 8 macro
    std::u16string text;
    int row = 0;
};
// `launchPath` and `sendString` are the button's launch path and text.
ActionCaptionSource actionCaptionOf(const ActionDescriptor& d, std::u16string_view launchPath,
                                    std::u16string_view sendString);
// The file-name part of a path: after the last '/' or '\'.
std::u16string fileNamePart(std::u16string_view path);

// A readable one-line form of a descriptor ("type 0 id 0x0D repeat 0: 2001").
std::string describeDescriptor(const ActionDescriptor& d);
// A descriptor as the button-function menu names it: the entry's name for an
// exact match, the name and the descriptor for a macro, the name and the
// differing action id for an entry that matches but for its id, and
// "no menu entry: " and the descriptor for none.
std::string describeMenuAction(const ActionDescriptor& d);

}  // namespace vx::devices
