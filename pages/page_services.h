// What the device pages ask of the program they run in: texts, the pooled
// controls laid over page elements, popup menus dropped under an element,
// the message box, and the button-function menu with its assignment. The
// configurator's composition root implements it over its shell services and
// hands it to the page factory; the pages never reach into the main window.
#pragma once

#include "platform/widgets/colour_field.h"
#include "platform/widgets/colour_slider.h"
#include "skin/center_edit.h"
#include "skin/skin_types.h"

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace vx::devices {
class Device;
}
namespace vx::skin {
class Skin;
}

namespace vx::pages {

// The controls of one colour picker: the colour field, its slider and the
// red, green and blue edits.
struct ColourPickerParts {
    QPointer<vx::widgets::ColourField> panel;
    QPointer<vx::widgets::ColourSlider> trackBar;
    QPointer<vx::skin::CenterEdit> red, green, blue;

    bool complete() const { return panel && trackBar && red && green && blue; }
};

// A pooled edit's text changed.
using EditChanged = std::function<void(QLineEdit* edit)>;
// The user changed a picker's colour with its field or slider (`control` is
// the one that changed; colour 0x00BBGGRR).
using PickerColourChanged = std::function<void(QWidget* control, quint32 colour)>;
// A popup menu's chosen item, by its tag.
using MenuChosen = std::function<void(int tag)>;

class PageServices {
public:
    virtual ~PageServices() = default;

    // The text of a language-table row in the current language.
    virtual QString text(int row) const = 0;

    // ---- pooled controls (owned by the main window, hidden until laid) --------
    // A centred edit that takes digits only, at most `maxLength` of them.
    virtual bool createNumericEdit(QPointer<vx::skin::CenterEdit>& edit, EditChanged onChange, int maxLength) = 0;
    // A one-line edit for free text (the keyboard's repeat test field).
    virtual bool createEdit(QPointer<QLineEdit>& edit, int maxLength) = 0;
    // A colour picker; its R/G/B edits correct their text to 0..255 before
    // `onEdit` sees it.
    virtual bool createColourPicker(ColourPickerParts& picker, PickerColourChanged onColourChange,
                                    EditChanged onEdit) = 0;
    virtual bool createPopupMenu(QPointer<QMenu>& menu) = 0;
    virtual void addMenuItem(QMenu* menu, const QString& caption, int tag) = 0;

    // ---- placement -------------------------------------------------------------------
    // Lays `control` over the element's text area (false and hidden when the
    // element is missing).
    virtual bool overlayControl(vx::skin::Skin* skin, const QString& element, QWidget* control) = 0;
    // The same with the background taken from the page's picture at the
    // element's origin plus (x, y).
    virtual bool overlayControlOnSkinColour(vx::skin::Skin* skin, const QString& element, QWidget* control, int x,
                                            int y) = 0;

    // ---- menus and messages ---------------------------------------------------------
    // Drops `menu` under the element and returns when it closes; the chosen
    // item's tag goes to `chosen`.
    virtual void popupUnder(QMenu* menu, vx::skin::Skin* skin, const QString& element, MenuChosen chosen) = 0;
    // The notice box ("skin_message_hint.ini") with `message`; returns when
    // it is closed.
    virtual void showHint(const QString& message) = 0;
    // Drops the button-function menu under the element and assigns the
    // chosen entry to button (or key) `button` of `device` (the editors and
    // dialogs an entry needs included). True when the button's action
    // changed.
    virtual bool chooseButtonFunction(vx::devices::Device& device, int button, vx::skin::Skin* skin,
                                      const QString& element) = 0;
    // What the page shows for button (or key) `index` of the current profile.
    virtual QString actionCaption(vx::devices::Device& device, int index) const = 0;

    // ---- the window -------------------------------------------------------------------
    // Whether `device` is the device the main window shows.
    virtual bool isShownDevice(const vx::devices::Device& device) const = 0;
};

}  // namespace vx::pages
