// Any bytes as Intel HEX text, through both readers: the configurator's and
// the mouse updater's. They must stay inside the 64 KiB image and agree.
#include "firmware/image_layout.h"
#include "firmware/intel_hex.h"
#include "mouseflash/mouse_hex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vx::firmware;
    static auto image = std::make_unique<ImageBytes>();
    static auto mouse = std::make_unique<ImageBytes>();
    uint16_t sum = 0;
    HexError err;
    const bool ok = parseHexText(*image, reinterpret_cast<const char*>(data), size, sum, 0xFF, &err);
    if (ok && sum != imageSum16(*image)) __builtin_trap();
    if (!ok && (err.kind == HexErrorKind::None || err.line < 0)) __builtin_trap();

    // The same records give the same image in the mouse updater's reader.
    auto r = vx::mouseflash::parseMouseHex(*mouse, std::string(reinterpret_cast<const char*>(data), size));
    if (r.ok != ok) __builtin_trap();
    if (ok && (r.checksum != sum || *mouse != *image)) __builtin_trap();

    // Whatever the image holds, reading its information block stays in bounds.
    if (ok) {
        (void)imageVersion(*image);
        (void)infoBlockLines(readInfoBlock(*image));
        (void)imageSumHolds(*image);
    }
    return 0;
}
