/*
 * Cuts long transfers into bounded commands and places memory reports into a local copy of the
 * device's memory. Both transfer loops stop at the first refusal, so the pieces before it have
 * already gone out.
 */
#include "devices/memory_transfer.h"

#include "devices/device.h"

#include <algorithm>
#include <cstring>

namespace vx::devices {

namespace {

bool sameDevice(const Device& device, int attach) { return attach < 0 || device.attachCount == attach; }

}  // namespace

// A count of 130 goes out as 59, 59 and 12 bytes, at offsets 0, 59 and 118.
bool readMemoryPieces(Device& device, uint8_t readCode, uint32_t address, int count, int attach) {
    while (count > 0) {
        const int n = std::min(count, kMaxPieceBytes);
        if (!sameDevice(device, attach)) return false;
        if (!device.sendCommand(readCode, uint16_t(address), nullptr, n)) return false;
        address += uint32_t(n);
        count -= n;
    }
    return true;
}

bool writeMemoryPieces(Device& device, uint8_t writeCode, uint32_t address, int count, const uint8_t* source,
                       int attach) {
    // A null source is refused only when there is something to write; a count of 0 succeeds.
    if (count > 0 && !source) return false;
    while (count > 0) {
        const int n = std::min(count, kMaxPieceBytes);
        if (!sameDevice(device, attach)) return false;
        if (!device.sendCommand(writeCode, uint16_t(address), source, n)) return false;
        address += uint32_t(n);
        source += n;
        count -= n;
    }
    return true;
}

std::optional<MemoryAnswer> parseMemoryAnswer(const uint8_t* d, size_t size) {
    if (!d || size < 4) return std::nullopt;
    MemoryAnswer a;
    a.address = uint32_t(d[1]) | (uint32_t(d[2]) << 8);
    a.count = std::min<int>(d[3], kMaxPieceBytes);
    if (size < 4 + size_t(a.count)) return std::nullopt;
    // Points into the caller's report, so the answer is usable only while that buffer lives.
    a.bytes = d + 4;
    return a;
}

bool copyMemoryAnswer(const MemoryAnswer& answer, uint32_t base, size_t length, uint8_t* dest) {
    if (!dest || !answer.bytes) return false;
    const uint64_t start = answer.address;
    const uint64_t end = start + uint64_t(answer.count);
    // With base 0x100 and length 0x20, eight bytes at 0x118 end at 0x120 and fit; nine do not.
    if (start < base || end > uint64_t(base) + length) return false;
    if (answer.count > 0) std::memcpy(dest + (start - base), answer.bytes, size_t(answer.count));
    return true;
}

}  // namespace vx::devices
