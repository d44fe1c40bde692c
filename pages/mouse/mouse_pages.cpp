/*
 * Builds the mouse's three skin pages, fills them from its settings and carries clicks and typing
 * back into those settings. create() makes the controls, hands the skins to the mouse's page
 * slots, sets them up, then writes texts and values. Clicks arrive at onClick, go to their page's
 * handler, change a value through settings_ and, where other controls depend on it, refresh the
 * page. The DPI edits and colour picker are separate widgets laid over the skins; the writing
 * flags tell the program's own text changes from typing, and dpiTyped_ protects unfinished entries
 * from refreshes.
 */
#include "pages/mouse/mouse_pages.h"

#include "devices/action.h"
#include "devices/mouse/mouse_r17.h"
#include "pages/skin_page.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "skin/skin_button.h"

#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace vx::pages {

namespace {

namespace perf = vx::skin::names::r17_performance;
namespace light = vx::skin::names::r17_backlight;
namespace assign = vx::skin::names::r17_assignment;

using vx::devices::MouseR17;
using vx::skin::Colour;
using vx::skin::rgb;
using vx::skin::Skin;
using vx::skin::SkinButton;

QString l(const char* name) { return QLatin1String(name); }

// Rows of the language table, looked up through services_.text when the texts are written;
// changing the language needs no new controls, just another applyLanguage.
constexpr int kRowDpi = 241, kRowDpiRange = 242, kRowDoubleClick = 243, kRowCursorSpeed = 244,
              kRowAcceleration = 245, kRowSlow = 98, kRowFast = 99, kRowEffect = 110, kRowBrightness = 111,
              kRowDim = 112, kRowBright = 113, kRowSpeed = 114, kRowBasicColour = 109, kRowPreview = 115,
              kRowKeySetting = 116, kRowLayerA = 625, kRowLayerB = 626;
constexpr int kDpiDigits = 4;
constexpr int kPreviewComponentMax = 255;

// The stage edits' elements, stage 0 (L) to 2 (H).
constexpr const char* kDpiEditPlaces[] = {perf::kDpiLEdit, perf::kDpiMEdit, perf::kDpiHEdit};
constexpr const char* kDpiMarks[] = {perf::kDpiLMode, perf::kDpiMMode, perf::kDpiHMode};
// Index 0, 1 and 2 are red, green and blue, the same component numbers that componentOf and
// withComponent turn into shifts, so the order here must not change alone.
constexpr const char* kComponentSliders[] = {light::kColorPreviewR, light::kColorPreviewG, light::kColorPreviewB};
constexpr const char* kComponentCaptions[] = {light::kColorPreviewRCaption, light::kColorPreviewGCaption,
                                              light::kColorPreviewBCaption};

// Text colours: captions grey (dark grey when disabled), headings white,
// menu-like buttons grey / light grey / green.
constexpr Colour kGrey = rgb(128, 128, 128), kLight = rgb(192, 192, 192), kGreen = rgb(0, 255, 0),
                 kDark = rgb(75, 75, 75), kWhite = rgb(255, 255, 255);

// Picks the alignment, size and four state colours that style() gives an element.
enum class TextLook { Heading, Caption, Small, Note, Check, Drop, Field };

// Writes an element's text together with its look. An element the skin does not have is skipped.
// Passing an empty text also clears the caption, so elements with a computed caption need their
// refresh afterwards.
void style(Skin& s, const char* name, const QString& text, TextLook look) {
    SkinButton* b = s.findButton(l(name));
    if (!b) return;
    Skin::TextSettings st;
    switch (look) {
    case TextLook::Heading:
        st.align = -1;
        st.isStatic = true;
        s.setTextColors4(b, text, st, 12, kWhite, kWhite, kWhite, kWhite, vx::skin::kBold);
        break;
    case TextLook::Caption:
        st.align = -1;
        s.setTextColors4(b, text, st, 11, kGrey, kGrey, kGrey, kDark, vx::skin::kBold);
        break;
    case TextLook::Small:
        st.align = 0;
        s.setTextColors4(b, text, st, 10, kGrey, kGrey, kGrey, kDark, vx::skin::kBold);
        break;
    case TextLook::Note:
        st.align = 1;
        s.setTextColors4(b, text, st, 10, kGrey, kGrey, kGrey, kDark, vx::skin::kBold);
        break;
    case TextLook::Field:
        // The font and colour of the edit laid over the place.
        st.align = 0;
        s.setTextColors4(b, text, st, 13, kWhite, kWhite, kWhite, kWhite, vx::skin::kBold);
        break;
    case TextLook::Check:
        st.align = -1;
        s.setTextColors4(b, text, st, 11, kGrey, kLight, kWhite, kDark, vx::skin::kBold);
        break;
    case TextLook::Drop:
        st.align = -1;
        s.setTextColors4(b, text, st, 10, kGrey, kLight, kGreen, kDark, vx::skin::kBold);
        break;
    }
}

// Colours are 0x00BBGGRR, so component 0 (red) is the low byte: 0x00336699 gives 153, 102 and 51
// for components 0, 1 and 2.
int componentOf(uint32_t colour, int component) { return int((colour >> (8 * component)) & 0xFF); }

// A colour as a swatch shows it: dimmed toward the page's dark panel while
// the effect takes no colour.
Colour swatchColour(uint32_t colour, bool enabled) {
    if (enabled) return colour;
    // Takes 30 percent of the colour and 70 percent of the panel, in whole numbers: a full red of
    // 255 over 0x1C (28) gives (7650 + 1960) / 100 = 96.
    auto mix = [&](int c, int back) { return (componentOf(colour, c) * 30 + back * 70) / 100; };
    return rgb(mix(0, 0x1C), mix(1, 0x20), mix(2, 0x26));
}

uint32_t withComponent(uint32_t colour, int component, int value) {
    const int shift = 8 * component;
    // The old byte is cleared before the new one is put in, and the clamp keeps a large value out
    // of the neighbouring bytes: 300 as green in 0x00336699 becomes 255 and gives 0x0033FF99.
    return (colour & ~(0xFFu << shift)) | (uint32_t(std::clamp(value, 0, 255)) << shift);
}

}  // namespace

