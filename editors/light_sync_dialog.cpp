/*
 * Runs a modal editor on a private copy of a lighting record and shows the copy on the devices
 * through host callbacks while the user works. edit() takes the copy, loads the skin, fills the
 * controls and blocks in exec(); until it returns, skin clicks, menu picks and widget signals
 * change the state, redraw it and preview it. The colour being edited and the nine slots live
 * beside the copy as plain numbers: preview() writes the colour into it, while the slots go back
 * only on acceptance. The skin exists from loadSkin() to the end of edit(), so the handlers test
 * open_ before they touch it.
 */
#include "editors/light_sync_dialog.h"

#include "platform/widgets/colour_field.h"
#include "platform/widgets/colour_slider.h"
#include "shell/lang/languages.h"
#include "skin/center_edit.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "skin/skin_image.h"
#include "skin/skinned_menu.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScreen>

#include <algorithm>

namespace vx::editors {

using vx::devices::LightSyncRecord;
using vx::devices::SyncEffectOptions;
using vx::skin::Colour;
using vx::skin::rgb;
using vx::skin::Skin;
using vx::skin::SkinButton;
namespace names = vx::skin::names::synchronize;

namespace {

constexpr int kPauseMs = 100;
// Rows of the language table, each handed to vx::lang::text() when setCaptions() runs.
constexpr int kRowTitle = 182;
constexpr int kRowOk = 83;
constexpr int kRowCancel = 82;
constexpr int kRowEffect = 110;
constexpr int kRowSpeed = 114;
constexpr int kRowSlow = 98;
constexpr int kRowFast = 99;
constexpr int kRowBrightness = 111;
constexpr int kRowDim = 112;
constexpr int kRowBright = 113;
constexpr int kRowPreview = 115;
constexpr int kRowBasicColour = 109;

constexpr Colour kWhite = rgb(255, 255, 255);
constexpr Colour kGrey = rgb(128, 128, 128);
constexpr int kRadioGroup = 1;
// Edits lie this far inside the field drawn for them.
constexpr int kFieldInset = 3;

// The index in these three arrays is the channel number and also the byte number in a colour, so
// all three must keep the order red, green, blue.
const char* const kChannelSliders[3] = {names::kRed, names::kGreen, names::kBlue};
const char* const kChannelCaptions[3] = {names::kRedCaption, names::kGreenCaption, names::kBlueCaption};
const char* const kChannelEdits[3] = {names::kRedEdit, names::kGreenEdit, names::kBlueEdit};

QString l(const char* s) { return QString::fromLatin1(s); }

// Colours hold red in the lowest byte: 0x0080FF gives 255 for channel 0, 128 for channel 1 and 0
// for channel 2.
int channelOf(uint32_t colour, int channel) { return int((colour >> (8 * channel)) & 0xFF); }
// Clears the channel's byte, then puts the new one in: 0x0080FF with channel 2 set to 16 becomes
// 0x1080FF. The value is cut to 8 bits, so callers clamp first; 256 would wrap to 0.
uint32_t withChannel(uint32_t colour, int channel, int value) {
    const int shift = 8 * channel;
    return (colour & ~(0xFFu << shift)) | (uint32_t(value & 0xFF) << shift);
}

// An edit's number: -1 when it holds none.
int editValue(const QLineEdit* e) {
    // toInt() also fails on an empty text, which keeps "nothing typed" apart from a typed 0.
    bool ok = false;
    const int v = e->text().toInt(&ok);
    return ok ? v : -1;
}

}  // namespace

// Builds what outlives a single run: menu, picker, edits and timer. The skin and the captions are
// left to edit(), so the same dialog can be run again.
LightSyncDialog::LightSyncDialog(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("LightSyncDialog"));
    setModal(true);
    image_ = new vx::skin::SkinImage(this);
    image_->move(0, 0);

