// Skin sheets and pictures from a folder the user controls: the BMP and JPEG
// decoders must refuse damaged files without crashing, exiting or
// allocating what a header claims. The first byte picks the decoder.
#include "skin/format/image_decode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const vx::skin::ImageLimits limits{2048, int64_t(2048) * 2048};
    vx::skin::Bitmap24 out;
    bool ok;
    switch (data[0] % 3) {
    case 0: ok = vx::skin::decodeBmp(data + 1, size - 1, out, limits); break;
    case 1: ok = vx::skin::decodeJpeg(data + 1, size - 1, vx::skin::JpegQuality::Fast, out, limits); break;
    default: ok = vx::skin::decodeJpeg(data + 1, size - 1, vx::skin::JpegQuality::Best, out, limits); break;
    }
    if (ok) {
        if (out.empty() || out.pixels.size() < size_t(out.stride) * size_t(out.height)) __builtin_trap();
        out.crop(out.width / 2 + 1, out.height / 2 + 1);
        volatile uint8_t last = out.row(out.height - 1)[out.width * 3 - 1];
        (void)last;
    } else if (!out.empty()) {
        __builtin_trap();
    }
    return 0;
}
