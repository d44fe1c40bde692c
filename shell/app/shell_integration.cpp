/*
 * Builds the tray, the menus, the autostart entry, the services and the keyboard grab around one
 * main window and joins them by callbacks in both directions: the parts get hooks that call the
 * form, and the form's ShellParts get hooks that call the parts. Construction comes first, with
 * tray input off; postCreate() then attaches the tray menu and hands over the emulated-device
 * entries. The hooks capture this object, so the destructor clears the ShellParts entries before
 * the parts go.
 */
#include "shell/app/shell_integration.h"

#include "devices/device.h"
#include "shell/app/emulated_devices_menu.h"
#include "shell/app/main_window.h"
#include "shell/core/session_autostart.h"
#include "shell/core/startup.h"
#include "shell/core/utils.h"
#include "shell/lang/interface_font_qt.h"
#include "shell/lang/languages.h"
#include "shell/lang/locale_language.h"
#include "shell/services/keyboard_grab.h"
#include "shell/services/shell_services.h"
#include "shell/tray/button_menu.h"
#include "shell/tray/language_menu.h"
#include "shell/tray/tray_icon.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "skin/skin_env.h"
#include "skin/skinned_menu.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>

#include <cstdio>
#include <cstdlib>

namespace vx::app {

namespace mw = vx::skin::names::main_window;

ShellIntegration::ShellIntegration(MainWindow& form) : form_(form) {
    // Skinned popup menus for every menu of the program (device, profile,
    // language, button-function and tray menus).
    vx::skin::installSkinnedMenus(vx::skin::MenuStyle{});

    // The language menu; choosing an item switches the language.
    vx::shell::LanguageSwitchHooks lh;
    // The file name is appended directly, so configFolder() has to end with a separator.
    lh.configFile = form_.configFolder() + "config_main.ini";
    lh.saveFailed = [this](const std::string& file, const std::string& reason) {
        form_.reportFileProblem({vx::devices::FileProblem::Kind::NotWritten, file, reason, {}});
    };
    lh.systemLanguageId = vx::lang::systemLanguageId();
    // The face and character set are stored in skinEnv() and also pushed to the main skin, when
    // there is one, and to the pages of the registered devices. Empty registry slots are passed
    // over.
    lh.applyFont = [this](const QString& face, int charset) {
        vx::skin::skinEnv().interfaceFontName = face;
        vx::skin::skinEnv().interfaceCharset = charset;
        if (auto* skin = form_.mainSkin()) skin->setFont(face, charset, true);
        auto& reg = form_.registry();
        for (int i = 0; i < reg.count(); ++i)
            if (auto* d = reg.deviceAt(i)) d->setPageFont(face.toStdU16String(), charset);
    };
    lh.applyLanguageTexts = [this] {
        form_.applyLanguageTexts();
        form_.selectPage(-1);
    };
    languages_ = std::make_unique<vx::shell::LanguageMenu>(std::move(lh));

    // The tray: created hidden; it ignores input until the post-creation
    // step.
    vx::shell::TrayCallbacks tc;
    tc.showMainWindow = [this] { form_.showMainWindow(); };
    tc.exitProgram = [this] { form_.closeMainWindow(true); };
    tc.anyDeviceReady = [this] { return form_.events().anyAvailable(true); };
    tc.hideMainWindow = [this] { form_.hide(); };
    // "Start with the session": the setting in config_main.ini, and the
    // session's autostart entry that follows it.
    autostart_ = std::make_unique<vx::shell::SessionAutostart>(
        vx::shell::SessionAutostart::defaultFolder([](const char* n) { return std::getenv(n); }),
        QCoreApplication::applicationFilePath().toStdString());
    // The answer comes from the setting, not from the autostart entry; postCreate() brings a stale
    // entry into line with it.
    tc.startWithSession = [this] { return vx::shell::startWithSessionSetting(form_.configFolder()); };
    // The result is dropped here because setStartWithSession() has already shown any failure in a
    // message.
    tc.setStartWithSession = [this](bool on) { setStartWithSession(on); };
    tray_ = std::make_unique<vx::shell::TrayIcon>(std::move(tc));
    tray_->setInputEnabled(false);
    // The icons lie beside the program in a portable install; a build or a
    // system install carries them with the generated skins instead.
    QString iconFolder = QString::fromStdString(vx::shell::programFolder());
    // Icon.ico stands for the whole set: if it is not beside the program, the tray icons and the
    // window icon are both taken from the skins folder.
    if (!QFileInfo::exists(QDir(iconFolder).filePath(QStringLiteral("Icon.ico"))))
        iconFolder = QString::fromStdString(vx::shell::skinsFolder());
    tray_->loadIcons(iconFolder);
    const QIcon appIcon(QDir(iconFolder).filePath(QStringLiteral("Icon.ico")));
    // A QIcon made from a missing file is not null, so isNull() alone would not notice the
    // absence; the file is tested as well.
    if (QFileInfo::exists(QDir(iconFolder).filePath(QStringLiteral("Icon.ico"))) && !appIcon.isNull())
        QApplication::setWindowIcon(appIcon);

    buttonMenu_ = std::make_unique<vx::shell::ButtonFunctionMenu>();

    vx::shell::ShellServices::Hooks sh;
    // Runs for switching off as well as on. Tray input and, if its hook is set, the automatic
    // profile switch follow the new state, while the pointer state of the main skin and of the
    // device pages is reset in both cases.
    sh.userInterfaceSwitched = [this](bool enabled) {
        tray_->setInputEnabled(enabled);
        if (form_.parts().setAutoProfileSwitch) form_.parts().setAutoProfileSwitch(enabled);
        if (auto* skin = form_.mainSkin()) skin->resetPointer();
        auto& reg = form_.registry();
        for (int i = 0; i < reg.count(); ++i)
            if (auto* d = reg.deviceAt(i)) d->resetPagePointerState();
    };
    // Visibility is worked out at each opening, since the current device can differ from the last
    // time.
    sh.beforeButtonFunctionMenu = [this](QMenu*) {
        buttonMenu_->applyVisibility(form_.registry().currentDeviceObject());
    };
    // Popups run by the services go through execMenuAt() too, so a replacement set in execMenu
    // covers them.
    sh.execMenu = [this](QMenu* menu, const QPoint& at) { execMenuAt(menu, at); };
    services_ = std::make_unique<vx::shell::ShellServices>(&form_, std::move(sh));
    // The services are given the menu that buttonMenu_ holds, so buttonMenu_ has to be built
    // before this point.
    services_->setButtonFunctionMenu(buttonMenu_->menu());

    grab_ = std::make_unique<vx::shell::KeyboardGrab>(&form_);

    ShellParts& p = form_.parts();
    p.updateTrayState = [this] { tray_->setTrayState(-1); };
    p.applyMenuTexts = [this] { applyMenuTexts(); };
    // The menu drops down under the language button when the main skin has one. The point passed
    // in is used only without a skin or without that button.
    p.languageMenu = [this](QPoint at) {
        vx::skin::Skin* skin = form_.mainSkin();
        if (skin && skin->findButton(QLatin1String(mw::kLanguage)))
            services_->popupUnder(languages_->menu(), skin, QLatin1String(mw::kLanguage), false);
        else
            execMenuAt(languages_->menu(), at);
    };
    p.hideOverlayControls = [this] { services_->hideEditControls(&form_); };
    p.releaseKeyboard = [this] { grab_->setGrabbing(false); };
    p.userInterfaceEnabled = [this] { return services_->userInterfaceEnabled(); };
}

ShellIntegration::~ShellIntegration() {
    if (grab_) grab_->setGrabbing(false);
    // The hooks point into this object.
    ShellParts& p = form_.parts();
    // These hooks reach through tray_, services_ and grab_, so they are emptied while those still
    // exist. A hook left set would be called on a destroyed object.
    p.updateTrayState = nullptr;
    p.applyMenuTexts = nullptr;
    p.languageMenu = nullptr;
    p.hideOverlayControls = nullptr;
    p.releaseKeyboard = nullptr;
    p.userInterfaceEnabled = nullptr;
    // Reset by hand so that the services are gone before the skinned menu look is removed; the
    // other members are destroyed after this body.
    services_.reset();
    vx::skin::uninstallSkinnedMenus();
}

// Changes the autostart entry first and the setting second. If the entry fails, the setting is not
// touched; if the setting fails, the entry is switched back. For example, with on true and a
// setting that cannot be written, enable() is followed by disable() and row 521 is shown.
bool ShellIntegration::setStartWithSession(bool on) {
    std::string error;
    const bool done = on ? autostart_->enable(&error) : autostart_->disable(&error);
    if (!done) {
        form_.showSkinnedMessage(QString::fromLatin1(vx::skin::names::message_hint::kFile),
                                 vx::lang::text(on ? kRowAutostartNotWritten : kRowAutostartNotRemoved), QString(),
                                 QString::fromStdString(error));
        return false;
    }
    if (!vx::shell::setStartWithSessionSetting(form_.configFolder(), on)) {
        // The entry and the setting must agree: undo the entry.
        on ? autostart_->disable(nullptr) : autostart_->enable(nullptr);
        // The row is the same as for a failed entry, but the detail line names the settings file
        // instead of the autostart error.
        form_.showSkinnedMessage(QString::fromLatin1(vx::skin::names::message_hint::kFile),
                                 vx::lang::text(on ? kRowAutostartNotWritten : kRowAutostartNotRemoved), QString(),
                                 QString::fromStdString(form_.configFolder() + "config_main.ini"));
        return false;
    }
    return true;
}

void ShellIntegration::postCreate() {
    // With the setting on, the entry names this program as it is now (a
    // program moved or reinstalled elsewhere is still started).
    if (vx::shell::startWithSessionSetting(form_.configFolder())) {
        // enable() runs only when the entry is not up to date. A failure goes to stderr alone, so
        // no modal box holds up the start. With the setting off, an existing entry is left as it
        // is.
        std::string error;
        if (!autostart_->upToDate() && !autostart_->enable(&error))
            std::fprintf(stderr, "configurator: %s\n", error.c_str());
    }
    tray_->attachMenu();
    std::vector<vx::shell::EmulatedAction> actions;
    for (EmulatedDeviceAction& a : emulatedDeviceActions(form_.emulator())) {
        vx::shell::EmulatedAction e;
        e.caption = a.text;
        e.run = a.run;
        // An action that is not checkable leaves checked at its default, whatever the source
        // holds.
        if (a.checkable) e.checked = a.checked;
        e.separatorBefore = a.separatorBefore;
        actions.push_back(std::move(e));
    }
    tray_->setEmulatedActions(std::move(actions));
}

void ShellIntegration::applyMenuTexts() {
    tray_->applyTexts();
    buttonMenu_->applyTexts();
}

bool ShellIntegration::setLanguage(int tag) { return languages_->setLanguage(tag); }

void ShellIntegration::applyInterfaceFont() {
    // Reuses the applyFont hook handed to the language menu, so the font reaches the skin
    // environment, the main skin and the device pages by the same code.
    vx::lang::selectInterfaceFont(languages_->hooks().applyFont, languages_->hooks().fontOptions);
}

void ShellIntegration::execMenuAt(QMenu* menu, const QPoint& at) {
    // A null menu stops here, before a replacement could receive it. execMenu is read at each
    // call, so it can be set after construction.
    if (!menu) return;
    if (execMenu)
        execMenu(menu, at);
    else
        menu->exec(at);
}

}  // namespace vx::app
