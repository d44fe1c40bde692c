/*
 * Runs TShellServices against a real window with a small skin written to a temporary directory,
 * and TKeyboardGrab against a window of its own. The services fill references held by the test
 * with edits, timers, menus and colour pickers, count them in limited pools and place them over
 * skin elements. Input is made with QTest or by sending events directly, and lambdas passed as
 * handlers note which control, tag or colour arrives. Each test builds its own services object, so
 * pools and counters start empty.
 */
#include "shell/services/keyboard_grab.h"
#include "shell/services/shell_services.h"
#include "shell/tray/button_menu.h"
#include "skin/center_edit.h"
#include "skin/skin.h"
#include "skin/skin_image.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using vx::shell::ColourPickerRef;
using vx::shell::TShellServices;
using vx::widgets::TFullColorPanel;
using vx::widgets::TFullColorTrackBar;

namespace {

// A main window with a skin of two elements: "Language" 119 pixels wide and
// "Name" 40 pixels high.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QImage sheet(300, 200, QImage::Format_RGB888);
        sheet.fill(QColor(10, 20, 30));
        // This one pixel differs from the flat background. It lies at offset 5,5 inside "Name",
        // whose corner is 50,60, and the overlay test reads its colour there.
        sheet.setPixelColor(55, 65, QColor(200, 100, 50));
        ASSERT_TRUE(sheet.save(dir.filePath("normal.bmp"), "BMP"));
        QFile ini(dir.filePath("skin_test.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The numbers of an element are left, top, width and height.
        ini.write("[SCREEN]\nNormal=normal.bmp\n[BUTTONPOS]\n"
                  "B1=Language, 10,20,119,20\n"
                  "B2=Name, 50,60,150,40\n");
        // Closing writes out buffered data, so the skin reads a complete file.
        ini.close();
        window.resize(300, 200);
        skin = vx::skin::TSkin::Create(dir.path() + "/", "skin_test.ini", &window, nullptr);
        ASSERT_NE(skin, nullptr);
        // A child widget counts as visible only while its window is shown, and several tests check
        // isVisible().
        window.show();
    }

    // Members are destroyed in reverse order: first the skin, then the window it was made on, and
    // the directory with the image last.
    QTemporaryDir dir;
    QWidget window;
    std::unique_ptr<vx::skin::TSkin> skin;
};

}  // namespace

TEST_F(ServicesTest, PoolsCreateOnceAndStopAtTheLimit) {
    TShellServices services(&window);
    QPointer<QLineEdit> edit;
    ASSERT_TRUE(services.CreateEdit(edit, true, nullptr, {}, {}, 12));
    ASSERT_TRUE(edit);
    // No owner was given, so the edit becomes a child of the main window. The popup menu below
    // does the same.
    EXPECT_EQ(edit->parentWidget(), &window);
    EXPECT_TRUE(edit->isHidden());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->maxLength(), 12);
    EXPECT_FALSE(edit->hasFrame());
    EXPECT_EQ(edit->contextMenuPolicy(), Qt::NoContextMenu);
    QLineEdit* first = edit;
    // The reference is already filled, so the call succeeds without making a second edit, and the
    // pool still counts one.
    EXPECT_TRUE(services.CreateEdit(edit, false, nullptr, {}, {}, 5));
    EXPECT_EQ(edit.data(), first);
    EXPECT_EQ(services.EditPoolSize(), 1);

    // One reference more than the pool allows, so that exactly the last call is refused and leaves
    // its reference null.
    std::vector<QPointer<QTimer>> timers(TShellServices::kPoolLimit + 1);
    for (int i = 0; i < TShellServices::kPoolLimit; ++i)
        ASSERT_TRUE(services.CreateTimer(timers[size_t(i)], 100, nullptr, {}, false)) << i;
    EXPECT_FALSE(services.CreateTimer(timers.back(), 100, nullptr, {}, false));
    EXPECT_TRUE(timers.back().isNull());
    EXPECT_EQ(timers[0]->interval(), 100);
    // The last argument was false, so the timer has its interval but does not run yet.
    EXPECT_FALSE(timers[0]->isActive());

    QPointer<QMenu> menu;
    ASSERT_TRUE(services.CreatePopupMenu(menu, nullptr));
    EXPECT_EQ(menu->parent(), &window);
}

