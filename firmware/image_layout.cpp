/*
 * Reads the information block of a keyboard image and decides whether an image is acceptable as
 * keyboard or mouse firmware. The header bytes pick the variant, the variant picks the label
 * table, and the size of that table limits which entry types readInfoBlock accepts, so
 * infoBlockLines can index it. imageVersion scans a finished line back into a number, while
 * keyboardImageMatches goes the other way: it builds the expected bytes and compares them. The
 * mouse checks use fixed addresses and no information block. The images are only read.
 */
#include "firmware/image_layout.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vx::firmware {

// The tables are static because callers get a reference. The label of entry type n sits at index n
// - 1, so the order of the strings matters.
const std::vector<std::string>& infoFieldLabels(InfoBlockVariant variant) {
    static const std::vector<std::string> none;
    static const std::vector<std::string> keyboard{"1. Descriptor: ", "2. F/W Ver: "};
    static const std::vector<std::string> eleven{
        "1. MCU: ", "2. F/W Ver: ", "3. Date: ", "4. TP Num: ", "5. Direction: ",
        "6. V-ADC/SYS/REP/VAL: ", "7. Panel Vendor: ", "8. Panel Channel: ",
        "9. Panel Sensitivity: ", "10. Width/Height: ", "11. 64 Calibration: "};
    switch (variant) {
    case InfoBlockVariant::Keyboard: return keyboard;
    case InfoBlockVariant::ElevenField: return eleven;
    case InfoBlockVariant::None: break;
    }
    // An unknown header gets the empty table, and readInfoBlock then stops at the first type byte.
    return none;
}

uint32_t storedImageSum(const ImageBytes& image) {
    const uint8_t* p = image.data() + kImageSumAddress;
    // Low byte first: the bytes 01 02 00 00 give 0x0201.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t computedImageSum(const ImageBytes& image) {
    uint32_t sum = 0;
    // Starts behind the stored word, so that word is not part of its own sum.
    for (uint32_t a = kInfoBlockAddress; a < kRegionEnd; ++a) sum += image[a];
    return sum;
}

bool imageSumHolds(const ImageBytes& image) {
    return storedImageSum(image) == computedImageSum(image);
}

static InfoBlockVariant variantOf(const ImageBytes& image) {
    const uint8_t* h = image.data() + kInfoBlockAddress;
    if (std::equal(kKeyboardInfoHeader.begin(), kKeyboardInfoHeader.end(), h))
        return InfoBlockVariant::Keyboard;
    if (std::equal(kElevenFieldInfoHeader.begin(), kElevenFieldInfoHeader.end(), h))
        return InfoBlockVariant::ElevenField;
    return InfoBlockVariant::None;
}

InfoBlock readInfoBlock(const ImageBytes& image) {
    InfoBlock block;
    block.variant = variantOf(image);
    int labels = int(infoFieldLabels(block.variant).size());
    uint32_t a = kInfoEntriesAddress;
    while (a < kInfoBlockEnd) {
        int type = image[a++];
        // 0xFF is erased flash. A type above the label count must end the reading too, or
        // infoBlockLines would index past its table: type 3 stops a Keyboard block, which has two
        // labels.
        if (type == 0 || type == 0xFF || type > labels) break;
        InfoEntry e;
        e.type = type;
        while (a < kInfoBlockEnd && image[a] != 0) e.text.push_back(char(image[a++]));
        // After a text that ran to the block end this leaves the address one past the end, which
        // the `<` of the outer loop still handles.
        ++a;  // the NUL
        block.entries.push_back(std::move(e));
    }
    return block;
}

std::vector<std::string> infoBlockLines(const InfoBlock& block) {
    const auto& labels = infoFieldLabels(block.variant);
    std::vector<std::string> lines;
    // Types count from 1, the table from 0. The index is not checked, so the block has to come
    // from readInfoBlock or keep its type limit.
    for (const auto& e : block.entries) lines.push_back(labels[size_t(e.type - 1)] + e.text);
    return lines;
}

std::string versionEntryText(uint16_t version) {
    // Position 2 is left as the dot.
    std::string s(5, '.');
    // A nibble above 9 does not become a letter: 0x1A05 gives "1:.05". scanVersionLine cannot read
    // such a text back, as ':' is no hexadecimal digit.
    s[0] = char(0x30 + (version >> 12 & 0xF));
    s[1] = char(0x30 + (version >> 8 & 0xF));
    s[3] = char(0x30 + (version >> 4 & 0xF));
    s[4] = char(0x30 + (version & 0xF));
    return s;
}

namespace {

// One "%x" conversion: leading white space, an optional sign, an optional
// 0x prefix, then at least one hexadecimal digit. Wraps like an unsigned int.
bool scanHex(const std::string& s, size_t& pos, uint32_t& value) {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
    bool negative = false;
    // Either sign is consumed, but only '-' is remembered.
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
    auto isHex = [&](size_t i) { return i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])); };
    if (pos + 1 < s.size() && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X') && isHex(pos + 2))
        pos += 2;
    if (!isHex(pos)) return false;
    uint32_t v = 0;
    while (isHex(pos)) {
        char c = s[pos++];
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        v = v * 16 + uint32_t(d);
    }
    // Negation wraps: "-1" gives 0xFFFFFFFF.
    value = negative ? uint32_t(0) - v : v;
    return true;
}

}  // namespace

