/*
 * Gives the device pages their controls, popups and captions by forwarding to the main window's
 * shell services, message box, button-function menu and registry. It keeps only a reference to the
 * window and asks it for the services at each call, so the window has to outlive it. Beyond
 * forwarding, it unpacks the parts of a colour picker, assigns the button function chosen in a
 * popup and turns a stored action into a caption.
 */
#include "shell/app/shell_page_services.h"

#include "devices/action.h"
#include "devices/device.h"
#include "shell/app/main_window.h"
#include "shell/lang/language_table.h"
#include "shell/lang/languages.h"
#include "shell/services/shell_services.h"
#include "shell/tray/button_menu.h"
#include "skin/names/skin_names.h"

#include <QAction>

namespace vx::app {

using vx::devices::ActionCaptionSource;

QString ShellPageServices::text(int row) const { return vx::lang::text(row); }

bool ShellPageServices::createNumericEdit(QPointer<vx::skin::CenterEdit>& edit, vx::pages::EditChanged onChange,
                                          int maxLength) {
    return window_.services().createNumericEdit(edit, false, nullptr, std::move(onChange), maxLength);
}

bool ShellPageServices::createEdit(QPointer<QLineEdit>& edit, int maxLength) {
    return window_.services().createEdit(edit, false, nullptr, {}, {}, maxLength);
}

bool ShellPageServices::createColourPicker(vx::pages::ColourPickerParts& picker,
                                           vx::pages::PickerColourChanged onColourChange,
                                           vx::pages::EditChanged onEdit) {
    vx::shell::ColourPickerRef ref;
    // If creation fails, picker is left untouched. After a success the parts are copied one by
    // one, because the pages use their own struct, and the result is still false unless
    // picker.complete() agrees.
    if (!window_.services().createColourPicker(ref, std::move(onColourChange), nullptr, std::move(onEdit)))
        return false;
    picker.panel = ref.panel;
    picker.trackBar = ref.trackBar;
    picker.red = ref.red;
    picker.green = ref.green;
    picker.blue = ref.blue;
    return picker.complete();
}

bool ShellPageServices::createPopupMenu(QPointer<QMenu>& menu) {
    return window_.services().createPopupMenu(menu);
}

void ShellPageServices::addMenuItem(QMenu* menu, const QString& caption, int tag) {
    window_.services().addMenuItem(menu, caption, tag);
}

bool ShellPageServices::overlayControl(vx::skin::Skin* skin, const QString& element, QWidget* control) {
    return window_.services().overlayControl(skin, element, control, false);
}

bool ShellPageServices::overlayControlOnSkinColour(vx::skin::Skin* skin, const QString& element, QWidget* control,
                                                   int x, int y) {
    return window_.services().overlayControlOnSkinColour(skin, element, control, false, x, y);
}

void ShellPageServices::popupUnder(QMenu* menu, vx::skin::Skin* skin, const QString& element,
                                   vx::pages::MenuChosen chosen) {
    window_.services().popupUnderWithHandler(menu, skin, element, std::move(chosen), false);
}

void ShellPageServices::showHint(const QString& message) {
    // A notice leaves nothing to decide, so the answer is not passed on to the page.
    window_.showSkinnedMessage(QLatin1String(vx::skin::names::message_hint::kFile), message, QString(), QString());
}

bool ShellPageServices::chooseButtonFunction(vx::devices::Device& device, int button, vx::skin::Skin* skin,
                                             const QString& element) {
    vx::shell::ButtonFunctionMenu& menu = window_.buttonFunctionMenu();
    bool changed = false;
    // The handler captures locals by reference and changed is returned straight afterwards, so
    // this relies on the popup call running the handler before it returns. Closing the menu
    // without a choice, or a tag with no entry, leaves changed false.
    window_.services().popupUnderWithHandler(
        menu.menu(), skin, element,
        [&](int tag) {
            if (const vx::devices::ActionMenuEntry* entry = menu.entryAt(tag))
                changed = vx::shell::assignMenuEntry(*entry, button, &device);
        },
        false);
    return changed;
}

// Finds the caption in steps: the text or row that actionCaptionOf() names, then a macro's own
// name, then the caption of the matching menu entry, and last the row numbered by the action id.
// An index without a record gives an empty string.
QString ShellPageServices::actionCaption(vx::devices::Device& device, int index) const {
    const vx::devices::ActionRecord* record = device.buttonAction(index);
    if (!record) return QString();
    // Both lookups take a place to write the slot; the value is not used for the caption.
    uint8_t slot = 0;
    const char16_t* launch = device.launchPath(index, &slot);
    const char16_t* typed = device.sendString(index, &slot);
    // Either lookup may give null, and a string view must not be built from a null pointer, so
    // null becomes an empty view.
    const ActionCaptionSource source =
        vx::devices::actionCaptionOf(record->descriptor, launch ? std::u16string_view(launch) : std::u16string_view(),
                                     typed ? std::u16string_view(typed) : std::u16string_view());
    switch (source.kind) {
    case ActionCaptionSource::Kind::Text:
        return QString::fromStdU16String(source.text);
    case ActionCaptionSource::Kind::Row:
        return vx::lang::text(source.row);
    case ActionCaptionSource::Kind::Describe:
        break;
    }
    // Key combinations, repeats and macros: a macro by its name, the others
    // by the caption of the menu entry they came from.
    if (record->descriptor.kind() == vx::devices::kActionMacro && !record->name.str().empty())
        return QString::fromStdU16String(record->name.str());
    // A macro without a name is looked up here as well.
    if (const auto* entry = vx::devices::findMenuAction(vx::devices::buttonConfigMenu(), record->descriptor))
        return vx::lang::text(entry->captionRow);
    return vx::lang::text(record->descriptor.actionId);
}

bool ShellPageServices::isShownDevice(const vx::devices::Device& device) const {
    // Devices are compared by address, so a second device with equal contents does not count as
    // shown, and with no current device the result is false.
    return window_.registry().currentDeviceObject() == &device;
}

}  // namespace vx::app