std::unique_ptr<vx::devices::DevicePages> createMousePages(vx::devices::Device& device, PageServices& services) {
    auto* mouse = dynamic_cast<MouseR17*>(&device);
    // The cast decides whether these pages fit the device; any other kind of device gets null
    // instead of pages.
    if (!mouse) return nullptr;
    return std::make_unique<MousePages>(*mouse, services);
}

MousePages::MousePages(MouseR17& mouse, PageServices& services)
    : mouse_(mouse), services_(services), settings_(mouse) {
    // The hooks capture this object, so it has to stay alive for as long as the mouse may call
    // them.
    auto& h = mouse_.hooks;
    h.refreshPages = [this] { refreshAll(); };
    h.refreshDpiDisplay = [this] { refreshDpiDisplay(); };
    h.commitDpiFields = [this] { commitDpiFields(); };
    h.layoutPage = [this](int page) { layoutPage(page); };
    h.refreshBacklight = [this] { refreshBacklight(true); };
    // Another profile (or the same one reloaded, reset, imported): what was
    // typed into the DPI edits belonged to the one before.
    if (auto* model = mouse_.settingsModel())
        profileReplaced_ = QObject::connect(model, &vx::devices::settings::SettingsModel::profileReplaced, model,
                                            [this] { dpiTyped_.fill(false); });
}

// The hooks are left alone: the pages go with the mouse object (after its
// own members), or are replaced by pages that have filled them again.
MousePages::~MousePages() { QObject::disconnect(profileReplaced_); }

// Gives null for a bad index as well as for a page that was not created or is gone, so callers
// test the result before they touch an element.
vx::skin::Skin* MousePages::skin(int index) const {
    if (index < 0 || index >= kPageCount) return nullptr;
    // The skins live in the device's page slots; a freed page is gone.
    return mouse_.pages[size_t(index)] ? skins_[size_t(index)] : nullptr;
}

vx::skin::CenterEdit* MousePages::dpiEdit(int stage) const {
    if (stage < 0 || stage >= 3) return nullptr;
    return dpiEdits_[size_t(stage)];
}

// ---- creation --------------------------------------------------------------------------

