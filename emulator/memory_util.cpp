/*
 * Maps memory kinds to names and back through one table, computes and checks the additive
 * checksum, and packs and unpacks action descriptors. sealBlock and blockSealed both go through
 * blockSum with the same seed, so what one writes the other accepts. makeDescriptor and
 * descriptorItems share one item layout and one limit of 125 items.
 */
#include "emulator/memory_util.h"

namespace vx::emu {

namespace {
struct KindName { MemoryKind kind; const char* name; };
constexpr KindName kKindNames[] = {
    {MemoryKind::Blank, "blank"},
    {MemoryKind::Default, "default"},
    {MemoryKind::BadChecksum, "bad-checksum"},
    {MemoryKind::UnknownDescriptors, "unknown-descriptors"},
    {MemoryKind::WithMacro, "macro"},
};
}  // namespace

bool parseMemoryKind(std::string_view text, MemoryKind* out) {
    for (const auto& k : kKindNames) {
        if (text == k.name) {
            if (out) *out = k.kind;
            return true;
        }
    }
    // An unknown name leaves *out as it was.
    return false;
}

const char* memoryKindName(MemoryKind kind) {
    for (const auto& k : kKindNames)
        if (k.kind == kind) return k.name;
    return "default";
}

uint16_t blockSum(uint16_t seed, const uint8_t* data, size_t len) {
    uint32_t s = seed;
    for (size_t i = 0; i < len; ++i) s += data[i];
    return uint16_t(s);
}

void sealBlock(uint8_t* p, size_t len) {
    uint16_t s = blockSum(kBlockSeed, p, len);
    p[len] = uint8_t(s);
    p[len + 1] = uint8_t(s >> 8);
}

bool blockSealed(const uint8_t* p, size_t len) {
    uint16_t s = blockSum(kBlockSeed, p, len);
    return p[len] == uint8_t(s) && p[len + 1] == uint8_t(s >> 8);
}

std::vector<uint8_t> makeDescriptor(uint8_t type, uint8_t actionId, uint8_t repeat,
                                    std::initializer_list<uint16_t> items) {
    std::vector<uint8_t> d(kDescriptorLength, 0);
    d[0] = type;
    d[1] = actionId;
    d[2] = repeat;
    size_t n = 0;
    for (uint16_t it : items) {
        // 125 items fill bytes 4 to 253, the rest of the descriptor; further ones are dropped.
        if (n == 125) break;
        d[4 + 2 * n] = uint8_t(it);
        d[5 + 2 * n] = uint8_t(it >> 8);
        ++n;
    }
    d[3] = uint8_t(n);
    return d;
}

std::vector<uint16_t> descriptorItems(const uint8_t* descriptor) {
    std::vector<uint16_t> out;
    // An erased descriptor reads 0xFF here; the clamp to 125 keeps the loop inside its 254 bytes.
    size_t n = descriptor[3] > 125 ? 125 : descriptor[3];
    for (size_t i = 0; i < n; ++i)
        out.push_back(uint16_t(descriptor[4 + 2 * i] | (descriptor[5 + 2 * i] << 8)));
    return out;
}

}  // namespace vx::emu
