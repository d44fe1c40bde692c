/*
 * Offers a fixed set of languages as menu items and carries out the switch when one is triggered.
 */
#include "shell/tray/language_menu.h"

#include "devices/ini.h"
#include "shell/lang/language_table.h"
#include "shell/lang/languages.h"

#include <QAction>
#include <QMenu>

namespace vx::shell {

LanguageMenu::LanguageMenu(LanguageSwitchHooks hooks)
    : hooks_(std::move(hooks)), menu_(std::make_unique<QMenu>()) {
    for (int tag : kOfferedTags) {
        const vx::lang::LanguageTable* table = vx::lang::tableByTag(tag);
        if (!table) continue;
        QAction* a = menu_->addAction(table->text(vx::lang::kRowOwnName));
        a->setData(tag);
        // The lambda captures this, so the object must stay where it is while the menu lives.
        QObject::connect(a, &QAction::triggered, menu_.get(), [this, tag] { setLanguage(tag); });
    }
}

LanguageMenu::~LanguageMenu() = default;

bool LanguageMenu::setLanguage(int tag) {
    if (tag == vx::lang::languages().currentTag()) return false;
    // The tables are switched first, so that the font choice and the re-captioning work with the
    // new language.
    vx::lang::selectLanguageTables(hooks_.systemLanguageId, tag);
    if (hooks_.applyFont) vx::lang::selectInterfaceFont(hooks_.applyFont, hooks_.fontOptions);
    if (hooks_.applyLanguageTexts) hooks_.applyLanguageTexts();
    std::string reason;
    // A failed save is just reported: the language stays switched and the result is still true.
    if (!hooks_.configFile.empty() &&
        !vx::devices::writeIniText(hooks_.configFile, "Setting", "Language", std::to_string(tag), &reason) &&
        hooks_.saveFailed)
        hooks_.saveFailed(hooks_.configFile, reason);
    return true;
}

}  // namespace vx::shell
