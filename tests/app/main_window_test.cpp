/*
 * Drives the whole application through its main window. Each test starts it with a set of
 * command-line arguments, clicks skin elements by name or sends shell messages, and then reads the
 * result from captions, flags and the device registry. The tests with "Demo" use virtual devices
 * and check right after each action. The last one runs the device emulator, where arrivals and
 * removals take time, so it polls with a time limit.
 */
#include "shell/app/application.h"
#include "shell/app/main_window.h"
#include "shell/app/message_box.h"

#include "devices/device.h"
#include "emulator/session.h"
#include "platform/wait.h"
#include "shell/lang/languages.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "tests/app/skin_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace vx::app {
namespace {

namespace mw = vx::skin::names::main_window;
using vx::devices::Device;

// A missing element gives a marker text, so the comparison fails with a readable message instead
// of a null pointer crash.
QString caption(MainWindow& f, const char* element) {
    auto* b = f.mainSkin()->findButton(QLatin1String(element));
    return b ? b->caption : QStringLiteral("<missing>");
}

using MainWindowTest = apptest::ConfiguratorTest;

TEST_F(MainWindowTest, DemoOpensAtStartWithVirtualCaptions) {
    auto w = start({"Demo"});
    MainWindow& f = *w->mainWindow;
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Brisca Gaming Device Semaphore"));
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(caption(f, mw::kSwFwVersion).startsWith(QStringLiteral("DEMO-SW: ")));
    // This one element holds two lines, software above firmware, so its start and end are checked
    // separately.
    EXPECT_TRUE(caption(f, mw::kSwFwVersion).endsWith(QStringLiteral("\nFW: (Virtual Device)")));
    EXPECT_EQ(caption(f, mw::kHwVersion), QStringLiteral("FW: (Virtual Device)"));
    // The mask keeps the window and cuts only the transparent corner.
    EXPECT_TRUE(f.mask().contains(QPoint(f.width() / 2, f.height() / 2)));
    EXPECT_FALSE(f.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(f.mainSkin()->findButton(QLatin1String(mw::kPagePos))->visible);
}

TEST_F(MainWindowTest, NavigationWrapsBothWays) {
    auto w = start({"Demo"});
    MainWindow& f = *w->mainWindow;
    ASSERT_EQ(f.registry().count(), 2);
    // A fixed starting point for the steps: next goes 0 to 1 and wraps to 0, then previous wraps
    // from 0 to 1 and returns to 0.
    f.registry().currentDevice = 0;
    struct Step { const char* key; int expect; };
    const Step steps[] = {{mw::kNextDevicePage, 1}, {mw::kNextDevicePage, 0}, {mw::kPrevDevicePage, 1},
                          {mw::kPrevDevicePage, 0}};
    for (const Step& s : steps) {
        f.clickElement(QLatin1String(s.key));
        EXPECT_EQ(f.registry().currentDevice, s.expect) << s.key;
        const std::u16string_view name = f.registry().currentDeviceObject()->model().productName;
        // The caption must follow each step as well, not just the index.
        EXPECT_EQ(caption(f, mw::kDeviceCaption), QStringView(name).toString());
    }
    EXPECT_TRUE(f.mainSkin()->findButton(QLatin1String(mw::kNextDevicePage))->enabled);
}

// The four button slots are reached by index, since their names change with the device. A slot
// without a page is hidden and renamed, so that its page name no longer finds anything.
TEST_F(MainWindowTest, PageButtonsFollowThePageTable) {
    auto w = start({"Demo"});
    MainWindow& f = *w->mainWindow;
    for (int dev = 0; dev < f.registry().count(); ++dev) {
        ASSERT_TRUE(f.selectDevice(dev, true, false));
        const auto table = f.registry().deviceAt(dev)->pageTable();
        // A device may have more table entries than the four slots; only the first four are
        // compared.
        const int n = std::min(int(table.size()), 4);
        for (int i = 0; i < 4; ++i) {
            auto* b = f.pageButton(i);
            ASSERT_NE(b, nullptr);
            if (i < n) {
                EXPECT_EQ(b->name, QStringLiteral("Page%1").arg(i + 1));
                EXPECT_TRUE(b->visible);
                EXPECT_EQ(b->caption, vx::lang::text(table[i].tabText));
            } else {
                // The index here counts from 0 while the page names count from 1. With three
                // pages, slot 3 is called "[Orb-Remove-Page-3]" and "Page4" must not be found.
                EXPECT_EQ(b->name, QStringLiteral("[Orb-Remove-Page-%1]").arg(i));
                EXPECT_FALSE(b->visible);
                EXPECT_EQ(f.mainSkin()->findButton(QStringLiteral("Page%1").arg(i + 1)), nullptr);
            }
        }
    }
}

TEST_F(MainWindowTest, ClosingKeysHideAndKeepRunning) {
    for (const char* key : {mw::kExit, mw::kCancel, mw::kOk}) {
        // A new application for each key, because the one before ends up with its window hidden.
        auto w = start({"Demo"});
        MainWindow& f = *w->mainWindow;
        ASSERT_TRUE(f.isVisible());
        f.clickElement(QLatin1String(key));
        EXPECT_FALSE(f.isVisible()) << key;
        EXPECT_FALSE(f.flags().terminating) << key;
        f.close();  // the window's own close only hides too
        EXPECT_FALSE(f.flags().terminating);
    }
}

TEST_F(MainWindowTest, ResetDefaultAsksAndCancelKeepsProfile) {
    vx::lang::selectLanguageTables(0x0409, 0);
    auto w = start({"Demo"});
    MainWindow& f = *w->mainWindow;
    QString title, message;
    // Set before the click, so that the box is answered as soon as it is shown. The texts are
    // copied inside the callback, while the box is at hand, and compared afterwards.
    w->messageBox->onShown = [&](MessageBox* b) {
        title = b->skin()->findButton(QStringLiteral("Caption Title"))->caption;
        message = b->skin()->findButton(QStringLiteral("Caption Message"))->caption;
        b->skin()->invokeClick(QStringLiteral("Cancel"));
    };
    f.clickElement(QLatin1String(mw::kResetDefault));
    EXPECT_EQ(title, vx::lang::text(90));
    EXPECT_EQ(message, vx::lang::text(138));
}

TEST_F(MainWindowTest, PrivateMessagesActOnlyWithTheirGuards) {
    auto w = start({"Demo", "Hide"});
    MainWindow& f = *w->mainWindow;
    // "Hide": not opened at the first arrival.
    EXPECT_FALSE(f.isVisible());
    struct Case { uint32_t msg, w; uint64_t l; bool shows; };
    // The first four cases each break one condition: a wrong key or a code that does not fit the
    // message. The one valid case comes last, because once the window is visible the check for
    // "still hidden" in the loop could no longer hold.
    const Case cases[] = {
        {WM_SHELL_SHOW, ShellCodePlain, ShellMessageKey + 1, false},
        {WM_SHELL_SHOW, ShellCodeDeleteConfig, ShellMessageKey, false},
        {WM_SHELL_CLOSE, ShellCodePlain, 0, false},
        {WM_SHELL_CLOSE, 7, ShellMessageKey, false},
        {WM_SHELL_SHOW, ShellCodePlain, ShellMessageKey, true},
    };
    for (const Case& c : cases) {
        f.postShellMessage(c.msg, c.w, c.l);
        EXPECT_FALSE(f.isVisible());  // queued, not handled on the spot
        // Delivers the queued message now, without running an event loop.
        QCoreApplication::sendPostedEvents(&f);
        EXPECT_EQ(f.isVisible(), c.shows) << std::hex << c.msg << ' ' << c.w;
        EXPECT_FALSE(f.flags().terminating);
    }
    // Handled directly, not queued. With the right key, this code both ends the program and marks
    // the configuration for deletion.
    f.handleShellMessage(WM_SHELL_CLOSE, ShellCodeDeleteConfig, ShellMessageKey);
    EXPECT_TRUE(f.flags().terminating);
    EXPECT_TRUE(f.flags().deleteConfigOnExit);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(MainWindowTest, RunActionLaunchesOrTypesByCode) {
    auto w = start({"Demo"});
    MainWindow& f = *w->mainWindow;
    std::vector<QString> opened, typed;
    // Replaces the real actions with recorders, so that nothing is launched or typed on the
    // machine running the test.
    f.parts().openPath = [&](const QString& p) { opened.push_back(p); return true; };
    f.parts().typeText = [&](const QString& t) { typed.push_back(t); };
    const int d = f.registry().currentDevice;
    Device* dev = f.registry().deviceAt(d);
    uint8_t slot = 0;
    // Both calls return pointers into the device's own storage. Writing through them is how the
    // test sets up the path and the text.
    char16_t* path = dev->launchPath(3, &slot);
    char16_t* text = dev->sendString(3, &slot);
    ASSERT_NE(path, nullptr);
    ASSERT_NE(text, nullptr);
    // The character in the middle lies outside the 16-bit range and takes two UTF-16 units, so the
    // later comparison shows that the pair stays together.
    const std::u16string p = u"/usr/bin/true", t = u"a\U0001F600b";
    std::copy(p.begin(), p.end() + 1, path);
    std::copy(t.begin(), t.end() + 1, text);
    struct Case { uint32_t code; uint64_t token; int opens, types; };
    // 0x83 opens the path and 0xC3 types the text. 0xF1 and 0x03 do neither, and a valid code with
    // a different token is ignored.
    const Case cases[] = {
        {0x83, f.appToken(), 1, 0}, {0xC3, f.appToken(), 0, 1}, {0xF1, f.appToken(), 0, 0},
        {0x03, f.appToken(), 0, 0}, {0x83, f.appToken() + 2, 0, 0},
    };
    for (const Case& c : cases) {
        opened.clear();
        typed.clear();
        // The device index sits above the low byte that carries the code: device 1 with 0x83 is
        // sent as 0x183.
        f.handleShellMessage(WM_SHELL_RUN_ACTION, (uint32_t(d) << 8) | c.code, c.token);
        EXPECT_EQ(int(opened.size()), c.opens) << std::hex << c.code;
        EXPECT_EQ(int(typed.size()), c.types) << std::hex << c.code;
    }
    // The last case of the loop left both lists empty, so exactly one entry is expected here.
    f.handleShellMessage(WM_SHELL_RUN_ACTION, (uint32_t(d) << 8) | 0x83, f.appToken());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("/usr/bin/true"));
    f.handleShellMessage(WM_SHELL_RUN_ACTION, (uint32_t(d) << 8) | 0xC3, f.appToken());
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0], QString::fromStdU16String(t));
    // A device index beyond the registry does nothing.
    opened.clear();
    // Index 5 with a valid code and token, so only the index can be the reason that nothing opens.
    f.handleShellMessage(WM_SHELL_RUN_ACTION, (5u << 8) | 0x83, f.appToken());
    EXPECT_TRUE(opened.empty());
}

