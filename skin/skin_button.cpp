/*
 * Turns pointer input into button state and paints that state onto the skin's shared working
 * bitmap. pointerUpdate() runs the press logic for the main area and then for the sub-parts of a
 * spin or slider, and saves the input; clickStep() then consumes the click marks, changes the
 * value and says whether the click is to be reported. The look is made by copying the button's
 * rectangle from the sheet that fits its state, then adding caption, swatch or tint, and linked
 * companion. draw() only marks the touched area as dirty; the skin's flush() must follow, and some
 * operations here call it themselves while others leave it to the caller.
 */
#include "skin/skin_button.h"

#include "skin/image_utils.h"
#include "skin/skin.h"
#include "skin/skin_text.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace vx::skin {

// Rounds to nearest by adding half of 72 before the division: 8 points give (768 + 36) / 72 = 11
// pixels. The sign is dropped, so -8 and 8 mean the same size.
int pointsToPixels(int points) { return (std::abs(points) * 96 + 36) / 72; }

QFont captionFont(const QString& family, const SkinFont& font) {
    QFont f(family);
    // QFont rejects a pixel size of 0 or less, so a font size of 0 becomes 1 pixel.
    f.setPixelSize(std::max(1, pointsToPixels(font.size)));
    f.setBold(font.style & kBold);
    f.setItalic(font.style & kItalic);
    f.setUnderline(font.style & kUnderline);
    f.setStrikeOut(font.style & kStrikeOut);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

namespace {

// Left or right edge of a skewed button at row y: the top end is shifted by
// `skew` pixels relative to the bottom end.
int edgeAt(int edge, int skew, int top, int bottom, int y) {
    if (skew == 0) return edge;
    const int h = bottom - top;
    if (h <= 0) return edge;
    const float q = float(skew) / float(h);
    // The shift is 0 at the bottom and grows towards the top. With edge 100, skew 10, top 0 and
    // bottom 20, row 10 gives int(10 * 0.5 + 0.5) = 5, so the edge is at 105.
    return edge + int(float(bottom - y) * q + 0.5f);
}

// std::clamp is undefined when lo exceeds hi, as with a range whose min is above its max; here the
// low end wins.
int clamp(int v, int lo, int hi) { return lo > hi ? lo : std::clamp(v, lo, hi); }

}  // namespace

// The parts start with the whole rectangle from the skin file, and the setup methods later carve
// out what their kind uses. fileRect keeps the original, while main.rect can shrink when the hit
// area is fitted to the caption.
SkinButton::SkinButton(Skin* skin, const ButtonPosEntry& e, Colour back) : skin_(skin) {
    name = e.name;
    flags = e.flags;
    backColor = back;
    // The default caption colour is the inverse of the background: 0x102030 gives 0xEFDFCF.
    textColor = (back ^ 0xFFFFFFu) & 0xFFFFFFu;
    for (SkinFont& f : fonts) f = SkinFont{8, 0, textColor};
    fileRect = SkinRect{e.left, e.top, e.right, e.bottom};
    main.rect = fileRect;
    numberPart.rect = upPart.rect = downPart.rect = fileRect;
    thumbPart.rect = trackPart.rect = fileRect;
    textRect = SkinRect{e.textLeft, e.textTop, e.textRight, e.textBottom};
    skewLeft = e.skewLeft;
    skewRight = e.skewRight;
    once = e.once;
}

bool SkinButton::isHeld() const { return main.held || (capturedPart && capturedPart->held); }

bool SkinButton::isActive() const {
    return visible && effectivelyEnabled() && (main.hover || main.pressed || main.held || main.clicked);
}

// A skewed main area is tested against the box around both slanted edges, then against the edges
// at this row, left included and right excluded. That branch returns its own answer, so the
// companion area counts only for a button without skew.
bool SkinButton::hitTest(const SkinPart& part, int x, int y) const {
    const SkinRect& r = part.rect;
    if (&part == &main && (skewLeft != 0 || skewRight != 0)) {
        if (x < std::min(r.left, r.left + skewLeft) || x >= std::max(r.right, r.right + skewRight)) return false;
        if (y < r.top || y >= r.bottom) return false;
        const int l = edgeAt(r.left, skewLeft, r.top, r.bottom, y);
        const int rr = edgeAt(r.right, skewRight, r.top, r.bottom, y);
        return l <= x && x < rr;
    }
    if (r.contains(x, y)) return true;
    // When a companion button is set, the point must also lie in that button's current main
    // rectangle, which a caption fit may have made smaller than the linked area.
    if (&part == &main && companionClickable && !companionArea.isEmpty() && companionArea.contains(x, y))
        return !companion || companion->main.rect.contains(x, y);
    return false;
}

// The order of the tests is the priority: hidden, checked, disabled, then pointer state. So a
// checked button that is also disabled shows Down unless checkedKeepsLook is set. Hide and Disable
// fall back to Normal; Down and Over do not, and a null result makes copyFromSheet() leave the
// canvas as it is.
const QImage* SkinButton::sheetFor(const SkinPart& part) const {
    const Skin& s = *skin_;
    auto present = [](const QImage& img) -> const QImage* { return img.isNull() ? nullptr : &img; };
    if (!visible) return present(s.hideSheet()) ? &s.hideSheet() : present(s.normalSheet());
    if (checked && !checkedKeepsLook) return present(s.downSheet());
    if (!effectivelyEnabled()) return present(s.disableSheet()) ? &s.disableSheet() : present(s.normalSheet());
    if (!part.hover) return present(s.normalSheet());
    if (part.pressed) return present(s.downSheet());
    if (kind == ButtonKind::Check && noHoverLook) return present(s.normalSheet());
    return present(s.overSheet());
}

// Unlike in sheetFor(), disabled wins over checked here and checkedKeepsLook plays no part, so a
// disabled checked button can show the Down sheet with the disabled font.
int SkinButton::fontState() const {
    if (!effectivelyEnabled()) return kFontDisabled;
    if (checked) return kFontDown;
    if (!main.hover) return kFontNormal;
    if (main.pressed) return kFontDown;
    return kFontOver;
}

// ---- pointer ----------------------------------------------------------------

void SkinButton::placeThumbAlongTrack(int x, int y) {
    // Centres the thumb on the pointer along the track only and stops it at both ends. With a
    // track from 0 to 200 and a thumb 20 wide, x = 195 asks for 185 and is held at 180.
    SkinRect& t = thumbPart.rect;
    const SkinRect& k = trackPart.rect;
    if (vertical) {
        const int h = t.height();
        t.top = y - h / 2;
        t.top = clamp(t.top, k.top, k.bottom - h);
        t.bottom = t.top + h;
    } else {
        const int w = t.width();
        t.left = x - w / 2;
        t.left = clamp(t.left, k.left, k.right - w);
        t.right = t.left + w;
    }
}

// Runs one event through one part. hover and pressed follow the pointer; held lasts from the press
// until the button is released, even outside the part. An ordinary press sets clicked on release
// inside, and the mark stays until other code clears it. The result is true when the state
// changed, and throughout a thumb drag.
bool SkinButton::updatePart(SkinPart& p, PointerInput input) {
    int x = input.x;
    int y = input.y;
    const bool down = input.leftButtonDown;
    const bool foreground = input.windowInFront;
    const bool isSub = &p != &main;
    // 1. The thumb being dragged.
    if (&p == &thumbPart && capturedPart == &thumbPart && thumbPart.held && visible && effectivelyEnabled()) {
        if (!thumbMode) {
            const SkinRect& k = trackPart.rect;
            marker = QPoint(clamp(x, k.left, k.right - 1), clamp(y, k.top, k.bottom - 1));
        } else {
            placeThumbAlongTrack(x, y);
        }
        int pos = 0;
        // A drag marks a click whenever the pointer maps to a value other than the stored one, so
        // clickStep() can apply it before the button is released.
        if (sliderPositionAt(x, y, pos) && pos != sliderPos) thumbPart.clicked = true;
        if (down && foreground) {
            main.held = true;
            // Replaces the true that step 3 gave main, which is updated before the thumb: during a
            // drag main counts as clicked only if the thumb does.
            main.clicked = thumbPart.clicked;
            return true;
        }
    }
    // 2. Another sub-part holds the pointer.
    if (capturedPart && &p != capturedPart && &p != &main) return false;
    // 3. While the thumb is captured.
    if (capturedPart == &thumbPart && visible) {
        if (down && foreground) {
            main.held = true;
            main.clicked = true;
            return true;
        }
        // The drag is over, or the window is no longer in front. Using the part's own centre makes
        // the hit test below succeed for the thumb, so letting go far off the track still ends the
        // drag as a click.
        x = p.rect.left + p.rect.width() / 2;
        y = p.rect.top + p.rect.height() / 2;
    }
    bool isChanged = false;
    if (foreground && visible && hitTest(p, x, y)) {  // 4.
        if (!p.hover) {
            p.hover = true;
            isChanged = true;
        }
        if (p.pressed) {
            // Only a press that is still held becomes a click. A pointer that comes back with the
            // button down takes the branch below and presses the part again.
            if (!down && p.held) {
                p.held = false;
                p.pressed = false;
                p.clicked = true;
                isChanged = true;
            }
        } else if (down) {
            p.pressed = true;
            p.held = true;
            isChanged = true;
        }
    } else {  // 5.
        if (p.pressed || p.hover) {
            p.pressed = false;
            p.hover = false;
            isChanged = true;
        }
        // held outlives pressed while the button stays down, which keeps a sub-part captured when
        // the pointer slides off it. A release outside then ends it without a click.
        if (!(down && foreground)) p.held = false;
    }
    // Only sub-parts capture. While one does, step 2 shuts out its siblings, so a press that began
    // on the up half of a spin cannot move to the down half.
    if (isSub) {  // 6.
        if (p.held && !capturedPart) capturedPart = &p;
        else if (capturedPart == &p && !p.held) capturedPart = nullptr;
    }
    return isChanged;
}

bool SkinButton::pointerUpdate(const PointerInput& input) {
    // Kept because clickStep() needs the pointer position later to work out the slider value.
    last_ = input;
    bool isChanged = updatePart(main, input);
    if (kind == ButtonKind::Spin) {
        isChanged |= updatePart(numberPart, input);
        isChanged |= updatePart(upPart, input);
        isChanged |= updatePart(downPart, input);
    } else if (kind == ButtonKind::Slider) {
        // The thumb is asked before the track because it lies over it: once it captures a press,
        // step 2 turns the track away.
        const bool thumb = updatePart(thumbPart, input);
        if (thumb) {
            // The track sees the pointer as up and the window as behind.
            updatePart(trackPart, {.x = input.x, .y = input.y});
            isChanged = true;
        } else {
            isChanged |= updatePart(trackPart, input);
        }
    }
    changed = isChanged;
    return isChanged;
}

void SkinButton::clearPointerState() {
    for (SkinPart* p : {&main, &numberPart, &upPart, &downPart, &thumbPart, &trackPart})
        p->pressed = p->hover = p->held = p->clicked = false;
    // A capture left behind after held was cleared would shut the other parts out in step 2 until
    // the captured part's own next update.
    capturedPart = nullptr;
    changed = false;
}

// ---- click step ---------------------------------------------------------------

bool SkinButton::clickStep() {
    // The result says whether the click should be passed on. It is false when nothing came of it,
    // as with a spin already at its limit, and for a level, which only displays.
    switch (kind) {
    case ButtonKind::Check:
        // A negative group means a stand-alone check button, which toggles. In a radio group a
        // click can only switch a button on, so clicking the checked one does nothing and the
        // group keeps its selection.
        if (group < 0) {
            setChecked(!checked);
            return true;
        }
        if (!checked) {
            setChecked(true);
            return true;
        }
        return false;
    case ButtonKind::Spin: {
        // The marks are read and cleared together so that one click is handled once. If several
        // are set, number goes before up, and up before down.
        const bool number = numberPart.clicked, up = upPart.clicked, dn = downPart.clicked;
        numberPart.clicked = upPart.clicked = downPart.clicked = false;
        numberClicked = false;
        if (number) {
            numberClicked = true;
            return true;
        }
        if (up) {
            // Widened to 64 bits because spinValue + 1 would overflow an int at INT_MAX. The
            // present caption is passed along so that a spin with showNumber off keeps its text.
            if (int64_t(spinValue) + 1 <= spinMax) {
                setSpinValue(spinValue + 1, caption);
                return true;
            }
            return false;
        }
        if (dn) {
            if (int64_t(spinValue) - 1 >= spinMin) {
                setSpinValue(spinValue - 1, caption);
                return true;
            }
        }
        return false;
    }
    case ButtonKind::Slider: {
        const bool thumb = thumbPart.clicked, track = trackPart.clicked;
        thumbPart.clicked = trackPart.clicked = false;
        if (!thumb && !track) return false;
        bool notify = false;
        int pos = 0;
        // A click that maps to the current value changes nothing and is not reported.
        if (sliderPositionAt(last_.x, last_.y, pos) && pos != sliderPos) {
            setSliderPosition(pos);
            notify = true;
        }
        // While the thumb is held, setSliderPosition() stores the value but leaves the thumb under
        // the pointer. After the release this call snaps it to the exact place of the stored
        // value.
        if (thumb && !(last_.leftButtonDown && last_.windowInFront)) setSliderPosition(sliderPos);
        return notify;
    }
    case ButtonKind::Level:
        return false;
    default:
        return true;
    }
}

// ---- kind operations -------------------------------------------------------------

void SkinButton::setChecked(bool on) {
    if (checked != on) {
        checked = on;
        draw();
        // The other members of the group are cleared through their fields, not by calling
        // setChecked() on them, so the single flush at the end covers the whole change.
        if (group >= 0 && on) {
            for (const auto& other : skin_->buttons) {
                if (other.get() == this || other->group != group || !other->checked) continue;
                other->checked = false;
                other->draw();
            }
        }
    }
    skin_->flush(false);
}

void SkinButton::setCheckButton(int radioGroup, bool withoutHoverLook) {
    kind = ButtonKind::Check;
    group = radioGroup;
    noHoverLook = withoutHoverLook;
}

bool SkinButton::setVisibleFlag(bool show) {
    // Only the flag changes; nothing is drawn, and the result tells the caller whether there is
    // something to redraw.
    if (visible == show) return false;
    visible = show;
    return true;
}

bool SkinButton::setEnabledFlag(bool enable) {
    // Compared with the effective state, not with the enabled flag itself.
    if (enable == effectivelyEnabled()) return false;
    enabled = enable;
    return true;
}

void SkinButton::setupSpin(int min, int max, int value, bool show, const QString& text) {
    kind = ButtonKind::Spin;
    spinMin = min;
    spinMax = max;
    showNumber = show;
    align = 0;
    numberPart = upPart = downPart = main;
    // A text rectangle as wide as the button leaves no room for the arrows, so 16 pixels are taken
    // from the right. Otherwise the arrows get what lies to the right of the text rectangle.
    if (textRect.left == fileRect.left && textRect.right == fileRect.right) {
        numberPart.rect.right = main.rect.right - 16;
        textRect = numberPart.rect;
    } else {
        numberPart.rect.right = textRect.right;
    }
    upPart.rect.left = downPart.rect.left = numberPart.rect.right;
    // Halves the arrow column, an odd row going to the up half: for rows 0 to 21 the bottom
    // becomes 21 - 10 = 11, which is also where the down half starts.
    upPart.rect.bottom = upPart.rect.bottom - upPart.rect.height() / 2;
    downPart.rect.top = upPart.rect.bottom;
    setSpinValue(value, text);
}

void SkinButton::setSpinValue(int value, const QString& text) {
    if (kind != ButtonKind::Spin) return;
    spinValue = clamp(value, spinMin, spinMax);
    // With showNumber on, text is ignored. Nothing is drawn here.
    caption = showNumber ? QString::number(spinValue) : text;
}

QSize SkinButton::thumbSize() const { return QSize(thumbW_, thumbH_); }

void SkinButton::setupSlider(int min, int max, int position, const SliderOptions& options) {
    const bool flip = options.flip;
    // Read before trackPart is reset below, so the direction comes from the track's present
    // rectangle. A square one counts as horizontal.
    vertical = trackPart.rect.width() < trackPart.rect.height();
    // Selects a pair in the skin's arrows, normal then disabled. A vertical, flipped slider gets
    // 3, so it uses arrows[6] and arrows[7].
    arrowIndex = vertical ? (flip ? 3 : 2) : (flip ? 1 : 0);
    const QImage& arrow = skin_->arrows[arrowIndex * 2];
    thumbW_ = arrow.isNull() ? 0 : arrow.width();
    thumbH_ = arrow.isNull() ? 0 : arrow.height();
    kind = ButtonKind::Slider;
    sliderMin = min;
    sliderMax = max;
    reversed = options.reversed;
    fillRect[0] = options.fill.left;
    fillRect[1] = options.fill.top;
    fillRect[2] = options.fill.right;
    fillRect[3] = options.fill.bottom;
    const SkinRect track = main.rect;
    // A thumb is used only if its bitmap is there and fits the track both ways. If not, its size
    // is zeroed below and the whole track acts as the thumb, with the marker showing the position.
    thumbMode = options.thumbMode && thumbW_ > 0 && thumbH_ > 0 && thumbW_ <= track.width() && thumbH_ <= track.height();
    trackPart = main;
    thumbPart = main;
    thumbPart.rect = SkinRect{};
    if (!thumbMode) {
        thumbPart.rect = track;
        thumbW_ = thumbH_ = 0;
    } else if (vertical) {
        if (thumbW_ <= track.width() && thumbH_ / 2 < track.height())
            thumbPart.rect = SkinRect{track.left, track.top, track.left + thumbW_, track.top + thumbH_};
    } else if (thumbW_ / 2 < track.width() && thumbH_ <= track.height()) {
        thumbPart.rect = SkinRect{track.left, track.top, track.left + thumbW_, track.top + thumbH_};
    }
    marker = QPoint(thumbPart.rect.left, thumbPart.rect.top);
    setSliderPosition(position);
}

void SkinButton::setSliderPosition(int position) {
    if (kind != ButtonKind::Slider) return;
    sliderPos = clamp(position, sliderMin, sliderMax);
    if (thumbPart.held) return;
    const SkinRect& k = trackPart.rect;
    if (!thumbMode) thumbPart.rect = k;
    const bool noSize = thumbMode ? (thumbW_ <= 0 || thumbH_ <= 0) : k.isEmpty();
    // An empty rectangle hides the thumb, since drawSlider() skips it. Leaving here also keeps a
    // zero range out of the division below.
    if (noSize || sliderMin >= sliderMax) {
        thumbPart.rect = SkinRect{};
        return;
    }
    const int r = reversed ? sliderMax + sliderMin - sliderPos : sliderPos;
    const int travel = vertical ? (thumbMode ? k.height() - thumbH_ : k.height())
                                : (thumbMode ? k.width() - thumbW_ : k.width());
    // Scales the range to the distance the thumb can travel. For a track 220 wide, a thumb of 20,
    // range 0 to 100 and position 50, travel is 200, the ratio 2 and the offset 100. A reversed
    // slider mirrors the value first, so 30 is placed like 70.
    const float ratio = float(travel) / float(int64_t(sliderMax) - sliderMin);
    const int offset = int(float(int64_t(r) - sliderMin) * ratio + 0.5f);
    if (!vertical) {
        marker = QPoint(k.left + offset, thumbPart.rect.top);
        if (thumbMode) {
            thumbPart.rect.left = k.left + offset;
            thumbPart.rect.right = thumbPart.rect.left + thumbW_;
            if (thumbPart.rect.height() != thumbH_) {
                thumbPart.rect.top = k.top;
                thumbPart.rect.bottom = k.top + thumbH_;
            }
        }
    } else {
        // Vertical sliders count from the bottom, so the offset is subtracted and the minimum lies
        // at the lower end unless reversed.
        marker = QPoint(k.left, k.bottom - (thumbMode ? thumbH_ : 0) - offset);
        if (thumbMode) {
            thumbPart.rect.left = k.left;
            thumbPart.rect.right = k.left + thumbW_;
            thumbPart.rect.bottom = k.bottom - offset;
            thumbPart.rect.top = thumbPart.rect.bottom - thumbH_;
        }
    }
}

bool SkinButton::sliderPositionAt(int x, int y, int& position) const {
    // The inverse of setSliderPosition(), measured at the thumb's centre, which is why the track
    // loses half a thumb at each end. For a track from 0 to 220, a thumb of 20 and range 0 to 100,
    // x = 110 gives d = 100, ratio 0.5 and position 50. Points beyond the ends give the end
    // values.
    SkinRect k = trackPart.rect;
    if (thumbMode) {
        if (vertical) {
            k.top += thumbH_ / 2;
            k.bottom -= thumbH_ / 2;
        } else {
            k.left += thumbW_ / 2;
            k.right -= thumbW_ / 2;
        }
    }
    // position is left untouched here, so callers must check the result before they use it.
    if (sliderMin >= sliderMax) return false;
    int span = vertical ? k.height() : k.width();
    if (span <= 0) span = 1;
    int d;
    if (vertical) d = k.bottom - clamp(y, k.top, k.bottom);
    else d = clamp(x, k.left, k.right) - k.left;
    const float ratio = float(int64_t(sliderMax) - sliderMin) / float(span);
    const int v = int(float(d) * ratio + 0.5f);
    position = reversed ? sliderMax - v : sliderMin + v;
    return true;
}

void SkinButton::setupLevel(int min, int max, int value, int threshold, const LevelOptions& options) {
    kind = ButtonKind::Level;
    fillFromFar = options.fillFromFar;
    showLevelText = options.showText;
    // drawLevel() compares this with the fill percentage, so it is a percentage and not a value
    // between min and max.
    levelThreshold = threshold;
    setLevelRange(min, max, value);
}

void SkinButton::setLevelRange(int min, int max, int value) {
    levelMin = min;
    levelMax = max;
    // Stored unclamped, because a negative value is what makes levelCaption() show a question
    // mark.
    levelValue = value;
    caption = levelCaption();
}

bool SkinButton::setLevelValue(int value) {
    if (value == levelValue) return false;
    levelValue = value;
    caption = levelCaption();
    return true;
}

QString SkinButton::levelCaption() const {
    if (!showLevelText) return QString();
    if (levelValue < 0) return QStringLiteral("?");
    int64_t span = int64_t(levelMax) - levelMin;
    if (span <= 0) span = 1;
    const int64_t v = clamp(levelValue, levelMin, levelMax);
    // Rounded down: 1 in a range of 0 to 300 shows 0%. The 64-bit product cannot overflow as an
    // int would with large values.
    const int64_t pct = std::clamp<int64_t>((v - levelMin) * 100 / span, 0, 100);
    return QString::number(pct) + u'%';
}

int SkinButton::levelFillPercent() const {
    int64_t span = int64_t(levelMax) - levelMin;
    if (span <= 0) span = 1;
    const int64_t v = clamp(levelValue, levelMin, levelMax) - int64_t(levelMin);
    // Any level above the minimum thus shows some fill: 1 in a range of 0 to 300 gives (100 + 299)
    // / 300 = 1, although the caption says 0%.
    const int64_t pct = v <= 0 ? 0 : (v * 100 + span - 1) / span;  // rounded up
    return int(std::clamp<int64_t>(pct, 0, 100));
}

void SkinButton::setSwatch(bool on) {
    kind = ButtonKind::Swatch;
    recolorWhite = on;
}

void SkinButton::setTinted(int intensity) {
    kind = ButtonKind::Tinted;
    // Stored as given; tintArea() uses 100 for a number outside 0 to 255, so -1 selects that
    // default.
    tintIntensity = intensity;
}

bool SkinButton::setTint(Colour colour, int intensity) {
    // Only the low byte is kept, so -1 becomes 255 here. Masking before the comparison lets a
    // repeated call be recognised as no change.
    const int stored = intensity & 0xFF;
    if (kind == ButtonKind::Tinted && colour == swatchColor && stored == tintIntensity && !rainbow) return false;
    swatchColor = colour;
    rainbow = false;
    tintIntensity = stored;
    draw();
    return true;
}

bool SkinButton::setRainbow(bool on) {
    if (rainbow == on) return false;
    rainbow = on;
    draw();
    return true;
}

void SkinButton::setTextColor(Colour colour) {
    textColor = colour;
    // Both places are set because drawLevel() reads textColor, while other captions take the
    // colour from the font of their state.
    for (SkinFont& f : fonts) f.color = colour;
}

void SkinButton::setHint(const QString& text, const HintOptions& options) {
    if (hint != text) hint = text;
    hintOn = options.shown;
    hintFromCaption = options.captionWhenEmpty && text.isEmpty();
}

bool SkinButton::setButtonImages(const QString& folder, const QString& normal, const QString& over,
                                  const QString& down, const QString& disabled, bool keepOffset) {
    Skin& s = *skin_;
    const QString dis = disabled.isEmpty() ? normal : disabled;
    struct Step {
        const QString& name;
        QImage* sheet;
        int index;
    };
    // The pictures are painted into the skin's own sheets, so later draws of this button copy them
    // like any other artwork. mutableSheet() runs for all four states, even those whose picture
    // name is empty.
    const Step steps[] = {{normal, &s.mutableSheet(Skin::SheetKind::Normal), kFontNormal},
                          {dis, &s.mutableSheet(Skin::SheetKind::Disable), kFontDisabled},
                          {over, &s.mutableSheet(Skin::SheetKind::Over), kFontOver},
                          {down, &s.mutableSheet(Skin::SheetKind::Down), kFontDown}};
    bool any = false;
    for (const Step& st : steps) {
        if (st.name.isEmpty()) continue;
        const QString path = folder + st.name;
        if (path == imageFiles[st.index]) continue;
        // Remembered before the load, so a file that cannot be loaded is not tried again until
        // another path is given.
        imageFiles[st.index] = path;
        const QImage pic = loadSkinSheet(path);
        if (pic.isNull() || st.sheet->isNull()) continue;
        const SkinRect dst = main.rect;
        // With keepOffset the picture is laid out like a sheet and read at the button's own
        // position; otherwise its top-left corner belongs to the button's. For a button at left 40
        // the first source column is 40 or 0.
        const int sx = keepOffset ? dst.left : 0, sy = keepOffset ? dst.top : 0;
        const SkinRect clip =
            dst.intersected(SkinRect{0, 0, st.sheet->width(), st.sheet->height()})
                .intersected(SkinRect{dst.left - sx, dst.top - sy, dst.left - sx + pic.width(), dst.top - sy + pic.height()});
        for (int y = clip.top; y < clip.bottom; ++y)
            std::memcpy(st.sheet->scanLine(y) + clip.left * 3,
                        pic.constScanLine(y - dst.top + sy) + (clip.left - dst.left + sx) * 3, size_t(clip.width()) * 3);
        any = true;
    }
    if (any) {
        draw();
        s.flush(false);
    }
    return any;
}

void SkinButton::makePictureFrame(SkinButton* area) {
    // The area button serves only as a rectangle: it is hidden, and its position says which part
    // of a picture to show. Without one, showPicture() starts at the picture's top-left corner.
    if (area) {
        area->visible = false;
        pictureSource = area->main.rect;
    } else {
        pictureSource = SkinRect{};
    }
    kind = ButtonKind::Picture;
    enabled = false;
}

void SkinButton::showPicture(const QString& folder, const QString& file) {
    Skin& s = *skin_;
    if (kind != ButtonKind::Picture || s.normalSheet().isNull() || s.canvas.isNull()) return;
    const QString path = folder + file;
    if (path == pictureFile) return;
    pictureFile = path;
    const QImage pic = loadSkinSheet(path);
    // draw() skips the Picture kind, so the pixels are written here directly, once the bitmap no
    // longer shares those of the Normal sheet.
    s.ownCanvas();
    SkinRect dst = main.rect.intersected(SkinRect{0, 0, s.canvas.width(), s.canvas.height()});
    if (!pic.isNull()) {
        SkinRect src = pictureSource;
        if (src.isEmpty() || src.left >= dst.width() || src.top >= dst.height())
            src = SkinRect{0, 0, dst.width(), dst.height()};
        // The destination is first limited to the picture's size. As an example of the steps
        // below, a destination 100 wide, a picture 150 wide and a wide enough source starting at
        // 80 would reach 180, so the source moves back to 50.
        dst.right = std::min(dst.right, dst.left + pic.width());
        dst.bottom = std::min(dst.bottom, dst.top + pic.height());
        // Per axis: a smaller source shrinks the destination; a source that
        // reaches beyond the picture is moved back inside.
        if (src.width() < dst.width()) dst.right = dst.left + src.width();
        else if (src.left + dst.width() > pic.width()) src.left = std::max(0, pic.width() - dst.width());
        if (src.height() < dst.height()) dst.bottom = dst.top + src.height();
        else if (src.top + dst.height() > pic.height()) src.top = std::max(0, pic.height() - dst.height());
        src.left = std::max(0, src.left);
        src.top = std::max(0, src.top);
        const int w = std::min(dst.width(), pic.width() - src.left);
        const int h = std::min(dst.height(), pic.height() - src.top);
        for (int y = 0; y < h; ++y)
            std::memcpy(s.canvas.scanLine(dst.top + y) + dst.left * 3, pic.constScanLine(src.top + y) + src.left * 3,
                        size_t(std::max(w, 0)) * 3);
    } else {
        // No picture could be loaded, so the Normal sheet's pixels take the place of the previous
        // one.
        copyFromSheet(&s.normalSheet(), dst, false);
    }
    s.markDirty(main.rect);
    s.flush(true);
}

// ---- captions -------------------------------------------------------------------

void SkinButton::setTextStyle(const QString& text, const TextSettings& settings, const SkinFont (&newFonts)[4]) {
    bool styleChanged = false;
    for (int i = 0; i < 4; ++i) {
        SkinFont f = newFonts[i];
        // Resolved before the comparison, so asking to keep a colour does not count as a change.
        if (f.color == kNoColour) f.color = fonts[i].color;
        if (!(fonts[i] == f)) {
            fonts[i] = f;
            styleChanged = true;
        }
    }
    if (align != settings.align || wrap != settings.wrap || fitHit != settings.fit) styleChanged = true;
    align = settings.align;
    wrap = settings.wrap;
    fitHit = settings.fit;
    // This goes one way: settings without isStatic leave a disabled button disabled.
    if (settings.isStatic && enabled) {
        enabled = false;
        styleChanged = true;
    }
    if (settings.textRect.width() > 0 && settings.textRect.height() > 0 && !(settings.textRect == textRect)) {
        textRect = settings.textRect;
        styleChanged = true;
    }
    layoutCaption(text, styleChanged);
}

void SkinButton::layoutCaption(const QString& text, bool styleChanged) {
    // With fit on, main.rect, and with it the area that reacts to the pointer, shrinks to the
    // caption. It is measured with the font of the button's present state, and recomputed even
    // when nothing is redrawn.
    if (!fitHit) {
        main.rect = fileRect;
    } else {
        SkinRect r = textRect;
        if (!text.isEmpty()) {
            const QFont font = captionFont(skin_->fontName, fonts[fontState()]);
            const int avail = textRect.width() - (align != 0 ? 4 : 0);
            const QSize m = measureCaption(text, font, wrap, avail);
            r.top = textRect.top + (textRect.height() - m.height()) / 2;
            r.bottom = r.top + m.height();
            // A centred caption 40 wide in a text rectangle from 0 to 100 gives 30 to 70. A left
            // or right caption also takes in the strip between the button's edge and the text, so
            // artwork beside the text reacts too.
            if (align == 0) {
                r.left = textRect.left + (textRect.width() - m.width()) / 2;
                r.right = r.left + m.width();
            } else if (align < 0) {
                r.left = fileRect.left;
                r.right = textRect.left + 4 + m.width();
            } else {
                r.right = fileRect.right;
                r.left = textRect.right - 4 - m.width();
            }
            // A caption too wide for the button makes the whole button react; one that only sticks
            // out above or below is trimmed.
            if (r.left < fileRect.left || r.right > fileRect.right) {
                r = fileRect;
            } else {
                r.top = std::max(r.top, fileRect.top);
                r.bottom = std::min(r.bottom, fileRect.bottom);
            }
        } else if (align != 0 && !(textRect == fileRect)) {
            r = align < 0 ? SkinRect{fileRect.left, textRect.top, textRect.left, textRect.bottom}
                          : SkinRect{textRect.right, textRect.top, fileRect.right, textRect.bottom};
        } else {
            r = SkinRect{};
        }
        main.rect = r;
    }
    if (text != caption || styleChanged) {
        caption = text;
        draw();
        skin_->flush(false);
    }
}

void SkinButton::drawCaptionOf(QPainter& painter, const SkinButton& owner, int fontState, bool forced) const {
    (void)owner;
    // forced lets drawCompanion() show the caption of a hidden button. The caller picks the font
    // state, so a linked caption follows the state of the button it is linked to.
    if (caption.isEmpty() || (!visible && !forced)) return;
    const SkinFont& sf = fonts[fontState];
    painter.setFont(captionFont(skin_->fontName, sf));
    painter.setPen(toQColor(sf.color));
    painter.setBrush(Qt::NoBrush);
    const QRect box = textRect.toQRect();
    painter.setClipRect(box);
    if (kind == ButtonKind::Spin) {
        drawSingleLine(painter, box, caption, 0);
    } else {
        QRect inner = box;
        if (align < 0) inner.setLeft(inner.left() + 4);
        else if (align > 0) inner.setRight(inner.right() - 4);
        if (wrap) {
            const QSize m = measureCaption(caption, painter.font(), true, inner.width());
            // A block taller than the box starts at the top, so its first lines stay visible.
            inner.setTop(inner.top() + std::max(0, (inner.height() - m.height()) / 2));
            drawWrapped(painter, inner, caption, align);
        } else {
            drawSingleLine(painter, inner, caption, align);
        }
    }
    painter.setClipping(false);
}

void SkinButton::drawLevel() {
    Skin& s = *skin_;
    // The empty look goes down first, which wipes the previous caption and any longer earlier
    // fill.
    copyFromSheet(s.normalSheet().isNull() ? nullptr : &s.normalSheet(), fileRect, false);
    const int f = levelFillPercent();
    const SkinRect m = main.rect;
    const bool isVertical = m.height() > m.width();
    const int length = isVertical ? m.height() : m.width();
    // At 25 percent of a 200 pixel bar, 75 * 200 / 100 = 150 pixels stay empty. The fill starts at
    // the left or bottom, or at the opposite end with fillFromFar.
    const int unfilled = (100 - f) * length / 100;
    SkinRect fill = m;
    if (isVertical) {
        if (fillFromFar) fill.bottom -= unfilled;
        else fill.top += unfilled;
    } else {
        if (fillFromFar) fill.left += unfilled;
        else fill.right -= unfilled;
    }
    // The fill comes from Over once the percentage is above the threshold; at the threshold it is
    // still Down.
    const QImage& sheet = levelThreshold < f ? s.overSheet() : s.downSheet();
    if (f > 0 && !fill.isEmpty() && !sheet.isNull()) copyFromSheet(&sheet, fill, false);
    if (caption.isEmpty() || !visible) return;
    QPainter painter(&s.canvas);
    const QFont font = captionFont(s.fontName, fonts[fontState()]);
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    const QString shown = elideLine(caption, font, m.width());
    const QFontMetrics fm(font);
    const int w = std::min(fm.horizontalAdvance(shown), m.width());
    const int h = std::min(fm.height(), m.height());
    const QRect box(m.left + (m.width() - w) / 2, m.top + (m.height() - h) / 2, w, h);
    painter.setClipRect(m.toQRect());
    // The caption is drawn four times in the inverse colour, each shifted one pixel diagonally,
    // and once more on top, so it stands out from both the filled and the empty part.
    const QColor outline = toQColor((textColor ^ 0xFFFFFFu) & 0xFFFFFFu);
    painter.setPen(outline);
    for (const QPoint d : {QPoint(-1, -1), QPoint(-1, 1), QPoint(1, 1), QPoint(1, -1)})
        painter.drawText(box.translated(d), int(Qt::AlignCenter | Qt::TextSingleLine), shown);
    painter.setPen(toQColor(textColor));
    painter.drawText(box, int(Qt::AlignCenter | Qt::TextSingleLine), shown);
}

// ---- drawing ----------------------------------------------------------------------

void SkinButton::markDirty(const SkinRect& r) const { skin_->markDirty(r); }

void SkinButton::copyFromSheet(const QImage* sheet, const SkinRect& r, bool skewed) {
    QImage& canvas = skin_->canvas;
    // Sheet and canvas are read and written at the same coordinates. A missing sheet is accepted
    // and leaves the canvas unchanged.
    if (!sheet || sheet->isNull() || canvas.isNull()) return;
    const SkinRect bounds{0, 0, std::min(canvas.width(), sheet->width()), std::min(canvas.height(), sheet->height())};
    const bool skew = skewed && (skewLeft != 0 || skewRight != 0);
    SkinRect area = r;
    if (skew) {
        area.left = std::min(r.left, r.left + skewLeft);
        area.right = std::max(r.right, r.right + skewRight);
    }
    const SkinRect clip = area.intersected(bounds);
    for (int y = clip.top; y < clip.bottom; ++y) {
        int l = clip.left, rr = clip.right;
        // The span is worked out per row with the same edgeAt() that hitTest() uses, so painting
        // and hit testing follow the same slant.
        if (skew) {
            l = std::max(l, edgeAt(r.left, skewLeft, r.top, r.bottom, y));
            rr = std::min(rr, edgeAt(r.right, skewRight, r.top, r.bottom, y));
        }
        if (l < rr) std::memcpy(canvas.scanLine(y) + l * 3, sheet->constScanLine(y) + l * 3, size_t(rr - l) * 3);
    }
}

void SkinButton::tintArea(const SkinRect& r) {
    Skin& s = *skin_;
    QImage& canvas = s.canvas;
    if (swatchColor == kNoColour) return;
    const int c = (tintIntensity >= 0 && tintIntensity <= 255) ? tintIntensity : 100;
    const int cr = redOf(swatchColor) * c, cg = greenOf(swatchColor) * c, cb = blueOf(swatchColor) * c;
    const int keep = 255 - c;
    const QImage& mask = s.colorMaskSheet();
    const bool useMask = !mask.isNull() && mask.width() >= canvas.width() && mask.height() >= canvas.height();
    const SkinRect clip = r.intersected(SkinRect{0, 0, canvas.width(), canvas.height()});
    for (int y = clip.top; y < clip.bottom; ++y) {
        uint8_t* d = canvas.scanLine(y);
        const uint8_t* m = useMask ? mask.constScanLine(y) : nullptr;
        for (int x = clip.left; x < clip.right; ++x) {
            uint8_t* p = d + x * 3;
            const uint8_t* test = m ? m + x * 3 : p;
            // Only dark pixels are tinted: up to 10 per channel in the mask, or up to 50 in the
            // canvas itself without a usable mask. In that case the area has to be copied from its
            // sheet first, or the test would see colours that were already tinted.
            const int limit = m ? 10 : 50;
            if (test[0] > limit || test[1] > limit || test[2] > limit) continue;
            // Intensity 100, tint 200 and old value 40 give (20000 + 155 * 40) / 256 = 102. The
            // weights add up to 255, so the result cannot exceed 254 and fits a byte.
            p[kRedByte] = uint8_t((cr + keep * p[kRedByte]) / 256);
            p[kGreenByte] = uint8_t((cg + keep * p[kGreenByte]) / 256);
            p[kBlueByte] = uint8_t((cb + keep * p[kBlueByte]) / 256);
        }
    }
}

void SkinButton::drawSwatch() {
    QImage& canvas = skin_->canvas;
    const SkinRect r = textRect.intersected(SkinRect{0, 0, canvas.width(), canvas.height()});
    if (r.isEmpty()) return;
    if (rainbow) {
        const int w = textRect.width();
        std::vector<uint8_t> row(size_t(r.width()) * 3);
        for (int x = r.left; x < r.right; ++x) {
            // The 768 steps run from red through blue and green back to red. They count from the
            // text rectangle, not the clipped one, so clipping does not shift the colours. In a
            // width of 192, offset 64 gives t = 256, which is segment 1 and pure blue.
            const int t = int(int64_t(x - textRect.left) * 768 / std::max(w, 1));
            const int seg = std::min(t / 256, 2), v = t % 256;
            int red = 0, green = 0, blue = 0;
            if (seg == 0) { red = 255 - v; blue = v; }
            else if (seg == 1) { blue = 255 - v; green = v; }
            else { green = 255 - v; red = v; }
            putPixel(row.data() + (x - r.left) * 3, rgb(red, green, blue));
        }
        for (int y = r.top; y < r.bottom; ++y) std::memcpy(canvas.scanLine(y) + r.left * 3, row.data(), row.size());
        return;
    }
    if (recolorWhite) {
        for (int y = r.top; y < r.bottom; ++y) {
            uint8_t* d = canvas.scanLine(y);
            for (int x = r.left; x < r.right; ++x) {
                uint8_t* p = d + x * 3;
                // Channels of 230 and up count as white, so off-whites change too while darker
                // artwork stays.
                if (p[0] >= 230 && p[1] >= 230 && p[2] >= 230) putPixel(p, swatchColor);
            }
        }
        return;
    }
    if (swatchColor == kNoColour) return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* d = canvas.scanLine(y) + r.left * 3;
        for (int x = 0; x < r.width(); ++x) putPixel(d + x * 3, swatchColor);
    }
}

