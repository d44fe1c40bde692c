// The keyboard profile record (also the "Default<n>.D55" file format), its
// defaults, the device image derived from the key actions, the access to the
// parameters of the lighting effect types, the desktop keyboard repeat and
// the lighting synchronisation on the settings block.
#pragma once

#include "devices/action.h"
#include "devices/desktop_persist.h"
#include "devices/keyboard/d55_model.h"
#include "devices/light_sync.h"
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

inline constexpr int kKeyboardKeys = kD55Model.counts.buttons;             // assignable keys
inline constexpr int kKeyboardEffectSlots = kD55Model.counts.effectSlots;  // lighting effect slots
inline constexpr int kKeyboardEffectTypes = kD55Model.counts.effects;
inline constexpr int kKeyboardTypeCustom = 8;      // paints every key from the slot's table
inline constexpr int kKeyboardTypeTwoColour = 7;   // chooses between two colours
inline constexpr int kKeyboardColourChoices = 7;

// A key's block in the keyboard: its descriptor and the descriptor's sum.
struct KeyboardKeyBlock {
    ActionDescriptor action;
    LeU16 sum;  // Sum16(0x8032, the 254 descriptor bytes)
};

// The 189-byte settings block (device address 0x0000).
struct KeyboardSettingsBlock {
    uint8_t gameMode;     // 0 off, 1 on
    uint8_t gameOptions;  // bit 0 Shift+Tab, 1 Alt+Tab, 2 Alt+F4 off; 6 WASD/arrows, 7 P1..P4/F1..F4
    uint8_t brightness;   // 1..4
    uint8_t changed;      // 1 once the program changed brightness, speed or the synchronised effect
    uint8_t currentSlot;  // 0..3
    uint8_t slotType[kKeyboardEffectSlots];  // 0..11
    uint8_t rollover;                        // 0 six keys, 1 N keys
    uint8_t typeParams[kKeyboardEffectTypes][2];  // colour index, speed (0..3)
    Rgb colourTables[7][kKeyboardColourChoices];  // types 0, 1, 2, 3, 6, 10, 11
    Rgb twoColours[2];                            // type 7
    LeU16 sum;                                    // Sum16(0x8032, bytes 0..186)
};

// Colour of every key for the custom effect: red, green and blue planes,
// indexed by row·18 + column of the key's matrix code.
struct CustomColourTable {
    uint8_t red[126];
    uint8_t green[126];
    uint8_t blue[126];
};

struct KeyboardProfile {
    Utf16Text<21> name;
    Utf16Text<521> program;
    ActionRecord actions[kKeyboardKeys];
    Utf16Text<521> launchPaths[kKeyboardKeys];
    Utf16Text<521> sendStrings[kKeyboardKeys];
    KeyboardKeyBlock keyBlocks[kKeyboardKeys];
    KeyboardSettingsBlock settings;
    CustomColourTable customTables[kKeyboardEffectSlots];
    LeU16 customTablesSum;  // Sum16(0x8032, the 1512 table bytes)
    LeI32 repeatDelay;      // 0..3
    LeI32 repeatSpeed;      // 0..31
    Rgb customColours[kKeyboardEffectSlots][kKeyboardColourChoices];
    uint8_t customParams[kKeyboardEffectSlots][2];  // colour index, speed
    LeU16 checksum;                                 // Sum16(0xC4BB, bytes 0..13446)
};

static_assert(sizeof(KeyboardKeyBlock) == 256 && kIsByteRecord<KeyboardKeyBlock>);
static_assert(sizeof(KeyboardSettingsBlock) == 189 && kIsByteRecord<KeyboardSettingsBlock>);
static_assert(offsetof(KeyboardSettingsBlock, slotType) == 5 && offsetof(KeyboardSettingsBlock, rollover) == 9);
static_assert(offsetof(KeyboardSettingsBlock, typeParams) == 10 &&
              offsetof(KeyboardSettingsBlock, colourTables) == 34);
