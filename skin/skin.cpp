/*
 * Loads a skin from an ini file and its bitmaps, and turns pointer input on one image into button
 * looks, clicks, window drags and rectangle selection. load reads the sheets, hooks pointerUpdate
 * up to the image and builds the buttons. Buttons draw on canvas, markDirty gathers the touched
 * area, and flush copies it into the image's picture. pointerUpdate updates the buttons, flushes,
 * and then lets notify run the click handler. That handler may free the skin, so code that
 * continues after it holds a copy of alive_ and tests it before touching a member, and
 * dispatchDepth_ tells the destructor to postpone deleting the image and timer.
 */
#include "skin/skin.h"

#include "skin/balloon_hint.h"
#include "skin/format/skin_ini.h"
#include "skin/image_utils.h"
#include "skin/skin_env.h"
#include "skin/skin_image.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace vx::skin {

namespace {

// The timer is started again whenever pointerUpdate changes something, so the first check for a
// departed pointer comes 100 ms after the last change.
constexpr int kLeaveTimerMs = 100;
// A coordinate for "over no button", -268435456. It is far outside a bitmap, yet leaves room to
// subtract offsets without overflowing an int.
constexpr int kFarAway = -(1 << 28);

// Accepts backslashes in both parts and adds a slash only when one is needed: "a\b" and "c.bmp"
// give "a/b/c.bmp". An empty folder returns the name alone, without a leading slash that would
// make it absolute.
QString joinPath(const QString& folder, const QString& name) {
    QString f = folder;
    f.replace(u'\\', u'/');
    QString n = name;
    n.replace(u'\\', u'/');
    if (!f.isEmpty() && !f.endsWith(u'/')) f += u'/';
    return f + n;
}

// Expects three bytes per pixel. A null image or a point outside it gives 0, so a button position
// beyond the sheet does not read past the pixels.
Colour pixelAt(const QImage& img, int x, int y) {
    if (img.isNull() || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return 0;
    return pixelColour(img.constScanLine(y) + x * 3);
}

}  // namespace

// The order matters to load: two files per direction, the plain one and then "_dis", so index / 2
// is the direction.
const QStringList& Skin::arrowFileNames() {
    static const QStringList names = {
        QStringLiteral("scroll_arrow_up.bmp"),    QStringLiteral("scroll_arrow_up_dis.bmp"),
        QStringLiteral("scroll_arrow_down.bmp"),  QStringLiteral("scroll_arrow_down_dis.bmp"),
        QStringLiteral("scroll_arrow_left.bmp"),  QStringLiteral("scroll_arrow_left_dis.bmp"),
        QStringLiteral("scroll_arrow_right.bmp"), QStringLiteral("scroll_arrow_right_dis.bmp"),
    };
    return names;
}

// The handler is stored before load runs. When load fails, the half-built skin is destroyed here
// and the caller gets null; the destructor copes because it checks the timer and the image first.
std::unique_ptr<Skin> Skin::create(const QString& skinFolder, const QString& iniName, QWidget* parent,
                                     SkinImage* image, SkinClickEvent onClick, int left, int top, int maxWidth,
                                     int maxHeight) {
    std::unique_ptr<Skin> skin(new Skin());
    skin->onClick = std::move(onClick);
    if (!skin->load(skinFolder, iniName, parent, image, left, top, maxWidth, maxHeight)) return nullptr;
    return skin;
}

std::unique_ptr<Skin> Skin::create(const QString& skinFolder, const QString& iniName, QWidget* parent,
                                     SkinClickEvent onClick, int left, int top, int maxWidth, int maxHeight) {
    // Without an image from the caller, load creates one that the skin owns.
    return create(skinFolder, iniName, parent, nullptr, std::move(onClick), left, top, maxWidth, maxHeight);
}

bool Skin::load(const QString& skinFolder, const QString& iniName, QWidget* parentWidget, SkinImage* imageControl, int left,
                 int top, int maxWidth, int maxHeight) {
    dragWindow = true;
    parent = parentWidget;
    const QString iniPath = joinPath(skinFolder, iniName);
    if (!QFileInfo(iniPath).isFile()) return false;
    SkinIni ini;
    if (!ini.load(iniPath)) return false;
    // Sheets and mask are looked up beside the ini file, whereas the arrows further down come from
    // skinFolder. The two differ when iniName contains a subfolder.
    const QString iniFolder = QFileInfo(iniPath).path() + u'/';
    const QString screen = QStringLiteral("SCREEN");
    auto sheetPath = [&](const char* key) { return iniFolder + ini.value(screen, QString::fromLatin1(key)).replace(u'\\', u'/'); };

    // The size limits and the sheet paths must be set before the first sheet() call, which loads
    // with them and keeps the result.
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
    const char* keys[6] = {"Normal", "Over", "Down", "Disable", "Hide", "ColorMask"};
    for (int i = 0; i < 6; ++i) sheetPaths_[i] = sheetPath(keys[i]);
    // Normal is the one sheet that must load; it also supplies the canvas and the buttons' back
    // colours. The others are read when first asked for.
    const QImage& normal = sheet(SheetKind::Normal);
    if (normal.isNull()) return false;
    // The working bitmap shares the Normal sheet's pixels until it is first
    // drawn on.
    canvas = normal;
    maskPath = sheetPath("Mask");

    const QStringList& arrowFiles = arrowFileNames();
    for (int i = 0; i < 8; ++i) {
        arrows[i] = loadSkinSheet(joinPath(skinFolder, arrowFiles[i]));
        const QImage& a = arrows[i];
        if (a.isNull()) {
            arrowKeyColors[i] = 0;
            continue;
        }
        // The key colour is taken from the middle of one edge, chosen by direction. For i = 5, dir
        // is 2, so a 15 x 9 bitmap is sampled at (7, 0), the middle of its top edge; for i = 0 it
        // would be (0, 4) on the left edge.
        const int dir = i / 2;
        const QPoint at = dir == 0   ? QPoint(0, a.height() / 2)
                          : dir == 1 ? QPoint(a.width() - 1, a.height() / 2)
                          : dir == 2 ? QPoint(a.width() / 2, 0)
                                     : QPoint(a.width() / 2, a.height() - 1);
        arrowKeyColors[i] = pixelAt(a, at.x(), at.y());
    }

    leaveTimer_ = new QTimer();
    leaveTimer_->setInterval(kLeaveTimerMs);
    leaveTimer_->callOnTimeout([this] { leaveTimerTick(); });

    // An image passed in stays the caller's: the destructor then just takes the handlers off it
    // and does not delete it.
    if (imageControl) {
        image = imageControl;
        imageIsExternal = true;
    } else {
        image = new SkinImage(parentWidget);
        imageIsExternal = false;
    }
    image->setAutoSize(true);
    image->setEnabled(true);
    image->setVisible(true);
    image->setCursor(Qt::ArrowCursor);
    attachImage();

    for (const SkinIni::Entry& e : ini.entries(QStringLiteral("BUTTONPOS"))) {
        // Entries that are empty or do not parse are skipped, so one bad line does not make the
        // whole skin fail.
        if (e.value.isEmpty()) continue;
        const std::optional<ButtonPosEntry> pos = parseButtonPos(e.value);
        if (!pos) continue;
        // The back colour is the Normal sheet's pixel at the centre of the button: left 10 and
        // right 30 sample x = 20.
        const Colour back = pixelAt(normal, pos->left + (pos->right - pos->left) / 2,
                                    pos->top + (pos->bottom - pos->top) / 2);
        buttons.push_back(std::make_unique<SkinButton>(this, *pos, back));
    }

    const SkinEnvironment& env = skinEnv();
    fontName = env.interfaceFontName.isEmpty() ? QStringLiteral("DejaVu Sans") : env.interfaceFontName;
    fontCharset = env.interfaceCharset;

    image->setPicture(canvas);  // shares the pixels until the first change
    image->move(left, top);
    // The picture was just set from the canvas, so anything marked while the buttons were built
    // needs no flush.
    dirty = false;
    dirty_ = SkinRect{};
    return true;
}

const QImage& Skin::sheet(SheetKind kind) const {
    const int i = int(kind);
    // The flag is set before loading, so a sheet that cannot be loaded stays null and the disk is
    // not tried again on each call.
    if (!sheetRead_[i]) {
        sheetRead_[i] = true;
        sheets_[i] = loadSkinSheet(sheetPaths_[i], maxWidth_, maxHeight_);
    }
    return sheets_[i];
}

QImage& Skin::mutableSheet(SheetKind kind) {
    // Forces the load first; otherwise a later sheet() call would load the file over the caller's
    // changes.
    sheet(kind);
    return sheets_[int(kind)];
}

// Clearing the shared flag first tells callers further up the stack that the skin is gone. Timer
// and handlers both hold `this`, so they are stopped or detached before the buttons go.
Skin::~Skin() {
    *alive_ = false;
    cancelHint();
    stopLeaveTimer();
    if (leaveTimer_) {
        // The timer may be the one whose tick is running right now.
        if (dispatchDepth_ > 0) leaveTimer_->deleteLater();
        else delete leaveTimer_;
        leaveTimer_ = nullptr;
    }
    detachImage();
    buttons.clear();
    if (image && !imageIsExternal) {
        // A click handler may free the skin from inside the image's own
        // mouse event; the image then goes once that event has returned.
        if (dispatchDepth_ > 0) {
            image->hide();
            image->deleteLater();
        } else {
            delete image.data();
        }
    }
}

// The three handlers do the same thing: pointerUpdate tells press, move and release apart by the
// button state and what it remembers. Whether the window is in front is asked anew for each event.
void Skin::attachImage() {
    if (!image) return;
    image->setPointerHandlers(
        [this](int x, int y, bool down) { pointerUpdate({.x = x, .y = y, .leftButtonDown = down, .windowInFront = skinEnv().isForeground(window())}); },
        [this](int x, int y, bool down) { pointerUpdate({.x = x, .y = y, .leftButtonDown = down, .windowInFront = skinEnv().isForeground(window())}); },
        [this](int x, int y, bool down) { pointerUpdate({.x = x, .y = y, .leftButtonDown = down, .windowInFront = skinEnv().isForeground(window())}); });
}

void Skin::detachImage() {
    if (image) image->clearPointerHandlers();
}

// Null for a skin without a parent; callers have to check.
QWidget* Skin::window() const { return parent ? parent->window() : nullptr; }

// ---- skin-wide operations ---------------------------------------------------------

SkinButton* Skin::findButton(const QString& name) const {
    for (const auto& b : buttons)
        if (b->name == name) return b.get();
    return nullptr;
}

int Skin::indexOfName(const QString& name, const QStringList& names) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    return -1;
}

