/*
 * Exercises the menu that assigns functions to device buttons: which entries a device shows, how
 * the tree is built, and what choosing an entry writes into an action record. The fixture holds
 * one device host and one menu, and tests that need a device build a fake one on that host. An
 * entry is looked up by name and handed to assignMenuEntry with a record index, a device and,
 * where needed, dialog callbacks in place of real windows. The language selection is global, so it
 * is set before the menu gets its texts and reset after each test.
 */
#include "shell/lang/languages.h"
#include "shell/tray/button_menu.h"
#include "tests/support/fake_device.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <cstring>
#include <string>

using vx::devices::ActionMenuEntry;
using vx::devices::ActionRecord;
using vx::devices::builtinDescriptor;
using vx::shell::AssignDialogs;
using vx::shell::assignMenuEntry;
using vx::shell::ButtonFunctionMenu;
using vx::test::FakeDevice;

namespace {

class ButtonMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        vx::lang::selectLanguageTables(0x0409, 0);
        menu_.applyTexts();
    }
    void TearDown() override { vx::lang::languages() = vx::lang::LanguageSelection(); }

    // Linear search by name over the leaves. An unknown name records a failure without stopping
    // the test and returns the first leaf, because a reference has to be returned; the list must
    // therefore not be empty.
    const ActionMenuEntry& entry(const std::string& name) {
        for (const ActionMenuEntry* e : menu_.leafEntries())
            if (e->name == name) return *e;
        ADD_FAILURE() << "no entry " << name;
        return *menu_.leafEntries().front();
    }

    vx::devices::DeviceHost host_;
    ButtonFunctionMenu menu_;
};

const char* const kMouseOnly[] = {"MouseBtnLeft", "MouseBtnRight", "MouseBtnMid", "MouseBtnLDBClick",
                                  "MouseBtnRepeat", "MouseBtn4B", "MouseBtn5F", "FireButton"};
const char* const kAlwaysShown[] = {"MacroManagement", "AssignLaunch", "AssignString", "MultiMedia", "Window",
                                    "Editor", "KeyboardRepeat", "HotKey", "KeyDisabled", "Calculator", "Cut"};
const char* const kAlwaysHidden[] = {"Macro", "Profile", "Execute", "CloseWindow", "Max", "Min", "Repeat",
                                     "Print", "ScrollUp", "ScrollDown", "TiltLeft", "TiltRight", "WindowsKey",
                                     "Shift", "OpenDriver"};

}  // namespace

TEST_F(ButtonMenuTest, VisibilityFollowsTheDeviceAbilities) {
    struct Kind {
        const char* name;
        bool mouse, dpi, rate;
    };
    // The keyboard row has both extra abilities set, yet its Dpi and ReportRate entries must be
    // hidden: k.mouse && k.dpi gives false && true. The abilities count only on a mouse.
    const Kind kinds[] = {{"keyboard", false, true, true},
                          {"mouse without dpi and rate", true, false, false},
                          {"mouse with dpi", true, true, false},
                          {"mouse with rate", true, false, true}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        FakeDevice device(host_, {.mouseButtonActions = k.mouse, .dpiActions = k.dpi, .reportRateActions = k.rate});
        // The same menu serves all four rows, so each call has to show again what an earlier one
        // hid: the mouse entries vanish for the keyboard row and must come back in the next.
        menu_.applyVisibility(&device);
        EXPECT_EQ(menu_.actionFor("Dpi")->isVisible(), k.mouse && k.dpi);
        EXPECT_EQ(menu_.actionFor("ReportRate")->isVisible(), k.mouse && k.rate);
        for (const char* n : kMouseOnly) EXPECT_EQ(menu_.actionFor(n)->isVisible(), k.mouse) << n;
        for (const char* n : kAlwaysShown) EXPECT_TRUE(menu_.actionFor(n)->isVisible()) << n;
        for (const char* n : kAlwaysHidden) EXPECT_FALSE(menu_.actionFor(n)->isVisible()) << n;
    }
}

TEST_F(ButtonMenuTest, TreeOrderAndSubmenus) {
    QStringList top;
    for (QAction* a : menu_.menu()->actions()) top << a->objectName();
    EXPECT_EQ(top.first(), "Macro");
    EXPECT_EQ(top.last(), "KeyDisabled");
    EXPECT_EQ(top.indexOf("MultiMedia") + 1, top.indexOf("Profile"));
    QAction* media = menu_.actionFor("MultiMedia");
    ASSERT_NE(media->menu(), nullptr);
    QStringList subs;
    for (QAction* a : media->menu()->actions()) subs << a->objectName();
    EXPECT_EQ(subs, (QStringList{"MediaCenter", "PreviousTrack", "NextTrack", "PlayPause", "Stop", "Mute", "VolInc",
                                 "VolDec"}));
    EXPECT_EQ(menu_.actionFor("Cancel")->text(), "Undo");
    EXPECT_EQ(menu_.actionFor("MacroSelect")->text(), "Select a macro");
    EXPECT_EQ(menu_.actionFor("MacroManagement")->text(), "Macro manager");
}

