// The declared settings of both models against the emulated devices: what a
// name and a value store in the profile record (the pages' clamping, the DPI
// code table, the report-rate codes, the game-mode bits), what is refused
// and left untouched, batches, change notification, the previews a change
// sends, and that previews never queue up while values keep coming.
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "devices/settings/settings_model.h"
#include "emulator/keyboard/emulated_keyboard.h"
#include "emulator/mouse/emulated_mouse.h"
#include "platform/wait.h"
#include "tests/support/emulated_rig.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vx::devices;
using namespace vx::devices::settings;
using vx::platform::RecordingDesktopSettings;
using vx::test::EmulatedRig;
using vx::test::RigOptions;

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the settings model of the mouse and the keyboard from text in to bytes out. A rig
// connects a device object to an emulated device; setText or setAll then turns names and values
// into bytes of the current profile record, and an accepted change may go on as a preview to the
// emulator or the recording desktop. The tests look at the record, at the emulator's shown and
// stored settings, and at the recorded desktop calls. The tests on queued previews also depend on
// the event loop running inside the outermost setText call, where timers bring in further values.
Bytes recordBytes(const MouseProfile& p) { return {bytesOf(p), bytesOf(p) + sizeof p}; }
Bytes recordBytes(const KeyboardProfile& p) { return {bytesOf(p), bytesOf(p) + sizeof p}; }

// The device is added, its hooks are filled in, linkDevices follows, and the model is fetched
// last. The raw pointers are not deleted here and are of use only while rig exists.
struct MouseRig {
    std::unique_ptr<EmulatedRig> rig;
    MouseR17* mouse = nullptr;
    SettingsModel* model = nullptr;

    explicit MouseRig(int idleGapMicros = Device::kIdleGapMicros) {
        RigOptions o;
        o.mouse = true;
        o.hostIdleGapMicros = idleGapMicros;
        rig = std::make_unique<EmulatedRig>(o);
        mouse = rig->addDevice<MouseR17>();
        mouse->hooks.setUserInterfaceEnabled = rig->userInterfaceHook();
        mouse->hooks.adoptMacro = rig->adoptMacroHook();
        mouse->hooks.deriveModifierFlags = rig->deriveModifierFlagsHook();
        mouse->hooks.desktop = &rig->desktop();
        rig->linkDevices();
        model = mouse->settingsModel();
    }
    MouseProfile& profile() { return mouse->current(); }
    vx::emu::EmulatedMouse& emu() { return *rig->mouse(); }
};

struct KeyboardRig {
    std::unique_ptr<EmulatedRig> rig;
    KeyboardD55* keyboard = nullptr;
    SettingsModel* model = nullptr;

    explicit KeyboardRig(int idleGapMicros = Device::kIdleGapMicros) {
        RigOptions o;
        o.mouse = false;
        o.keyboard = true;
        o.hostIdleGapMicros = idleGapMicros;
        rig = std::make_unique<EmulatedRig>(o);
        keyboard = rig->addDevice<KeyboardD55>();
        keyboard->hooks.setUserInterfaceEnabled = rig->userInterfaceHook();
        keyboard->hooks.adoptMacro = rig->adoptMacroHook();
        keyboard->hooks.desktop = &rig->desktop();
        rig->linkDevices();
        model = keyboard->settingsModel();
    }
    KeyboardProfile& profile() { return keyboard->current(); }
    vx::emu::EmulatedKeyboard& emu() { return *rig->keyboard(); }
};

// ---- names and values -> profile bytes ------------------------------------------------------

struct ByteCase {
    const char* name;
    const char* value;
    const char* stored;   // what the model reports as stored
    size_t offset;        // in the profile record
    Bytes bytes;          // expected there
};

