/*
 * Drives the tray icon, its menu and the language menu through their public calls, then reads the
 * outcome from the Qt objects and from counters. The tray reports back through the callbacks that
 * TrayLog builds, so a test sets up a log first, hands its callbacks to the tray, and compares the
 * counts after each step. Captions come from a language selection shared by the whole process; the
 * fixture sets it to English before a test and resets it afterwards. Menu items are triggered
 * directly, so no mouse or visible desktop menu is involved.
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

using vx::shell::TTrayIcon;
using vx::shell::TrayCallbacks;

namespace {

// Counts what the tray calls. The lambdas capture this, so the log must stay in place and outlive
// the tray; the tests declare it before the tray for that reason.
struct TrayLog {
    int shown = 0, exited = 0, hidden = 0, updates = 0;
    bool ready = false;
    TrayCallbacks callbacks() {
        // The initialiser is positional and its order differs from the counters above: hidden
        // comes last, after ready. The ready lambda reads the field when called, so a test may set
        // it after construction.
        return {[this] { ++shown; }, [this] { ++exited; }, [this] { ++updates; }, [this] { return ready; },
                [this] { ++hidden; }};
    }
};

class TrayTest : public ::testing::Test {
protected:
    // Must run before a tray is built, because the tests compare English captions straight after
    // construction.
    void SetUp() override { vx::lang::SelectLanguageTables(0x0409, vx::lang::kTagEnglish); }
    // The selection is a global reached by reference. Without this reset, the test that switches
    // to German would leave its language to whichever test runs next.
    void TearDown() override { vx::lang::Languages() = vx::lang::LanguageSelection(); }
};

// QIcon has no comparison operator, so the cache key of its 16x16 pixmap serves as identity. A
// null icon gives 0, which lets a test tell "no icon" from "another icon".
qint64 IconKey(const QIcon& icon) { return icon.isNull() ? 0 : icon.pixmap(16, 16).cacheKey(); }

}  // namespace

TEST_F(TrayTest, MenuOrderCaptionsAndHiddenUpdateItem) {
    TrayLog log;
    TTrayIcon tray(log.callbacks());
    const QList<QAction*> actions = tray.Menu()->actions();
    // An assertion, since the indexing below would run past the list if an entry were missing.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0], tray.ConfigAction());
    EXPECT_TRUE(actions[1]->isSeparator());
    // Hidden entries still count in actions(), so the update item and its separator keep positions
    // 1 and 2 while the user sees neither.
    EXPECT_FALSE(actions[1]->isVisible());
    EXPECT_EQ(actions[2], tray.CheckUpdateAction());
    EXPECT_FALSE(actions[2]->isVisible());
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4], tray.ExitAction());
    EXPECT_EQ(tray.ConfigAction()->text(), "Configuration");
    EXPECT_EQ(tray.CheckUpdateAction()->text(), "Check for online updates");
    EXPECT_EQ(tray.ExitAction()->text(), "Exit");
    EXPECT_EQ(tray.Menu()->defaultAction(), tray.ConfigAction());
    EXPECT_TRUE(tray.ConfigAction()->font().bold());
    EXPECT_EQ(tray.Icon()->toolTip(), "Software Veltrax");
}

TEST_F(TrayTest, StatesChooseIconConfigItemAndHideTheWindow) {
    struct Case {
        int mode;
        bool ready;
        bool present;
    };
    // Modes 0, 1 and 5 decide alone: 0 means absent although ready is true, and 1 and 5 mean
    // present although it is false. With -1 the answer follows the ready callback.
    const Case cases[] = {{1, false, true}, {5, false, true}, {0, true, false},
                          {-1, true, true}, {-1, false, false}};
    // Drawn once for all cases, because two separate drawings would have different keys even if
    // they look alike.
    const QIcon present = TTrayIcon::DrawnIcon(true);
    const QIcon noDevice = TTrayIcon::DrawnIcon(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " ready " << c.ready);
        // A fresh log and tray per case, so hidden starts at 0 and one absent state must raise it
        // to exactly 1.
        TrayLog log;
        log.ready = c.ready;
        TTrayIcon tray(log.callbacks());
        tray.SetIcons(present, noDevice);
        tray.SetTrayState(c.mode);
        EXPECT_EQ(tray.DevicePresent(), c.present);
        EXPECT_EQ(tray.ConfigAction()->isEnabled(), c.present);
        EXPECT_EQ(log.hidden, c.present ? 0 : 1);
        EXPECT_EQ(IconKey(tray.CurrentIcon()), IconKey(c.present ? present : noDevice));
        EXPECT_TRUE(tray.Icon()->isVisible());
    }
}

TEST_F(TrayTest, MissingIconsKeepTheCurrentOne) {
    TrayLog log;
    TTrayIcon tray(log.callbacks());
    const QIcon present = TTrayIcon::DrawnIcon(true);
    tray.SetIcons(present, QIcon());
    tray.SetTrayState(0);  // no no-device icon: the present icon stands in
    EXPECT_EQ(IconKey(tray.CurrentIcon()), IconKey(present));
    // With both icons null there is nothing to switch to, so the icon already shown has to survive
    // the state change.
    tray.SetIcons(QIcon(), QIcon());
    tray.SetTrayState(1);
    EXPECT_EQ(IconKey(tray.CurrentIcon()), IconKey(present));
}

TEST_F(TrayTest, LoadIconsFallsBackToDrawnIconsForMissingOrBrokenFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder holds just this one file and its content is no image, so one state meets a broken
    // file and the other a missing one.
    QFile broken(dir.filePath("IconUnplug.ico"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an icon");
    broken.close();
    TrayLog log;
    TTrayIcon tray(log.callbacks());
    tray.LoadIcons(dir.path());
    tray.SetTrayState(1);
    const qint64 presentKey = IconKey(tray.CurrentIcon());
    tray.SetTrayState(0);
    const qint64 noDeviceKey = IconKey(tray.CurrentIcon());
    // Both keys are checked against 0 as well: one null and one drawn icon would also differ from
    // each other.
    EXPECT_NE(presentKey, 0);
    EXPECT_NE(noDeviceKey, 0);
    EXPECT_NE(presentKey, noDeviceKey);
}

TEST_F(TrayTest, InputIsIgnoredUntilTheMenuIsAttachedAndWhileDisabled) {
    TrayLog log;
    TTrayIcon tray(log.callbacks());
    // Enables the configuration item first. A disabled QAction ignores trigger(), which would hide
    // whether the missing menu is what blocks the input.
    tray.SetTrayState(1);
    tray.HandleDoubleClick();
    tray.ConfigAction()->trigger();
    tray.ExitAction()->trigger();
    EXPECT_EQ(log.shown, 0);
    EXPECT_EQ(log.exited, 0);

    tray.AttachMenu();
    EXPECT_EQ(tray.Icon()->contextMenu(), tray.Menu());
    tray.HandleDoubleClick();
    tray.ConfigAction()->trigger();
    // One call from the double click and one from the menu item; the attempts before AttachMenu()
    // were dropped, not queued.
    EXPECT_EQ(log.shown, 2);

    tray.SetInputEnabled(false);
    tray.HandleDoubleClick();
    tray.ExitAction()->trigger();
    EXPECT_EQ(log.shown, 2);
    EXPECT_EQ(log.exited, 0);

    tray.SetInputEnabled(true);
    tray.ExitAction()->trigger();
    EXPECT_EQ(log.exited, 1);
}

TEST_F(TrayTest, EmulatedDevicesSubmenuOnlyWhenActionsAreGiven) {
    TrayLog log;
    TTrayIcon tray(log.callbacks());
    tray.AttachMenu();
    EXPECT_EQ(tray.EmulatedMenu(), nullptr);

    std::vector<std::string> ran;
    tray.SetEmulatedActions({{"Plug in the mouse", [&] { ran.push_back("plug"); }},
                             {"Press mouse button 4", [&] { ran.push_back("press"); }}});
    QMenu* sub = tray.EmulatedMenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->title(), "Emulated devices");
    EXPECT_TRUE(tray.Menu()->actions().contains(sub->menuAction()));
    // Exit stays last.
    EXPECT_EQ(tray.Menu()->actions().last(), tray.ExitAction());
    ASSERT_EQ(sub->actions().size(), 2);
    // Triggered in reverse order, so the recorded "press", "plug" proves that each item runs its
    // own function.
    sub->actions()[1]->trigger();
    sub->actions()[0]->trigger();
    EXPECT_EQ(ran, (std::vector<std::string>{"press", "plug"}));

    tray.SetEmulatedActions({});
    EXPECT_EQ(tray.EmulatedMenu(), nullptr);
    EXPECT_EQ(tray.Menu()->actions().size(), 5);
}

TEST_F(TrayTest, LanguageMenuOffersEnglishThenGerman) {
    vx::shell::TLanguageMenu languages({});
    // Item data carries the language tag, not the position: German is the second item but has tag
    // 3.
    const QList<QAction*> items = languages.Menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "English");
    EXPECT_EQ(items[0]->data().toInt(), 0);
    EXPECT_EQ(items[1]->text(), "Deutsch");
    EXPECT_EQ(items[1]->data().toInt(), 3);
}

TEST_F(TrayTest, SwitchingToGermanRecaptionsEverythingAndStoresTheTag) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath("config_main.ini");
    TrayLog log;
    TTrayIcon tray(log.callbacks());
    vx::shell::TButtonFunctionMenu buttons;
    int recaptions = 0;
    // The last member is called after a switch and recaptions the tray and the button menu. It
    // captures both by reference, so they are declared before the language menu.
    vx::shell::TLanguageMenu languages({ini.toStdString(), 0x0409, {}, {}, [&] {
                                            ++recaptions;
                                            tray.ApplyTexts();
                                            buttons.ApplyTexts();
                                        }});

    auto trayTexts = [&] {
        return QStringList{tray.ConfigAction()->text(), tray.CheckUpdateAction()->text(), tray.ExitAction()->text()};
    };
    const QStringList before = trayTexts();
    const QString dpiBefore = buttons.ActionFor("Dpi")->text();

    // The active language: nothing happens, nothing is written.
    EXPECT_FALSE(languages.SetLanguage(0));
    EXPECT_FALSE(QFile::exists(ini));
    EXPECT_EQ(recaptions, 0);

    // Choosing the menu item switches.
    languages.Menu()->actions()[1]->trigger();
    EXPECT_EQ(vx::lang::Languages().currentTag(), 3);
    EXPECT_EQ(recaptions, 1);
    const QStringList after = trayTexts();
    for (int i = 0; i < before.size(); ++i) EXPECT_NE(before[i], after[i]) << i;
    EXPECT_EQ(after[0], vx::lang::TableByTag(3)->text(5));
    EXPECT_NE(buttons.ActionFor("Dpi")->text(), dpiBefore);

    QSettings settings(ini, QSettings::IniFormat);
    // The stored text is the tag "3", not the menu index 1.
    EXPECT_EQ(settings.value("Setting/Language").toString(), "3");

    // Again German: no second write.
    ASSERT_TRUE(QFile::remove(ini));
    EXPECT_FALSE(languages.SetLanguage(3));
    EXPECT_FALSE(QFile::exists(ini));

    // And back to English.
    EXPECT_TRUE(languages.SetLanguage(0));
    EXPECT_EQ(trayTexts(), before);
    QSettings back(ini, QSettings::IniFormat);
    EXPECT_EQ(back.value("Setting/Language").toString(), "0");
}
