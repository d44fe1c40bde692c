// Pointer handling shared by all buttons: press, drag off and back, click
// rules of check and radio buttons, the swallowed press after a handler,
// the leave timer, window dragging, selection, once-buttons, hints, and a
// handler that frees its own skin.
#include "tests/skin/skin_fixture.h"

#include "skin/balloon_hint.h"
#include "skin/skin_image.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace vx::skin;
using namespace skintest;

TEST(Pointer, DraggingOffCancelsAndComingBackPressesAgain) {
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    TSkinButton* b = skin->FindButton("B");
    Move(*skin, 15, 15);
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), kOver);
    Press(*skin, 15, 15);
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), kDown);
    EXPECT_EQ(skin->CapturedButton, b);
    Press(*skin, 50, 50);  // dragged off while held
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), kNormal);
    EXPECT_TRUE(b->Main.Held);
    Press(*skin, 16, 16);  // back on: pressed look again
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), kDown);
    Release(*skin, 16, 16);
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(skin->CapturedButton, nullptr);

    Move(*skin, 15, 15);  // the button seen up ends the swallowed press
    Press(*skin, 15, 15);
    Press(*skin, 50, 50);
    Release(*skin, 50, 50);  // released off the button: no click
    EXPECT_EQ(f.clicks, 1);
    EXPECT_FALSE(b->Main.Held);
    Move(*skin, 15, 15);
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), kOver);
    EXPECT_EQ(f.clicks, 1);
}

TEST(Pointer, BackgroundPressDoesNotPressButtonsAndDisabledOnesDoNotClick) {
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20", "D, 50,10,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->DragWindow = false;
    skin->SetEnabled("D", false);
    Click(*skin, 55, 15);
    EXPECT_EQ(f.clicks, 0);
    EXPECT_EQ(PixelOf(skin->Canvas, 55, 15), kDisable);
    // Not in front: no hover and no press.
    skin->PointerUpdate(15, 15, false, false);
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), kNormal);
    skin->PointerUpdate(15, 15, true, false);
    skin->PointerUpdate(15, 15, false, false);
    EXPECT_EQ(f.clicks, 0);
}

TEST(Pointer, CheckButtonsToggleAndRadioButtonsDoNotNotifyTwice) {
    SkinFixture f;
    f.WriteIni({"C, 0,0,20,20", "R1, 30,0,20,20", "R2, 60,0,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->SetCheckButton("C", -1, false);
    skin->SetCheckButton(QStringList{"R1", "R2"}, 3, false);
    Click(*skin, 5, 5);
    EXPECT_TRUE(skin->IsChecked("C"));
    Click(*skin, 5, 5);
    EXPECT_FALSE(skin->IsChecked("C"));
    EXPECT_EQ(f.clicks, 2);

    Click(*skin, 35, 5);
    EXPECT_TRUE(skin->IsChecked("R1"));
    EXPECT_EQ(f.clicks, 3);
    Click(*skin, 35, 5);  // already checked: nothing at all
    EXPECT_TRUE(skin->IsChecked("R1"));
    EXPECT_EQ(f.clicks, 3);
    Click(*skin, 65, 5);
    EXPECT_TRUE(skin->IsChecked("R2"));
    EXPECT_FALSE(skin->IsChecked("R1"));  // its group raised it
    EXPECT_EQ(PixelOf(skin->Canvas, 35, 5), kNormal);
    EXPECT_EQ(f.clicks, 4);
}

TEST(Pointer, PressRightAfterANotificationIsSwallowedUntilTheButtonIsUp) {
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    TSkinButton* b = skin->FindButton("B");
    Click(*skin, 15, 15);
    EXPECT_TRUE(skin->SwallowPress);
    // A handler that ran a modal dialog ate the release; the next event
    // reports the button down: it is taken as up.
    Press(*skin, 15, 15);
    EXPECT_FALSE(b->Main.Pressed);
    Release(*skin, 15, 15);
    EXPECT_FALSE(skin->SwallowPress);
    EXPECT_EQ(f.clicks, 1);
    Press(*skin, 15, 15);
    EXPECT_TRUE(b->Main.Pressed);
}

TEST(Pointer, LeaveTimerEndsHoverWhenThePointerLeaves) {
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    f.Parent()->show();
    TSkinButton* b = skin->FindButton("B");
    EXPECT_FALSE(skin->LeaveTimerRunning());
    f.cursor = skin->Image->mapToGlobal(QPoint(15, 15));
    Move(*skin, 15, 15);
    EXPECT_TRUE(b->Main.Hover);
    EXPECT_TRUE(skin->LeaveTimerRunning());
    skin->LeaveTimerTick();  // still over the image
    EXPECT_TRUE(b->Main.Hover);
    EXPECT_TRUE(skin->LeaveTimerRunning());

    f.cursor = skin->Image->mapToGlobal(QPoint(300, 250));  // off the image
    f.leftDown = true;
    skin->LeaveTimerTick();  // held button: keep waiting
    EXPECT_TRUE(b->Main.Hover);
    EXPECT_TRUE(skin->LeaveTimerRunning());
    f.leftDown = false;
    skin->LeaveTimerTick();
    EXPECT_FALSE(b->Main.Hover);
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), kNormal);
    EXPECT_FALSE(skin->LeaveTimerRunning());

    // Over the image but another window is in front.
    f.cursor = skin->Image->mapToGlobal(QPoint(15, 15));
    Move(*skin, 15, 15);
    f.foreground = false;
    skin->LeaveTimerTick();
    EXPECT_FALSE(b->Main.Hover);
}

