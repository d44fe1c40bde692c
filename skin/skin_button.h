// One named element of a skin: a push button, check or radio button, colour
// swatch, tinted picture, spin box, slider, level bar, picture frame or text
// label. It has no window of its own: its look is cut from the skin's sheets
// and painted onto the skin's working bitmap, and the skin feeds it the
// pointer events of its image.
//
// Owners reach buttons through the skin's by-name operations (skin.h) and
// read the public fields directly (Checked, NumberClicked, SpinValue,
// SliderPos, Name, the rectangles).
#pragma once

#include "skin/format/button_pos.h"
#include "skin/skin_types.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>

class QPainter;
class QFont;

namespace vx::skin {

class Skin;

enum class ButtonKind : uint8_t {
    Plain = 0,    // push button or label (every button starts as this)
    Check = 1,    // check button; with Group >= 0 a radio button
    Swatch = 2,   // colour swatch in the text rectangle
    Tinted = 3,   // picture whose dark pixels take a tint colour
    Spin = 4,     // number with up and down arrows
    Slider = 5,   // track with an arrow thumb or a marker
    Level = 6,    // bar filled to a percentage, with a percentage caption
    Picture = 7,  // frame showing a picture file
};

// Font style bits.
enum : uint8_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };
using FontStyles = uint8_t;

struct SkinFont {
    int size = 8;  // points (at 96 dots per inch)
    FontStyles style = 0;
    Colour color = 0;
    bool operator==(const SkinFont&) const = default;
};
// Indexes of SkinButton::Fonts.
enum : int { kFontNormal = 0, kFontOver = 1, kFontDown = 2, kFontDisabled = 3 };

// Pointer state belongs to parts: a rectangle plus four flags.
struct SkinPart {
    SkinRect rect;
    bool pressed = false;  // went down on the part and the pointer is over it
    bool hover = false;    // the pointer is over the part
    bool held = false;     // went down on the part, not released yet
    bool clicked = false;  // released over the part after a press on it
};

// How a companion element joins a button (Skin::linkCompanion).
struct CompanionOptions {
    bool visible = true;     // the companion shows; otherwise only its area counts
    bool clickable = true;   // a click on the companion's area counts as one on the button
    bool keepsLook = false;  // the companion keeps its look while the button is checked
};

// How a slider is laid out and read.
struct SliderOptions {
    bool reversed = false;   // the maximum lies at the start of the track (left or top)
    bool thumbMode = true;   // an arrow thumb slides along the track; otherwise a marker moves in it
    bool flip = false;       // the thumb arrow points the other way (down or right)
    SkinRect fill{};         // area filled up to the thumb, relative to the thumb
};

// How a level bar shows its value.
struct LevelOptions {
    bool showText = false;     // a percentage caption
    bool fillFromFar = false;  // the bar fills from the far end (right, or top)
};

// When a button's hint is shown.
struct HintOptions {
    bool shown = true;             // the hint shows while the pointer rests on the button
    bool captionWhenEmpty = false;  // an empty hint text shows the caption instead
};

// Pixel size of a font given in points, at 96 dots per inch as on the
// desktops the skins were drawn for (8 pt = 11 px).
int pointsToPixels(int points);
// The font a caption is drawn with.
QFont captionFont(const QString& family, const SkinFont& font);

class SkinButton {
public:
    SkinButton(Skin* skin, const ButtonPosEntry& entry, Colour backColor);
    SkinButton(const SkinButton&) = delete;
    SkinButton& operator=(const SkinButton&) = delete;

