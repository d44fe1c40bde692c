/*
 * Draws Qt scroll bars from a bitmap sprite and swaps them into scroll areas. The free functions
 * do geometry, hit testing, look changes and drag arithmetic on plain values. The widget turns its
 * slider state into a ScrollInfo, lays out five parts from it, and uses that same layout for
 * painting and for the mouse. Press, move and timer ticks all run through pointerEvent, which
 * updates the look first and then drags or steps. The sprite and the count of skinned boxes are
 * shared by the whole file.
 */
#include "skin/scroll_bar.h"

#include "skin/image_utils.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace vx::skin {

namespace {

constexpr int kMinThumb = 8;
// Dynamic property set on the box itself, so skinning twice or removing twice does nothing.
const char* const kSkinnedProperty = "vxSkinnedScrollBars";

QString g_spritePath;
QImage g_sprite;
int g_skinnedCount = 0;

}  // namespace

// Splits the bar into arrow, track, thumb, track, arrow, laid end to end without gaps. A 200-pixel
// bar with 18-pixel arrows has a 164-pixel track; for min 0, max 99, page 10 the thumb is
// 164*10/100 = 16, and trackPos 45 puts it 45*148/90 = 74 pixels into the track.
ScrollBarLayout layoutScrollBar(const QRect& bar, bool vertical, int arrowSize, const ScrollInfo& info) {
    ScrollBarLayout l;
    const int len = vertical ? bar.height() : bar.width();
    // Arrows shrink on a short bar so that they never overlap: 20 pixels with arrowSize 18 gives
    // two arrows of 10 and an empty track.
    const int a = std::max(0, std::min(arrowSize, len / 2));
    l.trackStart = a;
    l.trackLength = std::max(0, len - 2 * a);
    const int64_t range = int64_t(info.max) - info.min + 1;
    int thumbStart = 0;
    // With no page, or when everything fits on one page, the thumb fills the track and stays at
    // its start.
    if (info.page <= 0 || range <= info.page) {
        l.thumbLength = l.trackLength;
    } else {
        l.thumbLength = int(int64_t(l.trackLength) * info.page / range);
        // The minimum length yields to the track length, so a 5-pixel track gets a 5-pixel thumb.
        l.thumbLength = std::min(l.trackLength, std::max(l.thumbLength, kMinThumb));
        const int64_t denom = int64_t(info.max) - info.page - info.min + 1;
        if (denom > 0) {
            const int64_t rel = std::clamp<int64_t>(int64_t(info.trackPos) - info.min, 0, denom);
            thumbStart = int(rel * (l.trackLength - l.thumbLength) / denom);
        }
    }
    auto span = [&](int from, int to) {
        return vertical ? QRect(bar.left(), bar.top() + from, bar.width(), to - from)
                        : QRect(bar.left() + from, bar.top(), to - from, bar.height());
    };
    const int t0 = a + thumbStart, t1 = t0 + l.thumbLength;
    l.parts[kPartArrow1] = span(0, a);
    l.parts[kPartTrack1] = span(a, t0);
    l.parts[kPartThumb] = span(t0, t1);
    l.parts[kPartTrack2] = span(t1, len - a);
    l.parts[kPartArrow2] = span(len - a, len);
    return l;
}

int hitTestScrollBar(const ScrollBarLayout& layout, const QRect& bar, QPoint p) {
    if (!bar.contains(p)) return kPartNone;
    // Inside the bar, a point that misses the other four parts must be on the thumb.
    for (int part : {kPartArrow1, kPartArrow2, kPartTrack1, kPartTrack2})
        if (layout.parts[part].contains(p)) return part;
    return kPartThumb;
}

// Look 0 is normal, 1 hovered, 2 held down. While the button is held, only the part that was
// pressed can light up, so sliding onto another part shows 0. The result tells whether to repaint;
// a change of pressed alone does not count.
bool updateScrollLook(ScrollLook& s, int hit, ScrollPointerEvent event, bool buttonDown) {
    const ScrollLook old = s;
    if (event == ScrollPointerEvent::Leave) {
        s.pressed = s.hot = kPartNone;
        s.look = 0;
    } else {
        s.hot = hit;
        if (event == ScrollPointerEvent::Press) s.pressed = hit;
        if (s.hot == kPartNone) s.look = 0;
        else if (s.hot != s.pressed) s.look = buttonDown ? 0 : 1;
        else s.look = buttonDown ? 2 : 1;
    }
    return s.hot != old.hot || s.look != old.look;
}