std::optional<uint16_t> scanVersionLine(const std::string& line) {
    static const char kPrefix[] = "2. F/W Ver: ";
    size_t pos = 0;
    // Literal characters match themselves; a blank in the format matches
    // any run of white space, none included.
    for (const char* f = kPrefix; *f; ++f) {
        // Lets "2.F/W Ver:01.05" match as well, since a blank may stand for nothing.
        if (*f == ' ') {
            while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
            continue;
        }
        if (pos >= line.size() || line[pos] != *f) return std::nullopt;
        ++pos;
    }
    uint32_t first = 0, second = 0;
    if (!scanHex(line, pos, first)) return std::nullopt;
    if (pos >= line.size() || line[pos] != '.') return std::nullopt;
    ++pos;
    if (!scanHex(line, pos, second)) return std::nullopt;
    // "01.05" gives 0x0105. A second number above 0xFF carries into the high byte: "1.1FF" is 256
    // + 511 = 0x02FF. Text after the second number is ignored.
    return uint16_t((first * 256 + second) & 0xFFFF);
}

uint16_t imageVersion(const ImageBytes& image) {
    auto lines = infoBlockLines(readInfoBlock(image));
    // The line is chosen by position, not by type. If the second entry has another type, its label
    // fails the prefix scan and the result is 0xFFFF too.
    if (lines.size() < 2) return 0xFFFF;
    return scanVersionLine(lines[1]).value_or(0xFFFF);
}

bool keyboardImageMatches(const ImageBytes& image, const std::string& bootloaderName,
                          uint16_t version) {
    if (!std::equal(kKeyboardInfoHeader.begin(), kKeyboardInfoHeader.end(),
                    image.begin() + kInfoBlockAddress))
        return false;
    // Name "AB" with version 0x0105 expects 01 'A' 'B' 00 02 "01.05" 00, 11 bytes in all. The NUL
    // after the name keeps a longer name with the same beginning from matching.
    std::string expected;
    expected.push_back('\x01');
    expected += bootloaderName;
    expected.push_back('\0');
    expected.push_back('\x02');
    expected += versionEntryText(version);
    expected.push_back('\0');
    // A long name must not make memcmp read past the image.
    if (kInfoEntriesAddress + expected.size() > kImageSize) return false;
    if (std::memcmp(image.data() + kInfoEntriesAddress, expected.data(), expected.size()) != 0)
        return false;
    return imageSumHolds(image);
}

bool mouseImageFits(const ImageBytes& image) {
    for (uint32_t a = 0; a < kImageSize; ++a) {
        // Both ends belong to the program area.
        if (a >= kMouseProgramStart && a <= kMouseProgramLast) continue;
        if (image[a] != 0xFF) return false;
    }
    return true;
}

}  // namespace vx::firmware

namespace vx::firmware {

MouseImageFault checkMouseImage(const ImageBytes& image) {
    // The order decides which fault is reported when several apply.
    if (!mouseImageFits(image)) return MouseImageFault::OutsideProgramArea;
    if (image[kMouseProgramStart] == 0xFF && image[kMouseProgramStart + 1] == 0xFF) return MouseImageFault::NoEntry;
    const uint16_t version = uint16_t(image[kMouseTrailerVersion] | image[kMouseTrailerVersion + 1] << 8);
    if (version == 0xFFFF) return MouseImageFault::NoVersion;
    uint32_t sum = 0;
    // Ends before the stored sum but takes in the version word, so changing the version changes
    // the sum.
    for (uint32_t a = kMouseProgramStart; a < kMouseTrailerSum; ++a) sum += image[a];
    const uint16_t stored = uint16_t(image[kMouseTrailerSum] | image[kMouseTrailerSum + 1] << 8);
    // Only the low 16 bits count: a sum of 0x12345 must be stored as 0x2345.
    if (stored != uint16_t(sum)) return MouseImageFault::TrailerSum;
    return MouseImageFault::None;
}

// The addresses in these texts are written out and do not follow the constants when those change.
const char* mouseImageFaultText(MouseImageFault fault) {
    switch (fault) {
    case MouseImageFault::None: return "a mouse application";
    case MouseImageFault::OutsideProgramArea: return "image has data outside the mouse program area";
    case MouseImageFault::NoEntry: return "image has no program at the mouse's entry address 0xC000";
    case MouseImageFault::NoVersion: return "image has no application version at 0xF7FC";
    case MouseImageFault::TrailerSum: return "image's application sum at 0xF7FE does not hold (incomplete or not a mouse image)";
    }
    return "unknown";
}

}  // namespace vx::firmware
