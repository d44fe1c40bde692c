// The mouse's three pages as the configurator runs them: started through its
// composition root on the emulated devices with the default skin set,
// offscreen. Page elements are clicked by name with the pointer; what the
// profile holds, what the emulated mouse shows (the live preview) and what it
// stores after Apply are checked.
#include "devices/action.h"
#include "devices/mouse/mouse_r17.h"
#include "emulator/mouse/emulated_mouse.h"
#include "emulator/session.h"
#include "pages/mouse/mouse_pages.h"
#include "platform/hid_controller.h"
#include "platform/wait.h"
#include "shell/app/configurator.h"
#include "shell/app/main_window.h"
#include "shell/app/message_box.h"
#include "shell/app/shell_integration.h"
#include "shell/lang/languages.h"
#include "shell/tray/button_menu.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "tests/shell/app/skin_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace vx::pages {
namespace {

namespace mw = vx::skin::names::main_window;
namespace perf = vx::skin::names::r17_performance;
namespace light = vx::skin::names::r17_backlight;
namespace assign = vx::skin::names::r17_assignment;

using vx::devices::MouseR17;
using vx::skin::Skin;
using vx::skin::SkinButton;

constexpr int kWaitMs = 20000;
constexpr size_t kStageCode0 = 6;  // settings byte of stage 0's DPI code

QString l(const char* s) { return QLatin1String(s); }

// The pointer over an element's middle: up, down, up (a click).
void click(Skin& skin, const QString& name) {
    SkinButton* b = skin.findButton(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    const int x = (b->main.rect.left + b->main.rect.right) / 2, y = (b->main.rect.top + b->main.rect.bottom) / 2;
    skin.pointerUpdate({.x = x, .y = y, .leftButtonDown = false, .windowInFront = true});
    skin.pointerUpdate({.x = x, .y = y, .leftButtonDown = true, .windowInFront = true});
    skin.pointerUpdate({.x = x, .y = y, .leftButtonDown = false, .windowInFront = true});
}

// A click on the slider's track where it means `position`.
void slide(Skin& skin, const QString& name, int position) {
    SkinButton* b = skin.findButton(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    const auto& track = b->trackPart.rect;
    const int y = (track.top + track.bottom) / 2;
    for (int x = track.left; x < track.right; ++x) {
        int p = 0;
        if (!b->sliderPositionAt(x, y, p) || p != position) continue;
        skin.pointerUpdate({.x = x, .y = y, .leftButtonDown = false, .windowInFront = true});
        skin.pointerUpdate({.x = x, .y = y, .leftButtonDown = true, .windowInFront = true});
        skin.pointerUpdate({.x = x, .y = y, .leftButtonDown = false, .windowInFront = true});
        return;
    }
    FAIL() << name.toStdString() << " has no place for " << position;
}

class MousePagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::SkinFixture::privateRuntimeDir();
        ASSERT_TRUE(config_.isValid());
        const QStringList args{QStringLiteral("configurator"), QStringLiteral("--config-dir"), config_.path(),
                               QStringLiteral("--skins-dir"), QStringLiteral(VX_SKINS_DIR "/"),
                               QStringLiteral("--emulate"), QStringLiteral("--emulator-no-state"),
                               QStringLiteral("--emulator-latency"), QStringLiteral("0")};
        c_ = vx::app::buildConfigurator(args);
        ASSERT_TRUE(c_ && c_->mainWindow && c_->mainWindow->startupSucceeded());
        w_ = c_->mainWindow.get();
        mouse_ = dynamic_cast<MouseR17*>(w_->registry().deviceAt(1));
        ASSERT_NE(mouse_, nullptr);
        ASSERT_TRUE(vx::platform::waitUntil([&] { return mouse_->ready; }, kWaitMs));
        pages_ = dynamic_cast<MousePages*>(mouse_->pageMaker.get());
        ASSERT_NE(pages_, nullptr) << "the root gave the mouse no pages";
        emulated_ = vx::emu::emulatorOf(*c_->controller)->mouse();
        ASSERT_NE(emulated_, nullptr);
        ASSERT_TRUE(w_->selectDevice(1, {.force = true}));
        stored_ = emulated_->storedSettings();
    }

    Skin& page(int index) {
        w_->selectPage(index);
        Skin* s = pages_->skin(index);
        EXPECT_NE(s, nullptr);
        return *s;
    }
    void apply() { w_->clickElement(l(mw::kApply)); }
    std::vector<uint8_t> shown() const { return emulated_->shownSettings(); }
    // Colour 1 as the mouse shows it.
    std::vector<uint8_t> shownColour() const {
        const std::vector<uint8_t> s = shown();
        return {s.begin() + 27, s.begin() + 30};
    }
    // Picks an effect from the backlight page's effect menu.
    void pickEffect(Skin& s, int effect) {
        w_->shell().execMenu = [&](QMenu* menu, const QPoint&) {
            for (QAction* a : menu->actions())
                if (a->data().toInt() == effect) a->trigger();
        };
        click(s, l(light::kBacklightEffect));
        w_->shell().execMenu = nullptr;
        ASSERT_EQ(profile().settings.effect & 0x7F, effect);
    }
    const vx::devices::MouseProfile& profile() const { return mouse_->current(); }

    QTemporaryDir config_;
    std::unique_ptr<vx::app::Configurator> c_;
    vx::app::MainWindow* w_ = nullptr;
    MouseR17* mouse_ = nullptr;
    MousePages* pages_ = nullptr;
    vx::emu::EmulatedMouse* emulated_ = nullptr;
    std::vector<uint8_t> stored_;
};

TEST_F(MousePagesTest, ThePagesStartOnTheAssignmentPageWithTheirCaptions) {
    EXPECT_EQ(mouse_->currentPage, MousePages::kAssignment);
    Skin& perfPage = page(MousePages::kPerformance);
    EXPECT_EQ(perfPage.findButton(l(perf::kDpiCaption))->caption, vx::lang::text(241));
    EXPECT_EQ(perfPage.findButton(l(perf::kCursorAcceleration))->caption, vx::lang::text(245));
    // The stage edits lie over their places and show the profile's stages.
    ASSERT_TRUE(vx::platform::waitUntil([&] { return pages_->dpiEdit(2)->text() == QStringLiteral("3200"); }, kWaitMs));
    EXPECT_EQ(pages_->dpiEdit(0)->text(), QStringLiteral("800"));
    EXPECT_TRUE(pages_->dpiEdit(0)->isVisible());
    // The stage the mouse runs on is marked, and only that one.
    const int stage = emulated_->storedSettings()[1];
    ASSERT_LT(stage, 3);
    const char* marks[] = {perf::kDpiLMode, perf::kDpiMMode, perf::kDpiHMode};
    for (int st = 0; st < 3; ++st) EXPECT_EQ(perfPage.isChecked(l(marks[st])), st == stage) << marks[st];
}

// The DPI button on the mouse: the mouse reports the new stage and the page
// marks it once the DPI display timer has run.
TEST_F(MousePagesTest, StageChangedOnTheMouseMovesTheMark) {
    Skin& s = page(MousePages::kPerformance);
    const int before = emulated_->storedSettings()[1];
    const int next = (before + 1) % 3;
    const char* marks[] = {perf::kDpiLMode, perf::kDpiMMode, perf::kDpiHMode};
    ASSERT_TRUE(vx::platform::waitUntil([&] { return s.isChecked(l(marks[before])); }, kWaitMs));
    // Half a value typed into the L edit.
    pages_->dpiEdit(0)->clear();
    QTest::keyClicks(pages_->dpiEdit(0), QStringLiteral("15"));
    emulated_->setDpiStage(next);
    EXPECT_TRUE(vx::platform::waitUntil([&] { return s.isChecked(l(marks[next])); }, kWaitMs));
    EXPECT_FALSE(s.isChecked(l(marks[before])));
    // The display refreshed the stages but left what is being typed alone.
    EXPECT_EQ(pages_->dpiEdit(0)->text(), QStringLiteral("15"));
    EXPECT_EQ(pages_->dpiEdit(1)->text(), QStringLiteral("1600"));
}

// Another profile from the profile menu: the pages show it at once.
TEST_F(MousePagesTest, ProfileSwitchShowsTheOtherProfile) {
    const int other = (mouse_->currentProfile + 1) % vx::devices::Device::kProfileCount;
    vx::devices::MouseProfile& p = mouse_->profile(other);
    p.settings.stages[0].dpiCode = 29;  // 1300
    p.settings.effect = 4;
    p.action(3).descriptor = vx::devices::builtinDescriptor(vx::devices::ActionId::PlayPause);
    Skin& perfPage = page(MousePages::kPerformance);
    w_->selectProfileOn(other, -1);
    EXPECT_EQ(mouse_->currentProfile, other);
    EXPECT_EQ(pages_->skin(MousePages::kBacklight)->findButton(l(light::kBacklightEffect))->caption,
              vx::lang::text(MousePages::kEffectRows[4]));
    EXPECT_EQ(pages_->skin(MousePages::kAssignment)->findButton(l(assign::kBtn4))->caption, vx::lang::text(0x19));
    // The stage edits too, before any timer: Apply commits what they hold.
    EXPECT_EQ(pages_->dpiEdit(0)->text(), QStringLiteral("1300"));
    EXPECT_TRUE(perfPage.isChecked(l(perf::kDpiLMode)) || perfPage.isChecked(l(perf::kDpiMMode)) ||
                perfPage.isChecked(l(perf::kDpiHMode)));
    // The mouse shows the other profile's effect.
    EXPECT_EQ(shown()[2], 4);
    apply();
    EXPECT_EQ(emulated_->storedSettings()[kStageCode0], 29);
    EXPECT_EQ(emulated_->storedSettings()[2], 4);
}

// Typing into a stage's edit: what it shows at once, what the mouse shows
// as a preview, and after Apply what the edit shows and the mouse stores.
TEST_F(MousePagesTest, DpiEditsClampPreviewAndCommitOnApply) {
    struct Case {
        const char* typed;
        const char* shownAtOnce;
        const char* shownAfterApply;
        uint8_t code;
    };
    const Case cases[] = {
        {"6000", "5000", "5000", 115}, {"1250", "1250", "1300", 29}, {"149", "149", "200", 4},
        {"2049", "2049", "2000", 46},  {"4950", "4950", "5000", 115},
    };
    page(MousePages::kPerformance);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        vx::skin::CenterEdit* edit = pages_->dpiEdit(0);
        edit->clear();
        QTest::keyClicks(edit, QLatin1String(k.typed));
        EXPECT_EQ(edit->text(), QLatin1String(k.shownAtOnce));
        if (std::atoi(k.typed) >= 200) {
            // A whole value previews on the mouse at once; nothing stored yet.
            EXPECT_TRUE(emulated_->previewing());
            EXPECT_EQ(shown()[kStageCode0], k.code);
            EXPECT_EQ(emulated_->storedSettings(), stored_);
        }
        apply();
        EXPECT_EQ(edit->text(), QLatin1String(k.shownAfterApply));
        EXPECT_EQ(profile().settings.stages[0].dpiCode, k.code);
        EXPECT_EQ(emulated_->storedSettings()[kStageCode0], k.code);
        stored_ = emulated_->storedSettings();
    }
}

