/*
 * Interprets the key matrix the keyboard reports. Dimensions are clamped to the buffers first; the
 * key map then turns picture positions into matrix codes, which locate each key's bytes in the
 * live colour planes.
 */
#include "devices/keyboard/keyboard_protocol.h"

#include <algorithm>

namespace vx::devices {

void KeyboardLayoutInfo::forget() {
    valid = false;
    matrix.fill(0);
    keyMap.fill(0xFF);
    secondMap.fill(0xFF);
    liveColours.fill(0);
}

bool clampMatrixDescription(std::array<uint8_t, d55::kMatrixLength>& m) {
    // All four are clamped even when the result is false. At most 8·32·3 + 12 = 780 live colour
    // bytes follow, the size of the buffer.
    m[4] = uint8_t(std::min<int>(m[4], d55::kMaxRows));
    m[5] = uint8_t(std::min<int>(m[5], d55::kMaxColumns));
    m[2] = uint8_t(std::min<int>(m[2], d55::kMaxRows));
    m[3] = uint8_t(std::min<int>(m[3], d55::kMaxColumns));
    return m[2] != 0 && m[3] != 0 && m[4] != 0 && m[5] != 0;
}

std::optional<int> keyMatrixCode(const KeyboardLayoutInfo& layout, int position) {
    if (position < 0 || position >= d55::kKeyPositions) return std::nullopt;
    const int entry = layout.keyMap[size_t(position)];
    if (entry == 0) return std::nullopt;  // no key at this position
    const int code = entry - 1;
    if (code >= 254) return std::nullopt;  // 254 and 255: no key
    const int row = code % 8, column = code / 8;
    if (row >= layout.rows() || column >= layout.columns()) return std::nullopt;
    return code;
}

KeyboardLiveColours decodeLiveColours(const KeyboardLayoutInfo& layout) {
    KeyboardLiveColours out;
    if (!layout.valid) return out;
    const size_t plane = size_t(layout.rows()) * size_t(layout.columns());
    for (int p = 0; p < d55::kKeyPositions; ++p) {
        auto code = keyMatrixCode(layout, p);
        if (!code) continue;
        // With 6 rows and 18 columns a plane has 108 bytes: code 19 (row 3, column 2) has red at
        // 56, green at 164 and blue at 272, and the LED bytes start at 324.
        const size_t at = size_t(*code / 8) + size_t(layout.columns()) * size_t(*code % 8);
        out.keys[size_t(p)] = Rgb{layout.liveColours[at], layout.liveColours[plane + at],
                                  layout.liveColours[2 * plane + at]};
    }
    for (int i = 0; i < d55::kStateLeds; ++i) out.stateLeds[size_t(i)] = layout.liveColours[3 * plane + size_t(i)] != 0;
    return out;
}

}  // namespace vx::devices