// Offsets count from the start of the record. Byte 0 of the settings holds 1000 divided by the
// report rate: 8 for 125, 2 for 500. A DPI level takes five bytes, an enabled flag, a code and
// three colour bytes; level 2 starts at 10 and level 3 at 15, so the code of level 2 is at 11.
constexpr size_t kMouseSettings = offsetof(MouseProfile, settings);
// Numbers in the pointer block take four bytes, low byte first: a double-click time of 900 is
// 0x0384, stored as 0x84, 0x03, 0, 0. The one-byte flag at 4 puts that number at 5.
constexpr size_t kMousePointer = offsetof(MouseProfile, pointer);

// The pages' clamping and the record layout, one row each.
const ByteCase kMouseCases[] = {
    // A typed 6000 shows as 5000; 5000 is code 115.
    {"dpi.1", "6000", "5000", kMouseSettings + 6, {115}},
    // 1250 commits as 1300, code 29 (the table; 32 is 1400's code).
    {"dpi.1", "1250", "1300", kMouseSettings + 6, {29}},
    {"dpi.2", "1400", "1400", kMouseSettings + 11, {32}},
    {"dpi.2", "50", "200", kMouseSettings + 11, {4}},
    {"dpi.3", "149", "200", kMouseSettings + 16, {4}},
    {"dpi.3", "1549", "1500", kMouseSettings + 16, {34}},
    {"dpi.2.enabled", "off", "off", kMouseSettings + 10, {0}},
    {"dpi.3.colour", "#102030", "#102030", kMouseSettings + 17, {0x10, 0x20, 0x30}},
    {"report-rate", "125", "125", kMouseSettings + 0, {8}},
    {"report-rate", "500", "500", kMouseSettings + 0, {2}},
    {"lighting.effect", "breathe", "breathe", kMouseSettings + 2, {2}},
    {"lighting.effect", "OFF", "off", kMouseSettings + 2, {0}},
    {"lighting.brightness", "9", "3", kMouseSettings + 3, {3}},
    {"lighting.speed", "0", "1", kMouseSettings + 4, {1}},
    {"lighting.colour.1", "0a0b0c", "#0A0B0C", kMouseSettings + 27, {0x0A, 0x0B, 0x0C}},
    // "Cursor Speed TrackBar" at 4 stores 18 (pointerSpeedOfSlider below).
    {"pointer.speed", "18", "18", kMousePointer + 0, {18, 0, 0, 0}},
    {"pointer.speed", "0", "1", kMousePointer + 0, {1, 0, 0, 0}},
    {"pointer.precision", "on", "on", kMousePointer + 4, {1}},
    {"double-click", "1000", "900", kMousePointer + 5, {0x84, 0x03, 0, 0}},
    {"double-click", "100", "200", kMousePointer + 5, {200, 0, 0, 0}},
    {"lighting.palette.selected", "3", "3", kMousePointer + 42, {2, 0, 0, 0}},
};

// One rig serves all rows, so each row works on the record that the earlier ones left. Typed DPI
// values go to the nearest hundred within 200 to 5000: 1549 becomes 1500, 1250 goes up to 1300,
// and 149 ends at the lower limit.
TEST(MouseSettings, NamesAndValuesStoreTheProfileBytes) {
    MouseRig m;
    for (const ByteCase& c : kMouseCases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        const SetResult r = m.model->setText(c.name, c.value, PreviewMode::Quiet);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(m.model->valueText(c.name), c.stored);
        const Bytes rec = recordBytes(m.profile());
        EXPECT_EQ(Bytes(rec.begin() + std::ptrdiff_t(c.offset), rec.begin() + std::ptrdiff_t(c.offset + c.bytes.size())),
                  c.bytes);
    }
}

TEST(MouseSettings, TheEffectKeepsBitSeven) {
    MouseRig m;
    // 0x83 is bit 7 plus the value 3. Choosing all-light, value 1, may replace only the low bits,
    // giving 0x81, and reading the name back has to ignore bit 7.
    m.profile().settings.effect = 0x83;
    ASSERT_TRUE(m.model->setText("lighting.effect", "all-light", PreviewMode::Quiet).ok());
    EXPECT_EQ(m.profile().settings.effect, 0x81);
    EXPECT_EQ(m.model->valueText("lighting.effect"), "all-light");
}

