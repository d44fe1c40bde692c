/*
 * Connects the keyboard's profile to its three skin pages and to a tinted picture of its keys. A
 * click goes to the handler of its page, which finds the element by name, writes a setting through
 * the settings model and, where other elements depend on it, redraws them from the profile.
 * Redrawing moves sliders, text fields and the colour picker, so the shared counter updating_
 * keeps the page handlers and picker callbacks quiet meanwhile. create() has to run first: it
 * makes the skins and pictures and sets the hooks through which the keyboard object asks for
 * refreshes, live key colours and page changes.
 */
#include "pages/keyboard/keyboard_pages.h"

#include "devices/settings/settings_model.h"
#include "pages/skin_page.h"
#include "platform/widgets/colour_field.h"
#include "platform/widgets/colour_slider.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "skin/skin_button.h"
#include "skin/skin_image.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace vx::pages {

namespace perf = vx::skin::names::d55_performance;
namespace light = vx::skin::names::d55_backlight;
namespace assign = vx::skin::names::d55_assignment;
namespace kbd = vx::skin::names::d55_keyboard;
namespace kt = keyboard_text;

using vx::devices::KeyboardProfile;
using vx::devices::Rgb;
using vx::skin::Colour;
using vx::skin::Repaint;
using vx::skin::Skin;
using vx::skin::SkinButton;

namespace {

QString l(const char* s) { return QString::fromLatin1(s); }

QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list) out << l(n);
    return out;
}
// Takes a whole table of names and deduces its length from the array type, so a table that grows
// needs no count here.
template <size_t N>
QStringList names(const char* const (&list)[N]) {
    QStringList out;
    for (const char* n : list) out << l(n);
    return out;
}

constexpr Colour kWhite = vx::skin::rgb(255, 255, 255);
constexpr Colour kGrey = vx::skin::rgb(128, 128, 128);
constexpr Colour kDarkGrey = vx::skin::rgb(75, 75, 75);
constexpr Colour kLightGrey = vx::skin::rgb(192, 192, 192);
constexpr Colour kGreen = vx::skin::rgb(0, 255, 0);
constexpr Colour kBlack = vx::skin::rgb(0, 0, 0);

// Radio groups of the pages.
constexpr int kGroupRollover = 1;
constexpr int kGroupSlot = 2;
constexpr int kGroupGameMode = 3;

// The option checks of game mode and their bits of settings byte 1.
struct GameOption {
    const char* element;
    // A mask and not a bit number: 1u << 6 is 0x40. It is tested directly against gameOptions.
    uint8_t bit;
    int row;
    // The name the settings model knows the option by; a click changes the bit through this name
    // and not by writing the mask.
    const char* setting;
};
// The entries do not follow the order of the bits: the first one has bit 1 and the third has bit
// 0. Take the mask from the entry, never from its index.
constexpr GameOption kGameOptions[] = {
    {assign::kGModeOptionDisAltTab, 1u << 1, kt::kRowDisableAltTab, "game-mode.disable-alt-tab"},
    {assign::kGModeOptionDisAltF4, 1u << 2, kt::kRowDisableAltF4, "game-mode.disable-alt-f4"},
    {assign::kGModeOptionDisShiftTab, 1u << 0, kt::kRowDisableShiftTab, "game-mode.disable-shift-tab"},
    {assign::kGModeOptionSwapMacro, 1u << 7, kt::kRowSwapMacro, "game-mode.swap-pkeys"},
    {assign::kGModeOptionSwapWasd, 1u << 6, kt::kRowSwapWasd, "game-mode.swap-wasd"},
};

// The "Color Change" images: the two-colour type's set, and the others'.
const QString kTwoColourImages[4] = {QStringLiteral("D55/Backlight_1_color_normal.bmp"),
                                     QStringLiteral("D55/Backlight_1_color_over.bmp"),
                                     QStringLiteral("D55/Backlight_1_color_down.bmp"), QString()};
// The fourth name is the disabled look, which is needed because refreshBacklight() disables this
// element for a type without colours.
const QString kColourImages[4] = {
    QStringLiteral("D55/Backlight_color_normal.bmp"), QStringLiteral("D55/Backlight_color_over.bmp"),
    QStringLiteral("D55/Backlight_color_down.bmp"), QStringLiteral("D55/Backlight_color_disable.bmp")};

// Gives the place of the name in the table, or -1. Callers use the place as data, as a slot,
// colour, button or key position, so reordering one of these tables changes what its elements do.
int indexIn(const QString& name, const char* const* list, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (name == QLatin1String(list[i])) return int(i);
    return -1;
}

// The tint strength of the keyboard picture for brightness 1..4.
int pictureIntensity(int brightness) { return std::clamp(brightness, 1, 4) * 64 - 1; }

}  // namespace

// Returns null for a device that is not a KeyboardD55, so the caller has to allow for a device
// without these pages.
std::unique_ptr<vx::devices::DevicePages> createKeyboardPages(vx::devices::Device& device, PageServices& services) {
    auto* keyboard = dynamic_cast<vx::devices::KeyboardD55*>(&device);
    if (!keyboard) return nullptr;
    return std::make_unique<KeyboardPages>(*keyboard, services);
}

// Builds nothing yet: skins, pictures and hooks all come from create().
KeyboardPages::KeyboardPages(vx::devices::KeyboardD55& keyboard, PageServices& services)
    : keyboard_(keyboard), services_(services) {}

// The keyboard object's hooks point here; this object lives as long as the
// keyboard object (its page maker), which drops its hooks with it.
KeyboardPages::~KeyboardPages() = default;

QString KeyboardPages::text(int row) const { return services_.text(row); }

