// Intel HEX reader: turns HEX text into the 64 KiB memory image that the
// keyboard download and the image checks work on, and its 16-bit byte sum.
//
// Only data records (type 0) are used; every other record type is read,
// checksum-checked and ignored, so addresses are always the 16-bit load
// address of the record. Lines after an end-of-file record are still read.
// Input the reader cannot represent is rejected instead of clipped: lines
// longer than 255 characters, records whose data would run past 0xFFFF, and
// records whose byte count is larger than the bytes present on the line.
// A file is complete only with an end-of-file record and at least one data
// record that carries data: a file cut short (or holding nothing) is never
// taken for an image of erased flash.
//
// Files are read with a size limit far above any image (a full 64 KiB image
// as HEX text is about 180 KB) and only when they are regular files, so a
// huge file or a device node is refused before anything is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::firmware {

constexpr size_t kImageSize = 0x10000;
constexpr size_t kMaxHexLineLength = 255;

using ImageBytes = std::array<uint8_t, kImageSize>;

// Why a parse failed. `line` counts from 0.
enum class HexErrorKind {
    None,
    MissingColon,     // the line does not start with ':' (an empty line included)
    BadDigit,         // a character pair that is not two hexadecimal digits
    Checksum,         // the record's bytes do not add up to 0 modulo 256
    LineTooLong,      // more than kMaxHexLineLength characters
    ShortRecord,      // fewer bytes than the header and the byte count need
    PastImageEnd,     // data would run past address 0xFFFF
    FileName,         // the name does not end in "hex" or "HEX"
    FileRead,         // the file could not be opened or read
    NoEndRecord,      // no end-of-file record (type 1): the file was cut short
    NoDataRecord,     // no data record with data: nothing to program
    FileTooLarge,     // larger than kMaxHexFileSize
    NotRegularFile,   // a folder, device node, pipe or socket
};

// The largest firmware file read, in bytes.
constexpr size_t kMaxHexFileSize = 1024 * 1024;

// The record type and byte count of a line that applyHexRecord accepted;
// type -1 for a lone ':'.
struct HexRecordInfo {
    int type = -1;
    size_t count = 0;
};
constexpr int kHexDataRecord = 0;
constexpr int kHexEndRecord = 1;

struct HexError {
    HexErrorKind kind = HexErrorKind::None;
    int line = -1;
};

// A short English description of the error kind ("bad checksum", ...).
const char* hexErrorText(HexErrorKind kind);

// Splits text into lines: carriage returns are dropped, a line feed ends a
// line (added even when empty), a non-empty unfinished last line counts.
std::vector<std::string> splitHexLines(const char* text, size_t len);

// Checks one line and, for a data record, copies its data into `image`.
// Used by every HEX reader of the suite, which differ only in how they
// report errors.
HexErrorKind applyHexRecord(ImageBytes& image, const std::string& line, HexRecordInfo* info = nullptr);

// Follows the records of one file: whether it has been seen to hold an
// end-of-file record and a data record with data.
struct HexCompleteness {
    bool sawEnd = false;
    bool sawData = false;
    void add(const HexRecordInfo& r) {
        sawEnd = sawEnd || r.type == kHexEndRecord;
        sawData = sawData || (r.type == kHexDataRecord && r.count > 0);
    }
    // None when complete, else NoDataRecord or NoEndRecord.
    HexErrorKind verdict() const {
        if (!sawData) return HexErrorKind::NoDataRecord;
        if (!sawEnd) return HexErrorKind::NoEndRecord;
        return HexErrorKind::None;
    }
};

// Reads a whole file of at most `limit` bytes into `bytes`: the file must be
// a regular file (links are followed) whose size is checked before reading,
// and no more than `limit` + 1 bytes are ever read (a file that grows while
// it is read is refused too). None, FileRead, FileTooLarge or
// NotRegularFile.
HexErrorKind readBoundedFile(const std::string& path, size_t limit, std::string& bytes);

// The 16-bit sum of all bytes of an image, wrapping at 16 bits.
uint16_t imageSum16(const ImageBytes& image);

// Fills `image` with `fill`, then applies the data records of `lines` in
// order, stopping at the first error; then the lines must have held an
// end-of-file record and a data record (errors with line -1). On success
// `sum` is the 16-bit sum of the whole image. On failure the image is
// partly written.
bool parseHexLines(ImageBytes& image, const std::vector<std::string>& lines,
                   uint16_t& sum, uint8_t fill, HexError* error = nullptr);
// SplitHexLines, then ParseHexLines.
bool parseHexText(ImageBytes& image, const char* text, size_t len,
                  uint16_t& sum, uint8_t fill, HexError* error = nullptr);

// The program-wide image of the last parse done by LoadHexFirmware and its
// sum; both stay valid until the next parse.
ImageBytes& firmwareImage();
uint16_t firmwareImageSum();

// Reads a firmware file into FirmwareImage (fill 0xFF). With `lines` given
// (a file downloaded by the online update) those lines are parsed and the
// file is not read. Returns true when it FAILED: empty name, a name whose
// last three characters are neither "hex" nor "HEX", an unreadable,
// oversized or irregular file (see readBoundedFile), or a parse error.
bool loadHexFirmware(const std::string& fileName,
                     const std::vector<std::string>* lines = nullptr,
                     HexError* error = nullptr);

// True when the last three characters of `fileName` are exactly "hex" or
// "HEX" (other mixes of case do not count).
bool hasHexExtension(const std::string& fileName);

}  // namespace vx::firmware
