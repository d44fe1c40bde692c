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

class SkinImage;
class Skin;

// Called with a button when it is clicked, with none when a selection drag
// ends.
using SkinClickEvent = std::function<void(Skin* skin, SkinButton* button)>;

class Skin {
public:
    // Reads `skinFolder` + `iniName` and creates the skin on `parent`, drawing
    // into `image` when given (it stays the owner's) or into an image control
    // of its own placed at (left, top). Sheets larger than maxWidth/maxHeight
    // (when > 0) are cut. None when the INI file does not exist or has no
    // usable Normal sheet.
    static std::unique_ptr<Skin> create(const QString& skinFolder, const QString& iniName, QWidget* parent,
                                         SkinImage* image, SkinClickEvent onClick, int left = 0, int top = 0,
                                         int maxWidth = 0, int maxHeight = 0);
    static std::unique_ptr<Skin> create(const QString& skinFolder, const QString& iniName, QWidget* parent,
                                         SkinClickEvent onClick, int left = 0, int top = 0, int maxWidth = 0,
                                         int maxHeight = 0);
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // ---- sheets -----------------------------------------------------------
    // The sheets of section "SCREEN"; a null image when absent. Normal is
    // read at creation (without it there is no skin); the others are read
    // the first time they are needed, so a skin costs only what it shows.
    enum class SheetKind { Normal, Over, Down, Disable, Hide, ColorMask };
    const QImage& sheet(SheetKind kind) const;
    // The sheet to paint into (read first when needed).
    QImage& mutableSheet(SheetKind kind);
    const QImage& normalSheet() const { return sheet(SheetKind::Normal); }
    const QImage& overSheet() const { return sheet(SheetKind::Over); }
    const QImage& downSheet() const { return sheet(SheetKind::Down); }
    const QImage& disableSheet() const { return sheet(SheetKind::Disable); }
    const QImage& hideSheet() const { return sheet(SheetKind::Hide); }
    const QImage& colorMaskSheet() const { return sheet(SheetKind::ColorMask); }

    // ---- fields ---------------------------------------------------------
    SkinClickEvent onClick;
    QImage arrows[8];  // up, up disabled, down, down disabled, left, ..., right disabled
    Colour arrowKeyColors[8] = {};
    QPointer<QWidget> parent;
    QPointer<SkinImage> image;
    bool imageIsExternal = false;
    std::vector<std::unique_ptr<SkinButton>> buttons;  // file order
    SkinButton* capturedButton = nullptr;
    QPoint dragOrigin;  // screen
    bool dragging = false;
    bool dirty = false;
    bool selectMode = false;
    bool selectAllowed = false;
    bool dragWindow = true;
    bool swallowPress = false;
    QString maskPath;
    QImage canvas;  // the working bitmap
    QString fontName;
    int fontCharset = 1;

    // The eight scroll-arrow files, in the order of Arrows.
    static const QStringList& arrowFileNames();

    // ---- skin-wide operations --------------------------------------------
    SkinButton* findButton(const QString& name) const;
    static int indexOfName(const QString& name, const QStringList& names);
    void setFont(const QString& name, int charset, bool repaint);
    void redrawAll();
    void flush(bool force);
    void resetPointer();
    void bringImageToFront();
    // Places and shapes the parent window; returns whether a mask shaped it.
    bool placeWindow(int left, int top, int right, int bottom, bool centre, Colour maskColour);
    void invokeClick(const QString& name);
    bool anyButtonActive() const;
    bool isButtonActive(const QString& name) const;

