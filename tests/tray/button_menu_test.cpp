/*
 * Checks which entries the button-function menu shows for a device, and what AssignMenuEntry()
 * writes into a button record when an entry is picked. The fixture selects a language before the
 * captions are applied, and the tests then find actions and entries by their internal names. Plain
 * entries copy their built-in descriptor into the record at once, while launch, string and macro
 * entries first go through a callback in AssignDialogs. The tests supply those callbacks as
 * lambdas that note the request and choose the answer, so no real dialog is needed. Results are
 * read back from the public arrays of FakeDevice.
 */
#include "shell/lang/languages.h"
#include "shell/tray/button_menu.h"
#include "tests/tray/fake_device.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <cstring>
#include <string>

using vx::devices::ActionMenuEntry;
using vx::devices::ActionRecord;
using vx::devices::BuiltinDescriptor;
using vx::shell::AssignDialogs;
using vx::shell::AssignMenuEntry;
using vx::shell::TButtonFunctionMenu;
using vx::test::FakeDevice;

namespace {

class ButtonMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 0x0409 is the language identifier of US English, which the caption checks below rely on.
        // The tables must be selected before ApplyTexts() takes captions from them.
        vx::lang::SelectLanguageTables(0x0409, 0);
        menu.ApplyTexts();
    }
    // The language selection is shared by the whole process, so it is put back to its default
    // state for the next test.
    void TearDown() override { vx::lang::Languages() = vx::lang::LanguageSelection(); }

    // Finds a leaf entry by its internal name. A reference has to be returned in any case, so an
    // unknown name fails the test and gives the first leaf, which needs a menu with at least one.
    const ActionMenuEntry& Entry(const std::string& name) {
        for (const ActionMenuEntry* e : menu.LeafEntries())
            if (e->name == name) return *e;
        ADD_FAILURE() << "no entry " << name;
        return *menu.LeafEntries().front();
    }

    // The devices made in the tests are built on this host. As a fixture member it outlives them,
    // since they are locals of the test bodies.
    vx::devices::DeviceHost host;
    TButtonFunctionMenu menu;
};

const char* const kMouseOnly[] = {"MouseBtnLeft", "MouseBtnRight", "MouseBtnMid", "MouseBtnLDBClick",
                                  "MouseBtnRepeat", "MouseBtn4B", "MouseBtn5F", "FireButton"};
const char* const kAlwaysShown[] = {"MacroManagement", "AssignLaunch", "AssignString", "MultiMedia", "Window",
                                    "Editor", "KeyboardRepeat", "HotKey", "KeyDisabled", "Calculator", "Cut"};
// These entries exist in the menu and can be looked up, but stay hidden for each of the four
// device kinds tried below.
const char* const kAlwaysHidden[] = {"Macro", "Profile", "Execute", "CloseWindow", "Max", "Min", "Repeat",
                                     "Print", "ScrollUp", "ScrollDown", "TiltLeft", "TiltRight", "WindowsKey",
                                     "Shift", "OpenDriver"};

}  // namespace

TEST_F(ButtonMenuTest, VisibilityFollowsTheDeviceAbilities) {
    struct Kind {
        const char* name;
        bool mouse, dpi, rate;
    };
    // The keyboard row claims DPI and report rate on purpose: without mouse functions both entries
    // must still be hidden, as false && true is false.
    const Kind kinds[] = {{"keyboard", false, true, true},
                          {"mouse without dpi and rate", true, false, false},
                          {"mouse with dpi", true, true, false},
                          {"mouse with rate", true, false, true}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        FakeDevice device(host, k.mouse, k.dpi, k.rate);
        // The same menu is used for one device after another, so ApplyVisibility() has to show
        // entries again as well as hide them. MouseBtnLeft, for one, is hidden for the keyboard
        // and must come back for the next row.
        menu.ApplyVisibility(&device);
        EXPECT_EQ(menu.ActionFor("Dpi")->isVisible(), k.mouse && k.dpi);
        EXPECT_EQ(menu.ActionFor("ReportRate")->isVisible(), k.mouse && k.rate);
        for (const char* n : kMouseOnly) EXPECT_EQ(menu.ActionFor(n)->isVisible(), k.mouse) << n;
        for (const char* n : kAlwaysShown) EXPECT_TRUE(menu.ActionFor(n)->isVisible()) << n;
        for (const char* n : kAlwaysHidden) EXPECT_FALSE(menu.ActionFor(n)->isVisible()) << n;
    }
}

