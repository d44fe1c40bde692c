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

constexpr int kLeaveTimerMs = 100;
constexpr int kFarAway = -(1 << 28);

QString JoinPath(const QString& folder, const QString& name) {
    QString f = folder;
    f.replace(u'\\', u'/');
    QString n = name;
    n.replace(u'\\', u'/');
    if (!f.isEmpty() && !f.endsWith(u'/')) f += u'/';
    return f + n;
}

Colour PixelAt(const QImage& img, int x, int y) {
    if (img.isNull() || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return 0;
    return PixelColour(img.constScanLine(y) + x * 3);
}

}  // namespace

const QStringList& TSkin::ArrowFileNames() {
    static const QStringList names = {
        QStringLiteral("scroll_arrow_up.bmp"),    QStringLiteral("scroll_arrow_up_dis.bmp"),
        QStringLiteral("scroll_arrow_down.bmp"),  QStringLiteral("scroll_arrow_down_dis.bmp"),
        QStringLiteral("scroll_arrow_left.bmp"),  QStringLiteral("scroll_arrow_left_dis.bmp"),
        QStringLiteral("scroll_arrow_right.bmp"), QStringLiteral("scroll_arrow_right_dis.bmp"),
    };
    return names;
}

std::unique_ptr<TSkin> TSkin::Create(const QString& skinFolder, const QString& iniName, QWidget* parent,
                                     TSkinImage* image, SkinClickEvent onClick, int left, int top, int maxWidth,
                                     int maxHeight) {
    std::unique_ptr<TSkin> skin(new TSkin());
    skin->OnClick = std::move(onClick);
    if (!skin->Load(skinFolder, iniName, parent, image, left, top, maxWidth, maxHeight)) return nullptr;
    return skin;
}

std::unique_ptr<TSkin> TSkin::Create(const QString& skinFolder, const QString& iniName, QWidget* parent,
                                     SkinClickEvent onClick, int left, int top, int maxWidth, int maxHeight) {
    return Create(skinFolder, iniName, parent, nullptr, std::move(onClick), left, top, maxWidth, maxHeight);
}

bool TSkin::Load(const QString& skinFolder, const QString& iniName, QWidget* parent, TSkinImage* image, int left,
                 int top, int maxWidth, int maxHeight) {
    DragWindow = true;
    Parent = parent;
    const QString iniPath = JoinPath(skinFolder, iniName);
    if (!QFileInfo(iniPath).isFile()) return false;
    SkinIni ini;
    if (!ini.Load(iniPath)) return false;
    const QString iniFolder = QFileInfo(iniPath).path() + u'/';
    const QString screen = QStringLiteral("SCREEN");
    auto sheetPath = [&](const char* key) { return iniFolder + ini.Value(screen, QString::fromLatin1(key)).replace(u'\\', u'/'); };

    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
    const char* keys[6] = {"Normal", "Over", "Down", "Disable", "Hide", "ColorMask"};
    for (int i = 0; i < 6; ++i) sheetPaths_[i] = sheetPath(keys[i]);
    const QImage& normal = Sheet(SheetKind::Normal);
    if (normal.isNull()) return false;
    // The working bitmap shares the Normal sheet's pixels until it is first
    // drawn on.
    Canvas = normal;
    MaskPath = sheetPath("Mask");

    const QStringList& arrows = ArrowFileNames();
    for (int i = 0; i < 8; ++i) {
        Arrows[i] = LoadSkinSheet(JoinPath(skinFolder, arrows[i]));
        const QImage& a = Arrows[i];
        if (a.isNull()) {
            ArrowKeyColors[i] = 0;
            continue;
        }
        const int dir = i / 2;
        const QPoint at = dir == 0   ? QPoint(0, a.height() / 2)
                          : dir == 1 ? QPoint(a.width() - 1, a.height() / 2)
                          : dir == 2 ? QPoint(a.width() / 2, 0)
                                     : QPoint(a.width() / 2, a.height() - 1);
        ArrowKeyColors[i] = PixelAt(a, at.x(), at.y());
    }

    leaveTimer_ = new QTimer();
    leaveTimer_->setInterval(kLeaveTimerMs);
    leaveTimer_->callOnTimeout([this] { LeaveTimerTick(); });

    if (image) {
        Image = image;
        ImageIsExternal = true;
    } else {
        Image = new TSkinImage(parent);
        ImageIsExternal = false;
    }
    Image->SetAutoSize(true);
    Image->setEnabled(true);
    Image->setVisible(true);
    Image->setCursor(Qt::ArrowCursor);
    AttachImage();

    for (const SkinIni::Entry& e : ini.Entries(QStringLiteral("BUTTONPOS"))) {
        if (e.value.isEmpty()) continue;
        const std::optional<ButtonPosEntry> pos = ParseButtonPos(e.value);
        if (!pos) continue;
        const Colour back = PixelAt(normal, pos->left + (pos->right - pos->left) / 2,
                                    pos->top + (pos->bottom - pos->top) / 2);
        Buttons.push_back(std::make_unique<TSkinButton>(this, *pos, back));
    }

    const SkinEnvironment& env = SkinEnv();
    FontName = env.InterfaceFontName.isEmpty() ? QStringLiteral("DejaVu Sans") : env.InterfaceFontName;
    FontCharset = env.InterfaceCharset;

    Image->SetPicture(Canvas);  // shares the pixels until the first change
    Image->move(left, top);
    Dirty = false;
    dirty_ = SkinRect{};
    return true;
}

