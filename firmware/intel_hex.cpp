/*
 * Loads Intel HEX firmware into one program-wide image and its sum. loadHexFirmware checks the
 * name, then takes the caller's lines or has readBoundedFile fetch the text and splitHexLines cut
 * it; parseHexLines feeds each line to applyHexRecord and finally asks HexCompleteness for its
 * verdict. Records go straight into the shared image, so a failed parse leaves it changed while
 * the sum keeps its earlier value: check the result before using either. The parse functions
 * return true on success, loadHexFirmware returns true on failure.
 */
#include "firmware/intel_hex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

namespace vx::firmware {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

const char* hexErrorText(HexErrorKind kind) {
    switch (kind) {
    case HexErrorKind::None: return "no error";
    case HexErrorKind::MissingColon: return "line does not start with ':'";
    case HexErrorKind::BadDigit: return "not a hexadecimal digit pair";
    case HexErrorKind::Checksum: return "bad record checksum";
    case HexErrorKind::LineTooLong: return "line longer than 255 characters";
    case HexErrorKind::ShortRecord: return "record shorter than its byte count";
    case HexErrorKind::PastImageEnd: return "data past address 0xFFFF";
    case HexErrorKind::FileName: return "file name does not end in hex or HEX";
    case HexErrorKind::FileRead: return "file cannot be read";
    case HexErrorKind::NoEndRecord: return "no end-of-file record (the file is cut short)";
    case HexErrorKind::NoDataRecord: return "no data record";
    case HexErrorKind::FileTooLarge: return "file larger than 1 MiB";
    case HexErrorKind::NotRegularFile: return "not a regular file";
    }
    return "unknown error";
}

std::vector<std::string> splitHexLines(const char* text, size_t len) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < len; ++i) {
        char c = text[i];
        // Dropped wherever it stands, so CR LF and LF files give the same lines.
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(cur));
            // A moved-from string has no specified content, so it is emptied before reuse.
            cur.clear();
            continue;
        }
        cur.push_back(c);
    }
    // "a\nb" and "a\nb\n" both give two lines. A blank line in the text stays an empty entry,
    // which applyHexRecord rejects as MissingColon.
    if (!cur.empty()) lines.push_back(std::move(cur));
    return lines;
}

uint16_t imageSum16(const ImageBytes& image) {
    // The type of the start value is the type of the running sum; 65536 bytes of 0xFF add up to
    // 16711680, which fits in 32 bits.
    uint32_t sum = std::accumulate(image.begin(), image.end(), uint32_t{0});
    return uint16_t(sum & 0xFFFF);
}

HexErrorKind applyHexRecord(ImageBytes& image, const std::string& line, HexRecordInfo* info) {
    if (info) *info = {};
    if (line.empty() || line[0] != ':') return HexErrorKind::MissingColon;
    // Has to come before the pairs are stored: 255 characters give at most 127 bytes, which the
    // 128-byte buffer holds.
    if (line.size() > kMaxHexLineLength) return HexErrorKind::LineTooLong;

    // Pairs from position 1 while the position is before the end: an odd
    // digit count fails on its last, incomplete pair.
    uint8_t bytes[kMaxHexLineLength / 2 + 1];
    size_t k = 0;
    for (size_t pos = 1; pos < line.size(); pos += 2) {
        int hi = hexDigit(line[pos]);
        int lo = pos + 1 < line.size() ? hexDigit(line[pos + 1]) : -1;
        if (hi < 0 || lo < 0) return HexErrorKind::BadDigit;
        bytes[k++] = uint8_t(hi << 4 | lo);
    }

    // The checksum byte is included, so a good record adds up to 0: for ":00000001FF" it is 0x01 +
    // 0xFF = 0x100, which wraps to 0.
    uint8_t sum = 0;
    for (size_t i = 0; i < k; ++i) sum = uint8_t(sum + bytes[i]);
    if (sum != 0) return HexErrorKind::Checksum;
    if (k == 0) return HexErrorKind::None;  // a lone ':' changes nothing

    // Count, two address bytes, type, data and checksum must all be there.
    size_t count = bytes[0];
    // ":0100000005FA" has count 1 and needs 6 bytes. Bytes beyond the count are accepted; they
    // enter the checksum but are not copied.
    if (k < 5 || count + 5 > k) return HexErrorKind::ShortRecord;
    if (info) *info = {int(bytes[3]), count};
    if (bytes[3] != kHexDataRecord) return HexErrorKind::None;  // only data records are used

    size_t address = size_t(bytes[1]) << 8 | bytes[2];
    // Checked before the copy, as the image has no room beyond 0xFFFF: 16 bytes at 0xFFF0 just
    // fit, 17 do not.
    if (address + count > kImageSize) return HexErrorKind::PastImageEnd;
    // Where records overlap, the later one wins.
    std::copy(bytes + 4, bytes + 4 + count, image.begin() + address);
    return HexErrorKind::None;
}