TEST(MouseSettings, AButtonTakesTheActionOfItsStableId) {
    MouseRig m;
    // button.4 is "Btn4": button 3, layer A; button.12 its layer B.
    ASSERT_TRUE(m.model->setText("button.4", "PlayPause", PreviewMode::Quiet).ok());
    // Layer B follows eight places after layer A, so the action index is 3 + 8 = 11. Action names
    // are matched without regard to case, and the model gives back its own spelling, VolInc.
    ASSERT_TRUE(m.model->setText("button.12", "volinc", PreviewMode::Quiet).ok());
    EXPECT_EQ(m.profile().action(3).descriptor, builtinDescriptor(ActionId::PlayPause));
    EXPECT_EQ(m.profile().action(3).descriptor.item(0), 0x10CD);
    EXPECT_EQ(m.profile().action(11).descriptor, builtinDescriptor(ActionId::VolInc));
    EXPECT_EQ(m.model->valueText("button.12"), "VolInc");
    const auto caption = m.model->actionCaption("button.4");
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(caption->kind, ActionCaptionSource::Kind::Row);
    EXPECT_EQ(caption->row, 25);  // "Play / pause"
}

TEST(MouseSettings, ThePageMappingsOfTheSliders) {
    // The pointer slider moves the speed by two per step around 10 in the middle: 4 gives 10 + 2*4
    // = 18. At -5 this would be 0, below the lowest speed, so 1 is used, and the way back must
    // turn 1 into -5 again.
    const struct {
        int slider, speed;
    } speeds[] = {{-5, 1}, {-4, 2}, {0, 10}, {4, 18}, {5, 20}};
    for (auto c : speeds) {
        EXPECT_EQ(pointerSpeedOfSlider(c.slider), c.speed) << c.slider;
        EXPECT_EQ(sliderOfPointerSpeed(c.speed), c.slider) << c.speed;
    }
    EXPECT_EQ(doubleClickOfSlider(0), 200);
    // The double-click slider runs from 200 in steps of 70: 200 + 5*70 = 550 and 200 + 10*70 =
    // 900.
    EXPECT_EQ(doubleClickOfSlider(5), 550);
    EXPECT_EQ(doubleClickOfSlider(10), 900);
    EXPECT_EQ(sliderOfDoubleClick(550), 5);
    EXPECT_EQ(limitTypedDpi(6000), 5000);
    EXPECT_EQ(limitTypedDpi(1250), 1250);
    EXPECT_DOUBLE_EQ(repeatDelaySeconds(3), 1.0);
    EXPECT_DOUBLE_EQ(repeatRatePerSecond(0), 2.5);
    EXPECT_DOUBLE_EQ(repeatRatePerSecond(31), 30.0);
}

// ---- refusals -------------------------------------------------------------------------------

struct Refusal {
    const char* name;
    const char* value;
    SettingError error;
};

// The values are set with the default preview mode, so a refused value that still reached the
// mouse would show in the last check. The record is compared after every row, not just at the end.
TEST(MouseSettings, RefusedValuesChangeNothing) {
    const Refusal cases[] = {
        {"dpi.4", "800", SettingError::UnknownName},
        {"dpi.1", "800dpi", SettingError::NotANumber},
        {"dpi.1", "", SettingError::NotANumber},
        {"report-rate", "300", SettingError::NotAChoice},
        {"lighting.effect", "disco", SettingError::NotAChoice},
        {"dpi.1.colour", "#12345", SettingError::NotAColour},
        {"pointer.precision", "maybe", SettingError::NotABool},
        {"button.2", "Teleport", SettingError::NotAnAction},
        {"button.2", "Shift", SettingError::NotAnAction},  // not offered in the menu
        {"button.2", "HotKey", SettingError::NeedsEditor},
        // The only left click may not go.
        {"button.1", "PlayPause", SettingError::Refused},
    };
    MouseRig m;
    QSignalSpy changed(m.model, &SettingsModel::changed);
    const Bytes before = recordBytes(m.profile());
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        const SetResult r = m.model->setText(c.name, c.value);
        EXPECT_EQ(r.error, c.error) << r.message;
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(recordBytes(m.profile()), before);
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(m.emu().previewing());
}

