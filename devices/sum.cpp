/*
 * Sums bytes in 32 bits; overflow there leaves the low 16 right.
 */
#include "devices/sum.h"

namespace vx::devices {

uint16_t sum16(uint16_t seed, const uint8_t* data, size_t size) {
    uint32_t s = seed;
    for (size_t i = 0; i < size; ++i) s += data[i];
    return uint16_t(s);
}

}  // namespace vx::devices
