/*
 * Checks the tray icon and the language menu through the actions they expose, without opening a
 * real menu. TrayLog supplies the callbacks and counts their calls, so a test triggers an action
 * or sets a state and then reads the counters. The tray passes input on only after attachMenu and
 * while input is enabled. A language switch runs a callback that makes the tray and the button
 * menu fetch their captions again, and the chosen tag is written to an ini file.
 */
#include "shell/lang/language_table.h"
#include "shell/lang/languages.h"
#include "shell/tray/button_menu.h"
#include "shell/tray/language_menu.h"
#include "shell/tray/tray_icon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

using vx::shell::TrayIcon;
using vx::shell::TrayCallbacks;

namespace {

struct TrayLog {
    int shown = 0, exited = 0, hidden = 0, updates = 0;
    bool ready = false;
    // The lambdas hold this, so the log must outlive the tray; the tests declare it first. The
    // order is positional: show, exit, update, ready, hide. ready is read at the time of the call,
    // and the session callbacks stay unset, which makes the tray leave that item out.
    TrayCallbacks callbacks() {
        return {[this] { ++shown; }, [this] { ++exited; }, [this] { ++updates; }, [this] { return ready; },
                [this] { ++hidden; }};
    }
};

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override { vx::lang::selectLanguageTables(0x0409, vx::lang::kTagEnglish); }
    void TearDown() override { vx::lang::languages() = vx::lang::LanguageSelection(); }
};

// QIcon has no equality operator, so icons are compared through the cache key of their 16 by 16
// pixmap; 0 stands for a null icon.
qint64 iconKey(const QIcon& icon) { return icon.isNull() ? 0 : icon.pixmap(16, 16).cacheKey(); }

}  // namespace

TEST_F(TrayTest, MenuOrderCaptionsAndHiddenUpdateItem) {
    TrayLog log;
    TrayIcon tray(log.callbacks());
    const QList<QAction*> actions = tray.menu()->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0], tray.configAction());
    EXPECT_TRUE(actions[1]->isSeparator());
    // The separator is hidden along with the update item; if it stayed visible, it would directly
    // meet the one at index 3.
    EXPECT_FALSE(actions[1]->isVisible());
    EXPECT_EQ(actions[2], tray.checkUpdateAction());
    EXPECT_FALSE(actions[2]->isVisible());
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4], tray.exitAction());
    EXPECT_EQ(tray.configAction()->text(), "Configuration");
    EXPECT_EQ(tray.checkUpdateAction()->text(), "Check for online updates");
    EXPECT_EQ(tray.exitAction()->text(), "Exit");
    EXPECT_EQ(tray.menu()->defaultAction(), tray.configAction());
    EXPECT_TRUE(tray.configAction()->font().bold());
    EXPECT_EQ(tray.icon()->toolTip(), "Software Veltrax");
}

// "Start with the session" sits before Exit when the program offers it;
// its mark follows the setting, so a change that failed leaves it as it was,
// and the tray ignores it until the menu is attached.
TEST_F(TrayTest, StartWithTheSessionItemFollowsTheSetting) {
    TrayLog log;
    TrayCallbacks cb = log.callbacks();
    bool setting = false, refuse = false;
    std::vector<bool> asked;
    cb.startWithSession = [&] { return setting; };
    cb.setStartWithSession = [&](bool on) {
        asked.push_back(on);
        if (!refuse) setting = on;
    };
    TrayIcon tray(std::move(cb));
    const QList<QAction*> actions = tray.menu()->actions();
    // The five usual actions plus the session item and one more separator, which moves Exit from
    // index 4 to index 6.
    ASSERT_EQ(actions.size(), 7);
    QAction* item = tray.startWithSessionAction();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4], item);
    EXPECT_TRUE(actions[5]->isSeparator());
    EXPECT_EQ(actions[6], tray.exitAction());
    EXPECT_EQ(item->text(), "Start with the session");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());

    // trigger() flips a checkable action before its signal goes out, so an unchecked item
    // afterwards means that the tray has put the mark back, besides not calling the setter.
    item->trigger();  // before the menu is attached: ignored
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(item->isChecked());

    tray.attachMenu();
    item->trigger();
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_TRUE(item->isChecked());

    refuse = true;
    // The setter is asked for false, but setting stays true. Qt has already cleared the mark at
    // that point, so the tray must read the setting again after the call and not rely on the value
    // it asked for.
    item->trigger();
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    EXPECT_TRUE(item->isChecked()) << "a change that failed must not move the mark";

    // Changed elsewhere: the menu shows it when it opens.
    setting = false;
    emit tray.menu()->aboutToShow();
    EXPECT_FALSE(item->isChecked());
}