// An empty name keeps the current font, but the charset is taken as given. With repaint false the
// new values are stored and the buttons keep their old drawing until something draws them.
void Skin::setFont(const QString& name, int charset, bool repaint) {
    bool changed = false;
    if (!name.isEmpty() && name != fontName) {
        fontName = name;
        changed = true;
    }
    if (charset != fontCharset) {
        fontCharset = charset;
        changed = true;
    }
    if (repaint && changed) redrawAll();
}

void Skin::redrawAll() {
    for (const auto& b : buttons) b->draw();
    flush(true);
}

// Keeps one bounding rectangle, clipped to the canvas so that flush can copy rows without further
// checks. Marking 0..10 and then 50..60 across makes flush copy 0..60, including the untouched
// middle.
void Skin::markDirty(const SkinRect& r) {
    const SkinRect clip = r.intersected(SkinRect{0, 0, canvas.width(), canvas.height()});
    if (clip.isEmpty()) return;
    dirty = true;
    if (dirty_.isEmpty()) {
        dirty_ = clip;
        return;
    }
    dirty_ = SkinRect{std::min(dirty_.left, clip.left), std::min(dirty_.top, clip.top),
                      std::max(dirty_.right, clip.right), std::max(dirty_.bottom, clip.bottom)};
}

// The canvas starts out sharing the Normal sheet's pixels; comparing the data pointers shows
// whether it still does. After the first copy they differ and this costs nothing more.
void Skin::ownCanvas() {
    // Copy into pre-populated memory rather than let QImage detach into
    // fresh pages one page fault at a time.
    if (!canvas.isNull() && canvas.constBits() == normalSheet().constBits()) canvas = copyBitmap24(canvas);
}

