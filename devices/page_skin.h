// What a device object needs from one of its skinned pages. The skin engine
// implements it; the device only owns the pages and forwards these calls, so
// the device framework stays free of any window toolkit.
#pragma once

#include <string>

namespace vx::devices {

class PageSkin {
public:
    virtual ~PageSkin() = default;
    // Raises the page above the device's other pages.
    virtual void bringToFront() = 0;
    // Switches the page's texts to another font; `redraw` repaints at once.
    virtual void setFont(const std::u16string& name, int charset, bool redraw) = 0;
    // Ends hover, pressed and drag states (after a menu or dialog closed).
    virtual void resetPointer() = 0;
};

}  // namespace vx::devices
