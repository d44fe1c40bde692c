// Any bytes as Intel HEX text, through both readers: the configurator's and
// the mouse updater's. They must stay inside the 64 KiB image and agree.
// The first input byte chooses whether record checksums are fixed first.
#include "firmware/image_layout.h"
#include "firmware/intel_hex.h"
#include "mouseflash/mouse_hex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// With the first byte odd, every line that is a colon and hexadecimal
// digit pairs gets its record checksum fixed, so the input reaches the
// record handling behind the checksum test.
std::string fixRecordSums(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t last = end > start && text[end - 1] == '\r' ? end - 1 : end;
        const size_t len = last - start;
        if (len >= 3 && text[start] == ':' && (len - 1) % 2 == 0) {
            uint8_t sum = 0;
            bool ok = true;
            for (size_t i = start + 1; i + 2 < last; i += 2) {
                const int hi = digit(text[i]), lo = digit(text[i + 1]);
                if (hi < 0 || lo < 0) { ok = false; break; }
                sum = uint8_t(sum + (hi << 4 | lo));
            }
            if (ok) {
                static const char kDigits[] = "0123456789ABCDEF";
                const uint8_t check = uint8_t(0x100 - sum);
                text[last - 2] = kDigits[check >> 4];
                text[last - 1] = kDigits[check & 0xF];
            }
        }
        start = end + 1;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* rawData, size_t rawSize) {
    using namespace vx::firmware;
    if (rawSize < 1) return 0;
    const std::string input = (rawData[0] & 1) ? fixRecordSums(rawData + 1, rawSize - 1)
                                               : std::string(reinterpret_cast<const char*>(rawData) + 1, rawSize - 1);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(input.data());
    const size_t size = input.size();
    static auto image = std::make_unique<ImageBytes>();
    static auto mouse = std::make_unique<ImageBytes>();
    uint16_t sum = 0;
    HexError err;
    const bool ok = parseHexText(*image, reinterpret_cast<const char*>(data), size, sum, 0xFF, &err);
    if (ok && sum != imageSum16(*image)) __builtin_trap();
    // A failure names its kind; only the completeness of the whole file has
    // no line.
    if (!ok && err.kind == HexErrorKind::None) __builtin_trap();
    if (!ok && err.line < 0 && err.kind != HexErrorKind::NoEndRecord && err.kind != HexErrorKind::NoDataRecord)
        __builtin_trap();

    // The same records give the same image in the mouse updater's reader.
    auto r = vx::mouseflash::parseMouseHex(*mouse, std::string(reinterpret_cast<const char*>(data), size));
    if (r.ok != ok) __builtin_trap();
    if (ok && (r.checksum != sum || *mouse != *image)) __builtin_trap();

    // Whatever the image holds, reading its information block and judging
    // it as a mouse application stay in bounds.
    if (ok) {
        (void)checkMouseImage(*image);
        (void)imageVersion(*image);
        (void)infoBlockLines(readInfoBlock(*image));
        (void)imageSumHolds(*image);
    }
    return 0;
}