// Brings the picture up to date with the canvas. Without force, nothing happens unless something
// was marked; with force, every row is copied, which also wipes out what was drawn straight on the
// picture, such as the frame from select.
void Skin::flush(bool force) {
    if (!force && !dirty) return;
    if (image) {
        QImage& picture = image->picture();
        // A picture that still shares pixels with the canvas or the sheet gets its own copy, as
        // does one of another size or format. The row copies below rely on both bitmaps having the
        // same layout.
        const bool shared = picture.constBits() == canvas.constBits() || picture.constBits() == normalSheet().constBits();
        if (shared || picture.size() != canvas.size() || picture.format() != canvas.format()) {
            image->setPicture(copyBitmap24(canvas));
        } else if (force) {
            for (int y = 0; y < canvas.height(); ++y)
                std::copy_n(canvas.constScanLine(y), canvas.width() * 3, picture.scanLine(y));
            image->pictureChanged(picture.rect());
        } else if (!dirty_.isEmpty()) {
            // Copies just the marked rows and columns at three bytes per pixel. A dirty area of
            // 10..30 by 5..8 copies 60 bytes from byte 30 on, in rows 5, 6 and 7.
            for (int y = dirty_.top; y < dirty_.bottom; ++y)
                std::copy_n(canvas.constScanLine(y) + dirty_.left * 3, dirty_.width() * 3,
                            picture.scanLine(y) + dirty_.left * 3);
            image->pictureChanged(dirty_.toQRect());
        }
    }
    ++flushCount_;
    dirty = false;
    dirty_ = SkinRect{};
}

