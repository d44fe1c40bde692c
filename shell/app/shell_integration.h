// The tray, the menus and the shell services of the configurator, joined to
// the main window. TForm1 creates one TShellIntegration in its constructor,
// before its start-up runs, and the integration fills the main window's
// ShellParts hooks:
//
//   updateTrayState      -> TTrayIcon::SetTrayState(-1)
//   languageMenu         -> the language menu dropped down under "Language"
//   applyMenuTexts       -> tray and button-function menu re-captions
//   hideOverlayControls  -> TShellServices::HideEditControls(main window)
//   removeKeyboardHook   -> TKeyboardGrab::SetKeyboardHook(false)
//   userInterfaceEnabled -> TShellServices::UserInterfaceEnabled
//   typeText             -> the desktop's typer (XTEST on X11)
//   openPath             -> OpenLaunchPath (no shell)
//
// Hooks whose windows do not exist yet stay empty (the main window skips
// them): manageProfiles (profile manager dialog), openUpdateWindow,
// deviceSetChanged and startUpdateCheck (update window), runLightSyncEditor
// and deviceKindsChanged (lighting editor), setShellHook (per-program
// profile switch). The macro window will set its recorder on KeyboardGrab().
#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace vx::shell {
class TButtonFunctionMenu;
class TKeyboardGrab;
class TLanguageMenu;
class TShellServices;
class TTextTyper;
class TTrayIcon;
}  // namespace vx::shell

namespace vx::app {

class TForm1;

class TShellIntegration {
public:
    // Builds the language menu, the tray (hidden, ignoring input, icons from
    // the program folder), the button-function menu, the services, the
    // keyboard grab and the typer, installs the skinned menu look, and fills
    // form.Parts(). Called from TForm1's constructor before the start-up.
    explicit TShellIntegration(TForm1& form);
    ~TShellIntegration();

    // Post-creation step: the tray menu is attached, the tray reacts to
    // input, and with --emulate the "Emulated devices" submenu is added.
    void PostCreate();

    // Re-captions the tray and the button-function menu.
    void ApplyMenuTexts();
    // The language switch: what choosing a language item does.
    bool SetLanguage(int tag);
    // The interface font from the current language on the windows and pages.
    void ApplyInterfaceFont();

    vx::shell::TTrayIcon& Tray() const { return *tray_; }
    vx::shell::TLanguageMenu& Languages() const { return *languages_; }
    vx::shell::TButtonFunctionMenu& ButtonFunctionMenu() const { return *buttonMenu_; }
    vx::shell::TShellServices& Services() const { return *services_; }
    vx::shell::TKeyboardGrab& KeyboardGrab() const { return *grab_; }

    // How popup menus are run: replaceable (tests choose an item instead of
    // waiting for a user); empty: QMenu::exec at the point.
    std::function<void(QMenu* menu, const QPoint& at)> ExecMenu;

private:
    void ExecMenuAt(QMenu* menu, const QPoint& at);

    TForm1& form_;
    std::unique_ptr<vx::shell::TLanguageMenu> languages_;
    std::unique_ptr<vx::shell::TTrayIcon> tray_;
    std::unique_ptr<vx::shell::TButtonFunctionMenu> buttonMenu_;
    std::unique_ptr<vx::shell::TShellServices> services_;
    std::unique_ptr<vx::shell::TKeyboardGrab> grab_;
    std::unique_ptr<vx::shell::TTextTyper> typer_;
};

}  // namespace vx::app