TEST(Pointer, DraggingTheBackgroundMovesTheWindow) {
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    QWidget* window = f.Parent();
    window->move(100, 100);
    int moved = 0;
    SkinEnv().WindowMoved = [&](QWidget* w) {
        EXPECT_EQ(w, window);
        ++moved;
    };
    f.cursor = QPoint(200, 200);
    Press(*skin, 60, 40);
    EXPECT_TRUE(skin->Dragging);
    f.cursor = QPoint(230, 190);
    Press(*skin, 90, 30);
    EXPECT_EQ(window->pos(), QPoint(130, 90));
    EXPECT_EQ(moved, 1);
    Press(*skin, 90, 30);  // cursor did not move: nothing
    EXPECT_EQ(moved, 1);
    Release(*skin, 90, 30);
    EXPECT_FALSE(skin->Dragging);
    // A press on a button never drags.
    Press(*skin, 15, 15);
    EXPECT_FALSE(skin->Dragging);
    Release(*skin, 15, 15);
    skin->DragWindow = false;
    Move(*skin, 60, 40);
    Press(*skin, 60, 40);
    EXPECT_FALSE(skin->Dragging);
}

TEST(Pointer, SelectionDragChecksTheButtonsInside) {
    SkinFixture f;
    f.WriteIni({"A, 10,10,10,10", "B, 30,10,10,10", "C, 70,40,10,10"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    f.Parent()->move(0, 0);
    f.Parent()->show();
    skin->SelectMode = true;
    skin->SelectAllowed = true;
    const QPoint origin = skin->Image->mapToGlobal(QPoint(5, 5));
    f.cursor = origin;
    Press(*skin, 5, 5);
    ASSERT_TRUE(skin->Dragging);
    f.cursor = skin->Image->mapToGlobal(QPoint(45, 25));
    Press(*skin, 45, 25);  // preview: the rectangle is drawn on the image, not the working bitmap
    EXPECT_EQ(PixelOf(skin->Image->Picture(), 20, 5), QColor(Qt::white));
    EXPECT_EQ(PixelOf(skin->Canvas, 20, 5), kNormal);
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), kOver);  // inside: shown hovered
    Release(*skin, 45, 25);
    EXPECT_TRUE(skin->IsChecked("A"));
    EXPECT_TRUE(skin->IsChecked("B"));
    EXPECT_FALSE(skin->IsChecked("C"));
    EXPECT_EQ(f.clicked, QStringList{"<none>"});
}

TEST(Pointer, OnceButtonIsDisarmedWhileItsHandlerRuns) {
    SkinFixture f;
    f.WriteIni({"O,ONCE,10,10,20,20"});
    bool armedInside = true, enabledInside = true;
    int depthInside = 0;
    auto skin = f.Create([&](TSkin*, TSkinButton* b) {
        armedInside = b->Armed;
        enabledInside = b->EffectivelyEnabled();
        depthInside = SkinEnv().SkinHandlerDepth;
    });
    ASSERT_NE(skin, nullptr);
    TSkinButton* b = skin->FindButton("O");
    EXPECT_TRUE(b->Once);
    Click(*skin, 15, 15);
    EXPECT_FALSE(armedInside);
    EXPECT_FALSE(enabledInside);
    EXPECT_EQ(depthInside, 1);
    EXPECT_TRUE(b->Armed);
    EXPECT_EQ(SkinEnv().SkinHandlerDepth, 0);
    EXPECT_TRUE(skin->IsButtonActive("O"));  // re-armed and still under the pointer
}

