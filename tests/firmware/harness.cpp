/*
 * Parses the HEX texts built into the program into new heap images owned by the caller; the mouse
 * parser's checksum is passed on when asked for, the keyboard's sum is dropped.
 */
#include "harness.h"

#include "firmware/data/fw_data.h"
#include "mouseflash/mouse_hex.h"

#include <cstring>

namespace fwtest {

std::unique_ptr<vx::firmware::ImageBytes> mouseImage(uint16_t* sum) {
    auto img = std::make_unique<vx::firmware::ImageBytes>();
    auto r = vx::mouseflash::parseMouseHex(*img, vx::fwdata::kMouseHexText);
    if (sum) *sum = r.checksum;
    return img;
}

std::unique_ptr<vx::firmware::ImageBytes> keyboardImage() {
    auto img = std::make_unique<vx::firmware::ImageBytes>();
    uint16_t sum = 0;
    const char* text = vx::fwdata::kKeyboardHexText;
    vx::firmware::parseHexText(*img, text, std::strlen(text), sum, 0xFF);
    return img;
}

}  // namespace fwtest
