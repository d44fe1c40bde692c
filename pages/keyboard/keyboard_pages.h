// The D55 keyboard's three pages (performance, backlight, assignment) and
// its keyboard picture (standard or UK layout), built on the skin engine.
// Handlers change the keyboard's current profile and send the live preview;
// nothing reaches the keyboard's memory before Apply or Ok. The picture
// mirrors the keyboard's live key colours (the keyboard object's LED timer
// calls paintKeyboard) and, for the custom effect type, lets the user mark
// keys (Ctrl+click) and colour them.
//
// The object is the keyboard's DevicePages: the page factory makes it
// (createKeyboardPages) with the program's page services and gives it to the
// keyboard object, which owns it; create() fills the keyboard's page slots
// and the page part of its hooks.
#pragma once

#include "devices/device.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/settings/settings_model.h"
#include "pages/keyboard/keyboard_texts.h"
#include "pages/page_services.h"
#include "skin/skin_types.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <memory>

class QMenu;
class QWidget;

namespace vx::skin {
class Skin;
class SkinButton;
}  // namespace vx::skin

namespace vx::pages {

class KeyboardPages : public vx::devices::DevicePages {
public:
    // The page indexes.
    static constexpr int kPerformance = 0;
    static constexpr int kBacklight = 1;
    static constexpr int kAssignment = 2;

    KeyboardPages(vx::devices::KeyboardD55& keyboard, PageServices& services);
    ~KeyboardPages() override;
    KeyboardPages(const KeyboardPages&) = delete;
    KeyboardPages& operator=(const KeyboardPages&) = delete;

    // ---- DevicePages ----------------------------------------------------------
    bool create(const std::string& skinsFolder, QObject* owner, int left, int top) override;
    void applyLanguage() override;

    // ---- what the keyboard object calls (through its hooks) ------------------
    void refreshAll();
    void clearKeyMarks();
    void showPicture(bool uk);
    bool pictureExists() const;
    void paintKeyboard(const vx::devices::KeyboardLiveColours& colours, int brightness);
    void endRepeatTest();
    void pageShown(int page);

    // ---- for tests and benchmarks --------------------------------------------
    vx::skin::Skin* page(int index) const;
    // The picture shown (standard or UK), and both.
    vx::skin::Skin* picture() const;
    vx::skin::Skin* picture(bool uk) const;
    bool showingUkPicture() const { return uk_; }
    QLineEdit* repeatTestField() const { return testEdit_; }
    QMenu* effectMenu() const { return effectMenu_; }
    const ColourPickerParts& colourPicker() const { return picker_; }

private:
    void onPerformanceClick(vx::skin::SkinButton* b);
    void onBacklightClick(vx::skin::SkinButton* b);
    void onAssignmentClick(vx::skin::SkinButton* b);
    void onPictureClick(vx::skin::Skin* skin, vx::skin::SkinButton* b);

    void setUpPerformance();
    void setUpBacklight();
    void setUpAssignment();
    void setUpPicture(vx::skin::Skin* skin);

    void refreshPerformance();
    void refreshRepeatCaptions();
    void refreshBacklight();
    void refreshColourControls(bool withPicker);
    void refreshAssignment();
    void refreshKeyCaptions();
    void enableKeys(bool on);

    // The current profile, its effect slot and the slot's type.
    vx::devices::KeyboardProfile& profile() const { return keyboard_.current(); }
    int slot() const;
    int type() const;
    // The type's selected colour (black when it has none).
    vx::devices::Rgb selectedColour() const;
    // Replaces the type's selected colour and previews it (the marked keys
    // take it for the custom type).
    void changeSelectedColour(vx::devices::Rgb c);
    // Paints the marked keys of the slot's custom table; true when any was.
    bool paintMarkedKeys(vx::devices::Rgb c);
    void previewCustomTable();
    // Stores a change through the keyboard's declared settings, which clamp
    // and preview it (quiet: stored only). False when refused.
    using Setting = vx::devices::settings::SettingValue;
    bool setSetting(const std::string& name, const Setting& value, bool quiet = false);
    // "effect.<current slot>.<field>".
    std::string slotSetting(const char* field) const;
    bool ctrlHeld() const;
    QString text(int row) const;
    void setCaption(vx::skin::Skin* s, const char* element, const QString& caption, vx::skin::Colour colour,
                    int size = 10, int align = -1);
    void setUpEffectMenu();

    vx::devices::KeyboardD55& keyboard_;
    PageServices& services_;
    QString skinsFolder_;
    vx::skin::Skin* pages_[3] = {};  // owned by the keyboard's page slots
    std::unique_ptr<vx::skin::Skin> pictures_[2];  // standard, UK
    // The elements the LED mirror paints, per picture.
    struct PictureElements {
        vx::skin::Skin* skin = nullptr;
        std::array<vx::skin::SkinButton*, vx::devices::d55::kKeyPositions> keys{};
        std::array<vx::skin::SkinButton*, vx::devices::d55::kStateLeds> leds{};
    };
    PictureElements elements_[2];
    bool uk_ = false;
    bool backlightSetUp_ = false;
    bool lastTwoColour_ = false;
    int updating_ = 0;  // the pages write their own controls
    QPointer<QMenu> effectMenu_;
    QPointer<QLineEdit> testEdit_;
    ColourPickerParts picker_;
};

// The pages of a keyboard object, with its page hooks filled; null when
// `device` is no keyboard.
std::unique_ptr<vx::devices::DevicePages> createKeyboardPages(vx::devices::Device& device, PageServices& services);

}  // namespace vx::pages