bool KeyboardPages::ctrlHeld() const { return (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0; }

// Null for an index outside 0 to 2, for a page not made yet and for a page that is not a SkinPage.
// The set-up functions use the result without a test, which holds because create() calls them only
// after all three skins were made.
Skin* KeyboardPages::page(int index) const {
    if (index < 0 || index >= 3) return nullptr;
    auto* p = dynamic_cast<SkinPage*>(keyboard_.pages[size_t(index)].get());
    return p ? p->skin() : nullptr;
}

// Index 1 is the UK picture, 0 the other one. Either can be null: before create(), and also after
// it when the backlight page has no element for the picture's place.
Skin* KeyboardPages::picture(bool uk) const { return pictures_[uk ? 1 : 0].get(); }
Skin* KeyboardPages::picture() const { return picture(uk_); }
bool KeyboardPages::pictureExists() const { return picture() != nullptr; }

// Counts from 0, while the setting names count from 1. The clamp keeps the result usable as an
// index into the per-slot arrays: a stored 7 is read as slot 3.
int KeyboardPages::slot() const { return std::clamp<int>(profile().settings.currentSlot, 0, 3); }

// Returned as stored, without a range check, which is why refreshBacklight() tests it before it
// indexes the table of type names.
int KeyboardPages::type() const { return profile().settings.slotType[slot()]; }

// ---- creation ----------------------------------------------------------------------

bool KeyboardPages::create(const std::string& skinsFolder, QObject* owner, int left, int top) {
    // An owner that is not a widget gives null here, and the skins are then created without a
    // parent.
    auto* parent = qobject_cast<QWidget*>(owner);
    const QString folder = QString::fromStdString(skinsFolder);
    skinsFolder_ = folder;
    pictures_[0].reset();
    pictures_[1].reset();
    // The cache holds plain pointers to buttons of the skins just dropped. paintKeyboard() notices
    // a new skin only by its address, so without this reset a new skin at the old address would be
    // painted through dead pointers.
    elements_[0] = elements_[1] = {};
    // Makes the next refreshBacklight() prepare the colour buttons of the new skin even if the
    // kind of type is the same as before.
    backlightSetUp_ = false;

    const char* files[3] = {perf::kFile, light::kFile, assign::kFile};
    for (int i = 0; i < 3; ++i) {
        // The page number is captured by value, because the loop variable is gone by the time a
        // click arrives.
        auto onClick = [this, i](Skin*, SkinButton* b) {
            if (!b) return;
            if (i == kPerformance) onPerformanceClick(b);
            else if (i == kBacklight) onBacklightClick(b);
            else onAssignmentClick(b);
        };
        auto skin = Skin::create(folder, l(files[i]), parent, onClick, left, top);
        // A skin that cannot be made ends the creation before the hooks are set; pages made
        // earlier in the loop stay where they are.
        if (!skin) return false;
        keyboard_.pages[size_t(i)] = std::make_unique<SkinPage>(std::move(skin));
    }

    // The program's own controls (made once; the pools keep them).
    if (!effectMenu_) services_.createPopupMenu(effectMenu_);
    if (!testEdit_) services_.createEdit(testEdit_, 256);
    if (!picker_.complete()) {
        services_.createColourPicker(
            picker_,
            [this](QWidget*, quint32 c) {
                // While updating_ is above zero the page itself is setting the picker, and passing
                // that on would write the setting again. A type that takes no colours has nothing
                // to change.
                if (updating_ > 0 || vx::devices::keyboardTypeColourCount(type()) == 0) return;
                const Rgb colour = Rgb::fromColorRef(c);
                // A colour equal to the selected one is dropped, so a repeated report from the
                // picker causes no write, no redraw and no preview.
                if (colour == selectedColour()) return;
                changeSelectedColour(colour);
            },
            [this](QLineEdit* edit) {
                if (updating_ > 0 || vx::devices::keyboardTypeColourCount(type()) == 0) return;
                // toInt() gives 0 for empty text and for text that is not a number, and the clamp
                // handles the rest: "300" becomes 255 and "-5" becomes 0.
                const int v = std::clamp(edit->text().toInt(), 0, 255);
                // The two other channels come from the profile and not from their fields. With
                // (10, 20, 30) selected, 99 typed into the green field gives (10, 99, 30).
                Rgb c = selectedColour();
                if (edit == picker_.red.data()) c.r = uint8_t(v);
                else if (edit == picker_.green.data()) c.g = uint8_t(v);
                else if (edit == picker_.blue.data()) c.b = uint8_t(v);
                else return;
                if (c == selectedColour()) return;
                changeSelectedColour(c);
            });
    }

    // Both keyboard pictures at the backlight page's "Keyboard Pos".
    if (SkinButton* pos = page(kBacklight)->findButton(l(light::kKeyboardPos))) {
        // The element's rectangle is relative to its page, so the page's own offset is added: with
        // left 100 and an element at 20, the picture starts at 120.
        const int x = left + pos->main.rect.left, y = top + pos->main.rect.top;
        for (int uk = 0; uk < 2; ++uk) {
            auto onClick = [this](Skin* s, SkinButton* b) { onPictureClick(s, b); };
            // Both pictures are made now, so a change of layout later only has to switch which one
            // is shown.
            pictures_[uk] = Skin::create(folder, l(uk ? kbd::kFileUK : kbd::kFile), parent, onClick, x, y);
            if (!pictures_[uk]) return false;
            setUpPicture(pictures_[uk].get());
        }
    }

    // Groups, swatches and slider ranges are set up before applyLanguage() and refreshAll() below
    // fill the same elements with captions and values.
    setUpPerformance();
    setUpBacklight();
    setUpAssignment();
    setUpEffectMenu();

    // The hooks come after the skins and their set-up, so on a first creation the keyboard object
    // cannot call into pages that are only half built.
    auto& h = keyboard_.hooks;
    h.refreshPages = [this] { refreshAll(); };
    h.clearKeyMarks = [this] { clearKeyMarks(); };
    h.showKeyboardPicture = [this](bool uk) { showPicture(uk); };
    h.keyboardPictureExists = [this] { return pictureExists(); };
    h.paintKeyboard = [this](const vx::devices::KeyboardLiveColours& c, int brightness) {
        paintKeyboard(c, brightness);
    };
    h.endRepeatTest = [this] { endRepeatTest(); };
    h.pageShown = [this](int p) { pageShown(p); };

    // Without a valid layout the keyboard counts as not UK and gets the picture at index 0.
    showPicture(keyboard_.layout().valid && keyboard_.layout().ukLayout());
    applyLanguage();
    refreshAll();
    // showPicture() and refreshColourControls() read this number to place the picture and to
    // decide about the picker, so it has to name the page in front.
    keyboard_.currentPage = kAssignment;
    return true;
}

void KeyboardPages::setUpPicture(Skin* s) {
    // Every key and state LED takes its colour at full strength; the two
    // parts of Enter act as one key; the LEDs only show state.
    QStringList keys = names(kbd::kKeyMap);
    for (const QString& k : keys) s->setTinted(k, 255);
    s->setTinted(l(kbd::kEnterExt), 255);
    for (const char* led : kbd::kStateLeds) {
        s->setTinted(l(led), 255);
        s->setEnabled(l(led), false);
    }
    // The second part is drawn as part of Enter only (never on its own,
    // which would show it without Enter's colour).
    s->linkCompanion(l(kbd::kEnter), l(kbd::kEnterExt), {.visible = false});
    // Keys start without pointer input. enableKeys() turns them on when the backlight page shows
    // the custom type.
    s->setEnabled(keys, false);
    // Both pictures start hidden; showPicture() brings out the one that fits the layout.
    if (s->image) s->image->hide();
}

void KeyboardPages::setUpPerformance() {
    Skin* s = page(kPerformance);
    s->setCheckButton(names({perf::kKeyStdMode, perf::kKeyGameMode}), kGroupRollover, false);
    // The ranges 0 to 3 and 0 to 31 appear again as clamps in refreshPerformance(), so both places
    // have to change together.
    s->setupSlider(l(perf::kRepeatDelay), 0, 3, 0);
    s->setupSlider(l(perf::kRepeatSpeed), 0, 31, 0);
    // Hidden until pageShown() lays the field over its place on the performance page.
    if (testEdit_) testEdit_->hide();
}

void KeyboardPages::setUpBacklight() {
    Skin* s = page(kBacklight);
    s->setCheckButton(names(light::kLightEffects), kGroupSlot, false);
    for (int i = 0; i < 4; ++i) s->linkCompanion(l(light::kLightEffects[i]), l(light::kLightEffectAreas[i]));
    for (const char* c : light::kBasicColors) s->setSwatch(l(c), false);
    s->setSwatch(l(light::kBasicColorA1), false);
    s->setSwatch(l(light::kBasicColorA2), false);
    s->setSwatch(l(light::kColorPreview), false);
    // The preview only displays the selected colour, so it takes no clicks.
    s->setEnabled(l(light::kColorPreview), false);

    for (const char* c : {light::kColorPreviewR, light::kColorPreviewG, light::kColorPreviewB})
        s->setupSlider(l(c), 0, 255, 0);
    // Brightness has no 0, unlike speed: its steps are 1 to 4, the same range that
    // refreshBacklight() and pictureIntensity() clamp to.
    s->setupSlider(l(light::kBrightness), 1, 4, 4);
    s->setupSlider(l(light::kSpeed), 0, 3, 0);
    // The places of the picker and of the picture show nothing themselves.
    s->setEnabled(names({light::kColorSelectPanel, light::kColorSelectPanel1, light::kColorPreviewEditR,
                         light::kColorPreviewEditG, light::kColorPreviewEditB, light::kKeyboardPos}),
                  false);
}

void KeyboardPages::setUpAssignment() {
    Skin* s = page(kAssignment);
    for (int i = 0; i < 4; ++i) s->linkCompanion(l(assign::kMacroButtons[i]), l(assign::kMacroAreas[i]));
    s->setCheckButton(names({assign::kGModeOn, assign::kGModeOff}), kGroupGameMode, false);
    // These take -1 where the radio buttons take a group number, since the options are separate
    // bits and any mix of them may be on.
    for (const GameOption& o : kGameOptions) s->setCheckButton(l(o.element), -1, false);
    // Always marked: the Windows key is off in game mode whatever the user does.
    s->setCheckButton(l(assign::kGModeOptionDisWin), -1, false);
    s->setChecked(l(assign::kGModeOptionDisWin), true);
}

void KeyboardPages::setUpEffectMenu() {
    if (!effectMenu_) return;
    // Runs again from applyLanguage(), so the old entries have to go first. The tag given to each
    // entry is the type number itself, which the menu's callback in onBacklightClick() writes as
    // the setting.
    effectMenu_->clear();
    for (int t = 0; t < vx::devices::kKeyboardEffectTypes; ++t)
        services_.addMenuItem(effectMenu_, text(kt::kEffectTypeRows[t]), t);
}

// ---- captions -------------------------------------------------------------------------

void KeyboardPages::setCaption(Skin* s, const char* element, const QString& caption, Colour colour, int size,
                               int align) {
    // A missing skin or element is passed over silently, so a skin need not contain each caption
    // that is set here.
    if (!s) return;
    SkinButton* b = s->findButton(l(element));
    if (!b) return;
    // Labels only show text: static, so they take no pointer input.
    Skin::TextSettings st{align, true, false, false, {}};
    // The same colour is given four times, so a label looks the same in each state.
    s->setTextColors4(b, caption, st, size, colour, colour, colour, colour, vx::skin::kBold);
}

// Writes the fixed captions directly and leaves those that contain a value or depend on the effect
// type to the refresh functions. In this way a language change and a change of value build such a
// caption by the same code.
void KeyboardPages::applyLanguage() {
    Skin* p = page(kPerformance);
    Skin* b = page(kBacklight);
    Skin* a = page(kAssignment);
    if (!p || !b || !a) return;
    using Settings = Skin::TextSettings;
    auto button = [&](Skin* s, const char* element, const QString& caption, int size = 10) {
        if (SkinButton* x = s->findButton(l(element)))
            s->setTextColors4(x, caption, Settings{0, false, false, false, {}}, size, kGrey, kLightGrey, kBlack,
                              kDarkGrey, vx::skin::kBold);
    };
    auto option = [&](Skin* s, const char* element, const QString& caption) {
        if (SkinButton* x = s->findButton(l(element)))
            s->setTextColors4(x, caption, Settings{-1, false, false, false, {}}, 9, kLightGrey, kWhite, kGreen,
                              kDarkGrey, 0);
    };

    // Performance.
    setCaption(p, perf::kKeyModeCaption, text(kt::kRowKeyMode), kWhite, 11);
    setCaption(p, perf::kKeyStdModeCaption, text(kt::kRowSixKey), kLightGrey);
    setCaption(p, perf::kKeyGameModeCaption, text(kt::kRowFullKey), kLightGrey);
    setCaption(p, perf::kTestRepeatCaption, text(kt::kRowTestRepeat), kWhite, 11);
    setCaption(p, perf::kFastCaption, text(kt::kRowFast), kGrey, 9, 0);
    setCaption(p, perf::kSlowCaption, text(kt::kRowSlow), kGrey, 9, 0);
    setCaption(p, perf::kRepeatSpeedSlowCaption, text(kt::kRowSlow), kGrey, 9, 0);
    setCaption(p, perf::kRepeatSpeedFastCaption, text(kt::kRowFast), kGrey, 9, 0);
    refreshRepeatCaptions();

    // Backlight.
    setCaption(b, light::kBasicColorCaption, text(kt::kRowBasicColour), kWhite, 11);
    setCaption(b, light::kBacklightEffectCaption, text(kt::kRowBacklightEffect), kWhite, 11);
    setCaption(b, light::kBrightnessCaption, text(kt::kRowBrightness), kWhite, 11);
    setCaption(b, light::kBrightnessDarkCaption, text(kt::kRowDim), kGrey, 9, 0);
    setCaption(b, light::kBrightnessLightCaption, text(kt::kRowBright), kGrey, 9, 0);
    setCaption(b, light::kColorPreviewCaption, text(kt::kRowPreview), kGrey);
    setCaption(b, light::kBasicColorA1Caption, text(kt::kRowArea) + QStringLiteral("1"), kGrey, 9, 0);
    setCaption(b, light::kBasicColorA2Caption, text(kt::kRowArea) + QStringLiteral("2"), kGrey, 9, 0);
    for (int i = 0; i < 4; ++i) button(b, light::kLightEffects[i], QStringLiteral("L%1").arg(i + 1), 12);
    // The type names in the menu are language text too, so the menu is built anew.
    setUpEffectMenu();
    backlightSetUp_ = false;  // captions of the speed and colour groups follow the type
    // Has to follow the captions above: it writes the basic-colour and preview captions a second
    // time, dimmed when the current type takes no colours.
    refreshBacklight();

    // Assignment.
    setCaption(a, assign::kMacroButtonCaption, text(kt::kRowKeySetting), kWhite, 11);
    for (int i = 0; i < 4; ++i) setCaption(a, assign::kMacroLabels[i], QStringLiteral("P%1").arg(i + 1), kWhite, 12, 0);
    setCaption(a, assign::kGModeFunctionCaption, text(kt::kRowGameFunction), kWhite, 11);
    setCaption(a, assign::kGModeOnCaption, text(kt::kRowGameOn), kLightGrey);
    setCaption(a, assign::kGModeOffCaption, text(kt::kRowGameOff), kLightGrey);
    for (const GameOption& o : kGameOptions) option(a, o.element, text(o.row));
    option(a, assign::kGModeOptionDisWin, text(kt::kRowDisableWin));
    refreshKeyCaptions();
}

// The two captions contain the current values, so they are rebuilt after a move of either slider
// as well as after a language change.
void KeyboardPages::refreshRepeatCaptions() {
    Skin* p = page(kPerformance);
    if (!p) return;
    const KeyboardProfile& r = profile();
    setCaption(p, perf::kRepeatDelayCaption, kt::repeatDelayCaption(text(kt::kRowRepeatDelay), r.repeatDelay.get()),
               kWhite, 11);
    setCaption(p, perf::kRepeatSpeedCaption, kt::repeatSpeedCaption(text(kt::kRowRepeatSpeed), r.repeatSpeed.get()),
               kWhite, 11);
}

void KeyboardPages::refreshKeyCaptions() {
    Skin* a = page(kAssignment);
    if (!a) return;
    for (int i = 0; i < 4; ++i) {
        // Asks for the caption of what the button does now, so this has to run again after another
        // function was chosen for it.
        const QString caption = services_.actionCaption(keyboard_, i);
        if (SkinButton* x = a->findButton(l(assign::kMacroButtons[i])))
            a->setTextColors4(x, caption, Skin::TextSettings{0, false, false, false, {}}, 10, kLightGrey, kWhite,
                              kGreen, kDarkGrey, vx::skin::kBold);
    }
}

// ---- refresh -------------------------------------------------------------------------------

void KeyboardPages::refreshAll() {
    // One page stands for all three here, because create() reaches this call and sets the refresh
    // hook only after it has made them all.
    if (!page(kPerformance)) return;
    // A counter and not a flag, because the calls nest: refreshBacklight() raises it to 2 and
    // refreshColourControls() to 3. The handlers stay quiet until the outermost refresh has
    // brought it back to 0; a flag would be cleared by the innermost one.
    ++updating_;
    refreshPerformance();
    refreshBacklight();
    refreshAssignment();
    --updating_;
}

void KeyboardPages::refreshPerformance() {
    Skin* p = page(kPerformance);
    const KeyboardProfile& r = profile();
    // Only one of the two modes is marked here; they share a radio group, which takes the mark off
    // the other.
    p->setChecked(l(r.settings.rollover ? perf::kKeyGameMode : perf::kKeyStdMode), true);
    p->setSliderPosition(l(perf::kRepeatDelay), std::clamp(int(r.repeatDelay.get()), 0, 3));
    // The clamp affects the slider alone: a stored speed of 40 would put it at 31 and leave the
    // profile as it is.
    p->setSliderPosition(l(perf::kRepeatSpeed), std::clamp(int(r.repeatSpeed.get()), 0, 31));
    refreshRepeatCaptions();
}

void KeyboardPages::refreshAssignment() {
    Skin* a = page(kAssignment);
    const auto& s = profile().settings;
    a->setChecked(l(s.gameMode ? assign::kGModeOn : assign::kGModeOff), true);
    // A set bit means a marked option. With gameOptions at 0x06, bits 1 and 2, the Alt+Tab and
    // Alt+F4 options are marked and the other four are not.
    for (const GameOption& o : kGameOptions) a->setChecked(l(o.element), (s.gameOptions & o.bit) != 0);
    a->setChecked(l(assign::kGModeOptionDisWin), true);
    refreshKeyCaptions();
}

// Redraws the page for the type of the current slot, from the profile alone. The steps depend on
// their order: colour buttons of both kinds are hidden when the kind changes, then those of the
// right kind are shown and tinted, and the flush comes after the tints that were put off with
// Repaint::Later.
void KeyboardPages::refreshBacklight() {
    Skin* s = page(kBacklight);
    if (!s) return;
    ++updating_;
    const KeyboardProfile& r = profile();
    const int t = type();
    const bool twoColour = t == vx::devices::kKeyboardTypeTwoColour;
    const int colours = vx::devices::keyboardTypeColourCount(t);
    const bool hasColour = colours > 0;
    const bool hasSpeed = vx::devices::keyboardTypeHasSpeed(t);

    // 1. The colour buttons of the type's kind and the "Color Change" images.
    if (!backlightSetUp_ || twoColour != lastTwoColour_) {
        // The seven colour buttons and the two of the two-colour type share
        // their place: hiding one erases it to the bare background once
        // (later redraws leave hidden ones alone, so they cannot paint over
        // the shown ones).
        for (const QString& n : names(light::kBasicColors) +
                                    names({light::kBasicColorA1, light::kBasicColorA2, light::kBasicColorA1Caption,
                                           light::kBasicColorA2Caption})) {
            SkinButton* x = s->findButton(n);
            if (!x) continue;
            x->swatchColor = vx::skin::kNoColour;
            x->drawWhenHidden = true;
            // Forced to true so that the next line is a real change from shown to hidden, also for
            // a button that was hidden before.
            x->visible = true;
            s->setVisible(n, false);
            x->drawWhenHidden = false;
        }
        const QString* images = twoColour ? kTwoColourImages : kColourImages;
        s->setButtonImages(l(light::kColorChange), skinsFolder_, images[0], images[1], images[2], images[3],
                           false);
        // A switch between two types of the same kind now skips this block, so the buttons are not
        // erased and drawn again for nothing.
        lastTwoColour_ = twoColour;
        backlightSetUp_ = true;
    }

    // 2. The slot and the type's name.
    s->setChecked(l(light::kLightEffects[slot()]), true);
    // A type number without a name leaves the caption as it was, instead of reading past the table
    // of rows.
    if (t >= 0 && t < vx::devices::kKeyboardEffectTypes)
        if (SkinButton* e = s->findButton(l(light::kBacklightEffect)))
            s->setTextColors4(e, text(kt::kEffectTypeRows[t]), Skin::TextSettings{0, false, false, false, {}}, 11,
                              kWhite, kWhite, kGreen, kDarkGrey, vx::skin::kBold);

    // 3. Speed.
    const auto params = vx::devices::typeParams(r, t);
    setCaption(s, light::kSpeedCaption, text(kt::kRowSpeed), hasSpeed ? kWhite : kDarkGrey, 11);
    setCaption(s, light::kSpeedSlowCaption, text(kt::kRowSlow), hasSpeed ? kGrey : kDarkGrey, 9, 0);
    setCaption(s, light::kSpeedFastCaption, text(kt::kRowFast), hasSpeed ? kGrey : kDarkGrey, 9, 0);
    s->setEnabled(l(light::kSpeed), hasSpeed);
    // A type without speed, or without parameters, puts the disabled slider at 0; the profile
    // keeps its value.
    s->setSliderPosition(l(light::kSpeed), hasSpeed && params ? std::clamp<int>(params->speed, 0, 3) : 0);

    // Brightness.
    s->setSliderPosition(l(light::kBrightness), std::clamp<int>(r.settings.brightness, 1, 4));

    // 4. Colour captions and sliders.
    setCaption(s, light::kBasicColorCaption, text(kt::kRowBasicColour), hasColour ? kWhite : kDarkGrey, 11);
    setCaption(s, light::kColorPreviewCaption, text(kt::kRowPreview), hasColour ? kGrey : kDarkGrey);
    setCaption(s, light::kColorPreviewRCaption, QStringLiteral("R:"), hasColour ? kGrey : kDarkGrey);
    setCaption(s, light::kColorPreviewGCaption, QStringLiteral("G:"), hasColour ? kGrey : kDarkGrey);
    setCaption(s, light::kColorPreviewBCaption, QStringLiteral("B:"), hasColour ? kGrey : kDarkGrey);
    s->setEnabled(names({light::kColorPreviewR, light::kColorPreviewG, light::kColorPreviewB}), hasColour);
    // The colour bar only shows whether the type takes colours.
    s->setEnabled(l(light::kColorChange), hasColour);

    // 6. The colour buttons with the type's colours, the selected one marked.
    const int selected = params ? params->colourIndex : 0;
    // Shows one row of swatches, of which the first `count` have colours of the type. With a count
    // of 0 each swatch falls back to the colours of type 0, and one that has none there either
    // gets kNoColour.
    auto showSwatches = [&](const QStringList& swatches, int count) {
        for (int i = 0; i < swatches.size(); ++i) {
            const auto c = i < count ? vx::devices::typeColour(r, t, i) : std::nullopt;
            // A type without colours shows the seven colours of the first
            // table, disabled.
            const auto shown = c ? c : vx::devices::typeColour(r, 0, i);
            s->setVisible(swatches[i], true);
            s->setTint(swatches[i], shown ? shown->colorRef() : vx::skin::kNoColour, 0, Repaint::Later);
            // The index alone would not do: `selected` is 0 when the type has no parameters, and
            // the first swatch would then be marked on a type that takes no colours.
            s->setChecked(swatches[i], hasColour && i == selected);
            s->setEnabled(swatches[i], hasColour);
        }
    };
    if (twoColour) {
        showSwatches(names({light::kBasicColorA1, light::kBasicColorA2}), 2);
        // The captions were hidden together with the buttons when the kind changed, and only the
        // two-colour type brings them back.
        s->setVisible(names({light::kBasicColorA1Caption, light::kBasicColorA2Caption}), true);
    } else {
        showSwatches(names(light::kBasicColors), hasColour ? colours : 0);
    }

    // 5 and 7. The picker and the selected colour.
    refreshColourControls(true);

    // 8. Keys are clickable for the custom type only.
    enableKeys(t == vx::devices::kKeyboardTypeCustom);
    s->flush(false);
    --updating_;
}

// Black also stands for "no colour": a type without parameters and an index without a colour both
// give (0, 0, 0). Callers that must tell these from a real black ask keyboardTypeColourCount()
// first.
Rgb KeyboardPages::selectedColour() const {
    const int t = type();
    const auto params = vx::devices::typeParams(profile(), t);
    if (!params) return Rgb{0, 0, 0};
    return vx::devices::typeColour(profile(), t, params->colourIndex).value_or(Rgb{0, 0, 0});
}

// Shows the selected colour in the preview, the three sliders and the picker, then decides whether
// the picker may be seen at all. With `withPicker` false the panel's own colour is left alone.
void KeyboardPages::refreshColourControls(bool withPicker) {
    Skin* s = page(kBacklight);
    if (!s) return;
    ++updating_;
    const bool hasColour = vx::devices::keyboardTypeColourCount(type()) > 0;
    const Rgb c = selectedColour();
    s->setTint(l(light::kColorPreview), hasColour ? c.colorRef() : vx::skin::kNoColour, 0, Repaint::Later);
    s->setSliderPosition(l(light::kColorPreviewR), hasColour ? c.r : 0);
    s->setSliderPosition(l(light::kColorPreviewG), hasColour ? c.g : 0);
    s->setSliderPosition(l(light::kColorPreviewB), hasColour ? c.b : 0);
    if (picker_.complete()) {
        const auto setText = [](QLineEdit* e, int v) {
            const QString t = QString::number(v);
            // setText() moves the cursor to the end and drops the undo history even for equal
            // text, so an unchanged field is not touched while the user may be typing in it.
            if (e->text() != t) e->setText(t);
        };
        setText(picker_.red, c.r);
        setText(picker_.green, c.g);
        setText(picker_.blue, c.b);
        if (withPicker) picker_.panel->setFullColor(c.colorRef());
        // The picker lies on the backlight page while it is in front.
        const bool shown = keyboard_.currentPage == kBacklight && services_.isShownDevice(keyboard_) &&
                           keyboard_.hooks.mainWindowOnDesktop && keyboard_.hooks.mainWindowOnDesktop();
        QWidget* controls[] = {picker_.panel, picker_.trackBar, picker_.red, picker_.green, picker_.blue};
        // A mainWindowOnDesktop hook that is not set makes `shown` false, so the controls stay
        // hidden until the main window can be asked.
        if (!shown || !hasColour) {
            for (QWidget* w : controls) w->hide();
        } else if (!picker_.panel->isVisible()) {
            // The five controls are shown and hidden together, so the panel's state stands for
            // them all. Controls already in place are not laid out again on each refresh.
            services_.overlayControlOnSkinColour(s, l(light::kColorSelectPanel), picker_.panel, 1, 1);
            services_.overlayControlOnSkinColour(s, l(light::kColorSelectPanel1), picker_.trackBar, 1, 1);
            services_.overlayControl(s, l(light::kColorPreviewEditR), picker_.red);
            services_.overlayControl(s, l(light::kColorPreviewEditG), picker_.green);
            services_.overlayControl(s, l(light::kColorPreviewEditB), picker_.blue);
        }
    }
    s->flush(false);
    --updating_;
}

// Works on both pictures, so that a later change of layout brings up one whose keys are in the
// right state.
void KeyboardPages::enableKeys(bool on) {
    for (int uk = 0; uk < 2; ++uk) {
        Skin* s = pictures_[uk].get();
        if (!s) continue;
        for (const char* k : kbd::kKeyMap) {
            SkinButton* b = s->findButton(l(k));
            if (!b) continue;
            // Has to be worked out before the mark is cleared below. A marked key that is being
            // disabled needs drawing even if its enabled flag was off already, or its mark would
            // stay on the screen.
            const bool changed = b->setEnabledFlag(on) || (!on && b->checked);
            if (!on) b->checked = false;
            if (changed) b->draw();
        }
        s->flush(false);
    }
}

void KeyboardPages::clearKeyMarks() {
    // The hidden picture is cleared as well, so no old mark turns up there after a change of
    // layout.
    for (int uk = 0; uk < 2; ++uk) {
        Skin* s = pictures_[uk].get();
        if (!s) continue;
        for (const char* k : kbd::kKeyMap)
            if (SkinButton* b = s->findButton(l(k)); b && b->checked) b->setChecked(false);
        s->flush(false);
    }
}

// ---- the picture -----------------------------------------------------------------------------

void KeyboardPages::showPicture(bool uk) {
    // Stored ahead of the early return below, since picture(), the painting and the click handler
    // all choose by it.
    uk_ = uk;
    Skin* shown = picture(uk);
    Skin* other = picture(!uk);
    if (other && other->image) other->image->hide();
    if (!shown || !shown->image) return;
    shown->image->show();
    // Above the keyboard's pages, wherever they lie among the other
    // devices' pages.
    Skin* current = page(keyboard_.currentPage);
    if (current && current->image && current->image->parentWidget() == shown->image->parentWidget()) {
        // Stacking works between siblings only, hence the test of the parents. This call first
        // brings the picture to the page's place in the stack, and the next one puts the page
        // directly below it. With the second call alone, the page would move to wherever the
        // picture happened to lie.
        shown->image->stackUnder(current->image);
        current->image->stackUnder(shown->image);
    } else {
        shown->bringImageToFront();
    }
}

void KeyboardPages::paintKeyboard(const vx::devices::KeyboardLiveColours& colours, int brightness) {
    Skin* s = picture();
    if (!s) return;
    // Twenty times a second: the elements are looked up once per picture.
    PictureElements& e = elements_[uk_ ? 1 : 0];
    if (e.skin != s) {
        e.skin = s;
        // A key the skin does not have is remembered as null and passed over when painting, so it
        // is not searched for again each time.
        for (size_t i = 0; i < e.keys.size(); ++i) e.keys[i] = s->findButton(l(kbd::kKeyMap[i]));
        // Num, Caps and Scroll Lock, then the Windows-key lock, in the order
        // of the keyboard's state bytes.
        const char* leds[] = {kbd::kStateLedNumLock, kbd::kStateLedCapsLock, kbd::kStateLedScrollLock,
                              kbd::kStateLedWinLock};
        for (size_t i = 0; i < e.leds.size(); ++i) e.leds[i] = s->findButton(l(leds[i]));
    }
    // Brightness 1 gives 63, 2 gives 127, 3 gives 191 and 4 gives 255. Values outside 1 to 4 are
    // clamped first, so 0 looks like 1.
    const int intensity = pictureIntensity(brightness);
    for (size_t i = 0; i < e.keys.size() && i < colours.keys.size(); ++i) {
        const auto& c = colours.keys[i];
        // A key without a live colour keeps the tint it had.
        if (c && e.keys[i]) e.keys[i]->setTint(c->colorRef(), intensity);
    }
    // The state LEDs are tinted at full strength whatever the brightness, unlike the keys.
    for (size_t i = 0; i < e.leds.size(); ++i)
        if (e.leds[i]) e.leds[i]->setTint(colours.stateLedColour(int(i)), 255);
    s->flush(false);
}

// With Ctrl held, a click only marks or unmarks the key for a later choice of colour; a plain
// click drops all marks and paints this key at once. Both count only on the picture in use and for
// the custom type.
void KeyboardPages::onPictureClick(Skin* s, SkinButton* b) {
    if (!b || s != picture()) return;
    if (type() != vx::devices::kKeyboardTypeCustom) return;
    // The place in kKeyMap is also the position that keyMatrixCode() expects. An element outside
    // that table gives -1 and ends the click here.
    const int position = indexIn(b->name, kbd::kKeyMap, std::size(kbd::kKeyMap));
    if (position < 0) return;
    if (ctrlHeld()) {
        b->setChecked(!b->checked);
        s->flush(false);
        return;
    }
    clearKeyMarks();
    const auto code = vx::devices::keyMatrixCode(keyboard_.layout(), position);
    if (!code) return;
    // A reference into the profile, so painting a key changes the profile directly and does not
    // pass through setSetting().
    auto& table = profile().customTables[slot()];
    const auto now = vx::devices::customKeyColour(table, *code);
    if (!now) return;
    // A plain click toggles: a key with any channel above 0 goes black, and a black key takes the
    // selected colour. Even (0, 0, 1) counts as lit.
    const bool lit = now->r || now->g || now->b;
    vx::devices::setCustomKeyColour(table, *code, lit ? Rgb{0, 0, 0} : selectedColour());
    previewCustomTable();
}

// Writes the colour of the marked keys into the table of the current slot and leaves the marks on,
// so the next colour goes to the same keys. True means that at least one key was set; callers send
// a preview only then.
bool KeyboardPages::paintMarkedKeys(Rgb c) {
    Skin* s = picture();
    if (!s) return false;
    auto& table = profile().customTables[slot()];
    bool any = false;
    for (size_t i = 0; i < std::size(kbd::kKeyMap); ++i) {
        SkinButton* b = s->findButton(l(kbd::kKeyMap[i]));
        if (!b || !b->checked) continue;
        // A key without a matrix code in this layout is skipped and does not count towards the
        // result.
        const auto code = vx::devices::keyMatrixCode(keyboard_.layout(), int(i));
        if (code && vx::devices::setCustomKeyColour(table, *code, c)) any = true;
    }
    return any;
}

// ---- previews and the settings model ---------------------------------------------------------

void KeyboardPages::previewCustomTable() { keyboard_.sendPreview(slot() + 1, vx::devices::PreviewStep::Show); }

// False means that there is no settings model or that it refused the value. Most callers then show
// the state of the profile again, or leave the page as it is.
bool KeyboardPages::setSetting(const std::string& name, const Setting& value, bool quiet) {
    vx::devices::settings::SettingsModel* m = keyboard_.settingsModel();
    if (!m) return false;
    return m->set(name, value, quiet ? vx::devices::settings::PreviewMode::Quiet
                                     : vx::devices::settings::PreviewMode::Preview)
        .ok();
}

// Names count slots from 1: in slot 2 the field "speed" gives "effect.3.speed".
std::string KeyboardPages::slotSetting(const char* field) const {
    return "effect." + std::to_string(slot() + 1) + "." + field;
}

void KeyboardPages::changeSelectedColour(Rgb c) {
    const int t = type();
    const auto params = vx::devices::typeParams(profile(), t);
    if (!params) return;
    // The custom type's colours live in the profile only: the keyboard sees
    // them in the keys they paint.
    const bool custom = t == vx::devices::kKeyboardTypeCustom;
    // In slot 0 with colour index 2 this writes "effect.1.colour.3". A refused write ends here, so
    // no key is painted in a colour the profile did not take.
    if (!setSetting(slotSetting("colour.") + std::to_string(params->colourIndex + 1), c, custom)) return;
    // For the custom type this leaves the key marks on, because enableKeys() drops them only when
    // it disables; the painting below still needs them.
    refreshBacklight();
    // Without a marked key the new colour appears nowhere on the keyboard, so no preview is sent.
    if (custom && paintMarkedKeys(c)) previewCustomTable();
}

// ---- handlers --------------------------------------------------------------------------------------

void KeyboardPages::onPerformanceClick(SkinButton* b) {
    if (updating_ > 0) return;
    Skin* s = page(kPerformance);
    const QString& n = b->name;
    if (n == QLatin1String(perf::kKeyStdMode) || n == QLatin1String(perf::kKeyGameMode)) {
        s->setChecked(n, true);
        setSetting("rollover", n == QLatin1String(perf::kKeyGameMode) ? 1 : 0);
    } else if (n == QLatin1String(perf::kRepeatDelay)) {
        // Shown on the desktop at once (not persisted before Apply).
        setSetting("repeat.delay", b->sliderPos);
        // Only the caption has to follow; the slider already stands where the user put it.
        refreshRepeatCaptions();
    } else if (n == QLatin1String(perf::kRepeatSpeed)) {
        setSetting("repeat.speed", b->sliderPos);
        refreshRepeatCaptions();
    }
}

// Branches that change what the page offers end in refreshBacklight(). Brightness and speed do
// not, as their sliders already show the new value.
void KeyboardPages::onBacklightClick(SkinButton* b) {
    if (updating_ > 0) return;
    Skin* s = page(kBacklight);
    const QString& n = b->name;
    const int t = type();

    if (const int i = indexIn(n, light::kLightEffects, 4); i >= 0) {
        // The marks belong to the slot being left. If they stayed, the next colour choice would
        // paint those keys in the table of the new slot.
        clearKeyMarks();
        setSetting("effect.current", i + 1);
        refreshBacklight();
        return;
    }
    if (n == QLatin1String(light::kBacklightEffect)) {
        if (!effectMenu_) return;
        services_.popupUnder(effectMenu_, s, n, [this](int tag) {
            // The tag is the type number given in setUpEffectMenu(); a value outside the range,
            // such as a negative one, changes nothing.
            if (tag < 0 || tag >= vx::devices::kKeyboardEffectTypes) return;
            setSetting(slotSetting("type"), tag);
            refreshBacklight();
        });
        return;
    }
    if (const int i = indexIn(n, light::kBasicColors, 7); i >= 0 || n == QLatin1String(light::kBasicColorA1) ||
                                                          n == QLatin1String(light::kBasicColorA2)) {
        // The seven buttons give 0 to 6 and the pair of the two-colour type gives 0 or 1, so both
        // kinds share the code below.
        const int index = i >= 0 ? i : (n == QLatin1String(light::kBasicColorA1) ? 0 : 1);
        // A button beyond the type's colours does nothing: with a count of 1, only index 0 gets
        // through.
        if (index >= vx::devices::keyboardTypeColourCount(t)) return;
        const bool custom = t == vx::devices::kKeyboardTypeCustom;
        // Selects a colour and does not change one: "colour" holds the number of the selected
        // entry, while "colour.N" in changeSelectedColour() holds the entry itself. The number
        // counts from 1, so the third button writes 3.
        setSetting(slotSetting("colour"), index + 1, custom);
        // Comes after the write, so the page and the selectedColour() call below already use the
        // newly chosen entry.
        refreshBacklight();
        // The custom type paints the marked keys (black while Ctrl is held).
        if (custom && paintMarkedKeys(ctrlHeld() ? Rgb{0, 0, 0} : selectedColour())) previewCustomTable();
        return;
    }
    if (n == QLatin1String(light::kColorPreviewR) || n == QLatin1String(light::kColorPreviewG) ||
        n == QLatin1String(light::kColorPreviewB)) {
        if (vx::devices::keyboardTypeColourCount(t) == 0) return;
        Rgb c = selectedColour();
        // Clamped before it is narrowed, since a plain conversion to uint8_t would turn 256 into
        // 0.
        const uint8_t v = uint8_t(std::clamp(b->sliderPos, 0, 255));
        if (n == QLatin1String(light::kColorPreviewR)) c.r = v;
        else if (n == QLatin1String(light::kColorPreviewG)) c.g = v;
        else c.b = v;
        changeSelectedColour(c);
        return;
    }
    if (n == QLatin1String(light::kBrightness)) {
        setSetting("lighting.brightness", b->sliderPos);
        return;
    }
    if (n == QLatin1String(light::kSpeed)) {
        // The slider is disabled for such a type already; this test also keeps a stray call from
        // writing a speed the type does not have.
        if (!vx::devices::keyboardTypeHasSpeed(t)) return;
        setSetting(slotSetting("speed"), b->sliderPos);
        return;
    }
}

void KeyboardPages::onAssignmentClick(SkinButton* b) {
    if (updating_ > 0) return;
    Skin* s = page(kAssignment);
    const QString& n = b->name;

    if (const int i = indexIn(n, assign::kMacroButtons, 4); i >= 0) {
        // A false result means there is nothing new to show, so the captions stay.
        if (services_.chooseButtonFunction(keyboard_, i, s, n)) refreshKeyCaptions();
        return;
    }
    if (n == QLatin1String(assign::kGModeOn) || n == QLatin1String(assign::kGModeOff)) {
        s->setChecked(n, true);
        setSetting("game-mode.enabled", n == QLatin1String(assign::kGModeOn));
        return;
    }
    if (n == QLatin1String(assign::kGModeOptionDisWin)) {
        // Shown, never changed.
        s->setChecked(n, true);
        return;
    }
    for (const GameOption& o : kGameOptions) {
        if (n != QLatin1String(o.element)) continue;
        // The new state is the opposite of the bit in the profile and does not rely on the
        // button's mark. With gameOptions at 0x02, a click on the Alt+Tab option writes false.
        const bool on = (profile().settings.gameOptions & o.bit) == 0;
        setSetting(o.setting, on);
        // Read back from the profile after the write, so a refused change leaves the old mark
        // standing.
        s->setChecked(n, (profile().settings.gameOptions & o.bit) != 0);
        return;
    }
}

// ---- pages shown -------------------------------------------------------------------------------------

void KeyboardPages::pageShown(int index) {
    if (index == kPerformance) {
        if (testEdit_) {
            testEdit_->clear();
            services_.overlayControl(page(kPerformance), l(perf::kRepeatDelayTest), testEdit_);
        }
        // Keys take clicks only while the backlight page is in front. Disabling them here also
        // drops their marks.
        enableKeys(false);
    } else if (index == kBacklight) {
        // keyboard_.currentPage has to name this page already, because refreshColourControls()
        // tests it before it shows the picker.
        refreshBacklight();
    } else if (index == kAssignment) {
        enableKeys(false);
    }
    // Tested apart from the branches above, so the field is hidden for any other index too and
    // does not stay on top of a page it does not belong to.
    if (index != kPerformance && testEdit_) testEdit_->hide();
    if (index != kBacklight && picker_.complete()) {
        QWidget* controls[] = {picker_.panel, picker_.trackBar, picker_.red, picker_.green, picker_.blue};
        for (QWidget* w : controls) w->hide();
    }
    // Comes last because the page that has just come forward may cover the picture, which the
    // three pages share.
    if (Skin* p = picture(); p && p->image) p->bringImageToFront();
}

void KeyboardPages::endRepeatTest() {
    if (!testEdit_) return;
    testEdit_->clear();
    // Gives up the keyboard focus, so further key presses no longer end up in the test field.
    testEdit_->clearFocus();
}

}  // namespace vx::pages