const QImage& TSkin::Sheet(SheetKind kind) const {
    const int i = int(kind);
    if (!sheetRead_[i]) {
        sheetRead_[i] = true;
        sheets_[i] = LoadSkinSheet(sheetPaths_[i], maxWidth_, maxHeight_);
    }
    return sheets_[i];
}

QImage& TSkin::MutableSheet(SheetKind kind) {
    Sheet(kind);
    return sheets_[int(kind)];
}

TSkin::~TSkin() {
    *alive_ = false;
    CancelHint();
    StopLeaveTimer();
    if (leaveTimer_) {
        // The timer may be the one whose tick is running right now.
        if (dispatchDepth_ > 0) leaveTimer_->deleteLater();
        else delete leaveTimer_;
        leaveTimer_ = nullptr;
    }
    DetachImage();
    Buttons.clear();
    if (Image && !ImageIsExternal) {
        // A click handler may free the skin from inside the image's own
        // mouse event; the image then goes once that event has returned.
        if (dispatchDepth_ > 0) {
            Image->hide();
            Image->deleteLater();
        } else {
            delete Image.data();
        }
    }
}

void TSkin::AttachImage() {
    if (!Image) return;
    Image->SetPointerHandlers(
        [this](int x, int y, bool down) { PointerUpdate(x, y, down, SkinEnv().isForeground(Window())); },
        [this](int x, int y, bool down) { PointerUpdate(x, y, down, SkinEnv().isForeground(Window())); },
        [this](int x, int y, bool down) { PointerUpdate(x, y, down, SkinEnv().isForeground(Window())); });
}

void TSkin::DetachImage() {
    if (Image) Image->ClearPointerHandlers();
}

QWidget* TSkin::Window() const { return Parent ? Parent->window() : nullptr; }

// ---- skin-wide operations ---------------------------------------------------------

TSkinButton* TSkin::FindButton(const QString& name) const {
    for (const auto& b : Buttons)
        if (b->Name == name) return b.get();
    return nullptr;
}

int TSkin::IndexOfName(const QString& name, const QStringList& names) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    return -1;
}

void TSkin::SetFont(const QString& name, int charset, bool redraw) {
    bool changed = false;
    if (!name.isEmpty() && name != FontName) {
        FontName = name;
        changed = true;
    }
    if (charset != FontCharset) {
        FontCharset = charset;
        changed = true;
    }
    if (redraw && changed) RedrawAll();
}