// The desktop's settings of the profile: stored in the profile (and its
// file after Apply), never sent to the mouse.
TEST_F(MousePagesTest, PerformanceSlidersAndAccelerationStoreTheDesktopSettings) {
    struct Case {
        const char* slider;
        int position;
        int pointerSpeed;   // 0: not this slider
        int doubleClickMs;  // 0: not this slider
    };
    const Case cases[] = {
        {perf::kCursorSpeedTrackBar, -5, 1, 0}, {perf::kCursorSpeedTrackBar, -4, 2, 0},
        {perf::kCursorSpeedTrackBar, 4, 18, 0}, {perf::kCursorSpeedTrackBar, 5, 20, 0},
        {perf::kClickTrackBar, 0, 0, 200},      {perf::kClickTrackBar, 3, 0, 410},
        {perf::kClickTrackBar, 10, 0, 900},
    };
    Skin& s = page(MousePages::kPerformance);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.slider) + " at " + std::to_string(k.position));
        slide(s, l(k.slider), k.position);
        if (k.pointerSpeed) {
            EXPECT_EQ(profile().pointer.pointerSpeed.get(), k.pointerSpeed);
        }
        if (k.doubleClickMs) {
            EXPECT_EQ(profile().pointer.doubleClickMs.get(), k.doubleClickMs);
        }
    }
    const bool before = profile().pointer.enhancePrecision != 0;
    click(s, l(perf::kCursorAcceleration));
    EXPECT_EQ(profile().pointer.enhancePrecision != 0, !before);
    EXPECT_TRUE(s.isChecked(l(perf::kCursorAcceleration)) == !before);
    EXPECT_EQ(emulated_->storedSettings(), stored_);

    apply();
    QFile file(QString::fromStdString(mouse_->profileFilePath(mouse_->currentProfile)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 43407);
    const int block = 43359;
    EXPECT_EQ(uint8_t(bytes[block]), 20);             // pointer speed (the last case)
    EXPECT_EQ(uint8_t(bytes[block + 4]), before ? 0 : 1);
    EXPECT_EQ(uint8_t(bytes[block + 5]) | uint8_t(bytes[block + 6]) << 8, 900);
    // The settings block the mouse holds did not change.
    EXPECT_EQ(emulated_->storedSettings(), stored_);
}