TEST_F(ServicesTest, TimerAndEditHandlersAreCalledWithTheirControl) {
    TShellServices services(&window);
    QPointer<QTimer> timer;
    QTimer* ticked = nullptr;
    // With true as the last argument the timer starts at once. qWaitFor() keeps the event loop
    // running until the tick arrives or its time limit passes.
    ASSERT_TRUE(services.CreateTimer(timer, 1, nullptr, [&](QTimer* t) { ticked = t; }, true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked != nullptr; }));
    EXPECT_EQ(ticked, timer.data());

    QPointer<vx::skin::TCenterEdit> edit;
    QLineEdit* changed = nullptr;
    int keys = 0;
    // The key handler sees each key before the edit does, and returning true keeps the key from
    // it. For "axb" it is called three times, but only "ab" is entered. The final 0 does not limit
    // the length, as two characters go in.
    ASSERT_TRUE(services.CreateCenterEdit(
        edit, false, nullptr,
        [&](QLineEdit*, QKeyEvent* e) {
            ++keys;
            return e->key() == Qt::Key_X;  // swallow x
        },
        [&](QLineEdit* e) { changed = e; }, 0));
    QTest::keyClicks(edit, "axb");
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_EQ(keys, 3);
    EXPECT_EQ(changed, edit.data());
}

TEST_F(ServicesTest, NumericEditTakesOnlyDigits) {
    TShellServices services(&window);
    QPointer<vx::skin::TCenterEdit> edit;
    ASSERT_TRUE(services.CreateNumericEdit(edit, false, nullptr, {}, 3));
    QTest::keyClicks(edit, "1a2-");
    EXPECT_EQ(edit->text(), "12");
    // Backspace is no digit, yet it must get through the filter, or a wrong number could not be
    // corrected.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "1");
    // After "1" there is room for two more digits, so the third 9 is dropped.
    QTest::keyClicks(edit, "999");
    EXPECT_EQ(edit->text(), "199");
}

TEST_F(ServicesTest, UserInterfaceSwitchNests) {
    std::vector<bool> acted;
    // The first callback is told when the interface as a whole goes off or on, not about each
    // call.
    TShellServices services(&window, {[&](bool on) { acted.push_back(on); }, {}, {}});
    auto* button = new QPushButton(&window);
    auto* alreadyOff = new QPushButton(&window);
    // Disabled before the switch is used, so turning the interface on again must not enable it.
    alreadyOff->setEnabled(false);

    services.SetUserInterfaceEnabled(false);
    // Nested calls are counted: the depth goes 1, 2, then back to 1 and 0. The callback runs only
    // on the first step down and on the last step up.
    services.SetUserInterfaceEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    services.SetUserInterfaceEnabled(true);
    EXPECT_FALSE(services.UserInterfaceEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(services.UserInterfaceDepth(), 1);
    EXPECT_EQ(acted, (std::vector<bool>{false}));

    services.SetUserInterfaceEnabled(true);
    EXPECT_TRUE(services.UserInterfaceEnabled());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(alreadyOff->isEnabled());
    EXPECT_EQ(acted, (std::vector<bool>{false, true}));

    // More enables than disables change nothing.
    services.SetUserInterfaceEnabled(true);
    // The depth stops at 0. If it went to -1, the next disable would only bring it back to 0 and
    // the button would stay enabled.
    EXPECT_EQ(services.UserInterfaceDepth(), 0);
    EXPECT_EQ(acted.size(), 2u);
    services.SetUserInterfaceEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(acted.size(), 3u);
}

TEST_F(ServicesTest, CountersNeverGoBelowZero) {
    TShellServices services(&window);
    services.LowerModalDialog();
    EXPECT_EQ(services.ModalDialogCount(), 0);
    services.RaiseModalDialog();
    services.RaiseModalDialog();
    services.LowerModalDialog();
    EXPECT_TRUE(services.AnyModalDialogOpen());
    services.LowerModalDialog();
    // One lower more than there were raises; the count stays at 0.
    services.LowerModalDialog();
    EXPECT_FALSE(services.AnyModalDialogOpen());
    services.RaiseSkinHandler();
    EXPECT_TRUE(services.SkinHandlerRunning());
    services.LowerSkinHandler();
    services.LowerSkinHandler();
    EXPECT_EQ(services.SkinHandlerDepth(), 0);
    // The surplus lower is forgotten and not carried over, so a single raise gives 1.
    services.RaiseSkinHandler();
    EXPECT_EQ(services.SkinHandlerDepth(), 1);
}

TEST_F(ServicesTest, OverlayPlacesControlsOverElementsAndHidesOnMissingOnes) {
    TShellServices services(&window);
    QPointer<QLineEdit> edit;
    ASSERT_TRUE(services.CreateEdit(edit, false, nullptr, {}, {}, 0));
    ASSERT_TRUE(services.OverlayControl(skin.get(), "Name", edit, false, vx::skin::Rgb(255, 0, 0)));
    EXPECT_TRUE(edit->isVisible());
    const QRect g = edit->geometry();
    EXPECT_EQ(g.left(), 50);
    EXPECT_EQ(g.width(), 150);
    EXPECT_LT(g.height(), 40);  // narrowed to one line of text
    EXPECT_GT(g.height(), 0);
    // The element runs from 60 to 100, so its middle is at 80. One pixel of tolerance covers
    // rounding when the edit's height is even or odd.
    EXPECT_NEAR(g.center().y(), 60 + 20, 1);  // centred in the element
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(255, 0, 0));

    // The offset 5,5 counts from the corner of "Name", which leads to the sheet's odd pixel at
    // 55,65.
    ASSERT_TRUE(services.OverlayControlOnSkinColour(skin.get(), "Name", edit, false, 5, 5));
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(200, 100, 50));

    // An unknown element returns false and also hides the control, so it does not stay behind at
    // its old place.
    EXPECT_FALSE(services.OverlayControl(skin.get(), "No Such Element", edit, false));
    EXPECT_FALSE(edit->isVisible());
}