void MousePages::createControls() {
    for (int s = 0; s < 3; ++s) {
        // A control that already exists is kept, so a repeated create() does not make a second
        // one.
        if (dpiEdits_[size_t(s)]) continue;
        services_.createNumericEdit(dpiEdits_[size_t(s)], [this](QLineEdit* e) { onDpiEdited(e); }, kDpiDigits);
    }
    if (!effectMenu_ && services_.createPopupMenu(effectMenu_)) {
        // The items start without text, and their id is the index into kEffectRows. applyLanguage
        // fills the texts by that same order, and the menu's handler gets the id back as the
        // effect number.
        for (int n = 0; n < int(std::size(kEffectRows)); ++n) services_.addMenuItem(effectMenu_, QString(), n);
    }
    if (!picker_.complete()) {
        services_.createColourPicker(
            picker_, [this](QWidget* control, quint32 colour) { onPickerColour(control, colour); },
            [this](QLineEdit* edit) { onPickerEdit(edit); });
    }
}

bool MousePages::create(const std::string& skinsFolder, QObject* owner, int left, int top) {
    createControls();
    // All controls must exist before the profiles are loaded and any page slot is changed; if one
    // is missing, the call ends here with the old pages still in place.
    if (!dpiEdits_[0] || !dpiEdits_[1] || !dpiEdits_[2] || !effectMenu_ || !picker_.complete()) return false;

    mouse_.loadProfiles(-1);
    // The old pointers are dropped before the slots are refilled. If a skin fails to load halfway,
    // skin() then gives null for that page and the ones after it, even where a slot still holds an
    // earlier page.
    skins_.fill(nullptr);
    auto* parent = qobject_cast<QWidget*>(owner);
    const QString folder = QString::fromStdString(skinsFolder);
    const char* files[kPageCount] = {perf::kFile, light::kFile, assign::kFile};
    for (int i = 0; i < kPageCount; ++i) {
        // The page index is captured by value, so one onClick can serve all three skins.
        auto skin = Skin::create(folder, l(files[i]), parent,
                                 [this, i](Skin*, SkinButton* b) { onClick(i, b); }, left, top);
        if (!skin) return false;
        // The plain pointer is taken before the move, since the page slot owns the skin from the
        // next line on.
        skins_[size_t(i)] = skin.get();
        mouse_.pages[size_t(i)] = std::make_unique<SkinPage>(std::move(skin));
    }
    setUpPerformance(*skins_[kPerformance]);
    setUpBacklight(*skins_[kBacklight]);
    setUpAssignment(*skins_[kAssignment]);
    applyLanguage();
    refreshAll();
    // With the assignment page current, backlightInFront is false, so backlight refreshes leave
    // the picker widgets off the screen until that page is chosen.
    mouse_.currentPage = kAssignment;
    return true;
}

void MousePages::setUpPerformance(Skin& s) {
    // The stage marks and the places of the edits show state; they are not
    // clickable.
    for (int st = 0; st < 3; ++st) {
        s.setCheckButton(l(kDpiMarks[st]), 2, true);
        s.setEnabled(l(kDpiMarks[st]), false);
        style(s, kDpiEditPlaces[st], QString(), TextLook::Field);
        s.setEnabled(l(kDpiEditPlaces[st]), false);
    }
    // The ranges must match the conversions in refreshPerformance and onPerformanceClick: 0 to 10
    // stands for 200 to 900 ms, and -5 to 5 for pointer speeds 1 to 20.
    s.setupSlider(l(perf::kClickTrackBar), 0, 10, 0);
    s.setupSlider(l(perf::kCursorSpeedTrackBar), -5, 5, 0);
    s.setCheckButton(l(perf::kCursorAcceleration), -1, false);
}

void MousePages::setUpBacklight(Skin& s) {
    s.setupSlider(l(light::kLightBrightTrackBar), 0, 3, 0);
    s.setupSlider(l(light::kLightSpeedTrackBar), 1, 4, 1);
    for (const char* c : light::kBasicColors) s.setSwatch(l(c), false);
    s.setSwatch(l(light::kColorPreview), false);
    for (const char* c : kComponentSliders) s.setupSlider(l(c), 0, kPreviewComponentMax, 0);
    // The picker's places are drawn by the sheets; the picker lies over them.
    for (const char* p : {light::kColorPreviewEditR, light::kColorPreviewEditG, light::kColorPreviewEditB})
        style(s, p, QString(), TextLook::Field);
    for (const char* p : {light::kColorSelectPanel, light::kColorSelectPanel1, light::kColorPreviewEditR,
                          light::kColorPreviewEditG, light::kColorPreviewEditB})
        s.setEnabled(l(p), false);
}