void Skin::redraw(SkinButton* button) {
    if (!button) return;
    button->draw();
    flush(false);
}

void Skin::resetPointer() { pointerUpdate({}); }

void Skin::bringImageToFront() {
    if (image) image->raise();
}

// Sizes the window to the image and places it at the corner or centre of the given area. An empty
// area leaves the geometry alone, but the mask is still applied. False without a window, otherwise
// the result of the shaping.
bool Skin::placeWindow(int left, int top, int right, int bottom, bool centre, Colour maskColour) {
    QWidget* win = window();
    if (!win) return false;
    if (image && right - left > 0 && bottom - top > 0) {
        const QSize size = image->size();
        // Centring an image 300 wide in 0..1000 gives x = 350.
        int x = centre ? left + (right - left - size.width()) / 2 : left;
        int y = centre ? top + (bottom - top - size.height()) / 2 : top;
        const QRect screen = skinEnv().screenRect();
        // Right and bottom are limited first, left and top last, so an image larger than the
        // screen keeps its top left corner visible. On a screen 0..1920, x = 1700 with width 300
        // becomes 1620.
        if (x + size.width() > screen.left() + screen.width()) x = screen.left() + screen.width() - size.width();
        if (y + size.height() > screen.top() + screen.height()) y = screen.top() + screen.height() - size.height();
        x = std::max(x, screen.left());
        y = std::max(y, screen.top());
        win->setGeometry(x, y, size.width(), size.height());
    }
    return shapeWindowFromFile(win, maskPath, maskColour);
}

// Runs the handler for a named button with no pointer involved. Unlike the click loop in
// pointerUpdate, it asks neither effectivelyEnabled nor clickStep.
void Skin::invokeClick(const QString& name) {
    SkinButton* b = findButton(name);
    if (!onClick || !b) return;
    auto alive = alive_;
    ++dispatchDepth_;
    {
        SkinHandlerScope scope;
        onClick(this, b);
    }
    // The local copy of the flag outlives the skin, so it can be read even after the handler freed
    // it; the counter cannot.
    if (*alive) --dispatchDepth_;
}

bool Skin::anyButtonActive() const {
    return std::any_of(buttons.begin(), buttons.end(), [](const auto& b) { return b->isActive(); });
}

bool Skin::isButtonActive(const QString& name) const {
    const SkinButton* b = findButton(name);
    return b && b->isActive();
}

// ---- by-name operations -----------------------------------------------------------

void Skin::setVisible(const QString& name, bool visible) {
    SkinButton* b = findButton(name);
    if (b && b->setVisibleFlag(visible)) redraw(b);
}

void Skin::setVisible(const QStringList& names, bool visible) {
    for (const QString& n : names) setVisible(n, visible);
}

void Skin::setEnabled(const QString& name, bool enabled) {
    SkinButton* b = findButton(name);
    if (b && b->setEnabledFlag(enabled)) redraw(b);
}

void Skin::setEnabled(const QStringList& names, bool enabled) {
    for (const QString& n : names) setEnabled(n, enabled);
}

void Skin::setDrawWhenHidden(const QString& name, bool on) {
    if (SkinButton* b = findButton(name)) b->drawWhenHidden = on;
}

bool Skin::isChecked(const QString& name) const {
    const SkinButton* b = findButton(name);
    return b && b->checked;
}

void Skin::setChecked(const QString& name, bool on) {
    if (SkinButton* b = findButton(name)) b->setChecked(on);
}

void Skin::setChecked(const QStringList& names, bool on) {
    for (const QString& n : names) setChecked(n, on);
}

void Skin::setCheckButton(const QString& name, int group, bool noHoverLook) {
    if (SkinButton* b = findButton(name)) b->setCheckButton(group, noHoverLook);
}

void Skin::setCheckButton(const QStringList& names, int group, bool noHoverLook) {
    for (const QString& n : names) setCheckButton(n, group, noHoverLook);
}