TEST(MouseSettings, AnotherButtonMayTakeOverTheLeftClickInOneBatch) {
    MouseRig m;
    // On its own the change to button.1 is refused, because that button holds the only left click.
    // Here the pair for button.2 comes first, so another left click exists when button.1 gives up
    // its own.
    const auto results =
        m.model->setAll({{"button.2", "MouseBtnLeft"}, {"button.1", "PlayPause"}}, PreviewMode::Quiet);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].ok()) << results[1].message;
    EXPECT_EQ(m.model->valueText("button.1"), "PlayPause");
}

// The two batches fail in different ways: Mute is a readable action that breaks the left-click
// rule, while "lots" is not a number at all. In both, the valid pairs ahead of the failure may
// leave no byte, no changed signal and no preview behind.
TEST(MouseSettings, ABatchIsAllOrNothing) {
    MouseRig m;
    QSignalSpy changed(m.model, &SettingsModel::changed);
    const Bytes before = recordBytes(m.profile());
    // The last pair breaks the rule: the first two are taken back.
    auto results = m.model->setAll({{"dpi.1", "1000"}, {"lighting.speed", "2"}, {"button.1", "Mute"}});
    EXPECT_FALSE(results.back().ok());
    EXPECT_EQ(results.back().error, SettingError::Refused);
    EXPECT_EQ(recordBytes(m.profile()), before);
    // A value that cannot be read anywhere changes nothing either.
    results = m.model->setAll({{"dpi.1", "1000"}, {"dpi.2", "lots"}});
    EXPECT_EQ(results.back().error, SettingError::NotANumber);
    EXPECT_EQ(recordBytes(m.profile()), before);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(m.emu().previewing());
}

TEST(MouseSettings, ChangedIsSignalledOncePerStoredChange) {
    MouseRig m;
    QSignalSpy changed(m.model, &SettingsModel::changed);
    m.model->setText("dpi.1", "1300", PreviewMode::Quiet);
    m.model->setText("dpi.1", "1290", PreviewMode::Quiet);  // stores 1300 again
    // Both pairs name the same setting, so the batch gives one signal for it, not one for each
    // pair. Together with the first dpi.1 change that makes two.
    m.model->setAll({{"lighting.speed", "1"}, {"lighting.speed", "2"}}, PreviewMode::Quiet);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).value<std::string>(), "dpi.1");
    EXPECT_EQ(changed.at(1).at(0).value<std::string>(), "lighting.speed");
}

// ---- previews -------------------------------------------------------------------------------

TEST(MouseSettings, ALightingChangeShowsOnTheMouseButIsNotStored) {
    MouseRig m;
    const Bytes stored = m.emu().storedSettings();
    ASSERT_TRUE(m.model->setText("lighting.colour.1", "#123456").ok());
    EXPECT_TRUE(m.emu().previewing());
    const Bytes shown = m.emu().shownSettings();
    // The emulator's settings bytes are laid out like the settings block of the record, so
    // lighting colour 1 is at 27 to 29 here as well.
    EXPECT_EQ(Bytes(shown.begin() + 27, shown.begin() + 30), (Bytes{0x12, 0x34, 0x56}));
    EXPECT_EQ(m.emu().storedSettings(), stored);
}

TEST(MouseSettings, DesktopValuesPreviewOnTheDesktopWithoutPersisting) {
    MouseRig m;
    m.rig->desktop().clearCalls();
    ASSERT_TRUE(m.model->setText("pointer.speed", "18").ok());
    const auto sets = m.rig->desktop().sets();
    ASSERT_EQ(sets.size(), 1u) << m.rig->desktop().describe();
    EXPECT_EQ(sets[0].op, RecordingDesktopSettings::Op::SetPointerSpeed);
    EXPECT_EQ(sets[0].value, 18);
    EXPECT_FALSE(sets[0].persist);
}

