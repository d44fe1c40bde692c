// The page factory: what joins the device objects with their pages. The
// configurator's composition root makes one, with the services the pages may
// use, and gives it every device object it makes; the factory gives the
// object the pages registered for its model (Device::pageMaker), and the
// pages fill the device's page hooks (refresh, layout, DPI commit...) when
// they are made. A model without registered pages has none.
//
// Each model registers one maker, kept in its own folder:
//   pages/mouse/mouse_pages.h        createMousePages
//   pages/keyboard/keyboard_pages.h  createKeyboardPages
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace vx::devices {
class Device;
class DevicePages;
}  // namespace vx::devices

namespace vx::pages {

class PageServices;

// Makes the pages of one device object (null: the object is not of the
// model the maker serves) and fills the object's page hooks.
using PageMaker =
    std::function<std::unique_ptr<vx::devices::DevicePages>(vx::devices::Device& device, PageServices& services)>;

class PageFactory {
public:
    // Registers the pages of the mouse and of the keyboard.
    explicit PageFactory(std::unique_ptr<PageServices> services);
    ~PageFactory();
    PageFactory(const PageFactory&) = delete;
    PageFactory& operator=(const PageFactory&) = delete;

    // The pages of the model with this product id (a later maker replaces).
    void add(uint16_t productId, PageMaker maker);
    // Gives `device` the pages of its model; false when none are registered
    // for it (the object then has no pages).
    bool attach(vx::devices::Device& device);

    PageServices& services() const { return *services_; }

private:
    std::unique_ptr<PageServices> services_;
    std::map<uint16_t, PageMaker> makers_;
};

}  // namespace vx::pages
