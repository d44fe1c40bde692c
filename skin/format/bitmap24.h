// A 24-bit picture in memory, as the image decoders produce it: rows top to
// bottom, three bytes per pixel in blue, green, red order (the pixel layout
// of a Windows bitmap), each row padded to a multiple of four bytes. That is
// the scan-line layout of QImage::Format_BGR888, so the skin engine wraps the
// buffer without copying it, and an uncompressed 24-bit bitmap file is read
// straight into it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::skin {

// Byte offsets of the channels within a pixel.
inline constexpr int kBlueByte = 0, kGreenByte = 1, kRedByte = 2;

// Sizes an image file may declare. Anything larger is refused before any
// pixel memory is allocated: a damaged or hostile header cannot make the
// program allocate gigabytes.
struct ImageLimits {
    int maxSide = 16384;
    int64_t maxPixels = int64_t(8192) * 8192;
};

// Zeroed pixel memory. Large buffers come straight from the kernel with
// their pages already in place (one call instead of a page fault per 4 KiB,
// which dominates loading a skin set on virtual machines).
class PixelBuffer {
public:
    PixelBuffer() = default;
    ~PixelBuffer() { reset(); }
    PixelBuffer(PixelBuffer&& o) noexcept { *this = static_cast<PixelBuffer&&>(o); }
    PixelBuffer& operator=(PixelBuffer&& o) noexcept;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    bool allocate(size_t bytes);
    void reset();
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    // Keeps the memory but reports fewer bytes (after cropping).
    void shrink(size_t bytes) {
        if (bytes < size_) size_ = bytes;
    }
    // Hands the memory over; free it with FreeReleased(token).
    struct Released {
        uint8_t* data = nullptr;
        size_t mapped = 0;  // 0: from malloc
    };
    Released release();
    static void freeReleased(const Released& r);

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
};

struct Bitmap24 {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    PixelBuffer pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* row(int y) { return pixels.data() + size_t(y) * size_t(stride); }
    const uint8_t* row(int y) const { return pixels.data() + size_t(y) * size_t(stride); }

    // Bytes per row for a width (three per pixel, padded to four).
    static int strideFor(int width) { return (width * 3 + 3) & ~3; }
    // True when a picture of this size may be allocated under `limits`.
    static bool sizeAcceptable(int64_t width, int64_t height, const ImageLimits& limits);
    // Sets the size and allocates zeroed pixels; false (and empty) when the
    // size is not positive or not acceptable.
    bool allocate(int w, int h, const ImageLimits& limits = {});
    // Cuts the picture to at most maxWidth x maxHeight (right and bottom
    // parts dropped); a maximum of 0 or less leaves that side whole.
    void crop(int maxWidth, int maxHeight);
    void clear();
};

}  // namespace vx::skin
