/*
 * Gives the program's QMenus a skinned look through a proxy style and an event filter on the
 * application, which share one MenuState. Installing loads the pictures and hooks the menus that
 * exist; the filter hooks later ones when they are polished. On Show it caches a background for
 * the menu, which the style paints as the panel before the items go on top, and on Hide it drops
 * that background. The style also supplies item sizes and margins, so that layout and drawing
 * agree.
 */
#include "skin/skinned_menu.h"

#include "skin/image_utils.h"

#include <QApplication>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace vx::skin {

namespace {

// A menu shown when this many are cached gets no entry, and its panel is filled with the plain
// background colour.
constexpr int kMaxLevels = 20;
constexpr int kFrame = 1;
const char* const kHookedProperty = "vxSkinnedMenuHooked";

class MenuFilter;

// The menu pointers in `levels` serve only as keys and are not followed. A null image there is a
// valid entry: the menu is open but needs no prepared background. A `pendingMinWidth` of 0 means
// no minimum.
struct MenuState {
    bool installed = false;
    MenuStyle style;
    QImage highlightPic, backgroundPic, checkPic;
    SkinnedMenuStyle* proxy = nullptr;
    MenuFilter* filter = nullptr;
    QHash<const QMenu*, QImage> levels;
    QPointer<QMenu> firstLevel;
    int pendingMinWidth = 0;
};

MenuState& menuState() {
    static MenuState s;
    return s;
}

// Returns a null image when the menu is opaque and has no picture, because a plain fill at paint
// time is enough. Otherwise the picture or the colour is laid down first and then, below 256,
// mixed with a blurred grab of the screen area the menu will cover. If the grab fails, the unmixed
// background is used.
QImage buildLevelBackground(QMenu* menu) {
    const MenuStyle& st = menuState().style;
    if (st.menuOpacity >= 256 && menuState().backgroundPic.isNull()) return QImage();
    const QSize size = menu->size();
    QImage bg = newBitmap24(size.width(), size.height());
    if (bg.isNull()) return bg;
    if (!menuState().backgroundPic.isNull()) stretchHalftone(bg, bg.rect(), menuState().backgroundPic, menuState().backgroundPic.rect());
    else bg.fill(toQColor(st.background));
    if (st.menuOpacity < 256) {
        QScreen* screen = menu->screen();
        QImage shot;
        if (screen) {
            const QRect g = menu->geometry();
            shot = screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
        }
        if (!shot.isNull()) {
            // The grab can have more pixels than the menu has units on a scaled screen, so it is
            // brought to the size and format of `bg` before the two are blended.
            shot = shot.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(kFormat24);
            blurBitmap(shot, 6, 0);
            blendBitmaps(bg, shot, st.menuOpacity);
        }
    }
    return bg;
}

// QMenu lays its items out once and keeps that layout; a style change makes
// it measure them again (with the new minimum width).
void relayoutItems(QMenu* menu) {
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(menu, &change);
}

// Sits on the application object, so it sees the events of all its widgets. It only observes: each
// path returns false and the event goes on to its target.
class MenuFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !menuState().installed) return false;
        switch (event->type()) {
        // Polish comes before a widget is first shown, so a menu created after installation has
        // the style before it appears. It may come again, which hook allows for.
        case QEvent::Polish:
            hook(menu);
            break;
        case QEvent::Show:
            // Qt sends Show before the window is on the screen, so the grab does not contain the
            // menu itself. The entry is stored even when the image is null, because the number of
            // entries is also what tells a submenu from a first-level menu.
            if (menuState().levels.size() < kMaxLevels) menuState().levels.insert(menu, buildLevelBackground(menu));
            break;
        case QEvent::Hide:
            menuState().levels.remove(menu);
            break;
        default:
            break;
        }
        return false;
    }

    // May be called repeatedly for one menu. The style is set whenever it differs, but the signals
    // are connected once, and the property that records this outlives an uninstall. A later
    // install therefore sets the new proxy without doubling the handlers, which read the current
    // state each time they run.
    static void hook(QMenu* menu) {
        if (menu->style() != menuState().proxy) menu->setStyle(menuState().proxy);
        if (menu->property(kHookedProperty).toBool()) return;
        menu->setProperty(kHookedProperty, true);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
            // aboutToShow is emitted before the Show event adds this menu's entry. A first-level
            // menu thus finds the cache empty, while a submenu finds its parent there.
            if (!menuState().installed || !menuState().levels.isEmpty()) return;  // a submenu
            menuState().firstLevel = menu;
            if (menuState().pendingMinWidth > 0) {
                menu->setMinimumWidth(menuState().pendingMinWidth);
                relayoutItems(menu);
            }
        });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
            // A closing submenu stops here. Only the first-level menu gives up the minimum width,
            // so the width lasts for one popup.
            if (menuState().firstLevel != menu) return;
            if (menuState().pendingMinWidth > 0) {
                menu->setMinimumWidth(0);
                relayoutItems(menu);
            }
            menuState().pendingMinWidth = 0;
            menuState().firstLevel = nullptr;
        });
        // Covers a menu destroyed while its entry still exists; otherwise a new menu at the same
        // address could be matched with the old background.
        QObject::connect(menu, &QObject::destroyed, [menu] { menuState().levels.remove(menu); });
    }
};

