// The 16-bit additive checksum of the profile files and device blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::devices {

// (seed + the sum of the bytes, each unsigned) mod 65536.
uint16_t sum16(uint16_t seed, const uint8_t* data, size_t size);

// Seeds: the profile files of the mouse and the keyboard, and the blocks
// written into either device.
inline constexpr uint16_t kMouseFileSeed = 0xC4B8;
inline constexpr uint16_t kKeyboardFileSeed = 0xC4BB;
inline constexpr uint16_t kDeviceBlockSeed = 0x8032;

}  // namespace vx::devices
