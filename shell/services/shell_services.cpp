/*
 * Makes the menus, edits, timers and colour pickers that windows share, lays them over skin
 * elements, pops menus up at such elements and blocks the main window during long work. The create
 * functions fill a reference held by the caller and stop at a pool limit; each edit also gets an
 * entry in editEntries_, through which eventFilter() finds its key handler. Overlay calls look the
 * element up in the skin, convert its rectangle to the control's parent and finish in
 * placeControl(). For menus, one shared handler receives the tag of the chosen item and must be
 * set before the menu runs. Disabling and enabling the interface are counted and must be paired.
 */
#include "shell/services/shell_services.h"

#include "skin/center_edit.h"
#include "skin/skin.h"
#include "skin/skin_image.h"
#include "skin/skinned_menu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <new>

namespace vx::shell {

using vx::skin::Colour;
using vx::skin::kNoColour;

namespace {

// Set on a menu once its triggered signal is connected, so that attachMenuHandlers() connects it
// only once.
const char kDispatchProperty[] = "vxShellMenuDispatch";

bool isColourControl(const QWidget* w) {
    return qobject_cast<const vx::widgets::ColourField*>(w) ||
           qobject_cast<const vx::widgets::ColourSlider*>(w);
}

// Edits, lists and colour controls: they take the background colour of the
// element they lie over and are hidden together.
bool isEditLike(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractItemView*>(w) || isColourControl(w);
}

// The text a colour component edit must show instead of `text`, or a null
// string when it may stay: not a number or below 0 gives "0", above 255
// gives "255".
QString correctedComponentText(const QString& text) {
    // Works on a trimmed copy without sign or leading zeros, used only for judging. A valid text
    // such as "007" therefore gives the null string and stays as typed, while "-5" gives "0" and
    // "300" gives "255".
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'+') || t.startsWith(u'-')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    // An empty text is no number either, so clearing a component edit puts "0" into it.
    const bool digits = !t.isEmpty() && std::all_of(t.cbegin(), t.cend(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    if (!digits) return QStringLiteral("0");
    // Only leading zeros may make a long run of digits small.
    while (t.size() > 1 && t.front() == u'0') t.remove(0, 1);
    if (negative && t != u"0") return QStringLiteral("0");
    // The length is tested first because toInt() returns 0 for a number too large for an int,
    // which would let a long run of digits pass as small.
    if (t.size() > 3 || t.toInt() > 255) return QStringLiteral("255");
    return {};
}

}  // namespace

// The main window is the QObject parent and so destroys this object. It is also the fallback owner
// of controls created without one.
ShellServices::ShellServices(QWidget* mainWindow, Hooks hooks)
    : QObject(mainWindow), main_(mainWindow), hooks_(std::move(hooks)) {}

ShellServices::~ShellServices() = default;

// ---- pools ------------------------------------------------------------------------

bool ShellServices::createPopupMenu(QPointer<QMenu>& ref, QWidget* owner) {
    // An existing menu is kept and its owner left as it is. When the menu has been destroyed, the
    // QPointer reads null, so the next call makes a new one and counts it again.
    if (ref) return true;
    if (menus_ >= kPoolLimit) return false;
    ref = new QMenu(owner ? owner : main_.data());
    ++menus_;
    return true;
}

// Common part of the three edit creators. The counter comes in by reference, so centred and
// numeric edits draw on the same pool while plain edits have their own. If the reference already
// holds an edit, the call succeeds without applying the new arguments or handlers.
template <typename Edit>
bool ShellServices::createEditOf(QPointer<Edit>& ref, bool readOnly, QWidget* owner, EditKeyHandler onKey,
                                  EditChangeHandler onChange, int maxLength, bool numeric, int& poolSize) {
    if (ref) return true;
    if (poolSize >= kPoolLimit) return false;
    Edit* edit = new Edit(owner ? owner : main_.data());
    setUpPooledEdit(edit, readOnly, maxLength, std::move(onKey), std::move(onChange), numeric);
    ++poolSize;
    ref = edit;
    return true;
}

void ShellServices::setUpPooledEdit(QLineEdit* edit, bool readOnly, int maxLength, EditKeyHandler onKey,
                                     EditChangeHandler onChange, bool numeric) {
    // Pooled edits start hidden; placeControl() shows them once they have a position.
    edit->hide();
    edit->setFrame(false);
    edit->setReadOnly(readOnly);
    // Zero or a negative length keeps Qt's default limit.
    if (maxLength > 0) edit->setMaxLength(maxLength);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    // The filter and the entry belong together: the filter brings key presses to eventFilter(),
    // and the entry tells it which handler and which numeric rule apply.
    edit->installEventFilter(this);
    editEntries_.push_back({edit, std::move(onKey), numeric});
    if (onChange) {
        connect(edit, &QLineEdit::textChanged, this, [edit, onChange] { onChange(edit); });
    }
}

bool ShellServices::createEdit(QPointer<QLineEdit>& ref, bool readOnly, QWidget* owner, EditKeyHandler onKey,
                                EditChangeHandler onChange, int maxLength) {
    return createEditOf(ref, readOnly, owner, std::move(onKey), std::move(onChange), maxLength, false, edits_);
}

bool ShellServices::createCenterEdit(QPointer<vx::skin::CenterEdit>& ref, bool readOnly, QWidget* owner,
                                      EditKeyHandler onKey, EditChangeHandler onChange, int maxLength) {
    return createEditOf(ref, readOnly, owner, std::move(onKey), std::move(onChange), maxLength, false, centerEdits_);
}

bool ShellServices::createNumericEdit(QPointer<vx::skin::CenterEdit>& ref, bool readOnly, QWidget* owner,
                                       EditChangeHandler onChange, int maxLength) {
    return createEditOf(ref, readOnly, owner, {}, std::move(onChange), maxLength, true, centerEdits_);
}

// As with the edits, an existing timer is returned unchanged: neither the interval nor the enabled
// state of a later call is applied to it.
bool ShellServices::createTimer(QPointer<QTimer>& ref, int intervalMs, QObject* owner, TimerTickHandler onTick,
                                 bool enabled) {
    if (ref) return true;
    if (timers_ >= kPoolLimit) return false;
    QTimer* timer = new QTimer(owner ? owner : static_cast<QObject*>(main_.data()));
    timer->setInterval(intervalMs);
    // The handler receives the timer itself, so one handler can serve several timers.
    if (onTick) connect(timer, &QTimer::timeout, this, [timer, onTick] { onTick(timer); });
    if (enabled) timer->start();
    ++timers_;
    ref = timer;
    return true;
}

bool ShellServices::createColourPicker(ColourPickerRef& ref, ColourChangeHandler onColourChange, QWidget* owner,
                                        EditChangeHandler onEdit) {
    using vx::widgets::ColourField;
    using vx::widgets::ColourSlider;
    // A picker that has lost some of its parts is not rebuilt: the reference is not empty, so the
    // call only reports whether it is complete.
    if (!ref.empty()) return ref.complete();
    if (colourPickers_ >= kPoolLimit) return false;
    QWidget* parent = owner ? owner : main_.data();

    // Each edit corrects its text to a component value before the caller
    // sees it; the correction's own change passes through untouched.
    auto makeChangeHandler = [onEdit] {
        // Each call makes a flag for one edit. It is held through a shared pointer because the
        // handler is copied into std::function objects, and all copies must see the same flag.
        auto correcting = std::make_shared<bool>(false);
        return [onEdit, correcting](QLineEdit* edit) {
            if (*correcting) return;
            const QString fixed = correctedComponentText(edit->text());
            if (!fixed.isNull()) {
                *correcting = true;
                // setText() emits textChanged at once and so enters this handler again, where the
                // flag makes it return. When "300" is typed, the edit changes to "255" and onEdit
                // runs once, with the corrected text.
                edit->setText(fixed);
                *correcting = false;
            }
            if (onEdit) onEdit(edit);
        };
    };

    // The parts are owned here until all of them exist: a part that cannot
    // be made takes the others with it and leaves the reference empty.
    std::unique_ptr<ColourField> panel;
    std::unique_ptr<ColourSlider> bar;
    std::unique_ptr<vx::skin::CenterEdit> edits[3];
    try {
        panel = std::make_unique<ColourField>(parent);
        bar = std::make_unique<ColourSlider>(parent);
        for (auto& edit : edits) edit = std::make_unique<vx::skin::CenterEdit>(parent);

        panel->hide();
        panel->setColor(vx::widgets::makeColour(0, 0, 0));
        panel->setFocusPolicy(Qt::ClickFocus);
        panel->setAxisConfig(vx::widgets::AxisConfig::XZY);
        panel->setReverseAxisX(true);
        panel->setReverseAxisY(true);
        panel->setCrossColor(vx::widgets::makeColour(255, 255, 255));
        panel->setCursor(Qt::PointingHandCursor);

        bar->hide();
        bar->setColor(vx::widgets::makeColour(0, 0, 0));
        bar->setFocusPolicy(Qt::ClickFocus);
        // Taken from the field so that both parts work with the same axis layout; the field must
        // be configured first.
        bar->setAxisConfig(panel->getAxisConfig());
        bar->setCursor(Qt::PointingHandCursor);
        bar->setArrowColor(panel->crossColor());
        bar->setArrowPosition(1);
        bar->setArrowWidth(5);
        // The field gets a plain pointer; ownership stays with the unique pointer until the
        // release below.
        panel->setTrackBar(bar.get());

        // These edits are covered by the picker's own count and do not use up the centred edit
        // pool. Three characters are enough for 255.
        for (auto& edit : edits) setUpPooledEdit(edit.get(), false, 3, {}, makeChangeHandler(), true);
    } catch (const std::bad_alloc&) {
        // The unique pointers destroy what was made; drop its edit entries.
        for (auto& edit : edits) edit.reset();
        std::erase_if(editEntries_, [](const EditEntry& e) { return e.edit.isNull(); });
        return false;
    }

    if (onColourChange) {
        ColourField* p = panel.get();
        ColourSlider* b = bar.get();
        connect(p, &ColourField::colorChanged, this, [p, onColourChange](quint32 c) { onColourChange(p, c); });
        connect(b, &ColourSlider::colorChanged, this, [b, onColourChange](quint32 c) { onColourChange(b, c); });
    }
    // Counted only now, so a failed attempt takes no place in the pool.
    ++colourPickers_;
    // From here the Qt parent, if there is one, destroys the parts; the reference does not own
    // them.
    ref.panel = panel.release();
    ref.trackBar = bar.release();
    ref.red = edits[0].release();
    ref.green = edits[1].release();
    ref.blue = edits[2].release();
    return true;
}

// Returning true swallows the key before the edit sees it. Other key presses and all other events
// go on to the edit.
bool ShellServices::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        for (const EditEntry& e : editEntries_) {
            if (e.edit != watched) continue;
            auto* key = static_cast<QKeyEvent*>(event);
            if (e.numeric) {
                const QString text = key->text();
                // Arrow keys have an empty text and Backspace a control character, so both still
                // work in a numeric edit. A letter is swallowed here and does not reach onKey.
                for (QChar c : text)
                    if (!c.isDigit() && c.category() != QChar::Other_Control) return true;
            }
            if (e.onKey && e.onKey(e.edit, key)) return true;
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- placement -------------------------------------------------------------------------

void ShellServices::placeControl(QWidget* control, const QRect& rect, bool focus, Colour fontColour,
                                  Colour backColour) {
    if (!control) return;
    control->setGeometry(rect);
    // A slider follows the shape of its rectangle; a square one counts as horizontal.
    if (auto* bar = qobject_cast<vx::widgets::ColourSlider*>(control))
        bar->setOrientation(rect.width() >= rect.height() ? Qt::Horizontal : Qt::Vertical);
    QPalette pal = control->palette();
    // kNoColour leaves the palette entry as it is, so a control placed again keeps the colour it
    // had.
    if (fontColour != kNoColour) {
        pal.setColor(QPalette::Text, vx::skin::toQColor(fontColour));
        pal.setColor(QPalette::WindowText, vx::skin::toQColor(fontColour));
    }
    // Other controls, such as labels, keep their own background even when a colour is passed.
    if (backColour != kNoColour && isEditLike(control)) {
        pal.setColor(QPalette::Base, vx::skin::toQColor(backColour));
        pal.setColor(QPalette::Window, vx::skin::toQColor(backColour));
    }
    control->setPalette(pal);
    QFont font = control->font();
    // Skips setFont() when the strategy is already right, which spares a font change on each
    // placement.
    if (font.styleStrategy() != QFont::PreferAntialias) {
        font.setStyleStrategy(QFont::PreferAntialias);
        control->setFont(font);
    }
    control->show();
    // Siblings created later would otherwise lie above the control and could cover it.
    control->raise();
    if (focus) control->setFocus(Qt::OtherFocusReason);
}

QRect ShellServices::elementRectFor(vx::skin::Skin* skin, const QString& element, QWidget* control,
                                     bool textRect) const {
    // A null rectangle means that the skin or the element was not found.
    if (!skin) return {};
    vx::skin::SkinButton* b = skin->findButton(element);
    if (!b) return {};
    vx::skin::SkinRect r = b->main.rect;
    // The text rectangle is used only when asked for and not empty; otherwise the whole element
    // counts.
    if (textRect && !b->textRect.isEmpty()) r = b->textRect;
    QWidget* surface = skin->image ? static_cast<QWidget*>(skin->image.data()) : skin->parent.data();
    QRect q = r.toQRect();
    // With no surface to map from, the rectangle stays in skin coordinates.
    if (!surface) return q;
    const QPoint global = surface->mapToGlobal(q.topLeft());
    QWidget* parent = control ? control->parentWidget() : nullptr;
    // The way through global coordinates works even if the skin surface and the control's parent
    // are different widgets. Without a control or a parent, the result stays global.
    return QRect(parent ? parent->mapFromGlobal(global) : global, q.size());
}

bool ShellServices::overlayControl(vx::skin::Skin* skin, const QString& element, QWidget* control, bool focus,
                                    Colour fontColour, Colour backColour) {
    if (!control) return false;
    vx::skin::SkinButton* b = skin ? skin->findButton(element) : nullptr;
    if (!b) {
        // A skin without this element does not offer the control, so it is hidden instead of
        // staying where a previous skin had it.
        control->hide();
        return false;
    }
    QRect rect = elementRectFor(skin, element, control, true);
    const vx::skin::SkinFont& sf = b->fonts[vx::skin::kFontNormal];
    QFont font = vx::skin::captionFont(main_ ? main_->font().family() : control->font().family(), sf);
    // Set before placeControl(), which changes only the antialiasing strategy of the font it
    // finds.
    control->setFont(font);
    if (qobject_cast<QLineEdit*>(control)) {
        // The sample has tall and descending letters, so its height fits ordinary text. In an
        // element 30 high with text 16 high, the edit moves down by 7 and becomes 16 high, which
        // centres the line.
        const int h = QFontMetrics(font).boundingRect(QStringLiteral("jqglih")).height();
        if (h < rect.height()) rect = QRect(rect.left(), rect.top() + (rect.height() - h) / 2, rect.width(), h);
    }
    // Colours the caller leaves open come from the element: its normal font colour and its
    // background colour.
    if (fontColour == kNoColour) fontColour = sf.color;
    if (backColour == kNoColour) backColour = b->backColor;
    placeControl(control, rect, focus, fontColour, backColour);
    return true;
}

bool ShellServices::overlayControlOnSkinColour(vx::skin::Skin* skin, const QString& element, QWidget* control,
                                                bool focus, int x, int y) {
    vx::skin::SkinButton* b = skin ? skin->findButton(element) : nullptr;
    Colour back = kNoColour;
    if (b) {
        const QPoint p(b->main.rect.left + x, b->main.rect.top + y);
        const QImage& sheet = skin->normalSheet();
        // A point outside the sheet leaves kNoColour, and overlayControl() then falls back to the
        // element's background colour.
        if (!sheet.isNull() && sheet.rect().contains(p)) back = vx::skin::fromQColor(sheet.pixelColor(p));
    }
    // Called even without an element, because overlayControl() then hides the control.
    return overlayControl(skin, element, control, focus, b ? b->fonts[vx::skin::kFontNormal].color : kNoColour, back);
}

void ShellServices::hideEditControls(QWidget* window) {
    if (!window) return;
    // The search covers nested children too, so edits inside panels are hidden as well.
    for (QWidget* w : window->findChildren<QWidget*>())
        if (isEditLike(w)) w->hide();
}

// ---- menus ---------------------------------------------------------------------------------

QAction* ShellServices::addMenuItem(QMenu* menu, const QString& caption, int tag) {
    if (!menu) return nullptr;
    QAction* a = menu->addAction(caption);
    // The tag travels in the action's data; attachMenuHandlers() reads it back when the item is
    // chosen.
    a->setData(tag);
    return a;
}

void ShellServices::setMenuItemSizing(QMenu* menu, int minimumWidth) {
    // Items fill the menu's width; the frame adds to the item width.
    const int frame = menu->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, menu) +
                      menu->style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, menu);
    // With a panel width of 1 and a margin of 2, an item width of 100 gives a menu width of 106.
    // Zero removes the minimum.
    menu->setMinimumWidth(minimumWidth > 0 ? minimumWidth + 2 * frame : 0);
}

// The result tells whether skinned menus are installed, not whether a connection was made. With
// measure set, the width is left alone for the caller to determine.
bool ShellServices::attachMenuHandlers(QMenu* menu, bool measure) {
    if (!menu) return false;
    // A second connection would run the handler twice for each chosen item.
    if (!menu->property(kDispatchProperty).toBool()) {
        menu->setProperty(kDispatchProperty, true);
        // triggered() of a menu also reports the actions of its submenus.
        connect(menu, &QMenu::triggered, this, [this](QAction* a) {
            if (a->menu() || a->isSeparator() || !menuHandler_) return;
            // Runs a copy, because the handler may open another menu and so replace menuHandler_
            // while it is still executing.
            MenuTagHandler handler = menuHandler_;
            handler(a->data().toInt());
        });
    }
    if (!measure) setMenuItemSizing(menu, 0);
    return vx::skin::skinnedMenusInstalled();
}

void ShellServices::popupUnder(QMenu* menu, vx::skin::Skin* skin, const QString& element, bool beside) {
    // skin->parent must exist because it serves as the surface when the skin has no image.
    if (!menu || !skin || !skin->parent) return;
    vx::skin::SkinButton* b = skin->findButton(element);
    if (!b) return;
    const vx::skin::SkinRect r = b->main.rect;
    // The menu opens at the element's right edge when beside is set, otherwise at its lower left
    // corner.
    const QPoint local = beside ? QPoint(r.right + 1, r.top) : QPoint(r.left + 1, r.bottom);
    QWidget* surface = skin->image ? static_cast<QWidget*>(skin->image.data()) : skin->parent.data();
    const QPoint at = surface->mapToGlobal(local);
    // The sizing adds the frame again, so the margin is taken off the element's width first.
    setMenuItemSizing(menu, r.width() - kMenuWidthMargin);
    skin->resetPointer();
    if (vx::skin::skinnedMenusInstalled()) vx::skin::setMenuMinimumWidth(r.width());
    lastPopupPoint_ = at;
    // exec() returns only when the menu has closed, so the point and the flag must be set before
    // it. The flag is true just for that time.
    popupShowing_ = true;
    if (hooks_.execMenu)
        hooks_.execMenu(menu, at);
    else
        menu->exec(at);
    popupShowing_ = false;
}

void ShellServices::popupUnderWithHandler(QMenu* menu, vx::skin::Skin* skin, const QString& element,
                                           MenuTagHandler handler, bool beside) {
    if (!menu) return;
    attachMenuHandlers(menu, true);
    // Must be in place before popupUnder(), since the choice is reported while the menu is still
    // running there. All menus share this one handler, so the latest call decides who receives the
    // tags.
    menuHandler_ = std::move(handler);
    // Gives the hook a chance to adapt the button menu before it is shown.
    if (menu == buttonMenu_ && hooks_.beforeButtonFunctionMenu) hooks_.beforeButtonFunctionMenu(menu);
    popupUnder(menu, skin, element, beside);
}

// ---- user-interface switch -------------------------------------------------------------------

void ShellServices::setUserInterfaceEnabled(bool enabled) {
    // The flag follows the nesting: one enable after two disables leaves the
    // interface disabled, and the flag says so.
    if (!enabled) {
        uiEnabled_ = false;
        // Only the first of nested calls touches the widgets. Two disables and two enables take
        // the depth through 1, 2, 1 and 0, and the hook is told once for each direction.
        if (uiDepth_++ != 0) return;
        remembered_.clear();
        if (main_) {
            main_->setCursor(Qt::WaitCursor);
            int n = 0;
            for (QWidget* w : main_->findChildren<QWidget*>()) {
                if (n++ < kRememberedComponents) remembered_.emplace_back(w, w->isEnabled());
                w->setEnabled(false);
            }
        }
        if (hooks_.userInterfaceSwitched) hooks_.userInterfaceSwitched(false);
    } else {
        // An enable without a matching disable is ignored, which keeps the depth from falling
        // below zero.
        if (uiDepth_ == 0) return;
        if (--uiDepth_ != 0) return;
        uiEnabled_ = true;
        // Restore in reverse so a parent re-enabled last does not override
        // the state remembered for its children.
        for (auto it = remembered_.rbegin(); it != remembered_.rend(); ++it)
            if (it->first) it->first->setEnabled(it->second);
        remembered_.clear();
        if (main_) main_->unsetCursor();
        if (hooks_.userInterfaceSwitched) hooks_.userInterfaceSwitched(true);
    }
}

}  // namespace vx::shell