void Skin::setSwatch(const QString& name, bool on) {
    if (SkinButton* b = findButton(name)) b->setSwatch(on);
}

void Skin::setTinted(const QString& name, int intensity) {
    if (SkinButton* b = findButton(name)) b->setTinted(intensity);
}

void Skin::setTint(const QString& name, Colour colour, int intensity, Repaint repaint) {
    SkinButton* b = findButton(name);
    if (b && b->setTint(colour, intensity) && repaint == Repaint::Now) flush(false);
}

void Skin::setRainbow(const QString& name, bool on) {
    SkinButton* b = findButton(name);
    if (b && b->setRainbow(on)) flush(false);
}

void Skin::setButtonImages(const QString& name, const QString& folder, const QString& normal, const QString& over,
                            const QString& down, const QString& disabled, bool keepOffset) {
    if (SkinButton* b = findButton(name)) b->setButtonImages(folder, normal, over, down, disabled, keepOffset);
}

void Skin::setTextColor(const QString& name, Colour colour, Repaint repaint) {
    SkinButton* b = findButton(name);
    if (!b) return;
    b->setTextColor(colour);
    if (repaint == Repaint::Now) redraw(b);
}

void Skin::setBackColor(const QString& name, Colour colour, Repaint repaint) {
    SkinButton* b = findButton(name);
    if (!b) return;
    b->backColor = colour;
    if (repaint == Repaint::Now) redraw(b);
}

// The button keeps a plain pointer to its companion, so both have to stay in this skin's button
// list. Nothing happens unless both names exist. Neither button is redrawn here.
void Skin::linkCompanion(const QString& name, const QString& companion, const CompanionOptions& options) {
    SkinButton* b = findButton(name);
    SkinButton* c = findButton(companion);
    if (!b || !c) return;
    b->companionArea = c->fileRect;
    b->companionName = companion;
    b->companion = c;
    b->companionClickable = options.clickable;
    c->checkedKeepsLook = options.keepsLook;
    c->visible = options.visible;
}

void Skin::setupSpin(const QString& name, int min, int max, int value, bool showNumber, const QString& text) {
    SkinButton* b = findButton(name);
    if (!b) return;
    b->setupSpin(min, max, value, showNumber, text);
    redraw(b);
}

void Skin::setSpinValue(const QString& name, int value, const QString& text) {
    SkinButton* b = findButton(name);
    if (!b || b->kind != ButtonKind::Spin) return;
    b->setSpinValue(value, text);
    redraw(b);
}

void Skin::setupSlider(const QString& name, int min, int max, int position, const SliderOptions& options) {
    SkinButton* b = findButton(name);
    if (!b) return;
    b->setupSlider(min, max, position, options);
    redraw(b);
}

void Skin::setSliderPosition(const QString& name, int position) {
    SkinButton* b = findButton(name);
    if (!b || b->kind != ButtonKind::Slider) return;
    b->setSliderPosition(position);
    redraw(b);
}

void Skin::setupLevel(const QString& name, int min, int max, int value, int threshold, const LevelOptions& options) {
    SkinButton* b = findButton(name);
    if (!b) return;
    b->setupLevel(min, max, value, threshold, options);
    redraw(b);
}

void Skin::setLevelRange(const QString& name, int min, int max, int value) {
    SkinButton* b = findButton(name);
    if (!b) return;
    b->setLevelRange(min, max, value);
    redraw(b);
}

void Skin::setLevel(const QString& name, int value) {
    SkinButton* b = findButton(name);
    if (b && b->setLevelValue(value)) redraw(b);
}

void Skin::makePictureFrame(const QString& name, const QString& areaName) {
    if (SkinButton* b = findButton(name)) b->makePictureFrame(findButton(areaName));
}

void Skin::showPicture(const QString& name, const QString& folder, const QString& file) {
    if (SkinButton* b = findButton(name)) b->showPicture(folder, file);
}

void Skin::setHint(const QString& name, const QString& text, const HintOptions& options) {
    if (SkinButton* b = findButton(name)) b->setHint(text, options);
}

void Skin::setText(const QString& name, const QString& caption, const TextSettings& settings, int size,
                    Colour colour, FontStyles style) {
    SkinButton* b = findButton(name);
    if (!b) return;
    // One font serves all four states.
    const SkinFont f{size, style, colour};
    const SkinFont fonts[4] = {f, f, f, f};
    b->setTextStyle(caption, settings, fonts);
}