// The effect menu, by entry: the settings byte, the preview and which
// controls can be used.
TEST_F(MousePagesTest, EffectMenuPreviewsAndEnablesTheControlsItUses) {
    struct Case {
        int effect;
        bool speed, brightness, colours;
    };
    const Case cases[] = {{0, false, false, false}, {1, true, false, true}, {2, true, true, true},
                          {3, true, true, false},   {4, true, true, true}};
    Skin& s = page(MousePages::kBacklight);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.effect);
        int menus = 0;
        w_->shell().execMenu = [&](QMenu* menu, const QPoint&) {
            ++menus;
            EXPECT_EQ(menu, pages_->effectMenu());
            for (QAction* a : menu->actions())
                if (a->data().toInt() == k.effect) a->trigger();
        };
        click(s, l(light::kBacklightEffect));
        EXPECT_EQ(menus, 1);
        EXPECT_EQ(profile().settings.effect & 0x7F, k.effect);
        EXPECT_EQ(shown()[2], k.effect);
        EXPECT_EQ(s.findButton(l(light::kBacklightEffect))->caption,
                  vx::lang::text(MousePages::kEffectRows[k.effect]));
        EXPECT_EQ(s.findButton(l(light::kLightSpeedTrackBar))->enabled, k.speed);
        EXPECT_EQ(s.findButton(l(light::kLightBrightTrackBar))->enabled, k.brightness);
        for (const char* c : {light::kBasicColor1, light::kBasicColor7, light::kColorPreview, light::kColorPreviewR,
                              light::kColorPreviewB, light::kColorPreviewGCaption})
            EXPECT_EQ(s.findButton(l(c))->enabled, k.colours) << c;
        EXPECT_EQ(pages_->colourPicker().panel->isVisible(), k.colours);
    }
    EXPECT_EQ(emulated_->storedSettings(), stored_);
    apply();
    EXPECT_EQ(emulated_->storedSettings()[2], 4);
}