    effectMenu_ = new QMenu(this);
    for (int e = 0; e < vx::devices::kLightSyncEffects; ++e) {
        // The text stays empty until setCaptions() fills it. The actions are added in effect
        // order, and setCaptions() relies on that.
        QAction* a = effectMenu_->addAction(QString());
        a->setData(e);
        connect(a, &QAction::triggered, this, [this, e] { chooseEffect(e); });
    }

    // The colour field: hue across, saturation down, value on its slider.
    field_ = new vx::widgets::ColourField(this);
    field_->setAxisConfig(vx::widgets::AxisConfig::ZXY);
    field_->setCrossColor(kWhite);
    fieldSlider_ = new vx::widgets::ColourSlider(this);
    field_->setTrackBar(fieldSlider_);
    fieldSlider_->setArrowColor(kWhite);
    fieldSlider_->setArrowWidth(5);
    fieldSlider_->setArrowPosition(1);
    // Both widgets report to fieldMoved(), which drops a colour equal to the current one, so a
    // change reported by both is handled once.
    connect(field_, &vx::widgets::ColourField::colorChanged, this, [this](quint32 c) { fieldMoved(c); });
    connect(fieldSlider_, &vx::widgets::ColourSlider::colorChanged, this, [this](quint32 c) { fieldMoved(c); });

    const QString editStyle = QStringLiteral(
        "QLineEdit { background: #15171c; color: #ffffff; border: none; selection-background-color: #3be060; }"
        "QLineEdit:disabled { color: #4b4b4b; }");
    // The validator lets digits through but not a range, so 999 can be typed; channelEdited()
    // brings it down to 255. textEdited is used because it fires for the user's typing and not for
    // setText().
    for (int ch = 0; ch < 3; ++ch) {
        auto* e = new vx::skin::CenterEdit(this);
        e->setMaxLength(3);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), e));
        e->setContextMenuPolicy(Qt::NoContextMenu);
        e->setStyleSheet(editStyle);
        connect(e, &QLineEdit::textEdited, this, [this, ch] { channelEdited(ch); });
        edits_[size_t(ch)] = e;
    }
    hexEdit_ = new vx::skin::CenterEdit(this);
    hexEdit_->setMaxLength(6);
    hexEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,6}")), hexEdit_));
    hexEdit_->setContextMenuPolicy(Qt::NoContextMenu);
    hexEdit_->setStyleSheet(editStyle);
    connect(hexEdit_, &QLineEdit::textEdited, this, [this] { hexEdited(); });

    // Without a skin there is no place for these yet; placeColourControls() positions and shows
    // them.
    for (QWidget* w : {static_cast<QWidget*>(field_), static_cast<QWidget*>(fieldSlider_),
                       static_cast<QWidget*>(hexEdit_), static_cast<QWidget*>(edits_[0]),
                       static_cast<QWidget*>(edits_[1]), static_cast<QWidget*>(edits_[2])})
        w->hide();

    // Each start() on a running timer begins the interval anew, so it fires once, 100 ms after the
    // last change rather than after the first.
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setInterval(kPauseMs);
    connect(&pauseTimer_, &QTimer::timeout, this, [this] { pauseTimerFired(); });
}

// Defined here because the header only forward-declares Skin, and unique_ptr needs the complete
// type to delete it. The skin also goes before the base class deletes image_, on which it was
// created.
LightSyncDialog::~LightSyncDialog() { skin_.reset(); }

// QDialog sends Escape and the closing of the window here, so both end exec() with the same result
// as Cancel.
void LightSyncDialog::reject() { done(QDialog::Rejected); }

// ---- opening and closing ---------------------------------------------------------------