void TSkin::RedrawAll() {
    for (const auto& b : Buttons) b->Draw();
    Flush(true);
}

void TSkin::MarkDirty(const SkinRect& r) {
    const SkinRect clip = r.intersected(SkinRect{0, 0, Canvas.width(), Canvas.height()});
    if (clip.isEmpty()) return;
    Dirty = true;
    if (dirty_.isEmpty()) {
        dirty_ = clip;
        return;
    }
    dirty_ = SkinRect{std::min(dirty_.left, clip.left), std::min(dirty_.top, clip.top),
                      std::max(dirty_.right, clip.right), std::max(dirty_.bottom, clip.bottom)};
}

void TSkin::OwnCanvas() {
    // Copy into pre-populated memory rather than let QImage detach into
    // fresh pages one page fault at a time.
    if (!Canvas.isNull() && Canvas.constBits() == NormalSheet().constBits()) Canvas = CopyBitmap24(Canvas);
}

void TSkin::Flush(bool force) {
    if (!force && !Dirty) return;
    if (Image) {
        QImage& picture = Image->Picture();
        const bool shared = picture.constBits() == Canvas.constBits() || picture.constBits() == NormalSheet().constBits();
        if (shared || picture.size() != Canvas.size() || picture.format() != Canvas.format()) {
            Image->SetPicture(CopyBitmap24(Canvas));
        } else if (force) {
            for (int y = 0; y < Canvas.height(); ++y)
                std::copy_n(Canvas.constScanLine(y), Canvas.width() * 3, picture.scanLine(y));
            Image->PictureChanged(picture.rect());
        } else if (!dirty_.isEmpty()) {
            for (int y = dirty_.top; y < dirty_.bottom; ++y)
                std::copy_n(Canvas.constScanLine(y) + dirty_.left * 3, dirty_.width() * 3,
                            picture.scanLine(y) + dirty_.left * 3);
            Image->PictureChanged(dirty_.toQRect());
        }
    }
    ++flushCount_;
    Dirty = false;
    dirty_ = SkinRect{};
}

void TSkin::Redraw(TSkinButton* button) {
    if (!button) return;
    button->Draw();
    Flush(false);
}

void TSkin::ResetPointer() { PointerUpdate(0, 0, false, false); }

void TSkin::BringImageToFront() {
    if (Image) Image->raise();
}

int TSkin::PlaceWindow(int left, int top, int right, int bottom, bool centre, Colour maskColour) {
    QWidget* window = Window();
    if (!window) return 0;
    if (Image && right - left > 0 && bottom - top > 0) {
        const QSize size = Image->size();
        int x = centre ? left + (right - left - size.width()) / 2 : left;
        int y = centre ? top + (bottom - top - size.height()) / 2 : top;
        const QRect screen = SkinEnv().screenRect();
        if (x + size.width() > screen.left() + screen.width()) x = screen.left() + screen.width() - size.width();
        if (y + size.height() > screen.top() + screen.height()) y = screen.top() + screen.height() - size.height();
        x = std::max(x, screen.left());
        y = std::max(y, screen.top());
        window->setGeometry(x, y, size.width(), size.height());
    }
    return ShapeWindowFromFile(window, MaskPath, maskColour) ? 1 : 0;
}

void TSkin::InvokeClick(const QString& name) {
    TSkinButton* b = FindButton(name);
    if (!OnClick || !b) return;
    auto alive = alive_;
    ++dispatchDepth_;
    {
        SkinHandlerScope scope;
        OnClick(this, b);
    }
    if (*alive) --dispatchDepth_;
}

bool TSkin::AnyButtonActive() const {
    return std::any_of(Buttons.begin(), Buttons.end(), [](const auto& b) { return b->IsActive(); });
}

bool TSkin::IsButtonActive(const QString& name) const {
    const TSkinButton* b = FindButton(name);
    return b && b->IsActive();
}

// ---- by-name operations -----------------------------------------------------------

