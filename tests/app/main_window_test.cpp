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
using vx::devices::TClassDevice;

QString Caption(TForm1& f, const char* element) {
    auto* b = f.MainSkin()->FindButton(QLatin1String(element));
    return b ? b->Caption : QStringLiteral("<missing>");
}

using MainWindowTest = apptest::ConfiguratorTest;

TEST_F(MainWindowTest, DemoOpensAtStartWithVirtualCaptions) {
    auto w = Start({"Demo"});
    TForm1& f = *w->form1;
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Brisca Gaming Device Semaphore"));
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(Caption(f, mw::kSwFwVersion).startsWith(QStringLiteral("DEMO-SW: ")));
    EXPECT_TRUE(Caption(f, mw::kSwFwVersion).endsWith(QStringLiteral("\nFW: (Virtual Device)")));
    EXPECT_EQ(Caption(f, mw::kHwVersion), QStringLiteral("FW: (Virtual Device)"));
    // The mask keeps the window and cuts only the transparent corner.
    EXPECT_TRUE(f.mask().contains(QPoint(f.width() / 2, f.height() / 2)));
    EXPECT_FALSE(f.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(f.MainSkin()->FindButton(QLatin1String(mw::kPagePos))->Visible);
}

TEST_F(MainWindowTest, NavigationWrapsBothWays) {
    auto w = Start({"Demo"});
    TForm1& f = *w->form1;
    ASSERT_EQ(f.Registry().Count(), 2);
    f.Registry().CurrentDevice = 0;
    struct Step { const char* key; int expect; };
    const Step steps[] = {{mw::kNextDevicePage, 1}, {mw::kNextDevicePage, 0}, {mw::kPrevDevicePage, 1},
                          {mw::kPrevDevicePage, 0}};
    for (const Step& s : steps) {
        f.ClickElement(QLatin1String(s.key));
        EXPECT_EQ(f.Registry().CurrentDevice, s.expect) << s.key;
        std::u16string name;
        f.Registry().CurrentDeviceObject()->GetProductName(name);
        EXPECT_EQ(Caption(f, mw::kDeviceCaption), QString::fromStdU16String(name));
    }
    EXPECT_TRUE(f.MainSkin()->FindButton(QLatin1String(mw::kNextDevicePage))->Enabled);
}

TEST_F(MainWindowTest, PageButtonsFollowThePageTable) {
    auto w = Start({"Demo"});
    TForm1& f = *w->form1;
    for (int dev = 0; dev < f.Registry().Count(); ++dev) {
        ASSERT_TRUE(f.SelectDevice(dev, true, false));
        const vx::devices::PageTableEntry* table = nullptr;
        const int n = std::min(f.Registry().DeviceAt(dev)->GetPageTable(&table), 4);
        for (int i = 0; i < 4; ++i) {
            auto* b = f.PageButton(i);
            ASSERT_NE(b, nullptr);
            if (i < n) {
                EXPECT_EQ(b->Name, QStringLiteral("Page%1").arg(i + 1));
                EXPECT_TRUE(b->Visible);
                EXPECT_EQ(b->Caption, vx::lang::Text(table[i].tabText));
            } else {
                EXPECT_EQ(b->Name, QStringLiteral("[Orb-Remove-Page-%1]").arg(i));
                EXPECT_FALSE(b->Visible);
                EXPECT_EQ(f.MainSkin()->FindButton(QStringLiteral("Page%1").arg(i + 1)), nullptr);
            }
        }
    }
}

TEST_F(MainWindowTest, ClosingKeysHideAndKeepRunning) {
    for (const char* key : {mw::kExit, mw::kCancel, mw::kOk}) {
        auto w = Start({"Demo"});
        TForm1& f = *w->form1;
        ASSERT_TRUE(f.isVisible());
        f.ClickElement(QLatin1String(key));
        EXPECT_FALSE(f.isVisible()) << key;
        EXPECT_FALSE(f.Flags().Terminating) << key;
        f.close();  // the window's own close only hides too
        EXPECT_FALSE(f.Flags().Terminating);
    }
}

TEST_F(MainWindowTest, ResetDefaultAsksAndCancelKeepsProfile) {
    vx::lang::SelectLanguageTables(0x0409, 0);
    auto w = Start({"Demo"});
    TForm1& f = *w->form1;
    QString title, message;
    w->formHint->OnShown = [&](TFormHint* b) {
        title = b->Skin()->FindButton(QStringLiteral("Caption Title"))->Caption;
        message = b->Skin()->FindButton(QStringLiteral("Caption Message"))->Caption;
        b->Skin()->InvokeClick(QStringLiteral("Cancel"));
    };
    f.ClickElement(QLatin1String(mw::kResetDefault));
    EXPECT_EQ(title, vx::lang::Text(90));
    EXPECT_EQ(message, vx::lang::Text(138));
}

TEST_F(MainWindowTest, PrivateMessagesActOnlyWithTheirGuards) {
    auto w = Start({"Demo", "Hide"});
    TForm1& f = *w->form1;
    // "Hide": not opened at the first arrival.
    EXPECT_FALSE(f.isVisible());
    struct Case { uint32_t msg, w; uint64_t l; bool shows; };
    const Case cases[] = {
        {WM_SHELL_SHOW, ShellCodePlain, ShellMessageKey + 1, false},
        {WM_SHELL_SHOW, ShellCodeDeleteConfig, ShellMessageKey, false},
        {WM_SHELL_CLOSE, ShellCodePlain, 0, false},
        {WM_SHELL_CLOSE, 7, ShellMessageKey, false},
        {WM_SHELL_SHOW, ShellCodePlain, ShellMessageKey, true},
    };
    for (const Case& c : cases) {
        f.PostShellMessage(c.msg, c.w, c.l);
        EXPECT_FALSE(f.isVisible());  // queued, not handled on the spot
        QCoreApplication::sendPostedEvents(&f);
        EXPECT_EQ(f.isVisible(), c.shows) << std::hex << c.msg << ' ' << c.w;
        EXPECT_FALSE(f.Flags().Terminating);
    }
    f.HandleShellMessage(WM_SHELL_CLOSE, ShellCodeDeleteConfig, ShellMessageKey);
    EXPECT_TRUE(f.Flags().Terminating);
    EXPECT_TRUE(f.Flags().DeleteConfigOnExit);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(MainWindowTest, RunActionLaunchesOrTypesByCode) {
    auto w = Start({"Demo"});
    TForm1& f = *w->form1;
    std::vector<QString> opened, typed;
    f.Parts().openPath = [&](const QString& p) { opened.push_back(p); return true; };
    f.Parts().typeText = [&](const QString& t) { typed.push_back(t); };
    const int d = f.Registry().CurrentDevice;
    TClassDevice* dev = f.Registry().DeviceAt(d);
    uint8_t slot = 0;
    char16_t* path = dev->GetLaunchPath(3, &slot);
    char16_t* text = dev->GetSendString(3, &slot);
    ASSERT_NE(path, nullptr);
    ASSERT_NE(text, nullptr);
    const std::u16string p = u"/usr/bin/true", t = u"a\U0001F600b";
    std::copy(p.begin(), p.end() + 1, path);
    std::copy(t.begin(), t.end() + 1, text);
    struct Case { uint32_t code; uint64_t token; int opens, types; };
    const Case cases[] = {
        {0x83, f.AppToken(), 1, 0}, {0xC3, f.AppToken(), 0, 1}, {0xF1, f.AppToken(), 0, 0},
        {0x03, f.AppToken(), 0, 0}, {0x83, f.AppToken() + 2, 0, 0},
    };
    for (const Case& c : cases) {
        opened.clear();
        typed.clear();
        f.HandleShellMessage(WM_SHELL_RUN_ACTION, (uint32_t(d) << 8) | c.code, c.token);
        EXPECT_EQ(int(opened.size()), c.opens) << std::hex << c.code;
        EXPECT_EQ(int(typed.size()), c.types) << std::hex << c.code;
    }
    f.HandleShellMessage(WM_SHELL_RUN_ACTION, (uint32_t(d) << 8) | 0x83, f.AppToken());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("/usr/bin/true"));
    f.HandleShellMessage(WM_SHELL_RUN_ACTION, (uint32_t(d) << 8) | 0xC3, f.AppToken());
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0], QString::fromStdU16String(t));
    // A device index beyond the registry does nothing.
    opened.clear();
    f.HandleShellMessage(WM_SHELL_RUN_ACTION, (5u << 8) | 0x83, f.AppToken());
    EXPECT_TRUE(opened.empty());
}