bool LightSyncDialog::edit(LightSyncRecord& record) {
    // A nested call while the editor runs would overwrite the working copy, so it is refused and
    // its record stays untouched.
    if (open_) return false;
    working_ = record;
    currentColour_ = working_.colour.colorRef();
    for (int i = 0; i < 9; ++i) userColours_[size_t(i)] = vx::devices::slotValue(working_.palette[i]);
    tickedSlot_ = -1;
    previews_ = delayedPreviews_ = 0;
    // Must come before open_ is set and the host is told: on failure there is then no opening to
    // undo.
    if (!loadSkin()) return false;

    open_ = true;
    if (host.openChanged) host.openChanged(true);
    // With no window to be placed over, or a hidden one, the primary screen's available area is
    // used.
    QRect over = placeOver_ && placeOver_->isVisible() ? placeOver_->frameGeometry() : QRect();
    if (over.isEmpty()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) over = s->availableGeometry();
    }
    resize(image_->size());
    // QRect::right() is the last column inside, hence the + 1: a window at 100 that is 800 wide
    // has right() 899 and is passed as 900.
    skin_->placeWindow(over.left(), over.top(), over.right() + 1, over.bottom() + 1, true, kWhite);

    setCaptions();
    // The sliders get their ranges before showRecord() sets positions on them. The channel sliders
    // start at 0 and take the real colour there.
    skin_->setupSlider(l(names::kLightSpeedTrackBar), 0, vx::devices::kLightSyncLevelMax, working_.speed);
    skin_->setupSlider(l(names::kLightBrightTrackBar), 0, vx::devices::kLightSyncLevelMax, working_.brightness);
    for (const char* s : kChannelSliders) skin_->setupSlider(l(s), 0, 255, 0);
    // The two modes exclude each other and share a group; the device icons get -1 instead, since
    // several kinds can take part together.
    skin_->setCheckButton(QStringList{l(names::kLedRgbMode), l(names::kLedSingleMode)}, kRadioGroup, false);
    for (const char* icon : names::kDeviceIcons) skin_->setCheckButton(l(icon), -1, false);
    for (const char* slot : names::kUserColours)
        if (SkinButton* b = skin_->findButton(l(slot))) b->kind = vx::skin::ButtonKind::Swatch;
    if (SkinButton* b = skin_->findButton(l(names::kCurrentColor))) b->kind = vx::skin::ButtonKind::Swatch;
    // Enabled before showRecord(), which disables it again when the effect takes no colour.
    skin_->setEnabled(l(names::kAppendToUser), true);
    placeColourControls();

    // Without the callback no kind counts as present, and every device button is shown disabled.
    showDeviceKinds(host.presentKinds ? host.presentKinds() : 0);
    showRecord(true);
    skin_->redrawAll();

    // The first preview goes to every device and is counted, so previewCount() is already 1 when
    // the hook below runs.
    preview({.deferPreview = true}, -1);
    if (host.stampAndRestart) host.stampAndRestart();
    if (onShown) {
        // exec() blocks, so the hook is queued and runs from its event loop. It is copied because
        // onShown may be replaced before then.
        auto hook = onShown;
        QTimer::singleShot(0, this, [this, hook] { hook(*this); });
    }
    const int result = exec();

    // Dropping a waiting pause loses nothing: the handlers store the colour at once and delay only
    // its preview.
    pauseTimer_.stop();
    open_ = false;
    for (QWidget* w : {static_cast<QWidget*>(field_), static_cast<QWidget*>(fieldSlider_),
                       static_cast<QWidget*>(hexEdit_), static_cast<QWidget*>(edits_[0]),
                       static_cast<QWidget*>(edits_[1]), static_cast<QWidget*>(edits_[2])}) {
        // The widgets outlive this run, so a state left by an effect without colour is undone
        // here.
        w->setEnabled(true);
        w->hide();
    }
    skin_.reset();
    const bool accepted = result == QDialog::Accepted;
    if (accepted) {
        // Taken from currentColour_ again, because working_.colour is only as fresh as the last
        // preview and the pause may have been cut short.
        working_.colour = vx::devices::colourOfValue(currentColour_ & 0xFFFFFF);
        for (int i = 0; i < 9; ++i) working_.palette[i] = vx::devices::colourOfValue(userColours_[size_t(i)]);
        record = working_;
    } else if (host.applyLightSync) {
        // Every device leaves the common effect and shows its own lighting.
        host.applyLightSync(nullptr, {}, -1);
    }
    // Told last, so that the host finds the record written, or the previews withdrawn, when it
    // hears of the closing.
    if (host.openChanged) host.openChanged(false);
    return accepted;
}

