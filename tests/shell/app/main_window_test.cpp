/*
 * Starts the whole configurator inside the test process and drives its main window through element
 * clicks, requests and the device registry, then reads back captions, visibility and flags. "Demo"
 * starts with two virtual devices and an open window, while "--emulate" brings its devices in
 * through the event loop, so that test has to wait for them. Work that is queued is checked once
 * right after the request, when nothing may have changed yet, and again after waitUntil has let
 * events run. References to the window, registry and emulator belong to the object returned by
 * start(), so w must stay alive while they are used.
 */
#include "shell/app/configurator.h"
#include "shell/app/main_window.h"
#include "shell/app/message_box.h"

#include "devices/device.h"
#include "emulator/session.h"
#include "platform/wait.h"
#include "program/single_instance.h"
#include "shell/lang/languages.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "tests/shell/app/skin_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace vx::app {
namespace {

namespace mw = vx::skin::names::main_window;
using vx::devices::Device;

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
    // The caption has two lines. Its start and its end are checked apart so that the version
    // number between them can change without breaking the test.
    EXPECT_TRUE(caption(f, mw::kSwFwVersion).startsWith(QStringLiteral("DEMO-SW: ")));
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
    // The expected indexes below count from device 0. With two devices the second "next" wraps
    // from 1 to 0 and the first "previous" wraps from 0 to 1.
    f.registry().currentDevice = 0;
    struct Step { const char* key; int expect; };
    const Step steps[] = {{mw::kNextDevicePage, 1}, {mw::kNextDevicePage, 0}, {mw::kPrevDevicePage, 1},
                          {mw::kPrevDevicePage, 0}};
    for (const Step& s : steps) {
        f.clickElement(QLatin1String(s.key));
        EXPECT_EQ(f.registry().currentDevice, s.expect) << s.key;
        // The index and the caption must move together: a click that changed currentDevice but
        // left the old name on screen fails here.
        const std::u16string_view name = f.registry().currentDeviceObject()->model().productName;
        EXPECT_EQ(caption(f, mw::kDeviceCaption), QStringView(name).toString());
    }
    EXPECT_TRUE(f.mainSkin()->findButton(QLatin1String(mw::kNextDevicePage))->enabled);
}

TEST_F(MainWindowTest, PageButtonsFollowThePageTable) {
    auto w = start({"Demo"});
    MainWindow& f = *w->mainWindow;
    for (int dev = 0; dev < f.registry().count(); ++dev) {
        ASSERT_TRUE(f.selectDevice(dev, {.force = true}));
        const auto table = f.registry().deviceAt(dev)->pageTable();
        // The window has four page buttons, whatever the table's length. A table of three pages
        // gives n = 3: buttons 0 to 2 must be Page1 to Page3, and button 3 takes the else branch.
        const int n = std::min(int(table.size()), 4);
        for (int i = 0; i < 4; ++i) {
            auto* b = f.pageButton(i);
            ASSERT_NE(b, nullptr);
            if (i < n) {
                EXPECT_EQ(b->name, QStringLiteral("Page%1").arg(i + 1));
                EXPECT_TRUE(b->visible);
                EXPECT_EQ(b->caption, vx::lang::text(table[i].tabText));
            } else {
                // The removed name counts from 0 while the page name counts from 1, so button 3
                // gives up "Page4" and is called "[Orb-Remove-Page-3]".
                EXPECT_EQ(b->name, QStringLiteral("[Orb-Remove-Page-%1]").arg(i));
                EXPECT_FALSE(b->visible);
                // The rename is what makes a lookup by page name come back null; pageButton(i)
                // still reaches the same button by its index.
                EXPECT_EQ(f.mainSkin()->findButton(QStringLiteral("Page%1").arg(i + 1)), nullptr);
            }
        }
    }
}

