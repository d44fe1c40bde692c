// A skin: one screen drawn from bitmaps. It holds full-size sheets, one per
// visual state (Normal, Over, Down, Disable, Hide, ColorMask), and the named
// buttons of the skin file; it composes every button's look onto one 24-bit
// working bitmap, shows it in an image control on a parent window, turns the
// image's pointer events into button states, hints and click notifications,
// lets the user drag the borderless window by its background, and shapes the
// window with a mask bitmap.
//
// Skin file (INI): section "SCREEN" names the sheets relative to the INI
// file's folder ("Normal" required; "Mask", "Over", "Down", "Disable",
// "Hide", "ColorMask" optional); section "BUTTONPOS" lists one button per
// entry (format in format/button_pos.h). Folder separators may be '/' or '\'.
#pragma once

#include "skin/skin_button.h"
#include "skin/skin_types.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QWidget;

namespace vx::skin {

class TSkinImage;
class TSkin;

// Called with a button when it is clicked, with none when a selection drag
// ends.
using SkinClickEvent = std::function<void(TSkin* skin, TSkinButton* button)>;

class TSkin {
public:
    // Reads `skinFolder` + `iniName` and creates the skin on `parent`, drawing
    // into `image` when given (it stays the owner's) or into an image control
    // of its own placed at (left, top). Sheets larger than maxWidth/maxHeight
    // (when > 0) are cut. None when the INI file does not exist or has no
    // usable Normal sheet.
    static std::unique_ptr<TSkin> Create(const QString& skinFolder, const QString& iniName, QWidget* parent,
                                         TSkinImage* image, SkinClickEvent onClick, int left = 0, int top = 0,
                                         int maxWidth = 0, int maxHeight = 0);
    static std::unique_ptr<TSkin> Create(const QString& skinFolder, const QString& iniName, QWidget* parent,
                                         SkinClickEvent onClick, int left = 0, int top = 0, int maxWidth = 0,
                                         int maxHeight = 0);
    ~TSkin();
    TSkin(const TSkin&) = delete;
    TSkin& operator=(const TSkin&) = delete;

    // ---- sheets -----------------------------------------------------------
    // The sheets of section "SCREEN"; a null image when absent. Normal is
    // read at creation (without it there is no skin); the others are read
    // the first time they are needed, so a skin costs only what it shows.
    enum class SheetKind { Normal, Over, Down, Disable, Hide, ColorMask };
    const QImage& Sheet(SheetKind kind) const;
    // The sheet to paint into (read first when needed).
    QImage& MutableSheet(SheetKind kind);
    const QImage& NormalSheet() const { return Sheet(SheetKind::Normal); }
    const QImage& OverSheet() const { return Sheet(SheetKind::Over); }
    const QImage& DownSheet() const { return Sheet(SheetKind::Down); }
    const QImage& DisableSheet() const { return Sheet(SheetKind::Disable); }
    const QImage& HideSheet() const { return Sheet(SheetKind::Hide); }
    const QImage& ColorMaskSheet() const { return Sheet(SheetKind::ColorMask); }

    // ---- fields ---------------------------------------------------------
    SkinClickEvent OnClick;
    QImage Arrows[8];  // up, up disabled, down, down disabled, left, ..., right disabled
    Colour ArrowKeyColors[8] = {};
    QPointer<QWidget> Parent;
    QPointer<TSkinImage> Image;
    bool ImageIsExternal = false;
    std::vector<std::unique_ptr<TSkinButton>> Buttons;  // file order
    TSkinButton* CapturedButton = nullptr;
    QPoint DragOrigin;  // screen
    bool Dragging = false;
    bool Dirty = false;
    bool SelectMode = false;
    bool SelectAllowed = false;
    bool DragWindow = true;
    bool SwallowPress = false;
    QString MaskPath;
    QImage Canvas;  // the working bitmap
    QString FontName;
    int FontCharset = 1;

    // The eight scroll-arrow files, in the order of Arrows.
    static const QStringList& ArrowFileNames();

    // ---- skin-wide operations --------------------------------------------
    TSkinButton* FindButton(const QString& name) const;
    static int IndexOfName(const QString& name, const QStringList& names);
    void SetFont(const QString& name, int charset, bool redraw);
    void RedrawAll();
    void Flush(bool force);
    void ResetPointer();
    void BringImageToFront();
    // Places and shapes the parent window; returns whether a mask shaped it.
    int PlaceWindow(int left, int top, int right, int bottom, bool centre, Colour maskColour);
    void InvokeClick(const QString& name);
    bool AnyButtonActive() const;
    bool IsButtonActive(const QString& name) const;

