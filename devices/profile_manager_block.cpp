/*
 * Copies profile names and program paths between the stored records and one flat block, in both
 * directions.
 */
#include "devices/profile_manager_block.h"

#include <cstring>

namespace vx::devices {

ProfileManagerBlock makeProfileManagerBlock(const ProfileStorage& storage, int currentProfile) {
    ProfileManagerBlock b;
    // Clears whatever the copies below leave unset.
    std::memset(&b, 0, sizeof b);
    b.currentProfile.set(currentProfile);
    for (int s = 0; s < kProfileSlots; ++s) {
        const uint8_t* r = storage.record(s).data();
        std::memcpy(b.names[s].b, r, sizeof b.names[s].b);
        std::memcpy(b.paths[s].b, r + kProgramPathOffset, sizeof b.paths[s].b);
    }
    return b;
}

// The block's currentProfile is ignored here; only names and paths return.
void applyProfileManagerBlock(const ProfileManagerBlock& block, ProfileStorage& storage) {
    for (int s = 0; s < kProfileSlots; ++s) {
        uint8_t* r = storage.record(s).data();
        std::memcpy(r, block.names[s].b, sizeof block.names[s].b);
        std::memcpy(r + kProgramPathOffset, block.paths[s].b, sizeof block.paths[s].b);
    }
    // Must follow the loop, which changes the paths.
    storage.refreshProgramPaths();
}

}  // namespace vx::devices
