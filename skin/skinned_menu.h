// Skinned popup menus: once installed, every QMenu of the program is drawn
// in fixed colours — background, frame, text, a translucent highlight — and,
// when the menu opacity is below 100 %, over a blurred copy of the screen
// behind it.
#pragma once

#include "skin/skin_types.h"

#include <QImage>
#include <QProxyStyle>
#include <QString>

class QMenu;

namespace vx::skin {

struct MenuStyle {
    Colour frame = rgb(0, 0, 0);               // outer frame line, separators
    Colour background = 0x323232;              // menu background
    Colour text = 0xC0C0C0;                    // normal items
    Colour highlightFill = 0x646464;           // selected item
    Colour highlightFrame = 0x808080;          // selected item outline
    Colour highlightedText = rgb(0, 255, 0);   // selected item text
    Colour defaultText = 0xFFFFFF;             // the default item (bold)
    Colour disabledText = 0x4B4B4B;            // grey items
    int highlightOpacity = 128;                // 0..256 (256 opaque)
    int menuOpacity = 222;                     // 0..256
    QString highlightPicture, backgroundPicture, checkPicture;  // optional
};

// Opacity given in percent, as stored: p * 256 / 100.
constexpr int opacityFromPercent(int percent) { return percent * 256 / 100; }

// Installs the style for every menu of the program. False, and nothing
// installed, when there is no application object or a picture named cannot
// be loaded.
bool installSkinnedMenus(const MenuStyle& style);
void uninstallSkinnedMenus();
bool skinnedMenusInstalled();
const MenuStyle& skinnedMenuStyle();

// The first-level menu of the next popup is at least this wide; cleared
// once that menu closes.
void setMenuMinimumWidth(int pixels);
int pendingMenuMinimumWidth();

// Number of menu levels whose backgrounds are cached (at most 20).
int skinnedMenuLevels();

// Item metrics: separators 8 pixels high, other items as high as the text
// and at least 18; width = text width + 43, at least `minimumWidth`.
QSize skinnedMenuItemSize(const QSize& textSize, bool separator, int minimumWidth);

// The style applied to menus (exposed for tests and the viewer).
class SkinnedMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    SkinnedMenuStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace vx::skin