TEST_F(TrayTest, StartWithTheSessionIsAbsentWhenNotOffered) {
    TrayLog log;
    TrayIcon tray(log.callbacks());
    EXPECT_EQ(tray.startWithSessionAction(), nullptr);
}

TEST_F(TrayTest, StatesChooseIconConfigItemAndHideTheWindow) {
    struct Case {
        int mode;
        bool ready;
        bool present;
    };
    // Modes 1 and 5 count as present and 0 as absent, whatever ready says. Mode -1 leaves the
    // decision to the ready callback, so {-1, true} gives present and {-1, false} gives absent.
    const Case cases[] = {{1, false, true}, {5, false, true}, {0, true, false},
                          {-1, true, true}, {-1, false, false}};
    const QIcon present = TrayIcon::drawnIcon(true);
    const QIcon noDevice = TrayIcon::drawnIcon(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " ready " << c.ready);
        TrayLog log;
        log.ready = c.ready;
        TrayIcon tray(log.callbacks());
        tray.setIcons(present, noDevice);
        tray.setTrayState(c.mode);
        EXPECT_EQ(tray.devicePresent(), c.present);
        EXPECT_EQ(tray.configAction()->isEnabled(), c.present);
        EXPECT_EQ(log.hidden, c.present ? 0 : 1);
        EXPECT_EQ(iconKey(tray.currentIcon()), iconKey(c.present ? present : noDevice));
        EXPECT_TRUE(tray.icon()->isVisible());
    }
}

TEST_F(TrayTest, MissingIconsKeepTheCurrentOne) {
    TrayLog log;
    TrayIcon tray(log.callbacks());
    const QIcon present = TrayIcon::drawnIcon(true);
    tray.setIcons(present, QIcon());
    tray.setTrayState(0);  // no no-device icon: the present icon stands in
    EXPECT_EQ(iconKey(tray.currentIcon()), iconKey(present));
    // Two null icons leave nothing to choose from, so the icon already shown has to remain instead
    // of becoming empty.
    tray.setIcons(QIcon(), QIcon());
    tray.setTrayState(1);
    EXPECT_EQ(iconKey(tray.currentIcon()), iconKey(present));
}

