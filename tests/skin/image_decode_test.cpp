// BMP and JPEG decoding: every bitmap variant the loader accepts, and the
// damaged or hostile files it must refuse without crashing, exiting or
// allocating what a header claims.
#include "skin/format/image_decode.h"
#include "tests/skin/bmp_bytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

using namespace vx::skin;
using bmptest::Bytes;
using bmptest::infoHeader;

namespace {

struct Px {
    int r, g, b;
};

// Pixels are stored blue, green, red (the bitmap byte order).
Px At(const Bitmap24& b, int x, int y) {
    const uint8_t* p = b.row(y) + x * 3;
    return {p[kRedByte], p[kGreenByte], p[kBlueByte]};
}

#define EXPECT_PX(bmp, x, y, R, G, B)                                        \
    do {                                                                     \
        const Px p_ = At(bmp, x, y);                                         \
        EXPECT_EQ(p_.r, R) << "at " << (x) << "," << (y);                    \
        EXPECT_EQ(p_.g, G) << "at " << (x) << "," << (y);                    \
        EXPECT_EQ(p_.b, B) << "at " << (x) << "," << (y);                    \
    } while (0)

bool decode(const Bytes& f, Bitmap24& out, const ImageLimits& limits = {}) {
    return decodeBmp(f.b.data(), f.b.size(), out, limits);
}

// A 3x2 picture, 24 bits, bottom-up: top row red green blue, bottom row white black grey.
Bytes bmp24(bool topDown) {
    Bytes f = infoHeader(3, topDown ? -2 : 2, 24, 0, 0, 0);
    const int rows[2][9] = {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 128, 128, 128}};
    for (int i = 0; i < 2; ++i) {
        const int* r = rows[topDown ? i : 1 - i];  // B, G, R per pixel
        f.row({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]});
    }
    return f;
}

}  // namespace

TEST(BmpDecode, TwentyFourBitsBottomUpAndTopDown) {
    for (const bool topDown : {false, true}) {
        Bitmap24 b;
        ASSERT_TRUE(decode(bmp24(topDown), b)) << topDown;
        ASSERT_EQ(b.width, 3);
        ASSERT_EQ(b.height, 2);
        EXPECT_PX(b, 0, 0, 255, 0, 0);
        EXPECT_PX(b, 1, 0, 0, 255, 0);
        EXPECT_PX(b, 2, 0, 0, 0, 255);
        EXPECT_PX(b, 0, 1, 255, 255, 255);
        EXPECT_PX(b, 2, 1, 128, 128, 128);
    }
}

TEST(BmpDecode, PaletteDepths) {
    // 1 bit: palette black/yellow; 4 bits and 8 bits index into the palette.
    {
        Bytes f = infoHeader(10, 1, 1, 0, 2, 8);
        f.u32(0x000000);
        f.u32(0x00FFFF);  // B=FF G=FF R=00 -> cyan
        f.row({0b10100000, 0b01000000});
        Bitmap24 b;
        ASSERT_TRUE(decode(f, b));
        EXPECT_PX(b, 0, 0, 0, 255, 255);
        EXPECT_PX(b, 1, 0, 0, 0, 0);
        EXPECT_PX(b, 2, 0, 0, 255, 255);
        EXPECT_PX(b, 9, 0, 0, 255, 255);
    }
    {
        Bytes f = infoHeader(3, 1, 4, 0, 3, 12);
        f.u32(0x102030);
        f.u32(0x405060);
        f.u32(0x708090);
        f.row({0x12, 0xF0});  // index 15 lies beyond the palette: black
        Bitmap24 b;
        ASSERT_TRUE(decode(f, b));
        EXPECT_PX(b, 0, 0, 0x40, 0x50, 0x60);
        EXPECT_PX(b, 1, 0, 0x70, 0x80, 0x90);
        EXPECT_PX(b, 2, 0, 0, 0, 0);
    }
    {
        Bytes f = infoHeader(2, 1, 8, 0, 0, 256 * 4);  // 0 colours used = full table
        for (int i = 0; i < 256; ++i) f.u32(uint32_t(i) << 16);  // red = index
        f.row({7, 200});
        Bitmap24 b;
        ASSERT_TRUE(decode(f, b));
        EXPECT_PX(b, 0, 0, 7, 0, 0);
        EXPECT_PX(b, 1, 0, 200, 0, 0);
    }
}

