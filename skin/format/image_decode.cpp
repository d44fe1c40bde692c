/*
 * Loads bitmap and JPEG files into 24-bit pictures and manages the pixel memory behind them.
 * loadImageData chooses by file name: JPEG names go to decodeJpeg, everything else is taken as a
 * bitmap. A plain 24-bit bitmap is read straight into the picture, other kinds are decoded by
 * decodeBmp from a copy of the whole file. The declared size is checked against the limits before
 * pixels are allocated, and a failed load leaves the picture empty. Cropping comes last, so the
 * limits apply to the full picture.
 */
#include "skin/format/image_decode.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include <sys/mman.h>

namespace vx::skin {

namespace {
// From this many bytes on the memory comes from mmap, below it from calloc. Both deliver zeroed
// memory, which decodeBmp relies on for pixels it does not write.
constexpr size_t kMapThreshold = 256 * 1024;
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& o) noexcept {
    if (this != &o) {
        // The old memory is freed before the new is taken over, hence the self-assignment check.
        // The source is left empty so that its destructor does not free the same memory.
        reset();
        data_ = o.data_;
        size_ = o.size_;
        mapped_ = o.mapped_;
        o.data_ = nullptr;
        o.size_ = o.mapped_ = 0;
    }
    return *this;
}

bool PixelBuffer::allocate(size_t bytes) {
    reset();
    if (bytes == 0) return false;
    if (bytes >= kMapThreshold) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED) return false;
        data_ = static_cast<uint8_t*>(p);
        // A non-zero mapped_ tells freeReleased to use munmap. It keeps the full mapped length
        // even after shrink has lowered size_, so the whole mapping is returned.
        mapped_ = bytes;
    } else {
        data_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (!data_) return false;
    }
    size_ = bytes;
    return true;
}

void PixelBuffer::reset() {
    freeReleased(Released{data_, mapped_});
    data_ = nullptr;
    size_ = mapped_ = 0;
}

PixelBuffer::Released PixelBuffer::release() {
    // The token carries the mapped length because the caller needs it to free the memory; from
    // here on the buffer no longer owns it.
    const Released r{data_, mapped_};
    data_ = nullptr;
    size_ = mapped_ = 0;
    return r;
}

void PixelBuffer::freeReleased(const Released& r) {
    if (!r.data) return;
    if (r.mapped) munmap(r.data, r.mapped);
    else std::free(r.data);
}

bool Bitmap24::sizeAcceptable(int64_t w, int64_t h, const ImageLimits& limits) {
    if (w <= 0 || h <= 0) return false;
    if (w > limits.maxSide || h > limits.maxSide) return false;
    // The product is formed in 64 bits after both sides are bounded, so it cannot overflow. With
    // the default limits 16384 x 4096 just passes and 16384 x 16384 does not.
    return w * h <= limits.maxPixels;
}

bool Bitmap24::allocate(int w, int h, const ImageLimits& limits) {
    clear();
    if (!sizeAcceptable(w, h, limits)) return false;
    if (!pixels.allocate(size_t(strideFor(w)) * size_t(h))) {
        clear();
        return false;
    }
    // The geometry is set only once the pixels exist, so a failed call leaves empty() true.
    width = w;
    height = h;
    stride = strideFor(w);
    return true;
}

void Bitmap24::crop(int maxWidth, int maxHeight) {
    if (empty()) return;
    const int w = (maxWidth > 0 && maxWidth < width) ? maxWidth : width;
    const int h = (maxHeight > 0 && maxHeight < height) ? maxHeight : height;
    if (w == width && h == height) return;
    // Rows are packed to the narrower stride in place, from the top down. Going from 100 to 50
    // pixels the stride drops from 300 to 152, so row 1 moves from byte 300 to 152 and never
    // overwrites a row still to be moved. row() needs the old stride until the loop is done, so
    // the members change afterwards.
    if (w != width) {
        const int newStride = strideFor(w);
        for (int y = 0; y < h; ++y)
            std::memmove(pixels.data() + size_t(y) * newStride, row(y), size_t(w) * 3);
        stride = newStride;
        width = w;
    }
    height = h;
    pixels.shrink(size_t(stride) * size_t(height));
}

