// A device page as the device framework sees it (devices/page_skin.h): a
// skin owned by the page object, with the three calls the device forwards.
// Header only; the device pages create one per page skin. It joins the skin
// engine and the device framework, so it lives with the pages (windows
// layer), not in the skin engine, which knows nothing of devices.
#pragma once

#include "devices/page_skin.h"
#include "skin/skin.h"

#include <QString>

#include <memory>
#include <string>
#include <utility>

namespace vx::pages {

class SkinPage : public vx::devices::PageSkin {
public:
    explicit SkinPage(std::unique_ptr<vx::skin::Skin> skin) : skin_(std::move(skin)) {}

    vx::skin::Skin* skin() const { return skin_.get(); }

    void bringToFront() override {
        if (skin_) skin_->bringImageToFront();
    }
    void setFont(const std::u16string& name, int charset, bool redraw) override {
        if (skin_)
            skin_->setFont(QString::fromUtf16(name.data(), qsizetype(name.size())), charset, redraw);
    }
    void resetPointer() override {
        if (skin_) skin_->resetPointer();
    }

private:
    std::unique_ptr<vx::skin::Skin> skin_;
};

}  // namespace vx::pages
