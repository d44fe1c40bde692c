/*
 * Builds the function menu from the fixed entry tree and writes a picked entry into a button's
 * record. build fills items_ with pairs of entry and action, which the caption, visibility and
 * lookup methods walk, and leaves_ with the childless entries, whose index is the tag. The entry
 * that entryAt finds for a tag is meant for assignMenuEntry, which branches on its name: the two
 * text entries go to assignText, those in kMacroModes open the macro dialog, and the rest copy
 * their descriptor straight into the record.
 */
#include "shell/tray/button_menu.h"

#include "devices/device.h"
#include "shell/lang/languages.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cstring>

namespace vx::shell {

using vx::devices::ActionMenuEntry;
using vx::devices::ActionRecord;

namespace {

// Without a device every group is shown.
constexpr vx::devices::ButtonMenuOffers kEveryGroup{
    .mouseButtonActions = true, .dpiActions = true, .reportRateActions = true};

}  // namespace

ButtonFunctionMenu::ButtonFunctionMenu() : menu_(std::make_unique<QMenu>()) {
    build(menu_.get(), vx::devices::buttonConfigMenu());
    applyTexts();
    applyVisibility(kEveryGroup);
}

ButtonFunctionMenu::~ButtonFunctionMenu() = default;

// Walks the tree depth first. A submenu takes no tag of its own: a leaf, a submenu of two leaves
// and another leaf get 0, then 1 and 2, then 3. Both vectors keep pointers into the entry tree, so
// the tree must outlive this object.
void ButtonFunctionMenu::build(QMenu* menu, const ActionMenuEntry& parent) {
    for (const ActionMenuEntry& e : parent.children) {
        if (!e.children.empty()) {
            QMenu* sub = menu->addMenu(QString());
            sub->setObjectName(QString::fromStdString(e.name));
            sub->menuAction()->setObjectName(sub->objectName());
            items_.push_back({&e, sub->menuAction()});
            build(sub, e);
        } else {
            QAction* a = menu->addAction(QString());
            a->setObjectName(QString::fromStdString(e.name));
            // The size is read before the push, so the tag equals the index this entry is about to
            // get.
            a->setData(int(leaves_.size()));
            leaves_.push_back(&e);
            items_.push_back({&e, a});
        }
    }
}

void ButtonFunctionMenu::applyTexts() {
    for (const Item& it : items_) it.action->setText(vx::lang::text(it.entry->captionRow));
}

void ButtonFunctionMenu::applyVisibility(const vx::devices::Device* device) {
    applyVisibility(device ? device->model().buttonMenu : kEveryGroup);
}

void ButtonFunctionMenu::applyVisibility(const vx::devices::ButtonMenuOffers& offers) {
    for (const Item& it : items_) it.action->setVisible(vx::devices::menuEntryShown(*it.entry, offers));
}

QAction* ButtonFunctionMenu::actionFor(const std::string& name) const {
    for (const Item& it : items_)
        if (it.entry->name == name) return it.action;
    return nullptr;
}

const ActionMenuEntry* ButtonFunctionMenu::entryAt(int tag) const {
    if (tag < 0 || tag >= int(leaves_.size())) return nullptr;
    return leaves_[size_t(tag)];
}

const ActionMenuEntry* ButtonFunctionMenu::entryOf(const QAction* action) const {
    for (const Item& it : items_)
        if (it.action == action) return it.entry->children.empty() ? it.entry : nullptr;
    return nullptr;
}

namespace {

struct MacroMode {
    const char* entry;
    const char* skin;
    int mode;
};
constexpr MacroMode kMacroModes[] = {
    {"HotKey", "skin_shortcut.ini", 0},
    {"MouseBtnRepeat", "skin_fire_button.ini", 1},
    {"KeyboardRepeat", "skin_fire_keyboard.ini", 2},
    {"MacroManagement", "skin_macro_manager.ini", 3},
    {"MacroSelect", "skin_select_macro.ini", 4},
};

// Checks n against max before reading s[n], so a text that fills the whole range without a
// terminator is handled too.
int unitLength(const char16_t* s, int max) {
    int n = 0;
    while (n < max && s[n] != 0) ++n;
    return n;
}

bool assignText(const ActionMenuEntry& entry, bool launch, int button, vx::devices::Device* device,
                ActionRecord* record, const AssignDialogs& dialogs) {
    uint8_t slot = 0;
    char16_t* buffer = nullptr;
    if (device && button >= 0)
        buffer = launch ? device->launchPath(button, &slot) : device->sendString(button, &slot);
    if (!record || !buffer || !entry.tag || !dialogs.editText) return false;

    TextEditRequest request{
        QString::fromLatin1(launch ? "skin_lanuch_program.ini" : "skin_send_string.ini"),
        entry.captionRow,
        launch ? 169 : 170,
        178,
        QString::fromUtf16(buffer, unitLength(buffer, kMaxSlotTextUnits)),
    };
    QString text = request.text;
    // Slot and record are still untouched here, so a cancelled dialog changes nothing.
    if (dialogs.editText(request, text) != 1 || text.isEmpty()) return false;

    // The buffer must have room for kMaxSlotTextUnits + 1 units: a text of 600 units is cut to 520
    // and its terminator lands at index 520.
    const int units = std::min<int>(int(text.size()), kMaxSlotTextUnits);
    std::memcpy(buffer, text.utf16(), size_t(units) * sizeof(char16_t));
    buffer[units] = 0;
    // The descriptor is copied first, as the copy would otherwise overwrite the slot number. A
    // first item of 0x10 with slot 2 becomes 0x12.
    record->descriptor = *entry.tag;
    record->descriptor.setItem(0, uint16_t(record->descriptor.item(0) | slot));
    return true;
}

}  // namespace

bool assignMenuEntry(const ActionMenuEntry& entry, int button, vx::devices::Device* device,
                     const AssignDialogs& dialogs) {
    ActionRecord* record = (device && button >= 0) ? device->buttonAction(button) : nullptr;

    if (entry.name == "AssignLaunch") return assignText(entry, true, button, device, record, dialogs);
    if (entry.name == "AssignString") return assignText(entry, false, button, device, record, dialogs);

    for (const MacroMode& m : kMacroModes) {
        if (entry.name != m.entry) continue;
        if (!entry.tag || !dialogs.macroDialog) return false;
        ActionRecord working;
        std::memset(&working, 0, sizeof working);
        // The two repeat modes take over just the descriptor and leave the rest of the copy
        // zeroed; the other modes start from the whole record.
        if (record) {
            if (m.mode == 1 || m.mode == 2)
                working.descriptor = record->descriptor;
            else
                working = *record;
        }
        // A button that already has this kind of action opens with its present settings; otherwise
        // the dialog starts from the entry's built-in descriptor.
        if (working.descriptor.actionId != entry.tag->actionId) working.descriptor = *entry.tag;
        // Without a record the dialog still runs, but its result is dropped and false is returned.
        if (dialogs.macroDialog(MacroDialogRequest{QString::fromLatin1(m.skin), m.mode}, working) == 1 && record) {
            *record = working;
            return true;
        }
        return false;
    }

    if (!record || !entry.tag) return false;
    record->descriptor = *entry.tag;
    return true;
}

}  // namespace vx::shell