void Bitmap24::clear() {
    width = height = stride = 0;
    pixels.reset();
}

namespace {

// Reading byte by byte gives little-endian values on any processor and needs no alignment.
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// One colour channel described by a bit mask, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;  // largest value after shifting

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
    }
    // Scales with rounding: for the mask 0x03E0 the shift is 5 and max is 31, so a value of 16
    // becomes (16 * 255 + 15) / 31 = 132. An empty mask gives 0.
    uint8_t operator()(uint32_t px) const {
        if (max == 0) return 0;
        const uint32_t v = (px & mask) >> shift;
        if (max == 255) return uint8_t(v);
        return uint8_t((uint64_t(v) * 255 + max / 2) / max);
    }
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// Writes palette indices of one row (or a run) into the picture.
inline void putIndex(Bitmap24& out, int64_t x, int64_t y, unsigned index, const std::vector<Rgb>& pal) {
    // Run-length data can move the position outside the picture, so clipping happens here for each
    // pixel.
    if (x < 0 || y < 0 || x >= out.width || y >= out.height) return;
    uint8_t* p = out.row(int(y)) + x * 3;
    if (index < pal.size()) {
        p[kRedByte] = pal[index].r;
        p[kGreenByte] = pal[index].g;
        p[kBlueByte] = pal[index].b;
    } else {
        p[0] = p[1] = p[2] = 0;
    }
}

// Run-length encoded 8- or 4-bit data; rows are stored bottom-up. False when
// the data ends before the end-of-bitmap mark.
bool decodeRle(const uint8_t* d, size_t avail, bool four, const std::vector<Rgb>& pal, Bitmap24& out) {
    // x and y count in file order, with y = 0 as the bottom row. i never exceeds avail, because
    // each advance is checked first; that keeps the unsigned avail - i from wrapping.
    int64_t x = 0, y = 0;
    size_t i = 0;
    const int h = out.height;
    auto put = [&](unsigned index) {
        putIndex(out, x, h - 1 - y, index, pal);
        ++x;
    };
    for (;;) {
        if (y >= h) return true;  // everything that can be seen is decoded
        if (avail - i < 2) return false;
        const uint8_t count = d[i], value = d[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k) {
                if (x >= out.width) {
                    // Skips the invisible rest but moves x as if it had been drawn: in a picture
                    // 10 wide, a run of 5 from x = 8 draws two pixels and ends at x = 13.
                    x += count - k;
                    break;
                }
                // In 4-bit data the two halves of the byte alternate, high half first.
                put(four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
            }
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return true;
        case 2:  // delta
            if (avail - i < 2) return false;
            x += d[i];
            y += d[i + 1];
            i += 2;
            break;
        default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
            // Five 4-bit pixels fill 3 bytes and take 4 in the file; five 8-bit pixels take 6.
            const size_t bytes = four ? size_t((value + 3) / 4) * 2 : size_t((value + 1) & ~1);
            if (avail - i < bytes) return false;
            for (int k = 0; k < value; ++k) {
                const uint8_t b = d[i + (four ? k / 2 : k)];
                put(four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            i += bytes;
            break;
        }
        }
    }
}

}  // namespace