// Values that keep coming while a preview is on its way (the user drags a
// slider) are folded into one more preview, which carries the newest value.
TEST(MouseSettings, PreviewsNeverQueueUp) {
    // A long gap between transfers keeps the first preview waiting in the
    // event loop, where the next values arrive.
    MouseRig m;
    // The gap is raised after the rig is linked, so only what follows is slowed. Within 30 ms the
    // timers at 1, 2 and 3 ms all fire while the first preview is still under way.
    m.mouse->idleGapMicros = 30000;
    const PreviewGate& gate = m.mouse->previewGate();
    const size_t before = m.emu().vendor()->received().size();
    int previewsInFlightSeen = 0;
    const char* values[] = {"#000011", "#000022", "#0000FF"};
    for (int i = 0; i < 3; ++i) {
        // These calls are nested: they run in the event loop in which the outer setText is
        // waiting, and must leave the sending to the preview already under way. The model is the
        // context object, so a timer does not fire once the model is gone.
        QTimer::singleShot(i + 1, m.model, [&m, &gate, &previewsInFlightSeen, value = values[i]] {
            if (gate.inFlight()) ++previewsInFlightSeen;
            m.model->setText("lighting.colour.1", value);
        });
    }
    // Marks a transfer as having just taken place, so the first preview has to wait the full gap.
    // Otherwise enough time might already have passed, and the timers could come too late.
    m.mouse->stampLastIo();
    ASSERT_TRUE(m.model->setText("lighting.colour.1", "#000000").ok());
    EXPECT_EQ(previewsInFlightSeen, 3);
    // Two exchanges: the first value, then the newest of the three.
    int previewSets = 0;
    const auto& received = m.emu().vendor()->received();
    for (size_t i = before; i < received.size(); ++i)
        if (received[i].kind == vx::emu::Transfer::Kind::SetFeature && received[i].bytes[0] == 0x20) ++previewSets;
    // The count is taken straight after setText, without running the event loop again, so the
    // second preview too must be finished when the outer call returns.
    EXPECT_EQ(previewSets, 2);
    EXPECT_EQ(gate.folded(), 3);
    const Bytes shown = m.emu().shownSettings();
    EXPECT_EQ(Bytes(shown.begin() + 27, shown.begin() + 30), (Bytes{0x00, 0x00, 0xFF}));
}

// ---- the keyboard -----------------------------------------------------------------------------

constexpr size_t kKeyboardSettings = offsetof(KeyboardProfile, settings);