TEST_F(ButtonMenuTest, TreeOrderAndSubmenus) {
    QStringList top;
    for (QAction* a : menu.Menu()->actions()) top << a->objectName();
    // actions() lists hidden actions too, which is why "Macro" comes first here although it is
    // never visible in the test above.
    EXPECT_EQ(top.first(), "Macro");
    EXPECT_EQ(top.last(), "KeyDisabled");
    EXPECT_EQ(top.indexOf("MultiMedia") + 1, top.indexOf("Profile"));
    QAction* media = menu.ActionFor("MultiMedia");
    ASSERT_NE(media->menu(), nullptr);
    QStringList subs;
    for (QAction* a : media->menu()->actions()) subs << a->objectName();
    EXPECT_EQ(subs, (QStringList{"MediaCenter", "PreviousTrack", "NextTrack", "PlayPause", "Stop", "Mute", "VolInc",
                                 "VolDec"}));
    // The caption can differ from the internal name, as with "Cancel" and "Undo", so lookups go by
    // name and not by text.
    EXPECT_EQ(menu.ActionFor("Cancel")->text(), "Undo");
    EXPECT_EQ(menu.ActionFor("MacroSelect")->text(), "Select a macro");
    EXPECT_EQ(menu.ActionFor("MacroManagement")->text(), "Macro manager");
}

TEST_F(ButtonMenuTest, EveryLeafCarriesItsBuiltInDescriptorAndCaption) {
    // A lower bound on the count, so that the loop cannot pass by having next to nothing to check.
    ASSERT_GT(menu.LeafEntries().size(), 60u);
    for (size_t i = 0; i < menu.LeafEntries().size(); ++i) {
        const ActionMenuEntry* e = menu.EntryAt(int(i));
        ASSERT_NE(e, nullptr);
        SCOPED_TRACE(e->name);
        QAction* a = menu.ActionFor(e->name);
        ASSERT_NE(a, nullptr);
        // Each leaf action carries its index in LeafEntries() as data. EntryOf() leads from the
        // action back to the same entry, and a popup handler gets this number as its tag.
        EXPECT_EQ(a->data().toInt(), int(i));
        EXPECT_EQ(menu.EntryOf(a), e);
        ASSERT_TRUE(e->tag.has_value());
        auto builtin = BuiltinDescriptor(e->name);
        ASSERT_TRUE(builtin.has_value());
        EXPECT_TRUE(*e->tag == *builtin);
        EXPECT_EQ(a->text(), vx::lang::Text(e->captionRow));
        // The caption row normally equals the action id. The two macro entries share action id 7,
        // so one id cannot lead to both of their captions.
        if (e->name != "MacroSelect" && e->name != "MacroManagement")
            EXPECT_EQ(e->captionRow, int(e->tag->actionId));
        else
            EXPECT_EQ(e->tag->actionId, 7);
    }
    // The indices just outside both ends give null, and so does an action that is in the menu but
    // is no leaf.
    EXPECT_EQ(menu.EntryAt(-1), nullptr);
    EXPECT_EQ(menu.EntryAt(int(menu.LeafEntries().size())), nullptr);
    EXPECT_EQ(menu.EntryOf(menu.ActionFor("Dpi")), nullptr);
}

TEST_F(ButtonMenuTest, PlainEntriesWriteTheirDescriptorIntoTheRecord) {
    FakeDevice device(host, true, true, true);
    device.records[2].name.setUnit(0, u'A');  // the header stays as it is
    for (const char* name : {"MouseBtnLeft", "VolInc", "DpiCycle", "KeyDisabled", "Copy"}) {
        SCOPED_TRACE(name);
        // The five entries go into the same record one after another, so each assignment must
        // replace the whole descriptor left by the one before.
        EXPECT_TRUE(AssignMenuEntry(Entry(name), 2, &device));
        EXPECT_TRUE(device.records[2].descriptor == *BuiltinDescriptor(name));
        EXPECT_EQ(device.records[2].name.unit(0), u'A');
    }
    // No record: nothing is assigned.
    EXPECT_FALSE(AssignMenuEntry(Entry("Mute"), -1, &device));
    EXPECT_FALSE(AssignMenuEntry(Entry("Mute"), 1, nullptr));
    // Third way to have no record, after a negative index and a missing device: the device is
    // there, but getButtonAction() returns null.
    device.withRecords = false;
    EXPECT_FALSE(AssignMenuEntry(Entry("Mute"), 1, &device));
}