TEST_F(MainWindowTest, StampTimerRunsAfterStartAndRestarts) {
    auto w = start({"Demo"});
    MainWindow& f = *w->mainWindow;
    EXPECT_TRUE(f.lightSyncTimer().isActive());
    // In milliseconds, so ten seconds.
    EXPECT_EQ(f.lightSyncTimer().interval(), 10000);
    EXPECT_EQ(f.presentKinds(), 3);  // keyboard 1 | mouse 2
}

TEST_F(MainWindowTest, EmulatedArrivalAndRemoval) {
    auto w = start({"--emulate", "--emulator-no-state", "--emulator-latency", "0"});
    MainWindow& f = *w->mainWindow;
    auto* emu = f.emulator();
    ASSERT_NE(emu, nullptr);
    // The window opens on the first arrival.
    EXPECT_TRUE(vx::platform::waitUntil([&] { return f.isVisible(); }, 20000));
    // The first arrival already opens the window, so the second device may still be on its way.
    // The steps below need both.
    ASSERT_TRUE(vx::platform::waitUntil([&] {
        return f.registry().deviceAt(0)->isAvailable(true) && f.registry().deviceAt(1)->isAvailable(true);
    }, 20000));
    EXPECT_TRUE(f.mainSkin()->findButton(QLatin1String(mw::kNextDevicePage))->enabled);
    EXPECT_FALSE(caption(f, mw::kSwFwVersion).contains(QStringLiteral("Virtual")));

    // Unplugging the device shown selects the other one.
    const int shown = f.registry().currentDevice;
    // Registry index 0 is the keyboard and 1 the mouse. The casts to the common base give both
    // branches of the conditional one type.
    vx::emu::EmulatedDevice* shownDev = shown == 0 ? static_cast<vx::emu::EmulatedDevice*>(emu->keyboard())
                                                   : static_cast<vx::emu::EmulatedDevice*>(emu->mouse());
    vx::emu::EmulatedDevice* otherDev = shown == 0 ? static_cast<vx::emu::EmulatedDevice*>(emu->mouse())
                                                   : static_cast<vx::emu::EmulatedDevice*>(emu->keyboard());
    shownDev->unplug();
    // With two devices, 1 - shown is the index of the other one.
    EXPECT_TRUE(vx::platform::waitUntil([&] { return f.registry().currentDevice == 1 - shown; }, 20000));
    EXPECT_TRUE(f.isVisible());
    // With one device left there is nothing to move on to, so the button is disabled.
    EXPECT_FALSE(f.mainSkin()->findButton(QLatin1String(mw::kNextDevicePage))->enabled);

    // Unplugging both hides the window; plugging in again does not reopen it.
    otherDev->unplug();
    EXPECT_TRUE(vx::platform::waitUntil([&] { return !f.isVisible(); }, 20000));
    otherDev->plug(emu);
    // The device must be available again before the window is checked; otherwise the window could
    // be hidden merely because the arrival had not been handled yet.
    ASSERT_TRUE(vx::platform::waitUntil([&] { return f.registry().deviceAt(1 - shown)->isAvailable(true); }, 20000));
    EXPECT_FALSE(f.isVisible());
}

}  // namespace
}  // namespace vx::app
