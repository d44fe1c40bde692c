// The R17 "Aurel" mouse's three pages inside the main window: performance
// (the three DPI stages, double-click speed, pointer speed, acceleration),
// backlight (effect, brightness, speed, colour) and assignment (the sixteen
// button actions). Each is a skin; the program's own controls (the DPI edits
// and the colour picker) are pooled by the shell and laid over the page in
// front. Every change goes into the current profile and, where the mouse
// shows it, to the mouse as a live preview; nothing is stored in the mouse
// before Apply or Ok.
#pragma once

#include "devices/device.h"
#include "pages/mouse/mouse_binding.h"
#include "pages/page_services.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <string>

class QLineEdit;
class QMenu;

namespace vx::devices {
class MouseR17;
}
namespace vx::skin {
class CenterEdit;
class Skin;
class SkinButton;
}  // namespace vx::skin

namespace vx::pages {

// The pages of a mouse object, with its page hooks filled; null when
// `device` is no mouse.
std::unique_ptr<vx::devices::DevicePages> createMousePages(vx::devices::Device& device, PageServices& services);

class MousePages : public vx::devices::DevicePages {
public:
    static constexpr int kPerformance = 0;
    static constexpr int kBacklight = 1;
    static constexpr int kAssignment = 2;
    static constexpr int kPageCount = 3;
    // Effect names, effect 0..4 (0 off).
    static constexpr int kEffectRows[] = {118, 127, 128, 129, 125};
    static constexpr int kRowAtLeastOneClick = 240;

    // Fills the mouse's page hooks.
    MousePages(vx::devices::MouseR17& mouse, PageServices& services);
    ~MousePages() override;

    bool create(const std::string& skinsFolder, QObject* owner, int left, int top) override;
    void applyLanguage() override;

    // The page skin of page `index` (null before create()).
    vx::skin::Skin* skin(int index) const;
    // The DPI edit of stage 0 (L), 1 (M) or 2 (H).
    vx::skin::CenterEdit* dpiEdit(int stage) const;
    const ColourPickerParts& colourPicker() const { return picker_; }
    QMenu* effectMenu() const { return effectMenu_; }

    // ---- what the page hooks run -------------------------------------------------
    // Every page from the current profile.
    void refreshAll();
    // The stages' DPI into the edits (but those the user is typing into) and
    // the mark of the stage the mouse runs on.
    void refreshDpiDisplay();
    // The DPI edits into the profile (clamped, rounded, and shown as stored).
    void commitDpiFields();
    // Lays the program's controls over page `page` as it comes to the front.
    void layoutPage(int page);
    // The backlight page from the profile; `updatePicker` also sets the
    // colour picker to the selected colour.
    void refreshBacklight(bool updatePicker);

private:
    void createControls();
    void setUpPerformance(vx::skin::Skin& s);
    void setUpBacklight(vx::skin::Skin& s);
    void setUpAssignment(vx::skin::Skin& s);
    void refreshPerformance();
    void refreshAssignment();
    void refreshButtonCaption(int index);

    void onClick(int page, vx::skin::SkinButton* button);
    void onPerformanceClick(const QString& name, vx::skin::SkinButton* button);
    void onBacklightClick(const QString& name, vx::skin::SkinButton* button);
    void onAssignmentClick(const QString& name);
    void onDpiEdited(QLineEdit* edit);
    void onPickerColour(QWidget* control, quint32 colour);
    void onPickerEdit(QLineEdit* edit);
    // A component (0 red, 1 green, 2 blue) of the selected colour changed.
    void setComponent(int component, int value);
    bool backlightInFront() const;

    vx::devices::MouseR17& mouse_;
    PageServices& services_;
    MouseBinding settings_;
    std::array<vx::skin::Skin*, kPageCount> skins_{};
    std::array<QPointer<vx::skin::CenterEdit>, 3> dpiEdits_;
    ColourPickerParts picker_;
    QPointer<QMenu> effectMenu_;
    // The page writes the picker's edits (their change is not the user's).
    bool writingPickerEdits_ = false;
    // The page writes the DPI edits.
    bool writingDpiEdits_ = false;
    // The user typed into a stage's edit since the profile was last shown:
    // the DPI display leaves it alone until Apply commits it.
    std::array<bool, 3> dpiTyped_{};
    QMetaObject::Connection profileReplaced_;
};

}  // namespace vx::pages
