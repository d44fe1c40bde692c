// The mouse profile record (also the "Default<n>.R17" file format), its
// defaults, the device image derived from the button actions, the DPI code
// table, the desktop pointer settings and the lighting synchronisation on the
// settings block.
#pragma once

#include "devices/action.h"
#include "devices/desktop_persist.h"
#include "devices/light_sync.h"
#include "devices/mouse/r17_model.h"
#include "devices/profile_storage.h"
#include "devices/record_bytes.h"
#include "devices/sync_backup.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace vx::platform {
class DesktopSettings;
}

namespace vx::devices {

using vx::platform::DesktopSettings;

inline constexpr int kMouseButtons = kR17Model.counts.buttons;  // physical buttons j = 0..7
inline constexpr int kMouseActions = kR17Model.counts.actions;  // index a: layer A j, layer B j + 8
inline constexpr int kMouseDpiStages = kR17Model.counts.dpiStages;
static_assert(kMouseActions == 2 * kMouseButtons, "two layers of actions");
inline constexpr int kMousePaletteColours = 7;
inline constexpr uint16_t kMouseButtonTableAddress = 0xC000;  // + 512·j in the mouse
inline constexpr uint16_t kMouseSettingsAddress = 0xBE00;

// One button's block in the mouse: both layers' descriptors and a checksum.
struct MouseButtonBlock {
    ActionDescriptor layerA;
    ActionDescriptor layerB;
    uint8_t zero[2];
    LeU16 sum;  // Sum16(0x8032, bytes 0..509)
};

struct MouseDpiStage {
    uint8_t enabled;  // 0 or 1
    uint8_t dpiCode;  // see the DPI code table
    Rgb colour;
};

// The 35-byte settings block, as written into the mouse.
struct MouseSettingsBlock {
    uint8_t reportInterval;  // 1, 2, 4 or 8
    uint8_t dpiStage;        // 0..2
    uint8_t effect;          // 0 off, 1..4; bit 7 kept by the page
    uint8_t brightness;      // 0..3
    uint8_t speed;           // 1..4
    MouseDpiStage stages[kMouseDpiStages];
    uint8_t device20[3];  // not interpreted, kept
    uint8_t shiftMask;    // bit j: button j's layer A action is Shift (computed)
    uint8_t device24[3];  // not interpreted, kept
    Rgb colour1;
    Rgb colour2;
    LeU16 sum;  // Sum16(0x8032, bytes 0..32)

    uint8_t byte(size_t i) const { return bytesOf(*this)[i]; }
};

// Desktop pointer settings of the profile (never sent to the mouse).
struct MousePointerBlock {
    LeI32 pointerSpeed;  // 1..20
    uint8_t enhancePrecision;
    LeI32 doubleClickMs;  // 200..900
    uint8_t reserved[5];
    LeU32 palette[kMousePaletteColours];  // 0x00BBGGRR
    LeI32 selectedColour;                 // 0..6
};

struct MouseProfile {
    Utf16Text<21> name;
    Utf16Text<521> program;
    ActionRecord actionSlots[kMouseActions];  // file order: A0, B0, A1, B1, ...
    Utf16Text<521> launchPaths[kMouseActions];
    Utf16Text<521> sendStrings[kMouseActions];
    MouseButtonBlock buttonTable[kMouseButtons];
    MouseSettingsBlock settings;
    MousePointerBlock pointer;
    LeU16 checksum;  // Sum16(0xC4B8, bytes 0..43404)