void TSkin::SetVisible(const QString& name, bool visible) {
    TSkinButton* b = FindButton(name);
    if (b && b->SetVisibleFlag(visible)) Redraw(b);
}

void TSkin::SetVisible(const QStringList& names, bool visible) {
    for (const QString& n : names) SetVisible(n, visible);
}

void TSkin::SetEnabled(const QString& name, bool enabled) {
    TSkinButton* b = FindButton(name);
    if (b && b->SetEnabledFlag(enabled)) Redraw(b);
}

void TSkin::SetEnabled(const QStringList& names, bool enabled) {
    for (const QString& n : names) SetEnabled(n, enabled);
}

void TSkin::SetDrawWhenHidden(const QString& name, bool on) {
    if (TSkinButton* b = FindButton(name)) b->DrawWhenHidden = on;
}

bool TSkin::IsChecked(const QString& name) const {
    const TSkinButton* b = FindButton(name);
    return b && b->Checked;
}

void TSkin::SetChecked(const QString& name, bool on) {
    if (TSkinButton* b = FindButton(name)) b->SetChecked(on);
}

void TSkin::SetChecked(const QStringList& names, bool on) {
    for (const QString& n : names) SetChecked(n, on);
}

void TSkin::SetCheckButton(const QString& name, int group, bool noHoverLook) {
    if (TSkinButton* b = FindButton(name)) b->SetCheckButton(group, noHoverLook);
}

void TSkin::SetCheckButton(const QStringList& names, int group, bool noHoverLook) {
    for (const QString& n : names) SetCheckButton(n, group, noHoverLook);
}

void TSkin::SetSwatch(const QString& name, bool on) {
    if (TSkinButton* b = FindButton(name)) b->SetSwatch(on);
}

void TSkin::SetTinted(const QString& name, int intensity) {
    if (TSkinButton* b = FindButton(name)) b->SetTinted(intensity);
}

void TSkin::SetTint(const QString& name, Colour colour, int intensity, bool flush) {
    TSkinButton* b = FindButton(name);
    if (b && b->SetTint(colour, intensity) && flush) Flush(false);
}

void TSkin::SetRainbow(const QString& name, bool on) {
    TSkinButton* b = FindButton(name);
    if (b && b->SetRainbow(on)) Flush(false);
}

void TSkin::SetButtonImages(const QString& name, const QString& folder, const QString& normal, const QString& over,
                            const QString& down, const QString& disabled, bool keepOffset) {
    if (TSkinButton* b = FindButton(name)) b->SetButtonImages(folder, normal, over, down, disabled, keepOffset);
}

void TSkin::SetTextColor(const QString& name, Colour colour, bool redraw) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->SetTextColor(colour);
    if (redraw) Redraw(b);
}

void TSkin::SetBackColor(const QString& name, Colour colour, bool redraw) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->BackColor = colour;
    if (redraw) Redraw(b);
}

void TSkin::LinkCompanion(const QString& name, const QString& companion, bool companionVisible,
                          bool companionClickable, bool companionKeepsLook) {
    TSkinButton* b = FindButton(name);
    TSkinButton* c = FindButton(companion);
    if (!b || !c) return;
    b->CompanionArea = c->FileRect;
    b->CompanionName = companion;
    b->Companion = c;
    b->CompanionClickable = companionClickable;
    c->CheckedKeepsLook = companionKeepsLook;
    c->Visible = companionVisible;
}

void TSkin::SetupSpin(const QString& name, int min, int max, int value, bool showNumber, const QString& text) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->SetupSpin(min, max, value, showNumber, text);
    Redraw(b);
}

void TSkin::SetSpinValue(const QString& name, int value, const QString& text) {
    TSkinButton* b = FindButton(name);
    if (!b || b->Kind != ButtonKind::Spin) return;
    b->SetSpinValue(value, text);
    Redraw(b);
}

void TSkin::SetupSlider(const QString& name, int min, int max, int position, bool reversed, bool thumbMode, bool flip,
                        int x0, int y0, int x1, int y1) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->SetupSlider(min, max, position, reversed, thumbMode, flip, x0, y0, x1, y1);
    Redraw(b);
}