bool parseHexLines(ImageBytes& image, const std::vector<std::string>& lines,
                   uint16_t& sum, uint8_t fill, HexError* error) {
    // Addresses that no record covers keep this value, and it counts in the sum.
    image.fill(fill);
    if (error) *error = {};
    HexCompleteness complete;
    for (size_t i = 0; i < lines.size(); ++i) {
        HexRecordInfo record;
        HexErrorKind kind = applyHexRecord(image, lines[i], &record);
        if (kind != HexErrorKind::None) {
            if (error) *error = {kind, int(i)};
            return false;
        }
        complete.add(record);
    }
    // Reached only when each line was accepted. Missing data is reported ahead of a missing end
    // record.
    if (HexErrorKind kind = complete.verdict(); kind != HexErrorKind::None) {
        if (error) *error = {kind, -1};
        return false;
    }
    sum = imageSum16(image);
    return true;
}

bool parseHexText(ImageBytes& image, const char* text, size_t len,
                  uint16_t& sum, uint8_t fill, HexError* error) {
    return parseHexLines(image, splitHexLines(text, len), sum, fill, error);
}

namespace {
ImageBytes g_image;
uint16_t g_imageSum = 0;
}  // namespace

ImageBytes& firmwareImage() { return g_image; }
uint16_t firmwareImageSum() { return g_imageSum; }

bool hasHexExtension(const std::string& fileName) {
    // Keeps substr from starting before the beginning of a short name. No dot is required, so
    // "myhex" passes.
    if (fileName.size() < 3) return false;
    std::string tail = fileName.substr(fileName.size() - 3);
    return tail == "hex" || tail == "HEX";
}

bool loadHexFirmware(const std::string& fileName, const std::vector<std::string>* lines,
                     HexError* error) {
    if (error) *error = {};
    if (fileName.empty() || !hasHexExtension(fileName)) {
        if (error) error->kind = HexErrorKind::FileName;
        return true;
    }
    // The negation turns the parser's success into this function's failure flag.
    if (lines) return !parseHexLines(g_image, *lines, g_imageSum, 0xFF, error);

    std::string text;
    if (HexErrorKind kind = readBoundedFile(fileName, kMaxHexFileSize, text); kind != HexErrorKind::None) {
        if (error) error->kind = kind;
        return true;
    }
    return !parseHexText(g_image, text.data(), text.size(), g_imageSum, 0xFF, error);
}

HexErrorKind readBoundedFile(const std::string& path, size_t limit, std::string& bytes) {
    bytes.clear();
    // Non-blocking, so that opening a pipe does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return HexErrorKind::FileRead;
    struct stat st {};
    HexErrorKind result = HexErrorKind::None;
    // Asks the open descriptor rather than the path, so type and size belong to the very file that
    // is read.
    if (::fstat(fd, &st) != 0) result = HexErrorKind::FileRead;
    else if (!S_ISREG(st.st_mode)) result = HexErrorKind::NotRegularFile;
    else if (st.st_size < 0 || uint64_t(st.st_size) > limit) result = HexErrorKind::FileTooLarge;
    if (result == HexErrorKind::None) {
        // The spare byte lets read report the end of an unchanged file without growing the buffer
        // first.
        bytes.resize(size_t(st.st_size) + 1);
        size_t got = 0;
        for (;;) {
            if (got == bytes.size()) {
                // A buffer larger than the limit that is full means limit + 1 bytes have arrived.
                // With limit 100 and a 60-byte file that grows, the buffer goes from 61 to 101 and
                // is refused once filled.
                if (bytes.size() > limit) { result = HexErrorKind::FileTooLarge; break; }
                bytes.resize(std::min(limit + 1, bytes.size() * 2));
            }
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            // A signal interrupted the call before any data came; try again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) { result = HexErrorKind::FileRead; break; }
            if (n == 0) break;
            got += size_t(n);
        }
        // Cuts off the unused tail, or drops what was read before a failure.
        bytes.resize(result == HexErrorKind::None ? got : 0);
    }
    ::close(fd);
    return result;
}

}  // namespace vx::firmware