void Skin::setTextPerState(const QString& name, const QString& caption, const TextSettings& settings,
                            const SkinFont& normal, const SkinFont& over, const SkinFont& down) {
    SkinButton* b = findButton(name);
    if (!b) return;
    // The order is normal, over, down, disabled; the disabled state borrows the normal font.
    const SkinFont fonts[4] = {normal, over, down, normal};
    b->setTextStyle(caption, settings, fonts);
}

void Skin::setTextColors3(const QString& name, const QString& caption, const TextSettings& settings, int size,
                           Colour normal, Colour over, Colour down, FontStyles style) {
    setTextColors4(findButton(name), caption, settings, size, normal, over, down, normal, style);
}

void Skin::setTextColors4(const QString& name, const QString& caption, const TextSettings& settings, int size,
                           Colour normal, Colour over, Colour down, Colour disabled, FontStyles style) {
    setTextColors4(findButton(name), caption, settings, size, normal, over, down, disabled, style);
}

void Skin::setTextColors4(SkinButton* button, const QString& caption, const TextSettings& settings, int size,
                           Colour normal, Colour over, Colour down, Colour disabled, FontStyles style) {
    if (!button) return;
    const SkinFont fonts[4] = {{size, style, normal}, {size, style, over}, {size, style, down}, {size, style, disabled}};
    button->setTextStyle(caption, settings, fonts);
}

void Skin::setTextFull(const QString& name, const QString& caption, const TextSettings& settings,
                        const SkinFont (&fonts)[4]) {
    setTextFull(findButton(name), caption, settings, fonts);
}

void Skin::setTextFull(SkinButton* button, const QString& caption, const TextSettings& settings,
                        const SkinFont (&fonts)[4]) {
    if (button) button->setTextStyle(caption, settings, fonts);
}

// ---- pointer --------------------------------------------------------------------------