bool decodeBmp(const uint8_t* data, size_t size, Bitmap24& out, const ImageLimits& limits) {
    out.clear();
    // 14 bytes of file header plus the smallest information header. The next check on hdr keeps
    // all later header reads, and size - tableOff, within the data.
    if (!data || size < 14 + 12) return false;
    if (data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t offBits = rd32(data + 10);
    const uint32_t hdr = rd32(data + 14);
    if (hdr < 12 || hdr > size - 14) return false;

    const uint8_t* h = data + 14;
    int64_t width = 0, height = 0;
    unsigned bpp = 0;
    uint32_t compression = 0, clrUsed = 0;
    bool core = false;
    if (hdr == 12) {  // BITMAPCOREHEADER
        width = rd16(h + 4);
        height = rd16(h + 6);
        bpp = rd16(h + 10);
        core = true;
    } else if (hdr >= 16) {  // BITMAPINFOHEADER and its successors (OS/2 2.x too)
        width = int32_t(rd32(h + 4));
        height = int32_t(rd32(h + 8));
        bpp = rd16(h + 14);
        if (hdr >= 20) compression = rd32(h + 16);
        if (hdr >= 36) clrUsed = rd32(h + 32);
    } else {
        return false;
    }
    const bool topDown = height < 0;
    // Negating in 64 bits also works for the most negative 32-bit height.
    if (topDown) height = -height;
    if (!Bitmap24::sizeAcceptable(width, height, limits)) return false;

    enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };
    switch (compression) {
    case kRgb:
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
        break;
    case kRle8:
        // decodeRle places rows bottom-up only, so a top-down picture is refused.
        if (bpp != 8 || topDown) return false;
        break;
    case kRle4:
        if (bpp != 4 || topDown) return false;
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (bpp != 16 && bpp != 32) return false;
        break;
    default:
        return false;  // embedded JPEG/PNG and unknown schemes
    }

    size_t tableOff = 14 + hdr;
    uint32_t rMask = 0, gMask = 0, bMask = 0;
    if (compression == kBitFields || compression == kAlphaBitFields) {
        if (hdr >= 52) {  // the masks are part of the header
            rMask = rd32(h + 40);
            gMask = rd32(h + 44);
            bMask = rd32(h + 48);
        } else {  // they follow the 40-byte header
            const size_t n = compression == kAlphaBitFields ? 16 : 12;
            if (size - tableOff < n) return false;
            rMask = rd32(data + tableOff);
            gMask = rd32(data + tableOff + 4);
            bMask = rd32(data + tableOff + 8);
            // A palette, if there is one, starts after the header; masks stored there push the
            // table offset on.
            tableOff += n;
        }
    } else if (bpp == 16) {
        rMask = 0x7C00;
        gMask = 0x03E0;
        bMask = 0x001F;
    } else if (bpp == 32) {
        rMask = 0x00FF0000;
        gMask = 0x0000FF00;
        bMask = 0x000000FF;
    }

    std::vector<Rgb> palette;
    if (bpp <= 8) {
        // A count of 0 means the full table for the depth, such as 16 entries for 4 bits. Larger
        // counts are cut to 256, all that an 8-bit index can reach.
        size_t n = clrUsed ? std::min<uint32_t>(clrUsed, 256) : (1u << bpp);
        const size_t entry = core ? 3 : 4;
        if (size - tableOff < n * entry) {
            n = (size - tableOff) / entry;  // a short table: keep what is there
            if (n == 0) return false;
        }
        palette.resize(n);
        for (size_t k = 0; k < n; ++k) {
            const uint8_t* e = data + tableOff + k * entry;
            palette[k] = Rgb{e[2], e[1], e[0]};
        }
    }

    // Pixel data may not start inside the headers or beyond the end, so avail is at least 1.
    if (offBits < 14 + hdr || offBits >= size) return false;
    const uint8_t* pix = data + offBits;
    const size_t avail = size - offBits;

    if (!out.allocate(int(width), int(height), limits)) return false;

    if (compression == kRle8 || compression == kRle4) {
        if (!decodeRle(pix, avail, compression == kRle4, palette, out)) {
            out.clear();
            return false;
        }
        return true;
    }

    // Rows in the file are padded to 32 bits: 10 pixels of 1 bit take 4 bytes, 3 pixels of 24 bits
    // take 12. Dividing avail instead of multiplying the height avoids a large product, and the
    // last row must be present with its padding.
    const int64_t srcStride = ((width * bpp + 31) / 32) * 4;
    if (srcStride <= 0 || int64_t(avail) / srcStride < height) {  // truncated
        out.clear();
        return false;
    }
    const Channel rc(rMask), gc(gMask), bc(bMask);
    const bool plain32 = bpp == 32 && rMask == 0x00FF0000 && gMask == 0x0000FF00 && bMask == 0x000000FF;
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* s = pix + r * srcStride;
        uint8_t* d = out.row(int(topDown ? r : height - 1 - r));
        switch (bpp) {
        case 1:
        case 4:
        case 8: {
            // Pixels are packed from the high bits down. With 4 bits, x = 0 has shift 4 and x = 1
            // has shift 0. An index beyond the palette leaves the pixel black, as allocated.
            const unsigned perByte = 8 / bpp, mask = (1u << bpp) - 1;
            for (int64_t x = 0; x < width; ++x) {
                const uint8_t b = s[x / perByte];
                const unsigned shift = 8 - bpp * (unsigned(x % perByte) + 1);
                const unsigned index = (b >> shift) & mask;
                if (index < palette.size()) {
                    d[x * 3 + kRedByte] = palette[index].r;
                    d[x * 3 + kGreenByte] = palette[index].g;
                    d[x * 3 + kBlueByte] = palette[index].b;
                }
            }
            break;
        }
        case 16:
            for (int64_t x = 0; x < width; ++x) {
                const uint32_t px = rd16(s + x * 2);
                d[x * 3 + kRedByte] = rc(px);
                d[x * 3 + kGreenByte] = gc(px);
                d[x * 3 + kBlueByte] = bc(px);
            }
            break;
        case 24:  // the file's own byte order
            // Only the pixels are copied; the padding of the target row stays zero.
            std::memcpy(d, s, size_t(width) * 3);
            break;
        case 32:
            if (plain32) {
                for (int64_t x = 0; x < width; ++x) {
                    d[x * 3 + kBlueByte] = s[x * 4];
                    d[x * 3 + kGreenByte] = s[x * 4 + 1];
                    d[x * 3 + kRedByte] = s[x * 4 + 2];
                }
            } else {
                for (int64_t x = 0; x < width; ++x) {
                    const uint32_t px = rd32(s + x * 4);
                    d[x * 3 + kRedByte] = rc(px);
                    d[x * 3 + kGreenByte] = gc(px);
                    d[x * 3 + kBlueByte] = bc(px);
                }
            }
            break;
        }
    }
    return true;
}

