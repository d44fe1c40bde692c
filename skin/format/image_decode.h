// Decoders of the picture files a skin names: Windows bitmaps (every common
// variant: 1, 4, 8, 16, 24 and 32 bits, palettes, bit fields, RLE, top-down)
// and JPEG through libjpeg. Everything becomes a 24-bit Bitmap24.
//
// A file that cannot be decoded completely — truncated, corrupt, an unknown
// variant, a declared size beyond ImageLimits — gives false and an empty
// bitmap; nothing is half-decoded and nothing is written to the console.
#pragma once

#include "skin/format/bitmap24.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace vx::skin {

enum class JpegQuality {
    Fast,  // skin sheets: fastest integer DCT, no fancy up-sampling
    Best,  // pictures: accurate DCT and fancy up-sampling
};

bool decodeBmp(const uint8_t* data, size_t size, Bitmap24& out, const ImageLimits& limits = {});
bool decodeJpeg(const uint8_t* data, size_t size, JpegQuality quality, Bitmap24& out,
                const ImageLimits& limits = {});

// The file name ends in ".jpg" or ".jpeg" (any case).
bool isJpegFileName(const QString& path);
// The file name (after the last '/' or '\') has an extension.
bool hasFileExtension(const QString& path);

// Loads a picture file: JPEG by its extension, everything else as a bitmap.
// False for a missing file, a name without extension, a file that does not
// decode or decodes to nothing. With maxWidth/maxHeight > 0 the picture is cut
// to that size. Backslashes in the path are taken as folder separators.
bool loadImageData(const QString& path, JpegQuality quality, int maxWidth, int maxHeight,
                   Bitmap24& out, const ImageLimits& limits = {});

// Largest file the loader reads at all.
inline constexpr int64_t kMaxImageFileBytes = int64_t(256) * 1024 * 1024;

}  // namespace vx::skin
