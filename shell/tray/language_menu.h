// The language menu (English and German) and what choosing a language does.
//
//   LanguageMenu languages({.configFile = ConfigFolder + "config_main.ini",
//                            .systemLanguageId = vx::lang::SystemLanguageId(),
//                            .applyFont = ..., .applyLanguageTexts = ...});
//   services.PopupUnderWithHandler(languages.Menu(), skin, "Language",
//                                  [&](int tag) { languages.SetLanguage(tag); }, false);
#pragma once

#include "shell/lang/interface_font_qt.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QMenu;

namespace vx::shell {

struct LanguageSwitchHooks {
    // Full path of "config_main.ini".
    std::string configFile;
    // The desktop's language id, for the choice of the system table.
    quint16 systemLanguageId = 0x0409;
    // Sets the chosen interface font on the windows, skins and pages; none:
    // the font is not selected.
    vx::lang::InterfaceFontApplier applyFont;
    vx::lang::InterfaceFontOptions fontOptions;
    // Re-captions everything (the main window's ApplyLanguageTexts, which
    // also re-captions the tray, the language and the button-function menus,
    // then SelectPage(-1)).
    std::function<void()> applyLanguageTexts;
    // The choice could not be saved in configFile (the file and the
    // system's reason).
    std::function<void(const std::string& file, const std::string& reason)> saveFailed;
};

class LanguageMenu {
public:
    // The offered languages, in menu order: tag 0 English, tag 3 German.
    static constexpr int kOfferedTags[] = {0, 3};

    explicit LanguageMenu(LanguageSwitchHooks hooks);
    ~LanguageMenu();

    // One item per offered language, captioned with row 1 of its own table
    // ("English", "Deutsch"); the item's data is the tag.
    QMenu* menu() const { return menu_.get(); }

    // Does nothing and returns false when `tag` is the current language's.
    // Otherwise selects the tables for it, selects the interface font,
    // re-captions through the hook and writes the tag to "config_main.ini",
    // section "Setting", key "Language"; returns true.
    bool setLanguage(int tag);

    const LanguageSwitchHooks& hooks() const { return hooks_; }

private:
    LanguageSwitchHooks hooks_;
    std::unique_ptr<QMenu> menu_;
};

}  // namespace vx::shell
