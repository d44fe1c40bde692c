// The mouse updater's reading of an Intel HEX image: the same records as
// the keyboard reader (fill 0xFF, data records at their 16-bit address,
// other types skipped) with its own log line for the first bad line.
#pragma once

#include "firmware/intel_hex.h"

#include <functional>
#include <string>

namespace vx::mouseflash {

struct MouseHexResult {
    bool ok = false;
    uint16_t checksum = 0;          // 16-bit sum of the whole image
    std::string error;              // e.g. "Checksum error 3"; empty on success
};

// Parses `text` into `image`. On failure `error` holds the log line:
// "Missing record mark N", "HexStrToByte error N", "Checksum error N", or
// "Record error N" for a record that is too long, shorter than its count
// or runs past 0xFFFF; N counts lines from 0. A file without a data record
// gives "No data record", one without an end-of-file record "Missing end
// record (file cut short)".
MouseHexResult parseMouseHex(vx::firmware::ImageBytes& image, const std::string& text);

// Four upper-case hexadecimal digits.
std::string hex4(uint16_t value);

}  // namespace vx::mouseflash
