/*
 * Exercises the shell's control factory and shared interface state on a real window with a small
 * skin. ShellServices creates controls into references the caller holds, up to a limit per kind,
 * then places them over skin elements, drops menus down beside them and passes events to the
 * caller's handlers. It also counts nested requests to disable the interface, open dialogs and
 * running skin handlers. The colour picker tests follow five linked parts made as one unit. The
 * last test covers KeyboardGrab, which shows key events to a recorder before the focused control
 * gets them.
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
using vx::shell::ShellServices;
using vx::widgets::ColourField;
using vx::widgets::ColourSlider;

namespace {

// A main window with a skin of two elements: "Language" 119 pixels wide and
// "Name" 40 pixels high.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QImage sheet(300, 200, QImage::Format_RGB888);
        sheet.fill(QColor(10, 20, 30));
        // This odd pixel lies at (5, 5) inside the element "Name", whose corner is at (50, 60).
        // The overlay test samples it to prove that colour positions are relative to the element
        // and not to the sheet.
        sheet.setPixelColor(55, 65, QColor(200, 100, 50));
        ASSERT_TRUE(sheet.save(dir_.filePath("normal.bmp"), "BMP"));
        QFile ini(dir_.filePath("skin_test.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[SCREEN]\nNormal=normal.bmp\n[BUTTONPOS]\n"
                  "B1=Language, 10,20,119,20\n"
                  "B2=Name, 50,60,150,40\n");
        // Closing writes the buffered text to disk; the skin loader opens the file by name right
        // after and would otherwise find it empty.
        ini.close();
        window_.resize(300, 200);
        skin_ = vx::skin::Skin::create(dir_.path() + "/", "skin_test.ini", &window_, nullptr);
        ASSERT_NE(skin_, nullptr);
        window_.show();
    }

    // Members are destroyed in reverse order, so the skin goes before the window it was created
    // on, and the folder with its files goes last.
    QTemporaryDir dir_;
    QWidget window_;
    std::unique_ptr<vx::skin::Skin> skin_;
};

}  // namespace

TEST_F(ServicesTest, PoolsCreateOnceAndStopAtTheLimit) {
    ShellServices services(&window_);
    QPointer<QLineEdit> edit;
    ASSERT_TRUE(services.createEdit(edit, true, nullptr, {}, {}, 12));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->parentWidget(), &window_);
    EXPECT_TRUE(edit->isHidden());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->maxLength(), 12);
    EXPECT_FALSE(edit->hasFrame());
    EXPECT_EQ(edit->contextMenuPolicy(), Qt::NoContextMenu);
    QLineEdit* first = edit;
    // A reference that already holds a control counts as success. The control stays the same
    // object and the pool does not grow, so callers may ask again without checking first.
    EXPECT_TRUE(services.createEdit(edit, false, nullptr, {}, {}, 5));
    EXPECT_EQ(edit.data(), first);
    EXPECT_EQ(services.editPoolSize(), 1);

    // One reference more than the limit, so that the last request meets a full pool. It must fail
    // and leave its reference null, while the timers made before it stay as they are.
    std::vector<QPointer<QTimer>> timers(ShellServices::kPoolLimit + 1);
    for (int i = 0; i < ShellServices::kPoolLimit; ++i)
        ASSERT_TRUE(services.createTimer(timers[size_t(i)], 100, nullptr, {}, false)) << i;
    EXPECT_FALSE(services.createTimer(timers.back(), 100, nullptr, {}, false));
    EXPECT_TRUE(timers.back().isNull());
    EXPECT_EQ(timers[0]->interval(), 100);
    EXPECT_FALSE(timers[0]->isActive());

    QPointer<QMenu> menu;
    ASSERT_TRUE(services.createPopupMenu(menu, nullptr));
    EXPECT_EQ(menu->parent(), &window_);
}

TEST_F(ServicesTest, TimerAndEditHandlersAreCalledWithTheirControl) {
    ShellServices services(&window_);
    QPointer<QTimer> timer;
    QTimer* ticked = nullptr;
    // The last argument starts the timer at once; the pool test passes false and gets an idle one.
    // The handler receives the timer itself, so one handler can serve several timers.
    ASSERT_TRUE(services.createTimer(timer, 1, nullptr, [&](QTimer* t) { ticked = t; }, true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked != nullptr; }));
    EXPECT_EQ(ticked, timer.data());

    QPointer<vx::skin::CenterEdit> edit;
    QLineEdit* changed = nullptr;
    int keys = 0;
    // The key handler runs before the edit handles the key, and returning true keeps the key from
    // it. Typing "axb" therefore counts three keys but leaves "ab".
    ASSERT_TRUE(services.createCenterEdit(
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
    ShellServices services(&window_);
    QPointer<vx::skin::CenterEdit> edit;
    ASSERT_TRUE(services.createNumericEdit(edit, false, nullptr, {}, 3));
    // Letters and signs are dropped without ending the input, so "1a2-" leaves "12". Editing keys
    // such as Backspace must still pass the digit filter.
    QTest::keyClicks(edit, "1a2-");
    EXPECT_EQ(edit->text(), "12");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "1");
    // The limit of three characters also holds here: after "1" two of the nines fit and the third
    // is refused.
    QTest::keyClicks(edit, "999");
    EXPECT_EQ(edit->text(), "199");
}

TEST_F(ServicesTest, UserInterfaceSwitchNests) {
    std::vector<bool> acted;
    // The first hook is told about real changes of state, so the recorded list shows when the
    // switch acted and not how often it was called.
    ShellServices services(&window_, {[&](bool on) { acted.push_back(on); }, {}, {}});
    auto* button = new QPushButton(&window_);
    auto* alreadyOff = new QPushButton(&window_);
    // Disabled before the switch is used. Enabling the interface must bring back what the switch
    // itself turned off and leave this button alone.
    alreadyOff->setEnabled(false);

    // Two disables raise the depth to 2, and the hook fires for the first. One enable lowers it to
    // 1 and changes nothing; the second reaches 0, where the controls and the hook follow.
    services.setUserInterfaceEnabled(false);
    services.setUserInterfaceEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    services.setUserInterfaceEnabled(true);
    EXPECT_FALSE(services.userInterfaceEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(services.userInterfaceDepth(), 1);
    EXPECT_EQ(acted, (std::vector<bool>{false}));

    services.setUserInterfaceEnabled(true);
    EXPECT_TRUE(services.userInterfaceEnabled());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(alreadyOff->isEnabled());
    EXPECT_EQ(acted, (std::vector<bool>{false, true}));

    // More enables than disables change nothing.
    services.setUserInterfaceEnabled(true);
    EXPECT_EQ(services.userInterfaceDepth(), 0);
    EXPECT_EQ(acted.size(), 2u);
    // The surplus enable left the depth at 0 and not at -1, so a single disable is enough to act
    // again.
    services.setUserInterfaceEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(acted.size(), 3u);
}

TEST_F(ServicesTest, CountersNeverGoBelowZero) {
    ShellServices services(&window_);
    // Lowering at zero has no effect. If the count went to -1 here, the two raises and one lower
    // that follow would end at 0 and an open dialog would go unnoticed.
    services.lowerModalDialog();
    EXPECT_EQ(services.modalDialogCount(), 0);
    services.raiseModalDialog();
    services.raiseModalDialog();
    services.lowerModalDialog();
    EXPECT_TRUE(services.anyModalDialogOpen());
    services.lowerModalDialog();
    services.lowerModalDialog();
    EXPECT_FALSE(services.anyModalDialogOpen());
    services.raiseSkinHandler();
    EXPECT_TRUE(services.skinHandlerRunning());
    services.lowerSkinHandler();
    services.lowerSkinHandler();
    EXPECT_EQ(services.skinHandlerDepth(), 0);
    // After two lowers for one raise, a new raise must give 1, which shows that the surplus lower
    // was not stored.
    services.raiseSkinHandler();
    EXPECT_EQ(services.skinHandlerDepth(), 1);
}

TEST_F(ServicesTest, OverlayPlacesControlsOverElementsAndHidesOnMissingOnes) {
    ShellServices services(&window_);
    QPointer<QLineEdit> edit;
    ASSERT_TRUE(services.createEdit(edit, false, nullptr, {}, {}, 0));
    // The element supplies left edge and width, while the height shrinks to a line of text. The
    // edit is then centred: top 60 plus half of 40 gives 80, with one pixel allowed for rounding.
    ASSERT_TRUE(services.overlayControl(skin_.get(), "Name", edit, false, vx::skin::rgb(255, 0, 0)));
    EXPECT_TRUE(edit->isVisible());
    const QRect g = edit->geometry();
    EXPECT_EQ(g.left(), 50);
    EXPECT_EQ(g.width(), 150);
    EXPECT_LT(g.height(), 40);  // narrowed to one line of text
    EXPECT_GT(g.height(), 0);
    EXPECT_NEAR(g.center().y(), 60 + 20, 1);  // centred in the element
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(255, 0, 0));

    ASSERT_TRUE(services.overlayControlOnSkinColour(skin_.get(), "Name", edit, false, 5, 5));
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(200, 100, 50));

    // A skin may lack an element. The call then fails and hides the control, which was visible
    // until now, so it does not linger at its old place.
    EXPECT_FALSE(services.overlayControl(skin_.get(), "No Such Element", edit, false));
    EXPECT_FALSE(edit->isVisible());
}

TEST_F(ServicesTest, PopupUnderAnElementSizesTheMenuAndRoutesTags) {
    QMenu* shownMenu = nullptr;
    int itemWidth = 0;
    bool showingInside = false;
    QString pick;
    // The popup hook below needs the services object, but is handed to its constructor. The
    // pointer is filled in right after construction, before a menu can be shown.
    ShellServices* self = nullptr;
    int visibilityCalls = 0;
    // Takes the place of the blocking menu call. It shows the menu without blocking so that item
    // sizes can be measured, triggers the item named in pick, if there is one, and closes the menu
    // again.
    ShellServices services(&window_, {{}, [&](QMenu*) { ++visibilityCalls; }, [&](QMenu* m, const QPoint& at) {
                                          shownMenu = m;
                                          showingInside = self->popupMenuShowing();
                                          m->popup(at);
                                          for (QAction* a : m->actions())
                                              if (!a->isSeparator()) itemWidth = std::max(itemWidth, m->actionGeometry(a).width());
                                          for (QAction* a : m->actions())
                                              if (!pick.isEmpty() && a->text() == pick) a->trigger();
                                          m->close();
                                      }});
    self = &services;
    QPointer<QMenu> menu;
    ASSERT_TRUE(services.createPopupMenu(menu));
    services.addMenuItem(menu, "One", 11);
    services.addMenuItem(menu, "Two", 22);

    std::vector<int> tags;
    pick = "Two";
    services.popupUnderWithHandler(menu, skin_.get(), "Language", [&](int t) { tags.push_back(t); }, false);
    EXPECT_EQ(shownMenu, menu.data());
    EXPECT_TRUE(showingInside);
    EXPECT_FALSE(services.popupMenuShowing());
    EXPECT_GE(itemWidth, 119 - ShellServices::kMenuWidthMargin);
    // "Language" starts at (10, 20) and is 119 by 20. Dropping below it gives x = 10 + 1 and y =
    // 20 + 20, so (11, 40) in image coordinates.
    EXPECT_EQ(services.lastPopupPoint(), skin_->image->mapToGlobal(QPoint(11, 40)));
    EXPECT_EQ(tags, (std::vector<int>{22}));
    EXPECT_EQ(visibilityCalls, 0);

    // Beside the element; attaching twice still reports each pick once.
    pick = "One";
    services.popupUnderWithHandler(menu, skin_.get(), "Language", [&](int t) { tags.push_back(t); }, true);
    // Beside the element, x is 10 + 119 + 1 = 130 and y stays at its top, 20. The handler was
    // attached to the same menu a second time, so a leftover connection would have added another
    // 11.
    EXPECT_EQ(services.lastPopupPoint(), skin_->image->mapToGlobal(QPoint(130, 20)));
    EXPECT_EQ(tags, (std::vector<int>{22, 11}));

    // Missing element: nothing drops down.
    shownMenu = nullptr;
    services.popupUnder(menu, skin_.get(), "Nowhere", false);
    EXPECT_EQ(shownMenu, nullptr);

    // The button-function menu gets its device visibility first; a pick in
    // a submenu reaches the handler with the leaf's tag.
    vx::shell::ButtonFunctionMenu buttons;
    services.setButtonFunctionMenu(buttons.menu());
    // With pick empty the hook triggers nothing. The action is triggered by hand afterwards, which
    // shows that the handler stays attached once the popup call has returned.
    pick.clear();
    services.popupUnderWithHandler(buttons.menu(), skin_.get(), "Language", [&](int t) { tags.push_back(t); }, false);
    EXPECT_EQ(visibilityCalls, 1);
    buttons.actionFor("VolInc")->trigger();
    ASSERT_EQ(tags.size(), 3u);
    // The tag is not a fixed number here but a key into the menu's entries, so the check goes back
    // through entryAt().
    EXPECT_EQ(buttons.entryAt(tags.back())->name, "VolInc");
}

namespace {

// Sends the press straight to the widget, so the click works on a hidden control and its effects
// are complete when the call returns. No release follows; the press alone has to change the
// colour.
void clickAt(QWidget* w, const QPoint& p) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The fixed order lets two lists be compared to tell whether a picker still has the same parts.
std::vector<QWidget*> partsOf(const ColourPickerRef& ref) {
    return {ref.panel, ref.trackBar, ref.red, ref.green, ref.blue};
}

}  // namespace

TEST_F(ServicesTest, ColourPickerIsMadeOnceWithItsParts) {
    ShellServices services(&window_);
    ColourPickerRef ref;
    EXPECT_TRUE(ref.empty());
    ASSERT_TRUE(services.createColourPicker(ref, {}, nullptr, {}));
    ASSERT_TRUE(ref.complete());
    for (QWidget* part : partsOf(ref)) {
        EXPECT_EQ(part->parentWidget(), &window_);
        EXPECT_TRUE(part->isHidden());
    }

    ColourField* panel = ref.panel;
    EXPECT_EQ(panel->color(), vx::skin::rgb(0, 0, 0));
    EXPECT_EQ(panel->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(panel->getAxisConfig(), vx::widgets::AxisConfig::XZY);
    EXPECT_TRUE(panel->reverseAxisX());
    EXPECT_TRUE(panel->reverseAxisY());
    EXPECT_EQ(panel->crossColor(), vx::skin::rgb(255, 255, 255));
    EXPECT_EQ(panel->cursor().shape(), Qt::PointingHandCursor);
    ColourSlider* bar = ref.trackBar;
    EXPECT_EQ(bar->color(), vx::skin::rgb(0, 0, 0));
    EXPECT_EQ(bar->focusPolicy(), Qt::ClickFocus);
    // The bar must use the panel's axis layout, since the two show parts of the same colour. They
    // also hold each other as partners, so both directions of the link are checked.
    EXPECT_EQ(bar->getAxisConfig(), panel->getAxisConfig());
    EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(bar->arrowColor(), panel->crossColor());
    EXPECT_EQ(bar->arrowPosition(), 1);
    EXPECT_EQ(bar->arrowWidth(), 5);
    EXPECT_EQ(bar->panel(), panel);
    EXPECT_EQ(panel->trackBar(), bar);
    for (vx::skin::CenterEdit* edit : {ref.red.data(), ref.green.data(), ref.blue.data()}) {
        EXPECT_EQ(edit->maxLength(), 3);
        EXPECT_FALSE(edit->isReadOnly());
        EXPECT_FALSE(edit->hasFrame());
        EXPECT_EQ(edit->contextMenuPolicy(), Qt::NoContextMenu);
    }
    QTest::keyClicks(ref.green, "1a2-");
    EXPECT_EQ(ref.green->text(), "12");  // digits only
    EXPECT_NE(ref.red, ref.green);
    EXPECT_NE(ref.green, ref.blue);

    // A filled reference is left as it is.
    const std::vector<QWidget*> first = partsOf(ref);
    EXPECT_TRUE(services.createColourPicker(ref, {}, nullptr, {}));
    EXPECT_EQ(partsOf(ref), first);
    EXPECT_EQ(services.colourPickerPoolSize(), 1);
    EXPECT_EQ(services.centerEditPoolSize(), 0);  // its edits are the picker's

    // With an owner the parts are the owner's.
    QWidget owner(&window_);
    ColourPickerRef owned;
    ASSERT_TRUE(services.createColourPicker(owned, {}, &owner, {}));
    for (QWidget* part : partsOf(owned)) EXPECT_EQ(part->parentWidget(), &owner);
    EXPECT_EQ(services.colourPickerPoolSize(), 2);
}

TEST_F(ServicesTest, FullColourPickerPoolLeavesTheReferenceEmpty) {
    ShellServices services(&window_);
    std::vector<ColourPickerRef> refs(ShellServices::kPoolLimit + 1);
    for (int i = 0; i < ShellServices::kPoolLimit; ++i)
        ASSERT_TRUE(services.createColourPicker(refs[size_t(i)], {}, nullptr, {})) << i;
    // Counted before the refused request. An equal count afterwards shows that the limit is
    // checked before the first part is made, so no orphaned control is left in the window.
    const int children = int(window_.findChildren<QWidget*>().size());
    EXPECT_FALSE(services.createColourPicker(refs.back(), {}, nullptr, {}));
    EXPECT_TRUE(refs.back().empty());
    EXPECT_EQ(services.colourPickerPoolSize(), ShellServices::kPoolLimit);
    EXPECT_EQ(int(window_.findChildren<QWidget*>().size()), children);  // nothing half made
    // The other pools are not touched by the pickers.
    QPointer<vx::skin::CenterEdit> edit;
    EXPECT_TRUE(services.createNumericEdit(edit, false, nullptr, {}, 3));
}

TEST_F(ServicesTest, ColourPickerHandlersGetTheControlThatChanged) {
    ShellServices services(&window_);
    std::vector<std::pair<QWidget*, quint32>> colours;
    std::vector<QLineEdit*> edits;
    ColourPickerRef ref;
    ASSERT_TRUE(services.createColourPicker(
        ref, [&](QWidget* control, quint32 colour) { colours.emplace_back(control, colour); }, nullptr,
        [&](QLineEdit* edit) { edits.push_back(edit); }));
    // The parts are created hidden and without a layout, so they get a size here; the click
    // positions below are taken from their field and bar rectangles.
    ref.panel->resize(161, 111);
    ref.trackBar->resize(200, 16);

    ref.panel->setFullColor(vx::skin::rgb(255, 0, 0));  // set by the program: not reported
    EXPECT_TRUE(colours.empty());
    // The click moves the panel from pure red to pure green. Unlike setFullColor() it comes from
    // the user, so it is reported, along with the panel that changed.
    clickAt(ref.panel, ref.panel->fieldRect().topLeft() + QPoint(100, 0));
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].first, ref.panel.data());
    EXPECT_EQ(colours[0].second, ref.panel->fullColor());
    EXPECT_EQ(colours[0].second, vx::skin::rgb(0, 255, 0));
    // The corner of the bar stands for black. The report names the bar as its source, although the
    // two controls are linked, and there is one report per click.
    clickAt(ref.trackBar, ref.trackBar->barRect().topLeft());
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[1].first, ref.trackBar.data());
    EXPECT_EQ(colours[1].second, vx::skin::rgb(0, 0, 0));

    // The order blue, then red differs from the order of the parts, so the recorded list proves
    // that the handler gets the edit that changed.
    ref.blue->setText("17");
    ref.red->setText("5");
    EXPECT_EQ(edits, (std::vector<QLineEdit*>{ref.blue, ref.red}));
}

// A changed edit is corrected to a component value once, before its handler
// sees it.
TEST_F(ServicesTest, ColourPickerEditsAreCorrectedBeforeTheirHandler) {
    ShellServices services(&window_);
    std::vector<QString> seen;
    ColourPickerRef ref;
    ASSERT_TRUE(services.createColourPicker(ref, {}, nullptr, [&](QLineEdit* edit) { seen.push_back(edit->text()); }));
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"300", "255"}, {"abc", "0"}, {"-5", "0"}, {"256", "255"}, {"255", "255"},
        {"0", "0"},     {"42", "42"}, {"", "0"},   {"1x", "0"},   {"999", "255"},
    };
    for (const Case& c : cases) {
        // A different text first, because QLineEdit does not signal a change when the same text is
        // set again. The list is cleared afterwards, since the 7 is reported as well.
        ref.green->setText("7");
        seen.clear();
        ref.green->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(ref.green->text(), c.shown) << c.typed;
        // One entry per case: the handler sees the corrected text and not the raw one. For "300"
        // the list is {"255"} and not {"300", "255"}, so the correction must not trigger the
        // handler a second time.
        EXPECT_EQ(seen, (std::vector<QString>{c.shown})) << c.typed;
    }

    // Typed: each key's text is checked as it comes.
    ref.red->clear();
    seen.clear();
    QTest::keyClicks(ref.red, "39");
    QTest::keyClick(ref.red, Qt::Key_End);
    // With the cursor at the end the digits make 399. That fits the three-character limit, so it
    // is the range check that brings it down to 255.
    QTest::keyClicks(ref.red, "9");
    EXPECT_EQ(ref.red->text(), "255");

    // Without an edit handler the edits are still corrected.
    ColourPickerRef bare;
    ASSERT_TRUE(services.createColourPicker(bare, {}, nullptr, {}));
    bare.blue->setText("400");
    EXPECT_EQ(bare.blue->text(), "255");
}

TEST_F(ServicesTest, PlacedColourSliderLiesAlongItsRectangle) {
    ShellServices services(&window_);
    ColourPickerRef ref;
    ASSERT_TRUE(services.createColourPicker(ref, {}, nullptr, {}));
    struct Case {
        QRect rect;
        Qt::Orientation orientation;
    };
    const Case cases[] = {
        {{10, 10, 120, 20}, Qt::Horizontal},
        {{10, 10, 20, 120}, Qt::Vertical},
        {{10, 10, 30, 30}, Qt::Horizontal},  // square: horizontal
        {{10, 10, 30, 31}, Qt::Vertical},
    };
    for (const Case& c : cases) {
        // The slider is vertical when the rectangle is higher than it is wide: 30 by 31 is
        // vertical, 30 by 30 is not. Unlike a line edit over an element, it keeps the full
        // rectangle.
        services.placeControl(ref.trackBar, c.rect, false, vx::skin::kNoColour, vx::skin::kNoColour);
        EXPECT_EQ(ref.trackBar->orientation(), c.orientation) << c.rect.width() << 'x' << c.rect.height();
        EXPECT_EQ(ref.trackBar->geometry(), c.rect);
        EXPECT_TRUE(ref.trackBar->isVisible());
    }
    // Colour controls take the background colour.
    services.placeControl(ref.panel, {10, 40, 120, 90}, false, vx::skin::kNoColour, vx::skin::rgb(10, 20, 30));
    EXPECT_EQ(ref.panel->color(), vx::skin::rgb(10, 20, 30));
    EXPECT_TRUE(ref.panel->isVisible());
    services.placeControl(ref.trackBar, {10, 140, 120, 16}, false, vx::skin::kNoColour, vx::skin::rgb(1, 2, 3));
    EXPECT_EQ(ref.trackBar->color(), vx::skin::rgb(1, 2, 3));
}

TEST_F(ServicesTest, HideEditControlsHidesTheColourControlsOfThatWindow) {
    ShellServices services(&window_);
    QWidget other;
    // A child widget counts as visible only if its window is shown, so this one must be open for
    // the later checks on its parts to hold.
    other.show();
    ColourPickerRef mine, theirs;
    ASSERT_TRUE(services.createColourPicker(mine, {}, nullptr, {}));
    ASSERT_TRUE(services.createColourPicker(theirs, {}, &other, {}));
    QPushButton* button = new QPushButton(&window_);
    button->show();
    int top = 0;
    for (const ColourPickerRef* ref : {&mine, &theirs})
        for (QWidget* part : partsOf(*ref)) {
            // The parts start out hidden, so they are placed and thereby shown first; otherwise
            // finding them hidden after the call would prove nothing. Each gets its own row of 20
            // pixels.
            services.placeControl(part, {0, top, 40, 20}, false, vx::skin::kNoColour, vx::skin::kNoColour);
            top += 20;
        }

    services.hideEditControls(&window_);
    for (QWidget* part : partsOf(mine)) EXPECT_FALSE(part->isVisible());
    for (QWidget* part : partsOf(theirs)) EXPECT_TRUE(part->isVisible());
    // The button is a child of the same window but no edit or colour control, so it has to stay.
    EXPECT_TRUE(button->isVisible());
}

TEST(KeyboardGrabTest, KeysReachTheRecorderWithCodeFlagsAndTime) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    edit->setFocus();
    vx::shell::KeyboardGrab grab(&window);
    std::vector<vx::shell::CapturedKey> keys;
    bool swallow = true;
    // The recorder's return value decides whether the key goes on to the edit. The test flips
    // swallow later to see both results with one recorder.
    grab.setRecorder([&](const vx::shell::CapturedKey& k) {
        keys.push_back(k);
        return swallow;
    });

    auto send = [&](QEvent::Type type, int key, const QString& text, quint32 scan, ulong time) {
        // The scan code is passed as the native one, as X11 delivers it; X key codes are the Linux
        // codes plus 8.
        QKeyEvent e(type, key, Qt::NoModifier, scan, 0, 0, text);
        e.setTimestamp(time);
        QApplication::sendEvent(edit, &e);
    };
    send(QEvent::KeyPress, Qt::Key_A, "a", 38, 1000);  // not installed yet
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(edit->text(), "a");

    grab.setGrabbing(true);
    EXPECT_TRUE(grab.isGrabbing());
    send(QEvent::KeyPress, Qt::Key_B, "b", 56, 2000);
    send(QEvent::KeyRelease, Qt::Key_B, "b", 56, 2050);
    send(QEvent::KeyPress, Qt::Key_Up, "", 111, 2100);  // X key code of Up: evdev 103
    EXPECT_EQ(edit->text(), "a");  // swallowed
    ASSERT_EQ(keys.size(), 3u);
    // 56 - 8 = 48, the Linux code of the B key. The flags tell a release from a press, and Up also
    // carries the mark for extended keys.
    EXPECT_EQ(keys[0].linuxKeyCode, 48u);
    EXPECT_EQ(keys[0].flags, 0u);
    EXPECT_EQ(keys[0].timeMs, 2000u);
    EXPECT_EQ(keys[0].qtKey, Qt::Key_B);
    EXPECT_EQ(keys[1].flags, vx::shell::kKeyUp);
    EXPECT_EQ(keys[2].linuxKeyCode, 103u);
    EXPECT_EQ(keys[2].flags, vx::shell::kKeyExtended);

    // The key is now both recorded and passed on, so the record grows to four and the edit gets
    // its "c".
    swallow = false;
    send(QEvent::KeyPress, Qt::Key_C, "c", 54, 3000);
    EXPECT_EQ(edit->text(), "ac");
    EXPECT_EQ(keys.size(), 4u);

    // From here the recorder is out of the path: the count stays at four although it is still set,
    // and the edit receives "d" directly.
    grab.setGrabbing(false);
    send(QEvent::KeyPress, Qt::Key_D, "d", 40, 4000);
    EXPECT_EQ(keys.size(), 4u);
    EXPECT_EQ(edit->text(), "acd");
}
