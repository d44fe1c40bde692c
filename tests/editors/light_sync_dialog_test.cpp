// The lighting effect editor as the configurator runs it: started through the
// program's composition root on both emulated devices and the default skin
// set, opened by the main window's "Light Sync" button, driven through its
// skin elements and controls, and checked on what the emulated devices show
// and store and on "lightSyncData.bin".
#include "devices/keyboard/keyboard_profile.h"
#include "devices/light_sync.h"
#include "devices/mouse/mouse_profile.h"
#include "editors/light_sync_dialog.h"
#include "emulator/session.h"
#include "platform/wait.h"
#include "platform/widgets/colour_field.h"
#include "platform/widgets/colour_slider.h"
#include "shell/app/configurator.h"
#include "shell/app/main_window.h"
#include "shell/app/message_box.h"
#include "skin/center_edit.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>

namespace vx::editors {
namespace {

using vx::app::Configurator;
using vx::app::MainWindow;
using vx::devices::LightSyncRecord;
namespace names = vx::skin::names::synchronize;

constexpr int kWaitMs = 20000;

// ---- what the emulated devices show and store ------------------------------------------------

vx::devices::MouseSettingsBlock mouseBlock(const std::vector<uint8_t>& bytes) {
    vx::devices::MouseSettingsBlock b{};
    std::memcpy(&b, bytes.data(), std::min(bytes.size(), sizeof b));
    return b;
}

// The bytes that decide what a device shows (the checksum left out).
std::vector<uint8_t> mouseLook(const std::vector<uint8_t>& settings) { return {settings.begin(), settings.begin() + 33}; }
std::vector<uint8_t> keyboardLook(const std::vector<uint8_t>& settings) {
    return {settings.begin(), settings.begin() + 187};
}

bool mouseShows(vx::emu::EmulatedMouse& m, uint8_t r, uint8_t g, uint8_t b) {
    const auto s = mouseBlock(m.shownSettings());
    return s.colour1.r == r && s.colour1.g == g && s.colour1.b == b;
}

// ---- the configurator ------------------------------------------------------------------------------

class LightSyncEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        static QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        ASSERT_TRUE(config_.isValid());
        c_ = vx::app::buildConfigurator({QStringLiteral("configurator"), QStringLiteral("--config-dir"), config_.path(),
                                         QStringLiteral("--skins-dir"), QStringLiteral(VX_SKINS_DIR "/"),
                                         QStringLiteral("--emulate"), QStringLiteral("--emulator-no-state"),
                                         QStringLiteral("--emulator-latency"), QStringLiteral("0")});
        ASSERT_TRUE(c_ && c_->mainWindow && c_->lightSyncEditor);
        w_ = c_->mainWindow.get();
        emu_ = w_->emulator();
        ASSERT_NE(emu_, nullptr);
        ASSERT_TRUE(vx::platform::waitUntil([this] { return bothReady(); }, kWaitMs));
    }
    void TearDown() override { c_.reset(); }

    bool bothReady() const {
        auto* k = w_->registry().deviceAt(0);
        auto* m = w_->registry().deviceAt(1);
        return k && m && k->ready && m->ready;
    }

    // Opens the editor with the main window's button, runs `body` while it
    // is open and closes it with `closeWith` ("Ok" or "Cancel"), whatever
    // the body's checks found.
    void runEditor(const std::function<void(LightSyncDialog&)>& body, const char* closeWith) {
        bool shown = false;
        c_->lightSyncEditor->onShown = [&](LightSyncDialog& d) {
            shown = true;
            body(d);
            d.skin()->invokeClick(QString::fromLatin1(closeWith));
        };
        w_->clickElement(QString::fromLatin1(vx::skin::names::main_window::kLightSync));
        c_->lightSyncEditor->onShown = nullptr;
        ASSERT_TRUE(shown) << "the editor did not open";
    }