TEST_F(MousePagesTest, ColoursPreviewAtOnceAndAreStoredOnApply) {
    Skin& s = page(MousePages::kBacklight);
    pickEffect(s, 2);  // colours, brightness and speed all apply
    // The fifth palette colour is blue.
    click(s, l(light::kBasicColor5));
    EXPECT_EQ(profile().pointer.selectedColour.get(), 4);
    EXPECT_TRUE(s.isChecked(l(light::kBasicColor5)));
    EXPECT_EQ(shownColour(), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(pages_->colourPicker().blue->text(), QStringLiteral("255"));

    // The red slider changes the selected colour and its palette entry.
    slide(s, l(light::kColorPreviewR), 128);
    EXPECT_EQ(profile().pointer.palette[4].get(), 0x00FF0080u);
    EXPECT_EQ(shownColour(), (std::vector<uint8_t>{128, 0, 255}));
    EXPECT_EQ(pages_->colourPicker().red->text(), QStringLiteral("128"));

    // A typed component does the same.
    pages_->colourPicker().green->setText(QStringLiteral("64"));
    EXPECT_EQ(s.findButton(l(light::kColorPreviewG))->sliderPos, 64);
    EXPECT_EQ(shown()[28], 64);

    // The brightness and speed sliders preview too.
    slide(s, l(light::kLightBrightTrackBar), 1);
    slide(s, l(light::kLightSpeedTrackBar), 2);
    EXPECT_EQ(shown()[3], 1);
    EXPECT_EQ(shown()[4], 2);
    EXPECT_EQ(emulated_->storedSettings(), stored_);

    apply();
    const auto stored = emulated_->storedSettings();
    EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 27, stored.begin() + 30), (std::vector<uint8_t>{128, 64, 255}));
    EXPECT_EQ(stored[3], 1);
    EXPECT_EQ(stored[4], 2);
}

