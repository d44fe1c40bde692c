#include "pages/keyboard/keyboard_pages.h"

#include "devices/device.h"

namespace vx::pages {

// The keyboard's pages are made in their own work; until they are, the
// keyboard object has none (its page area stays empty).
std::unique_ptr<vx::devices::DevicePages> createKeyboardPages(vx::devices::Device&, PageServices&) {
    return nullptr;
}

}  // namespace vx::pages
