// What the configurator's composition root wires, seen through the program
// as it runs: started by buildConfigurator() on emulated devices, offscreen.
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "emulator/mouse/emulated_mouse.h"
#include "emulator/session.h"
#include "macros/macro_store.h"
#include "platform/desktop_settings.h"
#include "platform/wait.h"
#include "shell/app/configurator.h"
#include "shell/app/main_window.h"
#include "shell/services/text_typer.h"
#include "tests/shell/app/skin_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vx::app {
namespace {

constexpr int kWaitMs = 20000;
const std::vector<std::string> kEmulated{"--emulate", "--emulator-no-state", "--emulator-latency", "0"};

std::vector<std::string> emulated(std::vector<std::string> more = {}) {
    std::vector<std::string> args = kEmulated;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

using CompositionRootTest = apptest::ConfiguratorTest;

bool bothReady(MainWindow& f) {
    auto* k = f.registry().deviceAt(0);
    auto* m = f.registry().deviceAt(1);
    return k && m && k->ready && m->ready;
}

// The macro a mouse holds in its memory is put into the macro library:
// "macro.orb" in the configuration folder holds it after the start.
TEST_F(CompositionRootTest, MacroInTheMouseReachesTheMacroFile) {
    auto c = start(emulated({"--emulator-memory", "macro"}));
    ASSERT_TRUE(c);
    MainWindow& f = *c->mainWindow;
    ASSERT_TRUE(vx::platform::waitUntil([&] { return bothReady(f); }, kWaitMs));

    const std::vector<uint8_t> sample = vx::emu::sampleMacroDescriptor();
    vx::macros::MacroStore stored(config_.path().toStdString() + "/");
    auto holdsSample = [&] {
        stored.loadStore(false);
        for (int i = 0; i < stored.count(); ++i) {
            const auto& d = stored.slot(i).descriptor;
            if (d.count == 6 && std::memcmp(&d.items, sample.data() + 4, 12) == 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(vx::platform::waitUntil(holdsSample, kWaitMs)) << "macro.orb holds " << stored.count() << " macros";
}

// The desktop settings of the active profile reach the desktop-settings
// object the root gives the device objects.
TEST_F(CompositionRootTest, ActiveProfilesPointerSettingsReachTheDesktop) {
    auto desktop = std::make_unique<vx::platform::RecordingDesktopSettings>();
    vx::platform::RecordingDesktopSettings* seen = desktop.get();
    // Values no profile holds, so that every one of them must be set.
    seen->pointerSpeed = 1;
    seen->doubleClickTime = 901;
    ConfiguratorSeams seams;
    seams.desktop = std::move(desktop);
    auto c = start(emulated(), std::move(seams));
    ASSERT_TRUE(c);
    MainWindow& f = *c->mainWindow;
    ASSERT_TRUE(vx::platform::waitUntil([&] { return bothReady(f); }, kWaitMs));
    auto* mouse = dynamic_cast<vx::devices::MouseR17*>(f.registry().deviceAt(1));
    ASSERT_NE(mouse, nullptr);
    const auto& pointer = mouse->profile(mouse->activeProfile).pointer;
    ASSERT_NE(pointer.pointerSpeed.get(), 1);
    EXPECT_TRUE(vx::platform::waitUntil([&] { return seen->pointerSpeed == pointer.pointerSpeed.get(); }, kWaitMs))
        << seen->describe();
    EXPECT_EQ(seen->doubleClickTime, pointer.doubleClickMs.get()) << seen->describe();
    EXPECT_EQ(seen->enhancedPointerPrecision, pointer.enhancePrecision != 0) << seen->describe();
}

// The keyboard's LED mirror runs while the main window is shown and stops
// once it is hidden (the tray's "hide" only hides the window: the mirror
// notices through the root's hooks).
TEST_F(CompositionRootTest, LedMirrorFollowsTheMainWindow) {
    auto c = start(emulated());
    ASSERT_TRUE(c);
    MainWindow& f = *c->mainWindow;
    ASSERT_TRUE(vx::platform::waitUntil([&] { return bothReady(f) && f.isVisible(); }, kWaitMs));
    auto* keyboard = dynamic_cast<vx::devices::KeyboardD55*>(f.registry().deviceAt(0));
    ASSERT_NE(keyboard, nullptr);
    // The root told the keyboard about the main window.
    ASSERT_TRUE(keyboard->hooks.mainWindowOnDesktop && keyboard->hooks.isShownDevice);
    EXPECT_TRUE(keyboard->hooks.mainWindowOnDesktop());
    EXPECT_TRUE(vx::platform::waitUntil([&] { return keyboard->ledMirrorRunning(); }, kWaitMs));

    f.hide();
    EXPECT_TRUE(vx::platform::waitUntil([&] { return !keyboard->ledMirrorRunning(); }, kWaitMs));

    f.showMainWindow();
    EXPECT_TRUE(vx::platform::waitUntil([&] { return f.isVisible() && keyboard->ledMirrorRunning(); }, kWaitMs));
}

class RecordingTyper : public vx::shell::TextTyper {
public:
    bool typeText(const QString& text) override {
        typed << text;
        return true;
    }
    QStringList typed;
};

// A run-action button pressed on the emulated mouse reaches the program's
// one run-action handler, which types the text of that device's slot.
TEST_F(CompositionRootTest, RunActionButtonOfTheMouseTypesItsText) {
    auto typer = std::make_unique<RecordingTyper>();
    RecordingTyper* seen = typer.get();
    ConfiguratorSeams seams;
    seams.typer = std::move(typer);
    auto c = start(emulated(), std::move(seams));
    ASSERT_TRUE(c);
    MainWindow& f = *c->mainWindow;
    ASSERT_TRUE(vx::platform::waitUntil([&] { return bothReady(f); }, kWaitMs));
    // The keyboard is shown: the mouse's request must still read the mouse.
    ASSERT_TRUE(f.selectDevice(0, {.force = true}));
    vx::devices::Device* mouse = f.registry().deviceAt(1);
    uint8_t slot = 0;
    char16_t* text = mouse->sendString(2, &slot);
    ASSERT_NE(text, nullptr);
    const std::u16string t = u"from the mouse";
    std::copy(t.begin(), t.end() + 1, text);
    std::vector<vx::shell::RunActionDispatcher::Outcome> outcomes;
    QObject::connect(c->runActions.get(), &vx::shell::RunActionDispatcher::handled,
                     [&](vx::shell::RunActionDispatcher::Outcome o) { outcomes.push_back(o); });

    // What the mouse reports for a "type text, slot 2" button.
    const uint8_t report[63] = {0x11, 0xC2};
    ASSERT_TRUE(mouse->handleInputReport(mouse->model().reportId, report, sizeof report));
    EXPECT_TRUE(outcomes.empty());   // queued, never inside the report handler
    ASSERT_TRUE(vx::platform::waitUntil([&] { return !outcomes.empty(); }, kWaitMs));
    EXPECT_EQ(outcomes.front(), vx::shell::RunActionDispatcher::Outcome::Typed);
    EXPECT_EQ(seen->typed, QStringList{QString::fromStdU16String(t)});
}

}  // namespace
}  // namespace vx::app
