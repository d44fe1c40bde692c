// The keyboard pages as the configurator runs them: started through its
// composition root on the emulated keyboard with the generated default
// skins, offscreen. Page elements are clicked by name; the checks read the
// current profile, what the emulated keyboard shows (the preview) and,
// after Apply, what it stores.
#include "devices/keyboard/keyboard_d55.h"
#include "emulator/keyboard/emulated_keyboard.h"
#include "emulator/session.h"
#include "pages/keyboard/keyboard_pages.h"
#include "pages/keyboard/keyboard_texts.h"
#include "pages/page_factory.h"
#include "pages/page_services.h"
#include "platform/wait.h"
#include "shell/app/configurator.h"
#include "shell/app/main_window.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "skin/skin_button.h"
#include "tests/shell/app/skin_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <cstring>
#include <iterator>

namespace vx::pages {
namespace {

namespace perf = vx::skin::names::d55_performance;
namespace light = vx::skin::names::d55_backlight;
namespace assign = vx::skin::names::d55_assignment;
namespace kbd = vx::skin::names::d55_keyboard;
namespace mw = vx::skin::names::main_window;

constexpr int kWaitMs = 20000;

using vx::devices::KeyboardD55;
using vx::skin::Skin;
using vx::skin::SkinButton;

QString l(const char* s) { return QString::fromLatin1(s); }

int keyPosition(const char* name) {
    for (size_t i = 0; i < std::size(kbd::kKeyMap); ++i)
        if (std::strcmp(kbd::kKeyMap[i], name) == 0) return int(i);
    return -1;
}

// The configurator on the emulated devices with the generated skins.
class KeyboardPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        vx::apptest::SkinFixture::privateRuntimeDir();
        ASSERT_TRUE(config_.isValid());
    }

    void start(QStringList more = {}) {
        QStringList args{QStringLiteral("configurator"),   QStringLiteral("--config-dir"),
                         config_.path(),                    QStringLiteral("--skins-dir"),
                         QStringLiteral(VX_SKINS_DIR),      QStringLiteral("--emulate"),
                         QStringLiteral("--emulator-no-state"), QStringLiteral("--emulator-latency"),
                         QStringLiteral("0")};
        args << more;
        c_ = vx::app::buildConfigurator(args);
        ASSERT_TRUE(c_ && c_->mainWindow && c_->mainWindow->startupSucceeded());
        w_ = c_->mainWindow.get();
        k_ = dynamic_cast<KeyboardD55*>(w_->registry().deviceAt(0));
        ASSERT_NE(k_, nullptr);
        pages_ = dynamic_cast<KeyboardPages*>(k_->pageMaker.get());
        ASSERT_NE(pages_, nullptr) << "the root gives the keyboard its pages";
        emu_ = w_->emulator() ? w_->emulator()->keyboard() : nullptr;
        ASSERT_NE(emu_, nullptr);
        ASSERT_TRUE(vx::platform::waitUntil([&] { return k_->ready && k_->layout().valid; }, kWaitMs));
        // The keyboard's pages in front.
        w_->selectDevice(0, {.force = true});
    }

    Skin* page(int i) const { return pages_->page(i); }
    SkinButton* element(int i, const char* name) const { return page(i)->findButton(l(name)); }
    void click(int i, const char* name) {
        ASSERT_NE(element(i, name), nullptr) << name;
        page(i)->invokeClick(l(name));
    }
    void slide(int i, const char* name, int position) {
        SkinButton* b = element(i, name);
        ASSERT_NE(b, nullptr) << name;
        b->setSliderPosition(position);
        page(i)->invokeClick(l(name));
    }
    vx::devices::KeyboardProfile& profile() const { return k_->current(); }
    // Waits until the keyboard shows settings byte `index` with `value`.
    bool shows(size_t index, uint8_t value) const {
        return vx::platform::waitUntil([&] { return emu_->shownSettings()[index] == value; }, kWaitMs);
    }
    bool stores(size_t index, uint8_t value) const {
        return vx::platform::waitUntil([&] { return emu_->storedSettings()[index] == value; }, kWaitMs);
    }
    void apply() { w_->mainSkin()->invokeClick(l(mw::kApply)); }

    QTemporaryDir config_;
    std::unique_ptr<vx::app::Configurator> c_;
    vx::app::MainWindow* w_ = nullptr;
    KeyboardD55* k_ = nullptr;
    KeyboardPages* pages_ = nullptr;
    vx::emu::EmulatedKeyboard* emu_ = nullptr;
};

// ---- performance ------------------------------------------------------------

