/*
 * Checks how firmware images are summed, read and matched, on images built in memory. makeImage()
 * fills an image with 0xFF, adds header, entries and a pattern, and stores the sum last; a test
 * then changes one thing and looks at what the reading functions return. Any later change to a
 * summed byte makes the stored sum wrong, which matters for the match but not for reading the
 * information block. The mouse test uses a bare 0xFF image instead, and the last test applies the
 * keyboard match to the carried image.
 */
#include "firmware/data/fw_data.h"
#include "firmware/image_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace vx::firmware;

namespace {

// An image with the keyboard header and the given entry bytes at 0x8008,
// its sum sealed.
std::unique_ptr<ImageBytes> makeImage(const std::string& entries,
                                      std::array<uint8_t, 4> header = kKeyboardInfoHeader) {
    auto img = std::make_unique<ImageBytes>();
    img->fill(0xFF);
    std::copy(header.begin(), header.end(), img->begin() + 0x8004);
    std::memcpy(img->data() + 0x8008, entries.data(), entries.size());
    // Gives the summed region some varied content: 0x9000 * 7 is 0x3F000, so the bytes run 0x00,
    // 0x07, 0x0E and so on.
    for (uint32_t a = 0x9000; a < 0x9100; ++a) (*img)[a] = uint8_t(a * 7);
    uint32_t sum = computedImageSum(*img);
    // The sum is stored low byte first, so 0x12345678 would lie as 78 56 34 12. It has to come
    // after the other writes, because it covers them.
    for (int i = 0; i < 4; ++i) (*img)[0x8000 + i] = uint8_t(sum >> (8 * i));
    return img;
}

const std::string kName = "Brisca(Fennic)-Halvard";
std::string entries(const std::string& name, const std::string& version) {
    // An entry is a type byte, its text and a zero; a zero in place of a type ends the list. The
    // type stands in a literal of its own because "\x01Brisca" would take the B as a further hex
    // digit of the escape.
    return std::string("\x01") + name + '\0' + "\x02" + version + '\0' + '\0';
}

TEST(Image, SumHoldsAndBreaks) {
    auto img = makeImage(entries(kName, "01.05"));
    EXPECT_TRUE(imageSumHolds(*img));
    (*img)[0xEFFF] ^= 1;                // last byte of the region counts
    EXPECT_FALSE(imageSumHolds(*img));
    (*img)[0xEFFF] ^= 1;
    (*img)[0xF000] ^= 1;                // first byte after it does not
    EXPECT_TRUE(imageSumHolds(*img));
}

TEST(Image, InfoBlockLinesAndVersion) {
    auto img = makeImage(entries(kName, "01.05"));
    auto lines = infoBlockLines(readInfoBlock(*img));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1. Descriptor: Brisca(Fennic)-Halvard");
    EXPECT_EQ(lines[1], "2. F/W Ver: 01.05");
    // The two parts of the text become the high and low byte: 01 and 05 give 0x0105.
    EXPECT_EQ(imageVersion(*img), 0x0105);
}

TEST(Image, ElevenFieldVariantLabels) {
    auto img = makeImage(std::string("\x01") + "MCU1" + '\0' + "\x0B" + "cal" + '\0' + "\x0C" + "x" + '\0',
                         kElevenFieldInfoHeader);
    auto lines = infoBlockLines(readInfoBlock(*img));
    // Type 12 is above the label count and ends the list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1. MCU: MCU1");
    EXPECT_EQ(lines[1], "11. 64 Calibration: cal");
    EXPECT_EQ(imageVersion(*img), 0xFFFF);   // second line is no version line
}

TEST(Image, NoVersionEntryGivesFFFF) {
    auto img = makeImage(std::string("\x01") + kName + '\0' + '\0');
    EXPECT_EQ(imageVersion(*img), 0xFFFF);
    // The entries are the same readable ones as elsewhere and just the header differs, so an
    // unknown header alone empties the block.
    auto unknownHeader = makeImage(entries(kName, "01.05"), {0x12, 0x34, 0x56, 0x78});
    EXPECT_TRUE(readInfoBlock(*unknownHeader).entries.empty());
    EXPECT_EQ(imageVersion(*unknownHeader), 0xFFFF);
}

TEST(Image, UnterminatedTextStopsAtBlockEnd) {
    auto img = makeImage("\x01");
    // Fills 0x8009 to 0x807F, 0x77 or 119 characters, without a closing zero. The sum is stale
    // after this, which readInfoBlock() does not mind.
    std::memset(img->data() + 0x8009, 'A', 0x8080 - 0x8009);
    (*img)[0x8080] = 'B';   // beyond the block: not part of the text
    auto block = readInfoBlock(*img);
    ASSERT_EQ(block.entries.size(), 1u);
    EXPECT_EQ(block.entries[0].text, std::string(0x8080 - 0x8009, 'A'));
}

struct ScanCase {
    const char* line;
    int expected;   // -1: no version
};

TEST(Image, ScanVersionLineTable) {
    // Both parts are read as hex digits, with or without 0x, so "a.b" gives 0x0A0B and "1.10"
    // gives 1 * 256 + 0x10 = 0x0110. Spaces may vary, but a missing digit group on either side of
    // the dot means no version.
    const ScanCase cases[] = {
        {"2. F/W Ver: 01.05", 0x0105}, {"2. F/W Ver: 1.10", 0x0110}, {"2. F/W Ver: 02.20", 0x0220},
        {"2. F/W Ver: FF.FF", 0xFFFF}, {"2. F/W Ver:01.05", 0x0105}, {"2.  F/W  Ver:   a.b", 0x0A0B},
        {"2. F/W Ver: 0x1.0x2", 0x0102}, {"2. F/W Ver: 12", -1}, {"2. F/W Ver: 1.", -1},
        {"2. F/W Ver: .5", -1}, {"2. F/W Ver: :1.05", -1}, {"1. Descriptor: x", -1}, {"", -1},
        {"2. F/W Ver: 123.4", 0x2304},   // 0x123 * 256 + 4 wraps at 16 bits
    };
    for (const auto& c : cases) {
        auto v = scanVersionLine(c.line);
        // The fallback 0xDEAD equals no expected value in the table, so a missing version fails
        // the comparison instead of passing by chance.
        if (c.expected < 0) EXPECT_FALSE(v.has_value()) << c.line;
        else EXPECT_EQ(v.value_or(0xDEAD), c.expected) << c.line;
    }
}

TEST(Image, VersionEntryText) {
    EXPECT_EQ(versionEntryText(0x0105), "01.05");
    EXPECT_EQ(versionEntryText(0x1234), "12.34");
    EXPECT_EQ(versionEntryText(0x0000), "00.00");
    EXPECT_EQ(versionEntryText(0x00A0), "00.:0");   // nibble + 0x30, as the block stores it
}

struct MatchCase {
    const char* name;
    std::string entries;
    std::array<uint8_t, 4> header;
    bool breakSum;
    bool matches;
};

TEST(Image, KeyboardImageMatchTable) {
    // Each failing row departs from the good one in one respect, so it shows that this condition
    // alone refuses the image. The swapped row carries both right texts: their order counts too.
    const MatchCase cases[] = {
        {"good", entries(kName, "01.05"), kKeyboardInfoHeader, false, true},
        {"other boot loader", entries("Brisca(Garrow)-Tessin", "01.05"), kKeyboardInfoHeader, false, false},
        {"name prefix only", entries("Brisca(Fennic)-Halvard2", "01.05"), kKeyboardInfoHeader, false, false},
        {"other version", entries(kName, "01.06"), kKeyboardInfoHeader, false, false},
        {"eleven-field header", entries(kName, "01.05"), kElevenFieldInfoHeader, false, false},
        {"broken sum", entries(kName, "01.05"), kKeyboardInfoHeader, true, false},
        {"entries swapped", std::string("\x02") + "01.05" + '\0' + "\x01" + kName + '\0', kKeyboardInfoHeader,
         false, false},
    };
    for (const auto& c : cases) {
        auto img = makeImage(c.entries, c.header);
        // 0xA000 lies in the summed region but outside the information block, so name and version
        // still read correctly and the sum alone decides.
        if (c.breakSum) (*img)[0xA000] ^= 0x40;
        EXPECT_EQ(keyboardImageMatches(*img, kName, 0x0105), c.matches) << c.name;
    }
}

// The program area runs from 0xC000 to 0xF7FF. Its first and last byte may hold data, while the
// neighbour on either side must stay 0xFF.
TEST(Image, MouseImageFits) {
    auto img = std::make_unique<ImageBytes>();
    img->fill(0xFF);
    (*img)[0xC000] = 0;
    (*img)[0xF7FF] = 0;
    EXPECT_TRUE(mouseImageFits(*img));
    (*img)[0xBFFF] = 0x12;   // data below the program area can never verify
    EXPECT_FALSE(mouseImageFits(*img));
    (*img)[0xBFFF] = 0xFF;
    (*img)[0xF800] = 0x12;
    EXPECT_FALSE(mouseImageFits(*img));
}

TEST(Image, GeneratedKeyboardImageIsValid) {
    ASSERT_EQ(vx::fwdata::kKeyboardCarriedImageSize, kCarriedImageSize);
    auto img = std::make_unique<ImageBytes>();
    img->fill(0xFF);
    // Reads the carried array up to offset 0xEFFF, which is why its size is asserted first. Bytes
    // outside 0x8000 to 0xEFFF stay 0xFF.
    std::memcpy(img->data() + 0x8000, vx::fwdata::kKeyboardCarriedImage + 0x8000, 0x7000);
    EXPECT_TRUE(keyboardImageMatches(*img, vx::fwdata::kKeyboardBootLoaderName, vx::fwdata::kKeyboardImageVersion));
    EXPECT_EQ(imageVersion(*img), vx::fwdata::kKeyboardImageVersion);
}

}  // namespace
