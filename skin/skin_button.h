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

class TSkin;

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
    int Size = 8;  // points (at 96 dots per inch)
    FontStyles Style = 0;
    Colour Color = 0;
    bool operator==(const SkinFont&) const = default;
};
// Indexes of TSkinButton::Fonts.
enum : int { kFontNormal = 0, kFontOver = 1, kFontDown = 2, kFontDisabled = 3 };

// Pointer state belongs to parts: a rectangle plus four flags.
struct SkinPart {
    SkinRect Rect;
    bool Pressed = false;  // went down on the part and the pointer is over it
    bool Hover = false;    // the pointer is over the part
    bool Held = false;     // went down on the part, not released yet
    bool Clicked = false;  // released over the part after a press on it
};

// Pixel size of a font given in points, at 96 dots per inch as on the
// desktops the skins were drawn for (8 pt = 11 px).
int PointsToPixels(int points);
// The font a caption is drawn with.
QFont CaptionFont(const QString& family, const SkinFont& font);

class TSkinButton {
public:
    TSkinButton(TSkin* skin, const ButtonPosEntry& entry, Colour backColor);
    TSkinButton(const TSkinButton&) = delete;
    TSkinButton& operator=(const TSkinButton&) = delete;

    // ---- fields ---------------------------------------------------------
    QString Caption;
    ButtonKind Kind = ButtonKind::Plain;
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    SkinPart* CapturedPart = nullptr;  // spin arrow, slider thumb or track that is held
    QString Hint;
    bool HintOn = false;
    bool HintFromCaption = false;
    int Group = -1;  // radio group of a check button; < 0 none
    QString Name;
    Colour BackColor = 0;  // Normal sheet at the centre; not used for drawing
    Colour TextColor = 0;  // level captions
    int Align = -1;        // < 0 left, 0 centred, > 0 right
    bool Wrap = false;
    SkinFont Fonts[4];  // normal, over, down, disabled
    SkinPart Main;
    bool Changed = false;
    Colour SwatchColor = 0;
    bool RecolorWhite = false;
    bool Rainbow = false;
    int SpinMin = -1, SpinMax = -1, SpinValue = -1;
    bool ShowNumber = true;
    bool NumberClicked = false;
    SkinPart NumberPart, UpPart, DownPart;
    int SliderMin = -1, SliderMax = -1, SliderPos = -1;
    bool Reversed = false;
    bool Vertical = false;
    bool ThumbMode = true;
    int ArrowIndex = 0;  // 0 up, 1 down, 2 left, 3 right
    QPoint Marker;
    SkinPart ThumbPart, TrackPart;
    int FillRect[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 relative to the thumb
    int LevelMin = 0, LevelMax = 100;
    int LevelThreshold = 0;
    int LevelValue = -1;
    bool ShowLevelText = false;
    bool FillFromFar = false;
    SkinRect CompanionArea;
    QString CompanionName;
    TSkinButton* Companion = nullptr;
    bool CompanionClickable = false;
    SkinRect TextRect;
    int SkewLeft = 0, SkewRight = 0;
    int TintIntensity = -1;  // 0..255; outside that range means 100
    SkinRect PictureSource;
    QString PictureFile;
    SkinRect FileRect;  // the rectangle read from the file; never changes
    bool FitHit = false;
    bool DrawWhenHidden = false;
    bool Once = false;
    bool Armed = true;
    bool NoHoverLook = false;
    bool CheckedKeepsLook = false;
    QString ImageFiles[4];  // normal, over, down, disabled
    QString Flags;          // the entry's flag text, as written in the file

    // ---- queries --------------------------------------------------------
    TSkin* Skin() const { return skin_; }
    bool EffectivelyEnabled() const { return Enabled && !(Once && !Armed); }
    bool IsHeld() const;
    // Visible, effectively enabled, and hovered, pressed, held or clicked.
    bool IsActive() const;
    bool HitTest(const SkinPart& part, int x, int y) const;
    // The sheet that gives `part` its look now; null when nothing is copied
    // (an absent Over or Down sheet).
    const QImage* SheetFor(const SkinPart& part) const;
    // Index into Fonts for the current state.
    int FontState() const;

    // ---- engine calls ---------------------------------------------------
    // Feeds one pointer event; true when the button changed.
    bool PointerUpdate(int x, int y, bool down, bool foreground);
    // Paints the button onto the skin's working bitmap (no flush).
    void Draw();
    // The click step of the button's kind: true when the owner is notified.
    bool ClickStep();

    // ---- kind operations --------------------------------------------------
    void SetChecked(bool on);  // radio groups; draws and flushes
    void SetCheckButton(int group, bool noHoverLook);
    bool SetVisibleFlag(bool visible);  // true when it changed
    bool SetEnabledFlag(bool enabled);  // true when it changed

    void SetupSpin(int min, int max, int value, bool showNumber, const QString& text);
    void SetSpinValue(int value, const QString& text);

    void SetupSlider(int min, int max, int position, bool reversed, bool thumbMode, bool flip, int x0 = 0,
                     int y0 = 0, int x1 = 0, int y1 = 0);
    void SetSliderPosition(int position);
    // The slider position the pointer at (x, y) stands for; false when the
    // range is empty (min >= max).
    bool SliderPositionAt(int x, int y, int& position) const;

    void SetupLevel(int min, int max, int value, int threshold, bool showText, bool fillFromFar);
    void SetLevelRange(int min, int max, int value);
    bool SetLevelValue(int value);  // true when it differed
    // Fill percentage of the bar (0..100).
    int LevelFillPercent() const;

    void SetSwatch(bool on);
    void SetTinted(int intensity);
    bool SetTint(Colour colour, int intensity);  // true when anything changed (then drawn)
    bool SetRainbow(bool on);                     // true when it changed (then drawn)

    void SetTextColor(Colour colour);
    void SetHint(const QString& text, bool show, bool fromCaption);
    // Paints picture files into the sheets at the button; true when any was.
    bool SetButtonImages(const QString& folder, const QString& normal, const QString& over, const QString& down,
                         const QString& disabled, bool keepOffset);
    void MakePictureFrame(TSkinButton* area);
    void ShowPicture(const QString& folder, const QString& file);

    // Caption and text style (the SetText family): fonts of the four states,
    // alignment, flags, optional text rectangle, then the caption layout.
    struct TextSettings {
        int Align = 0;
        bool Static = false;  // disable the button so that it does not react
        bool Wrap = false;
        bool Fit = false;     // the hit area follows the caption
        SkinRect TextRect{};  // used when its width and height are positive
    };
    void SetTextStyle(const QString& caption, const TextSettings& settings, const SkinFont (&fonts)[4]);
    // Lays the caption out (hit area with Fit) and stores it; draws and
    // flushes when the caption (or `styleChanged`) says the look changed.
    void LayoutCaption(const QString& caption, bool styleChanged = false);

    // Resets the pointer state of every part.
    void ClearPointerState();

private:
    bool UpdatePart(SkinPart& part, int x, int y, bool down, bool foreground);
    void CopyFromSheet(const QImage* sheet, const SkinRect& r, bool skewed);
    void TintArea(const SkinRect& r);
    void DrawSlider();
    void DrawLevel();
    void DrawCaptionOf(QPainter& painter, const TSkinButton& owner, int fontState, bool forced) const;
    void DrawSwatch();
    void DrawCompanion();
    void PlaceThumbAlongTrack(int x, int y);
    QString LevelCaption() const;
    QSize ThumbSize() const;
    void MarkDirty(const SkinRect& r) const;

    TSkin* skin_;
    int lastX_ = 0, lastY_ = 0;
    bool lastDown_ = false, lastForeground_ = false;
    int thumbW_ = 0, thumbH_ = 0;
};

}  // namespace vx::skin
