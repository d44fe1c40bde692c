// Any bytes as the keyboard's layout feature reports: the matrix
// description (16), the key map (17), the live colours (19) and the second
// map (18), in the order and lengths the keyboard object reads them (the
// lengths follow the clamped matrix). Every key's matrix code and the
// decoded colours must stay inside the arrays.
#include "devices/keyboard/keyboard_protocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace vx::devices;

namespace {

// Copies up to `n` bytes of the input into `to`, advancing the input.
void take(uint8_t* to, size_t n, const uint8_t*& data, size_t& size) {
    const size_t k = std::min(n, size);
    std::memcpy(to, data, k);
    data += k;
    size -= k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyboardLayoutInfo layout;
    take(layout.matrix.data(), layout.matrix.size(), data, size);
    if (!clampMatrixDescription(layout.matrix)) return 0;
    if (layout.rows() > 8 || layout.columns() > 32 || layout.secondRows() > 8 || layout.secondColumns() > 32)
        __builtin_trap();
    if (size_t(layout.liveColoursLength()) > layout.liveColours.size()) __builtin_trap();
    if (size_t(layout.secondMapLength()) > layout.secondMap.size()) __builtin_trap();
    take(layout.keyMap.data(), layout.keyMap.size(), data, size);
    take(layout.liveColours.data(), size_t(layout.liveColoursLength()), data, size);
    take(layout.secondMap.data(), size_t(layout.secondMapLength()), data, size);
    layout.valid = true;
    for (int p = -1; p <= d55::kKeyPositions; ++p) {
        if (auto code = keyMatrixCode(layout, p)) {
            if (*code % 8 >= layout.rows() || *code / 8 >= layout.columns()) __builtin_trap();
        }
    }
    const KeyboardLiveColours live = decodeLiveColours(layout);
    for (int i = 0; i < d55::kStateLeds; ++i) (void)live.stateLedColour(i);
    return 0;
}