    // ---- by-name button operations (nothing when the name is unknown) -----
    void setVisible(const QString& name, bool visible);
    void setVisible(const QStringList& names, bool visible);
    void setEnabled(const QString& name, bool enabled);
    void setEnabled(const QStringList& names, bool enabled);
    void setDrawWhenHidden(const QString& name, bool on);
    bool isChecked(const QString& name) const;
    void setChecked(const QString& name, bool on);
    void setChecked(const QStringList& names, bool on);
    void setCheckButton(const QString& name, int group, bool noHoverLook);
    void setCheckButton(const QStringList& names, int group, bool noHoverLook);
    void setSwatch(const QString& name, bool on);
    void setTinted(const QString& name, int intensity);
    void setTint(const QString& name, Colour colour, int intensity, Repaint repaint);
    void setRainbow(const QString& name, bool on);
    void setButtonImages(const QString& name, const QString& folder, const QString& normal, const QString& over,
                         const QString& down, const QString& disabled, bool keepOffset);
    void setTextColor(const QString& name, Colour colour, Repaint repaint);
    void setBackColor(const QString& name, Colour colour, Repaint repaint);
    // Makes `companion` part of button `name`: its area counts as the
    // button's (see CompanionOptions).
    void linkCompanion(const QString& name, const QString& companion, const CompanionOptions& options = {});
    void setupSpin(const QString& name, int min, int max, int value, bool showNumber, const QString& text);
    void setSpinValue(const QString& name, int value, const QString& text);
    void setupSlider(const QString& name, int min, int max, int position, const SliderOptions& options = {});
    void setSliderPosition(const QString& name, int position);
    void setupLevel(const QString& name, int min, int max, int value, int threshold, const LevelOptions& options = {});
    void setLevelRange(const QString& name, int min, int max, int value);
    void setLevel(const QString& name, int value);
    void makePictureFrame(const QString& name, const QString& areaName);
    void showPicture(const QString& name, const QString& folder, const QString& file);
    void setHint(const QString& name, const QString& text, const HintOptions& options = {});

    // The SetText family. `settings` carries alignment, Static, Wrap, Fit and
    // the optional text rectangle; colours of kNoColour keep the current one.
    using TextSettings = SkinButton::TextSettings;
    void setText(const QString& name, const QString& caption, const TextSettings& settings, int size, Colour colour,
                 FontStyles style);
    void setTextPerState(const QString& name, const QString& caption, const TextSettings& settings,
                         const SkinFont& normal, const SkinFont& over, const SkinFont& down);
    void setTextColors3(const QString& name, const QString& caption, const TextSettings& settings, int size,
                        Colour normal, Colour over, Colour down, FontStyles style);
    void setTextColors4(const QString& name, const QString& caption, const TextSettings& settings, int size,
                        Colour normal, Colour over, Colour down, Colour disabled, FontStyles style);
    void setTextColors4(SkinButton* button, const QString& caption, const TextSettings& settings, int size,
                        Colour normal, Colour over, Colour down, Colour disabled, FontStyles style);
    void setTextFull(const QString& name, const QString& caption, const TextSettings& settings,
                     const SkinFont (&fonts)[4]);
    void setTextFull(SkinButton* button, const QString& caption, const TextSettings& settings,
                     const SkinFont (&fonts)[4]);

    // ---- pointer handling ---------------------------------------------------
    // One pointer event.
    void pointerUpdate(const PointerInput& input);
    void updateCursor(const SkinButton* button);
    // One tick of the leave timer (public for tests).
    void leaveTimerTick();
    bool leaveTimerRunning() const;
    void select(bool finish);

    // Draws `button` and flushes (the "redraw" of the by-name operations).
    void redraw(SkinButton* button);
    // Extends the area the next Flush copies to the image.
    void markDirty(const SkinRect& r);
    // Gives the working bitmap pixels of its own before it is drawn on (it
    // shares the Normal sheet's after creation).
    void ownCanvas();
    // The area the next Flush copies (empty after a flush).
    SkinRect dirtyArea() const { return dirty_; }
    // Number of Flush calls that copied something (for tests and benchmarks).
    int flushCount() const { return flushCount_; }

private:
    Skin() = default;
    bool load(const QString& skinFolder, const QString& iniName, QWidget* parent, SkinImage* image, int left, int top,
              int maxWidth, int maxHeight);
    void restartLeaveTimer();
    void stopLeaveTimer();
    void showHintFor(SkinButton* button);
    void cancelHint();
    void notify(SkinButton* button, const PointerInput& input, const std::shared_ptr<bool>& alive);
    void attachImage();
    void detachImage();
    QWidget* window() const;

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