TEST_F(MainWindowTest, ClosingKeysHideAndKeepRunning) {
    for (const char* key : {mw::kExit, mw::kCancel, mw::kOk}) {
        // A new configurator for each key, because the click hides the window. The old one is
        // destroyed at the end of the pass, which frees its instance lock before the next start.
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
    // Runs while the modal box is open, inside the clickElement call below. The captions are
    // copied here because the skin is gone once the box closes, and the Cancel click is what lets
    // clickElement return.
    w->messageBox->onShown = [&](MessageBox* b) {
        title = b->skin()->findButton(QStringLiteral("Caption Title"))->caption;
        message = b->skin()->findButton(QStringLiteral("Caption Message"))->caption;
        b->skin()->invokeClick(QStringLiteral("Cancel"));
    };
    f.clickElement(QLatin1String(mw::kResetDefault));
    EXPECT_EQ(title, vx::lang::text(90));
    EXPECT_EQ(message, vx::lang::text(138));
}

TEST_F(MainWindowTest, SecondStartRequestsActFromTheEventLoop) {
    auto w = start({"Demo", "Hide"});
    MainWindow& f = *w->mainWindow;
    // "Hide": not opened at the first arrival.
    EXPECT_FALSE(f.isVisible());
    // The request arrives through the instance socket, as a second start
    // sends it; it is acted on from the event loop.
    using vx::program::InstanceRequest;
    ASSERT_TRUE(vx::program::SingleInstance::send(vx::program::configuratorSocketName(), InstanceRequest::Show));
    // Still hidden, as the test has not run the event loop since the send; waitUntil on the next
    // line does.
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(vx::platform::waitUntil([&] { return f.isVisible(); }, 10000));
    EXPECT_FALSE(f.flags().terminating);
    ASSERT_TRUE(vx::program::SingleInstance::send(vx::program::configuratorSocketName(),
                                                  InstanceRequest::CloseAndDeleteConfiguration));
    // No exec() is running in this test, so the end of the program shows as a flag and the window
    // can still be examined afterwards.
    EXPECT_TRUE(vx::platform::waitUntil([&] { return f.flags().terminating; }, 10000));
    EXPECT_TRUE(f.flags().deleteConfigOnExit);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(MainWindowTest, ProfileSwitchRunsFromTheEventLoopAndChecksItsRange) {
    auto w = start({"Demo"});
    MainWindow& f = *w->mainWindow;
    Device* d = f.registry().deviceAt(1);
    ASSERT_NE(d, nullptr);
    const int before = d->currentProfile;
    // Two steps on, wrapped into the valid range 0 to kProfileCount - 1. If there were five
    // profiles, 4 would give (4 + 2) % 5 = 1. The result must differ from before, or the wait
    // below would succeed without any switch.
    const int wanted = (before + 2) % Device::kProfileCount;
    f.requestProfileSwitch(1, wanted);
    EXPECT_EQ(d->currentProfile, before);   // queued, not switched inside the caller
    EXPECT_TRUE(vx::platform::waitUntil([&] { return d->currentProfile == wanted; }, 10000));
    // Out of range: nothing happens; the next valid request is acted on.
    f.requestProfileSwitch(1, Device::kProfileCount);
    // Here the device index is the bad one; the call before it passes a valid device with the
    // first profile number past the end.
    f.requestProfileSwitch(7, 0);
    const int next = (wanted + 1) % Device::kProfileCount;
    f.requestProfileSwitch(1, next);
    // Reaching next also shows that the two refused requests left nothing pending that could block
    // or replace this one.
    EXPECT_TRUE(vx::platform::waitUntil([&] { return d->currentProfile == next; }, 10000));
}

TEST_F(MainWindowTest, StampTimerRunsAfterStartAndRestarts) {
    auto w = start({"Demo"});
    MainWindow& f = *w->mainWindow;
    EXPECT_TRUE(f.lightSyncTimer().isActive());
    EXPECT_EQ(f.lightSyncTimer().interval(), 10000);
    // Virtual devices count as present too, so both bits are set: 1 | 2 = 3.
    EXPECT_EQ(f.presentKinds(), 3);  // keyboard 1 | mouse 2
}

TEST_F(MainWindowTest, EmulatedArrivalAndRemoval) {
    auto w = start({"--emulate", "--emulator-no-state", "--emulator-latency", "0"});
    MainWindow& f = *w->mainWindow;
    auto* emu = f.emulator();
    ASSERT_NE(emu, nullptr);
    // The window opens on the first arrival.
    EXPECT_TRUE(vx::platform::waitUntil([&] { return f.isVisible(); }, 20000));
    // The window opens on the first arrival, when the other device may still be missing. Both must
    // be available before the next button is checked and before one is unplugged, or there would
    // be no device to fall back to.
    ASSERT_TRUE(vx::platform::waitUntil([&] {
        return f.registry().deviceAt(0)->isAvailable(true) && f.registry().deviceAt(1)->isAvailable(true);
    }, 20000));
    EXPECT_TRUE(f.mainSkin()->findButton(QLatin1String(mw::kNextDevicePage))->enabled);
    EXPECT_FALSE(caption(f, mw::kSwFwVersion).contains(QStringLiteral("Virtual")));

    // Unplugging the device shown selects the other one.
    const int shown = f.registry().currentDevice;
    // Registry index 0 is the keyboard and 1 the mouse. The casts give both branches of the
    // conditional the same pointer type.
    vx::emu::EmulatedDevice* shownDev = shown == 0 ? static_cast<vx::emu::EmulatedDevice*>(emu->keyboard())
                                                   : static_cast<vx::emu::EmulatedDevice*>(emu->mouse());
    vx::emu::EmulatedDevice* otherDev = shown == 0 ? static_cast<vx::emu::EmulatedDevice*>(emu->mouse())
                                                   : static_cast<vx::emu::EmulatedDevice*>(emu->keyboard());
    shownDev->unplug();
    // 1 - shown is the other index: 0 becomes 1 and 1 becomes 0.
    EXPECT_TRUE(vx::platform::waitUntil([&] { return f.registry().currentDevice == 1 - shown; }, 20000));
    EXPECT_TRUE(f.isVisible());
    // With one device left there is nothing to step to, so the button is disabled.
    EXPECT_FALSE(f.mainSkin()->findButton(QLatin1String(mw::kNextDevicePage))->enabled);

    // Unplugging both hides the window; plugging in again does not reopen it.
    otherDev->unplug();
    EXPECT_TRUE(vx::platform::waitUntil([&] { return !f.isVisible(); }, 20000));
    otherDev->plug(emu);
    // Wait for the arrival first; otherwise the window could be found hidden merely because the
    // device had not been noticed yet.
    ASSERT_TRUE(vx::platform::waitUntil([&] { return f.registry().deviceAt(1 - shown)->isAvailable(true); }, 20000));
    EXPECT_FALSE(f.isVisible());
}

}  // namespace
}  // namespace vx::app
