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
    f.writeIni({"B, 10,10,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    SkinButton* b = skin->findButton("B");
    movePointer(*skin, 15, 15);
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), kOver);
    pressAt(*skin, 15, 15);
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), kDown);
    EXPECT_EQ(skin->capturedButton, b);
    // Off the button the look returns to Normal, but `held` and the capture stay, which is why
    // coming back presses it again without a new click of the mouse.
    pressAt(*skin, 50, 50);  // dragged off while held
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), kNormal);
    EXPECT_TRUE(b->main.held);
    pressAt(*skin, 16, 16);  // back on: pressed look again
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), kDown);
    releaseAt(*skin, 16, 16);
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(skin->capturedButton, nullptr);

    movePointer(*skin, 15, 15);  // the button seen up ends the swallowed press
    pressAt(*skin, 15, 15);
    pressAt(*skin, 50, 50);
    // A click needs the release to happen on the button. The press ends here without a
    // notification, and the next move over the button is plain hover.
    releaseAt(*skin, 50, 50);  // released off the button: no click
    EXPECT_EQ(f.clicks, 1);
    EXPECT_FALSE(b->main.held);
    movePointer(*skin, 15, 15);
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), kOver);
    EXPECT_EQ(f.clicks, 1);
}

TEST(Pointer, BackgroundPressDoesNotPressButtonsAndDisabledOnesDoNotClick) {
    SkinFixture f;
    f.writeIni({"B, 10,10,20,20", "D, 50,10,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    // Keeps the presses in this test from starting a window drag.
    skin->dragWindow = false;
    skin->setEnabled("D", false);
    clickAt(*skin, 55, 15);
    EXPECT_EQ(f.clicks, 0);
    EXPECT_EQ(pixelOf(skin->canvas, 55, 15), kDisable);
    // Not in front: no hover and no press.
    skin->pointerUpdate({.x = 15, .y = 15});
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), kNormal);
    skin->pointerUpdate({.x = 15, .y = 15, .leftButtonDown = true});
    skin->pointerUpdate({.x = 15, .y = 15});
    EXPECT_EQ(f.clicks, 0);
}

