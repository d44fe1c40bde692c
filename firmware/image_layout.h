// Layout of a keyboard firmware image and the checks a file must pass:
// the 32-bit sum at 0x8000 over 0x8004..0xEFFF, and the information block
// at 0x8004 (header, then entries of a type byte and a NUL-terminated text:
// entry 1 the boot-loader name, entry 2 the version as "VV.VV").
#pragma once

#include "firmware/boot_constants.h"
#include "firmware/intel_hex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::firmware {

enum class InfoBlockVariant { None, Keyboard, ElevenField };

struct InfoEntry {
    int type = 0;          // 1 .. number of labels of the variant
    std::string text;
};

struct InfoBlock {
    InfoBlockVariant variant = InfoBlockVariant::None;
    std::vector<InfoEntry> entries;
};

// Field labels of each variant ("1. Descriptor: ", "2. F/W Ver: ", ...).
const std::vector<std::string>& infoFieldLabels(InfoBlockVariant variant);

// The 32-bit word stored at 0x8000 and the sum of the bytes 0x8004..0xEFFF.
uint32_t storedImageSum(const ImageBytes& image);
uint32_t computedImageSum(const ImageBytes& image);
// The image sum holds: the stored word equals the computed sum.
bool imageSumHolds(const ImageBytes& image);

// Reads the entries of the information block (image addresses 0x8008 ..
// 0x807F). An image whose header is neither variant has no entries. A text
// that runs to the end of the block without a NUL ends there.
InfoBlock readInfoBlock(const ImageBytes& image);
// The entries as they are shown: label + text, one line each.
std::vector<std::string> infoBlockLines(const InfoBlock& block);

// The version entry text of a 16-bit version: each nibble plus 0x30,
// "VV.VV" (0x0105 gives "01.05").
std::string versionEntryText(uint16_t version);

// Scans a line the way "2. F/W Ver: %x.%x" does: the prefix must match
// exactly, then two hexadecimal numbers separated by '.'. The result is
// first * 256 + second (16 bits); none when fewer than two numbers convert.
std::optional<uint16_t> scanVersionLine(const std::string& line);

// The version of an image as keyflash reads it: the second line of the
// information block scanned as above; 0xFFFF when that gives nothing.
uint16_t imageVersion(const ImageBytes& image);

// The image match of a keyboard firmware file: header 0x80 0x19 0x19 0x80,
// entry type 1 equal to `bootloaderName` (with its NUL), entry type 2 right
// after it equal to VersionEntryText(version) (with its NUL), and the image
// sum.
bool keyboardImageMatches(const ImageBytes& image, const std::string& bootloaderName,
                          uint16_t version);

// A mouse image can be verified only when all its data lies in the program
// area the boot device reads back: every byte outside 0xC000..0xF7FF is
// the fill byte 0xFF.
bool mouseImageFits(const ImageBytes& image);

// Whether an image is an R17 mouse application, the way its boot code
// judges one. The mouse has no information block; what identifies its
// image is:
// - the address range: all data inside the program area 0xC000..0xF7FF;
// - the entry: the boot code starts the application at 0xC000, so its
//   first two bytes are programmed (not both erased 0xFF);
// - the application trailer: the version word at 0xF7FC is set (not
//   0xFFFF) and the word at 0xF7FE holds the 16-bit sum of 0xC000..0xF7FD
//   (both low byte first). The boot code starts only an application whose
//   trailer holds, so an image without it could never run.
// A keyboard image fails the range, a file cut short fails the trailer.
enum class MouseImageFault { None, OutsideProgramArea, NoEntry, NoVersion, TrailerSum };
MouseImageFault checkMouseImage(const ImageBytes& image);
const char* mouseImageFaultText(MouseImageFault fault);
constexpr uint32_t kMouseTrailerVersion = 0xF7FC;
constexpr uint32_t kMouseTrailerSum = 0xF7FE;

}  // namespace vx::firmware