TEST_F(ButtonMenuTest, EveryLeafCarriesItsBuiltInDescriptorAndCaption) {
    ASSERT_GT(menu_.leafEntries().size(), 60u);
    // The index ties three things together: the position in leafEntries, the argument of entryAt
    // and the integer stored in the action's data. entryOf must lead back to the very same entry
    // object, so pointers are compared.
    for (size_t i = 0; i < menu_.leafEntries().size(); ++i) {
        const ActionMenuEntry* e = menu_.entryAt(int(i));
        ASSERT_NE(e, nullptr);
        SCOPED_TRACE(e->name);
        QAction* a = menu_.actionFor(e->name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->data().toInt(), int(i));
        EXPECT_EQ(menu_.entryOf(a), e);
        ASSERT_TRUE(e->tag.has_value());
        auto builtin = builtinDescriptor(e->name);
        ASSERT_TRUE(builtin.has_value());
        EXPECT_TRUE(*e->tag == *builtin);
        EXPECT_EQ(a->text(), vx::lang::text(e->captionRow));
        // For an ordinary leaf the caption row and the action id are the same number. The two
        // macro entries share action id 7, so their caption rows can't be derived from it.
        if (e->name != "MacroSelect" && e->name != "MacroManagement")
            EXPECT_EQ(e->captionRow, int(e->tag->actionId));
        else
            EXPECT_EQ(e->tag->actionId, 7);
    }
    EXPECT_EQ(menu_.entryAt(-1), nullptr);
    EXPECT_EQ(menu_.entryAt(int(menu_.leafEntries().size())), nullptr);
    EXPECT_EQ(menu_.entryOf(menu_.actionFor("Dpi")), nullptr);
}

TEST_F(ButtonMenuTest, PlainEntriesWriteTheirDescriptorIntoTheRecord) {
    FakeDevice device(host_);
    device.records[2].name.setUnit(0, u'A');  // the header stays as it is
    for (const char* name : {"MouseBtnLeft", "VolInc", "DpiCycle", "KeyDisabled", "Copy"}) {
        SCOPED_TRACE(name);
        // Record 2 is reused for all five names without a reset, so each assignment must replace
        // the descriptor left by the previous one, while the marker character in the name has to
        // survive them all.
        EXPECT_TRUE(assignMenuEntry(entry(name), 2, &device));
        EXPECT_TRUE(device.records[2].descriptor == *builtinDescriptor(name));
        EXPECT_EQ(device.records[2].name.unit(0), u'A');
    }
    // No record: nothing is assigned.
    EXPECT_FALSE(assignMenuEntry(entry("Mute"), -1, &device));
    EXPECT_FALSE(assignMenuEntry(entry("Mute"), 1, nullptr));
    device.withRecords = false;
    EXPECT_FALSE(assignMenuEntry(entry("Mute"), 1, &device));
}

