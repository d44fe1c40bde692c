#include "shell/app/shell_integration.h"

#include "devices/device.h"
#include "shell/app/emulated_devices_menu.h"
#include "shell/app/main_window.h"
#include "shell/core/startup.h"
#include "shell/core/utils.h"
#include "shell/lang/interface_font_qt.h"
#include "shell/lang/locale_language.h"
#include "shell/services/keyboard_grab.h"
#include "shell/services/run_action.h"
#include "shell/services/shell_services.h"
#include "shell/services/text_typer.h"
#include "shell/tray/button_menu.h"
#include "shell/tray/language_menu.h"
#include "shell/tray/tray_icon.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "skin/skin_env.h"
#include "skin/skinned_menu.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>

namespace vx::app {

namespace mw = vx::skin::names::main_window;

TShellIntegration::TShellIntegration(TForm1& form) : form_(form) {
    // Skinned popup menus for every menu of the program (device, profile,
    // language, button-function and tray menus).
    vx::skin::InstallSkinnedMenus(vx::skin::MenuStyle{});

    // The language menu; choosing an item switches the language.
    vx::shell::LanguageSwitchHooks lh;
    lh.configFile = form_.ConfigFolder() + "config_main.ini";
    lh.systemLanguageId = vx::lang::SystemLanguageId();
    lh.applyFont = [this](const QString& face, int charset) {
        vx::skin::SkinEnv().InterfaceFontName = face;
        vx::skin::SkinEnv().InterfaceCharset = charset;
        if (auto* skin = form_.MainSkin()) skin->SetFont(face, charset, true);
        auto& reg = form_.Registry();
        for (int i = 0; i < reg.Count(); ++i)
            if (auto* d = reg.DeviceAt(i)) d->SetPageFont(face.toStdU16String(), charset);
    };
    lh.applyLanguageTexts = [this] {
        form_.ApplyLanguageTexts();
        form_.SelectPage(-1);
    };
    languages_ = std::make_unique<vx::shell::TLanguageMenu>(std::move(lh));

    // The tray: created hidden; it ignores input until the post-creation
    // step.
    vx::shell::TrayCallbacks tc;
    tc.showMainWindow = [this] { form_.ShowMainWindow(true, false); };
    tc.exitProgram = [this] { form_.CloseMainWindow(true); };
    tc.anyDeviceReady = [this] { return form_.Events().AnyAvailable(true); };
    tc.hideMainWindow = [this] { form_.hide(); };
    tray_ = std::make_unique<vx::shell::TTrayIcon>(std::move(tc));
    tray_->SetInputEnabled(false);
    // The icons lie beside the program in a portable install; a build or a
    // system install carries them with the generated skins instead.
    QString iconFolder = QString::fromStdString(vx::shell::ProgramFolder());
    if (!QFileInfo::exists(QDir(iconFolder).filePath(QStringLiteral("Icon.ico"))))
        iconFolder = QString::fromStdString(vx::shell::SkinsFolder());
    tray_->LoadIcons(iconFolder);
    const QIcon appIcon(QDir(iconFolder).filePath(QStringLiteral("Icon.ico")));
    if (QFileInfo::exists(QDir(iconFolder).filePath(QStringLiteral("Icon.ico"))) && !appIcon.isNull())
        QApplication::setWindowIcon(appIcon);

    buttonMenu_ = std::make_unique<vx::shell::TButtonFunctionMenu>();

    vx::shell::TShellServices::Hooks sh;
    sh.userInterfaceSwitched = [this](bool enabled) {
        tray_->SetInputEnabled(enabled);
        if (form_.Parts().setShellHook) form_.Parts().setShellHook(enabled);
        if (auto* skin = form_.MainSkin()) skin->ResetPointer();
        auto& reg = form_.Registry();
        for (int i = 0; i < reg.Count(); ++i)
            if (auto* d = reg.DeviceAt(i)) d->ResetPagePointerState();
    };
    sh.beforeButtonFunctionMenu = [this](QMenu*) {
        buttonMenu_->ApplyVisibility(form_.Registry().CurrentDeviceObject());
    };
    sh.execMenu = [this](QMenu* menu, const QPoint& at) { ExecMenuAt(menu, at); };
    services_ = std::make_unique<vx::shell::TShellServices>(&form_, std::move(sh));
    services_->SetButtonFunctionMenu(buttonMenu_->Menu());

    grab_ = std::make_unique<vx::shell::TKeyboardGrab>(&form_);
    typer_ = vx::shell::CreateDesktopTextTyper();

    ShellParts& p = form_.Parts();
    p.updateTrayState = [this] { tray_->SetTrayState(-1); };
    p.applyMenuTexts = [this] { ApplyMenuTexts(); };
    p.languageMenu = [this](QPoint at) {
        vx::skin::TSkin* skin = form_.MainSkin();
        if (skin && skin->FindButton(QLatin1String(mw::kLanguage)))
            services_->PopupUnder(languages_->Menu(), skin, QLatin1String(mw::kLanguage), false);
        else
            ExecMenuAt(languages_->Menu(), at);
    };
    p.hideOverlayControls = [this] { services_->HideEditControls(&form_); };
    p.removeKeyboardHook = [this] { grab_->SetKeyboardHook(false); };
    p.userInterfaceEnabled = [this] { return services_->UserInterfaceEnabled(); };
    p.typeText = [this](const QString& text) {
        if (typer_) typer_->TypeText(text);
    };
    p.openPath = [](const QString& path) { return vx::shell::OpenLaunchPath(path); };
}

TShellIntegration::~TShellIntegration() {
    if (grab_) grab_->SetKeyboardHook(false);
    // The hooks point into this object.
    ShellParts& p = form_.Parts();
    p.updateTrayState = nullptr;
    p.applyMenuTexts = nullptr;
    p.languageMenu = nullptr;
    p.hideOverlayControls = nullptr;
    p.removeKeyboardHook = nullptr;
    p.userInterfaceEnabled = nullptr;
    p.typeText = nullptr;
    p.openPath = nullptr;
    services_.reset();
    vx::skin::UninstallSkinnedMenus();
}

void TShellIntegration::PostCreate() {
    tray_->AttachMenu();
    std::vector<vx::shell::EmulatedAction> actions;
    for (EmulatedDeviceAction& a : EmulatedDeviceActions(form_.Emulator())) {
        vx::shell::EmulatedAction e;
        e.caption = a.text;
        e.run = a.run;
        if (a.checkable) e.checked = a.checked;
        e.separatorBefore = a.separatorBefore;
        actions.push_back(std::move(e));
    }
    tray_->SetEmulatedActions(std::move(actions));
}

void TShellIntegration::ApplyMenuTexts() {
    tray_->ApplyTexts();
    buttonMenu_->ApplyTexts();
}

bool TShellIntegration::SetLanguage(int tag) { return languages_->SetLanguage(tag); }

void TShellIntegration::ApplyInterfaceFont() {
    vx::lang::SelectInterfaceFont(languages_->Hooks().applyFont, languages_->Hooks().fontOptions);
}

void TShellIntegration::ExecMenuAt(QMenu* menu, const QPoint& at) {
    if (!menu) return;
    if (ExecMenu)
        ExecMenu(menu, at);
    else
        menu->exec(at);
}

}  // namespace vx::app
