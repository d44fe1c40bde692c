// Picture and control utilities: blending, blurring, stretching, colour
// bytes, z-order placement, object properties, window shapes.
#include "skin/image_utils.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QPointer>
#include <QWidget>

#include <functional>

using namespace vx::skin;

namespace {

// Goes through newBitmap24 so that the picture has the 24-bit format blendBitmaps works on; a
// picture in another format would be left unchanged.
QImage solid(int w, int h, const QColor& c) {
    QImage img = newBitmap24(w, h);
    img.fill(c);
    return img;
}

}  // namespace

TEST(Bitmaps, NewBitmap24RefusesEmptyAndAbsurdSizes) {
    EXPECT_TRUE(newBitmap24(0, 5).isNull());
    EXPECT_TRUE(newBitmap24(5, -1).isNull());
    // At three bytes per pixel this would need 30,000,000,000 bytes, more than a 32-bit size can
    // hold, so the limit cannot be checked with a product in 32-bit arithmetic.
    EXPECT_TRUE(newBitmap24(100000, 100000).isNull());
    const QImage img = newBitmap24(3, 2);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.format(), kFormat24);
    // QImage leaves the memory of a new picture uninitialised, so newBitmap24 must clear it. Later
    // tests count on that and set just the pixels that are not black.
    EXPECT_EQ(img.pixelColor(2, 1), QColor(Qt::black));
}

TEST(Bitmaps, BlendBitmaps) {
    QImage white = solid(2, 2, Qt::white);
    const QImage black = solid(2, 2, Qt::black);
    // The last argument is the share of the first picture in 256ths: 255 * 128 / 256 = 127.5, cut
    // to 127. The result replaces the first picture.
    blendBitmaps(white, black, 128);
    EXPECT_EQ(white.pixelColor(1, 1), QColor(127, 127, 127));
    QImage t = solid(2, 2, QColor(200, 100, 0));
    blendBitmaps(t, black, 256);  // opaque: unchanged
    EXPECT_EQ(t.pixelColor(0, 0), QColor(200, 100, 0));
    blendBitmaps(t, solid(2, 2, QColor(1, 2, 3)), 0);  // fully the other
    EXPECT_EQ(t.pixelColor(0, 0), QColor(1, 2, 3));
    QImage small = solid(2, 2, Qt::white);
    blendBitmaps(small, solid(3, 2, Qt::black), 128);  // sizes differ: nothing
    EXPECT_EQ(small.pixelColor(0, 0), QColor(Qt::white));
    blendBitmaps(small, small, 0);  // the same bitmap: nothing
    EXPECT_EQ(small.pixelColor(0, 0), QColor(Qt::white));
    QImage argb(2, 2, QImage::Format_ARGB32);
    argb.fill(Qt::white);
    blendBitmaps(argb, solid(2, 2, Qt::black), 128);  // not 24-bit: nothing
    EXPECT_EQ(argb.pixelColor(0, 0), QColor(Qt::white));
}

TEST(Bitmaps, BlurBitmap) {
    QImage one = solid(1, 1, QColor(10, 20, 30));
    // Radius 5 reaches far outside a 1 x 1 picture. Positions outside are left out of both the sum
    // and the divisor, so the average is the pixel itself.
    blurBitmap(one, 5, 0);
    EXPECT_EQ(one.pixelColor(0, 0), QColor(10, 20, 30));
    // 3 x 1: 0, 90, 0 with radius 1 and weight 0.
    QImage row = newBitmap24(3, 1);
    row.setPixelColor(1, 0, QColor(90, 90, 90));
    // blurBitmap works in place, so the weighted run needs its own copy taken before the first
    // blur.
    QImage weighted = row.copy();
    blurBitmap(row, 1, 0);
    EXPECT_EQ(row.pixelColor(0, 0).red(), 45);  // (0 + 90) / 2
    EXPECT_EQ(row.pixelColor(1, 0).red(), 30);  // 90 / 3
    EXPECT_EQ(row.pixelColor(2, 0).red(), 45);
    blurBitmap(weighted, 1, 3);
    // The weight counts the centre pixel that many extra times. Middle: (0 + 90 + 0 + 3 * 90) / (3
    // + 3) = 60. Left edge, with two pixels in reach and a black centre: (0 + 90 + 3 * 0) / (2 +
    // 3) = 18.
    EXPECT_EQ(weighted.pixelColor(1, 0).red(), (3 * 90 + 90) / (3 + 3));
    EXPECT_EQ(weighted.pixelColor(0, 0).red(), 90 / (3 + 2));
    QImage untouched = row.copy();
    blurBitmap(untouched, 0, 0);
    EXPECT_EQ(untouched, row);
    QImage wide = solid(5, 5, QColor(50, 60, 70));
    blurBitmap(wide, 1000, -4);  // radius capped, weight 0: a flat picture stays flat
    EXPECT_EQ(wide.pixelColor(4, 4), QColor(50, 60, 70));
}

