// The lighting-synchronisation record: one effect shared by the devices
// that take part, stored in "lightSyncData.bin" as the 48-byte record
// followed by its 16-bit checksum.
#pragma once

#include "devices/record_bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx::devices {

// Red, green, blue and a zero byte.
struct LightSyncColour {
    uint8_t r, g, b, pad;
    // As a 0x00BBGGRR colour value.
    uint32_t colorRef() const { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }
    Rgb rgb() const { return Rgb{r, g, b}; }
};

struct LightSyncRecord {
    uint8_t effect;      // 0..3
    uint8_t option;      // effect option flag
    uint8_t brightness;  // level
    uint8_t speed;       // level
    LeU32 kindMask;      // bit k: device kind k takes part (0 keyboard, 1 mouse, ...)
    LightSyncColour colour;
    LightSyncColour palette[9];  // the nine colour slots
};

static_assert(sizeof(LightSyncRecord) == 48 && kIsByteRecord<LightSyncRecord>);
static_assert(offsetof(LightSyncRecord, kindMask) == 4 && offsetof(LightSyncRecord, colour) == 8);
static_assert(offsetof(LightSyncRecord, palette) == 12);

// How a synchronised effect is applied to a device's current profile.
struct SyncEffectOptions {
    // The effect becomes the profile's settings; otherwise it is a preview
    // that withdrawing the effect undoes.
    bool commit = false;
    // The device's preview is left to its retry timer instead of being sent
    // at once.
    bool deferPreview = false;
};

inline constexpr char kLightSyncFileName[] = "lightSyncData.bin";
// Effects and option values.
inline constexpr int kLightSyncEffects = 4;
inline constexpr uint8_t kEffectAllLight = 0;
inline constexpr uint8_t kEffectBreathe = 1;
inline constexpr uint8_t kEffectColorfulCycle = 2;
inline constexpr uint8_t kEffectLightTrails = 3;
inline constexpr uint8_t kOptionSingleColour = 0;
inline constexpr uint8_t kOptionMulticolour = 1;
// Brightness and speed run 0..kLightSyncLevelMax.
inline constexpr int kLightSyncLevelMax = 3;
// Device kinds 0..7 by bit.
inline constexpr int kLightSyncKinds = 8;
// The value of an empty colour slot (all bits set).
inline constexpr uint32_t kEmptyColourSlot = 0xFFFFFFFFu;
// Language rows of the effect names, by effect number: "All light",
// "Breathe", "Colorful cycle", "Light trails".
inline constexpr int kLightSyncEffectRows[kLightSyncEffects] = {127, 128, 129, 125};
// The same names in English, for tools without language tables.
inline constexpr const char* kLightSyncEffectNames[kLightSyncEffects] = {"All light", "Breathe", "Colorful cycle",
                                                                        "Light trails"};
// Device kinds by bit, as tools name them.
inline constexpr const char* kLightSyncKindNames[kLightSyncKinds] = {"keyboard", "mouse",   "mousepad", "headset",
                                                                     "speaker",  "chassis", "fan",      "hub"};

// The colour can be chosen only for a single-colour effect other than the
// colour cycle; the speed matters for every effect but a single-colour
// "All light".
bool lightSyncColourEnabled(const LightSyncRecord& r);
bool lightSyncSpeedEnabled(const LightSyncRecord& r);
// A colour slot as a 0x00BBGGRR value, or kEmptyColourSlot.
uint32_t slotValue(const LightSyncColour& c);
LightSyncColour colourOfValue(uint32_t value);

inline constexpr size_t kLightSyncFileSize = 50;
inline constexpr char kLightSyncDamagedSuffix[] = ".damaged";
inline constexpr uint16_t kLightSyncSeed = 0x5678;

// (0x5678 + the sum of the 48 bytes) mod 65536.
uint16_t lightSyncChecksum(const LightSyncRecord& r);
// Effect 1, option 0, brightness 3, speed 3, no device, current colour blue,
// then red, orange, yellow, green, blue, cyan, magenta, white and black.
LightSyncRecord defaultLightSync();

// Reads "lightSyncData.bin" from the folder. A missing file, or one that is
// not exactly 50 bytes with a matching checksum, gives the default record,
// which is written at once; such a file is first renamed with the suffix
// kLightSyncDamagedSuffix. `repaired` tells which happened.
LightSyncRecord loadLightSync(const std::string& configFolder, bool* repaired = nullptr);
// Writes the record and its checksum (temporary file and rename).
bool saveLightSync(const std::string& configFolder, const LightSyncRecord& r);
// The 50 file bytes of a record.
std::vector<uint8_t> lightSyncFileBytes(const LightSyncRecord& r);

// A device as the choice of synchronisation targets sees it.
struct SyncCandidate {
    uint32_t kindMask = 0;           // the bit of the device's kind
    bool available = false;          // isAvailable without the ready condition
    bool supportsLightSync = false;  // the model's supportsLightSync
};
struct SyncTarget {
    int index = 0;            // position in the candidate list (registry order)
    bool takesEffect = false; // true: applySyncEffect(record, options);
                              // false: applySyncEffect(none, {})
};
// Which devices applyLightSync(record, ..., kindBit) addresses: every
// available device that supports synchronisation and whose kind mask is not
// zero (kindBit < 0) or has bit kindBit set. An addressed device takes the
// effect when there is no record or its kind mask shares a bit with the
// record's; otherwise it is told to leave the common effect.
std::vector<SyncTarget> chooseSyncTargets(std::span<const SyncCandidate> devices, const LightSyncRecord* record,
                                          int kindBit);

}  // namespace vx::devices
