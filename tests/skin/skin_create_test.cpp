// Creating a skin: missing or unusable files, sheet sizes, the buttons read
// from the file with their colours, and the dirty-rectangle flush.
#include "tests/skin/skin_fixture.h"

#include "pages/skin_page.h"
#include "skin/skin_image.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace vx::skin;
using namespace skintest;

// The same folder is used throughout and each writeIni replaces the INI before the next attempt.
// The final valid INI proves that the earlier refusals came from the bad input and not from the
// setup.
TEST(SkinCreate, MissingOrUnusableFilesGiveNoSkin) {
    SkinFixture f;
    EXPECT_EQ(f.create(), nullptr);  // no INI at all
    f.writeIni({"A, 1,1,10,10"}, QStringLiteral("Over Down"));  // names no Normal sheet
    EXPECT_EQ(f.create(), nullptr);
    // Normal names a file that is not there, or one that is not a picture.
    f.writeIni({"A, 1,1,10,10"}, QString(), QStringLiteral("Normal=missing.bmp\n"));
    EXPECT_EQ(f.create(), nullptr);
    QFile bad(f.folder() + "bad.bmp");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Starts with the BMP signature, so the file looks like a bitmap at first and fails when its
    // contents are read.
    bad.write("BM this is not a bitmap");
    bad.close();
    f.writeIni({"A, 1,1,10,10"}, QString(), QStringLiteral("Normal=bad.bmp\n"));
    EXPECT_EQ(f.create(), nullptr);
    f.writeIni({"A, 1,1,10,10"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(skin->image);
    EXPECT_EQ(skin->image->size(), QSize(100, 60));
}

TEST(SkinCreate, AbsentOptionalSheetsAndCorruptOnesCountAsAbsent) {
    SkinFixture f;
    QFile bad(f.folder() + "over.bmp");
    f.writeIni({"A, 1,1,10,10"}, QStringLiteral("Normal Down"), QStringLiteral("Over=truncated.bmp\n"));
    f.writeSheet("truncated.bmp", kOver);
    QFile t(f.folder() + "truncated.bmp");
    ASSERT_TRUE(t.open(QIODevice::ReadWrite));
    // Cutting the file in half keeps the header at its front but loses pixel data. A partly
    // readable sheet must count as absent and not be shown half filled.
    t.resize(t.size() / 2);
    t.close();
    auto skin = f.create();
    // The skin is still created, since Normal is the one sheet it cannot do without.
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->overSheet().isNull());
    EXPECT_FALSE(skin->downSheet().isNull());
    EXPECT_TRUE(skin->disableSheet().isNull());
}

TEST(SkinCreate, SheetsLargerThanTheMaximumAreCut) {
    SkinFixture f;
    f.writeIni({"A, 1,1,10,10"});
    // Canvas and sheets are cut to the same size, so a button's rectangle means the same pixels in
    // all of them. A limit of 0 leaves the 100 x 60 size as it is.
    auto cut = f.create(nullptr, 50, 40);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->canvas.size(), QSize(50, 40));
    EXPECT_EQ(cut->overSheet().size(), QSize(50, 40));
    auto whole = f.create(nullptr, 0, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->canvas.size(), QSize(100, 60));
}

TEST(SkinCreate, ButtonsInFileOrderWithCentreColours) {
    SkinFixture f;
    QImage normal(100, 60, QImage::Format_RGB32);
    normal.fill(kNormal);
    normal.setPixelColor(25, 30, QColor(200, 100, 50));  // centre of the first button
    // Five lines give three buttons: the blank one is skipped, and so is Broken, which differs
    // from a valid entry in the missing space after the comma that follows its name.
    f.writeIni({"First, 10,20,31,21", "", "Broken,10,20,30,40", "Second, 50,0,10,10", "First, 60,40,10,10"});
    f.writeImage("normal.bmp", normal);
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->buttons.size(), 3u);
    EXPECT_EQ(skin->buttons[0]->name, QStringLiteral("First"));
    EXPECT_EQ(skin->buttons[1]->name, QStringLiteral("Second"));
    SkinButton* first = skin->findButton("First");
    EXPECT_EQ(first, skin->buttons[0].get());  // duplicates: the first wins
    EXPECT_EQ(skin->findButton("first"), nullptr);  // exact case
    // Centre (10 + 31/2, 20 + 21/2) = (25, 30), halves rounded toward zero.
    EXPECT_EQ(first->backColor, rgb(200, 100, 50));
    // The text colour is the inverse of the centre pixel, which keeps captions readable: 255 - 200
    // = 55, 255 - 100 = 155, 255 - 50 = 205.
    EXPECT_EQ(first->textColor, rgb(55, 155, 205));
    for (const SkinFont& font : first->fonts) EXPECT_EQ(font.color, rgb(55, 155, 205));
    EXPECT_EQ(first->kind, ButtonKind::Plain);
    EXPECT_TRUE(first->enabled && first->visible && first->armed);
    EXPECT_EQ(Skin::indexOfName("Second", {"First", "Second"}), 1);
    EXPECT_EQ(Skin::indexOfName("second", {"First", "Second"}), -1);
    // Both buttons named First are clickable.
    clickAt(*skin, 65, 45);
    EXPECT_EQ(f.clicked, QStringList{"First"});
    EXPECT_EQ(f.clicks, 1);
}