void Skin::updateCursor(const SkinButton* button) {
    const bool hand = button ? (button->visible && button->effectivelyEnabled() &&
                                (button->main.hover || button->main.pressed))
                             : anyButtonActive();
    if (hand == handCursor_) return;
    handCursor_ = hand;
    if (image) image->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Skin::cancelHint() {
    BalloonHint* hint = skinEnv().balloonHint;
    if (hint && hint->isShowing()) hint->cancelHint();
}

// Shows nothing while another hint is up, so the old one has to be cancelled first. The position
// is in the parent's coordinates, centred over the button.
void Skin::showHintFor(SkinButton* b) {
    BalloonHint* hint = skinEnv().balloonHint;
    if (!hint || !image || !parent) return;
    const QString text = b->hintFromCaption ? b->caption : b->hint;
    if (text.isEmpty() || hint->isShowing()) return;
    const SkinRect& r = b->main.rect;
    const QPoint imagePos = image->pos();
    const int x = r.left + r.width() / 2 + imagePos.x();
    int y = imagePos.y() + r.top;
    bool down = false;
    const int parentTop = parent->mapToGlobal(QPoint(0, 0)).y();
    // In the top eighth of the screen the hint goes below the button. With height 1080 the limit
    // is 135: a parent at 40 and a button top at 60 give 100, so the hint hangs from the button's
    // bottom edge.
    if (parentTop + y < skinEnv().screenRect().height() / 8) {
        y = imagePos.y() + r.bottom;
        down = true;
    }
    hint->activateHint(parent, QPoint(x, y), text, down);
}

// Handles one pointer event in a fixed order: filter the press, then either continue a drag or
// update the buttons, flush, and notify. It can be entered again from a click handler, which is
// why dispatchDepth_ is a counter and not a flag.
void Skin::pointerUpdate(const PointerInput& input) {
    const int x = input.x;
    const int y = input.y;
    bool down = input.leftButtonDown;
    const bool foreground = input.windowInFront;
    const std::shared_ptr<bool> alive = alive_;
    ++dispatchDepth_;
    bool changed = false;

    // 1. A press that arrives right after a click notification is ignored
    //    until the button has been seen up.
    if (!down) swallowPress = false;
    else if (swallowPress) down = false;

    // What the buttons see (a swallowed press as the button up).
    const PointerInput seen{.x = x, .y = y, .leftButtonDown = down, .windowInFront = foreground};

    if (dragging) {  // 2.
        // Releasing the button or losing the foreground ends the drag; in select mode this commits
        // the selection.
        if (!(foreground && down)) {
            dragging = false;
            if (selectMode) select(true);
        } else if (selectMode) {
            select(false);
        } else {
            // Screen coordinates are used because the image moves along with the window. The
            // origin advances each time, so each move adds just the last step: from (500, 300) to
            // (512, 295) shifts the window by (12, -5). In select mode the origin stays put as a
            // corner of the rectangle.
            const QPoint pos = skinEnv().cursorPos();
            if (pos != dragOrigin && dragWindow) {
                if (QWidget* w = window()) {
                    w->move(w->pos() + (pos - dragOrigin));
                    if (skinEnv().windowMoved) skinEnv().windowMoved(w);
                }
            }
            dragOrigin = pos;
        }
        // select(true) runs the click handler, which may have freed the skin; then not even
        // dispatchDepth_ may be touched.
        if (!*alive) return;
    } else {
        // While a button is held, it alone sees the pointer, so sliding over its neighbours does
        // not light them up. The capture ends as soon as the button is no longer held.
        if (capturedButton) {  // 3.
            if (capturedButton->pointerUpdate(seen)) {
                updateCursor(capturedButton);
                capturedButton->draw();
                changed = true;
            }
            if (!capturedButton->isHeld()) {
                capturedButton = nullptr;
                changed = true;
            }
        } else {  // 4.
            // First pass: every button gets the event, and those that changed without being
            // hovered are drawn at once. This cancels the old hint before the second pass may show
            // a new one, and lets newly hovered buttons paint over them where they overlap.
            for (const auto& b : buttons) {
                if (b->pointerUpdate(seen) && !b->main.hover) {
                    b->changed = false;
                    b->draw();
                    cancelHint();
                    changed = true;
                }
                // The first held button in list order takes the capture.
                if (!capturedButton && b->isHeld()) capturedButton = b.get();
            }
            for (const auto& b : buttons) {
                if (!b->changed) continue;
                b->changed = false;
                b->draw();
                if (skinEnv().balloonHint) {
                    if (!b->main.hover || b->main.pressed || b->main.held || b->main.clicked || !b->hintOn)
                        cancelHint();
                    else
                        showHintFor(b.get());
                }
                changed = true;
            }
            updateCursor(nullptr);
            // A press that no button holds starts a drag, which moves the window or, in select
            // mode, draws the selection rectangle.
            if (dragWindow && foreground && down && !capturedButton) {
                dragging = true;
                dragOrigin = skinEnv().cursorPos();
                changed = true;
            }
        }
        // 5. Flush, then the click notifications.
        flush(false);
        // Goes by index and checks the size on each round, because a handler may change the list
        // and invalidate an iterator.
        for (size_t i = 0; i < buttons.size(); ++i) {
            SkinButton* b = buttons[i].get();
            if (!b->main.clicked) continue;
            // Cleared before the handler runs, so a nested pointerUpdate does not report the same
            // click again. A click on a disabled button is dropped.
            b->main.clicked = false;
            if (!b->effectivelyEnabled()) continue;
            if (!b->clickStep()) continue;
            notify(b, seen, alive);
            if (!*alive) return;  // the handler freed this skin
            changed = true;
        }
    }
    if (changed) restartLeaveTimer();  // 6.
    --dispatchDepth_;
}

// Draws the button, runs the handler and shows the result. Returns without touching a member if
// the handler freed the skin; the caller makes the same check.
void Skin::notify(SkinButton* b, const PointerInput& input, const std::shared_ptr<bool>& alive) {
    const bool down = input.leftButtonDown;
    const bool foreground = input.windowInFront;
    b->draw();
    if (!onClick) {
        flush(false);
        return;
    }
    // After a click on release, down is false, so the next press is treated as the button being up
    // until pointerUpdate sees it released.
    if (!(foreground && down)) swallowPress = !down;
    // Such a button is disarmed, and shown that way, for as long as the handler runs; it is armed
    // again afterwards.
    if (b->once) {
        b->armed = false;
        b->draw();
        flush(false);
    }
    {
        SkinHandlerScope scope;
        // Copy the handler: it may replace or free this skin.
        const SkinClickEvent handler = onClick;
        handler(this, b);
    }
    if (!*alive) return;
    if (b->once) {
        b->armed = true;
        b->draw();
    }
    flush(false);
}

void Skin::restartLeaveTimer() {
    if (leaveTimer_) leaveTimer_->start();
}

void Skin::stopLeaveTimer() {
    if (leaveTimer_) leaveTimer_->stop();
}

bool Skin::leaveTimerRunning() const { return leaveTimer_ && leaveTimer_->isActive(); }

// Finds out that the pointer has left, which the image's own events may not tell. While the left
// button is down it just waits for the next tick, so a drag or a held button is not disturbed.
void Skin::leaveTimerTick() {
    if (!image || !parent) {
        stopLeaveTimer();
        return;
    }
    const SkinEnvironment& env = skinEnv();
    if (env.leftButtonDown()) return;
    const QPoint pos = env.cursorPos();
    // The child control of the parent under the cursor (disabled ones ignored).
    QWidget* under = nullptr;
    const QPoint local = parent->mapFromGlobal(pos);
    const QObjectList& kids = parent->children();
    // Walks the children from last to first because later siblings lie on top. A control placed
    // over the image therefore counts as having left the image.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w || w->isWindow() || !w->isVisible() || !w->isEnabled()) continue;
        if (w->geometry().contains(local)) {
            under = w;
            break;
        }
    }
    QWidget* win = window();
    const bool left = under != image.data() || !env.isForeground(win) || env.topLevelAt(pos) != win;
    if (!left) return;
    const std::shared_ptr<bool> alive = alive_;
    // The empty input lets the buttons fall back to their idle look.
    pointerUpdate({});
    // Stopped afterwards, because pointerUpdate starts the timer again when a look changed. A
    // handler may also have freed the skin by now.
    if (*alive) stopLeaveTimer();
}