TEST_F(ServicesTest, PopupUnderAnElementSizesTheMenuAndRoutesTags) {
    QMenu* shownMenu = nullptr;
    int itemWidth = 0;
    bool showingInside = false;
    QString pick;
    // The popup callback needs the services object that it is itself passed to. It goes through
    // this pointer, which is set after construction and before the first popup.
    TShellServices* self = nullptr;
    int visibilityCalls = 0;
    // Stands in for showing the menu: it opens the menu without waiting for a user, measures it,
    // triggers the item named by pick and closes it. That way the popup calls below return on
    // their own.
    TShellServices services(&window, {{}, [&](QMenu*) { ++visibilityCalls; }, [&](QMenu* m, const QPoint& at) {
                                          shownMenu = m;
                                          showingInside = self->PopupMenuShowing();
                                          m->popup(at);
                                          // Measured while the menu is open, as its items have
                                          // been laid out by then. Separators are left out, since
                                          // only real items matter for the width.
                                          for (QAction* a : m->actions())
                                              if (!a->isSeparator()) itemWidth = std::max(itemWidth, m->actionGeometry(a).width());
                                          for (QAction* a : m->actions())
                                              if (!pick.isEmpty() && a->text() == pick) a->trigger();
                                          m->close();
                                      }});
    self = &services;
    QPointer<QMenu> menu;
    ASSERT_TRUE(services.CreatePopupMenu(menu));
    services.AddMenuItem(menu, "One", 11);
    services.AddMenuItem(menu, "Two", 22);

    std::vector<int> tags;
    pick = "Two";
    services.PopupUnderWithHandler(menu, skin.get(), "Language", [&](int t) { tags.push_back(t); }, false);
    EXPECT_EQ(shownMenu, menu.data());
    EXPECT_TRUE(showingInside);
    // The flag is up while the callback runs and down again once the call returns.
    EXPECT_FALSE(services.PopupMenuShowing());
    // The short captions "One" and "Two" would make a narrow menu, so it has to be widened to the
    // element's 119 pixels less the margin.
    EXPECT_GE(itemWidth, 119 - TShellServices::kMenuWidthMargin);
    // "Language" is at 10,20 and measures 119 by 20. Under it means one pixel right of its left
    // edge, 10 + 1, and at its bottom, 20 + 20.
    EXPECT_EQ(services.LastPopupPoint(), skin->Image->mapToGlobal(QPoint(11, 40)));
    EXPECT_EQ(tags, (std::vector<int>{22}));
    // An ordinary menu does not trigger the device visibility callback.
    EXPECT_EQ(visibilityCalls, 0);

    // Beside the element; attaching twice still reports each pick once.
    pick = "One";
    services.PopupUnderWithHandler(menu, skin.get(), "Language", [&](int t) { tags.push_back(t); }, true);
    // Beside the element means one pixel past its right edge, 10 + 119 + 1 = 130, at its top, 20.
    EXPECT_EQ(services.LastPopupPoint(), skin->Image->mapToGlobal(QPoint(130, 20)));
    // The second call attached a handler to the same menu again. If the first were still
    // connected, 11 would appear twice.
    EXPECT_EQ(tags, (std::vector<int>{22, 11}));

    // Missing element: nothing drops down.
    shownMenu = nullptr;
    services.PopupUnder(menu, skin.get(), "Nowhere", false);
    EXPECT_EQ(shownMenu, nullptr);

    // The button-function menu gets its device visibility first; a pick in
    // a submenu reaches the handler with the leaf's tag.
    vx::shell::TButtonFunctionMenu buttons;
    services.SetButtonFunctionMenu(buttons.Menu());
    // With no pick the callback only opens and closes the menu, and the test triggers the item
    // itself afterwards. The handler therefore has to stay attached after the menu is closed.
    pick.clear();
    services.PopupUnderWithHandler(buttons.Menu(), skin.get(), "Language", [&](int t) { tags.push_back(t); }, false);
    EXPECT_EQ(visibilityCalls, 1);
    buttons.ActionFor("VolInc")->trigger();
    ASSERT_EQ(tags.size(), 3u);
    // The tag of a leaf is its index, so EntryAt() turns it back into the entry.
    EXPECT_EQ(buttons.EntryAt(tags.back())->name, "VolInc");
}