void TSkin::SetSliderPosition(const QString& name, int position) {
    TSkinButton* b = FindButton(name);
    if (!b || b->Kind != ButtonKind::Slider) return;
    b->SetSliderPosition(position);
    Redraw(b);
}

void TSkin::SetupLevel(const QString& name, int min, int max, int value, int threshold, bool showText,
                       bool fillFromFar) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->SetupLevel(min, max, value, threshold, showText, fillFromFar);
    Redraw(b);
}

void TSkin::SetLevelRange(const QString& name, int min, int max, int value) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    b->SetLevelRange(min, max, value);
    Redraw(b);
}

void TSkin::SetLevel(const QString& name, int value) {
    TSkinButton* b = FindButton(name);
    if (b && b->SetLevelValue(value)) Redraw(b);
}

void TSkin::MakePictureFrame(const QString& name, const QString& areaName) {
    if (TSkinButton* b = FindButton(name)) b->MakePictureFrame(FindButton(areaName));
}

void TSkin::ShowPicture(const QString& name, const QString& folder, const QString& file) {
    if (TSkinButton* b = FindButton(name)) b->ShowPicture(folder, file);
}

void TSkin::SetHint(const QString& name, const QString& text, bool show, bool captionFallback) {
    if (TSkinButton* b = FindButton(name)) b->SetHint(text, show, captionFallback);
}

void TSkin::SetText(const QString& name, const QString& caption, const TextSettings& settings, int size,
                    Colour colour, FontStyles style) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    const SkinFont f{size, style, colour};
    const SkinFont fonts[4] = {f, f, f, f};
    b->SetTextStyle(caption, settings, fonts);
}

void TSkin::SetTextPerState(const QString& name, const QString& caption, const TextSettings& settings,
                            const SkinFont& normal, const SkinFont& over, const SkinFont& down) {
    TSkinButton* b = FindButton(name);
    if (!b) return;
    const SkinFont fonts[4] = {normal, over, down, normal};
    b->SetTextStyle(caption, settings, fonts);
}

void TSkin::SetTextColors3(const QString& name, const QString& caption, const TextSettings& settings, int size,
                           Colour normal, Colour over, Colour down, FontStyles style) {
    SetTextColors4(FindButton(name), caption, settings, size, normal, over, down, normal, style);
}

void TSkin::SetTextColors4(const QString& name, const QString& caption, const TextSettings& settings, int size,
                           Colour normal, Colour over, Colour down, Colour disabled, FontStyles style) {
    SetTextColors4(FindButton(name), caption, settings, size, normal, over, down, disabled, style);
}

void TSkin::SetTextColors4(TSkinButton* button, const QString& caption, const TextSettings& settings, int size,
                           Colour normal, Colour over, Colour down, Colour disabled, FontStyles style) {
    if (!button) return;
    const SkinFont fonts[4] = {{size, style, normal}, {size, style, over}, {size, style, down}, {size, style, disabled}};
    button->SetTextStyle(caption, settings, fonts);
}

void TSkin::SetTextFull(const QString& name, const QString& caption, const TextSettings& settings,
                        const SkinFont (&fonts)[4]) {
    SetTextFull(FindButton(name), caption, settings, fonts);
}

void TSkin::SetTextFull(TSkinButton* button, const QString& caption, const TextSettings& settings,
                        const SkinFont (&fonts)[4]) {
    if (button) button->SetTextStyle(caption, settings, fonts);
}

// ---- pointer --------------------------------------------------------------------------

