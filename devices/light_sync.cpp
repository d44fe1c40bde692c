/*
 * Keeps the lighting synchronisation record on disk and picks the devices it concerns. The file is
 * the raw record followed by its checksum; loading verifies that sum and falls back to freshly
 * saved defaults.
 */
#include "devices/light_sync.h"

#include "devices/record_file.h"
#include "devices/sum.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace vx::devices {

uint16_t lightSyncChecksum(const LightSyncRecord& r) { return sum16(kLightSyncSeed, bytesOf(r), sizeof r); }

bool lightSyncColourEnabled(const LightSyncRecord& r) {
    return r.option == kOptionSingleColour && r.effect != kEffectColorfulCycle;
}

bool lightSyncSpeedEnabled(const LightSyncRecord& r) { return r.option != kOptionSingleColour || r.effect != kEffectAllLight; }

// Packs red into the low byte, so {0, 0, 255, 0} gives 0x00FF0000. colourOfValue is the exact
// inverse, pad byte included.
uint32_t slotValue(const LightSyncColour& c) {
    return uint32_t(c.r) | (uint32_t(c.g) << 8) | (uint32_t(c.b) << 16) | (uint32_t(c.pad) << 24);
}

LightSyncColour colourOfValue(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

LightSyncRecord defaultLightSync() {
    LightSyncRecord r;
    // The checksum runs over every byte of the record, so bytes not assigned below need a defined
    // value too.
    std::memset(&r, 0, sizeof r);
    r.effect = 1;
    r.option = 0;
    r.brightness = 3;
    r.speed = 3;
    // With no kind set, chooseSyncTargets marks no device as taking this record.
    r.kindMask.set(0);
    r.colour = {0, 0, 255, 0};
    static const LightSyncColour kPalette[9] = {{255, 0, 0, 0},   {255, 127, 0, 0}, {255, 255, 0, 0},
                                             {0, 255, 0, 0},   {0, 0, 255, 0},   {0, 255, 255, 0},
                                             {255, 0, 255, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}};
    std::memcpy(r.palette, kPalette, sizeof kPalette);
    return r;
}

std::vector<uint8_t> lightSyncFileBytes(const LightSyncRecord& r) {
    std::vector<uint8_t> out(kLightSyncFileSize);
    std::memcpy(out.data(), bytesOf(r), sizeof r);
    putLe16(out.data() + sizeof r, lightSyncChecksum(r));
    return out;
}

LightSyncRecord loadLightSync(const std::string& configFolder, bool* repaired) {
    auto bytes = readExactFile(joinPath(configFolder, kLightSyncFileName), kLightSyncFileSize);
    if (bytes) {
        LightSyncRecord r;
        std::memcpy(&r, bytes->data(), sizeof r);
        if (lightSyncChecksum(r) == getLe16(bytes->data() + sizeof r)) {
            if (repaired) *repaired = false;
            return r;
        }
    }
    // A file that is there but not a record is kept beside the new one
    // (".damaged"), never simply overwritten.
    const std::string path = joinPath(configFolder, kLightSyncFileName);
    // The error_code overloads report failures without throwing, so the defaults are still
    // returned.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
        std::filesystem::rename(path, path + kLightSyncDamagedSuffix, ec);
    LightSyncRecord r = defaultLightSync();
    // The result is not checked: the caller gets the defaults, and repaired set to true, even if
    // they could not be written.
    saveLightSync(configFolder, r);
    if (repaired) *repaired = true;
    return r;
}

bool saveLightSync(const std::string& configFolder, const LightSyncRecord& r) {
    std::vector<uint8_t> bytes = lightSyncFileBytes(r);
    makeFolder(configFolder);
    return writeFileAtomic(joinPath(configFolder, kLightSyncFileName), bytes.data(), bytes.size());
}

// Lists the addressed devices in input order, by index. A device can be listed without taking the
// record: with mask 2 and kindBit 1 it is addressed, but a record whose mask is 1 gives it takes =
// false. Without a record, every listed device takes.
std::vector<SyncTarget> chooseSyncTargets(std::span<const SyncCandidate> devices, const LightSyncRecord* record,
                                          int kindBit) {
    std::vector<SyncTarget> out;
    for (size_t i = 0; i < devices.size(); ++i) {
        const SyncCandidate& d = devices[i];
        if (!d.available || !d.supportsLightSync) continue;
        const uint32_t m = d.kindMask;
        bool addressed;
        // A negative kindBit addresses every device that has any kind. The test below 32 keeps the
        // shift within the width of the mask.
        if (kindBit < 0)
            addressed = m != 0;
        else
            addressed = kindBit < 32 && (m & (uint32_t(1) << kindBit)) != 0;
        if (!addressed) continue;
        bool takes = record == nullptr || (m & record->kindMask.get()) != 0;
        out.push_back({int(i), takes});
    }
    return out;
}

}  // namespace vx::devices