int thumbDragPosition(const ScrollInfo& info, const ScrollBarLayout& layout, const QRect& bar, bool vertical,
                      QPoint pointer, int startPointer, int startPos) {
    // Straying over 120 pixels sideways or 30 past an end sends the thumb back to where the drag
    // began; coming back resumes the drag.
    const QRect zone = vertical ? bar.adjusted(-120, -30, 120, 30) : bar.adjusted(-30, -120, 30, 120);
    if (!zone.contains(pointer)) return startPos;
    const int travel = layout.trackLength - layout.thumbLength;
    if (travel <= 0) return startPos;
    const int64_t range = int64_t(info.max) - info.page - info.min + 1;
    const int along = vertical ? pointer.y() : pointer.x();
    // Scales pixels to positions from the drag's start, so rounding does not build up over many
    // moves. With 148 pixels of travel and 90 positions, moving 37 pixels gives 37*90/148 = 22.
    const int64_t pos = startPos + (int64_t(along) - startPointer) * range / travel;
    const int64_t hi = std::max<int64_t>(info.min, int64_t(info.max) - info.page + 1);
    return int(std::clamp<int64_t>(pos, info.min, hi));
}

// Only stores the path. A sprite already cached stays in use until the last skinned box is
// removed.
void setScrollBarSprite(const QString& path) { g_spritePath = path; }

QImage loadScrollBarSprite(const QString& path) {
    if (!path.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) return QImage();
    QImage img = loadSkinSheet(path);
    // The painter reads eight columns and three rows, which at 144 by 54 makes cells of 18 pixels.
    if (img.isNull() || img.width() < 144 || img.height() < 54) return QImage();
    return img;
}

// ---- the bar ------------------------------------------------------------------------

SkinScrollBar::SkinScrollBar(Qt::Orientation orientation, const QImage& sprite, QWidget* parent)
    : QScrollBar(orientation, parent), sprite_(sprite) {
    // Without tracking, moves arrive only while a button is held and hover looks would not update.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, true);
    repeat_ = new QTimer(this);
    repeat_->setInterval(kRepeatMs);
    repeat_->callOnTimeout([this] { repeatTick(); });
}

QSize SkinScrollBar::sizeHint() const {
    return vertical() ? QSize(kCell, 3 * kCell) : QSize(3 * kCell, kCell);
}

QSize SkinScrollBar::minimumSizeHint() const { return sizeHint(); }

ScrollInfo SkinScrollBar::info() const {
    ScrollInfo i;
    i.min = minimum();
    i.page = pageStep();
    // ScrollInfo counts max as the last visible unit, while Qt's maximum is the last start
    // position. Maximum 90 with page 10 becomes 99, and max - page + 1 leads back to 90.
    i.max = maximum() + std::max(pageStep(), 1) - 1;
    i.pos = value();
    // Follows the thumb during a drag, when value may lag behind if the slider's tracking is off.
    i.trackPos = sliderPosition();
    return i;
}

ScrollBarLayout SkinScrollBar::partsLayout() const { return layoutScrollBar(rect(), vertical(), kCell, info()); }

void SkinScrollBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const ScrollBarLayout l = partsLayout();
    // Columns 0 to 3 hold the vertical arrows, thumb and track, 4 to 7 the horizontal ones; the
    // row is the look.
    const int base = vertical() ? 0 : 4;
    for (int part = 0; part < 5; ++part) {
        const QRect r = l.parts[part];
        if (r.isEmpty()) continue;
        int col = part == kPartArrow1 ? 0 : part == kPartArrow2 ? 1 : part == kPartThumb ? 2 : 3;
        col += base;
        const int row = (isEnabled() && part == look_.hot) ? look_.look : 0;
        const QRect cell(col * kCell, row * kCell, kCell, kCell);
        if (sprite_.isNull()) {
            p.fillRect(r, part == kPartThumb ? QColor(0x4A, 0x51, 0x5C) : QColor(0x1C, 0x20, 0x26));
            continue;
        }
        const int length = vertical() ? r.height() : r.width();
        if (part == kPartThumb && length > 17) {
            // End caps unstretched, the middle of the cell stretched.
            if (vertical()) {
                p.drawImage(QRect(r.left(), r.top(), r.width(), 4), sprite_, cell.adjusted(0, 0, 0, -(kCell - 4)));
                p.drawImage(QRect(r.left(), r.top() + 4, r.width(), r.height() - 8), sprite_,
                            QRect(cell.left(), cell.top() + 4, kCell, 10));
                // QRect's bottom is top + height - 1, so bottom - 3 starts the last four rows. The
                // same holds for right below.
                p.drawImage(QRect(r.left(), r.bottom() - 3, r.width(), 4), sprite_,
                            QRect(cell.left(), cell.top() + kCell - 4, kCell, 4));
            } else {
                p.drawImage(QRect(r.left(), r.top(), 4, r.height()), sprite_, QRect(cell.left(), cell.top(), 4, kCell));
                p.drawImage(QRect(r.left() + 4, r.top(), r.width() - 8, r.height()), sprite_,
                            QRect(cell.left() + 4, cell.top(), 10, kCell));
                p.drawImage(QRect(r.right() - 3, r.top(), 4, r.height()), sprite_,
                            QRect(cell.left() + kCell - 4, cell.top(), 4, kCell));
            }
        } else {
            p.drawImage(r, sprite_, cell);
        }
    }
}