// The old skin is destroyed before the new one is made, as both would work on the same image_. A
// null result makes edit() give up.
bool LightSyncDialog::loadSkin() {
    skin_.reset();
    skin_ = Skin::create(skinsFolder_, l(names::kFile), this, image_,
                         [this](Skin* s, SkinButton* b) { onClick(s, b); });
    return skin_ != nullptr;
}

void LightSyncDialog::finish(int result) { done(result); }

void LightSyncDialog::setCaptions() {
    using Settings = Skin::TextSettings;
    const Settings title{0, true, false, true, {}};
    const Settings label{-1, true, false, false, {}};
    const Settings centred{0, true, false, false, {}};
    const Settings button{0, false, false, false, {}};
    Skin& s = *skin_;
    s.setText(l(names::kCaptionTitle), vx::lang::text(kRowTitle), title, 16, rgb(0, 0, 0), vx::skin::kBold);
    for (auto [name, row] : {std::pair{names::kOk, kRowOk}, std::pair{names::kCancel, kRowCancel}})
        s.setTextColors4(l(name), vx::lang::text(row), button, 10, kGrey, rgb(192, 192, 192), rgb(0, 0, 0),
                         rgb(75, 75, 75), vx::skin::kBold);
    for (auto [name, row] : {std::pair{names::kLightEffectCaption, kRowEffect},
                             std::pair{names::kLightSpeedCaption, kRowSpeed},
                             std::pair{names::kLightBrightCaption, kRowBrightness},
                             std::pair{names::kCaptionCurrentColor, kRowPreview},
                             std::pair{names::kCaptionUserDef, kRowBasicColour}})
        s.setText(l(name), vx::lang::text(row), label, 12, kWhite, 0);
    for (auto [name, row] : {std::pair{names::kLightSpeedSlowCaption, kRowSlow},
                             std::pair{names::kLightSpeedFastCaption, kRowFast},
                             std::pair{names::kLightBrightOffCaption, kRowDim},
                             std::pair{names::kLightBrightBrightCaption, kRowBright}})
        s.setText(l(name), vx::lang::text(row), centred, 10, kGrey, 0);
    for (auto [name, text] : {std::pair{names::kColorPreviewRCaption, "R:"},
                              std::pair{names::kColorPreviewGCaption, "G:"},
                              std::pair{names::kColorPreviewBCaption, "B:"}})
        s.setText(l(name), l(text), centred, 10, kWhite, vx::skin::kBold);
    // Action e belongs to effect e, so the index picks the row. Setting the texts at each opening
    // picks up a language changed since the last one.
    QList<QAction*> actions = effectMenu_->actions();
    for (int e = 0; e < actions.size(); ++e)
        actions[e]->setText(vx::lang::text(vx::devices::kLightSyncEffectRows[e]));
}

void LightSyncDialog::placeColourControls() {
    // Lays a widget over the skin element named by key. An element 40 wide at 100 with inset 3
    // gives a widget 34 wide at 103. If the skin has no such element the widget is hidden and the
    // others still work. raise() matters because image_ covers the whole dialog.
    auto place = [this](QWidget* w, const char* key, int inset) {
        SkinButton* b = skin_->findButton(l(key));
        if (!b) {
            w->hide();
            return;
        }
        const vx::skin::SkinRect r = b->fileRect;
        w->setGeometry(r.left + inset, r.top + inset, r.width() - 2 * inset, r.height() - 2 * inset);
        w->show();
        w->raise();
    };
    place(field_, names::kColorSelect, kFieldInset);
    // The bar's shape in the skin decides the direction: taller than wide is vertical, anything
    // else, a square included, horizontal.
    if (SkinButton* bar = skin_->findButton(l(names::kColorSelectBar)))
        fieldSlider_->setOrientation(bar->fileRect.height() > bar->fileRect.width() ? Qt::Vertical : Qt::Horizontal);
    place(fieldSlider_, names::kColorSelectBar, kFieldInset);
    for (int ch = 0; ch < 3; ++ch) place(edits_[size_t(ch)], kChannelEdits[ch], kFieldInset);
    place(hexEdit_, names::kRgbEdit, kFieldInset);
    // The field's margin takes the colour of the sheet around it.
    if (SkinButton* b = skin_->findButton(l(names::kColorSelect))) {
        const QImage& sheet = skin_->normalSheet();
        const QPoint p(b->fileRect.left + 1, b->fileRect.top + 1);
        // The point comes from the skin's layout and could lie outside the image, where
        // pixelColor() has no valid result; the widgets then keep their colours.
        if (sheet.valid(p)) {
            const Colour c = vx::skin::fromQColor(sheet.pixelColor(p));
            field_->setColor(c);
            fieldSlider_->setColor(c);
        }
    }
}

