// A 24-bit picture in memory, as the image decoders produce it: rows top to
// bottom, three bytes per pixel in red, green, blue order, each row padded to
// a multiple of four bytes (the scan-line layout of QImage::Format_RGB888, so
// the skin engine can wrap the buffer without copying it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::skin {

// Sizes an image file may declare. Anything larger is refused before any
// pixel memory is allocated: a damaged or hostile header cannot make the
// program allocate gigabytes.
struct ImageLimits {
    int maxSide = 16384;
    int64_t maxPixels = int64_t(8192) * 8192;
};

struct Bitmap24 {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    std::vector<uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* row(int y) { return pixels.data() + size_t(y) * size_t(stride); }
    const uint8_t* row(int y) const { return pixels.data() + size_t(y) * size_t(stride); }

    // Bytes per row for a width (three per pixel, padded to four).
    static int StrideFor(int width) { return (width * 3 + 3) & ~3; }
    // True when a picture of this size may be allocated under `limits`.
    static bool SizeAcceptable(int64_t width, int64_t height, const ImageLimits& limits);
    // Sets the size and allocates zeroed pixels; false (and empty) when the
    // size is not positive or not acceptable.
    bool Allocate(int w, int h, const ImageLimits& limits = {});
    // Cuts the picture to at most maxWidth x maxHeight (right and bottom
    // parts dropped); a maximum of 0 or less leaves that side whole.
    void Crop(int maxWidth, int maxHeight);
    void Clear();
};

}  // namespace vx::skin