// The order of the rows matters because they share one record. The game-mode switches are bits of
// one byte and add up: 0x02, then 0x04 makes 0x06, 0x01 makes 0x07, 0x40 makes 0x47 and 0x80 makes
// 0xC7; clearing 0x02 leaves 0xC5. The effect.1 and effect.3 rows rely on the type row before
// them. Effect slots and colours count from 1 but are stored from 0, so colour 5 is stored as 4.
const ByteCase kKeyboardCases[] = {
    {"rollover", "6key", "6key", kKeyboardSettings + 9, {0}},
    {"rollover", "full", "full", kKeyboardSettings + 9, {1}},
    {"repeat.delay", "7", "3", offsetof(KeyboardProfile, repeatDelay), {3, 0, 0, 0}},
    {"repeat.speed", "-1", "0", offsetof(KeyboardProfile, repeatSpeed), {0, 0, 0, 0}},
    {"game-mode.enabled", "on", "on", kKeyboardSettings + 0, {1}},
    {"game-mode.disable-alt-tab", "on", "on", kKeyboardSettings + 1, {0x02}},
    {"game-mode.disable-alt-f4", "on", "on", kKeyboardSettings + 1, {0x06}},
    {"game-mode.disable-shift-tab", "on", "on", kKeyboardSettings + 1, {0x07}},
    {"game-mode.swap-wasd", "on", "on", kKeyboardSettings + 1, {0x47}},
    {"game-mode.swap-pkeys", "on", "on", kKeyboardSettings + 1, {0xC7}},
    {"game-mode.disable-alt-tab", "off", "off", kKeyboardSettings + 1, {0xC5}},
    // Brightness 1..4; the program marks its change in byte 3.
    {"lighting.brightness", "0", "1", kKeyboardSettings + 2, {1, 1}},
    {"effect.current", "2", "2", kKeyboardSettings + 4, {1}},
    {"effect.1.type", "breathe", "breathe", kKeyboardSettings + 5, {3}},
    // Slot 1 is now Breathe (type 3): its pair is at 10 + 2*3.
    {"effect.1.speed", "9", "3", kKeyboardSettings + 17, {3}},
    {"effect.1.speed", "1", "1", kKeyboardSettings + 17, {1}},
    {"effect.1.colour", "5", "5", kKeyboardSettings + 16, {4}},
    // Breathe's table is the fourth (types 0, 1, 2, 3, ...): 34 + 3*21.
    {"effect.1.colour.2", "#A0B0C0", "#A0B0C0", kKeyboardSettings + 34 + 63 + 3, {0xA0, 0xB0, 0xC0}},
    {"effect.3.type", "two-color", "two-color", kKeyboardSettings + 7, {7}},
    {"effect.3.colour", "7", "2", kKeyboardSettings + 24, {1}},
    {"effect.3.colour.2", "#010203", "#010203", kKeyboardSettings + 184, {1, 2, 3}},
    // Slot 2 is the custom type: its own pair and colours, outside the block.
    {"effect.2.colour", "3", "3", offsetof(KeyboardProfile, customParams) + 2, {2}},
    {"effect.2.colour.7", "#0F0E0D", "#0F0E0D", offsetof(KeyboardProfile, customColours) + 21 + 18, {15, 14, 13}},
};

// Type 7, two-color, has its pair at 10 + 2*7 = 24 and its table at 34 + 7*21 = 181, so its colour
// 2 is at 184. It has two colours, so a choice of 7 is cut to 2 and stored as 1. Custom data is
// found by slot instead: slot 2 has its pair at 2, and its colour 7 at 21 + 6*3 = 39.
TEST(KeyboardSettings, NamesAndValuesStoreTheProfileBytes) {
    KeyboardRig k;
    for (const ByteCase& c : kKeyboardCases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        const SetResult r = k.model->setText(c.name, c.value, PreviewMode::Quiet);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(k.model->valueText(c.name), c.stored);
        const Bytes rec = recordBytes(k.profile());
        EXPECT_EQ(Bytes(rec.begin() + std::ptrdiff_t(c.offset), rec.begin() + std::ptrdiff_t(c.offset + c.bytes.size())),
                  c.bytes);
    }
}

TEST(KeyboardSettings, SettingsOfAnotherEffectTypeAreRefusedAndNotShown) {
    KeyboardRig k;
    // Defaults: slot 2 custom (no speed), slot 4 wave (no colours).
    const Bytes before = recordBytes(k.profile());
    EXPECT_EQ(k.model->setText("effect.2.speed", "1").error, SettingError::NotApplicable);
    EXPECT_EQ(k.model->setText("effect.4.colour.1", "#FFFFFF").error, SettingError::NotApplicable);
    EXPECT_EQ(k.model->setText("effect.3.colour.1", "#FFFFFF", PreviewMode::Quiet).error, SettingError::None);
    EXPECT_FALSE(k.model->notApplicable("effect.4.colour").empty());
    EXPECT_TRUE(k.model->notApplicable("effect.1.colour").empty());
    // 42 is 2*21, so this is the table of type 2, which slot 3 has by default. Its first byte is
    // the red part of colour 1.
    EXPECT_EQ(recordBytes(k.profile())[kKeyboardSettings + 34 + 42], 0xFF);  // the change went in
    // In one batch the type comes first, and then its colours apply.
    const auto r = k.model->setAll({{"effect.4.type", "breathe"}, {"effect.4.colour.1", "#FFFFFF"}},
                                   PreviewMode::Quiet);
    EXPECT_TRUE(r.back().ok()) << r.back().message;
}