TEST_F(ButtonMenuTest, LaunchAndStringStoreTheTextAndTheSlot) {
    struct Case {
        const char* entry;
        int edited;  // length of the edited text
        int result;  // what the editor returns
        bool assigned;
        int storedUnits;
    };
    // 520 units is the longest text stored, so 600 is cut to 520. An empty text assigns nothing
    // even when the editor returns 1, and a result of 2 discards the text.
    const Case cases[] = {
        {"AssignLaunch", 12, 1, true, 12},  {"AssignLaunch", 520, 1, true, 520}, {"AssignLaunch", 600, 1, true, 520},
        {"AssignString", 5, 1, true, 5},    {"AssignLaunch", 0, 1, false, 0},    {"AssignString", 7, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " " << c.edited << " result " << c.result);
        FakeDevice device(host, true, true, true);
        const bool launch = std::string(c.entry) == "AssignLaunch";
        auto& buffer = launch ? device.launch[1] : device.send[1];
        buffer.fill(u'#');  // a stale tail that must be cut off
        buffer[3] = 0;
        vx::shell::TextEditRequest seen{};
        AssignDialogs dialogs;
        dialogs.editText = [&](const vx::shell::TextEditRequest& r, QString& text) {
            seen = r;
            text = QString(c.edited, QChar(u'x'));
            return c.result;
        };
        EXPECT_EQ(AssignMenuEntry(Entry(c.entry), 1, &device, dialogs), c.assigned);
        EXPECT_EQ(seen.skinFile, launch ? "skin_lanuch_program.ini" : "skin_send_string.ini");
        EXPECT_EQ(seen.promptRow, launch ? 169 : 170);
        EXPECT_EQ(seen.noteRow, 178);
        // The zero at unit 3 ends the old text, so the editor starts with "###" and not with the
        // filler behind it.
        EXPECT_EQ(seen.text, "###");
        if (c.assigned) {
            const uint16_t first = device.records[1].descriptor.item(0);
            // The first item carries the slot in its low bits. Button 1 has slot 2 in FakeDevice,
            // which gives 0x3080 + 2 for a launch path and 0x30C0 + 2 for a string.
            EXPECT_EQ(first, launch ? 0x3082 : 0x30C2);
            EXPECT_EQ(device.records[1].descriptor.actionId, BuiltinDescriptor(c.entry)->actionId);
            // The last unit of the text and the terminator after it. For the cut text these are
            // units 519 and 520, so the buffer must hold at least 521.
            EXPECT_EQ(buffer[size_t(c.storedUnits) - 1], u'x');
            EXPECT_EQ(buffer[size_t(c.storedUnits)], 0);
        } else {
            // FakeDevice starts with zeroed records, so a count of 0 shows that no descriptor was
            // written, and the '#' that the old text was kept.
            EXPECT_EQ(device.records[1].descriptor.count, 0);
            EXPECT_EQ(buffer[0], u'#');
        }
    }
    // Without an editor the entries do nothing.
    FakeDevice device(host, true, true, true);
    EXPECT_FALSE(AssignMenuEntry(Entry("AssignLaunch"), 0, &device));
    EXPECT_EQ(device.records[0].descriptor.count, 0);
}

TEST_F(ButtonMenuTest, MacroWindowEntriesEditAWorkingCopy) {
    struct Case {
        const char* entry;
        const char* skin;
        int mode;
        // Whether the working copy starts with the name of the button's record. The two repeat
        // entries start with an empty name instead.
        bool keepsHeader;
    };
    const Case cases[] = {{"HotKey", "skin_shortcut.ini", 0, true},
                          {"MouseBtnRepeat", "skin_fire_button.ini", 1, false},
                          {"KeyboardRepeat", "skin_fire_keyboard.ini", 2, false},
                          {"MacroManagement", "skin_macro_manager.ini", 3, true},
                          {"MacroSelect", "skin_select_macro.ini", 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        FakeDevice device(host, true, true, true);
        ActionRecord& rec = device.records[0];
        rec.name.setUnit(0, u'M');
        rec.descriptor = *BuiltinDescriptor("VolInc");  // another id: replaced in the working copy
        vx::shell::MacroDialogRequest seen{};
        ActionRecord received{};
        // Captured by reference, so changing it later changes what the same dialog returns: 1
        // stores the working copy, 2 cancels.
        int answer = 1;
        AssignDialogs dialogs;
        dialogs.macroDialog = [&](const vx::shell::MacroDialogRequest& r, ActionRecord& working) {
            seen = r;
            // Copied before the lambda changes the working copy, so it shows what the dialog was
            // given and not what it made of it.
            received = working;
            working.repeatCount = 9;
            return answer;
        };
        EXPECT_TRUE(AssignMenuEntry(Entry(c.entry), 0, &device, dialogs));
        EXPECT_EQ(seen.skinFile, c.skin);
        EXPECT_EQ(seen.mode, c.mode);
        EXPECT_EQ(received.name.unit(0), c.keepsHeader ? u'M' : 0);
        EXPECT_TRUE(received.descriptor == *BuiltinDescriptor(c.entry));
        // The dialog changed only its working copy, so the 9 shows that the copy was written back
        // to the record.
        EXPECT_EQ(rec.repeatCount, 9);

        // A working copy with the entry's id keeps its descriptor.
        rec.descriptor.count = 3;
        // The first call left the entry's own id in the record, so this time the ids match and the
        // changed count of 3 must survive. Clearing the repeat count makes the next 9 come from
        // the second call.
        rec.repeatCount = 0;
        EXPECT_TRUE(AssignMenuEntry(Entry(c.entry), 0, &device, dialogs));
        EXPECT_EQ(received.descriptor.count, 3);

        // Cancelled: the record is untouched.
        answer = 2;
        EXPECT_FALSE(AssignMenuEntry(Entry(c.entry), 0, &device, dialogs));
        EXPECT_EQ(rec.repeatCount, 9);
        // No record: the dialog still runs but nothing is stored.
        answer = 1;
        EXPECT_FALSE(AssignMenuEntry(Entry(c.entry), -1, &device, dialogs));
        // With no record there is no name to take over, so the working copy starts empty even for
        // the entries that keep the header.
        EXPECT_EQ(received.name.unit(0), 0);
    }
}
