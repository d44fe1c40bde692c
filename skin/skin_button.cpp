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

int PointsToPixels(int points) { return (std::abs(points) * 96 + 36) / 72; }

QFont CaptionFont(const QString& family, const SkinFont& font) {
    QFont f(family);
    f.setPixelSize(std::max(1, PointsToPixels(font.Size)));
    f.setBold(font.Style & kBold);
    f.setItalic(font.Style & kItalic);
    f.setUnderline(font.Style & kUnderline);
    f.setStrikeOut(font.Style & kStrikeOut);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

namespace {

// Left or right edge of a skewed button at row y: the top end is shifted by
// `skew` pixels relative to the bottom end.
int EdgeAt(int edge, int skew, int top, int bottom, int y) {
    if (skew == 0) return edge;
    const int h = bottom - top;
    if (h <= 0) return edge;
    const float q = float(skew) / float(h);
    return edge + int(float(bottom - y) * q + 0.5f);
}

int Clamp(int v, int lo, int hi) { return lo > hi ? lo : std::clamp(v, lo, hi); }

}  // namespace

TSkinButton::TSkinButton(TSkin* skin, const ButtonPosEntry& e, Colour backColor) : skin_(skin) {
    Name = e.name;
    Flags = e.flags;
    BackColor = backColor;
    TextColor = (backColor ^ 0xFFFFFFu) & 0xFFFFFFu;
    for (SkinFont& f : Fonts) f = SkinFont{8, 0, TextColor};
    FileRect = SkinRect{e.left, e.top, e.right, e.bottom};
    Main.Rect = FileRect;
    NumberPart.Rect = UpPart.Rect = DownPart.Rect = FileRect;
    ThumbPart.Rect = TrackPart.Rect = FileRect;
    TextRect = SkinRect{e.textLeft, e.textTop, e.textRight, e.textBottom};
    SkewLeft = e.skewLeft;
    SkewRight = e.skewRight;
    Once = e.once;
}

bool TSkinButton::IsHeld() const { return Main.Held || (CapturedPart && CapturedPart->Held); }

bool TSkinButton::IsActive() const {
    return Visible && EffectivelyEnabled() && (Main.Hover || Main.Pressed || Main.Held || Main.Clicked);
}

bool TSkinButton::HitTest(const SkinPart& part, int x, int y) const {
    const SkinRect& r = part.Rect;
    if (&part == &Main && (SkewLeft != 0 || SkewRight != 0)) {
        if (x < std::min(r.left, r.left + SkewLeft) || x >= std::max(r.right, r.right + SkewRight)) return false;
        if (y < r.top || y >= r.bottom) return false;
        const int l = EdgeAt(r.left, SkewLeft, r.top, r.bottom, y);
        const int rr = EdgeAt(r.right, SkewRight, r.top, r.bottom, y);
        return l <= x && x < rr;
    }
    if (r.contains(x, y)) return true;
    if (&part == &Main && CompanionClickable && !CompanionArea.isEmpty() && CompanionArea.contains(x, y))
        return !Companion || Companion->Main.Rect.contains(x, y);
    return false;
}

const QImage* TSkinButton::SheetFor(const SkinPart& part) const {
    const TSkin& s = *skin_;
    auto present = [](const QImage& img) -> const QImage* { return img.isNull() ? nullptr : &img; };
    if (!Visible) return present(s.HideSheet()) ? &s.HideSheet() : present(s.NormalSheet());
    if (Checked && !CheckedKeepsLook) return present(s.DownSheet());
    if (!EffectivelyEnabled()) return present(s.DisableSheet()) ? &s.DisableSheet() : present(s.NormalSheet());
    if (!part.Hover) return present(s.NormalSheet());
    if (part.Pressed) return present(s.DownSheet());
    if (Kind == ButtonKind::Check && NoHoverLook) return present(s.NormalSheet());
    return present(s.OverSheet());
}

int TSkinButton::FontState() const {
    if (!EffectivelyEnabled()) return kFontDisabled;
    if (Checked) return kFontDown;
    if (!Main.Hover) return kFontNormal;
    if (Main.Pressed) return kFontDown;
    return kFontOver;
}

// ---- pointer ----------------------------------------------------------------

void TSkinButton::PlaceThumbAlongTrack(int x, int y) {
    SkinRect& t = ThumbPart.Rect;
    const SkinRect& k = TrackPart.Rect;
    if (Vertical) {
        const int h = t.height();
        t.top = y - h / 2;
        t.top = Clamp(t.top, k.top, k.bottom - h);
        t.bottom = t.top + h;
    } else {
        const int w = t.width();
        t.left = x - w / 2;
        t.left = Clamp(t.left, k.left, k.right - w);
        t.right = t.left + w;
    }
}

bool TSkinButton::UpdatePart(SkinPart& p, int x, int y, bool down, bool foreground) {
    const bool isSub = &p != &Main;
    // 1. The thumb being dragged.
    if (&p == &ThumbPart && CapturedPart == &ThumbPart && ThumbPart.Held && Visible && EffectivelyEnabled()) {
        if (!ThumbMode) {
            const SkinRect& k = TrackPart.Rect;
            Marker = QPoint(Clamp(x, k.left, k.right - 1), Clamp(y, k.top, k.bottom - 1));
        } else {
            PlaceThumbAlongTrack(x, y);
        }
        int pos = 0;
        if (SliderPositionAt(x, y, pos) && pos != SliderPos) ThumbPart.Clicked = true;
        if (down && foreground) {
            Main.Held = true;
            Main.Clicked = ThumbPart.Clicked;
            return true;
        }
    }
    // 2. Another sub-part holds the pointer.
    if (CapturedPart && &p != CapturedPart && &p != &Main) return false;
    // 3. While the thumb is captured.
    if (CapturedPart == &ThumbPart && Visible) {
        if (down && foreground) {
            Main.Held = true;
            Main.Clicked = true;
            return true;
        }
        x = p.Rect.left + p.Rect.width() / 2;
        y = p.Rect.top + p.Rect.height() / 2;
    }
    bool changed = false;
    if (foreground && Visible && HitTest(p, x, y)) {  // 4.
        if (!p.Hover) {
            p.Hover = true;
            changed = true;
        }
        if (p.Pressed) {
            if (!down && p.Held) {
                p.Held = false;
                p.Pressed = false;
                p.Clicked = true;
                changed = true;
            }
        } else if (down) {
            p.Pressed = true;
            p.Held = true;
            changed = true;
        }
    } else {  // 5.
        if (p.Pressed || p.Hover) {
            p.Pressed = false;
            p.Hover = false;
            changed = true;
        }
        if (!(down && foreground)) p.Held = false;
    }
    if (isSub) {  // 6.
        if (p.Held && !CapturedPart) CapturedPart = &p;
        else if (CapturedPart == &p && !p.Held) CapturedPart = nullptr;
    }
    return changed;
}

bool TSkinButton::PointerUpdate(int x, int y, bool down, bool foreground) {
    lastX_ = x;
    lastY_ = y;
    lastDown_ = down;
    lastForeground_ = foreground;
    bool changed = UpdatePart(Main, x, y, down, foreground);
    if (Kind == ButtonKind::Spin) {
        changed |= UpdatePart(NumberPart, x, y, down, foreground);
        changed |= UpdatePart(UpPart, x, y, down, foreground);
        changed |= UpdatePart(DownPart, x, y, down, foreground);
    } else if (Kind == ButtonKind::Slider) {
        const bool thumb = UpdatePart(ThumbPart, x, y, down, foreground);
        if (thumb) {
            UpdatePart(TrackPart, x, y, false, false);
            changed = true;
        } else {
            changed |= UpdatePart(TrackPart, x, y, down, foreground);
        }
    }
    Changed = changed;
    return changed;
}

void TSkinButton::ClearPointerState() {
    for (SkinPart* p : {&Main, &NumberPart, &UpPart, &DownPart, &ThumbPart, &TrackPart})
        p->Pressed = p->Hover = p->Held = p->Clicked = false;
    CapturedPart = nullptr;
    Changed = false;
}

// ---- click step ---------------------------------------------------------------

bool TSkinButton::ClickStep() {
    switch (Kind) {
    case ButtonKind::Check:
        if (Group < 0) {
            SetChecked(!Checked);
            return true;
        }
        if (!Checked) {
            SetChecked(true);
            return true;
        }
        return false;
    case ButtonKind::Spin: {
        const bool number = NumberPart.Clicked, up = UpPart.Clicked, dn = DownPart.Clicked;
        NumberPart.Clicked = UpPart.Clicked = DownPart.Clicked = false;
        NumberClicked = false;
        if (number) {
            NumberClicked = true;
            return true;
        }
        if (up) {
            if (int64_t(SpinValue) + 1 <= SpinMax) {
                SetSpinValue(SpinValue + 1, Caption);
                return true;
            }
            return false;
        }
        if (dn) {
            if (int64_t(SpinValue) - 1 >= SpinMin) {
                SetSpinValue(SpinValue - 1, Caption);
                return true;
            }
        }
        return false;
    }
    case ButtonKind::Slider: {
        const bool thumb = ThumbPart.Clicked, track = TrackPart.Clicked;
        ThumbPart.Clicked = TrackPart.Clicked = false;
        if (!thumb && !track) return false;
        bool notify = false;
        int pos = 0;
        if (SliderPositionAt(lastX_, lastY_, pos) && pos != SliderPos) {
            SetSliderPosition(pos);
            notify = true;
        }
        if (thumb && !(lastDown_ && lastForeground_)) SetSliderPosition(SliderPos);
        return notify;
    }
    case ButtonKind::Level:
        return false;
    default:
        return true;
    }
}

// ---- kind operations -------------------------------------------------------------

void TSkinButton::SetChecked(bool on) {
    if (Checked != on) {
        Checked = on;
        Draw();
        if (Group >= 0 && on) {
            for (const auto& other : skin_->Buttons) {
                if (other.get() == this || other->Group != Group || !other->Checked) continue;
                other->Checked = false;
                other->Draw();
            }
        }
    }
    skin_->Flush(false);
}

void TSkinButton::SetCheckButton(int group, bool noHoverLook) {
    Kind = ButtonKind::Check;
    Group = group;
    NoHoverLook = noHoverLook;
}

bool TSkinButton::SetVisibleFlag(bool visible) {
    if (Visible == visible) return false;
    Visible = visible;
    return true;
}

bool TSkinButton::SetEnabledFlag(bool enabled) {
    if (enabled == EffectivelyEnabled()) return false;
    Enabled = enabled;
    return true;
}

void TSkinButton::SetupSpin(int min, int max, int value, bool showNumber, const QString& text) {
    Kind = ButtonKind::Spin;
    SpinMin = min;
    SpinMax = max;
    ShowNumber = showNumber;
    Align = 0;
    NumberPart = UpPart = DownPart = Main;
    if (TextRect.left == FileRect.left && TextRect.right == FileRect.right) {
        NumberPart.Rect.right = Main.Rect.right - 16;
        TextRect = NumberPart.Rect;
    } else {
        NumberPart.Rect.right = TextRect.right;
    }
    UpPart.Rect.left = DownPart.Rect.left = NumberPart.Rect.right;
    UpPart.Rect.bottom = UpPart.Rect.bottom - UpPart.Rect.height() / 2;
    DownPart.Rect.top = UpPart.Rect.bottom;
    SetSpinValue(value, text);
}

void TSkinButton::SetSpinValue(int value, const QString& text) {
    if (Kind != ButtonKind::Spin) return;
    SpinValue = Clamp(value, SpinMin, SpinMax);
    Caption = ShowNumber ? QString::number(SpinValue) : text;
}

QSize TSkinButton::ThumbSize() const { return QSize(thumbW_, thumbH_); }

void TSkinButton::SetupSlider(int min, int max, int position, bool reversed, bool thumbMode, bool flip, int x0,
                              int y0, int x1, int y1) {
    Vertical = TrackPart.Rect.width() < TrackPart.Rect.height();
    ArrowIndex = Vertical ? (flip ? 3 : 2) : (flip ? 1 : 0);
    const QImage& arrow = skin_->Arrows[ArrowIndex * 2];
    thumbW_ = arrow.isNull() ? 0 : arrow.width();
    thumbH_ = arrow.isNull() ? 0 : arrow.height();
    Kind = ButtonKind::Slider;
    SliderMin = min;
    SliderMax = max;
    Reversed = reversed;
    FillRect[0] = x0;
    FillRect[1] = y0;
    FillRect[2] = x1;
    FillRect[3] = y1;
    const SkinRect track = Main.Rect;
    ThumbMode = thumbMode && thumbW_ > 0 && thumbH_ > 0 && thumbW_ <= track.width() && thumbH_ <= track.height();
    TrackPart = Main;
    ThumbPart = Main;
    ThumbPart.Rect = SkinRect{};
    if (!ThumbMode) {
        ThumbPart.Rect = track;
        thumbW_ = thumbH_ = 0;
    } else if (Vertical) {
        if (thumbW_ <= track.width() && thumbH_ / 2 < track.height())
            ThumbPart.Rect = SkinRect{track.left, track.top, track.left + thumbW_, track.top + thumbH_};
    } else if (thumbW_ / 2 < track.width() && thumbH_ <= track.height()) {
        ThumbPart.Rect = SkinRect{track.left, track.top, track.left + thumbW_, track.top + thumbH_};
    }
    Marker = QPoint(ThumbPart.Rect.left, ThumbPart.Rect.top);
    SetSliderPosition(position);
}

void TSkinButton::SetSliderPosition(int position) {
    if (Kind != ButtonKind::Slider) return;
    SliderPos = Clamp(position, SliderMin, SliderMax);
    if (ThumbPart.Held) return;
    const SkinRect& k = TrackPart.Rect;
    if (!ThumbMode) ThumbPart.Rect = k;
    const bool noSize = ThumbMode ? (thumbW_ <= 0 || thumbH_ <= 0) : k.isEmpty();
    if (noSize || SliderMin >= SliderMax) {
        ThumbPart.Rect = SkinRect{};
        return;
    }
    const int r = Reversed ? SliderMax + SliderMin - SliderPos : SliderPos;
    const int travel = Vertical ? (ThumbMode ? k.height() - thumbH_ : k.height())
                                : (ThumbMode ? k.width() - thumbW_ : k.width());
    const float ratio = float(travel) / float(int64_t(SliderMax) - SliderMin);
    const int offset = int(float(int64_t(r) - SliderMin) * ratio + 0.5f);
    if (!Vertical) {
        Marker = QPoint(k.left + offset, ThumbPart.Rect.top);
        if (ThumbMode) {
            ThumbPart.Rect.left = k.left + offset;
            ThumbPart.Rect.right = ThumbPart.Rect.left + thumbW_;
            if (ThumbPart.Rect.height() != thumbH_) {
                ThumbPart.Rect.top = k.top;
                ThumbPart.Rect.bottom = k.top + thumbH_;
            }
        }
    } else {
        Marker = QPoint(k.left, k.bottom - (ThumbMode ? thumbH_ : 0) - offset);
        if (ThumbMode) {
            ThumbPart.Rect.left = k.left;
            ThumbPart.Rect.right = k.left + thumbW_;
            ThumbPart.Rect.bottom = k.bottom - offset;
            ThumbPart.Rect.top = ThumbPart.Rect.bottom - thumbH_;
        }
    }
}

bool TSkinButton::SliderPositionAt(int x, int y, int& position) const {
    SkinRect k = TrackPart.Rect;
    if (ThumbMode) {
        if (Vertical) {
            k.top += thumbH_ / 2;
            k.bottom -= thumbH_ / 2;
        } else {
            k.left += thumbW_ / 2;
            k.right -= thumbW_ / 2;
        }
    }
    if (SliderMin >= SliderMax) return false;
    int span = Vertical ? k.height() : k.width();
    if (span <= 0) span = 1;
    int d;
    if (Vertical) d = k.bottom - Clamp(y, k.top, k.bottom);
    else d = Clamp(x, k.left, k.right) - k.left;
    const float ratio = float(int64_t(SliderMax) - SliderMin) / float(span);
    const int v = int(float(d) * ratio + 0.5f);
    position = Reversed ? SliderMax - v : SliderMin + v;
    return true;
}

void TSkinButton::SetupLevel(int min, int max, int value, int threshold, bool showText, bool fillFromFar) {
    Kind = ButtonKind::Level;
    FillFromFar = fillFromFar;
    ShowLevelText = showText;
    LevelThreshold = threshold;
    SetLevelRange(min, max, value);
}

void TSkinButton::SetLevelRange(int min, int max, int value) {
    LevelMin = min;
    LevelMax = max;
    LevelValue = value;
    Caption = LevelCaption();
}

bool TSkinButton::SetLevelValue(int value) {
    if (value == LevelValue) return false;
    LevelValue = value;
    Caption = LevelCaption();
    return true;
}

QString TSkinButton::LevelCaption() const {
    if (!ShowLevelText) return QString();
    if (LevelValue < 0) return QStringLiteral("?");
    int64_t span = int64_t(LevelMax) - LevelMin;
    if (span <= 0) span = 1;
    const int64_t v = Clamp(LevelValue, LevelMin, LevelMax);
    const int64_t pct = std::clamp<int64_t>((v - LevelMin) * 100 / span, 0, 100);
    return QString::number(pct) + u'%';
}

int TSkinButton::LevelFillPercent() const {
    int64_t span = int64_t(LevelMax) - LevelMin;
    if (span <= 0) span = 1;
    const int64_t v = Clamp(LevelValue, LevelMin, LevelMax) - int64_t(LevelMin);
    const int64_t pct = v <= 0 ? 0 : (v * 100 + span - 1) / span;  // rounded up
    return int(std::clamp<int64_t>(pct, 0, 100));
}

void TSkinButton::SetSwatch(bool on) {
    Kind = ButtonKind::Swatch;
    RecolorWhite = on;
}

void TSkinButton::SetTinted(int intensity) {
    Kind = ButtonKind::Tinted;
    TintIntensity = intensity;
}

bool TSkinButton::SetTint(Colour colour, int intensity) {
    const int stored = intensity & 0xFF;
    if (Kind == ButtonKind::Tinted && colour == SwatchColor && stored == TintIntensity && !Rainbow) return false;
    SwatchColor = colour;
    Rainbow = false;
    TintIntensity = stored;
    Draw();
    return true;
}

bool TSkinButton::SetRainbow(bool on) {
    if (Rainbow == on) return false;
    Rainbow = on;
    Draw();
    return true;
}

void TSkinButton::SetTextColor(Colour colour) {
    TextColor = colour;
    for (SkinFont& f : Fonts) f.Color = colour;
}

void TSkinButton::SetHint(const QString& text, bool show, bool fromCaption) {
    if (Hint != text) Hint = text;
    HintOn = show;
    HintFromCaption = fromCaption && text.isEmpty();
}

bool TSkinButton::SetButtonImages(const QString& folder, const QString& normal, const QString& over,
                                  const QString& down, const QString& disabled, bool keepOffset) {
    TSkin& s = *skin_;
    const QString dis = disabled.isEmpty() ? normal : disabled;
    struct Step {
        const QString& name;
        QImage* sheet;
        int index;
    };
    const Step steps[] = {{normal, &s.MutableSheet(TSkin::SheetKind::Normal), kFontNormal},
                          {dis, &s.MutableSheet(TSkin::SheetKind::Disable), kFontDisabled},
                          {over, &s.MutableSheet(TSkin::SheetKind::Over), kFontOver},
                          {down, &s.MutableSheet(TSkin::SheetKind::Down), kFontDown}};
    bool any = false;
    for (const Step& st : steps) {
        if (st.name.isEmpty()) continue;
        const QString path = folder + st.name;
        if (path == ImageFiles[st.index]) continue;
        ImageFiles[st.index] = path;
        const QImage pic = LoadSkinSheet(path);
        if (pic.isNull() || st.sheet->isNull()) continue;
        const SkinRect dst = Main.Rect;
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
        Draw();
        s.Flush(false);
    }
    return any;
}

void TSkinButton::MakePictureFrame(TSkinButton* area) {
    if (area) {
        area->Visible = false;
        PictureSource = area->Main.Rect;
    } else {
        PictureSource = SkinRect{};
    }
    Kind = ButtonKind::Picture;
    Enabled = false;
}

void TSkinButton::ShowPicture(const QString& folder, const QString& file) {
    TSkin& s = *skin_;
    if (Kind != ButtonKind::Picture || s.NormalSheet().isNull() || s.Canvas.isNull()) return;
    const QString path = folder + file;
    if (path == PictureFile) return;
    PictureFile = path;
    const QImage pic = LoadSkinSheet(path);
    s.OwnCanvas();
    SkinRect dst = Main.Rect.intersected(SkinRect{0, 0, s.Canvas.width(), s.Canvas.height()});
    if (!pic.isNull()) {
        SkinRect src = PictureSource;
        if (src.isEmpty() || src.left >= dst.width() || src.top >= dst.height())
            src = SkinRect{0, 0, dst.width(), dst.height()};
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
            std::memcpy(s.Canvas.scanLine(dst.top + y) + dst.left * 3, pic.constScanLine(src.top + y) + src.left * 3,
                        size_t(std::max(w, 0)) * 3);
    } else {
        CopyFromSheet(&s.NormalSheet(), dst, false);
    }
    s.MarkDirty(Main.Rect);
    s.Flush(true);
}

// ---- captions -------------------------------------------------------------------

void TSkinButton::SetTextStyle(const QString& caption, const TextSettings& settings, const SkinFont (&fonts)[4]) {
    bool styleChanged = false;
    for (int i = 0; i < 4; ++i) {
        SkinFont f = fonts[i];
        if (f.Color == kNoColour) f.Color = Fonts[i].Color;
        if (!(Fonts[i] == f)) {
            Fonts[i] = f;
            styleChanged = true;
        }
    }
    if (Align != settings.Align || Wrap != settings.Wrap || FitHit != settings.Fit) styleChanged = true;
    Align = settings.Align;
    Wrap = settings.Wrap;
    FitHit = settings.Fit;
    if (settings.Static && Enabled) {
        Enabled = false;
        styleChanged = true;
    }
    if (settings.TextRect.width() > 0 && settings.TextRect.height() > 0 && !(settings.TextRect == TextRect)) {
        TextRect = settings.TextRect;
        styleChanged = true;
    }
    LayoutCaption(caption, styleChanged);
}

void TSkinButton::LayoutCaption(const QString& caption, bool styleChanged) {
    if (!FitHit) {
        Main.Rect = FileRect;
    } else {
        SkinRect r = TextRect;
        if (!caption.isEmpty()) {
            const QFont font = CaptionFont(skin_->FontName, Fonts[FontState()]);
            const int avail = TextRect.width() - (Align != 0 ? 4 : 0);
            const QSize m = MeasureCaption(caption, font, Wrap, avail);
            r.top = TextRect.top + (TextRect.height() - m.height()) / 2;
            r.bottom = r.top + m.height();
            if (Align == 0) {
                r.left = TextRect.left + (TextRect.width() - m.width()) / 2;
                r.right = r.left + m.width();
            } else if (Align < 0) {
                r.left = FileRect.left;
                r.right = TextRect.left + 4 + m.width();
            } else {
                r.right = FileRect.right;
                r.left = TextRect.right - 4 - m.width();
            }
            if (r.left < FileRect.left || r.right > FileRect.right) {
                r = FileRect;
            } else {
                r.top = std::max(r.top, FileRect.top);
                r.bottom = std::min(r.bottom, FileRect.bottom);
            }
        } else if (Align != 0 && !(TextRect == FileRect)) {
            r = Align < 0 ? SkinRect{FileRect.left, TextRect.top, TextRect.left, TextRect.bottom}
                          : SkinRect{TextRect.right, TextRect.top, FileRect.right, TextRect.bottom};
        } else {
            r = SkinRect{};
        }
        Main.Rect = r;
    }
    if (caption != Caption || styleChanged) {
        Caption = caption;
        Draw();
        skin_->Flush(false);
    }
}

void TSkinButton::DrawCaptionOf(QPainter& painter, const TSkinButton& owner, int fontState, bool forced) const {
    (void)owner;
    if (Caption.isEmpty() || (!Visible && !forced)) return;
    const SkinFont& sf = Fonts[fontState];
    painter.setFont(CaptionFont(skin_->FontName, sf));
    painter.setPen(ToQColor(sf.Color));
    painter.setBrush(Qt::NoBrush);
    const QRect box = TextRect.toQRect();
    painter.setClipRect(box);
    if (Kind == ButtonKind::Spin) {
        DrawSingleLine(painter, box, Caption, 0);
    } else {
        QRect inner = box;
        if (Align < 0) inner.setLeft(inner.left() + 4);
        else if (Align > 0) inner.setRight(inner.right() - 4);
        if (Wrap) {
            const QSize m = MeasureCaption(Caption, painter.font(), true, inner.width());
            inner.setTop(inner.top() + std::max(0, (inner.height() - m.height()) / 2));
            DrawWrapped(painter, inner, Caption, Align);
        } else {
            DrawSingleLine(painter, inner, Caption, Align);
        }
    }
    painter.setClipping(false);
}

void TSkinButton::DrawLevel() {
    TSkin& s = *skin_;
    CopyFromSheet(s.NormalSheet().isNull() ? nullptr : &s.NormalSheet(), FileRect, false);
    const int f = LevelFillPercent();
    const SkinRect m = Main.Rect;
    const bool vertical = m.height() > m.width();
    const int length = vertical ? m.height() : m.width();
    const int unfilled = (100 - f) * length / 100;
    SkinRect fill = m;
    if (vertical) {
        if (FillFromFar) fill.bottom -= unfilled;
        else fill.top += unfilled;
    } else {
        if (FillFromFar) fill.left += unfilled;
        else fill.right -= unfilled;
    }
    const QImage& sheet = LevelThreshold < f ? s.OverSheet() : s.DownSheet();
    if (f > 0 && !fill.isEmpty() && !sheet.isNull()) CopyFromSheet(&sheet, fill, false);
    if (Caption.isEmpty() || !Visible) return;
    QPainter painter(&s.Canvas);
    const QFont font = CaptionFont(s.FontName, Fonts[FontState()]);
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    const QString shown = ElideLine(Caption, font, m.width());
    const QFontMetrics fm(font);
    const int w = std::min(fm.horizontalAdvance(shown), m.width());
    const int h = std::min(fm.height(), m.height());
    const QRect box(m.left + (m.width() - w) / 2, m.top + (m.height() - h) / 2, w, h);
    painter.setClipRect(m.toQRect());
    const QColor outline = ToQColor((TextColor ^ 0xFFFFFFu) & 0xFFFFFFu);
    painter.setPen(outline);
    for (const QPoint d : {QPoint(-1, -1), QPoint(-1, 1), QPoint(1, 1), QPoint(1, -1)})
        painter.drawText(box.translated(d), int(Qt::AlignCenter | Qt::TextSingleLine), shown);
    painter.setPen(ToQColor(TextColor));
    painter.drawText(box, int(Qt::AlignCenter | Qt::TextSingleLine), shown);
}

// ---- drawing ----------------------------------------------------------------------

void TSkinButton::MarkDirty(const SkinRect& r) const { skin_->MarkDirty(r); }

void TSkinButton::CopyFromSheet(const QImage* sheet, const SkinRect& r, bool skewed) {
    QImage& canvas = skin_->Canvas;
    if (!sheet || sheet->isNull() || canvas.isNull()) return;
    const SkinRect bounds{0, 0, std::min(canvas.width(), sheet->width()), std::min(canvas.height(), sheet->height())};
    const bool skew = skewed && (SkewLeft != 0 || SkewRight != 0);
    SkinRect area = r;
    if (skew) {
        area.left = std::min(r.left, r.left + SkewLeft);
        area.right = std::max(r.right, r.right + SkewRight);
    }
    const SkinRect clip = area.intersected(bounds);
    for (int y = clip.top; y < clip.bottom; ++y) {
        int l = clip.left, rr = clip.right;
        if (skew) {
            l = std::max(l, EdgeAt(r.left, SkewLeft, r.top, r.bottom, y));
            rr = std::min(rr, EdgeAt(r.right, SkewRight, r.top, r.bottom, y));
        }
        if (l < rr) std::memcpy(canvas.scanLine(y) + l * 3, sheet->constScanLine(y) + l * 3, size_t(rr - l) * 3);
    }
}

void TSkinButton::TintArea(const SkinRect& r) {
    TSkin& s = *skin_;
    QImage& canvas = s.Canvas;
    if (SwatchColor == kNoColour) return;
    const int c = (TintIntensity >= 0 && TintIntensity <= 255) ? TintIntensity : 100;
    const int cr = RedOf(SwatchColor) * c, cg = GreenOf(SwatchColor) * c, cb = BlueOf(SwatchColor) * c;
    const int keep = 255 - c;
    const QImage& mask = s.ColorMaskSheet();
    const bool useMask = !mask.isNull() && mask.width() >= canvas.width() && mask.height() >= canvas.height();
    const SkinRect clip = r.intersected(SkinRect{0, 0, canvas.width(), canvas.height()});
    for (int y = clip.top; y < clip.bottom; ++y) {
        uint8_t* d = canvas.scanLine(y);
        const uint8_t* m = useMask ? mask.constScanLine(y) : nullptr;
        for (int x = clip.left; x < clip.right; ++x) {
            uint8_t* p = d + x * 3;
            const uint8_t* test = m ? m + x * 3 : p;
            const int limit = m ? 10 : 50;
            if (test[0] > limit || test[1] > limit || test[2] > limit) continue;
            p[kRedByte] = uint8_t((cr + keep * p[kRedByte]) / 256);
            p[kGreenByte] = uint8_t((cg + keep * p[kGreenByte]) / 256);
            p[kBlueByte] = uint8_t((cb + keep * p[kBlueByte]) / 256);
        }
    }
}

void TSkinButton::DrawSwatch() {
    QImage& canvas = skin_->Canvas;
    const SkinRect r = TextRect.intersected(SkinRect{0, 0, canvas.width(), canvas.height()});
    if (r.isEmpty()) return;
    if (Rainbow) {
        const int w = TextRect.width();
        std::vector<uint8_t> row(size_t(r.width()) * 3);
        for (int x = r.left; x < r.right; ++x) {
            const int t = int(int64_t(x - TextRect.left) * 768 / std::max(w, 1));
            const int seg = std::min(t / 256, 2), v = t % 256;
            int red = 0, green = 0, blue = 0;
            if (seg == 0) { red = 255 - v; blue = v; }
            else if (seg == 1) { blue = 255 - v; green = v; }
            else { green = 255 - v; red = v; }
            PutPixel(row.data() + (x - r.left) * 3, Rgb(red, green, blue));
        }
        for (int y = r.top; y < r.bottom; ++y) std::memcpy(canvas.scanLine(y) + r.left * 3, row.data(), row.size());
        return;
    }
    if (RecolorWhite) {
        for (int y = r.top; y < r.bottom; ++y) {
            uint8_t* d = canvas.scanLine(y);
            for (int x = r.left; x < r.right; ++x) {
                uint8_t* p = d + x * 3;
                if (p[0] >= 230 && p[1] >= 230 && p[2] >= 230) PutPixel(p, SwatchColor);
            }
        }
        return;
    }
    if (SwatchColor == kNoColour) return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* d = canvas.scanLine(y) + r.left * 3;
        for (int x = 0; x < r.width(); ++x) PutPixel(d + x * 3, SwatchColor);
    }
}