TEST_F(ButtonMenuTest, LaunchAndStringStoreTheTextAndTheSlot) {
    struct Case {
        const char* entry;
        int edited;  // length of the edited text
        int result;  // what the editor returns
        bool assigned;
        int storedUnits;
    };
    // Launch texts are cut at 520 units: a length of 600 still counts as assigned and leaves 520.
    // An empty text with result 1 and a filled one with result 2 are both refused, so storing
    // needs an accepting result and at least one character.
    const Case cases[] = {
        {"AssignLaunch", 12, 1, true, 12},  {"AssignLaunch", 520, 1, true, 520}, {"AssignLaunch", 600, 1, true, 520},
        {"AssignString", 5, 1, true, 5},    {"AssignLaunch", 0, 1, false, 0},    {"AssignString", 7, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " " << c.edited << " result " << c.result);
        FakeDevice device(host_);
        const bool launch = std::string(c.entry) == "AssignLaunch";
        auto& buffer = launch ? device.launch[1] : device.send[1];
        buffer.fill(u'#');  // a stale tail that must be cut off
        // The terminator at index 3 makes the old text read as "###", which the editor must be
        // given, while the # units behind it form the stale tail. After storing 5 units, index 4
        // holds x and index 5 must hold 0 instead of #.
        buffer[3] = 0;
        vx::shell::TextEditRequest seen{};
        AssignDialogs dialogs;
        dialogs.editText = [&](const vx::shell::TextEditRequest& r, QString& text) {
            seen = r;
            text = QString(c.edited, QChar(u'x'));
            return c.result;
        };
        EXPECT_EQ(assignMenuEntry(entry(c.entry), 1, &device, dialogs), c.assigned);
        EXPECT_EQ(seen.skinFile, launch ? "skin_lanuch_program.ini" : "skin_send_string.ini");
        EXPECT_EQ(seen.promptRow, launch ? 169 : 170);
        EXPECT_EQ(seen.noteRow, 178);
        EXPECT_EQ(seen.text, "###");
        if (c.assigned) {
            const uint16_t first = device.records[1].descriptor.item(0);
            EXPECT_EQ(first, launch ? 0x3082 : 0x30C2);
            EXPECT_EQ(device.records[1].descriptor.actionId, builtinDescriptor(c.entry)->actionId);
            // storedUnits is at least 5 in the assigned rows, so subtracting 1 can't wrap. With
            // 520 units the terminator sits at index 520, so the buffer needs room for 521.
            EXPECT_EQ(buffer[size_t(c.storedUnits) - 1], u'x');
            EXPECT_EQ(buffer[size_t(c.storedUnits)], 0);
        } else {
            EXPECT_EQ(device.records[1].descriptor.count, 0);
            EXPECT_EQ(buffer[0], u'#');
        }
    }
    // Without an editor the entries do nothing.
    FakeDevice device(host_);
    EXPECT_FALSE(assignMenuEntry(entry("AssignLaunch"), 0, &device));
    EXPECT_EQ(device.records[0].descriptor.count, 0);
}

TEST_F(ButtonMenuTest, MacroWindowEntriesEditAWorkingCopy) {
    struct Case {
        const char* entry;
        const char* skin;
        int mode;
        bool keepsHeader;
    };
    // The two repeat entries start from a cleared header, while the other three hand the record's
    // name to the dialog. Each entry has its own mode, 0 to 4.
    const Case cases[] = {{"HotKey", "skin_shortcut.ini", 0, true},
                          {"MouseBtnRepeat", "skin_fire_button.ini", 1, false},
                          {"KeyboardRepeat", "skin_fire_keyboard.ini", 2, false},
                          {"MacroManagement", "skin_macro_manager.ini", 3, true},
                          {"MacroSelect", "skin_select_macro.ini", 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        FakeDevice device(host_);
        ActionRecord& rec = device.records[0];
        rec.name.setUnit(0, u'M');
        rec.descriptor = *builtinDescriptor("VolInc");  // another id: replaced in the working copy
        vx::shell::MacroDialogRequest seen{};
        ActionRecord received{};
        int answer = 1;
        AssignDialogs dialogs;
        dialogs.macroDialog = [&](const vx::shell::MacroDialogRequest& r, ActionRecord& working) {
            seen = r;
            // Copied before the edit, so it shows what the dialog was given. The 9 written into
            // the working copy must reach the record once the answer is 1.
            received = working;
            working.repeatCount = 9;
            return answer;
        };
        EXPECT_TRUE(assignMenuEntry(entry(c.entry), 0, &device, dialogs));
        EXPECT_EQ(seen.skinFile, c.skin);
        EXPECT_EQ(seen.mode, c.mode);
        EXPECT_EQ(received.name.unit(0), c.keepsHeader ? u'M' : 0);
        EXPECT_TRUE(received.descriptor == *builtinDescriptor(c.entry));
        EXPECT_EQ(rec.repeatCount, 9);

        // A working copy with the entry's id keeps its descriptor.
        rec.descriptor.count = 3;
        rec.repeatCount = 0;
        EXPECT_TRUE(assignMenuEntry(entry(c.entry), 0, &device, dialogs));
        // The accepted first pass left the entry's id in the record. A count of 3 arriving in the
        // dialog means that the descriptor was taken over as it stood and not filled from the
        // built-in one again.
        EXPECT_EQ(received.descriptor.count, 3);

        // Cancelled: the record is untouched.
        answer = 2;
        EXPECT_FALSE(assignMenuEntry(entry(c.entry), 0, &device, dialogs));
        EXPECT_EQ(rec.repeatCount, 9);
        // No record: the dialog still runs but nothing is stored.
        answer = 1;
        EXPECT_FALSE(assignMenuEntry(entry(c.entry), -1, &device, dialogs));
        // Without a record the working copy starts blank, so the M of record 0 must not appear in
        // it.
        EXPECT_EQ(received.name.unit(0), 0);
    }
}