    QByteArray savedFile() const {
        QFile f(config_.filePath(QString::fromLatin1(vx::devices::kLightSyncFileName)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir config_;
    std::unique_ptr<Configurator> c_;
    MainWindow* w_ = nullptr;
    vx::emu::EmulatedSession* emu_ = nullptr;
};

// ---- pointer on the skin -----------------------------------------------------------------------------

void pointer(vx::skin::Skin& s, QPoint p, bool down) { s.pointerUpdate({p.x(), p.y(), down, true}); }

QPoint centreOf(const vx::skin::SkinButton& b) {
    const auto& r = b.main.rect;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A click on an element, as the user's pointer makes it.
void press(LightSyncDialog& d, const char* name) {
    vx::skin::SkinButton* b = d.skin()->findButton(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    pointer(*d.skin(), centreOf(*b), false);
    pointer(*d.skin(), centreOf(*b), true);
    pointer(*d.skin(), centreOf(*b), false);
}

// A click on a slider's track where it stands for `position`, or the
// position nearest to it that has a place; returns the position clicked.
int slideTo(LightSyncDialog& d, const char* name, int position) {
    vx::skin::SkinButton* b = d.skin()->findButton(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    if (!b) return -1;
    const auto& r = b->trackPart.rect;
    const int y = (r.top + r.bottom) / 2;
    int bestX = -1, best = -1;
    for (int x = r.left; x < r.right; ++x) {
        int p = -1;
        if (b->sliderPositionAt(x, y, p) && (bestX < 0 || std::abs(p - position) < std::abs(best - position))) {
            bestX = x;
            best = p;
        }
    }
    EXPECT_GE(bestX, 0) << name;
    pointer(*d.skin(), {bestX, y}, false);
    pointer(*d.skin(), {bestX, y}, true);
    pointer(*d.skin(), {bestX, y}, false);
    EXPECT_EQ(b->sliderPos, best) << name;
    return best;
}

void chooseEffect(LightSyncDialog& d, int effect) { d.effectMenu()->actions().at(effect)->trigger(); }

// ---- the device kinds of the record ------------------------------------------------------------------

struct MaskCase {
    uint32_t mask;
    bool mouseTakes;
    bool keyboardTakes;
};

class MaskTest : public LightSyncEditorTest, public ::testing::WithParamInterface<MaskCase> {};

// The device kinds ticked in the record take the effect, in the previews
// and, after Ok, in what they store; the others keep their own lighting.
TEST_P(MaskTest, OnlyTheTickedKindsTakeTheEffect) {
    const MaskCase t = GetParam();
    vx::emu::EmulatedMouse& mouse = *emu_->mouse();
    vx::emu::EmulatedKeyboard& keyboard = *emu_->keyboard();
    const auto mouseBefore = mouseLook(mouse.storedSettings());
    const auto keyboardBefore = keyboardLook(keyboard.storedSettings());

    LightSyncRecord& saved = w_->savedLightSync();
    saved.effect = vx::devices::kEffectLightTrails;
    saved.colour = {0x12, 0xC4, 0x56, 0};
    saved.kindMask.set(t.mask);

    runEditor(
        [&](LightSyncDialog& d) {
            EXPECT_EQ(d.isControlEnabled(QString::fromLatin1(names::kDeviceIconMouse)), true);
            EXPECT_EQ(d.skin()->isChecked(QString::fromLatin1(names::kDeviceIconMouse)), t.mouseTakes);
            EXPECT_EQ(d.skin()->isChecked(QString::fromLatin1(names::kDeviceIconKeyboard)), t.keyboardTakes);
            if (t.mouseTakes) {
                EXPECT_TRUE(vx::platform::waitUntil([&] { return mouseShows(mouse, 0x12, 0xC4, 0x56); }, kWaitMs));
            }
            if (t.keyboardTakes) {
                EXPECT_TRUE(vx::platform::waitUntil(
                    [&] { return keyboardLook(keyboard.shownSettings()) != keyboardBefore; }, kWaitMs));
            }
            if (!t.mouseTakes) {
                EXPECT_EQ(mouseLook(mouse.shownSettings()), mouseBefore);
            }
            if (!t.keyboardTakes) {
                EXPECT_EQ(keyboardLook(keyboard.shownSettings()), keyboardBefore);
            }
        },
        names::kOk);

    // Ok: the record is saved and the devices that take part store it.
    LightSyncRecord onDisk{};
    const QByteArray file = savedFile();
    ASSERT_EQ(file.size(), 50);
    std::memcpy(&onDisk, file.constData(), sizeof onDisk);
    EXPECT_EQ(onDisk.kindMask.get(), t.mask);
    EXPECT_EQ(onDisk.effect, vx::devices::kEffectLightTrails);

    const auto storedMouse = mouseBlock(mouse.storedSettings());
    if (t.mouseTakes) {
        EXPECT_EQ(storedMouse.effect, 4);
        EXPECT_EQ(storedMouse.colour1.g, 0xC4);
    } else {
        EXPECT_EQ(mouseLook(mouse.storedSettings()), mouseBefore);
    }
    if (t.keyboardTakes) {
        vx::devices::KeyboardSettingsBlock k{};
        const auto bytes = keyboard.storedSettings();
        std::memcpy(&k, bytes.data(), sizeof k);
        EXPECT_EQ(k.slotType[k.currentSlot], 0);  // "Light trails" is the keyboard's effect type 0
        EXPECT_EQ(k.brightness, saved.brightness + 1);
    } else {
        EXPECT_EQ(keyboardLook(keyboard.storedSettings()), keyboardBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskTest,
                         ::testing::Values(MaskCase{2, true, false}, MaskCase{1, false, true},
                                           MaskCase{3, true, true}));

// ---- which controls the effect and mode leave ----------------------------------------------------------

struct ControlsCase {
    int effect;
    bool multicolour;
    bool colourControls;
    bool speed;
};

class ControlsTest : public LightSyncEditorTest, public ::testing::WithParamInterface<ControlsCase> {};

TEST_P(ControlsTest, EffectAndModeDecideWhichControlsWork) {
    const ControlsCase t = GetParam();
    runEditor(
        [&](LightSyncDialog& d) {
            press(d, t.multicolour ? names::kLedRgbMode : names::kLedSingleMode);
            chooseEffect(d, t.effect);
            EXPECT_EQ(d.working().effect, t.effect);
            EXPECT_EQ(d.working().option, t.multicolour ? 1 : 0);
            for (const char* colour : {names::kColorSelect, names::kColorSelectBar, names::kRed, names::kRedEdit,
                                       names::kRgbEdit, names::kUserDef1})
                EXPECT_EQ(d.isControlEnabled(QString::fromLatin1(colour)), t.colourControls) << colour;
            EXPECT_EQ(d.isControlEnabled(QString::fromLatin1(names::kLightSpeedTrackBar)), t.speed);
            EXPECT_EQ(d.isControlEnabled(QString::fromLatin1(names::kLightBrightTrackBar)), true);
        },
        names::kCancel);
}

INSTANTIATE_TEST_SUITE_P(Effects, ControlsTest,
                         ::testing::Values(ControlsCase{vx::devices::kEffectBreathe, false, true, true},
                                           ControlsCase{vx::devices::kEffectColorfulCycle, false, false, true},
                                           ControlsCase{vx::devices::kEffectAllLight, false, true, false},
                                           ControlsCase{vx::devices::kEffectAllLight, true, false, true},
                                           ControlsCase{vx::devices::kEffectLightTrails, true, false, true}));

// ---- Cancel ---------------------------------------------------------------------------------------------

// After several previews on both devices, Cancel leaves each showing its own
// stored lighting, stores nothing, and leaves the saved record as it was.
TEST_F(LightSyncEditorTest, CancelAfterPreviewsRestoresBothDevices) {
    vx::emu::EmulatedMouse& mouse = *emu_->mouse();
    vx::emu::EmulatedKeyboard& keyboard = *emu_->keyboard();
    const auto mouseStored = mouseLook(mouse.storedSettings());
    const auto keyboardStored = keyboardLook(keyboard.storedSettings());
    const QByteArray fileBefore = savedFile();
    ASSERT_EQ(fileBefore.size(), 50);

    runEditor(
        [&](LightSyncDialog& d) {
            press(d, names::kDeviceIconKeyboard);
            press(d, names::kDeviceIconMouse);
            EXPECT_EQ(d.working().kindMask.get(), 3u);
            chooseEffect(d, vx::devices::kEffectLightTrails);
            slideTo(d, names::kLightBrightTrackBar, 1);
            const int red = slideTo(d, names::kRed, 200);
            EXPECT_TRUE(vx::platform::waitUntil([&] { return mouseShows(mouse, uint8_t(red), 0, 255); }, kWaitMs));
            EXPECT_TRUE(vx::platform::waitUntil(
                [&] { return keyboardLook(keyboard.shownSettings()) != keyboardStored; }, kWaitMs));
        },
        names::kCancel);

    EXPECT_TRUE(vx::platform::waitUntil([&] { return mouseLook(mouse.shownSettings()) == mouseStored; }, kWaitMs));
    EXPECT_TRUE(
        vx::platform::waitUntil([&] { return keyboardLook(keyboard.shownSettings()) == keyboardStored; }, kWaitMs));
    EXPECT_EQ(mouseLook(mouse.storedSettings()), mouseStored);
    EXPECT_EQ(keyboardLook(keyboard.storedSettings()), keyboardStored);
    EXPECT_EQ(savedFile(), fileBefore);
}

// ---- hotplug ---------------------------------------------------------------------------------------------

TEST_F(LightSyncEditorTest, PluggingTheMouseInEnablesItsButton) {
    emu_->mouse()->unplug();
    ASSERT_TRUE(vx::platform::waitUntil([&] { return w_->presentKinds() == 1; }, kWaitMs));
    runEditor(
        [&](LightSyncDialog& d) {
            const QString mouseIcon = QString::fromLatin1(names::kDeviceIconMouse);
            EXPECT_FALSE(d.isControlEnabled(mouseIcon));
            EXPECT_TRUE(d.isControlEnabled(QString::fromLatin1(names::kDeviceIconKeyboard)));
            emu_->mouse()->plug(emu_);
            EXPECT_TRUE(vx::platform::waitUntil([&] { return d.isControlEnabled(mouseIcon); }, kWaitMs));
            // Now it can be ticked.
            press(d, names::kDeviceIconMouse);
            EXPECT_TRUE(d.skin()->isChecked(mouseIcon));
            EXPECT_EQ(d.working().kindMask.get() & 2u, 2u);
        },
        names::kCancel);
}

// ---- the 100 ms pause ------------------------------------------------------------------------------------

struct BurstCase {
    const char* control;
    int immediatePreviews;  // per step
};

class BurstTest : public LightSyncEditorTest, public ::testing::WithParamInterface<BurstCase> {};

// Ten quick steps give one delayed preview, with the colour of the last.
TEST_P(BurstTest, TenQuickStepsGiveOneDelayedPreview) {
    const BurstCase t = GetParam();
    vx::emu::EmulatedMouse& mouse = *emu_->mouse();
    w_->savedLightSync().kindMask.set(2);
    // A colour in the middle of every axis, so that each step changes it.
    w_->savedLightSync().colour = {100, 120, 140, 0};
    runEditor(
        [&](LightSyncDialog& d) {
            const int before = d.previewCount();
            const bool channel = QByteArray(t.control) == names::kRed;
            int lastRed = -1;
            for (int i = 1; i <= 10; ++i) {
                if (channel) lastRed = slideTo(d, names::kRed, i * 20);
                else QTest::keyClick(d.colourSlider(), Qt::Key_Up);
            }
            EXPECT_EQ(d.delayedPreviewCount(), 0);
            EXPECT_TRUE(d.delayedPreviewPending());
            EXPECT_TRUE(vx::platform::waitUntil([&] { return !d.delayedPreviewPending(); }, kWaitMs));
            const uint32_t last = d.currentColour();
            if (channel) {
                EXPECT_EQ(int(last & 0xFF), lastRed);
            }
            EXPECT_EQ(vx::devices::slotValue(d.working().colour), last);
            EXPECT_TRUE(vx::platform::waitUntil(
                [&] { return mouseShows(mouse, uint8_t(last), uint8_t(last >> 8), uint8_t(last >> 16)); }, kWaitMs));
            // Nothing else restarted the pause: that one preview was the last.
            EXPECT_FALSE(d.delayedPreviewPending());
            EXPECT_EQ(d.delayedPreviewCount(), 1);
            EXPECT_EQ(d.previewCount() - before, 10 * t.immediatePreviews + 1);
        },
        names::kCancel);
}

INSTANTIATE_TEST_SUITE_P(Controls, BurstTest,
                         ::testing::Values(BurstCase{names::kRed, 1}, BurstCase{"colour slider", 0}));

// ---- the colour picker -------------------------------------------------------------------------------------

// A typed 300 stays 255; a slot pressed takes its colour; "AppendToUser"
// with every slot filled and none ticked gives up; Ok hands back the last
// colour and the slots.
TEST_F(LightSyncEditorTest, EditsSlotsAndAppendToUser) {
    runEditor(
        [&](LightSyncDialog& d) {
            press(d, names::kAppendToUser);
            EXPECT_FALSE(d.isControlEnabled(QString::fromLatin1(names::kAppendToUser)));
            press(d, names::kUserDef2);  // orange
            EXPECT_EQ(d.tickedSlot(), 1);
            EXPECT_TRUE(d.isControlEnabled(QString::fromLatin1(names::kAppendToUser)));
            EXPECT_EQ(d.currentColour(), 0x007FFFu);
            vx::skin::CenterEdit* green = d.channelEdit(1);
            green->setFocus();
            green->selectAll();
            QTest::keyClicks(green, QStringLiteral("300"));
            EXPECT_EQ(green->text(), QStringLiteral("255"));
            EXPECT_EQ(d.currentColour(), 0x00FFFFu);
            press(d, names::kAppendToUser);  // into the ticked slot
            EXPECT_EQ(d.userColour(1), 0x00FFFFu);
        },
        names::kOk);
    const LightSyncRecord& saved = w_->savedLightSync();
    EXPECT_EQ(vx::devices::slotValue(saved.colour), 0x00FFFFu);
    EXPECT_EQ(vx::devices::slotValue(saved.palette[1]), 0x00FFFFu);
    EXPECT_EQ(vx::devices::slotValue(saved.palette[0]), 0x0000FFu);
}

// A record that cannot be saved is not passed over in silence: Ok reports
// it in the message box, and the devices still take the effect.
TEST_F(LightSyncEditorTest, OkReportsARecordThatCannotBeSaved) {
    const QString name = QString::fromLatin1(vx::devices::kLightSyncFileName);
    ASSERT_TRUE(QDir(config_.path()).remove(name));
    ASSERT_TRUE(QDir(config_.path()).mkdir(name));  // in the way of the file
    QString message;
    c_->messageBox->onShown = [&](vx::app::MessageBox* box) {
        namespace hint = vx::skin::names::message_hint;
        if (auto* b = box->skin()->findButton(QString::fromLatin1(hint::kCaptionMessage))) message = b->caption;
        box->skin()->invokeClick(QString::fromLatin1(hint::kOk));
    };
    w_->savedLightSync().kindMask.set(2);
    runEditor([](LightSyncDialog&) {}, names::kOk);
    EXPECT_TRUE(message.contains(name)) << message.toStdString();
    EXPECT_EQ(mouseBlock(emu_->mouse()->storedSettings()).effect, 2);  // Breathe, the record's effect
}

}  // namespace
}  // namespace vx::editors