// ---- showing the record -----------------------------------------------------------------

void LightSyncDialog::showDeviceKinds(int present) {
    present_ = present;
    const uint32_t mask = working_.kindMask.get();
    for (int k = 0; k < vx::devices::kLightSyncKinds; ++k) {
        const QString name = l(names::kDeviceIcons[k]);
        const bool here = (present >> k) & 1;
        skin_->setEnabled(name, here);
        skin_->setChecked(name, here && ((mask >> k) & 1));
    }
}

// Brings the controls in line with working_ without sending a preview, so callers change the
// record first, then call this, then preview().
void LightSyncDialog::showRecord(bool moveField) {
    Skin& s = *skin_;
    s.setSliderPosition(l(names::kLightBrightTrackBar), working_.brightness);
    s.setSliderPosition(l(names::kLightSpeedTrackBar), working_.speed);
    // The number comes from the caller's record and may lie beyond the table; it then shows as an
    // empty text instead of reading past the end.
    const QString effect = working_.effect < vx::devices::kLightSyncEffects
                               ? vx::lang::text(vx::devices::kLightSyncEffectRows[working_.effect])
                               : QString();
    // The effect's name stands clear of the edge and of the chevron.
    vx::skin::SkinRect textRect;
    // For an element from 0 to 200 the text runs from 12 to 174. Without the element the rectangle
    // keeps its default.
    if (const SkinButton* b = s.findButton(l(names::kLightEffectSelect)))
        textRect = {b->fileRect.left + 12, b->fileRect.top, b->fileRect.right - 26, b->fileRect.bottom};
    s.setTextColors4(l(names::kLightEffectSelect), effect, Skin::TextSettings{-1, false, false, false, textRect}, 12,
                     kWhite, kWhite, rgb(59, 224, 96), rgb(75, 75, 75), 0);
    s.setEnabled(l(names::kLightSpeedTrackBar), vx::devices::lightSyncSpeedEnabled(working_));
    // Any option other than single colour is shown as multicolour. Only the chosen button is
    // checked here; clearing the other is left to their group.
    const bool multi = working_.option != vx::devices::kOptionSingleColour;
    s.setChecked(l(multi ? names::kLedRgbMode : names::kLedSingleMode), true);
    enableColourControls();
    showColour(moveField);
}

// Whether colour applies depends on the record, so this must run after each change of effect or
// mode; showRecord() sees to that.
void LightSyncDialog::enableColourControls() {
    const bool on = vx::devices::lightSyncColourEnabled(working_);
    for (QWidget* w : {static_cast<QWidget*>(field_), static_cast<QWidget*>(fieldSlider_),
                       static_cast<QWidget*>(hexEdit_), static_cast<QWidget*>(edits_[0]),
                       static_cast<QWidget*>(edits_[1]), static_cast<QWidget*>(edits_[2])})
        w->setEnabled(on);
    Skin& s = *skin_;
    for (const char* name : kChannelSliders) s.setEnabled(l(name), on);
    for (const char* name : names::kUserColours) s.setEnabled(l(name), on);
    // Only the switching off happens here. slotPressed() and the next opening switch the button on
    // again.
    if (!on) s.setEnabled(l(names::kAppendToUser), false);
}