    // ---- by-name button operations (nothing when the name is unknown) -----
    void SetVisible(const QString& name, bool visible);
    void SetVisible(const QStringList& names, bool visible);
    void SetEnabled(const QString& name, bool enabled);
    void SetEnabled(const QStringList& names, bool enabled);
    void SetDrawWhenHidden(const QString& name, bool on);
    bool IsChecked(const QString& name) const;
    void SetChecked(const QString& name, bool on);
    void SetChecked(const QStringList& names, bool on);
    void SetCheckButton(const QString& name, int group, bool noHoverLook);
    void SetCheckButton(const QStringList& names, int group, bool noHoverLook);
    void SetSwatch(const QString& name, bool on);
    void SetTinted(const QString& name, int intensity);
    void SetTint(const QString& name, Colour colour, int intensity, bool flush);
    void SetRainbow(const QString& name, bool on);
    void SetButtonImages(const QString& name, const QString& folder, const QString& normal, const QString& over,
                         const QString& down, const QString& disabled, bool keepOffset);
    void SetTextColor(const QString& name, Colour colour, bool redraw);
    void SetBackColor(const QString& name, Colour colour, bool redraw);
    void LinkCompanion(const QString& name, const QString& companion, bool companionVisible, bool companionClickable,
                       bool companionKeepsLook);
    void SetupSpin(const QString& name, int min, int max, int value, bool showNumber, const QString& text);
    void SetSpinValue(const QString& name, int value, const QString& text);
    void SetupSlider(const QString& name, int min, int max, int position, bool reversed, bool thumbMode, bool flip,
                     int x0 = 0, int y0 = 0, int x1 = 0, int y1 = 0);
    void SetSliderPosition(const QString& name, int position);
    void SetupLevel(const QString& name, int min, int max, int value, int threshold, bool showText, bool fillFromFar);
    void SetLevelRange(const QString& name, int min, int max, int value);
    void SetLevel(const QString& name, int value);
    void MakePictureFrame(const QString& name, const QString& areaName);
    void ShowPicture(const QString& name, const QString& folder, const QString& file);
    void SetHint(const QString& name, const QString& text, bool show, bool captionFallback);

    // The SetText family. `settings` carries alignment, Static, Wrap, Fit and
    // the optional text rectangle; colours of kNoColour keep the current one.
    using TextSettings = TSkinButton::TextSettings;
    void SetText(const QString& name, const QString& caption, const TextSettings& settings, int size, Colour colour,
                 FontStyles style);
    void SetTextPerState(const QString& name, const QString& caption, const TextSettings& settings,
                         const SkinFont& normal, const SkinFont& over, const SkinFont& down);
    void SetTextColors3(const QString& name, const QString& caption, const TextSettings& settings, int size,
                        Colour normal, Colour over, Colour down, FontStyles style);
    void SetTextColors4(const QString& name, const QString& caption, const TextSettings& settings, int size,
                        Colour normal, Colour over, Colour down, Colour disabled, FontStyles style);
    void SetTextColors4(TSkinButton* button, const QString& caption, const TextSettings& settings, int size,
                        Colour normal, Colour over, Colour down, Colour disabled, FontStyles style);
    void SetTextFull(const QString& name, const QString& caption, const TextSettings& settings,
                     const SkinFont (&fonts)[4]);
    void SetTextFull(TSkinButton* button, const QString& caption, const TextSettings& settings,
                     const SkinFont (&fonts)[4]);

    // ---- pointer handling ---------------------------------------------------
    // One pointer event at image coordinates (x, y): `down` is the left
    // button's state, `foreground` whether the parent window is in front.
    void PointerUpdate(int x, int y, bool down, bool foreground);
    void UpdateCursor(const TSkinButton* button);
    // One tick of the leave timer (public for tests).
    void LeaveTimerTick();
    bool LeaveTimerRunning() const;
    void Select(bool finish);

    // Draws `button` and flushes (the "redraw" of the by-name operations).
    void Redraw(TSkinButton* button);
    // Extends the area the next Flush copies to the image.
    void MarkDirty(const SkinRect& r);
    // Gives the working bitmap pixels of its own before it is drawn on (it
    // shares the Normal sheet's after creation).
    void OwnCanvas();
    // The area the next Flush copies (empty after a flush).
    SkinRect DirtyArea() const { return dirty_; }
    // Number of Flush calls that copied something (for tests and benchmarks).
    int FlushCount() const { return flushCount_; }

private:
    TSkin() = default;
    bool Load(const QString& skinFolder, const QString& iniName, QWidget* parent, TSkinImage* image, int left, int top,
              int maxWidth, int maxHeight);
    void RestartLeaveTimer();
    void StopLeaveTimer();
    void ShowHintFor(TSkinButton* button);
    void CancelHint();
    void Notify(TSkinButton* button, bool down, bool foreground, const std::shared_ptr<bool>& alive);
    void AttachImage();
    void DetachImage();
    QWidget* Window() const;

    mutable QImage sheets_[6];
    mutable bool sheetRead_[6] = {};
    QString sheetPaths_[6];
    int maxWidth_ = 0, maxHeight_ = 0;
    QTimer* leaveTimer_ = nullptr;
    SkinRect dirty_;
    int flushCount_ = 0;
    bool handCursor_ = false;
    int dispatchDepth_ = 0;  // pointer events being handled by this skin
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vx::skin