TEST(BmpDecode, SixteenAndThirtyTwoBitsWithMasks) {
    {  // default 5-5-5
        Bytes f = infoHeader(1, 1, 16, 0, 0, 0);
        f.row({0x00, 0x7C});
        Bitmap24 b;
        ASSERT_TRUE(decode(f, b));
        EXPECT_PX(b, 0, 0, 255, 0, 0);
    }
    {  // 5-6-5 bit fields after the header
        Bytes f = infoHeader(2, 1, 16, 3, 0, 12);
        f.u32(0xF800);
        f.u32(0x07E0);
        f.u32(0x001F);
        f.u16(0x07E0);
        f.u16(0x001F);
        Bitmap24 b;
        ASSERT_TRUE(decode(f, b));
        EXPECT_PX(b, 0, 0, 0, 255, 0);
        EXPECT_PX(b, 1, 0, 0, 0, 255);
    }
    {  // 32 bits with the alpha byte ignored
        Bytes f = infoHeader(1, 1, 32, 0, 0, 0);
        f.u8(10);
        f.u8(20);
        f.u8(30);
        f.u8(0);
        Bitmap24 b;
        ASSERT_TRUE(decode(f, b));
        EXPECT_PX(b, 0, 0, 30, 20, 10);
    }
}

TEST(BmpDecode, CoreHeader) {
    Bytes f;
    f.u8('B');
    f.u8('M');
    f.u32(0);
    f.u32(0);
    f.u32(14 + 12 + 6);
    f.u32(12);
    f.u16(1);
    f.u16(1);
    f.u16(1);
    f.u16(8);
    f.u8(1);  // palette of two 3-byte entries
    f.u8(2);
    f.u8(3);
    f.u8(40);
    f.u8(50);
    f.u8(60);
    f.row({1});
    Bitmap24 b;
    ASSERT_TRUE(decode(f, b));
    EXPECT_PX(b, 0, 0, 60, 50, 40);
}

TEST(BmpDecode, RunLengthEncoded) {
    // 4x2, 8 bits: bottom row "run of 3 x index1, then delta to the next
    // row", top row "absolute 2 pixels index 2, 1", then end of bitmap.
    Bytes f = infoHeader(4, 2, 8, 1, 3, 12);
    f.u32(0x000000);
    f.u32(0xFF0000);  // index 1 red
    f.u32(0x0000FF);  // index 2 blue
    const uint8_t data[] = {3, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 1};
    for (uint8_t d : data) f.u8(d);
    Bitmap24 b;
    ASSERT_TRUE(decode(f, b));
    EXPECT_PX(b, 0, 1, 255, 0, 0);  // bottom row
    EXPECT_PX(b, 2, 1, 255, 0, 0);
    EXPECT_PX(b, 3, 1, 0, 0, 0);    // never written: black
    EXPECT_PX(b, 0, 0, 0, 0, 255);  // top row
    EXPECT_PX(b, 1, 0, 255, 0, 0);
    EXPECT_PX(b, 2, 0, 0, 0, 255);

    Bytes r4 = infoHeader(4, 1, 4, 2, 2, 8);
    r4.u32(0x000000);
    r4.u32(0x00FF00);
    const uint8_t d4[] = {4, 0x10, 0, 1};  // alternating indices 1, 0, 1, 0
    for (uint8_t d : d4) r4.u8(d);
    Bitmap24 c;
    ASSERT_TRUE(decode(r4, c));
    EXPECT_PX(c, 0, 0, 0, 255, 0);
    EXPECT_PX(c, 1, 0, 0, 0, 0);
    EXPECT_PX(c, 2, 0, 0, 255, 0);
}

TEST(BmpDecode, DamagedFilesAreRefused) {
    const Bytes good = bmp24(false);
    Bitmap24 b;
    for (size_t cut : {size_t(0), size_t(10), size_t(30), size_t(54), good.b.size() - 1}) {
        EXPECT_FALSE(decodeBmp(good.b.data(), cut, b)) << "cut at " << cut;
        EXPECT_TRUE(b.empty());
    }
    Bytes magic = good;
    magic.b[0] = 'X';
    EXPECT_FALSE(decode(magic, b));
    Bytes depth = good;
    depth.b[28] = 7;  // 7 bits per pixel
    EXPECT_FALSE(decode(depth, b));
    Bytes zeroWidth = infoHeader(0, 2, 24, 0, 0, 0);
    zeroWidth.u32(0);
    EXPECT_FALSE(decode(zeroWidth, b));
    Bytes jpegInside = infoHeader(2, 2, 24, 4, 0, 0);  // BI_JPEG
    jpegInside.u32(0);
    EXPECT_FALSE(decode(jpegInside, b));
    Bytes offset = good;
    offset.b[10] = 0xFF;  // pixel data beyond the end
    offset.b[11] = 0xFF;
    EXPECT_FALSE(decode(offset, b));
    // RLE data that ends without the end-of-bitmap mark.
    Bytes rle = infoHeader(4, 2, 8, 1, 2, 8);
    rle.u32(0);
    rle.u32(0xFFFFFF);
    rle.u8(2);
    rle.u8(1);
    rle.u8(0);
    EXPECT_FALSE(decode(rle, b));
}

