// Creating a skin: missing or unusable files, sheet sizes, the buttons read
// from the file with their colours, and the dirty-rectangle flush.
#include "tests/skin/skin_fixture.h"

#include "skin/page_skin_adapter.h"
#include "skin/skin_image.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace vx::skin;
using namespace skintest;

TEST(SkinCreate, MissingOrUnusableFilesGiveNoSkin) {
    SkinFixture f;
    EXPECT_EQ(f.Create(), nullptr);  // no INI at all
    f.WriteIni({"A, 1,1,10,10"}, QStringLiteral("Over Down"));  // names no Normal sheet
    EXPECT_EQ(f.Create(), nullptr);
    // Normal names a file that is not there, or one that is not a picture.
    f.WriteIni({"A, 1,1,10,10"}, QString(), QStringLiteral("Normal=missing.bmp\n"));
    EXPECT_EQ(f.Create(), nullptr);
    QFile bad(f.Folder() + "bad.bmp");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("BM this is not a bitmap");
    bad.close();
    f.WriteIni({"A, 1,1,10,10"}, QString(), QStringLiteral("Normal=bad.bmp\n"));
    EXPECT_EQ(f.Create(), nullptr);
    f.WriteIni({"A, 1,1,10,10"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(skin->Image);
    EXPECT_EQ(skin->Image->size(), QSize(100, 60));
}

TEST(SkinCreate, AbsentOptionalSheetsAndCorruptOnesCountAsAbsent) {
    SkinFixture f;
    QFile bad(f.Folder() + "over.bmp");
    f.WriteIni({"A, 1,1,10,10"}, QStringLiteral("Normal Down"), QStringLiteral("Over=truncated.bmp\n"));
    f.WriteSheet("truncated.bmp", kOver);
    QFile t(f.Folder() + "truncated.bmp");
    ASSERT_TRUE(t.open(QIODevice::ReadWrite));
    t.resize(t.size() / 2);
    t.close();
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->OverSheet().isNull());
    EXPECT_FALSE(skin->DownSheet().isNull());
    EXPECT_TRUE(skin->DisableSheet().isNull());
}

TEST(SkinCreate, SheetsLargerThanTheMaximumAreCut) {
    SkinFixture f;
    f.WriteIni({"A, 1,1,10,10"});
    auto cut = f.Create(nullptr, 50, 40);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->Canvas.size(), QSize(50, 40));
    EXPECT_EQ(cut->OverSheet().size(), QSize(50, 40));
    auto whole = f.Create(nullptr, 0, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->Canvas.size(), QSize(100, 60));
}

TEST(SkinCreate, ButtonsInFileOrderWithCentreColours) {
    SkinFixture f;
    QImage normal(100, 60, QImage::Format_RGB32);
    normal.fill(kNormal);
    normal.setPixelColor(25, 30, QColor(200, 100, 50));  // centre of the first button
    f.WriteIni({"First, 10,20,31,21", "", "Broken,10,20,30,40", "Second, 50,0,10,10", "First, 60,40,10,10"});
    f.WriteImage("normal.bmp", normal);
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->Buttons.size(), 3u);
    EXPECT_EQ(skin->Buttons[0]->Name, QStringLiteral("First"));
    EXPECT_EQ(skin->Buttons[1]->Name, QStringLiteral("Second"));
    TSkinButton* first = skin->FindButton("First");
    EXPECT_EQ(first, skin->Buttons[0].get());  // duplicates: the first wins
    EXPECT_EQ(skin->FindButton("first"), nullptr);  // exact case
    // Centre (10 + 31/2, 20 + 21/2) = (25, 30), halves rounded toward zero.
    EXPECT_EQ(first->BackColor, Rgb(200, 100, 50));
    EXPECT_EQ(first->TextColor, Rgb(55, 155, 205));
    for (const SkinFont& font : first->Fonts) EXPECT_EQ(font.Color, Rgb(55, 155, 205));
    EXPECT_EQ(first->Kind, ButtonKind::Plain);
    EXPECT_TRUE(first->Enabled && first->Visible && first->Armed);
    EXPECT_EQ(TSkin::IndexOfName("Second", {"First", "Second"}), 1);
    EXPECT_EQ(TSkin::IndexOfName("second", {"First", "Second"}), -1);
    // Both buttons named First are clickable.
    Click(*skin, 65, 45);
    EXPECT_EQ(f.clicked, QStringList{"First"});
    EXPECT_EQ(f.clicks, 1);
}