TEST(Pointer, AHandlerThatFreesItsSkinEndsTheDispatchSafely) {
    SkinFixture f;
    f.WriteIni({"A, 10,10,20,20", "B, 10,10,20,20"});  // both clicked by one release
    std::unique_ptr<TSkin> skin;
    int calls = 0;
    skin = f.Create([&](TSkin*, TSkinButton*) {
        ++calls;
        skin.reset();
    });
    ASSERT_NE(skin, nullptr);
    TSkin* raw = skin.get();
    Move(*raw, 15, 15);
    Press(*raw, 15, 15);
    Release(*raw, 15, 15);
    EXPECT_EQ(skin, nullptr);
    EXPECT_EQ(calls, 1);  // the second click of the freed skin is not delivered
    EXPECT_EQ(SkinEnv().SkinHandlerDepth, 0);
}

TEST(Pointer, AHandlerThatFreesItsSkinFromAMouseEventOfItsImage) {
    SkinFixture f;
    f.WriteIni({"A, 10,10,20,20"});
    std::unique_ptr<TSkin> skin;
    skin = f.Create([&](TSkin*, TSkinButton*) { skin.reset(); });
    ASSERT_NE(skin, nullptr);
    QPointer<TSkinImage> image = skin->Image.data();
    f.Parent()->show();
    QTest::mouseMove(image, QPoint(15, 15));
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(skin, nullptr);
    // The image goes once its own event has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(image.isNull());
}

TEST(Pointer, CursorIsAHandOverActiveButtons) {
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20", "D, 50,10,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->SetEnabled("D", false);
    Move(*skin, 15, 15);
    EXPECT_EQ(skin->Image->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(skin->AnyButtonActive());
    Move(*skin, 55, 15);
    EXPECT_EQ(skin->Image->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(skin->AnyButtonActive());
}

TEST(Pointer, BalloonHintOpensTowardsTheScreen) {
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20", "C, 50,10,20,20"});
    TSkinBalloonHint hint;
    SkinEnv().BalloonHint = &hint;
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->SetHint("B", "Hello", true, false);
    skin->SetHint("C", "", true, true);
    skin->SetText("C", "From caption", TSkin::TextSettings{}, 8, kNoColour, 0);
    f.Parent()->move(0, 0);  // near the top of the screen: opens downwards
    f.Parent()->show();
    Move(*skin, 15, 15);
    ASSERT_TRUE(hint.IsShowing());
    EXPECT_EQ(hint.Header(), QStringLiteral("Hello"));
    EXPECT_TRUE(hint.OpensDown());
    EXPECT_EQ(hint.TipScreenPos(), f.Parent()->mapToGlobal(QPoint(20, 30)));
    Press(*skin, 15, 15);  // pressing cancels it
    EXPECT_FALSE(hint.IsShowing());
    Release(*skin, 15, 15);
    Move(*skin, 55, 15);
    ASSERT_TRUE(hint.IsShowing());
    EXPECT_EQ(hint.Header(), QStringLiteral("From caption"));
    Move(*skin, 90, 50);
    EXPECT_FALSE(hint.IsShowing());
    f.Parent()->move(0, 600);  // low on the screen: opens upwards at the button's top
    Move(*skin, 15, 15);
    ASSERT_TRUE(hint.IsShowing());
    EXPECT_FALSE(hint.OpensDown());
    EXPECT_EQ(hint.TipScreenPos(), f.Parent()->mapToGlobal(QPoint(20, 10)));
    SkinEnv().BalloonHint = nullptr;
}

TEST(Pointer, InvokeClickAndResetPointer) {
    SkinFixture f;
    f.WriteIni({"B, 10,10,20,20"});
    auto skin = f.Create();
    ASSERT_NE(skin, nullptr);
    skin->InvokeClick("B");
    skin->InvokeClick("missing");
    EXPECT_EQ(f.clicked, QStringList{"B"});
    Press(*skin, 15, 15);
    skin->ResetPointer();
    EXPECT_FALSE(skin->FindButton("B")->Main.Pressed);
    EXPECT_EQ(skin->CapturedButton, nullptr);
    EXPECT_EQ(PixelOf(skin->Canvas, 15, 15), kNormal);
}