TEST(KeyboardSettings, AProgrammableKeyTakesAnAction) {
    KeyboardRig k;
    ASSERT_TRUE(k.model->setText("pkey.2", "PlayPause", PreviewMode::Quiet).ok());
    EXPECT_EQ(k.profile().actions[1].descriptor, builtinDescriptor(ActionId::PlayPause));
    // Mouse buttons are not offered for keyboard keys.
    EXPECT_EQ(k.model->setText("pkey.2", "MouseBtnLeft").error, SettingError::NotAnAction);
}

TEST(KeyboardSettings, ARolloverChangeShowsOnTheKeyboard) {
    KeyboardRig k;
    ASSERT_TRUE(k.model->setText("rollover", "6key").ok());
    EXPECT_TRUE(k.emu().previewing());
    EXPECT_EQ(k.emu().shownSettings()[9], 0);
    EXPECT_EQ(k.emu().storedSettings()[9], 1);
}

TEST(KeyboardSettings, RepeatPreviewsOnTheDesktopWithoutPersisting) {
    KeyboardRig k;
    k.rig->desktop().clearCalls();
    ASSERT_TRUE(k.model->setText("repeat.delay", "3").ok());
    const auto sets = k.rig->desktop().sets();
    ASSERT_EQ(sets.size(), 1u) << k.rig->desktop().describe();
    EXPECT_EQ(sets[0].op, RecordingDesktopSettings::Op::SetKeyboardRepeatDelay);
    EXPECT_EQ(sets[0].value, 3);
    EXPECT_FALSE(sets[0].persist);
}

TEST(KeyboardSettings, PreviewsNeverQueueUp) {
    KeyboardRig k;
    auto& vendor = *k.emu().vendor();
    const size_t before = vendor.received().size();
    // Three more values arrive while the first preview's commands wait for
    // their answers.
    bool sawOneInFlight = false;
    // Timers of 0 ms fire once the outer setText enters the event loop. They bring 1, 2 and 3 in
    // that order while the outer call sets 4, so the newest value is 3 and not the highest one.
    for (int i = 0; i < 3; ++i) {
        QTimer::singleShot(0, k.model, [&k, &sawOneInFlight, i] {
            sawOneInFlight = sawOneInFlight || k.keyboard->inExchange();
            k.model->setText("lighting.brightness", std::to_string(1 + i));
        });
    }
    ASSERT_TRUE(k.model->setText("lighting.brightness", "4").ok());
    EXPECT_TRUE(sawOneInFlight);
    // No retry may be left waiting when the outer call returns, since the newest value might then
    // not be on the keyboard yet.
    EXPECT_FALSE(k.keyboard->previewRetryPending());
    // The preview brackets never overlap: begin (0x21) and update end (0x22)
    // alternate.
    int open = 0;
    int brackets = 0;
    for (const auto& c : EmulatedRig::commands(vendor, 9, before)) {
        // open counts brackets begun but not ended and may only be 0 or 1. A second 0x21 before
        // the 0x22 would mean that two previews mixed their commands.
        if (c.code == 0x21) {
            EXPECT_EQ(open, 0) << "a preview began while another was open";
            ++open;
            ++brackets;
        }
        if (c.code == 0x22) --open;
    }
    EXPECT_EQ(open, 0);
    // The first, and one more unless the three values all came before the
    // first one took the settings.
    EXPECT_GE(brackets, 1);
    EXPECT_LE(brackets, 2);
    EXPECT_EQ(k.keyboard->previewsFolded(), 3);
    // The newest value is what the keyboard shows.
    EXPECT_EQ(k.emu().shownSettings()[2], 3);
}

}  // namespace
