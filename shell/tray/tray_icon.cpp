/*
 * Shows the tray icon with its menu and hands the user's choices to the program through the
 * callbacks in cb_. The constructor builds the menu and its connections, setTrayState picks the
 * icon and makes it visible, and attachMenu hooks the menu to the icon. Clicks and menu choices
 * are acted on only once attachMenu has run and while inputEnabled_ is set. Icons have to be
 * loaded or set before setTrayState, because an icon without a picture stays hidden.
 */
#include "shell/tray/tray_icon.h"

#include "shell/lang/languages.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace vx::shell {

namespace {

// A QIcon made from a path can be non-null and still hold no picture, so the list of sizes is
// asked as well.
bool usable(const QIcon& icon) { return !icon.isNull() && !icon.availableSizes().isEmpty(); }

QIcon loadIconFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return {};
    QIcon icon(path);
    // QIcon is lazy: an unreadable file shows up as no pixmap.
    if (icon.pixmap(32, 32).isNull()) return {};
    return icon;
}

}  // namespace

TrayIcon::TrayIcon(TrayCallbacks callbacks, QObject* parent)
    : QObject(parent), cb_(std::move(callbacks)), menu_(std::make_unique<QMenu>()),
      icon_(std::make_unique<QSystemTrayIcon>()) {
    // Menu order: Config (default, bold), separator, Check Update (hidden with
    // its separator), separator, Start with the session (checkable; only when
    // the program offers it), separator, Exit.
    config_ = menu_->addAction(QString());
    QFont bold = config_->font();
    bold.setBold(true);
    config_->setFont(bold);
    menu_->setDefaultAction(config_);
    separatorUpdate_ = menu_->addSeparator();
    checkUpdate_ = menu_->addAction(QString());
    // Both callbacks are needed: the code behind this item calls them without checking, which
    // works because the item exists only when both are given.
    if (cb_.startWithSession && cb_.setStartWithSession) {
        separatorSession_ = menu_->addSeparator();
        startWithSession_ = menu_->addAction(QString());
        startWithSession_->setCheckable(true);
        startWithSession_->setChecked(cb_.startWithSession());
        // The check mark shows the setting as it is each time the menu opens.
        connect(menu_.get(), &QMenu::aboutToShow, this,
                [this] { startWithSession_->setChecked(cb_.startWithSession()); });
    }
    separatorExit_ = menu_->addSeparator();
    exit_ = menu_->addAction(QString());
    separatorUpdate_->setVisible(false);
    checkUpdate_->setVisible(false);

    connect(config_, &QAction::triggered, this, &TrayIcon::onConfig);
    connect(exit_, &QAction::triggered, this, &TrayIcon::onExit);
    connect(checkUpdate_, &QAction::triggered, this, &TrayIcon::onCheckUpdate);
    // The triggered signal comes from the user's click and not from setChecked, so
    // onStartWithSession can correct the mark without calling itself again.
    if (startWithSession_) connect(startWithSession_, &QAction::triggered, this, &TrayIcon::onStartWithSession);

    icon_->setToolTip(kHint);
    applyTexts();
}

TrayIcon::~TrayIcon() {
    if (icon_) {
        icon_->hide();
        // The icon lets go of the menu while both objects still exist; the members are destroyed
        // only after this body.
        icon_->setContextMenu(nullptr);
    }
}

QIcon TrayIcon::drawnIcon(bool present) {
    QIcon icon;
    for (int size : {16, 22, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The shapes are laid out once on a 32 x 32 grid and scaled to each size: at 48 pixels s
        // is 1.5, so the 1.5 wide outline becomes 2.25 pixels.
        const qreal s = size / 32.0;
        p.scale(s, s);
        // A mouse seen from above: a rounded body with a split for the buttons.
        QPainterPath body;
        body.addRoundedRect(QRectF(8, 3, 16, 26), 8, 8);
        const QColor fill = present ? QColor(0x1E, 0xC8, 0x3C) : QColor(0x78, 0x78, 0x78);
        p.setPen(QPen(QColor(20, 20, 20), 1.5));
        p.setBrush(fill);
        p.drawPath(body);
        p.drawLine(QPointF(16, 3), QPointF(16, 13));
        p.drawLine(QPointF(8.5, 13), QPointF(23.5, 13));
        if (!present) {
            p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 3.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 27), QPointF(27, 5));
        }
        // The painter has to finish before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

void TrayIcon::loadIcons(const QString& folder) {
    const QDir dir(folder);
    QIcon present = loadIconFile(dir.filePath(QStringLiteral("Icon.ico")));
    QIcon noDevice = loadIconFile(dir.filePath(QStringLiteral("IconUnplug.ico")));
    // Each file is judged by itself, so a folder with just one good file gives one loaded and one
    // drawn icon.
    setIcons(usable(present) ? present : drawnIcon(true), usable(noDevice) ? noDevice : drawnIcon(false));
}

void TrayIcon::setIcons(const QIcon& present, const QIcon& noDevice) {
    // The icons are only stored here; the tray shows them from the next setTrayState on.
    presentIcon_ = present;
    noDeviceIcon_ = noDevice;
}

QIcon TrayIcon::currentIcon() const { return icon_->icon(); }

void TrayIcon::setTrayState(int mode) {
    // The callback is asked for a negative mode only, and without a callback such a mode means no
    // device.
    const bool present = mode > 0 || (mode < 0 && cb_.anyDeviceReady && cb_.anyDeviceReady());
    present_ = present;
    // The device-present icon is the fallback: without a usable no-device icon it is shown in both
    // states. If neither is usable, chosen stays null and the tray keeps the icon it has.
    QIcon chosen = usable(presentIcon_) ? presentIcon_ : QIcon();
    if (!present && usable(noDeviceIcon_)) chosen = noDeviceIcon_;
    if (!chosen.isNull()) icon_->setIcon(chosen);
    config_->setEnabled(present);
    if (!present && cb_.hideMainWindow) cb_.hideMainWindow();
    // A tray icon without an icon warns and shows nothing; keep it hidden
    // until it has one.
    if (!icon_->icon().isNull()) icon_->setVisible(true);
}

void TrayIcon::attachMenu() {
    // A second call must not connect again, or each click would be handled twice.
    if (attached_) return;
    attached_ = true;
    icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (!inputEnabled_) return;
        if (reason == QSystemTrayIcon::DoubleClick) {
            handleDoubleClick();
        } else if (reason == QSystemTrayIcon::Trigger) {
            // The left button opens the menu too.
            menu_->popup(QCursor::pos());
        }
    });
}

