// Applying the lighting-synchronisation record to device objects: the
// previews of the effect editor, their withdrawal, and the committed effect
// that becomes each taking part device's lighting (written into the device
// as Apply writes a profile). The configurator and veltraxctl share it.
#pragma once

#include "devices/light_sync.h"

#include <span>
#include <string>
#include <vector>

namespace vx::devices {

class Device;

// The kind bits of the devices that can take part now: available (without
// the ready condition) and able to synchronise.
uint32_t presentSyncKinds(std::span<Device* const> devices);

// Every addressed device (see chooseSyncTargets) takes `record` with
// `options`, or is told to leave the common effect. Returns how many
// devices took the effect.
int applyLightSync(std::span<Device* const> devices, const LightSyncRecord* record, SyncEffectOptions options,
                   int kindBit);

struct SyncCommitResult {
    // Devices that took the effect and stored it.
    std::vector<const Device*> stored;
    // Devices that took the effect but did not store it completely.
    std::vector<const Device*> failed;
};
// The committed effect: applyLightSync(record, commit) on every device, then
// every device that took it writes its current profile into its memory and
// its profile files, as Apply does.
SyncCommitResult commitLightSync(std::span<Device* const> devices, const LightSyncRecord& record);

}  // namespace vx::devices