// ---- JPEG --------------------------------------------------------------

namespace {

// libjpeg reports fatal errors through error_exit, which must not return;
// the default one calls exit(). Ours jumps back into DecodeJpegCore, which
// destroys the decompressor and reports failure. Warnings (corrupt data,
// premature end of file) are counted: a picture with any of them is refused.
struct JpegErrors {
    // Must stay the first member: libjpeg hands back a pointer to it, which the handlers cast to
    // JpegErrors.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int warnings;
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void jpegEmitMessage(j_common_ptr cinfo, int level) {
    // libjpeg marks warnings with a negative level; zero and above are trace messages and are not
    // counted.
    if (level < 0) ++reinterpret_cast<JpegErrors*>(cinfo->err)->warnings;
}

void jpegOutputMessage(j_common_ptr) {}

// Only plain data and pointers live in this frame, so the long jump skips no
// destructor; everything C++ belongs to the caller.
bool decodeJpegCore(jpeg_decompress_struct* cinfo, JpegErrors* err, const uint8_t* data, size_t size,
                    JpegQuality quality, Bitmap24* out, const ImageLimits* limits, std::vector<uint8_t>* cmykRow) {
    static_assert(kBlueByte == 0 && kRedByte == 2, "JCS_EXT_BGR writes the bitmap byte order");
    // Set before the first libjpeg call, since jpeg_create_decompress can already fail. An error
    // in a later call returns here with a non-zero value, and the decompressor is destroyed in
    // this one place.
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_create_decompress(cinfo);
    // Possible only after jpeg_create_decompress, which sets up cinfo->mem.
    cinfo->mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    // The size is judged from the header alone, before jpeg_start_decompress sets up its working
    // memory.
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK ||
        !Bitmap24::sizeAcceptable(cinfo->image_width, cinfo->image_height, *limits)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    // libjpeg turns YCCK into CMYK but neither of them into RGB, so these two are read as four
    // components and converted row by row below.
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (quality == JpegQuality::Fast) {
        cinfo->dct_method = JDCT_IFAST;
        cinfo->do_fancy_upsampling = FALSE;
        cinfo->do_block_smoothing = FALSE;
    } else {
        cinfo->dct_method = JDCT_ISLOW;
        cinfo->do_fancy_upsampling = TRUE;
        cinfo->do_block_smoothing = TRUE;
    }
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != (cmyk ? 4 : 3) ||
        !out->allocate(int(cinfo->output_width), int(cinfo->output_height), *limits)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    if (cmyk) {
        // Caught here so that the decompressor is destroyed before the function returns.
        try {
            cmykRow->resize(size_t(cinfo->output_width) * 4);
        } catch (const std::bad_alloc&) {
            jpeg_destroy_decompress(cinfo);
            return false;
        }
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = int(cinfo->output_scanline);
        JSAMPROW row = cmyk ? cmykRow->data() : out->row(y);
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) break;
        if (cmyk) {
            // Adobe writes inverted CMYK: each stored value is 255 - ink.
            uint8_t* d = out->row(y);
            const uint8_t* s = cmykRow->data();
            for (JDIMENSION x = 0; x < cinfo->output_width; ++x) {
                // The stored values are already light rather than ink, so multiplying by k darkens
                // them: 200 with k = 128 gives 200 * 128 / 255 = 100, and 255 with k = 255 stays
                // white.
                const unsigned k = s[x * 4 + 3];
                d[x * 3 + kRedByte] = uint8_t(s[x * 4] * k / 255);
                d[x * 3 + kGreenByte] = uint8_t(s[x * 4 + 1] * k / 255);
                d[x * 3 + kBlueByte] = uint8_t(s[x * 4 + 2] * k / 255);
            }
        }
    }
    const bool complete = cinfo->output_scanline == cinfo->output_height;
    // Finishing before all rows are read would be an error in libjpeg. It reads on to the
    // end-of-image mark and may add warnings, so the counter is looked at only afterwards.
    if (complete) jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return complete && err->warnings == 0;
}

}  // namespace