QColor c(Colour c) { return toQColor(c); }

}  // namespace

// With no minimum, text of 100 by 14 gives an item of 143 by 18, and a separator is 43 by 8.
QSize skinnedMenuItemSize(const QSize& textSize, bool separator, int minimumWidth) {
    if (separator) return QSize(std::max(minimumWidth, 43), 8);
    return QSize(std::max(textSize.width() + 43, minimumWidth), std::max(textSize.height(), 18));
}

// An earlier skin is taken down before the new pictures are loaded, so a picture that fails to
// load leaves the menus unskinned rather than in the old skin.
bool installSkinnedMenus(const MenuStyle& style) {
    if (!qApp) return false;
    if (menuState().installed) uninstallSkinnedMenus();
    MenuState& s = menuState();
    s.style = style;
    // An empty path counts as success and leaves a null image, which the drawing code takes as "no
    // picture".
    auto load = [](const QString& path, QImage& out) {
        out = QImage();
        if (path.isEmpty()) return true;
        out = loadImageFile(path);
        return !out.isNull();
    };
    if (!load(style.highlightPicture, s.highlightPic) || !load(style.backgroundPicture, s.backgroundPic) ||
        !load(style.checkPicture, s.checkPic)) {
        s.highlightPic = s.backgroundPic = s.checkPic = QImage();
        return false;
    }
    s.proxy = new SkinnedMenuStyle();
    s.filter = new MenuFilter(qApp);
    qApp->installEventFilter(s.filter);
    s.installed = true;
    // Menus that are already polished may not get another Polish event, so they are hooked here
    // directly.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* m = qobject_cast<QMenu*>(w)) MenuFilter::hook(m);
    return true;
}

void uninstallSkinnedMenus() {
    MenuState& s = menuState();
    if (!s.installed) return;
    // Cleared first, so that the filter and the connected handlers ignore whatever events the
    // style changes below set off.
    s.installed = false;
    if (qApp) {
        qApp->removeEventFilter(s.filter);
        // Widgets do not own their style. Each menu must let go of the proxy before it is deleted,
        // or it would keep a dangling pointer.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->style() == s.proxy) m->setStyle(nullptr);
    }
    delete s.filter;
    s.filter = nullptr;
    delete s.proxy;
    s.proxy = nullptr;
    s.levels.clear();
    s.pendingMinWidth = 0;
    s.highlightPic = s.backgroundPic = s.checkPic = QImage();
}

bool skinnedMenusInstalled() { return menuState().installed; }
const MenuStyle& skinnedMenuStyle() { return menuState().style; }
// Has to be set before the menu opens, as it is read in aboutToShow. Negative values become 0,
// meaning no minimum.
void setMenuMinimumWidth(int pixels) { menuState().pendingMinWidth = std::max(0, pixels); }
int pendingMenuMinimumWidth() { return menuState().pendingMinWidth; }
int skinnedMenuLevels() { return int(menuState().levels.size()); }

// ---- style -------------------------------------------------------------------------

SkinnedMenuStyle::SkinnedMenuStyle() : QProxyStyle() {}