// Writes currentColour_ and the slots to every colour control. guard_ is a plain flag, cleared at
// the end whatever it was before, so a caller must not rely on its own guard lasting across this
// call.
void LightSyncDialog::showColour(bool moveField) {
    Skin& s = *skin_;
    const bool on = vx::devices::lightSyncColourEnabled(working_);
    guard_ = true;
    for (int ch = 0; ch < 3; ++ch) {
        const int v = channelOf(currentColour_, ch);
        s.setSliderPosition(l(kChannelSliders[ch]), v);
        s.setText(l(kChannelCaptions[ch]), QString::number(v), Skin::TextSettings{0, true, false, false, {}}, 10,
                  kWhite, 0);
        // The edit the user types into keeps its text while it stands for
        // the value (an empty one for 0), so that typing is not disturbed.
        vx::skin::CenterEdit* e = edits_[size_t(ch)];
        // With the focus the numbers are compared, so a typed "007" stays for 7; without it the
        // texts are compared and it becomes "7".
        const bool same = e->hasFocus() ? std::max(editValue(e), 0) == v : e->text() == QString::number(v);
        if (!same) e->setText(QString::number(v));
    }
    const int r = channelOf(currentColour_, 0), g = channelOf(currentColour_, 1), b = channelOf(currentColour_, 2);
    // The text puts red first, the reverse of the stored byte order: 0x0080FF has red 255, green
    // 128 and blue 0 and reads FF8000.
    const QString hex = QString::asprintf("%06X", r * 65536 + g * 256 + b);
    // Ignoring case keeps lower-case digits as the user typed them.
    if (hexEdit_->text().compare(hex, Qt::CaseInsensitive) != 0) hexEdit_->setText(hex);
    if (SkinButton* swatch = s.findButton(l(names::kCurrentColor))) {
        swatch->swatchColor = on ? Colour(currentColour_ & 0xFFFFFF) : vx::skin::kNoColour;
        s.redraw(swatch);
    }
    for (int i = 0; i < 9; ++i) {
        SkinButton* slot = s.findButton(l(names::kUserColours[i]));
        if (!slot) continue;
        const uint32_t v = userColours_[size_t(i)];
        slot->swatchColor = on && v != vx::devices::kEmptyColourSlot ? Colour(v & 0xFFFFFF) : vx::skin::kNoColour;
        slot->checked = i == tickedSlot_;
        s.redraw(slot);
    }
    // False when the change came from the field itself, which would otherwise be moved under the
    // user's hand. It stays inside the guard so that the colour signal it may raise is not taken
    // for a user's change.
    if (moveField) field_->setFullColor(currentColour_ & 0xFFFFFF);
    guard_ = false;
}

// ---- previews ----------------------------------------------------------------------------

void LightSyncDialog::preview(SyncEffectOptions options, int kindBit) {
    working_.colour = vx::devices::colourOfValue(currentColour_ & 0xFFFFFF);
    ++previews_;
    if (host.applyLightSync) host.applyLightSync(&working_, options, kindBit);
}

void LightSyncDialog::previewColour() { preview(); }

// Reads the colour back from the three edits, which showColour() has kept in step with the
// sliders, the field and the hexadecimal text.
void LightSyncDialog::pauseTimerFired() {
    pauseTimer_.stop();
    if (!open_) return;
    currentColour_ = colourFromEdits();
    ++delayedPreviews_;
    previewColour();
}

// An empty edit gives -1, which the clamp turns into 0, so the result is a full colour even while
// a number is being retyped.
uint32_t LightSyncDialog::colourFromEdits() const {
    uint32_t c = 0;
    for (int ch = 0; ch < 3; ++ch) c = withChannel(c, ch, std::clamp(editValue(edits_[size_t(ch)]), 0, 255));
    return c;
}

// Keeping to 24 bits lets fieldMoved() compare its masked colour directly with this one.
void LightSyncDialog::setCurrentColour(uint32_t colour) { currentColour_ = colour & 0xFFFFFF; }