namespace {

// Sends the press straight to the widget and returns when it has been handled, so the results can
// be checked on the next line. No release follows.
void ClickAt(QWidget* w, const QPoint& p) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Lists the parts in a fixed order, so comparing two lists shows whether they are the very same
// widgets.
std::vector<QWidget*> PartsOf(const ColourPickerRef& ref) {
    return {ref.panel, ref.trackBar, ref.red, ref.green, ref.blue};
}

}  // namespace

TEST_F(ServicesTest, ColourPickerIsMadeOnceWithItsParts) {
    TShellServices services(&window);
    ColourPickerRef ref;
    EXPECT_TRUE(ref.Empty());
    // One call makes all five parts, and since no owner is given they belong to the main window.
    ASSERT_TRUE(services.CreateColourPicker(ref, {}, nullptr, {}));
    ASSERT_TRUE(ref.Complete());
    for (QWidget* part : PartsOf(ref)) {
        EXPECT_EQ(part->parentWidget(), &window);
        EXPECT_TRUE(part->isHidden());
    }

    TFullColorPanel* panel = ref.panel;
    EXPECT_EQ(panel->Color(), vx::skin::Rgb(0, 0, 0));
    EXPECT_EQ(panel->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(panel->GetAxisConfig(), vx::widgets::AxisConfig::XZY);
    EXPECT_TRUE(panel->ReverseAxisX());
    EXPECT_TRUE(panel->ReverseAxisY());
    EXPECT_EQ(panel->CrossColor(), vx::skin::Rgb(255, 255, 255));
    EXPECT_EQ(panel->cursor().shape(), Qt::PointingHandCursor);
    TFullColorTrackBar* bar = ref.trackBar;
    EXPECT_EQ(bar->Color(), vx::skin::Rgb(0, 0, 0));
    EXPECT_EQ(bar->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(bar->GetAxisConfig(), panel->GetAxisConfig());
    EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(bar->ArrowColor(), panel->CrossColor());
    EXPECT_EQ(bar->ArrowPosition(), 1);
    EXPECT_EQ(bar->ArrowWidth(), 5);
    // Panel and bar know each other, so the link has to be set on both sides.
    EXPECT_EQ(bar->Panel(), panel);
    EXPECT_EQ(panel->TrackBar(), bar);
    for (vx::skin::TCenterEdit* edit : {ref.red.data(), ref.green.data(), ref.blue.data()}) {
        EXPECT_EQ(edit->maxLength(), 3);
        EXPECT_FALSE(edit->isReadOnly());
        EXPECT_FALSE(edit->hasFrame());
        EXPECT_EQ(edit->contextMenuPolicy(), Qt::NoContextMenu);
    }
    QTest::keyClicks(ref.green, "1a2-");
    EXPECT_EQ(ref.green->text(), "12");  // digits only
    // The three edits must be separate widgets, not one shared by the components.
    EXPECT_NE(ref.red, ref.green);
    EXPECT_NE(ref.green, ref.blue);

    // A filled reference is left as it is.
    const std::vector<QWidget*> first = PartsOf(ref);
    EXPECT_TRUE(services.CreateColourPicker(ref, {}, nullptr, {}));
    EXPECT_EQ(PartsOf(ref), first);
    EXPECT_EQ(services.ColourPickerPoolSize(), 1);
    EXPECT_EQ(services.CenterEditPoolSize(), 0);  // its edits are the picker's

    // With an owner the parts are the owner's.
    QWidget owner(&window);
    ColourPickerRef owned;
    ASSERT_TRUE(services.CreateColourPicker(owned, {}, &owner, {}));
    for (QWidget* part : PartsOf(owned)) EXPECT_EQ(part->parentWidget(), &owner);
    EXPECT_EQ(services.ColourPickerPoolSize(), 2);
}

TEST_F(ServicesTest, FullColourPickerPoolLeavesTheReferenceEmpty) {
    TShellServices services(&window);
    std::vector<ColourPickerRef> refs(TShellServices::kPoolLimit + 1);
    for (int i = 0; i < TShellServices::kPoolLimit; ++i)
        ASSERT_TRUE(services.CreateColourPicker(refs[size_t(i)], {}, nullptr, {})) << i;
    // Counted before the refused call: an equal count afterwards shows that no panel, bar or edit
    // was left over.
    const int children = int(window.findChildren<QWidget*>().size());
    EXPECT_FALSE(services.CreateColourPicker(refs.back(), {}, nullptr, {}));
    EXPECT_TRUE(refs.back().Empty());
    EXPECT_EQ(services.ColourPickerPoolSize(), TShellServices::kPoolLimit);
    EXPECT_EQ(int(window.findChildren<QWidget*>().size()), children);  // nothing half made
    // The other pools are not touched by the pickers.
    QPointer<vx::skin::TCenterEdit> edit;
    EXPECT_TRUE(services.CreateNumericEdit(edit, false, nullptr, {}, 3));
}

TEST_F(ServicesTest, ColourPickerHandlersGetTheControlThatChanged) {
    TShellServices services(&window);
    std::vector<std::pair<QWidget*, quint32>> colours;
    std::vector<QLineEdit*> edits;
    ColourPickerRef ref;
    ASSERT_TRUE(services.CreateColourPicker(
        ref, [&](QWidget* control, quint32 colour) { colours.emplace_back(control, colour); }, nullptr,
        [&](QLineEdit* edit) { edits.push_back(edit); }));
    // Fixed sizes, so that the clicks below land on known places of the field and the bar.
    ref.panel->resize(161, 111);
    ref.trackBar->resize(200, 16);

    ref.panel->SetFullColor(vx::skin::Rgb(255, 0, 0));  // set by the program: not reported
    EXPECT_TRUE(colours.empty());
    // A click 100 pixels along the top of the field selects pure green. The handler must get the
    // panel itself and the colour that FullColor() then returns.
    ClickAt(ref.panel, ref.panel->FieldRect().topLeft() + QPoint(100, 0));
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].first, ref.panel.data());
    EXPECT_EQ(colours[0].second, ref.panel->FullColor());
    EXPECT_EQ(colours[0].second, vx::skin::Rgb(0, 255, 0));
    // The very start of the bar selects black, and the bar, not the panel, is passed as the
    // control.
    ClickAt(ref.trackBar, ref.trackBar->BarRect().topLeft());
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[1].first, ref.trackBar.data());
    EXPECT_EQ(colours[1].second, vx::skin::Rgb(0, 0, 0));

    // The handler also hears of texts set by the program, unlike colours set by the program. The
    // order of the calls is kept: blue, then red.
    ref.blue->setText("17");
    ref.red->setText("5");
    EXPECT_EQ(edits, (std::vector<QLineEdit*>{ref.blue, ref.red}));
}