struct RepeatCase {
    const char* slider;
    int position;
    const char* caption;
    const char* shown;  // the end of the caption
};
const RepeatCase kRepeatCases[] = {
    {perf::kRepeatDelay, 0, perf::kRepeatDelayCaption, "0.25 Sec."},
    {perf::kRepeatDelay, 3, perf::kRepeatDelayCaption, "1.00 Sec."},
    {perf::kRepeatSpeed, 0, perf::kRepeatSpeedCaption, "2.50 T/S."},
    {perf::kRepeatSpeed, 31, perf::kRepeatSpeedCaption, "30.00 T/S."},
    {perf::kRepeatSpeed, 15, perf::kRepeatSpeedCaption, "15.81 T/S."},
};

// The repeat sliders store the profile's values and caption them in
// seconds and repeats per second.
TEST_F(KeyboardPagesTest, RepeatSlidersCaptionAndStore) {
    start();
    for (const RepeatCase& c : kRepeatCases) {
        SCOPED_TRACE(std::string(c.slider) + " at " + std::to_string(c.position));
        slide(KeyboardPages::kPerformance, c.slider, c.position);
        const QString caption = element(KeyboardPages::kPerformance, c.caption)->caption;
        EXPECT_TRUE(caption.endsWith(QLatin1String(c.shown))) << caption.toStdString();
        const int stored = c.slider == perf::kRepeatDelay ? profile().repeatDelay.get() : profile().repeatSpeed.get();
        EXPECT_EQ(stored, c.position);
    }
    // The repeat values travel in the profile file after Apply.
    apply();
    EXPECT_TRUE(vx::platform::waitUntil([&] { return !k_->writing(); }, kWaitMs));
    k_->loadProfiles(-1);
    EXPECT_EQ(k_->current().repeatSpeed.get(), 15);
    EXPECT_EQ(k_->current().repeatDelay.get(), 3);
}

// The rollover pair sets settings byte 9, previewed at once and stored in
// the keyboard by Apply only.
TEST_F(KeyboardPagesTest, RolloverPairPreviewsAndApplyStores) {
    start();
    click(KeyboardPages::kPerformance, perf::kKeyStdMode);
    EXPECT_EQ(profile().settings.rollover, 0);
    EXPECT_TRUE(shows(9, 0));
    EXPECT_TRUE(element(KeyboardPages::kPerformance, perf::kKeyStdMode)->checked);
    const uint8_t storedBefore = emu_->storedSettings()[9];

    click(KeyboardPages::kPerformance, perf::kKeyGameMode);
    EXPECT_EQ(profile().settings.rollover, 1);
    EXPECT_TRUE(shows(9, 1));
    EXPECT_FALSE(element(KeyboardPages::kPerformance, perf::kKeyStdMode)->checked);
    EXPECT_EQ(emu_->storedSettings()[9], storedBefore) << "nothing stored before Apply";

    apply();
    EXPECT_TRUE(stores(9, 1));
}

// ---- assignment: game mode ------------------------------------------------------

struct OptionCase {
    const char* element;
    uint8_t bit;  // of settings byte 1; 0: none
};
const OptionCase kOptionCases[] = {
    {assign::kGModeOptionDisAltTab, 0x02}, {assign::kGModeOptionDisAltF4, 0x04},
    {assign::kGModeOptionDisShiftTab, 0x01}, {assign::kGModeOptionSwapMacro, 0x80},
    {assign::kGModeOptionSwapWasd, 0x40},    {assign::kGModeOptionDisWin, 0x00},
};

// Each option check flips its own bit of byte 1 (previewed), the others
// stay; "G Mode Option Dis win" stays checked and changes nothing.
TEST_F(KeyboardPagesTest, GameModeOptionsFlipTheirBits) {
    start();
    for (const OptionCase& c : kOptionCases) {
        SCOPED_TRACE(c.element);
        const uint8_t before = profile().settings.gameOptions;
        click(KeyboardPages::kAssignment, c.element);
        const uint8_t after = profile().settings.gameOptions;
        EXPECT_EQ(uint8_t(before ^ after), c.bit);
        if (c.bit) {
            EXPECT_EQ(element(KeyboardPages::kAssignment, c.element)->checked, (after & c.bit) != 0);
            EXPECT_TRUE(shows(1, after));
        } else {
            EXPECT_TRUE(element(KeyboardPages::kAssignment, c.element)->checked);
        }
    }
    click(KeyboardPages::kAssignment, assign::kGModeOn);
    EXPECT_EQ(profile().settings.gameMode, 1);
    EXPECT_TRUE(shows(0, 1));
    const uint8_t options = profile().settings.gameOptions;
    apply();
    EXPECT_TRUE(stores(0, 1));
    EXPECT_TRUE(stores(1, options));
}

// ---- backlight ------------------------------------------------------------------