TEST(Bitmaps, StretchHalftoneCopiesAndCombines) {
    QImage dst = solid(8, 8, QColor(0, 0, 0));
    const QImage src = solid(2, 2, QColor(200, 100, 50));
    // The target covers pixels 2 to 5 each way, so (3, 3) lies inside it and (0, 0) must keep its
    // black.
    EXPECT_TRUE(stretchHalftone(dst, QRect(2, 2, 4, 4), src, src.rect()));
    EXPECT_EQ(dst.pixelColor(3, 3), QColor(200, 100, 50));
    EXPECT_EQ(dst.pixelColor(0, 0), QColor(0, 0, 0));
    // One white pixel is stretched over the 4 x 4 area. XOR with 255 inverts each channel of what
    // is already there: 200, 100, 50 becomes 55, 155, 205, so this step depends on the copy before
    // it.
    EXPECT_TRUE(stretchHalftone(dst, QRect(2, 2, 4, 4), solid(1, 1, QColor(255, 255, 255)), QRect(0, 0, 1, 1),
                                RasterOp::Xor));
    EXPECT_EQ(dst.pixelColor(3, 3), QColor(55, 155, 205));
    EXPECT_FALSE(stretchHalftone(dst, QRect(), src, src.rect()));
    QImage null;
    EXPECT_FALSE(stretchHalftone(null, QRect(0, 0, 1, 1), src, src.rect()));
}

TEST(Bitmaps, ColorBytesReadsAndWrites) {
    uint8_t bytes[3] = {1, 2, 3};
    // kNoColour asks for a plain read: the bytes stay as they are and come back as a colour, red
    // first. Another colour is stored in the three bytes and returned.
    EXPECT_EQ(colorBytes(bytes, kNoColour), rgb(1, 2, 3));
    EXPECT_EQ(colorBytes(bytes, rgb(9, 8, 7)), rgb(9, 8, 7));
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[2], 7);
}

TEST(Controls, PlaceInZOrder) {
    QWidget parent, other;
    auto* a = new QWidget(&parent);
    auto* b = new QWidget(&parent);
    auto* c = new QWidget(&parent);
    auto* stranger = new QWidget(&other);
    // Qt keeps sibling widgets in stacking order within children(), the bottom one first, so this
    // list shows the z-order directly.
    auto order = [&] {
        QList<QObject*> o;
        for (QObject* k : parent.children()) o << k;
        return o;
    };
    const auto before = order();
    // A widget placed relative to itself, or to one with a different parent, has no meaningful
    // position among its siblings, so both calls must leave the order alone.
    placeInZOrder(a, a, true);
    placeInZOrder(a, stranger, true);
    EXPECT_EQ(order(), before);
    placeInZOrder(c, a, true);  // directly above a
    EXPECT_EQ(order(), (QList<QObject*>{a, c, b}));
    // Starts from the a, c, b left by the previous call, so b moves from the top to the bottom.
    placeInZOrder(b, a, false);  // directly below a
    EXPECT_EQ(order(), (QList<QObject*>{b, a, c}));
}

// Q_OBJECT in a .cpp file needs the generated .moc included at the end of that file. The property
// is declared as QObject*, so the class of the object behind it can be learned just at run time.
// target_ does not own what it points to.
class WithProperty : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* target READ target CONSTANT)
public:
    QObject* target() const { return target_; }
    QObject* target_ = nullptr;
};

TEST(Controls, FindObjectPropertyChecksTheClassName) {
    WithProperty owner;
    QWidget widget;
    owner.target_ = &widget;
    EXPECT_EQ(findObjectProperty(&owner, "target", "QWidget"), &widget);
    // The name must be that of the object's own class; a base class is not enough, although a
    // QWidget is a QObject and the property itself is declared as one.
    EXPECT_EQ(findObjectProperty(&owner, "target", "QObject"), nullptr);
    EXPECT_EQ(findObjectProperty(&owner, "missing", "QWidget"), nullptr);
    EXPECT_EQ(findObjectProperty(&owner, "objectName", "QString"), nullptr);  // not an object
}