void SkinButton::drawSlider() {
    Skin& s = *skin_;
    copyFromSheet(s.normalSheet().isNull() ? nullptr : &s.normalSheet(), trackPart.rect, false);
    const SkinRect& k = trackPart.rect;
    const SkinRect& t = thumbPart.rect;
    SkinRect fill;
    // All zeros selects the default fill, from the track's left or top edge to the middle of the
    // thumb, or to the marker when there is no thumb.
    if (fillRect[0] == 0 && fillRect[1] == 0 && fillRect[2] == 0 && fillRect[3] == 0) {
        if (vertical) fill = SkinRect{k.left, k.top, k.right, thumbMode ? t.top + t.height() / 2 : marker.y()};
        else fill = SkinRect{k.left, k.top, thumbMode ? t.left + t.width() / 2 : marker.x(), k.bottom};
    } else {
        const int ax = thumbMode ? t.left : marker.x();
        const int ay = thumbMode ? t.top : marker.y();
        // Flipped arrows mirror the top offset but keep the height: with offsets 5 to 15 and the
        // thumb at 50, the fill covers 45 to 55 instead of 55 to 65.
        const int sign = (arrowIndex == 1 || arrowIndex == 3) ? -1 : 1;
        const int top = ay + sign * fillRect[1];
        fill = SkinRect{ax + fillRect[0], top, ax + fillRect[2], top + (fillRect[3] - fillRect[1])};
    }
    const bool isEnabled = effectivelyEnabled();
    if (isEnabled && !fill.isEmpty()) copyFromSheet(s.downSheet().isNull() ? nullptr : &s.downSheet(), fill, false);
    if (!thumbMode || t.isEmpty()) return;
    const int index = arrowIndex * 2 + (isEnabled ? 0 : 1);
    const QImage& arrow = s.arrows[index];
    if (arrow.isNull()) return;
    const Colour key = s.arrowKeyColors[index];
    QImage& canvas = s.canvas;
    for (int y = 0; y < std::min(arrow.height(), t.height()); ++y) {
        const int cy = t.top + y;
        if (cy < 0 || cy >= canvas.height()) continue;
        const uint8_t* a = arrow.constScanLine(y);
        uint8_t* d = canvas.scanLine(cy);
        for (int x = 0; x < std::min(arrow.width(), t.width()); ++x) {
            const int cx = t.left + x;
            if (cx < 0 || cx >= canvas.width()) continue;
            const uint8_t* p = a + x * 3;
            // Leaving out the key colour lets the track show around the thumb's shape.
            if (pixelColour(p) == key) continue;
            std::memcpy(d + cx * 3, p, 3);
        }
    }
}