void MousePages::setUpAssignment(Skin&) {}

void MousePages::applyLanguage() {
    auto t = [this](int row) { return services_.text(row); };
    if (Skin* s = skin(kPerformance)) {
        style(*s, perf::kDpiCaption, t(kRowDpi), TextLook::Heading);
        style(*s, perf::kDpiUintCaption, t(kRowDpiRange), TextLook::Note);
        style(*s, perf::kDoubleClickCaption, t(kRowDoubleClick), TextLook::Heading);
        style(*s, perf::kClickFastCaption, t(kRowFast), TextLook::Small);
        style(*s, perf::kClickSlowCaption, t(kRowSlow), TextLook::Small);
        style(*s, perf::kCursorSpeedCaption, t(kRowCursorSpeed), TextLook::Heading);
        style(*s, perf::kCursorSpeedFastCaption, t(kRowFast), TextLook::Small);
        style(*s, perf::kCursorSpeedSlowCaption, t(kRowSlow), TextLook::Small);
        style(*s, perf::kCursorAcceleration, t(kRowAcceleration), TextLook::Check);
    }
    if (Skin* s = skin(kBacklight)) {
        style(*s, light::kBacklightEffectCaption, t(kRowEffect), TextLook::Heading);
        style(*s, light::kBrightnessCaption, t(kRowBrightness), TextLook::Caption);
        style(*s, light::kBrightnessDarkCaption, t(kRowDim), TextLook::Small);
        style(*s, light::kBrightnessLightCaption, t(kRowBright), TextLook::Small);
        style(*s, light::kSpeedCaption, t(kRowSpeed), TextLook::Caption);
        style(*s, light::kSpeedFastCaption, t(kRowFast), TextLook::Small);
        style(*s, light::kSpeedSlowCaption, t(kRowSlow), TextLook::Small);
        style(*s, light::kBasicColorCaption, t(kRowBasicColour), TextLook::Heading);
        style(*s, light::kColorPreviewCaption, t(kRowPreview), TextLook::Heading);
        style(*s, light::kColorPreviewRCaption, QStringLiteral("R:"), TextLook::Caption);
        style(*s, light::kColorPreviewGCaption, QStringLiteral("G:"), TextLook::Caption);
        style(*s, light::kColorPreviewBCaption, QStringLiteral("B:"), TextLook::Caption);
        // The empty text gives the drop-down its look; the effect's name follows from
        // refreshBacklight at the end of this method.
        style(*s, light::kBacklightEffect, QString(), TextLook::Drop);
    }
    if (effectMenu_) {
        // Relies on the actions coming back in the order createControls added them, and the second
        // bound keeps the loop inside kEffectRows.
        const auto items = effectMenu_->actions();
        for (int n = 0; n < int(items.size()) && n < int(std::size(kEffectRows)); ++n)
            items[n]->setText(t(kEffectRows[n]));
    }
    if (Skin* s = skin(kAssignment)) {
        style(*s, assign::kKeyCaption, t(kRowKeySetting), TextLook::Heading);
        style(*s, assign::kLayerACaption, t(kRowLayerA), TextLook::Small);
        style(*s, assign::kLayerBCaption, t(kRowLayerB), TextLook::Small);
        for (const char* b : assign::kButtons) style(*s, b, QString(), TextLook::Drop);
    }
    // Both refreshes must come after the styling, which has just blanked the effect's and the
    // buttons' captions; they put the current names back in the new language.
    refreshBacklight(false);
    refreshAssignment();
}

// ---- refresh ------------------------------------------------------------------------------