// The colour picker previews at once and again 200 ms after the last change.
TEST_F(MousePagesTest, ColourPickerPreviewsAndRepeatsThePreview) {
    pickEffect(page(MousePages::kBacklight), 2);
    const ColourPickerParts& picker = pages_->colourPicker();
    ASSERT_TRUE(picker.complete());
    ASSERT_TRUE(picker.panel->isVisible());
    emit picker.panel->colorChanged(0x00336699u);
    EXPECT_EQ(profile().pointer.palette[profile().pointer.selectedColour.get()].get(), 0x00336699u);
    EXPECT_EQ(shownColour(), (std::vector<uint8_t>{0x99, 0x66, 0x33}));
    EXPECT_TRUE(mouse_->previewTimerActive());
    EXPECT_TRUE(vx::platform::waitUntil([&] { return !mouse_->previewTimerActive(); }, kWaitMs));
    EXPECT_EQ(emulated_->storedSettings(), stored_);
}

TEST_F(MousePagesTest, TheLastLeftClickCannotBeReassigned) {
    Skin& s = page(MousePages::kAssignment);
    QString hint;
    int menus = 0;
    c_->messageBox->onShown = [&](vx::app::MessageBox* b) {
        hint = b->skin()->findButton(l(vx::skin::names::message_hint::kCaptionMessage))->caption;
        b->skin()->invokeClick(l(vx::skin::names::message_hint::kOk));
    };
    w_->shell().execMenu = [&](QMenu*, const QPoint&) { ++menus; };
    click(s, l(assign::kBtn1));
    EXPECT_EQ(hint, vx::lang::text(MousePages::kRowAtLeastOneClick));
    EXPECT_EQ(menus, 0);

    hint.clear();
    click(s, l(assign::kBtn2));
    EXPECT_TRUE(hint.isEmpty());
    EXPECT_EQ(menus, 1);
}

TEST_F(MousePagesTest, PlayPauseOnButtonFourIsWrittenIntoItsBlockOnApply) {
    Skin& s = page(MousePages::kAssignment);
    w_->shell().execMenu = [&](QMenu* menu, const QPoint&) {
        EXPECT_EQ(menu, w_->buttonFunctionMenu().menu());
        w_->buttonFunctionMenu().actionFor("PlayPause")->trigger();
    };
    click(s, l(assign::kBtn4));
    EXPECT_EQ(s.findButton(l(assign::kBtn4))->caption, vx::lang::text(0x19));
    EXPECT_EQ(s.findButton(l(assign::kBtn4))->caption, QStringLiteral("Play / pause"));
    EXPECT_EQ(profile().action(3).descriptor.actionId, 0x19);
    const std::vector<uint8_t> before = emulated_->buttonBlock(3);

    apply();
    const std::vector<uint8_t> block = emulated_->buttonBlock(3);
    ASSERT_EQ(block.size(), 512u);
    EXPECT_NE(block, before);
    // Consumer control, Play/Pause: type 5, id 0x19, one item 0x10CD.
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 6),
              (std::vector<uint8_t>{0x05, 0x19, 0x00, 0x01, 0xCD, 0x10}));
    // The other layer and the other buttons are as they were.
    EXPECT_EQ(emulated_->buttonBlock(2)[1], 0x0F);
}

}  // namespace
}  // namespace vx::pages