// A click on a key of the picture changes the slot's custom table only
// while the slot's type is the custom one; then it toggles the key between
// black and the selected colour and previews the table.
TEST_F(KeyboardPagesTest, KeyClickColoursOnlyForTheCustomType) {
    start();
    w_->selectPage(KeyboardPages::kBacklight);
    const int slot = profile().settings.currentSlot;
    const int position = keyPosition("KEY_A");
    const auto code = vx::devices::keyMatrixCode(k_->layout(), position);
    ASSERT_TRUE(code);
    Skin* picture = pages_->picture();
    ASSERT_NE(picture, nullptr);

    struct Case {
        int type;
        bool changes;
    };
    for (const Case c : {Case{0, false}, Case{2, false}, Case{7, false}, Case{8, true}}) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        profile().settings.slotType[slot] = uint8_t(c.type);
        k_->refreshPages();
        EXPECT_EQ(picture->findButton(l("KEY_A"))->enabled, c.changes) << "keys clickable for the custom type only";
        const auto before = vx::devices::customKeyColour(profile().customTables[slot], *code);
        picture->invokeClick(l("KEY_A"));
        const auto after = vx::devices::customKeyColour(profile().customTables[slot], *code);
        if (!c.changes) {
            EXPECT_EQ(*before, *after);
            continue;
        }
        EXPECT_NE(*before, *after);
        const bool wasLit = before->r || before->g || before->b;
        EXPECT_EQ(!wasLit, after->r || after->g || after->b);
        // The keyboard shows the slot's table with the key's new colour.
        const size_t at = *vx::devices::customColourIndex(*code);
        EXPECT_TRUE(vx::platform::waitUntil(
            [&] {
                const auto shown = emu_->shownColourTables();
                const size_t base = size_t(slot) * 378;
                return shown[base + at] == after->r && shown[base + 126 + at] == after->g &&
                       shown[base + 252 + at] == after->b;
            },
            kWaitMs));
    }
}

// With Ctrl held a key click marks the key; a colour button then paints
// every marked key with its colour.
TEST_F(KeyboardPagesTest, CtrlMarksKeysThatAColourButtonPaints) {
    start();
    w_->selectPage(KeyboardPages::kBacklight);
    const int slot = profile().settings.currentSlot;
    profile().settings.slotType[slot] = vx::devices::kKeyboardTypeCustom;
    k_->refreshPages();
    Skin* picture = pages_->picture();
    QWindow* window = w_->windowHandle();
    ASSERT_NE(window, nullptr);

    QTest::keyPress(window, Qt::Key_Control, Qt::ControlModifier);
    ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
    picture->invokeClick(l("KEY_Q"));
    picture->invokeClick(l("KEY_W"));
    QTest::keyRelease(window, Qt::Key_Control, Qt::NoModifier);
    EXPECT_TRUE(picture->findButton(l("KEY_Q"))->checked);
    EXPECT_TRUE(picture->findButton(l("KEY_W"))->checked);

    click(KeyboardPages::kBacklight, light::kBasicColor5);  // green
    const auto green = vx::devices::typeColour(profile(), vx::devices::kKeyboardTypeCustom, 4);
    ASSERT_TRUE(green);
    for (const char* key : {"KEY_Q", "KEY_W"}) {
        const auto code = vx::devices::keyMatrixCode(k_->layout(), keyPosition(key));
        ASSERT_TRUE(code);
        EXPECT_EQ(*vx::devices::customKeyColour(profile().customTables[slot], *code), *green) << key;
    }
    // Another type clears the marks.
    profile().settings.slotType[slot] = 0;
    k_->refreshPages();
    EXPECT_FALSE(picture->findButton(l("KEY_Q"))->checked);
}

// The effect type decides which controls the backlight page offers.
TEST_F(KeyboardPagesTest, EffectTypeEnablesSpeedAndColours) {
    start();
    w_->selectPage(KeyboardPages::kBacklight);
    const int slot = profile().settings.currentSlot;
    struct Case {
        int type;
        bool speed, colours, twoColours;
    };
    for (const Case c : {Case{0, true, true, false}, Case{2, false, true, false}, Case{4, true, false, false},
                         Case{7, false, true, true}, Case{8, false, true, false}}) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        profile().settings.slotType[slot] = uint8_t(c.type);
        k_->refreshPages();
        EXPECT_EQ(element(KeyboardPages::kBacklight, light::kSpeed)->enabled, c.speed);
        EXPECT_EQ(element(KeyboardPages::kBacklight, light::kColorPreviewR)->enabled, c.colours);
        EXPECT_EQ(element(KeyboardPages::kBacklight, light::kBasicColorA1)->visible, c.twoColours);
        EXPECT_EQ(element(KeyboardPages::kBacklight, light::kBasicColor1)->visible, !c.twoColours);
        EXPECT_EQ(element(KeyboardPages::kBacklight, light::kColorChange)->imageFiles[0].contains(QLatin1String("_1_")),
                  c.twoColours);
    }
}