TEST(BmpDecode, AbsurdSizesAreRefusedBeforeAllocation) {
    // 100000 x 100000 would be 30 GB; a 16384 x 16384 header over a few
    // bytes of data is refused as truncated, and a size within the limits
    // passed in but beyond them is refused too.
    Bytes huge = infoHeader(100000, 100000, 24, 0, 0, 0);
    huge.u32(0);
    Bitmap24 b;
    EXPECT_FALSE(decode(huge, b));
    Bytes negative = infoHeader(-5, 3, 24, 0, 0, 0);
    negative.u32(0);
    EXPECT_FALSE(decode(negative, b));
    Bytes claims = infoHeader(4000, 4000, 24, 0, 0, 0);
    claims.u32(0);
    EXPECT_FALSE(decode(claims, b));
    EXPECT_FALSE(decode(bmp24(false), b, ImageLimits{2, 100}));
    EXPECT_FALSE(decode(bmp24(false), b, ImageLimits{100, 5}));
    EXPECT_TRUE(decode(bmp24(false), b, ImageLimits{3, 6}));
    EXPECT_FALSE(Bitmap24::sizeAcceptable(100000, 100000, ImageLimits{}));
}

TEST(Bitmap24, CropKeepsTheTopLeftPart) {
    Bitmap24 b;
    ASSERT_TRUE(decode(bmp24(false), b));
    b.crop(2, 1);
    EXPECT_EQ(b.width, 2);
    EXPECT_EQ(b.height, 1);
    EXPECT_EQ(b.stride, 8);
    EXPECT_PX(b, 0, 0, 255, 0, 0);
    EXPECT_PX(b, 1, 0, 0, 255, 0);
    b.crop(0, 0);
    EXPECT_EQ(b.width, 2);
}

// ---- JPEG ------------------------------------------------------------------

namespace {

// Encodes a picture with libjpeg: `components` 3 (RGB), 1 (grey) or 4 (CMYK).
std::vector<uint8_t> encodeJpeg(int w, int h, int components, const std::function<void(int, int, uint8_t*)>& pixel,
                                int quality = 95) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = components == 3 ? JCS_RGB : components == 1 ? JCS_GRAYSCALE : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * components);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x) pixel(x, int(c.next_scanline), row.data() + x * components);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    return out;
}

// Left half red, right half blue (16 x 16, flat 8 x 8 blocks).
std::vector<uint8_t> twoColourJpeg() {
    return encodeJpeg(16, 16, 3, [](int x, int, uint8_t* p) {
        p[0] = x < 8 ? 220 : 20;
        p[1] = 30;
        p[2] = x < 8 ? 20 : 220;
    });
}

void expectNear(const Bitmap24& b, int x, int y, int r, int g, int bl, int tol) {
    const Px p = At(b, x, y);
    EXPECT_NEAR(p.r, r, tol) << x << "," << y;
    EXPECT_NEAR(p.g, g, tol) << x << "," << y;
    EXPECT_NEAR(p.b, bl, tol) << x << "," << y;
}

}  // namespace

TEST(JpegDecode, FastAndBestSettingsDecodeTheSamePicture) {
    const auto jpg = twoColourJpeg();
    for (const JpegQuality q : {JpegQuality::Fast, JpegQuality::Best}) {
        Bitmap24 b;
        ASSERT_TRUE(decodeJpeg(jpg.data(), jpg.size(), q, b));
        ASSERT_EQ(b.width, 16);
        ASSERT_EQ(b.height, 16);
        expectNear(b, 2, 2, 220, 30, 20, 12);
        expectNear(b, 13, 13, 20, 30, 220, 12);
    }
}

TEST(JpegDecode, GreyAndCmykBecomeRgb) {
    const auto grey = encodeJpeg(8, 8, 1, [](int, int, uint8_t* p) { p[0] = 90; });
    Bitmap24 b;
    ASSERT_TRUE(decodeJpeg(grey.data(), grey.size(), JpegQuality::Best, b));
    expectNear(b, 4, 4, 90, 90, 90, 3);
    // Inverted CMYK as Adobe writes it: stored 255 everywhere but magenta
    // ink 255 (stored 0) makes red 255, green 0, blue 255.
    const auto cmyk = encodeJpeg(8, 8, 4, [](int, int, uint8_t* p) {
        p[0] = 255;
        p[1] = 0;
        p[2] = 255;
        p[3] = 255;
    });
    ASSERT_TRUE(decodeJpeg(cmyk.data(), cmyk.size(), JpegQuality::Best, b));
    expectNear(b, 4, 4, 255, 0, 255, 8);
}