TEST(Pointer, CheckButtonsToggleAndRadioButtonsDoNotNotifyTwice) {
    SkinFixture f;
    f.writeIni({"C, 0,0,20,20", "R1, 30,0,20,20", "R2, 60,0,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    // Group -1 makes C a check box of its own, which each click toggles. R1 and R2 share group 3,
    // so checking one raises the other.
    skin->setCheckButton("C", -1, false);
    skin->setCheckButton(QStringList{"R1", "R2"}, 3, false);
    clickAt(*skin, 5, 5);
    EXPECT_TRUE(skin->isChecked("C"));
    clickAt(*skin, 5, 5);
    EXPECT_FALSE(skin->isChecked("C"));
    EXPECT_EQ(f.clicks, 2);

    clickAt(*skin, 35, 5);
    EXPECT_TRUE(skin->isChecked("R1"));
    EXPECT_EQ(f.clicks, 3);
    clickAt(*skin, 35, 5);  // already checked: nothing at all
    EXPECT_TRUE(skin->isChecked("R1"));
    EXPECT_EQ(f.clicks, 3);
    clickAt(*skin, 65, 5);
    EXPECT_TRUE(skin->isChecked("R2"));
    EXPECT_FALSE(skin->isChecked("R1"));  // its group raised it
    EXPECT_EQ(pixelOf(skin->canvas, 35, 5), kNormal);
    // Two clicks on C, one on R1, none for the repeat on R1 and one on R2 make four. Raising R1
    // through its group adds no notification of its own.
    EXPECT_EQ(f.clicks, 4);
}

TEST(Pointer, PressRightAfterANotificationIsSwallowedUntilTheButtonIsUp) {
    SkinFixture f;
    f.writeIni({"B, 10,10,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    SkinButton* b = skin->findButton("B");
    // The notification at the end of this click sets swallowPress. From then on a "button down"
    // event is read as up, until an event really reports the button up. Only after that does a
    // press count again, as the last two lines show.
    clickAt(*skin, 15, 15);
    EXPECT_TRUE(skin->swallowPress);
    // A handler that ran a modal dialog ate the release; the next event
    // reports the button down: it is taken as up.
    pressAt(*skin, 15, 15);
    EXPECT_FALSE(b->main.pressed);
    releaseAt(*skin, 15, 15);
    EXPECT_FALSE(skin->swallowPress);
    EXPECT_EQ(f.clicks, 1);
    pressAt(*skin, 15, 15);
    EXPECT_TRUE(b->main.pressed);
}

TEST(Pointer, LeaveTimerEndsHoverWhenThePointerLeaves) {
    SkinFixture f;
    f.writeIni({"B, 10,10,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    f.parent()->show();
    SkinButton* b = skin->findButton("B");
    EXPECT_FALSE(skin->leaveTimerRunning());
    // The timer asks the environment for the cursor and does not use the last pointer event, so
    // the scripted cursor and the event must name the same place. The test calls the tick itself
    // and waits for no real timer.
    f.cursor = skin->image->mapToGlobal(QPoint(15, 15));
    movePointer(*skin, 15, 15);
    EXPECT_TRUE(b->main.hover);
    EXPECT_TRUE(skin->leaveTimerRunning());
    skin->leaveTimerTick();  // still over the image
    EXPECT_TRUE(b->main.hover);
    EXPECT_TRUE(skin->leaveTimerRunning());

    // The image is 100 x 60, so this point is well outside it.
    f.cursor = skin->image->mapToGlobal(QPoint(300, 250));  // off the image
    f.leftDown = true;
    skin->leaveTimerTick();  // held button: keep waiting
    EXPECT_TRUE(b->main.hover);
    EXPECT_TRUE(skin->leaveTimerRunning());
    f.leftDown = false;
    skin->leaveTimerTick();
    EXPECT_FALSE(b->main.hover);
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), kNormal);
    EXPECT_FALSE(skin->leaveTimerRunning());

    // Over the image but another window is in front.
    f.cursor = skin->image->mapToGlobal(QPoint(15, 15));
    movePointer(*skin, 15, 15);
    // The cursor is still over the button; losing the foreground is enough to end the hover.
    f.foreground = false;
    skin->leaveTimerTick();
    EXPECT_FALSE(b->main.hover);
}

TEST(Pointer, DraggingTheBackgroundMovesTheWindow) {
    SkinFixture f;
    f.writeIni({"B, 10,10,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    QWidget* window = f.parent();
    window->move(100, 100);
    int moved = 0;
    // The hook captures locals of this test; the fixture's destructor removes it from the shared
    // environment.
    skinEnv().windowMoved = [&](QWidget* w) {
        EXPECT_EQ(w, window);
        ++moved;
    };
    f.cursor = QPoint(200, 200);
    pressAt(*skin, 60, 40);
    EXPECT_TRUE(skin->dragging);
    // The cursor went from (200,200) to (230,190), a step of (30,-10), so the window goes from
    // (100,100) to (130,90). The drag follows the screen cursor: image coordinates shift as the
    // window moves beneath them.
    f.cursor = QPoint(230, 190);
    pressAt(*skin, 90, 30);
    EXPECT_EQ(window->pos(), QPoint(130, 90));
    EXPECT_EQ(moved, 1);
    pressAt(*skin, 90, 30);  // cursor did not move: nothing
    EXPECT_EQ(moved, 1);
    releaseAt(*skin, 90, 30);
    EXPECT_FALSE(skin->dragging);
    // A press on a button never drags.
    pressAt(*skin, 15, 15);
    EXPECT_FALSE(skin->dragging);
    releaseAt(*skin, 15, 15);
    skin->dragWindow = false;
    // The click on the button has left the next press swallowed. This move with the button up ends
    // that; without it the press below would be ignored, and the check would pass whatever
    // dragWindow said.
    movePointer(*skin, 60, 40);
    pressAt(*skin, 60, 40);
    EXPECT_FALSE(skin->dragging);
}

TEST(Pointer, SelectionDragChecksTheButtonsInside) {
    SkinFixture f;
    f.writeIni({"A, 10,10,10,10", "B, 30,10,10,10", "C, 70,40,10,10"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    f.parent()->move(0, 0);
    f.parent()->show();
    skin->selectMode = true;
    skin->selectAllowed = true;
    const QPoint origin = skin->image->mapToGlobal(QPoint(5, 5));
    // Cursor and event position are set in pairs throughout, as pressAt does not move the scripted
    // cursor.
    f.cursor = origin;
    pressAt(*skin, 5, 5);
    ASSERT_TRUE(skin->dragging);
    f.cursor = skin->image->mapToGlobal(QPoint(45, 25));
    // The rectangle runs from (5,5) to (45,25). A and B lie inside it; C starts at (70,40),
    // outside. The pixel (20,5) is on its top edge. Keeping the outline off the working bitmap
    // means it can vanish without redrawing any button.
    pressAt(*skin, 45, 25);  // preview: the rectangle is drawn on the image, not the working bitmap
    EXPECT_EQ(pixelOf(skin->image->picture(), 20, 5), QColor(Qt::white));
    EXPECT_EQ(pixelOf(skin->canvas, 20, 5), kNormal);
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), kOver);  // inside: shown hovered
    releaseAt(*skin, 45, 25);
    EXPECT_TRUE(skin->isChecked("A"));
    EXPECT_TRUE(skin->isChecked("B"));
    EXPECT_FALSE(skin->isChecked("C"));
    // One notification with a null button for the whole selection, and not one for each button it
    // checked.
    EXPECT_EQ(f.clicked, QStringList{"<none>"});
}

TEST(Pointer, OnceButtonIsDisarmedWhileItsHandlerRuns) {
    SkinFixture f;
    f.writeIni({"O,ONCE,10,10,20,20"});
    // The starting values are the opposite of what the handler should record, so a handler that
    // never ran fails the test.
    bool armedInside = true, enabledInside = true;
    int depthInside = 0;
    auto skin = f.create([&](Skin*, SkinButton* b) {
        armedInside = b->armed;
        enabledInside = b->effectivelyEnabled();
        depthInside = skinEnv().skinHandlerDepth;
    });
    ASSERT_NE(skin, nullptr);
    SkinButton* b = skin->findButton("O");
    EXPECT_TRUE(b->once);
    clickAt(*skin, 15, 15);
    // While its handler runs, the button counts as disabled, so a handler that processes further
    // events cannot start it a second time. The depth counter is 1 inside and back to 0
    // afterwards.
    EXPECT_FALSE(armedInside);
    EXPECT_FALSE(enabledInside);
    EXPECT_EQ(depthInside, 1);
    EXPECT_TRUE(b->armed);
    EXPECT_EQ(skinEnv().skinHandlerDepth, 0);
    EXPECT_TRUE(skin->isButtonActive("O"));  // re-armed and still under the pointer
}

TEST(Pointer, AHandlerThatFreesItsSkinEndsTheDispatchSafely) {
    SkinFixture f;
    f.writeIni({"A, 10,10,20,20", "B, 10,10,20,20"});  // both clicked by one release
    // Declared before create() because the handler captures it by reference and resets it.
    std::unique_ptr<Skin> skin;
    int calls = 0;
    skin = f.create([&](Skin*, SkinButton*) {
        ++calls;
        skin.reset();
    });
    ASSERT_NE(skin, nullptr);
    // reset() empties `skin` in the middle of the release, so the events go through a plain
    // pointer, which must not be used once releaseAt has returned.
    Skin* raw = skin.get();
    movePointer(*raw, 15, 15);
    pressAt(*raw, 15, 15);
    releaseAt(*raw, 15, 15);
    EXPECT_EQ(skin, nullptr);
    EXPECT_EQ(calls, 1);  // the second click of the freed skin is not delivered
    // The counter lives in the shared environment and not in the skin, so it has to be brought
    // back to 0 even though the skin is gone.
    EXPECT_EQ(skinEnv().skinHandlerDepth, 0);
}

TEST(Pointer, AHandlerThatFreesItsSkinFromAMouseEventOfItsImage) {
    SkinFixture f;
    f.writeIni({"A, 10,10,20,20"});
    std::unique_ptr<Skin> skin;
    skin = f.create([&](Skin*, SkinButton*) { skin.reset(); });
    ASSERT_NE(skin, nullptr);
    // A QPointer becomes null when the widget is deleted, so the test can watch the image after
    // its skin has gone.
    QPointer<SkinImage> image = skin->image.data();
    f.parent()->show();
    // Real Qt mouse events this time: the handler runs inside the image's own event function,
    // where deleting the widget at once would pull it away from under its caller.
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
    f.writeIni({"B, 10,10,20,20", "D, 50,10,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    skin->setEnabled("D", false);
    movePointer(*skin, 15, 15);
    EXPECT_EQ(skin->image->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(skin->anyButtonActive());
    // The pointer goes straight from B to the disabled D, so the hand must be taken back even
    // though it is still over a button.
    movePointer(*skin, 55, 15);
    EXPECT_EQ(skin->image->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(skin->anyButtonActive());
}

TEST(Pointer, BalloonHintOpensTowardsTheScreen) {
    SkinFixture f;
    f.writeIni({"B, 10,10,20,20", "C, 50,10,20,20"});
    BalloonHint hint;
    // The hint is a local that dies before the fixture does, so the pointer is cleared again at
    // the end of the test.
    skinEnv().balloonHint = &hint;
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    skin->setHint("B", "Hello");
    skin->setHint("C", "", {.captionWhenEmpty = true});
    // The caption is set after the hint and is still the text the balloon shows for C.
    skin->setText("C", "From caption", Skin::TextSettings{}, 8, kNoColour, 0);
    f.parent()->move(0, 0);  // near the top of the screen: opens downwards
    f.parent()->show();
    movePointer(*skin, 15, 15);
    ASSERT_TRUE(hint.isShowing());
    EXPECT_EQ(hint.header(), QStringLiteral("Hello"));
    EXPECT_TRUE(hint.opensDown());
    // B covers x 10..30 and y 10..30, so the tip sits at its middle, x = 20, on the bottom edge, y
    // = 30. When the balloon opens upwards, the tip moves to the top edge, y = 10.
    EXPECT_EQ(hint.tipScreenPos(), f.parent()->mapToGlobal(QPoint(20, 30)));
    pressAt(*skin, 15, 15);  // pressing cancels it
    EXPECT_FALSE(hint.isShowing());
    releaseAt(*skin, 15, 15);
    movePointer(*skin, 55, 15);
    ASSERT_TRUE(hint.isShowing());
    EXPECT_EQ(hint.header(), QStringLiteral("From caption"));
    movePointer(*skin, 90, 50);
    EXPECT_FALSE(hint.isShowing());
    // The fixture reports a screen 800 pixels high, so a window at y = 600 lacks the room below
    // that it had at y = 0.
    f.parent()->move(0, 600);  // low on the screen: opens upwards at the button's top
    movePointer(*skin, 15, 15);
    ASSERT_TRUE(hint.isShowing());
    EXPECT_FALSE(hint.opensDown());
    EXPECT_EQ(hint.tipScreenPos(), f.parent()->mapToGlobal(QPoint(20, 10)));
    skinEnv().balloonHint = nullptr;
}

TEST(Pointer, InvokeClickAndResetPointer) {
    SkinFixture f;
    f.writeIni({"B, 10,10,20,20"});
    auto skin = f.create();
    ASSERT_NE(skin, nullptr);
    // Calls the handler with no pointer event at all. A name that no button has is ignored, so the
    // list holds just "B".
    skin->invokeClick("B");
    skin->invokeClick("missing");
    EXPECT_EQ(f.clicked, QStringList{"B"});
    pressAt(*skin, 15, 15);
    // Drops the press, the capture and the hover together: the button is back to Normal although
    // the pointer was last seen on it.
    skin->resetPointer();
    EXPECT_FALSE(skin->findButton("B")->main.pressed);
    EXPECT_EQ(skin->capturedButton, nullptr);
    EXPECT_EQ(pixelOf(skin->canvas, 15, 15), kNormal);
}
