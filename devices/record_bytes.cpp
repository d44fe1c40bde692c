/*
 * Converts between UTF-16 strings and fixed-length little-endian text fields.
 */
#include "devices/record_bytes.h"

namespace vx::devices {

std::u16string getText16(const uint8_t* p, size_t units) {
    std::u16string out;
    if (units == 0) return out;
    for (size_t i = 0; i + 1 < units; ++i) {
        char16_t u = char16_t(getLe16(p + 2 * i));
        if (u == 0) break;
        out.push_back(u);
    }
    return out;
}

void setText16(uint8_t* p, size_t units, std::u16string_view text) {
    if (units == 0) return;
    size_t n = text.size() < units - 1 ? text.size() : units - 1;
    for (size_t i = 0; i < n; ++i) putLe16(p + 2 * i, uint16_t(text[i]));
    // n is at most units - 1, so a terminator always fits: 30 units put into a 21-unit field keep
    // 20.
    std::memset(p + 2 * n, 0, 2 * (units - n));
}

}  // namespace vx::devices