void TSkin::UpdateCursor(const TSkinButton* button) {
    const bool hand = button ? (button->Visible && button->EffectivelyEnabled() &&
                                (button->Main.Hover || button->Main.Pressed))
                             : AnyButtonActive();
    if (hand == handCursor_) return;
    handCursor_ = hand;
    if (Image) Image->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TSkin::CancelHint() {
    TSkinBalloonHint* hint = SkinEnv().BalloonHint;
    if (hint && hint->IsShowing()) hint->CancelHint();
}

void TSkin::ShowHintFor(TSkinButton* b) {
    TSkinBalloonHint* hint = SkinEnv().BalloonHint;
    if (!hint || !Image || !Parent) return;
    const QString text = b->HintFromCaption ? b->Caption : b->Hint;
    if (text.isEmpty() || hint->IsShowing()) return;
    const SkinRect& r = b->Main.Rect;
    const QPoint imagePos = Image->pos();
    const int x = r.left + r.width() / 2 + imagePos.x();
    int y = imagePos.y() + r.top;
    bool down = false;
    const int parentTop = Parent->mapToGlobal(QPoint(0, 0)).y();
    if (parentTop + y < SkinEnv().screenRect().height() / 8) {
        y = imagePos.y() + r.bottom;
        down = true;
    }
    hint->ActivateHint(Parent, QPoint(x, y), text, down);
}

void TSkin::PointerUpdate(int x, int y, bool down, bool foreground) {
    const std::shared_ptr<bool> alive = alive_;
    ++dispatchDepth_;
    bool changed = false;

    // 1. A press that arrives right after a click notification is ignored
    //    until the button has been seen up.
    if (!down) SwallowPress = false;
    else if (SwallowPress) down = false;

    if (Dragging) {  // 2.
        if (!(foreground && down)) {
            Dragging = false;
            if (SelectMode) Select(true);
        } else if (SelectMode) {
            Select(false);
        } else {
            const QPoint pos = SkinEnv().cursorPos();
            if (pos != DragOrigin && DragWindow) {
                if (QWidget* w = Window()) {
                    w->move(w->pos() + (pos - DragOrigin));
                    if (SkinEnv().WindowMoved) SkinEnv().WindowMoved(w);
                }
            }
            DragOrigin = pos;
        }
        if (!*alive) return;
    } else {
        if (CapturedButton) {  // 3.
            if (CapturedButton->PointerUpdate(x, y, down, foreground)) {
                UpdateCursor(CapturedButton);
                CapturedButton->Draw();
                changed = true;
            }
            if (!CapturedButton->IsHeld()) {
                CapturedButton = nullptr;
                changed = true;
            }
        } else {  // 4.
            for (const auto& b : Buttons) {
                if (b->PointerUpdate(x, y, down, foreground) && !b->Main.Hover) {
                    b->Changed = false;
                    b->Draw();
                    CancelHint();
                    changed = true;
                }
                if (!CapturedButton && b->IsHeld()) CapturedButton = b.get();
            }
            for (const auto& b : Buttons) {
                if (!b->Changed) continue;
                b->Changed = false;
                b->Draw();
                if (SkinEnv().BalloonHint) {
                    if (!b->Main.Hover || b->Main.Pressed || b->Main.Held || b->Main.Clicked || !b->HintOn)
                        CancelHint();
                    else
                        ShowHintFor(b.get());
                }
                changed = true;
            }
            UpdateCursor(nullptr);
            if (DragWindow && foreground && down && !CapturedButton) {
                Dragging = true;
                DragOrigin = SkinEnv().cursorPos();
                changed = true;
            }
        }
        // 5. Flush, then the click notifications.
        Flush(false);
        for (size_t i = 0; i < Buttons.size(); ++i) {
            TSkinButton* b = Buttons[i].get();
            if (!b->Main.Clicked) continue;
            b->Main.Clicked = false;
            if (!b->EffectivelyEnabled()) continue;
            if (!b->ClickStep()) continue;
            Notify(b, down, foreground, alive);
            if (!*alive) return;  // the handler freed this skin
            changed = true;
        }
    }
    if (changed) RestartLeaveTimer();  // 6.
    --dispatchDepth_;
}

void TSkin::Notify(TSkinButton* b, bool down, bool foreground, const std::shared_ptr<bool>& alive) {
    b->Draw();
    if (!OnClick) {
        Flush(false);
        return;
    }
    if (!(foreground && down)) SwallowPress = !down;
    if (b->Once) {
        b->Armed = false;
        b->Draw();
        Flush(false);
    }
    {
        SkinHandlerScope scope;
        // Copy the handler: it may replace or free this skin.
        const SkinClickEvent handler = OnClick;
        handler(this, b);
    }
    if (!*alive) return;
    if (b->Once) {
        b->Armed = true;
        b->Draw();
    }
    Flush(false);
}

void TSkin::RestartLeaveTimer() {
    if (leaveTimer_) leaveTimer_->start();
}

void TSkin::StopLeaveTimer() {
    if (leaveTimer_) leaveTimer_->stop();
}

bool TSkin::LeaveTimerRunning() const { return leaveTimer_ && leaveTimer_->isActive(); }

void TSkin::LeaveTimerTick() {
    if (!Image || !Parent) {
        StopLeaveTimer();
        return;
    }
    const SkinEnvironment& env = SkinEnv();
    if (env.leftButtonDown()) return;
    const QPoint pos = env.cursorPos();
    // The child control of the parent under the cursor (disabled ones ignored).
    QWidget* under = nullptr;
    const QPoint local = Parent->mapFromGlobal(pos);
    const QObjectList& kids = Parent->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w || w->isWindow() || !w->isVisible() || !w->isEnabled()) continue;
        if (w->geometry().contains(local)) {
            under = w;
            break;
        }
    }
    QWidget* window = Window();
    const bool left = under != Image.data() || !env.isForeground(window) || env.topLevelAt(pos) != window;
    if (!left) return;
    const std::shared_ptr<bool> alive = alive_;
    PointerUpdate(0, 0, false, false);
    if (*alive) StopLeaveTimer();
}

