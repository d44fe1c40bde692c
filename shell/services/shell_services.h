// The services the device pages and dialogs call instead of reaching into the
// main window: pools of native controls created on demand, placing a native
// control over a skin element, popup menus dropped down under an element,
// the user-interface switch with its nesting, and the counters of open
// dialogs and running skin click handlers.
//
// The main window creates one ShellServices with itself as the owner of the
// pooled controls; the hooks let it add what the switch must also do (tray
// input, shell hook, skins' pointer state) without this class knowing them.
#pragma once

#include "platform/widgets/colour_field.h"
#include "platform/widgets/colour_slider.h"
#include "skin/center_edit.h"
#include "skin/skin_types.h"

#include <QObject>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QTimer;
class QWidget;

namespace vx::skin {
class CenterEdit;
class Skin;
}  // namespace vx::skin

namespace vx::shell {

// Called for a key typed into a pooled edit; true swallows the key.
using EditKeyHandler = std::function<bool(QLineEdit* edit, QKeyEvent* event)>;
// Called when a pooled edit's text changes.
using EditChangeHandler = std::function<void(QLineEdit* edit)>;
using TimerTickHandler = std::function<void(QTimer* timer)>;
// A popup menu's chosen item, by the tag it was added with.
using MenuTagHandler = std::function<void(int tag)>;
// The user changed a colour picker's colour with its field or its slider
// (`control` is the one that changed; colour 0x00BBGGRR).
using ColourChangeHandler = std::function<void(QWidget* control, quint32 colour)>;

// The controls of one pooled colour picker: the colour field, its slider and
// the red, green and blue edits. Empty until the pool fills it.
struct ColourPickerRef {
    QPointer<vx::widgets::ColourField> panel;
    QPointer<vx::widgets::ColourSlider> trackBar;
    QPointer<vx::skin::CenterEdit> red, green, blue;

    bool empty() const { return !panel && !trackBar && !red && !green && !blue; }
    bool complete() const { return panel && trackBar && red && green && blue; }
};

class ShellServices : public QObject {
    Q_OBJECT
public:
    static constexpr int kPoolLimit = 256;
    static constexpr int kRememberedComponents = 8192;
    // Item height of menus dropped down under an element, and how much
    // narrower than the element their items may be.
    static constexpr int kMenuItemHeight = 19;
    static constexpr int kMenuWidthMargin = 19;

    struct Hooks {
        // The switch acts: false when disabling, true when enabling (tray
        // input, shell hook, skins' pointer state).
        std::function<void(bool enabled)> userInterfaceSwitched;
        // Before the button-function menu drops down: its device visibility.
        std::function<void(QMenu* menu)> beforeButtonFunctionMenu;
        // Runs a menu at a screen point and returns when it closes; none:
        // QMenu::exec.
        std::function<void(QMenu* menu, const QPoint& at)> execMenu;
    };

    explicit ShellServices(QWidget* mainWindow, Hooks hooks = {});
    ~ShellServices() override;

    QWidget* mainWindow() const { return main_; }
    // The menu PopupUnderWithHandler treats as the button-function menu.
    void setButtonFunctionMenu(QMenu* menu) { buttonMenu_ = menu; }

    // ---- pools: create only while `ref` is empty; false when the pool is
    // full (the reference stays empty). Owner null = the main window. -------
    bool createPopupMenu(QPointer<QMenu>& ref, QWidget* owner = nullptr);
    bool createEdit(QPointer<QLineEdit>& ref, bool readOnly, QWidget* owner, EditKeyHandler onKey,
                    EditChangeHandler onChange, int maxLength);
    bool createCenterEdit(QPointer<vx::skin::CenterEdit>& ref, bool readOnly, QWidget* owner, EditKeyHandler onKey,
                          EditChangeHandler onChange, int maxLength);
    // A centred edit that drops every typed character other than digits and
    // control characters.
    bool createNumericEdit(QPointer<vx::skin::CenterEdit>& ref, bool readOnly, QWidget* owner,
                           EditChangeHandler onChange, int maxLength);
    bool createTimer(QPointer<QTimer>& ref, int intervalMs, QObject* owner, TimerTickHandler onTick, bool enabled);
    // A colour field (hue across, saturation down, both reversed, white
    // cross) linked to its slider (value, white arrow on the far side) and
    // three numeric edits of at most 3 digits, all hidden, without tab stop.
    // The field and slider report user changes to `onColourChange`. An edit's
    // changed text is first corrected to a component value (not a number or
    // below 0: "0"; above 255: "255"), then passed to `onEdit`. When a part
    // cannot be made, nothing of the picker is left and the reference stays
    // empty. The edits belong to the picker's pool, not to the edit pools.
    // A reference some of whose parts were destroyed is not refilled (false).
    bool createColourPicker(ColourPickerRef& ref, ColourChangeHandler onColourChange, QWidget* owner,
                            EditChangeHandler onEdit);
    int popupMenuPoolSize() const { return menus_; }
    int editPoolSize() const { return edits_; }
    int centerEditPoolSize() const { return centerEdits_; }
    int timerPoolSize() const { return timers_; }
    int colourPickerPoolSize() const { return colourPickers_; }

