// The firmware images the programs carry, made at build time by
// tools/fwimage (never kept in the repository).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::fwdata {

// keyflash's raw image: addresses 0x0000..0xEFFF (only 0x8000.. is used).
extern const unsigned char kKeyboardCarriedImage[];
extern const size_t kKeyboardCarriedImageSize;
extern const uint16_t kKeyboardImageVersion;
extern const char kKeyboardBootLoaderName[];
// The same image as an Intel HEX file for the configurator, with its name.
extern const char kKeyboardHexFileName[];
extern const char kKeyboardHexText[];

// mouseflash's image as Intel HEX text, with the name of its file.
extern const uint16_t kMouseImageVersion;
extern const char kMouseHexFileName[];
extern const char kMouseHexText[];

}  // namespace vx::fwdata