void MousePages::refreshAll() {
    refreshPerformance();
    if (skin(kBacklight)) {
        Skin& s = *skins_[kBacklight];
        s.setSliderPosition(l(light::kLightSpeedTrackBar), settings_.speed());
        s.setSliderPosition(l(light::kLightBrightTrackBar), settings_.brightness());
        // The selection has to be settled before the refresh, because refreshBacklight takes the
        // checked swatch, the preview and the picker's colour from the selected entry.
        settings_.selectPaletteFromColour1();
        refreshBacklight(true);
    }
    refreshAssignment();
}

void MousePages::refreshPerformance() {
    Skin* s = skin(kPerformance);
    if (!s) return;
    // The timer stands still while the marks and edits are rewritten and is started again at the
    // end of the method.
    mouse_.stopDpiDisplayTimer();
    const int stage = settings_.activeStage();
    for (int st = 0; st < 3; ++st) s->setChecked(l(kDpiMarks[st]), st == stage);

    const int d = settings_.doubleClickMs();
    // Turns milliseconds into a slider step of 70 ms, rounding down: 550 gives 350 / 70 = 5, while
    // 300 gives 1, the place of 270. Showing the value does not store it, so the profile keeps its
    // 300.
    const int click = d >= 900 ? 10 : (d > 200 ? (d - 200) / 70 : 0);
    s->setSliderPosition(l(perf::kClickTrackBar), click);
    const int speed = settings_.pointerSpeed();
    // Speed 10 is the middle, and two speeds share a step: 16 gives 3, and 17 gives 3 as well. The
    // ends are handled apart so that 1 lands on -5, which the division would not reach.
    const int cursor = speed <= 1 ? -5 : (speed >= 20 ? 5 : (speed - 10) / 2);
    s->setSliderPosition(l(perf::kCursorSpeedTrackBar), cursor);
    s->setChecked(l(perf::kCursorAcceleration), settings_.enhancedPrecision());
    // The edits show this profile at once: Apply commits what they hold, and
    // must never put another profile's stages (or nothing) into this one.
    refreshDpiDisplay();
    mouse_.restartDpiDisplayTimer();
}

// Shows the stored DPI of each stage and marks the active one. It leaves the display timer
// stopped; a caller that wants it running starts it again afterwards, as refreshPerformance does.
void MousePages::refreshDpiDisplay() {
    mouse_.stopDpiDisplayTimer();
    // Setting a text reports a change like typing does. Without this flag onDpiEdited would mark
    // each stage shown here as typed, and later refreshes would then skip it.
    writingDpiEdits_ = true;
    for (int st = 0; st < 3; ++st) {
        // What the user is typing stays until Apply takes it.
        if (dpiTyped_[size_t(st)]) continue;
        auto dpi = settings_.stageDpi(st);
        // A stage without a stored DPI leaves its edit as it was.
        if (dpi && dpiEdits_[size_t(st)]) dpiEdits_[size_t(st)]->setText(QString::number(*dpi));
    }
    writingDpiEdits_ = false;
    if (Skin* s = skin(kPerformance)) {
        const int stage = settings_.activeStage();
        for (int st = 0; st < 3; ++st) s->setChecked(l(kDpiMarks[st]), st == stage);
    }
}

// Moves what the three edits hold into the profile, typed or not, and writes the stored values
// back. This is why the edits must show the current profile before it runs.
void MousePages::commitDpiFields() {
    writingDpiEdits_ = true;
    for (int st = 0; st < 3; ++st) {
        vx::skin::CenterEdit* e = dpiEdits_[size_t(st)];
        if (!e) continue;
        bool ok = false;
        int value = e->text().toInt(&ok);
        // An empty or unreadable field becomes -1, which is below the lowest DPI and so is stored
        // as 200.
        if (!ok) value = -1;
        // Stored quietly, without a preview, and the field then shows what was really stored: 1234
        // turns into 1200.
        e->setText(QString::number(settings_.setStageDpi(st, value, true)));
    }
    // Nothing is half typed any more, so the next refresh may write all three edits again.
    dpiTyped_.fill(false);
    writingDpiEdits_ = false;
}

