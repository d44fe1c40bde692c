/*
 * Turns device objects into plain candidates, lets chooseSyncTargets pick among them and hands
 * each chosen device the record or a null effect. The candidate list mirrors the device span
 * position by position, so a target's index leads straight back to its device. A commit takes the
 * same path, then has each device that took the effect store it and sorts the devices by the
 * outcome.
 */
#include "devices/light_sync_apply.h"

#include "devices/device.h"
#include "devices/device_tool_access.h"

namespace vx::devices {

namespace {

std::vector<SyncCandidate> candidates(std::span<Device* const> devices) {
    std::vector<SyncCandidate> out;
    out.reserve(devices.size());
    for (Device* d : devices) {
        // A null device still gets a default candidate, which is unavailable. Skipping it would
        // shift the index of the devices after it.
        SyncCandidate c;
        if (d) {
            c.kindMask = DeviceKinds(d->model().kind).toInt();
            c.available = d->isAvailable(false);
            c.supportsLightSync = d->model().supportsLightSync;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

uint32_t presentSyncKinds(std::span<Device* const> devices) {
    uint32_t mask = 0;
    for (const SyncCandidate& c : candidates(devices))
        if (c.available && c.supportsLightSync) mask |= c.kindMask;
    return mask;
}

int applyLightSync(std::span<Device* const> devices, const LightSyncRecord* record, SyncEffectOptions options,
                   int kindBit) {
    const std::vector<SyncCandidate> list = candidates(devices);
    int took = 0;
    for (const SyncTarget& t : chooseSyncTargets(list, record, kindBit)) {
        Device* d = devices[size_t(t.index)];
        if (t.takesEffect) {
            d->applySyncEffect(record, options);
            // With a null record the devices are addressed but take no effect, so the count stays
            // 0.
            if (record) ++took;
        } else {
            d->applySyncEffect(nullptr, {});
        }
    }
    return took;
}

SyncCommitResult commitLightSync(std::span<Device* const> devices, const LightSyncRecord& record) {
    SyncCommitResult result;
    const std::vector<SyncCandidate> list = candidates(devices);
    for (const SyncTarget& t : chooseSyncTargets(list, &record, -1)) {
        Device* d = devices[size_t(t.index)];
        if (!t.takesEffect) {
            d->applySyncEffect(nullptr, {});
            continue;
        }
        d->applySyncEffect(&record, {.commit = true});
        // The effect is now the current profile's lighting; the device
        // keeps it only once the profile is written, as Apply writes it.
        auto* tool = dynamic_cast<DeviceToolAccess*>(d);
        // Stays false for a connected device with unsupported firmware and for an object without
        // DeviceToolAccess, so both are listed as failed.
        bool ok = false;
        if (tool && d->isConnected())
            ok = d->firmwareSupported && tool->writeCurrentProfile(false);
        else if (tool)
            ok = tool->saveProfileFiles();  // a virtual device keeps its profiles only
        (ok ? result.stored : result.failed).push_back(d);
    }
    return result;
}

}  // namespace vx::devices