bool decodeJpeg(const uint8_t* data, size_t size, JpegQuality quality, Bitmap24& out, const ImageLimits& limits) {
    out.clear();
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    jpeg_decompress_struct cinfo;
    JpegErrors err;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&err, 0, sizeof err);
    // jpeg_std_error fills in all handlers, so the replacements have to come after it, and
    // cinfo.err has to be set before the decompressor is created.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.emit_message = jpegEmitMessage;
    err.pub.output_message = jpegOutputMessage;
    std::vector<uint8_t> cmykRow;
    if (!decodeJpegCore(&cinfo, &err, data, size, quality, &out, &limits, &cmykRow)) {
        out.clear();
        return false;
    }
    return !out.empty();
}

// ---- files -------------------------------------------------------------

namespace {

QString fileNamePart(const QString& path) {
    // Both kinds of separator count. Without one the result is -1, and mid(0) returns the whole
    // path.
    const int cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

}  // namespace

bool hasFileExtension(const QString& path) {
    const QString name = fileNamePart(path);
    const int dot = name.lastIndexOf(u'.');
    // Only the last part of the path is looked at: "skin.v2/back" has no extension, and neither
    // has "back.", where nothing follows the dot.
    return dot >= 0 && dot + 1 < name.size();
}

bool isJpegFileName(const QString& path) {
    const QString name = fileNamePart(path);
    return name.endsWith(u".jpg", Qt::CaseInsensitive) || name.endsWith(u".jpeg", Qt::CaseInsensitive);
}

namespace {

// An uncompressed 24-bit bitmap needs no decoding: its rows are already in
// the picture's byte order and padding. Fills the geometry when `head` (the
// first bytes of a file of `fileSize` bytes) describes one whose pixels are
// all present.
struct DirectBmp {
    int width = 0, height = 0;
    bool topDown = false;
    uint32_t offset = 0;
};

bool directBmpLayout(const uint8_t* head, size_t headSize, int64_t fileSize, const ImageLimits& limits, DirectBmp& out) {
    if (headSize < 54 || head[0] != 'B' || head[1] != 'M') return false;
    const uint32_t hdr = rd32(head + 14);
    // A false result here is not final: loadImageData then rewinds the file and lets decodeBmp
    // judge it, which also knows the shorter headers.
    if (hdr < 40 || hdr > 1024) return false;
    const int64_t w = int32_t(rd32(head + 18));
    int64_t h = int32_t(rd32(head + 22));
    if (rd16(head + 28) != 24 || rd32(head + 30) != 0) return false;
    out.topDown = h < 0;
    if (h < 0) h = -h;
    if (!Bitmap24::sizeAcceptable(w, h, limits)) return false;
    out.offset = rd32(head + 10);
    if (out.offset < 14 + hdr) return false;
    const int64_t need = int64_t(Bitmap24::strideFor(int(w))) * h;
    // The offset is compared first, so the remaining length is not negative. A file's row padding
    // equals strideFor, which lets the rows be read as one block.
    if (fileSize < int64_t(out.offset) || fileSize - int64_t(out.offset) < need) return false;
    out.width = int(w);
    out.height = int(h);
    return true;
}

bool readDirectBmp(QFile& file, const DirectBmp& layout, Bitmap24& out, const ImageLimits& limits) {
    if (!out.allocate(layout.width, layout.height, limits)) return false;
    const qint64 bytes = qint64(out.stride) * out.height;
    if (!file.seek(layout.offset) || file.read(reinterpret_cast<char*>(out.row(0)), bytes) != bytes) {
        out.clear();
        return false;
    }
    if (!layout.topDown) {  // stored bottom-up: turn the rows around in place
        std::vector<uint8_t> tmp(size_t(out.stride));
        // Swaps rows from both ends towards the middle; with an odd height the middle row stays
        // where it is.
        for (int y = 0; y < out.height / 2; ++y) {
            uint8_t* a = out.row(y);
            uint8_t* b = out.row(out.height - 1 - y);
            std::memcpy(tmp.data(), a, size_t(out.stride));
            std::memcpy(a, b, size_t(out.stride));
            std::memcpy(b, tmp.data(), size_t(out.stride));
        }
    }
    return true;
}

}  // namespace

bool loadImageData(const QString& path, JpegQuality quality, int maxWidth, int maxHeight, Bitmap24& out,
                   const ImageLimits& limits) {
    out.clear();
    if (path.isEmpty() || !hasFileExtension(path)) return false;
    QString local = path;
    local.replace(u'\\', u'/');
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    // The size is bounded before anything is read, as readAll below holds the whole file in
    // memory.
    if (size <= 0 || size > kMaxImageFileBytes) return false;
    const bool jpeg = isJpegFileName(local);
    if (!jpeg) {
        uint8_t head[64];
        const qint64 got = file.read(reinterpret_cast<char*>(head), sizeof head);
        DirectBmp layout;
        if (got > 0 && directBmpLayout(head, size_t(got), size, limits, layout)) {
            // The layout has already been accepted, so a failed read ends the load instead of
            // trying decodeBmp.
            if (!readDirectBmp(file, layout, out, limits)) return false;
            out.crop(maxWidth, maxHeight);
            return true;
        }
        if (!file.seek(0)) return false;
    }
    const QByteArray bytes = file.readAll();
    // A short read, for instance because the file shrank meanwhile, is refused before decoding.
    if (bytes.size() != size) return false;
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
    const bool ok = jpeg ? decodeJpeg(d, size_t(bytes.size()), quality, out, limits)
                         : decodeBmp(d, size_t(bytes.size()), out, limits);
    if (!ok || out.empty()) {
        out.clear();
        return false;
    }
    out.crop(maxWidth, maxHeight);
    return true;
}

}  // namespace vx::skin
