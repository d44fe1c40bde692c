// The button-function menu: the tree of functions a device page offers when
// the user assigns a function to a mouse button or a key. It is built from
// the fixed tree of devices/action.h (ButtonConfigMenu); every leaf action
// carries its entry, whose built-in descriptor is what the page assigns.
//
//   ButtonFunctionMenu menu;                 // once, at main window construction
//   menu.ApplyVisibility(device);             // each time it drops down
//   services.PopupUnderWithHandler(menu.Menu(), skin, element,
//       [&](int tag) { AssignMenuEntry(*menu.EntryAt(tag), button, device, dialogs); }, false);
#pragma once

#include "devices/action.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace vx::devices {
class Device;
}

namespace vx::shell {

class ButtonFunctionMenu {
public:
    ButtonFunctionMenu();
    ~ButtonFunctionMenu();

    QMenu* menu() const { return menu_.get(); }

    // Re-captions every entry from the current language table.
    void applyTexts();
    // The device-dependent visibility: Dpi with mouse and DPI functions,
    // ReportRate with mouse and report-rate functions, the mouse-button
    // entries and FireButton with mouse functions; the rest as the tree says.
    // A null device counts as one with every ability.
    void applyVisibility(const vx::devices::Device* device);
    void applyVisibility(const vx::devices::ButtonMenuOffers& offers);

    // The action of an entry by name (submenus: their menu action); null
    // for an unknown name.
    QAction* actionFor(const std::string& name) const;
    // Leaves carry a tag: their index in LeafEntries(). EntryAt gives the
    // entry of a tag, null outside the range.
    const vx::devices::ActionMenuEntry* entryAt(int tag) const;
    const std::vector<const vx::devices::ActionMenuEntry*>& leafEntries() const { return leaves_; }
    // The entry of a leaf action (null for submenus and foreign actions).
    const vx::devices::ActionMenuEntry* entryOf(const QAction* action) const;

private:
    struct Item {
        const vx::devices::ActionMenuEntry* entry;
        QAction* action;
    };
    void build(QMenu* menu, const vx::devices::ActionMenuEntry& parent);

    std::unique_ptr<QMenu> menu_;
    std::vector<Item> items_;
    std::vector<const vx::devices::ActionMenuEntry*> leaves_;
};

// What the launch-program and send-string editor is asked for.
struct TextEditRequest {
    QString skinFile;   // "skin_lanuch_program.ini" or "skin_send_string.ini"
    int captionRow;     // the entry's caption row
    int promptRow;      // 169 or 170
    int noteRow;        // 178
    QString text;       // the slot's current text
};
// What the macro window's dialog is asked for.
struct MacroDialogRequest {
    QString skinFile;
    int mode;  // 0 key combination, 1 mouse repeat, 2 keyboard repeat, 3 macro manager, 4 macro selection
};

// The dialogs AssignMenuEntry opens. A dialog that is not set (the editor
// and the macro window come with their own windows) makes the entries that
// need it do nothing and return false.
struct AssignDialogs {
    // Shows the editor with `request`; returns 1 for OK (the edited text in
    // `text`), anything else for cancel.
    std::function<int(const TextEditRequest& request, QString& text)> editText;
    // Runs the macro window's dialog on `working`; 1 for OK.
    std::function<int(const MacroDialogRequest& request, vx::devices::ActionRecord& working)> macroDialog;
};

// The longest launch path or typed text, in UTF-16 units.
inline constexpr int kMaxSlotTextUnits = 520;

// Applies the entry the user picked for button (or key) `button` of
// `device`. Launch Program / Assign a string: the editor edits the slot's
// text; on OK with a non-empty text, the text (at most 520 units) goes into
// the slot and the entry's descriptor, its first item OR-ed with the slot
// number, into the button's record. Key combination, repeats and macros:
// the macro window's dialog edits a working copy of the record, which
// replaces the record on OK. Any other entry: its descriptor goes into the
// record. Returns whether the record changed; false when the device has no
// record for that button, the dialog is missing or was cancelled.
bool assignMenuEntry(const vx::devices::ActionMenuEntry& entry, int button, vx::devices::Device* device,
                     const AssignDialogs& dialogs = {});

}  // namespace vx::shell
