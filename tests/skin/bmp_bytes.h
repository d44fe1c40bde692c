// Builds Windows bitmap files byte by byte, so the decoder tests control
// every header field and pixel layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace bmptest {

struct Bytes {
    std::vector<uint8_t> b;
    void u8(int v) { b.push_back(uint8_t(v)); }
    void u16(int v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(int((v >> (8 * i)) & 0xFF));
    }
    // Pads the row that started at `rowStart` to a multiple of four bytes.
    void padRow(size_t rowStart) {
        while ((b.size() - rowStart) % 4) u8(0);
    }
    // Appends one row of pixel bytes, padded.
    void row(std::initializer_list<int> bytes) {
        const size_t start = b.size();
        for (int v : bytes) u8(v);
        padRow(start);
    }
};

// File header + BITMAPINFOHEADER (40 bytes). The pixel data offset is
// computed from the palette/mask bytes that follow the header.
inline Bytes infoHeader(int32_t width, int32_t height, int bpp, uint32_t compression, uint32_t colours,
                        size_t extraBytes) {
    Bytes f;
    f.u8('B');
    f.u8('M');
    f.u32(0);  // file size: not checked by readers
    f.u32(0);
    f.u32(uint32_t(14 + 40 + extraBytes));
    f.u32(40);
    f.u32(uint32_t(width));
    f.u32(uint32_t(height));
    f.u16(1);
    f.u16(bpp);
    f.u32(compression);
    f.u32(0);
    f.u32(2835);
    f.u32(2835);
    f.u32(colours);
    f.u32(0);
    return f;
}

}  // namespace bmptest