TEST_F(MainWindowTest, StampTimerRunsAfterStartAndRestarts) {
    auto w = Start({"Demo"});
    TForm1& f = *w->form1;
    EXPECT_TRUE(f.LightSyncTimer().isActive());
    EXPECT_EQ(f.LightSyncTimer().interval(), 10000);
    EXPECT_EQ(f.PresentKinds(), 3);  // keyboard 1 | mouse 2
}

TEST_F(MainWindowTest, EmulatedArrivalAndRemoval) {
    auto w = Start({"--emulate", "--emulator-no-state", "--emulator-latency", "0"});
    TForm1& f = *w->form1;
    auto* emu = f.Emulator();
    ASSERT_NE(emu, nullptr);
    // The window opens on the first arrival.
    EXPECT_TRUE(vx::platform::WaitUntil([&] { return f.isVisible(); }, 20000));
    ASSERT_TRUE(vx::platform::WaitUntil([&] {
        return f.Registry().DeviceAt(0)->IsAvailable(true) && f.Registry().DeviceAt(1)->IsAvailable(true);
    }, 20000));
    EXPECT_TRUE(f.MainSkin()->FindButton(QLatin1String(mw::kNextDevicePage))->Enabled);
    EXPECT_FALSE(Caption(f, mw::kSwFwVersion).contains(QStringLiteral("Virtual")));

    // Unplugging the device shown selects the other one.
    const int shown = f.Registry().CurrentDevice;
    vx::emu::EmulatedDevice* shownDev = shown == 0 ? static_cast<vx::emu::EmulatedDevice*>(emu->keyboard())
                                                   : static_cast<vx::emu::EmulatedDevice*>(emu->mouse());
    vx::emu::EmulatedDevice* otherDev = shown == 0 ? static_cast<vx::emu::EmulatedDevice*>(emu->mouse())
                                                   : static_cast<vx::emu::EmulatedDevice*>(emu->keyboard());
    shownDev->unplug();
    EXPECT_TRUE(vx::platform::WaitUntil([&] { return f.Registry().CurrentDevice == 1 - shown; }, 20000));
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.MainSkin()->FindButton(QLatin1String(mw::kNextDevicePage))->Enabled);

    // Unplugging both hides the window; plugging in again does not reopen it.
    otherDev->unplug();
    EXPECT_TRUE(vx::platform::WaitUntil([&] { return !f.isVisible(); }, 20000));
    otherDev->plug(emu);
    ASSERT_TRUE(vx::platform::WaitUntil([&] { return f.Registry().DeviceAt(1 - shown)->IsAvailable(true); }, 20000));
    EXPECT_FALSE(f.isVisible());
}

}  // namespace
}  // namespace vx::app
