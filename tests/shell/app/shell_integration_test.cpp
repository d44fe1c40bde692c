// The configurator with its tray, language menu and services joined: what a
// user reaches from the tray and the main window.
#include "program/single_instance.h"
#include "shell/app/configurator.h"
#include "shell/app/main_window.h"
#include "shell/app/shell_integration.h"

#include "emulator/session.h"
#include "platform/wait.h"
#include "shell/lang/language_table.h"
#include "shell/lang/languages.h"
#include "shell/services/shell_services.h"
#include "shell/tray/button_menu.h"
#include "shell/tray/language_menu.h"
#include "shell/tray/tray_icon.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "skin/skinned_menu.h"
#include "tests/shell/app/skin_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

namespace vx::app {
namespace {

namespace mw = vx::skin::names::main_window;
using vx::shell::TrayIcon;

constexpr int kWaitMs = 10000;

QString caption(MainWindow& f, const char* element) {
    auto* b = f.mainSkin()->findButton(QLatin1String(element));
    return b ? b->caption : QStringLiteral("<missing>");
}

QString row(int tag, int row) { return vx::lang::tableByTag(tag)->text(row); }

QAction* actionWithText(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

class ShellIntegrationTest : public apptest::ConfiguratorTest {
protected:
    void SetUp() override {
        apptest::ConfiguratorTest::SetUp();
        // Start in English whatever the machine's language.
        QFile ini(config_.filePath(QStringLiteral("config_main.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Setting]\nLanguage=0\n");
    }
    QByteArray mainIni() const {
        QFile ini(config_.filePath(QStringLiteral("config_main.ini")));
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    }
};

// The tray after start-up: attached menu in the documented order, captions
// from the language table, input enabled, and the "Emulated devices"
// submenu exactly with --emulate.
TEST_F(ShellIntegrationTest, TrayAfterStartupHasItsMenuAndTheEmulatedSubmenuOnlyWithEmulate) {
    struct Case {
        std::vector<std::string> args;
        bool emulated;
    };
    const Case cases[] = {{{"--emulate"}, true}, {{"Demo"}, false}, {{"--emulate", "Hide"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
        auto w = start(c.args);
        TrayIcon& tray = w->mainWindow->shell().tray();
        EXPECT_TRUE(tray.menuAttached());
        EXPECT_TRUE(tray.inputEnabled());
        EXPECT_EQ(tray.icon()->contextMenu(), tray.menu());
        EXPECT_EQ(tray.configAction()->text(), row(0, TrayIcon::kRowConfig));
        EXPECT_EQ(tray.exitAction()->text(), row(0, TrayIcon::kRowExit));
        EXPECT_FALSE(tray.checkUpdateAction()->isVisible());
        EXPECT_EQ(tray.menu()->actions().back(), tray.exitAction());
        ASSERT_EQ(tray.emulatedMenu() != nullptr, c.emulated);
        if (c.emulated) {
            EXPECT_EQ(tray.emulatedMenu()->title(), QStringLiteral("Emulated devices"));
            QAction* mouse = actionWithText(tray.emulatedMenu(), QStringLiteral("R17 mouse plugged in"));
            ASSERT_NE(mouse, nullptr);
            EXPECT_TRUE(mouse->isCheckable());
        }
        // The button-function menu is made with the window and reachable.
        EXPECT_NE(w->mainWindow->buttonFunctionMenu().actionFor("KeyDisabled"), nullptr);
        EXPECT_TRUE(vx::skin::skinnedMenusInstalled());
    }
}

TEST_F(ShellIntegrationTest, TrayExitEndsTheEventLoopAndDoubleClickShowsTheWindow) {
    auto w = start({"--emulate"});
    MainWindow& f = *w->mainWindow;
    TrayIcon& tray = f.shell().tray();
    ASSERT_TRUE(vx::platform::waitUntil([&] { return f.isVisible(); }, kWaitMs));

    // A close that is not an exit hides to the tray; a double click brings
    // the window back.
    f.closeMainWindow(false);
    EXPECT_FALSE(f.isVisible());
    tray.handleDoubleClick();
    EXPECT_TRUE(f.isVisible());

    // A window that refuses to close (as the main window does when it hides
    // to the tray) must not keep "Exit" from ending the program.
    struct StubbornWindow : QWidget {
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    } stubborn;
    stubborn.show();

    bool safetyStop = false;
    QTimer::singleShot(0, qApp, [&] { tray.exitAction()->trigger(); });
    QTimer::singleShot(30000, qApp, [&] {
        safetyStop = true;
        QCoreApplication::exit(1);
    });
    QCoreApplication::exec();
    EXPECT_FALSE(safetyStop) << "\"Exit\" did not end the event loop";
    EXPECT_TRUE(f.flags().terminating);
    EXPECT_FALSE(f.isVisible());
    w.reset();  // the windows are destroyed; the lock is free again
    EXPECT_FALSE(vx::program::instanceLockHeld(vx::program::configuratorLockPath(config_.path())));
}

TEST_F(ShellIntegrationTest, LanguageSwitchFromTheMainWindowRecaptionsEverythingAndWritesTheTag) {
    auto w = start({"--emulate"});
    MainWindow& f = *w->mainWindow;
    ASSERT_EQ(vx::lang::languages().currentTag(), 0);
    ASSERT_EQ(caption(f, mw::kApply), row(0, 83));

    // The "Language" element drops the language menu; the user picks the
    // item of tag 3.
    int menusShown = 0;
    f.shell().execMenu = [&](QMenu* menu, const QPoint&) {
        ++menusShown;
        EXPECT_EQ(menu, f.shell().languages().menu());
        for (QAction* a : menu->actions())
            if (a->data().toInt() == 3) a->trigger();
    };
    f.clickElement(QLatin1String(mw::kLanguage));
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(vx::lang::languages().currentTag(), 3);

    struct Check {
        const char* element;
        int row;
    };
    const Check checks[] = {{mw::kApply, 83}, {mw::kCancel, 82}, {mw::kLanguage, 1}, {mw::kResetDefault, 90},
                            {mw::kProfileManagement, 198}, {mw::kLightSync, 182}};
    for (const Check& c : checks) {
        ASSERT_NE(row(0, c.row), row(3, c.row)) << c.row;  // the check must be able to tell them apart
        EXPECT_EQ(caption(f, c.element), row(3, c.row)) << c.element;
    }
    TrayIcon& tray = f.shell().tray();
    EXPECT_EQ(tray.configAction()->text(), row(3, TrayIcon::kRowConfig));
    EXPECT_EQ(tray.exitAction()->text(), row(3, TrayIcon::kRowExit));
    EXPECT_EQ(f.buttonFunctionMenu().actionFor("KeyDisabled")->text(), row(3, 77));

    const QByteArray ini = mainIni();
    EXPECT_TRUE(ini.contains("[Setting]")) << ini.constData();
    EXPECT_TRUE(ini.contains("Language=3")) << ini.constData();

    // Choosing the language that is active writes nothing.
    QFile::remove(config_.filePath(QStringLiteral("config_main.ini")));
    f.clickElement(QLatin1String(mw::kLanguage));
    EXPECT_EQ(menusShown, 2);
    EXPECT_FALSE(QFile::exists(config_.filePath(QStringLiteral("config_main.ini"))));

    // Back to English for the other tests of this process.
    EXPECT_TRUE(f.shell().setLanguage(0));
    EXPECT_EQ(caption(f, mw::kApply), row(0, 83));
    EXPECT_TRUE(mainIni().contains("Language=0"));
}

TEST_F(ShellIntegrationTest, UnpluggingBothEmulatedDevicesPutsTheTrayInItsNoDeviceState) {
    auto w = start({"--emulate"});
    MainWindow& f = *w->mainWindow;
    TrayIcon& tray = f.shell().tray();
    vx::emu::EmulatedSession* session = f.emulator();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(vx::platform::waitUntil([&] { return tray.devicePresent(); }, kWaitMs));
    EXPECT_TRUE(tray.configAction()->isEnabled());

    session->keyboard()->unplug();
    session->mouse()->unplug();
    ASSERT_TRUE(vx::platform::waitUntil([&] { return !tray.devicePresent(); }, kWaitMs));
    EXPECT_FALSE(tray.configAction()->isEnabled());
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(tray.icon()->isVisible());
    // No icon files beside the test program: the drawn no-device icon.
    EXPECT_EQ(tray.currentIcon().pixmap(16, 16).toImage(), TrayIcon::drawnIcon(false).pixmap(16, 16).toImage());

    // Plugging the mouse back in through the tray's submenu brings the
    // device-present state back.
    QAction* mouse = actionWithText(tray.emulatedMenu(), QStringLiteral("R17 mouse plugged in"));
    ASSERT_NE(mouse, nullptr);
    mouse->trigger();
    EXPECT_TRUE(session->mouse()->plugged());
    ASSERT_TRUE(vx::platform::waitUntil([&] { return tray.devicePresent(); }, kWaitMs));
    EXPECT_TRUE(tray.configAction()->isEnabled());
    EXPECT_EQ(tray.currentIcon().pixmap(16, 16).toImage(), TrayIcon::drawnIcon(true).pixmap(16, 16).toImage());
}

TEST_F(ShellIntegrationTest, ServicesSwitchTheTrayInputAndHoldTheHooks) {
    auto w = start({"--emulate"});
    MainWindow& f = *w->mainWindow;
    ShellParts& p = f.parts();
    ASSERT_TRUE(p.userInterfaceEnabled && p.releaseKeyboard &&
                p.hideOverlayControls && p.languageMenu && p.updateTrayState && p.applyMenuTexts);
    // Windows that do not exist yet leave their hooks empty.
    EXPECT_FALSE(p.manageProfiles);
    EXPECT_FALSE(p.openUpdateWindow);
    // The lighting editor exists: "Light Sync" opens it and device changes reach it.
    EXPECT_TRUE(p.runLightSyncEditor && p.deviceKindsChanged);

    // Disabling the user interface makes the tray ignore input until the
    // matching enable.
    vx::shell::ShellServices& s = f.services();
    s.setUserInterfaceEnabled(false);
    s.setUserInterfaceEnabled(false);
    EXPECT_FALSE(p.userInterfaceEnabled());
    EXPECT_FALSE(f.shell().tray().inputEnabled());
    s.setUserInterfaceEnabled(true);
    EXPECT_FALSE(f.shell().tray().inputEnabled());
    s.setUserInterfaceEnabled(true);
    EXPECT_TRUE(p.userInterfaceEnabled());
    EXPECT_TRUE(f.shell().tray().inputEnabled());
}

// "Start with the session": off by default; on writes the session's
// autostart entry that starts this program hidden and keeps the setting;
// off removes the entry again.
TEST_F(ShellIntegrationTest, StartWithTheSessionWritesAndRemovesTheAutostartEntry) {
    QTemporaryDir xdg;
    ASSERT_TRUE(xdg.isValid());
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", xdg.path().toLocal8Bit());
    const QString entry = xdg.path() + QStringLiteral("/autostart/com.veltrax.Configurator.desktop");
    {
        auto w = start({"--emulate"});
        TrayIcon& tray = w->mainWindow->shell().tray();
        QAction* item = tray.startWithSessionAction();
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible());
        EXPECT_TRUE(item->isCheckable());
        EXPECT_EQ(item->text(), row(0, TrayIcon::kRowStartWithSession));
        EXPECT_FALSE(item->isChecked());
        EXPECT_FALSE(QFile::exists(entry));

        item->trigger();
        EXPECT_TRUE(item->isChecked());
        QFile f(entry);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no autostart entry written";
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + QCoreApplication::applicationFilePath() +
                                  QStringLiteral(" Hide\n")))
            << text.toStdString();
        EXPECT_TRUE(mainIni().contains("StartWithSession=1")) << mainIni().toStdString();
        // The desktop's own checker accepts the entry, when it is installed.
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (!validator.isEmpty()) {
            QProcess check;
            check.setProcessChannelMode(QProcess::MergedChannels);
            check.start(validator, {entry});
            ASSERT_TRUE(check.waitForFinished(30000));
            EXPECT_EQ(check.exitCode(), 0);
            EXPECT_EQ(check.readAll().toStdString(), "");
        }
    }
    {
        // The next start shows the setting as kept; turning it off removes
        // the entry.
        auto w = start({"--emulate"});
        QAction* item = w->mainWindow->shell().tray().startWithSessionAction();
        EXPECT_TRUE(item->isChecked());
        item->trigger();
        EXPECT_FALSE(item->isChecked());
        EXPECT_FALSE(QFile::exists(entry));
        EXPECT_TRUE(mainIni().contains("StartWithSession=0")) << mainIni().toStdString();
    }
    if (oldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldXdg);
}

}  // namespace
}  // namespace vx::app