TEST(SkinCreate, ArrowKeyColoursAreSampledAtTheirEdges) {
    SkinFixture f;
    // The arrow pictures must be on disk before create(), which loads all eight and samples a key
    // colour for each.
    f.writeArrows();
    f.writeIni({"A, 1,1,10,10"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(skin->arrows[i].isNull()) << i;
        EXPECT_EQ(skin->arrowKeyColors[i], rgb(255, 0, 255)) << i;
    }
}

TEST(SkinFlush, OnlyTheDirtyAreaReachesTheImage) {
    SkinFixture f;
    f.writeIni({"A, 10,10,20,20", "B, 60,10,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    // Creating the skin may already have flushed, so the test compares with this starting count
    // and not with zero.
    const int flushes = skin->flushCount();
    skin->flush(false);
    EXPECT_EQ(skin->flushCount(), flushes);  // nothing changed, nothing copied

    // Mark the picture outside A; a hover on A must repaint only A's area.
    QImage& picture = skin->image->picture();
    // These marks go into the displayed picture and not into the canvas. A flush overwrites a mark
    // wherever it copies, so a surviving mark shows that its place was left alone: (15, 15) is in
    // A, (70, 20) in B.
    picture.setPixelColor(70, 20, QColor(1, 2, 3));
    picture.setPixelColor(15, 15, QColor(1, 2, 3));
    movePointer(*skin, 15, 15);
    EXPECT_EQ(skin->flushCount(), flushes + 1);
    EXPECT_FALSE(skin->dirty);
    EXPECT_EQ(pixelOf(picture, 15, 15), kOver);
    EXPECT_EQ(pixelOf(picture, 70, 20), QColor(1, 2, 3));
    EXPECT_EQ(pixelOf(skin->canvas, 70, 20), kNormal);

    // draw() changes the canvas and widens the dirty area but copies nothing to the picture; that
    // waits for flush(). Right and bottom are exclusive: 60 + 20 = 80 and 10 + 20 = 30.
    skin->buttons[1]->draw();
    EXPECT_TRUE(skin->dirty);
    EXPECT_EQ(skin->dirtyArea(), (SkinRect{60, 10, 80, 30}));
    skin->flush(false);
    EXPECT_EQ(pixelOf(picture, 70, 20), kNormal);
    EXPECT_TRUE(skin->dirtyArea().isEmpty());
    // A forced flush copies everything.
    picture.setPixelColor(99, 59, QColor(1, 2, 3));
    skin->flush(true);
    EXPECT_EQ(pixelOf(skin->image->picture(), 99, 59), kNormal);
}

TEST(SkinFont, SetFontRedrawsOnlyWhenSomethingChanged) {
    SkinFixture f;
    f.writeIni({"A, 10,10,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    const int flushes = skin->flushCount();
    // The flush count stands for the redraw: asking for the font and charset already in use must
    // not cost one, even with the redraw flag set.
    skin->setFont(skin->fontName, skin->fontCharset, true);
    EXPECT_EQ(skin->flushCount(), flushes);
    skin->setFont(QString(), skin->fontCharset, true);  // empty name keeps the font
    EXPECT_EQ(skin->flushCount(), flushes);
    skin->setFont("DejaVu Serif", skin->fontCharset, true);
    EXPECT_EQ(skin->fontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(skin->flushCount(), flushes + 1);
    // With the flag off the new charset is stored, but the display waits for a later redraw.
    skin->setFont("DejaVu Serif", 128, false);
    EXPECT_EQ(skin->fontCharset, 128);
    EXPECT_EQ(skin->flushCount(), flushes + 1);
}

TEST(SkinPage, ForwardsTheDeviceCallsToItsSkin) {
    SkinFixture f;
    f.writeIni({"B, 10,10,20,20"});
    auto created = f.create();
    ASSERT_NE(created, nullptr);
    // The page takes ownership and leaves the unique_ptr empty, so the test keeps a plain pointer,
    // valid as long as the page lives.
    Skin* skin = created.get();
    // Created after the skin's image and therefore above it, which gives bringToFront something to
    // change. The last child of the parent is the topmost one.
    auto* other = new QWidget(f.parent());
    other->show();
    vx::pages::SkinPage page(std::move(created));
    EXPECT_EQ(page.skin(), skin);
    page.bringToFront();
    EXPECT_EQ(f.parent()->children().back(), skin->image.data());
    page.setFont(u"DejaVu Serif", 7, false);
    EXPECT_EQ(skin->fontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(skin->fontCharset, 7);
    pressAt(*skin, 15, 15);
    // Clears the pressed state without a release, so a press that was cut short does not leave the
    // button stuck down.
    page.resetPointer();
    EXPECT_FALSE(skin->findButton("B")->main.pressed);
}
