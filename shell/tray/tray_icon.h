// The notification-area icon of the configurator and its menu.
//
// TrayIcon owns a QSystemTrayIcon with two icons (a device is present / no
// device), the tray menu ("Configuration", a hidden "Check for online
// updates", "Start with the session", "Exit"), and, in emulation mode only, an "Emulated devices"
// submenu whose actions the program supplies. It reaches the main window only
// through the callbacks it is given.
//
// Typical use by the main window:
//   TrayIcon tray({.showMainWindow = ..., .exitProgram = ..., .anyDeviceReady = ...});
//   tray.LoadIcons(programFolder);     // "Icon.ico" / "IconUnplug.ico", else drawn ones
//   tray.SetTrayState(-1);             // first state: shows the icon
//   tray.AttachMenu();                 // post-creation step: menu reacts from now on
//   ... on a language change: tray.ApplyTexts();
#pragma once

#include <QIcon>
#include <QObject>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace vx::shell {

struct TrayCallbacks {
    // "Configuration" and a double click: ShowMainWindow(true, false).
    std::function<void()> showMainWindow;
    // "Exit": mark the close as an exit and close the main window.
    std::function<void()> exitProgram;
    // "Check for online updates" (the item is hidden; kept for completeness).
    std::function<void()> checkUpdate;
    // SetTrayState(mode < 0): whether some device is available and ready.
    std::function<bool()> anyDeviceReady;
    // The no-device state hides the main window.
    std::function<void()> hideMainWindow;
    // "Start with the session": whether it is on (the check mark), and the
    // user's choice. The item (with a separator before it) is in the menu
    // only when both are given.
    std::function<bool()> startWithSession;
    std::function<void(bool on)> setStartWithSession;
};

// One action of the "Emulated devices" submenu (plug, unplug, press a button).
struct EmulatedAction {
    QString caption;
    std::function<void()> run;
    // When set, the item is checkable and shows this state each time the
    // submenu opens (e.g. whether a device is plugged in).
    std::function<bool()> checked = {};
    // A separator goes before the item.
    bool separatorBefore = false;
};

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // Language-table rows of the tray menu and the hint text.
    static constexpr int kRowConfig = 5;
    static constexpr int kRowCheckUpdate = 214;
    static constexpr int kRowExit = 6;
    static constexpr int kRowStartWithSession = 520;
    static inline const QString kHint = QStringLiteral("Software Veltrax");
    static inline const QString kEmulatedMenuCaption = QStringLiteral("Emulated devices");

    explicit TrayIcon(TrayCallbacks callbacks, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Uses "Icon.ico" and "IconUnplug.ico" of `folder` when they exist and
    // load; a missing or unreadable file is replaced by a drawn icon.
    void loadIcons(const QString& folder);
    // Sets the two icons directly (a null icon counts as missing).
    void setIcons(const QIcon& present, const QIcon& noDevice);
    // Drawn stand-ins for the icon files (a small mouse, greyed and crossed
    // out for "no device").
    static QIcon drawnIcon(bool present);

    // mode > 0 device present, 0 no device, < 0 decided by anyDeviceReady.
    // Present: the icon shows the device-present icon and "Configuration" is
    // enabled. No device: the no-device icon, "Configuration" disabled and the
    // main window hidden. A state without a usable icon keeps the current
    // icon. The icon is made visible in both states, so the program can
    // always be reached and ended.
    void setTrayState(int mode);
    bool devicePresent() const { return present_; }

    // Connects the menu and the icon's clicks; before this the tray ignores
    // its input (the post-creation step calls it).
    void attachMenu();
    bool menuAttached() const { return attached_; }
    // The user-interface switch: while false the tray ignores clicks and
    // double clicks.
    void setInputEnabled(bool enabled) { inputEnabled_ = enabled; }
    bool inputEnabled() const { return inputEnabled_; }

    // Re-captions the menu from the current language table.
    void applyTexts();

    // Adds (or replaces) the "Emulated devices" submenu; an empty list
    // removes it.
    void setEmulatedActions(std::vector<EmulatedAction> actions);

    // A click on the icon, as the platform reports it (also used by tests):
    // a double click opens the main window, a single click opens the menu.
    void handleDoubleClick();

    QSystemTrayIcon* icon() const { return icon_.get(); }
    QMenu* menu() const { return menu_.get(); }
    QMenu* emulatedMenu() const { return emulatedMenu_; }
    QAction* configAction() const { return config_; }
    QAction* checkUpdateAction() const { return checkUpdate_; }
    QAction* exitAction() const { return exit_; }
    // Null when the program does not offer it.
    QAction* startWithSessionAction() const { return startWithSession_; }
    // The icon currently set (null before any state with a usable icon).
    QIcon currentIcon() const;

private:
    void onConfig();
    void onExit();
    void onCheckUpdate();
    void onStartWithSession(bool checked);

    TrayCallbacks cb_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QAction* config_ = nullptr;
    QAction* separatorUpdate_ = nullptr;
    QAction* checkUpdate_ = nullptr;
    QAction* separatorSession_ = nullptr;
    QAction* startWithSession_ = nullptr;
    QAction* separatorExit_ = nullptr;
    QAction* exit_ = nullptr;
    QPointer<QMenu> emulatedMenu_;
    QAction* emulatedSeparator_ = nullptr;
    std::vector<EmulatedAction> emulated_;
    QIcon presentIcon_, noDeviceIcon_;
    bool present_ = false;
    bool attached_ = false;
    bool inputEnabled_ = true;
};

}  // namespace vx::shell