// ---- the user's changes ------------------------------------------------------------------

void LightSyncDialog::onClick(Skin*, SkinButton* button) {
    if (!button || !open_) return;
    const QString& n = button->name;
    auto is = [&n](const char* name) { return n == QLatin1String(name); };
    if (is(names::kOk)) {
        finish(QDialog::Accepted);
    } else if (is(names::kCancel) || is(names::kExit)) {
        finish(QDialog::Rejected);
    } else if (is(names::kLightEffectSelect)) {
        // The menu is as wide as the element it drops from.
        vx::skin::setMenuMinimumWidth(button->main.rect.width());
        // popup() returns at once; the choice arrives later through the action's signal in
        // chooseEffect().
        effectMenu_->popup(image_->mapToGlobal(QPoint(button->main.rect.left, button->main.rect.bottom)));
    } else if (is(names::kLightSpeedTrackBar)) {
        working_.speed = uint8_t(button->sliderPos);
        showRecord(false);
        preview();
    } else if (is(names::kLightBrightTrackBar)) {
        working_.brightness = uint8_t(button->sliderPos);
        showRecord(false);
        preview();
    } else if (is(names::kLedRgbMode) || is(names::kLedSingleMode)) {
        // The mode can decide whether colour applies, so showRecord() must follow to enable or
        // disable the controls. The colour is unchanged, so the field is not moved.
        working_.option = is(names::kLedRgbMode) ? vx::devices::kOptionMulticolour : vx::devices::kOptionSingleColour;
        showRecord(false);
        preview();
    } else if (is(names::kAppendToUser)) {
        appendToUser();
    } else {
        for (int k = 0; k < vx::devices::kLightSyncKinds; ++k) {
            if (!is(names::kDeviceIcons[k])) continue;
            uint32_t mask = working_.kindMask.get();
            // For kind 2, checking turns 0b0011 into 0b0111 and unchecking turns it back; the
            // other kinds keep their bits.
            mask = button->checked ? mask | (1u << k) : mask & ~(1u << k);
            working_.kindMask.set(mask);
            // Only the devices of the kind just switched are addressed.
            preview({.deferPreview = true}, k);
            return;
        }
        for (int ch = 0; ch < 3; ++ch) {
            if (!is(kChannelSliders[ch])) continue;
            channelSliderMoved(ch, button->sliderPos);
            return;
        }
        for (int i = 0; i < 9; ++i) {
            if (!is(names::kUserColours[i])) continue;
            // A plain click takes the slot's colour; with Ctrl the current colour is stored in the
            // slot.
            slotPressed(i, QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
            return;
        }
    }
}

void LightSyncDialog::chooseEffect(int effect) {
    if (!open_) return;
    working_.effect = uint8_t(effect);
    showRecord(false);
    preview();
}

// Also the path for a typed channel number. The preview goes out at once, and the restarted pause
// sends one more when the changes stop.
void LightSyncDialog::channelSliderMoved(int channel, int position) {
    if (!vx::devices::lightSyncColourEnabled(working_)) return;
    setCurrentColour(withChannel(currentColour_, channel, std::clamp(position, 0, 255)));
    showColour(true);
    previewColour();
    // The edits changed with it: their pause preview follows as well.
    pauseTimer_.start();
}

// Turns typing into a slider move, so both take one path. A typed 300 is rewritten as 255. An
// emptied edit counts as 0 but stays empty, because showColour() accepts that while it has the
// focus.
void LightSyncDialog::channelEdited(int channel) {
    if (guard_ || !open_) return;
    vx::skin::CenterEdit* e = edits_[size_t(channel)];
    int v = editValue(e);
    if (v >= 0) {
        const int clamped = std::clamp(v, 0, 255);
        if (clamped != v) {
            guard_ = true;
            e->setText(QString::number(clamped));
            guard_ = false;
        }
        v = clamped;
    }
    // The slider is moved first so that it agrees with the colour. A skin without this slider
    // falls through to the lines below, which collect the colour from the edits.
    if (SkinButton* slider = skin_->findButton(l(kChannelSliders[channel]))) {
        slider->setSliderPosition(std::max(v, 0));
        channelSliderMoved(channel, std::max(v, 0));
        return;
    }
    setCurrentColour(colourFromEdits());
    showColour(true);
    previewColour();
    pauseTimer_.start();
}

// Previews only after the pause, unlike the channel edits. The text has red first and the stored
// colour has red lowest, so the number goes through rgb() instead of being stored as parsed.
void LightSyncDialog::hexEdited() {
    if (guard_ || !open_) return;
    const QString t = hexEdit_->text();
    // A shorter text is an unfinished entry: the colour and the other controls wait for the sixth
    // digit.
    if (t.size() != 6) return;
    bool ok = false;
    const uint32_t v = t.toUInt(&ok, 16);
    if (!ok) return;
    setCurrentColour(vx::skin::rgb(int(v >> 16), int(v >> 8), int(v)));
    showColour(true);
    pauseTimer_.start();
}

// Dragging can report many colours, so each one updates the controls at once while the devices
// wait for the pause. An unchanged colour returns early and does not prolong a running pause.
void LightSyncDialog::fieldMoved(uint32_t colour) {
    if (guard_ || !open_ || !vx::devices::lightSyncColourEnabled(working_)) return;
    colour &= 0xFFFFFF;
    if (colour == currentColour_) return;
    currentColour_ = colour;
    showColour(false);
    pauseTimer_.start();
}

// Storing leaves the current colour as it was, so there is nothing new to preview. Either way the
// slot becomes the ticked one, which appendToUser() will overwrite.
void LightSyncDialog::slotPressed(int slot, bool store) {
    if (store) userColours_[size_t(slot)] = currentColour_;
    tickedSlot_ = slot;
    skin_->setEnabled(l(names::kAppendToUser), true);
    const uint32_t v = userColours_[size_t(slot)];
    // An empty slot holds a marker and not a colour, so choosing it gives black.
    setCurrentColour(v == vx::devices::kEmptyColourSlot ? 0 : v);
    showColour(true);
    if (!store) previewColour();
}

// Stores into the ticked slot, or else into the first empty one, which then becomes ticked. A
// second press therefore overwrites the same slot rather than filling the next.
void LightSyncDialog::appendToUser() {
    if (tickedSlot_ < 0) {
        for (int i = 0; i < 9; ++i) {
            if (userColours_[size_t(i)] == vx::devices::kEmptyColourSlot) {
                tickedSlot_ = i;
                break;
            }
        }
    }
    // With nothing ticked and no slot empty there is no target, so the button goes off until
    // slotPressed() names one.
    if (tickedSlot_ >= 0)
        userColours_[size_t(tickedSlot_)] = currentColour_;
    else
        skin_->setEnabled(l(names::kAppendToUser), false);
    showColour(false);
}

// Shows the new set of kinds, then previews to all devices rather than to one kind, since several
// may have changed together.
void LightSyncDialog::deviceKindsChanged(int present) {
    if (!open_ || !skin_) return;
    showDeviceKinds(present);
    preview();
}

bool LightSyncDialog::isControlEnabled(const QString& name) const {
    // These names also belong to skin elements, but the widgets laid over them carry the enabled
    // state, so they are asked first.
    if (name == QLatin1String(names::kColorSelect)) return field_->isEnabled();
    if (name == QLatin1String(names::kColorSelectBar)) return fieldSlider_->isEnabled();
    if (name == QLatin1String(names::kRgbEdit)) return hexEdit_->isEnabled();
    for (int ch = 0; ch < 3; ++ch)
        if (name == QLatin1String(kChannelEdits[ch])) return edits_[size_t(ch)]->isEnabled();
    // Once the editor has closed there is no skin, and its elements count as disabled.
    if (!skin_) return false;
    const SkinButton* b = skin_->findButton(name);
    return b && b->effectivelyEnabled();
}

}  // namespace vx::editors