void TSkin::Select(bool finish) {
    if (!Image || !SelectAllowed) return;
    const bool ctrl = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    const QPoint a = Image->mapFromGlobal(DragOrigin);
    const QPoint c = Image->mapFromGlobal(SkinEnv().cursorPos());
    int l = std::min(a.x(), c.x()), t = std::min(a.y(), c.y());
    int r = std::max(a.x(), c.x()), bt = std::max(a.y(), c.y());
    l = std::max(l, 1);
    t = std::max(t, 1);
    r = std::min(r, Image->width() - 1);
    bt = std::min(bt, Image->height() - 1);
    for (const auto& bp : Buttons) {
        TSkinButton* b = bp.get();
        if (!b->EffectivelyEnabled()) continue;
        const SkinRect& m = b->Main.Rect;
        const bool inside = l <= m.left + m.width() / 2 && r >= m.right - m.width() / 2 &&
                            t <= m.top + m.height() / 2 && bt >= m.bottom - m.height() / 2;
        if (finish) {
            b->PointerUpdate(kFarAway, kFarAway, false, true);
            if (inside) b->Checked = ctrl ? !b->Checked : true;
            else if (!ctrl) b->Checked = false;
            b->Draw();
        } else {
            const bool wasChecked = b->Checked;
            bool in = inside;
            if (wasChecked && in) {
                b->Checked = false;
                b->Draw();
                if (ctrl) in = false;
            }
            const bool ch = in ? b->PointerUpdate(m.left, m.top, false, true)
                               : b->PointerUpdate(kFarAway, kFarAway, false, true);
            if (ch) b->Draw();
            b->Checked = wasChecked;
        }
    }
    Flush(true);
    if (finish) {
        if (OnClick) {
            const std::shared_ptr<bool> alive = alive_;
            SkinHandlerScope scope;
            const SkinClickEvent handler = OnClick;
            handler(this, nullptr);
            if (!*alive) return;
        }
    } else {
        QImage& pic = Image->Picture();
        {
            QPainter p(&pic);
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(QPoint(l, t), QPoint(r, bt)));
        }
        Image->update();
    }
}

}  // namespace vx::skin