// Brightness, speed and a colour slider change the settings block and the
// keyboard shows them.
TEST_F(KeyboardPagesTest, BacklightSlidersPreview) {
    start();
    w_->selectPage(KeyboardPages::kBacklight);
    const int slot = profile().settings.currentSlot;
    profile().settings.slotType[slot] = 1;  // ripple: speed and seven colours
    k_->refreshPages();

    slide(KeyboardPages::kBacklight, light::kBrightness, 2);
    EXPECT_EQ(profile().settings.brightness, 2);
    EXPECT_TRUE(shows(2, 2));
    EXPECT_TRUE(shows(3, 1));

    slide(KeyboardPages::kBacklight, light::kSpeed, 1);
    EXPECT_EQ(profile().settings.typeParams[1][1], 1);
    EXPECT_TRUE(shows(10 + 2 * 1 + 1, 1));

    click(KeyboardPages::kBacklight, light::kBasicColor3);
    EXPECT_EQ(profile().settings.typeParams[1][0], 2);
    slide(KeyboardPages::kBacklight, light::kColorPreviewG, 0x40);
    // Type 1's table is the second seven-colour table (bytes 34 + 21).
    EXPECT_EQ(profile().settings.colourTables[1][2].g, 0x40);
    EXPECT_TRUE(shows(34 + 21 + 3 * 2 + 1, 0x40));
}

// The picture shows the keyboard's live colours: each key position in the
// keyboard's key map order, the state LEDs lit in orange.
TEST_F(KeyboardPagesTest, MirrorPaintsTheLiveColoursOfEveryKey) {
    start();
    emu_->setLightingClock(1234);
    emu_->keys()->setLockLeds(0x02);  // Caps Lock
    ASSERT_TRUE(k_->mirrorLeds());
    Skin* picture = pages_->picture();
    int painted = 0;
    for (const char* key : {"KEY_ESC", "KEY_A", "KEY_ENTER", "KEY_SPACE", "KEY_NENTER", "KEY_RIGHT"}) {
        const int position = keyPosition(key);
        if (emu_->matrixCode(position) < 0) continue;
        const auto c = emu_->keyColour(position, 1234);
        EXPECT_EQ(picture->findButton(l(key))->swatchColor, vx::skin::rgb(c[0], c[1], c[2])) << key;
        ++painted;
    }
    EXPECT_GE(painted, 5);
    EXPECT_EQ(picture->findButton(l(kbd::kStateLedCapsLock))->swatchColor, vx::devices::d55::kStateLedOn);
    EXPECT_EQ(picture->findButton(l(kbd::kStateLedNumLock))->swatchColor, vx::devices::d55::kStateLedOff);
}

// The repeat test field lies on the performance page only, empty each
// time the page is shown.
TEST_F(KeyboardPagesTest, RepeatTestFieldOnThePerformancePage) {
    start();
    w_->showMainWindow();
    w_->selectPage(KeyboardPages::kPerformance);
    QLineEdit* field = pages_->repeatTestField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    field->setText(QStringLiteral("aaaa"));
    w_->selectPage(KeyboardPages::kAssignment);
    EXPECT_FALSE(field->isVisible());
    w_->selectPage(KeyboardPages::kPerformance);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
}

// The four key buttons show their actions' captions, P1..P4 beside them,
// and follow the profile.
TEST_F(KeyboardPagesTest, KeyButtonsCaptionTheirActions) {
    start();
    vx::pages::PageServices& services = c_->pages->services();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(element(KeyboardPages::kAssignment, assign::kMacroLabels[i])->caption, QStringLiteral("P%1").arg(i + 1));
        const QString caption = element(KeyboardPages::kAssignment, assign::kMacroButtons[i])->caption;
        EXPECT_FALSE(caption.isEmpty());
        EXPECT_EQ(caption, services.actionCaption(*k_, i));
    }
    const QString before = element(KeyboardPages::kAssignment, assign::kMacroButton1)->caption;
    profile().actions[0].descriptor = profile().actions[3].descriptor;
    k_->refreshPages();
    EXPECT_EQ(element(KeyboardPages::kAssignment, assign::kMacroButton1)->caption,
              element(KeyboardPages::kAssignment, assign::kMacroButton4)->caption);
    EXPECT_NE(element(KeyboardPages::kAssignment, assign::kMacroButton1)->caption, before);
}

// The UK keyboard gets the UK picture.
TEST_F(KeyboardPagesTest, UkKeyboardShowsTheUkPicture) {
    start({QStringLiteral("--emulator-layout"), QStringLiteral("uk")});
    EXPECT_TRUE(pages_->showingUkPicture());
    EXPECT_EQ(pages_->picture(), pages_->picture(true));
}

}  // namespace
}  // namespace vx::pages
