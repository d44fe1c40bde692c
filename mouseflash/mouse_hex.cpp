/*
 * Reads Intel HEX text line by line into a flat image, turns the first bad line into a log
 * message, and sums the image only when each line and the final completeness check have passed.
 */
#include "mouseflash/mouse_hex.h"

#include <cstdio>

namespace vx::mouseflash {

using namespace vx::firmware;

std::string hex4(uint16_t value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(value));
    return buf;
}

MouseHexResult parseMouseHex(ImageBytes& image, const std::string& text) {
    MouseHexResult result;
    // The fill comes before any record, so bytes that no data record covers stay 0xFF and count as
    // such in the checksum.
    image.fill(0xFF);
    auto lines = splitHexLines(text.data(), text.size());
    HexCompleteness complete;
    for (size_t i = 0; i < lines.size(); ++i) {
        HexRecordInfo record;
        HexErrorKind kind = applyHexRecord(image, lines[i], &record);
        complete.add(record);
        const char* what = nullptr;
        switch (kind) {
        case HexErrorKind::None: continue;
        case HexErrorKind::MissingColon: what = "Missing record mark "; break;
        case HexErrorKind::BadDigit: what = "HexStrToByte error "; break;
        case HexErrorKind::Checksum: what = "Checksum error "; break;
        default: what = "Record error "; break;
        }
        // `what` ends in a space and i counts from 0, so a bad digit in the first line gives
        // "HexStrToByte error 0".
        result.error = what + std::to_string(i);
        return result;
    }
    switch (complete.verdict()) {
    case HexErrorKind::None: break;
    case HexErrorKind::NoDataRecord: result.error = "No data record"; return result;
    default: result.error = "Missing end record (file cut short)"; return result;
    }
    result.ok = true;
    result.checksum = imageSum16(image);
    return result;
}

}  // namespace vx::mouseflash