TEST_F(TrayTest, LoadIconsFallsBackToDrawnIconsForMissingOrBrokenFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile broken(dir.filePath("IconUnplug.ico"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an icon");
    broken.close();
    TrayLog log;
    TrayIcon tray(log.callbacks());
    // The folder holds one file, with plain text in it, so no usable icon can come from there.
    // Both states must still get an icon, and two different ones, or the user could not tell them
    // apart.
    tray.loadIcons(dir.path());
    tray.setTrayState(1);
    const qint64 presentKey = iconKey(tray.currentIcon());
    tray.setTrayState(0);
    const qint64 noDeviceKey = iconKey(tray.currentIcon());
    EXPECT_NE(presentKey, 0);
    EXPECT_NE(noDeviceKey, 0);
    EXPECT_NE(presentKey, noDeviceKey);
}

TEST_F(TrayTest, InputIsIgnoredUntilTheMenuIsAttachedAndWhileDisabled) {
    TrayLog log;
    TrayIcon tray(log.callbacks());
    // Makes sure that the configuration action is enabled. trigger() does nothing on a disabled
    // action, and the zero counts below would then say nothing about the tray's own gate.
    tray.setTrayState(1);
    tray.handleDoubleClick();
    tray.configAction()->trigger();
    tray.exitAction()->trigger();
    EXPECT_EQ(log.shown, 0);
    EXPECT_EQ(log.exited, 0);

    tray.attachMenu();
    EXPECT_EQ(tray.icon()->contextMenu(), tray.menu());
    tray.handleDoubleClick();
    tray.configAction()->trigger();
    EXPECT_EQ(log.shown, 2);

    tray.setInputEnabled(false);
    tray.handleDoubleClick();
    tray.exitAction()->trigger();
    EXPECT_EQ(log.shown, 2);
    EXPECT_EQ(log.exited, 0);

    tray.setInputEnabled(true);
    tray.exitAction()->trigger();
    EXPECT_EQ(log.exited, 1);
}

TEST_F(TrayTest, EmulatedDevicesSubmenuOnlyWhenActionsAreGiven) {
    TrayLog log;
    TrayIcon tray(log.callbacks());
    tray.attachMenu();
    EXPECT_EQ(tray.emulatedMenu(), nullptr);

    std::vector<std::string> ran;
    tray.setEmulatedActions({{"Plug in the mouse", [&] { ran.push_back("plug"); }},
                             {"Press mouse button 4", [&] { ran.push_back("press"); }}});
    QMenu* sub = tray.emulatedMenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->title(), "Emulated devices");
    EXPECT_TRUE(tray.menu()->actions().contains(sub->menuAction()));
    // Exit stays last.
    EXPECT_EQ(tray.menu()->actions().last(), tray.exitAction());
    ASSERT_EQ(sub->actions().size(), 2);
    sub->actions()[1]->trigger();
    sub->actions()[0]->trigger();
    EXPECT_EQ(ran, (std::vector<std::string>{"press", "plug"}));

    tray.setEmulatedActions({});
    EXPECT_EQ(tray.emulatedMenu(), nullptr);
    // Back to the plain five actions: the submenu and anything added along with it are removed,
    // not just hidden.
    EXPECT_EQ(tray.menu()->actions().size(), 5);
}

TEST_F(TrayTest, LanguageMenuOffersEnglishThenGerman) {
    vx::shell::LanguageMenu languages({});
    const QList<QAction*> items = languages.menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "English");
    EXPECT_EQ(items[0]->data().toInt(), 0);
    EXPECT_EQ(items[1]->text(), "Deutsch");
    // The data holds the language tag and not the position: the second item carries tag 3.
    EXPECT_EQ(items[1]->data().toInt(), 3);
}

TEST_F(TrayTest, SwitchingToGermanRecaptionsEverythingAndStoresTheTag) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath("config_main.ini");
    TrayLog log;
    TrayIcon tray(log.callbacks());
    vx::shell::ButtonFunctionMenu buttons;
    int recaptions = 0;
    // The callback captures tray and buttons by reference, so both are declared before the
    // language menu. It must run after the new table is active, or applyTexts would fetch the old
    // captions again.
    vx::shell::LanguageMenu languages({ini.toStdString(), 0x0409, {}, {}, [&] {
                                            ++recaptions;
                                            tray.applyTexts();
                                            buttons.applyTexts();
                                        }});

    auto trayTexts = [&] {
        return QStringList{tray.configAction()->text(), tray.checkUpdateAction()->text(), tray.exitAction()->text()};
    };
    const QStringList before = trayTexts();
    const QString dpiBefore = buttons.actionFor("Dpi")->text();

    // The active language: nothing happens, nothing is written.
    EXPECT_FALSE(languages.setLanguage(0));
    // The file doesn't exist at the start, so its mere presence would reveal a write.
    EXPECT_FALSE(QFile::exists(ini));
    EXPECT_EQ(recaptions, 0);

    // Choosing the menu item switches.
    languages.menu()->actions()[1]->trigger();
    EXPECT_EQ(vx::lang::languages().currentTag(), 3);
    EXPECT_EQ(recaptions, 1);
    const QStringList after = trayTexts();
    for (int i = 0; i < before.size(); ++i) EXPECT_NE(before[i], after[i]) << i;
    EXPECT_EQ(after[0], vx::lang::tableByTag(3)->text(5));
    EXPECT_NE(buttons.actionFor("Dpi")->text(), dpiBefore);

    QSettings settings(ini, QSettings::IniFormat);
    EXPECT_EQ(settings.value("Setting/Language").toString(), "3");

    // Again German: no second write.
    ASSERT_TRUE(QFile::remove(ini));
    EXPECT_FALSE(languages.setLanguage(3));
    EXPECT_FALSE(QFile::exists(ini));

    // And back to English.
    EXPECT_TRUE(languages.setLanguage(0));
    EXPECT_EQ(trayTexts(), before);
    QSettings back(ini, QSettings::IniFormat);
    // The ini file was removed above, so a stored 0 can only come from the switch back to English.
    EXPECT_EQ(back.value("Setting/Language").toString(), "0");
}