// Previews the selection while dragging, or commits it when finish is set. The rectangle runs from
// dragOrigin to the cursor, in either direction, and is kept within the image.
void Skin::select(bool finish) {
    if (!image || !selectAllowed) return;
    const bool ctrl = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    const QPoint a = image->mapFromGlobal(dragOrigin);
    const QPoint c = image->mapFromGlobal(skinEnv().cursorPos());
    int l = std::min(a.x(), c.x()), t = std::min(a.y(), c.y());
    int r = std::max(a.x(), c.x()), bt = std::max(a.y(), c.y());
    l = std::max(l, 1);
    t = std::max(t, 1);
    r = std::min(r, image->width() - 1);
    bt = std::min(bt, image->height() - 1);
    for (const auto& bp : buttons) {
        SkinButton* b = bp.get();
        if (!b->effectivelyEnabled()) continue;
        const SkinRect& m = b->main.rect;
        // A button counts as inside when the rectangle reaches its centre in both directions. For
        // left 10 and right 30, the rectangle must start at 20 or before and end at 20 or after:
        // 5..20 selects it, 5..18 does not.
        const bool inside = l <= m.left + m.width() / 2 && r >= m.right - m.width() / 2 &&
                            t <= m.top + m.height() / 2 && bt >= m.bottom - m.height() / 2;
        if (finish) {
            // Moves the pointer away from the button first, to end the hover look left by the
            // preview.
            b->pointerUpdate({.x = kFarAway, .y = kFarAway, .windowInFront = true});
            // With Ctrl, buttons inside are toggled and the rest keep their state; without it, the
            // new selection replaces the old one.
            if (inside) b->checked = ctrl ? !b->checked : true;
            else if (!ctrl) b->checked = false;
            b->draw();
        } else {
            // The preview changes checked just for drawing and puts it back below, so the commit
            // starts from the real state. With Ctrl, a checked button inside is shown unchecked
            // and not hovered, as the toggle will leave it.
            const bool wasChecked = b->checked;
            bool in = inside;
            if (wasChecked && in) {
                b->checked = false;
                b->draw();
                if (ctrl) in = false;
            }
            const bool ch = in ? b->pointerUpdate({.x = m.left, .y = m.top, .windowInFront = true})
                               : b->pointerUpdate({.x = kFarAway, .y = kFarAway, .windowInFront = true});
            if (ch) b->draw();
            b->checked = wasChecked;
        }
    }
    // A full copy is needed: the previous frame was drawn on the picture and is not part of the
    // dirty area.
    flush(true);
    if (finish) {
        if (onClick) {
            const std::shared_ptr<bool> alive = alive_;
            SkinHandlerScope scope;
            const SkinClickEvent handler = onClick;
            // A null button tells the handler that a selection was finished, so handlers used with
            // select mode must accept null.
            handler(this, nullptr);
            if (!*alive) return;
        }
    } else {
        // The frame goes on the picture and not on the canvas, so the next forced flush removes it
        // without redrawing any button.
        QImage& pic = image->picture();
        {
            QPainter p(&pic);
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(QPoint(l, t), QPoint(r, bt)));
        }
        image->update();
    }
}

}  // namespace vx::skin