// A changed edit is corrected to a component value once, before its handler
// sees it.
TEST_F(ServicesTest, ColourPickerEditsAreCorrectedBeforeTheirHandler) {
    TShellServices services(&window);
    std::vector<QString> seen;
    ColourPickerRef ref;
    ASSERT_TRUE(services.CreateColourPicker(ref, {}, nullptr, [&](QLineEdit* edit) { seen.push_back(edit->text()); }));
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Numbers above 255 become 255; text that is no number, negative or empty becomes 0.
    const Case cases[] = {
        {"300", "255"}, {"abc", "0"}, {"-5", "0"}, {"256", "255"}, {"255", "255"},
        {"0", "0"},     {"42", "42"}, {"", "0"},   {"1x", "0"},   {"999", "255"},
    };
    for (const Case& c : cases) {
        // Setting an unchanged text sends no signal, so each case starts from 7, which no row
        // uses. The report of the 7 itself is cleared before the real text is set.
        ref.green->setText("7");
        seen.clear();
        ref.green->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(ref.green->text(), c.shown) << c.typed;
        // The correction changes the text once more, but the handler must run only once and see
        // the corrected value.
        EXPECT_EQ(seen, (std::vector<QString>{c.shown})) << c.typed;
    }

    // Typed: each key's text is checked as it comes.
    ref.red->clear();
    seen.clear();
    QTest::keyClicks(ref.red, "39");
    // End puts the cursor behind the text, so the next 9 is appended: 39 becomes 399, which is
    // over the limit and corrected to 255.
    QTest::keyClick(ref.red, Qt::Key_End);
    QTest::keyClicks(ref.red, "9");
    EXPECT_EQ(ref.red->text(), "255");

    // Without an edit handler the edits are still corrected.
    ColourPickerRef bare;
    ASSERT_TRUE(services.CreateColourPicker(bare, {}, nullptr, {}));
    bare.blue->setText("400");
    EXPECT_EQ(bare.blue->text(), "255");
}

