/*
 * Checks the Intel HEX reader, from single records up to whole files. Records are mostly built by
 * `rec`, which seals them, so that a case fails for the reason it names and not for its checksum.
 * The parser tests fill an image of their own, while the loadHexFirmware tests look at the shared
 * image and sum behind firmwareImage() and firmwareImageSum(). Mind the opposite results:
 * parseHexLines returns true on success, loadHexFirmware returns true on failure.
 */
#include "firmware/intel_hex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vx::firmware;

namespace {

// A record line with a correct checksum.
std::string rec(uint8_t type, uint16_t address, std::vector<uint8_t> data, int count = -1) {
    // A `count` of 0 or more replaces the real size in the record, which lets a case declare more
    // or fewer bytes than it carries. The checksum is taken over the declared count, so it stays
    // correct.
    std::vector<uint8_t> b{uint8_t(count < 0 ? data.size() : size_t(count)), uint8_t(address >> 8),
                           uint8_t(address), type};
    b.insert(b.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t x : b) sum = uint8_t(sum + x);
    // Makes all bytes of the record add up to zero modulo 256. For 04 00 00 00 01 02 03 04 the sum
    // is 0x0E, which gives 0xF2; a sum of 0 wraps back to 0.
    b.push_back(uint8_t(0x100 - sum));
    std::string s = ":";
    char buf[4];
    for (uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X", x);
        s += buf;
    }
    return s;
}

// One row of the table. `line` is the zero-based index of the offending line, or -1 when there is
// no error or the error belongs to the file as a whole. `name` becomes part of the test's name, so
// it must be unique and made of letters, digits and underscores.
struct HexCase {
    const char* name;
    std::vector<std::string> lines;
    bool ok;
    HexErrorKind kind;
    int line;
};

class HexCases : public ::testing::TestWithParam<HexCase> {};

const std::string kEnd = ":00000001FF";

// Each case's records, as a file ending in an end-of-file record.
TEST_P(HexCases, ParseResult) {
    const auto& c = GetParam();
    auto image = std::make_unique<ImageBytes>();
    uint16_t sum = 0x1234;
    HexError err;
    std::vector<std::string> lines = c.lines;
    // Added to each case so that none fails merely for lacking an end record.
    lines.push_back(kEnd);
    bool ok = parseHexLines(*image, lines, sum, 0xFF, &err);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(err.kind, c.kind);
    EXPECT_EQ(err.line, c.line);
}

// The 127 bytes are count, two address bytes, type, 122 data bytes and checksum. A whole record
// always has an odd length, so 257 is the next one after 255.
const std::string k255 = rec(0, 0x1000, std::vector<uint8_t>(122, 0x11));   // 1 + 2 * 127 = 255 chars
const std::string k257 = rec(0, 0x1000, std::vector<uint8_t>(123, 0x11));   // 257 chars

// Cases are built to break one rule at a time. ":00" adds up to zero and so passes the checksum,
// leaving only its length to fail. CountSmallerIsTaken also shows that the checksum covers the
// bytes beyond the count, since `rec` sums all of them.
INSTANTIATE_TEST_SUITE_P(
    Table, HexCases,
    ::testing::Values(
        HexCase{"F2Example", {":0400000001020304F2"}, true, HexErrorKind::None, -1},
        HexCase{"F3IsWrong", {":0400000001020304F3"}, false, HexErrorKind::Checksum, 0},
        HexCase{"LowerCaseDigits", {":04000000aabbccdd" "EE"}, true, HexErrorKind::None, -1},
        HexCase{"BlankLineFails", {rec(0, 0, {1}), "", rec(0, 1, {2})}, false, HexErrorKind::MissingColon, 1},
        HexCase{"NoColon", {rec(0, 0, {1}), "0400000001020304F2"}, false, HexErrorKind::MissingColon, 1},
        HexCase{"LoneColonIsNoData", {":"}, false, HexErrorKind::NoDataRecord, -1},
        HexCase{"EmptyDataRecordIsNoData", {rec(0, 0x10, {})}, false, HexErrorKind::NoDataRecord, -1},
        HexCase{"DoubleColon", {"::"}, false, HexErrorKind::BadDigit, 0},
        HexCase{"OddDigitCount", {":0400000001020304F"}, false, HexErrorKind::BadDigit, 0},
        HexCase{"NonHexDigit", {":04000000010G0304F2"}, false, HexErrorKind::BadDigit, 0},
        HexCase{"Type4Ignored", {rec(4, 0, {0x00, 0x01}), rec(0, 0x10, {7})}, true, HexErrorKind::None, -1},
        HexCase{"LinesAfterEofRead", {rec(1, 0, {}), "garbage"}, false, HexErrorKind::MissingColon, 1},
        HexCase{"Line255Chars", {k255}, true, HexErrorKind::None, -1},
        HexCase{"Line257Chars", {k257}, false, HexErrorKind::LineTooLong, 0},
        HexCase{"DataEndsAtFFFF", {rec(0, 0xFFFE, {1, 2})}, true, HexErrorKind::None, -1},
        HexCase{"DataPastFFFF", {rec(0, 0xFFFF, {1, 2})}, false, HexErrorKind::PastImageEnd, 0},
        HexCase{"CountLargerThanBytes", {rec(0, 0x100, {1, 2, 3}, 5)}, false, HexErrorKind::ShortRecord, 0},
        HexCase{"CountSmallerIsTaken", {rec(0, 0x100, {1, 2, 3}, 2)}, true, HexErrorKind::None, -1},
        HexCase{"HeaderOnly", {":00"}, false, HexErrorKind::ShortRecord, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hex, F2ExampleWritesBytesAndSum) {
    auto image = std::make_unique<ImageBytes>();
    uint16_t sum = 0;
    ASSERT_TRUE(parseHexLines(*image, {":0400000001020304F2", kEnd}, sum, 0xFF));
    EXPECT_EQ((*image)[0], 1);
    EXPECT_EQ((*image)[3], 4);
    // The first byte after the record keeps the fill value passed to the parser.
    EXPECT_EQ((*image)[4], 0xFF);
    // 65,532 bytes never written count 0xFF each.
    EXPECT_EQ(sum, uint16_t(65532u * 0xFF + 1 + 2 + 3 + 4));
}

TEST(Hex, ExtendedAddressDoesNotMoveData) {
    auto image = std::make_unique<ImageBytes>();
    uint16_t sum = 0;
    // Applied as an upper address half, 0x0002 would move the byte to 0x28000, outside the 64 KB
    // image; it must land at 0x8000.
    ASSERT_TRUE(parseHexLines(*image, {rec(4, 0, {0x00, 0x02}), rec(0, 0x8000, {0xAB}), kEnd}, sum, 0xFF));
    EXPECT_EQ((*image)[0x8000], 0xAB);
}

TEST(Hex, FillByteAndCountSmallerThanBytes) {
    auto image = std::make_unique<ImageBytes>();
    uint16_t sum = 0;
    ASSERT_TRUE(parseHexLines(*image, {rec(0, 0x20, {9, 8, 7}, 2), kEnd}, sum, 0x00));
    EXPECT_EQ((*image)[0x20], 9);
    EXPECT_EQ((*image)[0x21], 8);
    EXPECT_EQ((*image)[0x22], 0x00);   // the count is taken as written
    // With a fill of zero only the written bytes count: 9 + 8, without the 7 beyond the declared
    // count.
    EXPECT_EQ(sum, 17);
}

TEST(Hex, SplitLines) {
    const char text[] = "a\r\n\nb\r\nc";
    // The terminating zero of the literal is left out of the length, or it would become part of
    // the last line.
    auto lines = splitHexLines(text, sizeof text - 1);
    // Both CR LF and a bare LF end a line, an empty line is kept, and a last line without an
    // ending still counts.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "c"}));
    const char trailing[] = "a\n";
    // A single line feed at the end closes the line and does not open an empty one.
    EXPECT_EQ(splitHexLines(trailing, 2), (std::vector<std::string>{"a"}));
    // Two line feeds at the end leave one empty line, which fails a parse.
    const char blank[] = ":00000001FF\n\n";
    auto image = std::make_unique<ImageBytes>();
    uint16_t sum = 0;
    EXPECT_FALSE(parseHexText(*image, blank, sizeof blank - 1, sum, 0xFF));
}

struct NameCase {
    const char* name;
    bool readable;
};

// Only all-lower and all-upper endings are accepted, mixed case is not, and "fwhex" shows that no
// dot is required.
TEST(Hex, LoadHexFirmwareExtensions) {
    QTemporaryDir dir;
    const NameCase cases[] = {{"fw.hex", true}, {"fw.HEX", true}, {"fw.Hex", false}, {"fw.hEX", false},
                              {"fw.bin", false}, {"fwhex", true}};
    for (const auto& c : cases) {
        QString path = dir.filePath(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(":0400000001020304F2\r\n:00000001FF\r\n");
        f.close();
        HexError err;
        bool failed = loadHexFirmware(path.toStdString(), nullptr, &err);
        EXPECT_EQ(failed, !c.readable) << c.name;
        if (c.readable) {
            EXPECT_EQ(firmwareImage()[2], 3) << c.name;
        } else {
            // The contents are the same valid records in each file, so a refusal can only come
            // from the name.
            EXPECT_EQ(err.kind, HexErrorKind::FileName) << c.name;
        }
    }
    EXPECT_TRUE(loadHexFirmware(""));
    HexError err;
    EXPECT_TRUE(loadHexFirmware(dir.filePath("missing.hex").toStdString(), nullptr, &err));
    EXPECT_EQ(err.kind, HexErrorKind::FileRead);
}

TEST(Hex, LoadHexFirmwareFromLinesDoesNotReadTheFile) {
    std::vector<std::string> lines{rec(0, 0x8000, {0x5A}), rec(1, 0, {})};
    // The path does not exist, so success shows that the given lines were used in its place.
    ASSERT_FALSE(loadHexFirmware("/nonexistent/server.hex", &lines));
    EXPECT_EQ(firmwareImage()[0x8000], 0x5A);
    // One byte is written and 65,535 keep the 0xFF fill; cut to 16 bits the sum is 0xFF5B.
    EXPECT_EQ(firmwareImageSum(), uint16_t(65535u * 0xFF + 0x5A));
    // Reading goes on after the end record, so a blank line there still fails the load.
    lines.push_back("");
    EXPECT_TRUE(loadHexFirmware("/nonexistent/server.hex", &lines));
}

// A file is complete only with data and an end-of-file record: a file cut
// short, or one holding only the end record, is never an image of erased
// flash.
TEST(Hex, CompleteFilesOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        HexErrorKind kind;
    };
    // Unlike in the table above, no end record is added, so each case shows exactly what is
    // parsed.
    const Case cases[] = {
        {"Empty", {}, HexErrorKind::NoDataRecord},
        {"EndRecordOnly", {kEnd}, HexErrorKind::NoDataRecord},
        {"CutBeforeEnd", {rec(0, 0xC000, {1, 2}), rec(0, 0xC002, {3})}, HexErrorKind::NoEndRecord},
        {"Complete", {rec(0, 0xC000, {1, 2}), kEnd}, HexErrorKind::None},
    };
    for (const auto& c : cases) {
        auto image = std::make_unique<ImageBytes>();
        uint16_t sum = 0;
        HexError err;
        EXPECT_EQ(parseHexLines(*image, c.lines, sum, 0xFF, &err), c.kind == HexErrorKind::None) << c.name;
        EXPECT_EQ(err.kind, c.kind) << c.name;
    }
}

// Sizes and kinds of file are checked before anything is read: a huge file
// or a device node never reaches memory.
TEST(Hex, FilesAreReadBounded) {
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.hex");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(40 * 1024 * 1024));   // sparse: nothing is written
    }
    const QString limit = dir.filePath("limit.hex");
    {
        QFile f(limit);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused.
        ASSERT_TRUE(f.resize(qint64(kMaxHexFileSize) + 1));
    }
    // The .hex name gets the link past the name check, so the kind of file it leads to decides;
    // the folder below works the same way.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.hex")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.hex"));
    struct Case {
        QString path;
        HexErrorKind kind;
    };
    const Case cases[] = {
        {huge, HexErrorKind::FileTooLarge},
        {limit, HexErrorKind::FileTooLarge},
        {dir.filePath("zero.hex"), HexErrorKind::NotRegularFile},
        {dir.filePath("folder.hex"), HexErrorKind::NotRegularFile},
        {dir.filePath("missing.hex"), HexErrorKind::FileRead},
    };
    for (const auto& c : cases) {
        HexError err;
        EXPECT_TRUE(loadHexFirmware(c.path.toStdString(), nullptr, &err)) << c.path.toStdString();
        EXPECT_EQ(err.kind, c.kind) << c.path.toStdString();
        // Filled beforehand to show that a failed read empties the caller's buffer instead of
        // leaving old bytes in it.
        std::string bytes = "x";
        EXPECT_EQ(readBoundedFile(c.path.toStdString(), kMaxHexFileSize, bytes), c.kind);
        EXPECT_TRUE(bytes.empty());
    }
    // At the limit a file is read whole.
    {
        QFile f(limit);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Cuts off the single byte that made this file too large, which shows that the limit
        // itself is still allowed.
        ASSERT_TRUE(f.resize(qint64(kMaxHexFileSize)));
    }
    std::string bytes;
    EXPECT_EQ(readBoundedFile(limit.toStdString(), kMaxHexFileSize, bytes), HexErrorKind::None);
    EXPECT_EQ(bytes.size(), kMaxHexFileSize);
}

}  // namespace
