// The D55 "Corvid" keyboard's pages: performance, backlight and assignment.
#pragma once

#include <memory>

namespace vx::devices {
class Device;
class DevicePages;
}  // namespace vx::devices

namespace vx::pages {

class PageServices;

// The pages of a keyboard object, with its page hooks filled; null when
// `device` is no keyboard.
std::unique_ptr<vx::devices::DevicePages> createKeyboardPages(vx::devices::Device& device, PageServices& services);

}  // namespace vx::pages