void TSkinButton::DrawSlider() {
    TSkin& s = *skin_;
    CopyFromSheet(s.NormalSheet().isNull() ? nullptr : &s.NormalSheet(), TrackPart.Rect, false);
    const SkinRect& k = TrackPart.Rect;
    const SkinRect& t = ThumbPart.Rect;
    SkinRect fill;
    if (FillRect[0] == 0 && FillRect[1] == 0 && FillRect[2] == 0 && FillRect[3] == 0) {
        if (Vertical) fill = SkinRect{k.left, k.top, k.right, ThumbMode ? t.top + t.height() / 2 : Marker.y()};
        else fill = SkinRect{k.left, k.top, ThumbMode ? t.left + t.width() / 2 : Marker.x(), k.bottom};
    } else {
        const int ax = ThumbMode ? t.left : Marker.x();
        const int ay = ThumbMode ? t.top : Marker.y();
        const int sign = (ArrowIndex == 1 || ArrowIndex == 3) ? -1 : 1;
        const int top = ay + sign * FillRect[1];
        fill = SkinRect{ax + FillRect[0], top, ax + FillRect[2], top + (FillRect[3] - FillRect[1])};
    }
    const bool enabled = EffectivelyEnabled();
    if (enabled && !fill.isEmpty()) CopyFromSheet(s.DownSheet().isNull() ? nullptr : &s.DownSheet(), fill, false);
    if (!ThumbMode || t.isEmpty()) return;
    const int index = ArrowIndex * 2 + (enabled ? 0 : 1);
    const QImage& arrow = s.Arrows[index];
    if (arrow.isNull()) return;
    const Colour key = s.ArrowKeyColors[index];
    QImage& canvas = s.Canvas;
    for (int y = 0; y < std::min(arrow.height(), t.height()); ++y) {
        const int cy = t.top + y;
        if (cy < 0 || cy >= canvas.height()) continue;
        const uint8_t* a = arrow.constScanLine(y);
        uint8_t* d = canvas.scanLine(cy);
        for (int x = 0; x < std::min(arrow.width(), t.width()); ++x) {
            const int cx = t.left + x;
            if (cx < 0 || cx >= canvas.width()) continue;
            const uint8_t* p = a + x * 3;
            if (PixelColour(p) == key) continue;
            std::memcpy(d + cx * 3, p, 3);
        }
    }
}