void SkinScrollBar::pointerEvent(QPoint p, PointerStep step, bool buttonDown) {
    const bool press = step == PointerStep::Press;
    const bool down = buttonDown;
    const ScrollBarLayout l = partsLayout();
    const int hit = hitTestScrollBar(l, rect(), p);
    // Must come first, as the code below relies on the pressed part and look set here.
    if (updateScrollLook(look_, hit, press ? ScrollPointerEvent::Press : ScrollPointerEvent::Move, down)) update();
    if (look_.pressed == kPartNone || !down) return;
    if (look_.pressed == kPartThumb) {
        const int along = vertical() ? p.y() : p.x();
        if (press) {
            dragStartPointer_ = along;
            dragStartPos_ = value();
            dragging_ = true;
            setSliderDown(true);
        }
        if (!dragging_) return;
        const int pos = thumbDragPosition(info(), l, rect(), vertical(), p, dragStartPointer_, dragStartPos_);
        if (pos != sliderPosition()) setSliderPosition(pos);
        update();
        return;
    }
    // Look 2 means the pointer is still on the pressed part. Plain moves do not step, so the pace
    // comes from the timer alone. When paging brings the thumb under the pointer, the look drops
    // to 0 and stepping pauses while the timer runs on.
    if (look_.look == 2 && step != PointerStep::Move) {
        stepPressedPart();
        if (press) repeat_->start();
    }
}

void SkinScrollBar::stepPressedPart() {
    const ScrollInfo i = info();
    int step = 0;
    switch (look_.pressed) {
    case kPartArrow1: step = -singleStep(); break;
    case kPartTrack1: step = -i.page; break;
    case kPartTrack2: step = i.page; break;
    case kPartArrow2: step = singleStep(); break;
    default: return;
    }
    // Computed in 64 bits, then limited to the range: 85 plus a page of 10 with maximum 90 stops
    // at 90.
    const int64_t target = std::clamp<int64_t>(int64_t(i.pos) + step, minimum(), maximum());
    if (target != i.pos) setValue(int(target));
    update();
}

void SkinScrollBar::repeatTick() {
    // A part stays pressed from the press until the release.
    if (look_.pressed == kPartNone || look_.pressed == kPartThumb) {
        repeat_->stop();
        return;
    }
    // Replays the latest pointer position, which moves keep current, against a fresh layout.
    pointerEvent(last_, PointerStep::Repeat, true);
}

bool SkinScrollBar::repeating() const { return repeat_->isActive(); }

void SkinScrollBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    last_ = event->position().toPoint();
    pointerEvent(last_, PointerStep::Press, true);
}

void SkinScrollBar::mouseMoveEvent(QMouseEvent* event) {
    last_ = event->position().toPoint();
    pointerEvent(last_, PointerStep::Move, (event->buttons() & Qt::LeftButton) != 0);
}

void SkinScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    last_ = event->position().toPoint();
    repeat_->stop();
    if (dragging_) {
        dragging_ = false;
        setSliderDown(false);  // the list takes the final position
    }
    // Cleared before the look is recomputed, so a pointer still over the bar ends as hovered.
    look_.pressed = kPartNone;
    if (updateScrollLook(look_, hitTestScrollBar(partsLayout(), rect(), last_), ScrollPointerEvent::Move, false))
        update();
}

void SkinScrollBar::leaveEvent(QEvent*) {
    if (look_.pressed != kPartNone) return;  // a drag keeps its state until release
    if (updateScrollLook(look_, kPartNone, ScrollPointerEvent::Leave, false)) update();
}

void SkinScrollBar::wheelEvent(QWheelEvent* event) { QScrollBar::wheelEvent(event); }

// ---- lists ---------------------------------------------------------------------------

bool skinListBoxScrollBars(QAbstractScrollArea* box) {
    if (!box || box->property(kSkinnedProperty).toBool()) return false;
    if (g_sprite.isNull()) g_sprite = loadScrollBarSprite(g_spritePath);
    if (g_sprite.isNull()) return false;
    // The scroll area takes ownership, deletes its former bar and carries the slider properties
    // over to the new one.
    box->setVerticalScrollBar(new SkinScrollBar(Qt::Vertical, g_sprite));
    box->setHorizontalScrollBar(new SkinScrollBar(Qt::Horizontal, g_sprite));
    box->setProperty(kSkinnedProperty, true);
    ++g_skinnedCount;
    return true;
}

void removeListBoxScrollBars(QAbstractScrollArea* box) {
    if (!box || !box->property(kSkinnedProperty).toBool()) return;
    box->setVerticalScrollBar(new QScrollBar(Qt::Vertical));
    box->setHorizontalScrollBar(new QScrollBar(Qt::Horizontal));
    box->setProperty(kSkinnedProperty, false);
    // The last box removed drops the cached sprite, and the next skinning loads it again from the
    // current path.
    if (--g_skinnedCount <= 0) {
        g_skinnedCount = 0;
        g_sprite = QImage();
    }
}

int skinnedListBoxCount() { return g_skinnedCount; }

}  // namespace vx::skin
