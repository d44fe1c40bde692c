// Reading and writing a device's configuration memory with command reports:
// a command carries at most 59 data bytes, so longer transfers are sequences
// of commands, each waiting for its answer. Both device models use the same
// shape (a read command whose length byte holds the count, a write command
// with the bytes) and the same memory answer (address, count, bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vx::devices {

class Device;

// Data bytes one command report carries.
inline constexpr int kMaxPieceBytes = 59;

// Number of commands a transfer of `count` bytes takes.
constexpr int pieceCount(int count) { return count <= 0 ? 0 : (count + kMaxPieceBytes - 1) / kMaxPieceBytes; }

// Asks for `count` bytes from `address` with command `readCode`, at most 59
// a command (the count in the length byte, no data), the address advancing.
// The bytes arrive as memory answers through the device's input-report
// handler. False at the first command that fails.
//
// `attach` is the device's attachCount when the sequence began: once the
// device was re-bound (unplugged and plugged again while a command waited)
// the rest of the sequence is not sent to the new device. -1: no such check.
bool readMemoryPieces(Device& device, uint8_t readCode, uint32_t address, int count, int attach = -1);

// Writes `count` bytes from `source` to `address` with command `writeCode`,
// at most 59 a command, address and source advancing. False at the first
// command that fails. `attach` as above.
bool writeMemoryPieces(Device& device, uint8_t writeCode, uint32_t address, int count, const uint8_t* source,
                       int attach = -1);

// A memory answer: d[1..2] the address (little-endian), d[3] the count
// (taken as at most 59), d[4..] the bytes. `d` is the report after its id.
struct MemoryAnswer {
    uint32_t address = 0;
    int count = 0;
    const uint8_t* bytes = nullptr;
};
// Nothing when the report is too short for its header or for the bytes it
// claims.
std::optional<MemoryAnswer> parseMemoryAnswer(const uint8_t* d, size_t size);

// Copies the answer into `dest`, the copy of device memory from `base` to
// `base + length`, when the answer lies wholly inside it; false otherwise
// (nothing copied).
bool copyMemoryAnswer(const MemoryAnswer& answer, uint32_t base, size_t length, uint8_t* dest);

}  // namespace vx::devices
