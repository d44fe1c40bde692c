// Any bytes as a picture file the skin loader opens by its path: the name
// decides the decoder (".jpg" JPEG, anything else a bitmap), the loader
// reads the file with its size limit and cuts the picture to a window.
#include "fuzz/fuzz_util.h"
#include "skin/format/image_decode.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kNames[] = {"picture.bmp", "picture.jpg", "Picture.JPEG", "sheet.BMP"};
    const QString path = QString::fromStdString(vx::fuzz::scratchFolder() + kNames[data[0] % 4]);
    vx::fuzz::writeFile(path.toStdString(), data + 1, size - 1);
    const vx::skin::ImageLimits limits{2048, int64_t(2048) * 2048};
    const auto quality = (data[0] & 4) ? vx::skin::JpegQuality::Best : vx::skin::JpegQuality::Fast;
    vx::skin::Bitmap24 out;
    const int maxWidth = (data[0] & 8) ? 64 : 0;
    if (vx::skin::loadImageData(path, quality, maxWidth, maxWidth, out, limits)) {
        if (out.empty() || out.pixels.size() < size_t(out.stride) * size_t(out.height)) __builtin_trap();
        if (maxWidth && (out.width > maxWidth || out.height > maxWidth)) __builtin_trap();
    } else if (!out.empty()) {
        __builtin_trap();
    }
    return 0;
}