// Brings the whole backlight page in line with the settings. Callers pass false for updatePicker
// when the picker already has the right colour: when the change came from it, when setComponent
// has set it, or when the colour did not change.
void MousePages::refreshBacklight(bool updatePicker) {
    Skin* s = skin(kBacklight);
    if (!s) return;
    const int e = settings_.effect();
    // An effect number without a name shows the name of effect 0.
    const int row = e >= 0 && e < int(std::size(kEffectRows)) ? kEffectRows[e] : kEffectRows[0];
    if (SkinButton* b = s->findButton(l(light::kBacklightEffect))) b->layoutCaption(services_.text(row));

    s->setSliderPosition(l(light::kLightBrightTrackBar), settings_.brightness());
    s->setSliderPosition(l(light::kLightSpeedTrackBar), settings_.speed());
    // Effect 0 takes neither speed nor brightness, and effect 1 takes speed but no brightness. The
    // captions follow their sliders so that they grey out together.
    s->setEnabled(l(light::kLightSpeedTrackBar), e != 0);
    s->setEnabled(l(light::kLightBrightTrackBar), e > 1);
    for (const char* c : {light::kSpeedCaption, light::kSpeedFastCaption, light::kSpeedSlowCaption})
        s->setEnabled(l(c), e != 0);
    for (const char* c : {light::kBrightnessCaption, light::kBrightnessDarkCaption, light::kBrightnessLightCaption})
        s->setEnabled(l(c), e > 1);

    // Effects 0 and 3 take no colour. Effect 3 therefore keeps both sliders but has its swatches
    // dimmed and the picker hidden.
    const bool colours = e != 0 && e != 3;
    const int selected = settings_.selectedColour();
    for (int n = 0; n < int(std::size(light::kBasicColors)); ++n) {
        const QString name = l(light::kBasicColors[n]);
        s->setEnabled(name, colours);
        // The stored colour is untouched by the dimming, so switching back to an effect with
        // colours shows the palette as it was.
        s->setTint(name, swatchColour(settings_.paletteColour(n), colours), 255, vx::skin::Repaint::Later);
        s->setChecked(name, n == selected);
    }
    const uint32_t colour = settings_.paletteColour(selected);
    s->setEnabled(l(light::kColorPreview), colours);
    s->setTint(l(light::kColorPreview), swatchColour(colour, colours), 255, vx::skin::Repaint::Later);
    s->setEnabled(l(light::kColorPreviewCaption), colours);
    for (int c = 0; c < 3; ++c) {
        s->setEnabled(l(kComponentSliders[c]), colours);
        s->setEnabled(l(kComponentCaptions[c]), colours);
        s->setSliderPosition(l(kComponentSliders[c]), componentOf(colour, c));
    }
    // Keeps onPickerEdit from taking these three texts for typing while they are being written.
    writingPickerEdits_ = true;
    vx::skin::CenterEdit* edits[3] = {picker_.red, picker_.green, picker_.blue};
    for (int c = 0; c < 3; ++c)
        if (edits[c]) edits[c]->setText(QString::number(componentOf(colour, c)));
    writingPickerEdits_ = false;
    if (updatePicker && picker_.panel) picker_.panel->setFullColor(colour);
    // Comes after the last of the tints, which were set with Repaint::Later.
    s->flush(false);

    // The picker lies over the page only while the page is in front.
    if (!backlightInFront() || !picker_.complete()) return;
    if (colours) {
        // A control that is already visible is not laid over the page again, since this method
        // also runs for each colour change while the user works in the picker.
        if (!picker_.panel->isVisible())
            services_.overlayControlOnSkinColour(s, l(light::kColorSelectPanel), picker_.panel, 1, 1);
        if (!picker_.trackBar->isVisible())
            services_.overlayControlOnSkinColour(s, l(light::kColorSelectPanel1), picker_.trackBar, 1, 1);
        const char* places[3] = {light::kColorPreviewEditR, light::kColorPreviewEditG, light::kColorPreviewEditB};
        for (int c = 0; c < 3; ++c)
            if (!edits[c]->isVisible()) services_.overlayControl(s, l(places[c]), edits[c]);
    } else {
        picker_.panel->hide();
        picker_.trackBar->hide();
        for (auto* edit : edits) edit->hide();
    }
}

void MousePages::refreshAssignment() {
    for (int i = 0; i < int(std::size(assign::kButtons)); ++i) refreshButtonCaption(i);
}