// Takes over the menu panel and frame and leaves the other elements to the base style. The panel
// uses the cached background if there is a usable one, else the flat colour.
void SkinnedMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    const MenuStyle& st = menuState().style;
    if (element == PE_PanelMenu) {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        const auto it = menu ? menuState().levels.constFind(menu) : menuState().levels.constEnd();
        if (it != menuState().levels.constEnd() && !it->isNull()) painter->drawImage(option->rect.topLeft(), *it);
        else painter->fillRect(option->rect, c(st.background));
        painter->setPen(c(st.frame));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel pen draws the outline one pixel beyond the rectangle's width and height, so
        // 100 by 50 is passed as 99 by 49 to stay inside.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    }
    if (element == PE_FrameMenu) {
        painter->setPen(c(st.frame));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SkinnedMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    // The cast gives null for options of another type, and those go to the base style too.
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if ((element != CE_MenuItem && element != CE_MenuEmptyArea) || !mi) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (element == CE_MenuEmptyArea) return;  // the panel already shows there
    const MenuStyle& st = menuState().style;
    const QRect r = mi->rect;
    // One painter can serve several items, so pen, font and opacity are put back on both ways out
    // below.
    painter->save();
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->setPen(c(st.frame));
        const int y = r.top() + r.height() / 2;
        painter->drawLine(r.left() + 1, y, r.right() - 1, y);
        painter->restore();
        return;
    }
    const bool enabled = mi->state & State_Enabled;
    // A disabled item never counts as selected, so it gets no highlight under the pointer.
    const bool selected = enabled && (mi->state & State_Selected);
    if (selected && st.highlightOpacity > 0) {
        // 128 becomes 0.5; values above 256 are treated as opaque.
        const qreal opacity = std::min(st.highlightOpacity, 256) / 256.0;
        if (!menuState().highlightPic.isNull()) {
            painter->setOpacity(opacity);
            painter->drawImage(r, menuState().highlightPic);
            painter->setOpacity(1.0);
        } else {
            painter->setOpacity(opacity);
            painter->fillRect(r, c(st.highlightFill));
            painter->setPen(c(st.highlightFrame));
            painter->drawRect(r.adjusted(0, 0, -1, -1));
            painter->setOpacity(1.0);
            // The outline above was drawn at the highlight's opacity. Over a translucent fill of
            // another colour it is drawn again at full strength, so that it stays crisp.
            if (st.highlightOpacity < 256 && st.highlightFrame != st.highlightFill) {
                painter->setPen(c(st.highlightFrame));
                painter->drawRect(r.adjusted(0, 0, -1, -1));
            }
        }
    }
    QColor textColour = c(st.text);
    QFont font = mi->font;
    // Disabled wins over selected, and selected over default. A selected default item therefore
    // takes the highlight colour but stays bold.
    if (!enabled) {
        textColour = c(st.disabledText);
    } else if (selected) {
        textColour = c(st.highlightedText);
    } else if (mi->menuItemType == QStyleOptionMenuItem::DefaultItem) {
        textColour = c(st.defaultText);
    }
    if (mi->menuItemType == QStyleOptionMenuItem::DefaultItem) font.setBold(true);
    painter->setFont(font);
    painter->setPen(textColour);

    if (mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked) {
        // Covers the 16 pixels from 4 to 20, just left of the text; in a row 18 high it starts 1
        // pixel down.
        const QRect box(r.left() + 4, r.top() + (r.height() - 16) / 2, 16, 16);
        if (!menuState().checkPic.isNull()) {
            painter->drawImage(box, menuState().checkPic);
        } else {
            painter->setRenderHint(QPainter::Antialiasing, true);
            QPainterPath tick;
            tick.moveTo(box.left() + 3.5, box.top() + 8.5);
            tick.lineTo(box.left() + 6.5, box.top() + 11.5);
            tick.lineTo(box.left() + 12.5, box.top() + 4.5);
            painter->strokePath(tick, QPen(textColour, 2));
            painter->setRenderHint(QPainter::Antialiasing, false);
        }
    }
    if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
        const int cx = r.right() - 8, cy = r.top() + r.height() / 2;
        QPainterPath arrow;
        arrow.moveTo(cx - 2, cy - 3);
        arrow.lineTo(cx + 1, cy);
        arrow.lineTo(cx - 2, cy + 3);
        arrow.closeSubpath();
        painter->fillPath(arrow, textColour);
    }
    QString text = mi->text;
    QString shortcut;
    // A tab in the item text separates the label from the shortcut.
    if (const int tab = int(text.indexOf(u'\t')); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
    }
    // 20 pixels on the left are kept for the check mark and 14 on the right for the submenu arrow,
    // 34 in all: an item 143 wide has 109 for text.
    const QRect textBox(r.left() + 20, r.top(), std::max(0, r.width() - 34), r.height());
    const QFontMetrics fm(font);
    const int flags = int(Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic);
    if (!shortcut.isEmpty()) painter->drawText(textBox, flags | Qt::AlignRight, shortcut);
    // The 12 pixels keep the label, which is elided if need be, from touching the shortcut.
    const int shortcutWidth = shortcut.isEmpty() ? 0 : fm.horizontalAdvance(shortcut) + 12;
    painter->drawText(textBox.adjusted(0, 0, -shortcutWidth, 0), flags | Qt::AlignLeft,
                      fm.elidedText(text, Qt::ElideRight, textBox.width() - shortcutWidth, Qt::TextShowMnemonic));
    painter->restore();
}

// Ignores the size passed in and measures the text again in the font used for drawing, bold for
// the default item. The tab counts as four spaces, which reserves a gap before the shortcut. The
// minimum passed on is 0 because the popup's minimum width is set on the menu widget.
QSize SkinnedMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const {
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !mi) return QProxyStyle::sizeFromContents(type, option, size, widget);
    const bool separator = mi->menuItemType == QStyleOptionMenuItem::Separator;
    QFont font = mi->font;
    if (mi->menuItemType == QStyleOptionMenuItem::DefaultItem) font.setBold(true);
    const QFontMetrics fm(font);
    QString text = mi->text;
    text.replace(u'\t', QStringLiteral("    "));
    const QSize textSize(fm.horizontalAdvance(text), fm.height());
    return skinnedMenuItemSize(textSize, separator, 0);
}

int SkinnedMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    // Leaves room for the one-pixel frame line that the panel draws.
    case PM_MenuPanelWidth: return kFrame;
    case PM_MenuHMargin: return 1;
    case PM_MenuVMargin: return 2;
    case PM_MenuDesktopFrameWidth: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int SkinnedMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const {
    // Makes a menu too tall for the screen scroll instead of spreading over several columns.
    if (hint == SH_Menu_Scrollable) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace vx::skin
