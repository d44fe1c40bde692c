/*
 * Looks up a device's product id in a map of page makers, runs the maker found and stores the
 * pages it builds in the device.
 */
#include "pages/page_factory.h"

#include "devices/device.h"
#include "devices/keyboard/d55_model.h"
#include "devices/mouse/r17_model.h"
#include "pages/keyboard/keyboard_pages.h"
#include "pages/mouse/mouse_pages.h"
#include "pages/page_services.h"

namespace vx::pages {

PageFactory::PageFactory(std::unique_ptr<PageServices> services) : services_(std::move(services)) {
    add(vx::devices::kR17Model.productId, createMousePages);
    add(vx::devices::kD55Model.productId, createKeyboardPages);
}

PageFactory::~PageFactory() = default;

void PageFactory::add(uint16_t productId, PageMaker maker) { makers_[productId] = std::move(maker); }

bool PageFactory::attach(vx::devices::Device& device) {
    const auto it = makers_.find(device.model().productId);
    if (it == makers_.end() || !services_) return false;
    // Mouse pages keep a reference to the services owned here, so the factory has to outlive them.
    device.pageMaker = it->second(device, *services_);
    return device.pageMaker != nullptr;
}

}  // namespace vx::pages