TEST_F(ServicesTest, PlacedColourSliderLiesAlongItsRectangle) {
    TShellServices services(&window);
    ColourPickerRef ref;
    ASSERT_TRUE(services.CreateColourPicker(ref, {}, nullptr, {}));
    struct Case {
        QRect rect;
        Qt::Orientation orientation;
    };
    // The longer side decides the direction. One pixel more in height, 30 by 31, is enough for
    // vertical.
    const Case cases[] = {
        {{10, 10, 120, 20}, Qt::Horizontal},
        {{10, 10, 20, 120}, Qt::Vertical},
        {{10, 10, 30, 30}, Qt::Horizontal},  // square: horizontal
        {{10, 10, 30, 31}, Qt::Vertical},
    };
    for (const Case& c : cases) {
        // The same slider is placed again for each row, so the orientation has to change in both
        // directions. kNoColour is passed where the test sets no colour.
        services.PlaceControl(ref.trackBar, c.rect, false, vx::skin::kNoColour, vx::skin::kNoColour);
        EXPECT_EQ(ref.trackBar->Orientation(), c.orientation) << c.rect.width() << 'x' << c.rect.height();
        // The slider fills the whole rectangle, whereas a line edit is narrowed to one line of
        // text.
        EXPECT_EQ(ref.trackBar->geometry(), c.rect);
        EXPECT_TRUE(ref.trackBar->isVisible());
    }
    // Colour controls take the background colour.
    services.PlaceControl(ref.panel, {10, 40, 120, 90}, false, vx::skin::kNoColour, vx::skin::Rgb(10, 20, 30));
    EXPECT_EQ(ref.panel->Color(), vx::skin::Rgb(10, 20, 30));
    EXPECT_TRUE(ref.panel->isVisible());
    services.PlaceControl(ref.trackBar, {10, 140, 120, 16}, false, vx::skin::kNoColour, vx::skin::Rgb(1, 2, 3));
    EXPECT_EQ(ref.trackBar->Color(), vx::skin::Rgb(1, 2, 3));
}