void TSkinButton::DrawCompanion() {
    TSkin& s = *skin_;
    TSkinButton* comp = s.FindButton(CompanionName);
    if (!comp) return;
    const QImage* sheet;
    if (Checked && !comp->CheckedKeepsLook) sheet = &s.DownSheet();
    else if (!EffectivelyEnabled() || !Main.Hover) sheet = &s.NormalSheet();
    else if (!Main.Pressed) sheet = &s.OverSheet();
    else sheet = &s.DownSheet();
    CopyFromSheet(sheet->isNull() ? nullptr : sheet, CompanionArea, false);
    if (Kind == ButtonKind::Tinted) TintArea(CompanionArea);
    int state;
    if (!EffectivelyEnabled()) state = kFontDisabled;
    else if (Checked) state = kFontDown;
    else if (!Main.Hover) state = kFontNormal;
    else if (Main.Pressed) state = kFontDown;
    else state = kFontOver;
    {
        QPainter painter(&s.Canvas);
        comp->DrawCaptionOf(painter, *this, state, true);
    }
    MarkDirty(CompanionArea);
}

void TSkinButton::Draw() {
    TSkin& s = *skin_;
    if (s.Canvas.isNull() || Kind == ButtonKind::Picture) return;
    if (!Visible && !DrawWhenHidden && Kind != ButtonKind::Tinted) return;
    s.OwnCanvas();
    switch (Kind) {
    case ButtonKind::Spin:
        CopyFromSheet(s.NormalSheet().isNull() ? nullptr : &s.NormalSheet(), NumberPart.Rect, false);
        CopyFromSheet(SheetFor(UpPart), UpPart.Rect, false);
        CopyFromSheet(SheetFor(DownPart), DownPart.Rect, false);
        break;
    case ButtonKind::Slider:
        DrawSlider();
        break;
    case ButtonKind::Level:
        DrawLevel();
        break;
    default:
        CopyFromSheet(SheetFor(Main), FileRect, true);
        break;
    }
    if (Kind != ButtonKind::Level && !Caption.isEmpty() && Visible) {
        QPainter painter(&s.Canvas);
        DrawCaptionOf(painter, *this, FontState(), false);
    }
    if (Kind == ButtonKind::Swatch) DrawSwatch();
    else if (Kind == ButtonKind::Tinted) TintArea(Main.Rect);
    if (!CompanionName.isEmpty()) DrawCompanion();
    SkinRect area = FileRect;
    area.left = std::min(area.left, area.left + SkewLeft);
    area.right = std::max(area.right, area.right + SkewRight);
    for (const SkinRect& r : {Main.Rect, TextRect, ThumbPart.Rect}) {
        if (r.isEmpty()) continue;
        area.left = std::min(area.left, r.left);
        area.top = std::min(area.top, r.top);
        area.right = std::max(area.right, r.right);
        area.bottom = std::max(area.bottom, r.bottom);
    }
    MarkDirty(area);
}

}  // namespace vx::skin