static_assert(offsetof(KeyboardSettingsBlock, twoColours) == 181 && offsetof(KeyboardSettingsBlock, sum) == 187);
static_assert(sizeof(CustomColourTable) == 378);
static_assert(sizeof(KeyboardProfile) == 13449 && kIsByteRecord<KeyboardProfile>);
static_assert(offsetof(KeyboardProfile, actions) == 1084 && offsetof(KeyboardProfile, launchPaths) == 2284);
static_assert(offsetof(KeyboardProfile, sendStrings) == 6452 && offsetof(KeyboardProfile, keyBlocks) == 10620);
static_assert(offsetof(KeyboardProfile, settings) == 11644 && offsetof(KeyboardProfile, customTables) == 11833);
static_assert(offsetof(KeyboardProfile, customTablesSum) == 13345 && offsetof(KeyboardProfile, repeatDelay) == 13347);
static_assert(offsetof(KeyboardProfile, repeatSpeed) == 13351 && offsetof(KeyboardProfile, customColours) == 13355);
static_assert(offsetof(KeyboardProfile, customParams) == 13439 && offsetof(KeyboardProfile, checksum) == 13447);

// The storage format of the keyboard: 13449-byte records, seed 0xC4BB, the
// model's profile file extension and ini file, defaults below.
ProfileFormat keyboardProfileFormat();
using KeyboardProfiles = ProfileSet<KeyboardProfile>;

// Defaults of a slot, complete (name and file checksum included).
void buildDefaultKeyboardProfile(KeyboardProfile& p, int slot);
// Settings checksum, colour-table checksum, key blocks from the action
// records with their checksums, file checksum.
void rebuildKeyboardDeviceImage(KeyboardProfile& p);
void updateKeyboardChecksums(KeyboardProfile& p);

// Index of a key's colour in a custom table plane (row = code mod 8,
// column = code div 8); nothing for a code outside the 126 places.
std::optional<size_t> customColourIndex(int matrixCode);
std::optional<Rgb> customKeyColour(const CustomColourTable& t, int matrixCode);
bool setCustomKeyColour(CustomColourTable& t, int matrixCode, Rgb c);

// Effect types: how many colours a type chooses among (7, 2 for type 7,
// 0 for 4, 5 and 9) and whether it has a speed (not 2, 7, 8).
int keyboardTypeColourCount(int type);
bool keyboardTypeHasSpeed(int type);
// Colour index and speed of an effect type in the profile: the settings
// pair, or for the custom type the pair of the current effect slot. Nothing
// for a type out of range (or the custom type with a broken slot number).
struct KeyboardTypeParams {
    uint8_t colourIndex = 0;
    uint8_t speed = 0;
};
std::optional<KeyboardTypeParams> typeParams(const KeyboardProfile& p, int type);
bool setTypeParams(KeyboardProfile& p, int type, KeyboardTypeParams v);
// Colour `index` of a type: from its table, the two colours of type 7, or
// the current slot's custom colours for the custom type. Nothing when the
// type has no such colour.
std::optional<Rgb> typeColour(const KeyboardProfile& p, int type, int index);
bool setTypeColour(KeyboardProfile& p, int type, int index, Rgb c);

// Applies the repeat delay (0..3) and speed (0..31) to the desktop, each
// only when it differs from the desktop's; out-of-range values are left out.
void applyKeyboardRepeat(int delay, int speed, bool persist, DesktopSettings& desktop);
// The same with PersistAll: every value set (persisted) even where the
// desktop shows it already.
void applyKeyboardRepeat(int delay, int speed, PersistMode mode, DesktopSettings& desktop);

// The keyboard's own copies of what it holds (outside the profiles).
struct KeyboardDeviceState {
    KeyboardSettingsBlock settings;
    std::array<uint8_t, 1514> colourTables;  // the four tables and their sum
    std::array<KeyboardKeyBlock, kKeyboardKeys> keys;
};
struct KeyboardRepeatValues {
    int delay = 0;
    int speed = 0;
};
// After the profiles were loaded: seed the device state from the active
// profile; returns its repeat values, to be put back when the window closes.
KeyboardRepeatValues keyboardLoadFollowUp(const KeyboardProfile& active, KeyboardDeviceState& state);

// Lighting synchronisation on a profile's settings block.
using KeyboardSyncBackup = SyncBackup<KeyboardSettingsBlock>;
struct KeyboardSyncHooks {
    std::function<void()> refreshPages;
    // deferred: mark the settings pending and start the retry timer;
    // otherwise send the preview at once.
    std::function<void(bool deferred)> sendPreview;
};
void applyKeyboardSyncEffect(KeyboardProfile& current, KeyboardSyncBackup& backup, const LightSyncRecord* effect,
                             SyncEffectOptions options, const KeyboardSyncHooks& hooks = {});

}  // namespace vx::devices