    // The action of index a (0..15): layer A of button a for a < 8, layer B
    // of button a − 8 otherwise.
    static constexpr size_t actionSlot(int a) { return size_t(2 * (a % 8) + a / 8); }
    ActionRecord& action(int a) { return actionSlots[actionSlot(a)]; }
    const ActionRecord& action(int a) const { return actionSlots[actionSlot(a)]; }
};

static_assert(sizeof(MouseButtonBlock) == 512 && kIsByteRecord<MouseButtonBlock>);
static_assert(offsetof(MouseButtonBlock, layerB) == 254 && offsetof(MouseButtonBlock, sum) == 510);
static_assert(sizeof(MouseDpiStage) == 5);
static_assert(sizeof(MouseSettingsBlock) == 35 && kIsByteRecord<MouseSettingsBlock>);
static_assert(offsetof(MouseSettingsBlock, stages) == 5 && offsetof(MouseSettingsBlock, device20) == 20);
static_assert(offsetof(MouseSettingsBlock, shiftMask) == 23 && offsetof(MouseSettingsBlock, colour1) == 27);
static_assert(offsetof(MouseSettingsBlock, colour2) == 30 && offsetof(MouseSettingsBlock, sum) == 33);
static_assert(sizeof(MousePointerBlock) == 46 && kIsByteRecord<MousePointerBlock>);
static_assert(offsetof(MousePointerBlock, enhancePrecision) == 4 && offsetof(MousePointerBlock, doubleClickMs) == 5);
static_assert(offsetof(MousePointerBlock, reserved) == 9 && offsetof(MousePointerBlock, palette) == 14);
static_assert(offsetof(MousePointerBlock, selectedColour) == 42);
static_assert(sizeof(MouseProfile) == 43407 && kIsByteRecord<MouseProfile>);
static_assert(offsetof(MouseProfile, program) == 42 && offsetof(MouseProfile, actionSlots) == 1084);
static_assert(offsetof(MouseProfile, launchPaths) == 5884 && offsetof(MouseProfile, sendStrings) == 22556);
static_assert(offsetof(MouseProfile, buttonTable) == 39228 && offsetof(MouseProfile, settings) == 43324);
static_assert(offsetof(MouseProfile, pointer) == 43359 && offsetof(MouseProfile, checksum) == 43405);
static_assert(MouseProfile::actionSlot(9) == 3 && MouseProfile::actionSlot(7) == 14);

// The storage format of the mouse: 43407-byte records, seed 0xC4B8, the
// model's profile file extension and ini file, defaults below.
ProfileFormat mouseProfileFormat();
using MouseProfiles = ProfileSet<MouseProfile>;

// Defaults of a slot, complete (name and file checksum included).
void buildDefaultMouseProfile(MouseProfile& p, int slot);

// Recomputes the settings, button-block and file checksums.
void updateMouseChecksums(MouseProfile& p);
// Shift mask from the layer A action ids, settings checksum, button blocks
// from the action records with their checksums, file checksum.
void rebuildMouseDeviceImage(MouseProfile& p);
uint8_t mouseShiftMask(const MouseProfile& p);

// DPI code table: kR17Model.dpi, 200..5000 DPI in steps of 100.
inline constexpr int kMouseMinDpi = kR17Model.dpi.min;
inline constexpr int kMouseMaxDpi = kR17Model.dpi.max();
// The DPI a code is shown as (its first matching entry); nothing for a code
// that is not in the table.
std::optional<int> dpiOfCode(uint8_t code);
// The code of a DPI, rounded to the nearest step of 100 and kept in range.
uint8_t codeOfDpi(int dpi);

// Applies the profile's pointer settings to the desktop: precision, then the
// speed when it lies in 1..20, then the double-click time when it lies in
// 200..900; each only when it differs from the desktop's current value.
void applyPointerSettings(const MousePointerBlock& w, DesktopSettings& desktop);
void applyPointerSettings(const MousePointerBlock& w, DesktopSettings& desktop, PersistMode mode);

// The selected palette colour follows colour 1: the first palette entry
// equal to it (or entry 0) becomes selected and is set to colour 1.
void selectPaletteFromColour1(MouseProfile& p);

// The mouse's own copies of what it holds (outside the profiles).
struct MouseDeviceState {
    MouseSettingsBlock settings;
    std::array<MouseButtonBlock, kMouseButtons> buttons;
};
// After the profiles were loaded: seed the device state from the active
// profile, keeping the device's current DPI stage (also put into the
// profile).
void mouseLoadFollowUp(MouseProfile& active, MouseDeviceState& state);

// Lighting synchronisation on a profile's settings block, with the backup
// that lets a preview be undone.
using MouseSyncBackup = SyncBackup<MouseSettingsBlock>;
struct MouseSyncHooks {
    // Whether the backlight page exists; when it does, the palette follows
    // colour 1 and `refreshBacklight` then `sendPreview` run.
    bool backlightPageExists = false;
    std::function<void()> refreshBacklight;
    std::function<void()> sendPreview;
};
void applyMouseSyncEffect(MouseProfile& current, MouseSyncBackup& backup, const LightSyncRecord* effect,
                          SyncEffectOptions options, const MouseSyncHooks& hooks = {});

}  // namespace vx::devices
