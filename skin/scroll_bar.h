// Skinned scroll bars for list controls. The bars of a list (any
// QAbstractScrollArea) are replaced by SkinScrollBar, which draws itself
// from a shared sprite ("ScrollBar.bmp") and turns the pointer into the
// list's own scrolling: arrows step a line, the track pages, the thumb drags
// (and snaps back when the pointer strays far from the bar), and holding an
// arrow or the track repeats the step every 50 ms.
//
// Sprite: a bitmap of at least 144 x 54 pixels, a grid of 18 x 18 cells.
// Columns 0..7: vertical up arrow, down arrow, thumb, track, horizontal left
// arrow, right arrow, thumb, track. Rows 0..2: normal, hot, pressed.
#pragma once

#include <QImage>
#include <QRect>
#include <QScrollBar>

class QAbstractScrollArea;
class QTimer;

namespace vx::skin {

// Scroll information in the list's terms: positions min..max, `page` of them
// visible at a time (max is the last position, not the last top position).
struct ScrollInfo {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
};

// The five parts along a bar: 0 first arrow, 1 track before the thumb,
// 2 thumb, 3 track after the thumb, 4 second arrow. 5 = none.
enum : int { kPartArrow1 = 0, kPartTrack1 = 1, kPartThumb = 2, kPartTrack2 = 3, kPartArrow2 = 4, kPartNone = 5 };

struct ScrollBarLayout {
    QRect parts[5];
    int trackStart = 0;   // along the bar
    int trackLength = 0;
    int thumbLength = 0;
};
ScrollBarLayout layoutScrollBar(const QRect& bar, bool vertical, int arrowSize, const ScrollInfo& info);
// The part under `p` (kPartNone outside the bar); arrows win over the track,
// the track over the thumb.
int hitTestScrollBar(const ScrollBarLayout& layout, const QRect& bar, QPoint p);

// Hot, pressed and look state of one bar.
struct ScrollLook {
    int pressed = kPartNone;
    int hot = kPartNone;
    int look = 0;  // 0 normal, 1 hot, 2 pressed
};
// What a pointer event on a bar is.
enum class ScrollPointerEvent {
    Press,  // the left button went down
    Move,   // any other event over the bar: a move, the release, a repeat tick
    Leave,  // the pointer left the bar
};
// One pointer event on part `hit` with the left button in state
// `buttonDown`. True when the hot part or the look changed (repaint).
bool updateScrollLook(ScrollLook& state, int hit, ScrollPointerEvent event, bool buttonDown);

// Thumb drag: the position for the pointer at `pointer` (along the bar) when
// the drag started at `startPointer` with the list at `startPos`. Outside the
// bar enlarged by 120 pixels sideways and 30 lengthwise the thumb snaps back
// to `startPos`.
int thumbDragPosition(const ScrollInfo& info, const ScrollBarLayout& layout, const QRect& bar, bool vertical,
                      QPoint pointer, int startPointer, int startPos);

// The sprite every skinned bar draws from; remembered for the first bar.
void setScrollBarSprite(const QString& path);
// Loads the sprite: the name must end in ".bmp" and the picture be at least
// 144 x 54 pixels; otherwise null.
QImage loadScrollBarSprite(const QString& path);

class SkinScrollBar : public QScrollBar {
    Q_OBJECT
public:
    SkinScrollBar(Qt::Orientation orientation, const QImage& sprite, QWidget* parent = nullptr);

    static constexpr int kCell = 18;
    static constexpr int kRepeatMs = 50;

    ScrollInfo info() const;
    ScrollBarLayout partsLayout() const;
    const ScrollLook& look() const { return look_; }
    // One tick of the repeat timer (public for tests): repeats the pressed
    // arrow's or track's step while the left button is held.
    void repeatTick();
    bool repeating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // What drives pointerEvent: the press, a move (with the button in
    // either state) or a tick of the repeat timer while it is held.
    enum class PointerStep { Press, Move, Repeat };
    void pointerEvent(QPoint p, PointerStep step, bool buttonDown);
    void stepPressedPart();
    bool vertical() const { return orientation() == Qt::Vertical; }

    QImage sprite_;
    ScrollLook look_;
    QTimer* repeat_ = nullptr;
    QPoint last_;
    int dragStartPointer_ = 0;
    int dragStartPos_ = 0;
    bool dragging_ = false;
};

// Replaces the scroll bars of `box` with skinned ones. Nothing when it
// already has them or the sprite cannot be loaded. True when skinned.
bool skinListBoxScrollBars(QAbstractScrollArea* box);
// Gives the box plain scroll bars again; the sprite is freed with the last.
void removeListBoxScrollBars(QAbstractScrollArea* box);
// Number of boxes with skinned bars.
int skinnedListBoxCount();

}  // namespace vx::skin