TEST(SkinCreate, ArrowKeyColoursAreSampledAtTheirEdges) {
    SkinFixture f;
    f.WriteArrows();
    f.WriteIni({"A, 1,1,10,10"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(skin->Arrows[i].isNull()) << i;
        EXPECT_EQ(skin->ArrowKeyColors[i], Rgb(255, 0, 255)) << i;
    }
}

TEST(SkinFlush, OnlyTheDirtyAreaReachesTheImage) {
    SkinFixture f;
    f.WriteIni({"A, 10,10,20,20", "B, 60,10,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    const int flushes = skin->FlushCount();
    skin->Flush(false);
    EXPECT_EQ(skin->FlushCount(), flushes);  // nothing changed, nothing copied

    // Mark the picture outside A; a hover on A must repaint only A's area.
    QImage& picture = skin->Image->Picture();
    picture.setPixelColor(70, 20, QColor(1, 2, 3));
    picture.setPixelColor(15, 15, QColor(1, 2, 3));
    Move(*skin, 15, 15);
    EXPECT_EQ(skin->FlushCount(), flushes + 1);
    EXPECT_FALSE(skin->Dirty);
    EXPECT_EQ(PixelOf(picture, 15, 15), kOver);
    EXPECT_EQ(PixelOf(picture, 70, 20), QColor(1, 2, 3));
    EXPECT_EQ(PixelOf(skin->Canvas, 70, 20), kNormal);

    skin->Buttons[1]->Draw();
    EXPECT_TRUE(skin->Dirty);
    EXPECT_EQ(skin->DirtyArea(), (SkinRect{60, 10, 80, 30}));
    skin->Flush(false);
    EXPECT_EQ(PixelOf(picture, 70, 20), kNormal);
    EXPECT_TRUE(skin->DirtyArea().isEmpty());
    // A forced flush copies everything.
    picture.setPixelColor(99, 59, QColor(1, 2, 3));
    skin->Flush(true);
    EXPECT_EQ(PixelOf(skin->Image->Picture(), 99, 59), kNormal);
}

TEST(SkinFont, SetFontRedrawsOnlyWhenSomethingChanged) {
    SkinFixture f;
    f.WriteIni({"A, 10,10,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    const int flushes = skin->FlushCount();
    skin->SetFont(skin->FontName, skin->FontCharset, true);
    EXPECT_EQ(skin->FlushCount(), flushes);
    skin->SetFont(QString(), skin->FontCharset, true);  // empty name keeps the font
    EXPECT_EQ(skin->FlushCount(), flushes);
    skin->SetFont("DejaVu Serif", skin->FontCharset, true);
    EXPECT_EQ(skin->FontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(skin->FlushCount(), flushes + 1);
    skin->SetFont("DejaVu Serif", 128, false);
    EXPECT_EQ(skin->FontCharset, 128);
    EXPECT_EQ(skin->FlushCount(), flushes + 1);
}

TEST(SkinPage, ForwardsTheDeviceCallsToItsSkin) {
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20"});
    auto created = f.Create();
    ASSERT_NE(created, nullptr);
    TSkin* skin = created.get();
    auto* other = new QWidget(f.Parent());
    other->show();
    SkinPage page(std::move(created));
    EXPECT_EQ(page.Skin(), skin);
    page.BringToFront();
    EXPECT_EQ(f.Parent()->children().back(), skin->Image.data());
    page.SetFont(u"DejaVu Serif", 7, false);
    EXPECT_EQ(skin->FontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(skin->FontCharset, 7);
    Press(*skin, 15, 15);
    page.ResetPointer();
    EXPECT_FALSE(skin->FindButton("B")->Main.Pressed);
}