void MousePages::refreshButtonCaption(int index) {
    Skin* s = skin(kAssignment);
    if (!s) return;
    // The index serves as both the element's place in kButtons and the mouse's button number, and
    // it is not checked here; callers pass a loop index or the button found by name.
    if (SkinButton* b = s->findButton(l(assign::kButtons[index])))
        b->layoutCaption(services_.actionCaption(mouse_, index));
}

bool MousePages::backlightInFront() const {
    // Both tests are needed: the mouse remembers its page while another device is shown, and the
    // picker must not appear over that device's page.
    return mouse_.currentPage == kBacklight && services_.isShownDevice(mouse_);
}

void MousePages::layoutPage(int page) {
    if (page == kPerformance) {
        if (Skin* s = skin(kPerformance)) {
            // The edits are separate widgets, so each has to be put over its place in the skin
            // when the page is laid out; their values follow right after.
            for (int st = 0; st < 3; ++st)
                if (dpiEdits_[size_t(st)]) services_.overlayControl(s, l(kDpiEditPlaces[st]), dpiEdits_[size_t(st)]);
        }
        refreshDpiDisplay();
    } else if (page == kBacklight) {
        refreshBacklight(true);
    }
}

// ---- handlers -------------------------------------------------------------------------------

void MousePages::onClick(int page, SkinButton* button) {
    if (!button) return;
    const QString& name = button->name;
    switch (page) {
    case kPerformance:
        onPerformanceClick(name, button);
        break;
    case kBacklight:
        onBacklightClick(name, button);
        break;
    case kAssignment:
        onAssignmentClick(name);
        break;
    default:
        break;
    }
}

void MousePages::onPerformanceClick(const QString& name, SkinButton* b) {
    // The desktop's settings of the profile: stored in it, nothing is sent.
    if (name == l(perf::kClickTrackBar)) {
        const int p = b->sliderPos;
        // The reverse of the conversion in refreshPerformance: position 5 stores 200 + 350 = 550
        // ms, and the ends store exactly 200 and 900.
        settings_.setDoubleClickMs(p <= 0 ? 200 : (p >= 10 ? 900 : 200 + 70 * p));
    } else if (name == l(perf::kCursorSpeedTrackBar)) {
        const int v = b->sliderPos;
        // Position 3 stores 16 and -4 stores 2. Position -5 would come out as 0, below the lowest
        // speed, so it stores 1.
        settings_.setPointerSpeed(v < -4 ? 1 : (v >= 5 ? 20 : 2 * v + 10));
    } else if (name == l(perf::kCursorAcceleration)) {
        settings_.setEnhancedPrecision(b->checked);
    }
}

void MousePages::onBacklightClick(const QString& name, SkinButton* b) {
    Skin* s = skin(kBacklight);
    if (!s) return;
    for (int n = 0; n < int(std::size(light::kBasicColors)); ++n) {
        if (name != l(light::kBasicColors[n])) continue;
        // The new selection also changes the colour shown in the preview, the sliders and the
        // edits, hence the full refresh, picker included.
        settings_.selectPaletteColour(n);
        refreshBacklight(true);
        return;
    }
    for (int c = 0; c < 3; ++c) {
        if (name != l(kComponentSliders[c])) continue;
        setComponent(c, b->sliderPos);
        return;
    }
    if (name == l(light::kBacklightEffect)) {
        if (!effectMenu_) return;
        services_.popupUnder(effectMenu_, s, name, [this](int n) {
            // The number is the id given to the menu item in createControls; one outside the
            // effect names changes nothing.
            if (n < 0 || n >= int(std::size(kEffectRows))) return;
            settings_.setEffect(n);
            // Another effect can switch the sliders, the swatches and the picker on or off, but it
            // leaves the selected colour alone.
            refreshBacklight(false);
        });
    } else if (name == l(light::kLightBrightTrackBar)) {
        settings_.setBrightness(b->sliderPos);
    } else if (name == l(light::kLightSpeedTrackBar)) {
        settings_.setSpeed(b->sliderPos);
    }
}