TEST(Controls, SetDoubleBufferedAllReachesOwnedWidgets) {
    QWidget parent;
    auto* child = new QWidget(&parent);
    auto* grandchild = new QWidget(child);
    // The attribute is off by default, so it is switched on first; otherwise the checks after the
    // second call would hold even if that call did nothing. The grandchild shows that the walk
    // goes deeper than direct children.
    setDoubleBufferedAll(&parent, false);
    EXPECT_TRUE(grandchild->testAttribute(Qt::WA_PaintOnScreen));
    setDoubleBufferedAll(&parent, true);
    EXPECT_FALSE(grandchild->testAttribute(Qt::WA_PaintOnScreen));
    EXPECT_FALSE(parent.testAttribute(Qt::WA_PaintOnScreen));
}

TEST(Controls, RegionFromMaskCutsTheTransparentColour) {
    QImage mask = solid(10, 10, Qt::black);
    for (int y = 0; y < 10; ++y) mask.setPixelColor(0, y, Qt::white);
    const QRegion r = regionFromMask(mask, rgb(255, 255, 255));
    EXPECT_FALSE(r.contains(QPoint(0, 5)));
    EXPECT_TRUE(r.contains(QPoint(1, 5)));
    EXPECT_TRUE(r.contains(QPoint(9, 9)));
    QWidget w;
    // A file that cannot be loaded gives false and leaves the widget without a mask, so the window
    // keeps its full shape.
    EXPECT_FALSE(shapeWindowFromFile(&w, "/nonexistent/mask.bmp", rgb(255, 255, 255)));
    EXPECT_TRUE(w.mask().isEmpty());
}

// The region keeps exactly the pixels whose colour differs from the
// transparent one, whatever the shape: compared pixel by pixel with a
// region built from a one-bit mask of the same picture.
TEST(Controls, RegionFromMaskKeepsExactlyTheOtherPixels) {
    // Each case says per pixel: 0 transparent, 1 kept (a far colour), 2 kept
    // (the transparent colour with one channel off by one).
    struct Case {
        const char* name;
        std::function<int(int x, int y)> kind;
    };
    const Case cases[] = {
        {"all transparent", [](int, int) { return 0; }},
        {"nothing transparent", [](int, int) { return 1; }},
        {"rounded corners", [](int x, int y) { return std::min(x, 39 - x) + std::min(y, 29 - y) < 4 ? 0 : 1; }},
        {"hole and islands", [](int x, int y) {
             // The hole spans columns 10 to 19 and rows 8 to 15. Elsewhere the picture is cut into
             // blocks 3 wide and 5 high, and a block is transparent when its column and row
             // numbers add up to a multiple of 4.
             if (x >= 10 && x < 20 && y >= 8 && y < 16) return 0;
             return (x / 3 + y / 5) % 4 == 0 ? 0 : 1;
         }},
        {"near colours are kept", [](int x, int y) { return (x + y) % 2 ? 2 : 0; }},
        {"single column and row", [](int x, int y) { return x == 7 || y == 29 ? 1 : 0; }},
    };
    // White reads the same with red and blue exchanged; (255, 0, 128) does not, so it exposes a
    // mix-up of channel order between the BGR picture and the colour passed in.
    for (const QColor t : {QColor(255, 255, 255), QColor(255, 0, 128)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " on " << t.name().toStdString());
            // Flipping the lowest bit moves blue by one without leaving 0 to 255: 255 becomes 254
            // and 128 becomes 129.
            const QColor near(t.red(), t.green(), t.blue() ^ 1);
            // The size is tied to the cases above, whose 39 - x and 29 - y measure the distance
            // from the right and bottom edges.
            QImage m(40, 30, QImage::Format_BGR888);
            for (int y = 0; y < m.height(); ++y)
                for (int x = 0; x < m.width(); ++x) {
                    const int k = c.kind(x, y);
                    m.setPixelColor(x, y, k == 0 ? t : k == 2 ? near : QColor(10, 200, 30));
                }
            const QRegion got = regionFromMask(m, fromQColor(t));
            // RGB32 stores a pixel in the same layout as t.rgb(), so the match is exact. The
            // matching pixels end up outside the reference region.
            const QImage bits = m.convertToFormat(QImage::Format_RGB32).createMaskFromColor(t.rgb(), Qt::MaskInColor);
            const QRegion want(QBitmap::fromImage(bits));
            // Counting gives one failure per case instead of up to 40 * 30 = 1200 messages.
            int differing = 0;
            for (int y = 0; y < m.height(); ++y)
                for (int x = 0; x < m.width(); ++x)
                    differing += got.contains(QPoint(x, y)) != want.contains(QPoint(x, y));
            EXPECT_EQ(differing, 0);
            // The loop looks at points inside the picture; the bounding rectangles also catch a
            // region that spills over its edges.
            EXPECT_EQ(got.boundingRect(), want.boundingRect());
        }
    }
}

#include "image_utils_test.moc"