void SkinButton::drawCompanion() {
    Skin& s = *skin_;
    // The linked area is painted in this button's state, not the companion's own, so both react as
    // one. The lookup by name happens on each draw, and an unknown name draws nothing.
    SkinButton* comp = s.findButton(companionName);
    if (!comp) return;
    const QImage* sheet;
    if (checked && !comp->checkedKeepsLook) sheet = &s.downSheet();
    else if (!effectivelyEnabled() || !main.hover) sheet = &s.normalSheet();
    else if (!main.pressed) sheet = &s.overSheet();
    else sheet = &s.downSheet();
    copyFromSheet(sheet->isNull() ? nullptr : sheet, companionArea, false);
    if (kind == ButtonKind::Tinted) tintArea(companionArea);
    int state;
    if (!effectivelyEnabled()) state = kFontDisabled;
    else if (checked) state = kFontDown;
    else if (!main.hover) state = kFontNormal;
    else if (main.pressed) state = kFontDown;
    else state = kFontOver;
    {
        QPainter painter(&s.canvas);
        comp->drawCaptionOf(painter, *this, state, true);
    }
    markDirty(companionArea);
}

void SkinButton::draw() {
    Skin& s = *skin_;
    if (s.canvas.isNull() || kind == ButtonKind::Picture) return;
    if (!visible && !drawWhenHidden && kind != ButtonKind::Tinted) return;
    s.ownCanvas();
    switch (kind) {
    case ButtonKind::Spin:
        copyFromSheet(s.normalSheet().isNull() ? nullptr : &s.normalSheet(), numberPart.rect, false);
        copyFromSheet(sheetFor(upPart), upPart.rect, false);
        copyFromSheet(sheetFor(downPart), downPart.rect, false);
        break;
    case ButtonKind::Slider:
        drawSlider();
        break;
    case ButtonKind::Level:
        drawLevel();
        break;
    default:
        // Uses fileRect because a fitted caption may have shrunk main.rect, and the artwork
        // outside it would then keep its old look.
        copyFromSheet(sheetFor(main), fileRect, true);
        break;
    }
    if (kind != ButtonKind::Level && !caption.isEmpty() && visible) {
        // The painter ends with this block because drawCompanion() opens another on the same
        // bitmap, and Qt allows only one at a time.
        QPainter painter(&s.canvas);
        drawCaptionOf(painter, *this, fontState(), false);
    }
    // Comes after the caption, so a filled swatch covers text in the same rectangle, and without a
    // mask a tint also reaches dark caption pixels.
    if (kind == ButtonKind::Swatch) drawSwatch();
    else if (kind == ButtonKind::Tinted) tintArea(main.rect);
    if (!companionName.isEmpty()) drawCompanion();
    SkinRect area = fileRect;
    area.left = std::min(area.left, area.left + skewLeft);
    area.right = std::max(area.right, area.right + skewRight);
    for (const SkinRect& r : {main.rect, textRect, thumbPart.rect}) {
        // An empty rectangle at 0, 0 would stretch the dirty area to the canvas corner. The others
        // are joined in because the text rectangle can lie outside fileRect.
        if (r.isEmpty()) continue;
        area.left = std::min(area.left, r.left);
        area.top = std::min(area.top, r.top);
        area.right = std::max(area.right, r.right);
        area.bottom = std::max(area.bottom, r.bottom);
    }
    markDirty(area);
}

}  // namespace vx::skin