    // ---- fields ---------------------------------------------------------
    QString caption;
    ButtonKind kind = ButtonKind::Plain;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    SkinPart* capturedPart = nullptr;  // spin arrow, slider thumb or track that is held
    QString hint;
    bool hintOn = false;
    bool hintFromCaption = false;
    int group = -1;  // radio group of a check button; < 0 none
    QString name;
    Colour backColor = 0;  // Normal sheet at the centre; not used for drawing
    Colour textColor = 0;  // level captions
    int align = -1;        // < 0 left, 0 centred, > 0 right
    bool wrap = false;
    SkinFont fonts[4];  // normal, over, down, disabled
    SkinPart main;
    bool changed = false;
    Colour swatchColor = 0;
    bool recolorWhite = false;
    bool rainbow = false;
    int spinMin = -1, spinMax = -1, spinValue = -1;
    bool showNumber = true;
    bool numberClicked = false;
    SkinPart numberPart, upPart, downPart;
    int sliderMin = -1, sliderMax = -1, sliderPos = -1;
    bool reversed = false;
    bool vertical = false;
    bool thumbMode = true;
    int arrowIndex = 0;  // 0 up, 1 down, 2 left, 3 right
    QPoint marker;
    SkinPart thumbPart, trackPart;
    int fillRect[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 relative to the thumb
    int levelMin = 0, levelMax = 100;
    int levelThreshold = 0;
    int levelValue = -1;
    bool showLevelText = false;
    bool fillFromFar = false;
    SkinRect companionArea;
    QString companionName;
    SkinButton* companion = nullptr;
    bool companionClickable = false;
    SkinRect textRect;
    int skewLeft = 0, skewRight = 0;
    int tintIntensity = -1;  // 0..255; outside that range means 100
    SkinRect pictureSource;
    QString pictureFile;
    SkinRect fileRect;  // the rectangle read from the file; never changes
    bool fitHit = false;
    bool drawWhenHidden = false;
    bool once = false;
    bool armed = true;
    bool noHoverLook = false;
    bool checkedKeepsLook = false;
    QString imageFiles[4];  // normal, over, down, disabled
    QString flags;          // the entry's flag text, as written in the file

    // ---- queries --------------------------------------------------------
    Skin* skin() const { return skin_; }
    bool effectivelyEnabled() const { return enabled && !(once && !armed); }
    bool isHeld() const;
    // Visible, effectively enabled, and hovered, pressed, held or clicked.
    bool isActive() const;
    bool hitTest(const SkinPart& part, int x, int y) const;
    // The sheet that gives `part` its look now; null when nothing is copied
    // (an absent Over or Down sheet).
    const QImage* sheetFor(const SkinPart& part) const;
    // Index into Fonts for the current state.
    int fontState() const;

    // ---- engine calls ---------------------------------------------------
    // Feeds one pointer event; true when the button changed.
    bool pointerUpdate(const PointerInput& input);
    // Paints the button onto the skin's working bitmap (no flush).
    void draw();
    // The click step of the button's kind: true when the owner is notified.
    bool clickStep();

    // ---- kind operations --------------------------------------------------
    void setChecked(bool on);  // radio groups; draws and flushes
    void setCheckButton(int group, bool noHoverLook);
    bool setVisibleFlag(bool visible);  // true when it changed
    bool setEnabledFlag(bool enabled);  // true when it changed

    void setupSpin(int min, int max, int value, bool showNumber, const QString& text);
    void setSpinValue(int value, const QString& text);

    void setupSlider(int min, int max, int position, const SliderOptions& options = {});
    void setSliderPosition(int position);
    // The slider position the pointer at (x, y) stands for; false when the
    // range is empty (min >= max).
    bool sliderPositionAt(int x, int y, int& position) const;

    void setupLevel(int min, int max, int value, int threshold, const LevelOptions& options = {});
    void setLevelRange(int min, int max, int value);
    bool setLevelValue(int value);  // true when it differed
    // Fill percentage of the bar (0..100).
    int levelFillPercent() const;

    void setSwatch(bool on);
    void setTinted(int intensity);
    bool setTint(Colour colour, int intensity);  // true when anything changed (then drawn)
    bool setRainbow(bool on);                     // true when it changed (then drawn)

    void setTextColor(Colour colour);
    void setHint(const QString& text, const HintOptions& options = {});
    // Paints picture files into the sheets at the button; true when any was.
    bool setButtonImages(const QString& folder, const QString& normal, const QString& over, const QString& down,
                         const QString& disabled, bool keepOffset);
    void makePictureFrame(SkinButton* area);
    void showPicture(const QString& folder, const QString& file);

    // Caption and text style (the SetText family): fonts of the four states,
    // alignment, flags, optional text rectangle, then the caption layout.
    struct TextSettings {
        int align = 0;
        bool isStatic = false;  // disable the button so that it does not react
        bool wrap = false;
        bool fit = false;     // the hit area follows the caption
        SkinRect textRect{};  // used when its width and height are positive
    };
    void setTextStyle(const QString& caption, const TextSettings& settings, const SkinFont (&fonts)[4]);
    // Lays the caption out (hit area with Fit) and stores it; draws and
    // flushes when the caption (or `styleChanged`) says the look changed.
    void layoutCaption(const QString& caption, bool styleChanged = false);

    // Resets the pointer state of every part.
    void clearPointerState();

private:
    bool updatePart(SkinPart& part, PointerInput input);
    void copyFromSheet(const QImage* sheet, const SkinRect& r, bool skewed);
    void tintArea(const SkinRect& r);
    void drawSlider();
    void drawLevel();
    void drawCaptionOf(QPainter& painter, const SkinButton& owner, int fontState, bool forced) const;
    void drawSwatch();
    void drawCompanion();
    void placeThumbAlongTrack(int x, int y);
    QString levelCaption() const;
    QSize thumbSize() const;
    void markDirty(const SkinRect& r) const;

    Skin* skin_;
    PointerInput last_;
    int thumbW_ = 0, thumbH_ = 0;
};

}  // namespace vx::skin
