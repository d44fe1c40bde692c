// Helpers shared by the emulated firmwares: the additive block checksum the
// devices keep beside their configuration blocks, and building the 254-byte
// action descriptors the devices store and execute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace vx::emu {

// What an emulated device's configuration memory holds when it is made:
// - Blank: erased (all 0xFF), as a device fresh from the factory line;
// - Default: the factory configuration with valid checksums;
// - BadChecksum: the factory configuration with damaged block checksums;
// - UnknownDescriptors: valid checksums, but a button or key descriptor
//   that is none of the configurator's menu entries;
// - WithMacro: valid checksums and a recorded macro on one button or key.
enum class MemoryKind { Blank, Default, BadChecksum, UnknownDescriptors, WithMacro };
// "blank", "default", "bad-checksum", "unknown-descriptors", "macro".
bool parseMemoryKind(std::string_view text, MemoryKind* out);
const char* memoryKindName(MemoryKind kind);

// (seed + sum of the bytes) mod 65536.
uint16_t blockSum(uint16_t seed, const uint8_t* data, size_t len);
constexpr uint16_t kBlockSeed = 0x8032;

// Writes BlockSum(kBlockSeed, p[0..len-1]) little-endian at p[len].
void sealBlock(uint8_t* p, size_t len);
// True when p[len..len+1] hold that checksum.
bool blockSealed(const uint8_t* p, size_t len);

// An action descriptor as the firmware stores it: type, action id, repeat
// count, item count, 16-bit little-endian items, zeros up to 254 bytes.
constexpr size_t kDescriptorLength = 254;
std::vector<uint8_t> makeDescriptor(uint8_t type, uint8_t actionId, uint8_t repeat,
                                    std::initializer_list<uint16_t> items);

// Items of a descriptor (at most 125), as the firmware reads them.
std::vector<uint16_t> descriptorItems(const uint8_t* descriptor);

}  // namespace vx::emu
