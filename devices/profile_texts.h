// The text fields of a profile record as the device interface hands them
// out: char16_t pointers into the record. The fields are arrays of bytes;
// they are read and written as 16-bit units in the host's order, which is
// little-endian here. The fields lie at even offsets of records that are
// allocated one by one, so the pointers are aligned for char16_t.
#pragma once

#include "devices/record_bytes.h"

#include <cstddef>
#include <cstdint>

namespace vx::devices {

// Field `index` of a profile's per-action texts (launch paths or send
// strings), null outside the array; `slot` gets the index.
template <size_t N, size_t Count>
char16_t* actionText(Utf16Text<N> (&texts)[Count], int index, uint8_t* slot) {
    if (index < 0 || size_t(index) >= Count) return nullptr;
    if (slot) *slot = uint8_t(index);
    return reinterpret_cast<char16_t*>(texts[index].b);
}

// The name field of profile record `p`, and its program path through
// `programPath`.
template <class Profile>
char16_t* profileTexts(Profile& p, char16_t** programPath) {
    if (programPath) *programPath = reinterpret_cast<char16_t*>(p.program.b);
    return reinterpret_cast<char16_t*>(p.name.b);
}

}  // namespace vx::devices