TEST_F(ServicesTest, HideEditControlsHidesTheColourControlsOfThatWindow) {
    TShellServices services(&window);
    QWidget other;
    other.show();
    // The first picker belongs to the main window, the second to a separate one that must not be
    // affected.
    ColourPickerRef mine, theirs;
    ASSERT_TRUE(services.CreateColourPicker(mine, {}, nullptr, {}));
    ASSERT_TRUE(services.CreateColourPicker(theirs, {}, &other, {}));
    QPushButton* button = new QPushButton(&window);
    button->show();
    int top = 0;
    // Newly made parts are hidden, so all of them are placed and shown first; otherwise the check
    // after hiding would prove nothing. The ten parts lie below one another at 0, 20 and so on up
    // to 180.
    for (const ColourPickerRef* ref : {&mine, &theirs})
        for (QWidget* part : PartsOf(*ref)) {
            services.PlaceControl(part, {0, top, 40, 20}, false, vx::skin::kNoColour, vx::skin::kNoColour);
            top += 20;
        }

    services.HideEditControls(&window);
    for (QWidget* part : PartsOf(mine)) EXPECT_FALSE(part->isVisible());
    for (QWidget* part : PartsOf(theirs)) EXPECT_TRUE(part->isVisible());
    // A button is no edit or colour control, so it stays visible.
    EXPECT_TRUE(button->isVisible());
}

TEST(KeyboardGrabTest, KeysReachTheRecorderWithCodeFlagsAndTime) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    edit->setFocus();
    vx::shell::TKeyboardGrab grab(&window);
    std::vector<vx::shell::CapturedKey> keys;
    // Captured by reference: true makes the recorder keep the keys for itself, and false lets them
    // through to the edit.
    bool swallow = true;
    grab.SetRecorder([&](const vx::shell::CapturedKey& k) {
        keys.push_back(k);
        return swallow;
    });

    // Builds the key event by hand, because the recorder needs the native scan code and the time
    // stamp as well as the key.
    auto send = [&](QEvent::Type type, int key, const QString& text, quint32 scan, ulong time) {
        QKeyEvent e(type, key, Qt::NoModifier, scan, 0, 0, text);
        e.setTimestamp(time);
        QApplication::sendEvent(edit, &e);
    };
    // Setting a recorder does not start the capture. Until the hook is switched on, keys go to the
    // edit only.
    send(QEvent::KeyPress, Qt::Key_A, "a", 38, 1000);  // not installed yet
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(edit->text(), "a");

    grab.SetKeyboardHook(true);
    EXPECT_TRUE(grab.Installed());
    send(QEvent::KeyPress, Qt::Key_B, "b", 56, 2000);
    send(QEvent::KeyRelease, Qt::Key_B, "b", 56, 2050);
    send(QEvent::KeyPress, Qt::Key_Up, "", 111, 2100);  // X key code of Up: evdev 103
    EXPECT_EQ(edit->text(), "a");  // swallowed
    ASSERT_EQ(keys.size(), 3u);
    // X key codes are the evdev codes plus 8, so scan code 56 is reported as 48.
    EXPECT_EQ(keys[0].linuxKeyCode, 48u);
    EXPECT_EQ(keys[0].flags, 0u);
    EXPECT_EQ(keys[0].timeMs, 2000u);
    EXPECT_EQ(keys[0].virtualKey, Qt::Key_B);
    // A release has the same key code as its press, so only this flag tells them apart.
    EXPECT_EQ(keys[1].flags, vx::shell::kKeyUp);
    EXPECT_EQ(keys[2].linuxKeyCode, 103u);
    // The arrow key is marked as extended, while the letter B had no flags at all.
    EXPECT_EQ(keys[2].flags, vx::shell::kKeyExtended);

    swallow = false;
    send(QEvent::KeyPress, Qt::Key_C, "c", 54, 3000);
    // The recorder returned false, so the key was both recorded and typed.
    EXPECT_EQ(edit->text(), "ac");
    EXPECT_EQ(keys.size(), 4u);

    // With the hook off the recorder hears nothing more, and the keys reach the edit as before.
    grab.SetKeyboardHook(false);
    send(QEvent::KeyPress, Qt::Key_D, "d", 40, 4000);
    EXPECT_EQ(keys.size(), 4u);
    EXPECT_EQ(edit->text(), "acd");
}