void TrayIcon::handleDoubleClick() {
    if (!attached_ || !inputEnabled_) return;
    if (cb_.showMainWindow) cb_.showMainWindow();
}

void TrayIcon::applyTexts() {
    config_->setText(vx::lang::text(kRowConfig));
    checkUpdate_->setText(vx::lang::text(kRowCheckUpdate));
    exit_->setText(vx::lang::text(kRowExit));
    if (startWithSession_) startWithSession_->setText(vx::lang::text(kRowStartWithSession));
}

void TrayIcon::setEmulatedActions(std::vector<EmulatedAction> actions) {
    // Deleting the submenu also deletes the actions it owns and clears emulatedMenu_, which is a
    // QPointer. The separator is a plain pointer and has to be reset by hand, or the next call
    // would delete it twice.
    if (emulatedMenu_) {
        menu_->removeAction(emulatedMenu_->menuAction());
        delete emulatedMenu_;
    }
    if (emulatedSeparator_) {
        menu_->removeAction(emulatedSeparator_);
        delete emulatedSeparator_;
        emulatedSeparator_ = nullptr;
    }
    emulated_ = std::move(actions);
    if (emulated_.empty()) return;
    emulatedMenu_ = new QMenu(kEmulatedMenuCaption, menu_.get());
    for (size_t i = 0; i < emulated_.size(); ++i) {
        if (emulated_[i].separatorBefore) emulatedMenu_->addSeparator();
        QAction* a = emulatedMenu_->addAction(emulated_[i].caption);
        // The slot keeps the index and not the action, so it looks up emulated_ at the time of the
        // click; the range check covers a list that has since become shorter.
        connect(a, &QAction::triggered, this, [this, i] {
            if (inputEnabled_ && i < emulated_.size() && emulated_[i].run) emulated_[i].run();
        });
        if (auto checked = emulated_[i].checked) {
            a->setCheckable(true);
            a->setChecked(checked());
            // With the action as context object the connection ends when the action is deleted, so
            // the captured pointer is not used after that.
            connect(emulatedMenu_, &QMenu::aboutToShow, a, [a, checked] { a->setChecked(checked()); });
        }
    }
    // Placed before "Exit", after its own separator.
    emulatedSeparator_ = new QAction(menu_.get());
    emulatedSeparator_->setSeparator(true);
    // Both calls insert directly before exit_, so the order becomes submenu, separator, "Exit".
    menu_->insertAction(exit_, emulatedMenu_->menuAction());
    menu_->insertAction(exit_, emulatedSeparator_);
}

void TrayIcon::onConfig() {
    if (!attached_ || !inputEnabled_) return;
    if (cb_.showMainWindow) cb_.showMainWindow();
}

void TrayIcon::onExit() {
    if (!attached_ || !inputEnabled_) return;
    if (cb_.exitProgram) cb_.exitProgram();
}

void TrayIcon::onStartWithSession(bool checked) {
    // Qt has already flipped the mark when this runs, so it is set again from the callback even
    // when the click is ignored.
    if (attached_ && inputEnabled_) cb_.setStartWithSession(checked);
    // The mark shows what the setting now is, not what was clicked: a
    // failed change (or a click while input is off) leaves it as it was.
    startWithSession_->setChecked(cb_.startWithSession());
}

void TrayIcon::onCheckUpdate() {
    if (!attached_ || !inputEnabled_) return;
    if (cb_.checkUpdate) cb_.checkUpdate();
}

}  // namespace vx::shell
