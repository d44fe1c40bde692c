// The tray, the menus and the shell services of the configurator, joined to
// the main window. MainWindow creates one ShellIntegration in its constructor,
// before its start-up runs, and the integration fills the main window's
// ShellParts hooks:
//
//   updateTrayState      -> TrayIcon::setTrayState(-1)
//   languageMenu         -> the language menu dropped down under "Language"
//   applyMenuTexts       -> tray and button-function menu re-captions
//   hideOverlayControls  -> ShellServices::hideEditControls(main window)
//   releaseKeyboard      -> KeyboardGrab::setGrabbing(false)
//   userInterfaceEnabled -> ShellServices::userInterfaceEnabled
//
// Hooks whose windows do not exist yet stay empty (the main window skips
// them): manageProfiles (profile manager dialog), openUpdateWindow,
// deviceSetChanged and startUpdateCheck (update window), runLightSyncEditor
// and deviceKindsChanged (lighting editor), setAutoProfileSwitch (per-program
// profile switch). The macro window will set its recorder on keyboardGrab().
#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace vx::shell {
class ButtonFunctionMenu;
class KeyboardGrab;
class SessionAutostart;
class LanguageMenu;
class ShellServices;
class TrayIcon;
}  // namespace vx::shell

namespace vx::app {

class MainWindow;

class ShellIntegration {
public:
    // Builds the language menu, the tray (hidden, ignoring input, icons from
    // the program folder), the button-function menu, the services, the
    // keyboard grab, installs the skinned menu look, and fills
    // form.Parts(). Called from MainWindow's constructor before the start-up.
    explicit ShellIntegration(MainWindow& form);
    ~ShellIntegration();

    // Post-creation step: the tray menu is attached, the tray reacts to
    // input, and with --emulate the "Emulated devices" submenu is added.
    void postCreate();

    // Re-captions the tray and the button-function menu.
    void applyMenuTexts();
    // The language switch: what choosing a language item does.
    bool setLanguage(int tag);
    // The interface font from the current language on the windows and pages.
    void applyInterfaceFont();

    vx::shell::TrayIcon& tray() const { return *tray_; }
    vx::shell::LanguageMenu& languages() const { return *languages_; }
    vx::shell::ButtonFunctionMenu& buttonFunctionMenu() const { return *buttonMenu_; }
    vx::shell::ShellServices& services() const { return *services_; }
    vx::shell::KeyboardGrab& keyboardGrab() const { return *grab_; }

    // The tray's "Start with the session": writes or removes the session's
    // autostart entry and keeps the setting; a failure is shown in a message
    // and changes nothing. False on failure.
    bool setStartWithSession(bool on);
    const vx::shell::SessionAutostart& autostart() const { return *autostart_; }

    static constexpr int kRowAutostartNotWritten = 521;
    static constexpr int kRowAutostartNotRemoved = 522;

    // How popup menus are run: replaceable (tests choose an item instead of
    // waiting for a user); empty: QMenu::exec at the point.
    std::function<void(QMenu* menu, const QPoint& at)> execMenu;

private:
    void execMenuAt(QMenu* menu, const QPoint& at);

    MainWindow& form_;
    std::unique_ptr<vx::shell::LanguageMenu> languages_;
    std::unique_ptr<vx::shell::TrayIcon> tray_;
    std::unique_ptr<vx::shell::ButtonFunctionMenu> buttonMenu_;
    std::unique_ptr<vx::shell::ShellServices> services_;
    std::unique_ptr<vx::shell::KeyboardGrab> grab_;
    std::unique_ptr<vx::shell::SessionAutostart> autostart_;
};

}  // namespace vx::app
