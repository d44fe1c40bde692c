// The block the profile manager dialog edits: the current profile and the
// five profiles' names and bound program paths of one device (5424 bytes).
#pragma once

#include "devices/profile_storage.h"
#include "devices/record_bytes.h"

namespace vx::devices {

struct ProfileManagerBlock {
    LeI32 currentProfile;
    Utf16Text<kProfileNameUnits> names[kProfileSlots];   // at most 20 units each
    Utf16Text<kProgramPathUnits> paths[kProfileSlots];   // at most 520 units each
};

static_assert(sizeof(ProfileManagerBlock) == 5424 && kIsByteRecord<ProfileManagerBlock>);
static_assert(offsetof(ProfileManagerBlock, names) == 4 && offsetof(ProfileManagerBlock, paths) == 214);

// The block of a device's profiles, byte for byte from the records.
ProfileManagerBlock makeProfileManagerBlock(const ProfileStorage& storage, int currentProfile);
// Copies the five names and paths back into the records (byte for byte),
// then refreshes the program paths the automatic switch reads.
void applyProfileManagerBlock(const ProfileManagerBlock& block, ProfileStorage& storage);

}  // namespace vx::devices
