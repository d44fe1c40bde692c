// The backup of a device's settings block that lets a lighting-
// synchronisation preview be undone. The first effect shown without being
// committed keeps a copy of the block; withdrawing the effect puts that copy
// back; a committed effect becomes the settings and the copy is let go.
#pragma once

#include "devices/light_sync.h"

namespace vx::devices {

template <typename Settings>
struct SyncBackup {
    Settings settings{};
    bool held = false;

    // Before an effect is applied to `current` (`hasEffect`) or withdrawn:
    // keeps or puts back the copy. False when there is nothing to do (no
    // effect and no copy held).
    bool begin(Settings& current, bool hasEffect, SyncEffectOptions options) {
        const bool commit = options.commit;
        if (!hasEffect && !held) return false;
        if (hasEffect && !held && !commit) {
            settings = current;
            held = true;
        }
        if (!hasEffect && held) {
            current = settings;
            held = false;
        }
        return true;
    }

    // After the effect was applied: a committed one is kept, so the copy
    // is not put back any more.
    void end(SyncEffectOptions options) {
        if (options.commit) held = false;
    }
};

}  // namespace vx::devices