// Replaces one byte of the selected colour and keeps the other two. The colour is stored before
// the refresh because refreshBacklight reads it back from the settings.
void MousePages::setComponent(int component, int value) {
    const uint32_t colour = withComponent(settings_.paletteColour(settings_.selectedColour()), component, value);
    if (picker_.panel) picker_.panel->setFullColor(colour);
    settings_.setSelectedColour(colour);
    refreshBacklight(false);
}

void MousePages::onPickerColour(QWidget* control, quint32 colour) {
    // Drops the top byte so that the comparison below works on the same 0x00BBGGRR form the
    // palette uses.
    colour &= 0x00FFFFFFu;
    // A report of the colour already selected ends here, so it causes no further store, preview or
    // timer start.
    if (colour == settings_.paletteColour(settings_.selectedColour())) return;
    // Stored and previewed now; another preview follows 200 ms after the
    // last change, so the mouse ends on the colour the user stopped at.
    settings_.setSelectedColour(colour);
    refreshBacklight(false);
    if (control) control->update();
    mouse_.restartPreviewTimer();
}

void MousePages::onPickerEdit(QLineEdit* edit) {
    if (writingPickerEdits_ || !edit) return;
    // Stays -1 for an edit that is not one of the picker's three, and such an edit is ignored.
    int component = -1;
    if (edit == picker_.red) component = 0;
    else if (edit == picker_.green) component = 1;
    else if (edit == picker_.blue) component = 2;
    if (component < 0) return;
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    // An emptied field is no number, so the stored colour stays until a digit is typed.
    if (!ok) return;
    // A typed component changes the colour as its slider does.
    if (Skin* s = skin(kBacklight)) s->setSliderPosition(l(kComponentSliders[component]), value);
    if (value == componentOf(settings_.paletteColour(settings_.selectedColour()), component)) return;
    // A component above 255 is clamped on the way, and the refresh writes the result back: typing
    // 300 leaves 255 in the field.
    setComponent(component, value);
}

void MousePages::onDpiEdited(QLineEdit* edit) {
    if (writingDpiEdits_ || !edit) return;
    // Marked before the text is checked, so that an empty or half typed entry is also kept by
    // refreshDpiDisplay.
    for (int st = 0; st < 3; ++st)
        if (dpiEdits_[size_t(st)] == edit) dpiTyped_[size_t(st)] = true;
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    if (!ok) return;
    if (value > vx::devices::kMouseMaxDpi) {
        // Replacing the text reports the change again, with 5000.
        edit->setText(QString::number(vx::devices::kMouseMaxDpi));
        // The repeated report deals with the 5000; going on here would work with the larger value
        // read before.
        return;
    }
    // A whole value goes into the profile and to the mouse at once; a value
    // still being typed (below 200) waits for the commit at Apply.
    if (value < vx::devices::kMouseMinDpi) return;
    // The field is not rewritten with the stored DPI: 1234 is stored as 1200 but stays as typed
    // until the commit, so the cursor is not disturbed in the middle of a number.
    for (int st = 0; st < 3; ++st)
        if (dpiEdits_[size_t(st)] == edit) settings_.setStageDpi(st, value);
}

void MousePages::onAssignmentClick(const QString& name) {
    int n = -1;
    for (int i = 0; i < int(std::size(assign::kButtons)); ++i)
        if (name == l(assign::kButtons[i])) n = i;
    if (n < 0) return;
    // At least one layer A button must keep the left click: the last one
    // cannot be given another function.
    bool anotherClicks = false;
    // Looks for a left click on the buttons other than the clicked one. With it on buttons 0 and
    // 3, either may be changed; with it on button 0 alone, a click on 0 is refused while button 3
    // can still be changed.
    for (int j = 0; j < vx::devices::kMouseButtons; ++j) {
        if (j == n) continue;
        const vx::devices::ActionRecord* r = mouse_.buttonAction(j);
        if (r && r->descriptor.actionId == uint8_t(vx::devices::ActionId::MouseBtnLeft)) anotherClicks = true;
    }
    if (!anotherClicks) {
        services_.showHint(services_.text(kRowAtLeastOneClick));
        return;
    }
    // The caption is rewritten when the chooser reports a change; if it reports none, the old one
    // still holds.
    if (services_.chooseButtonFunction(mouse_, n, skin(kAssignment), name)) refreshButtonCaption(n);
}

}  // namespace vx::pages