TEST(JpegDecode, TruncatedOrCorruptFilesAreRefused) {
    const auto jpg = encodeJpeg(64, 64, 3, [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(x * 4);
        p[1] = uint8_t(y * 4);
        p[2] = uint8_t((x ^ y) * 4);
    });
    Bitmap24 b;
    // Cut inside the entropy-coded data: libjpeg would fill the rest grey
    // with a warning; the loader refuses the picture instead.
    EXPECT_FALSE(decodeJpeg(jpg.data(), jpg.size() / 2, JpegQuality::Fast, b));
    EXPECT_TRUE(b.empty());
    // Cut inside the headers: a fatal libjpeg error, routed back without exit().
    EXPECT_FALSE(decodeJpeg(jpg.data(), 40, JpegQuality::Fast, b));
    std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x13, 0x37, 0x00, 0x00};
    EXPECT_FALSE(decodeJpeg(garbage.data(), garbage.size(), JpegQuality::Best, b));
    std::vector<uint8_t> scrambled = jpg;
    for (size_t i = scrambled.size() / 3; i < scrambled.size() / 3 + 64; ++i) scrambled[i] ^= 0x5A;
    Bitmap24 s;
    // Scrambled data either fails or decodes to a complete picture; never a crash.
    if (decodeJpeg(scrambled.data(), scrambled.size(), JpegQuality::Fast, s)) {
        EXPECT_EQ(s.width, 64);
    }
    EXPECT_FALSE(decodeJpeg(nullptr, 0, JpegQuality::Fast, b));
}

TEST(JpegDecode, AbsurdSizeIsRefusedBeforeDecoding) {
    auto jpg = twoColourJpeg();
    // Patch the frame header (SOF0) to claim 60000 x 60000 pixels.
    for (size_t i = 0; i + 9 < jpg.size(); ++i) {
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            jpg[i + 5] = 0xEA;
            jpg[i + 6] = 0x60;
            jpg[i + 7] = 0xEA;
            jpg[i + 8] = 0x60;
            break;
        }
    }
    Bitmap24 b;
    EXPECT_FALSE(decodeJpeg(jpg.data(), jpg.size(), JpegQuality::Fast, b));
}

TEST(ImageFiles, NamesAndFilesDecideWhatLoads) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, const std::vector<uint8_t>& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    };
    write("pic.bmp", bmp24(false).b);
    write("pic.JPEG", twoColourJpeg());
    write("noext", bmp24(false).b);
    write("jpeg_named.bmp", twoColourJpeg());
    write("empty.bmp", {});
    Bitmap24 b;
    EXPECT_TRUE(loadImageData(dir.filePath("pic.bmp"), JpegQuality::Fast, 0, 0, b));
    EXPECT_TRUE(loadImageData(dir.filePath("pic.JPEG"), JpegQuality::Fast, 0, 0, b));
    EXPECT_EQ(b.width, 16);
    EXPECT_TRUE(loadImageData(dir.filePath("pic.JPEG"), JpegQuality::Best, 10, 4, b));
    EXPECT_EQ(b.width, 10);
    EXPECT_EQ(b.height, 4);
    EXPECT_FALSE(loadImageData(dir.filePath("noext"), JpegQuality::Fast, 0, 0, b));
    EXPECT_FALSE(loadImageData(dir.filePath("jpeg_named.bmp"), JpegQuality::Fast, 0, 0, b));  // not a bitmap
    EXPECT_FALSE(loadImageData(dir.filePath("empty.bmp"), JpegQuality::Fast, 0, 0, b));
    EXPECT_FALSE(loadImageData(dir.filePath("missing.bmp"), JpegQuality::Fast, 0, 0, b));
    EXPECT_FALSE(loadImageData(dir.path() + "/", JpegQuality::Fast, 0, 0, b));
    EXPECT_TRUE(isJpegFileName("a\\b.c\\X.JpG"));
    EXPECT_FALSE(isJpegFileName("x.jpg.bmp"));
    EXPECT_FALSE(hasFileExtension("dir.d/name"));
    EXPECT_TRUE(hasFileExtension("dir\\name.b"));
    EXPECT_FALSE(hasFileExtension("name."));
}