    // ---- placement ----------------------------------------------------------
    // Bounds `rect` (in the control's parent), font colour and background
    // colour (kNoColour keeps them; the background is set on edits, lists and
    // colour controls); shows, raises and optionally focuses. A colour slider
    // lies horizontally in a rectangle at least as wide as high, vertically
    // otherwise.
    void placeControl(QWidget* control, const QRect& rect, bool focus, vx::skin::Colour fontColour,
                      vx::skin::Colour backColour);
    // Places `control` over the element's text rectangle (an edit narrowed to
    // one line of text, centred), with the main window's font face in the
    // element's size and style. Missing element: the control is hidden and
    // false returned.
    bool overlayControl(vx::skin::Skin* skin, const QString& element, QWidget* control, bool focus,
                        vx::skin::Colour fontColour = vx::skin::kNoColour,
                        vx::skin::Colour backColour = vx::skin::kNoColour);
    // As OverlayControl with the background taken from the skin's picture at
    // the element's origin plus (x, y).
    bool overlayControlOnSkinColour(vx::skin::Skin* skin, const QString& element, QWidget* control, bool focus,
                                    int x, int y);
    // The element's rectangle in `control`'s parent (or global when it has
    // none); nullopt-like empty rect when the element is missing.
    QRect elementRectFor(vx::skin::Skin* skin, const QString& element, QWidget* control, bool textRect) const;

    // ---- menus ---------------------------------------------------------------
    QAction* addMenuItem(QMenu* menu, const QString& caption, int tag);
    // Routes every leaf of the menu tree to the handler of the running
    // PopupUnderWithHandler (the item's data is its tag); `measure` gives the
    // items the minimum width and fixed height of the dropping menu. Returns
    // whether the skinned menu look is in force.
    bool attachMenuHandlers(QMenu* menu, bool measure);
    // Drops the menu down under (or beside) the element and returns when it
    // closes. Nothing when a part is missing.
    void popupUnder(QMenu* menu, vx::skin::Skin* skin, const QString& element, bool beside);
    void popupUnderWithHandler(QMenu* menu, vx::skin::Skin* skin, const QString& element, MenuTagHandler handler,
                               bool beside);
    bool popupMenuShowing() const { return popupShowing_; }
    // Where the last popup was dropped (screen) and its minimum item width.
    QPoint lastPopupPoint() const { return lastPopupPoint_; }

    // ---- the user-interface switch -----------------------------------------------
    // Disabling nests: only the first disable acts (remembers and disables
    // every control of the main window, hourglass cursor) and only the
    // matching last enable restores; extra enables do nothing.
    void setUserInterfaceEnabled(bool enabled);
    bool userInterfaceEnabled() const { return uiEnabled_; }
    int userInterfaceDepth() const { return uiDepth_; }

    // Hides every edit, list and colour control owned by `window`.
    void hideEditControls(QWidget* window);

    // ---- counters (never below 0) ---------------------------------------------------
    void raiseModalDialog() { ++modalDialogs_; }
    void lowerModalDialog() { modalDialogs_ = modalDialogs_ > 0 ? modalDialogs_ - 1 : 0; }
    int modalDialogCount() const { return modalDialogs_; }
    bool anyModalDialogOpen() const { return modalDialogs_ > 0; }
    void raiseSkinHandler() { ++skinHandlers_; }
    void lowerSkinHandler() { skinHandlers_ = skinHandlers_ > 0 ? skinHandlers_ - 1 : 0; }
    int skinHandlerDepth() const { return skinHandlers_; }
    bool skinHandlerRunning() const { return skinHandlers_ > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct EditEntry {
        QPointer<QLineEdit> edit;
        EditKeyHandler onKey;
        bool numeric = false;
    };
    template <typename Edit>
    bool createEditOf(QPointer<Edit>& ref, bool readOnly, QWidget* owner, EditKeyHandler onKey,
                      EditChangeHandler onChange, int maxLength, bool numeric, int& poolSize);
    // Hidden, frameless, no context menu; keys filtered (digits only when
    // numeric), changes reported to `onChange`.
    void setUpPooledEdit(QLineEdit* edit, bool readOnly, int maxLength, EditKeyHandler onKey,
                         EditChangeHandler onChange, bool numeric);
    void setMenuItemSizing(QMenu* menu, int minimumWidth);

    QPointer<QWidget> main_;
    Hooks hooks_;
    QPointer<QMenu> buttonMenu_;
    int menus_ = 0, edits_ = 0, centerEdits_ = 0, timers_ = 0, colourPickers_ = 0;
    std::vector<EditEntry> editEntries_;
    MenuTagHandler menuHandler_;
    bool popupShowing_ = false;
    QPoint lastPopupPoint_;
    bool uiEnabled_ = true;
    int uiDepth_ = 0;
    std::vector<std::pair<QPointer<QWidget>, bool>> remembered_;
    int modalDialogs_ = 0;
    int skinHandlers_ = 0;
};

}  // namespace vx::shell
