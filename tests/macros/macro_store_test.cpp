// The macro store: "macro.orb" with repair, ".macro" export and import with
// the naming rules, adoption of a button's macro, the store operations.
#include "macros/macro_store.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace vx::macros;
using vx::devices::bytesOf;
using vx::devices::getLe16;
using vx::test::exists;
using vx::test::hex;
using vx::test::rawBytes;
using vx::test::readAll;
using vx::test::refSum;
using vx::test::toHex;
using vx::test::writeAll;

namespace {

// Gives each test its own temporary folder and a store on it. Tests that make a second MacroStore
// on folder_ share only the file with store_, not its memory, which is how they see what really
// reached the disk.
class MacroStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test uses a null
        // store_.
        ASSERT_TRUE(tmp_.isValid());
        // The "config" folder is not created here; the store has to do that before its first
        // write.
        folder_ = tmp_.path().toStdString() + "/config";
        store_ = std::make_unique<MacroStore>(folder_);
    }
    std::string storePath() const { return folder_ + "/macro.orb"; }
    // A macro named `name` with the given events, appended and stored.
    int add(const std::u16string& name, std::vector<uint16_t> events = {0x0004, 0x4004}) {
        // addMacro leaves the new macro in the working copy, current(). The events are written
        // there, and storeCurrent puts them into the slot. This helper does not call saveStore, so
        // a test that needs the file must do so itself.
        int slot = store_->addMacro(name);
        EXPECT_GE(slot, 0);
        ActionDescriptor& d = store_->current().descriptor;
        d.count = uint8_t(events.size());
        for (size_t i = 0; i < events.size(); ++i) d.setItem(i, events[i]);
        store_->storeCurrent(slot);
        return slot;
    }
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> n;
        for (int i = 0; i < store_->count(); ++i) n.push_back(store_->nameOf(i));
        return n;
    }
    // A ".macro" file holding `r`, with a correct checksum.
    std::string macroFileOf(const ActionRecord& r, const char* name = "in.macro") {
        // The file is the 300 bytes of the record followed by a little-endian checksum over them,
        // 302 bytes in all. Calls without a name use the same path, so import one file before
        // making the next.
        std::vector<uint8_t> v = rawBytes(r);
        v.resize(302);
        vx::devices::putLe16(v.data() + 300, refSum(0x9999, v.data(), 300));
        std::string path = tmp_.path().toStdString() + "/" + name;
        EXPECT_TRUE(writeAll(path, v));
        return path;
    }

    // Declared first and so destroyed last: the folder outlives the store that works in it.
    QTemporaryDir tmp_;
    std::string folder_;
    std::unique_ptr<MacroStore> store_;
};

TEST(MacroRecord, NewRecordHeaderAndDescriptor) {
    ActionRecord r = newMacroRecord();
    std::vector<uint8_t> v = rawBytes(r);
    // The first 32 bytes are the name, 16 units of two bytes, and stay zero. The 20 bytes listed
    // below go to offsets 32 to 51, and the rest up to 300 is zero.
    std::vector<uint8_t> want(300, 0);
    std::vector<uint8_t> head = hex("01 05 14 00 00 00 01 00 00 00 00 00 00 00 08 07 01 00 0A C0");
    std::copy(head.begin(), head.end(), want.begin() + 32);
    EXPECT_EQ(toHex(v.data(), 300), toHex(want.data(), 300));
}

// repeatCount follows the edit text in every mode, while the descriptor depends on the mode. With
// "7" and loopUntilPress, type goes from 0x08 to 0x88 and repeat stays 9. The other modes clear
// bit 7 again, as 0x88 becoming 0x08 shows.
TEST(MacroRecord, PlaybackOptions) {
    struct Case {
        uint8_t loopTimes, untilPress, untilRelease;
        std::u16string edit;
        uint8_t typeBefore, repeatBefore;
        uint8_t repeatCount, type, repeat;
    } cases[] = {
        {1, 0, 0, u"5", 0x88, 9, 5, 0x08, 5},
        {1, 0, 0, u"", 0x08, 9, 1, 0x08, 1},       // no number: 1
        {1, 0, 0, u"12a", 0x08, 9, 1, 0x08, 1},
        {1, 0, 0, u"255", 0x08, 9, 255, 0x08, 255},
        {0, 1, 0, u"7", 0x08, 9, 7, 0x88, 9},      // until pressed again: repeat count kept
        {0, 0, 1, u"7", 0x88, 9, 7, 0x08, 0},      // until released: 0
    };
    for (const Case& c : cases) {
        ActionRecord r = newMacroRecord();
        r.loopTimes = c.loopTimes;
        r.loopUntilPress = c.untilPress;
        r.loopUntilRelease = c.untilRelease;
        r.descriptor.type = c.typeBefore;
        r.descriptor.repeat = c.repeatBefore;
        applyPlaybackOptions(r, c.edit);
        EXPECT_EQ(r.repeatCount, c.repeatCount);
        EXPECT_EQ(r.descriptor.type, c.type);
        EXPECT_EQ(r.descriptor.repeat, c.repeat);
    }
}

// Word i of the first four events decides modifier flag i: 0x0100, 0x0000, 0x0400, 0x0800 give 1,
// 0, 1, 1. The fifth word, 0x0004, has no effect on the flags.
TEST(MacroRecord, DeriveModifierFlags) {
    struct Case {
        uint8_t kind;
        std::vector<uint16_t> events;
        const char* flags;  // modifier flags then NoModifier after the call
    } cases[] = {
        {3, {0x0100, 0x0000, 0x0400, 0x0800, 0x0004}, "01 00 01 01 00"},
        {3, {0x0000, 0x0200, 0x0000, 0x0000, 0x001E}, "00 01 00 00 00"},
        {0x83, {0x0100, 0x0200, 0x0000, 0x0000}, "01 01 00 00 00"},  // bit 7 is not the kind
        {3, {0x0100, 0x0200, 0x0400}, "00 00 00 00 01"},             // fewer than 4: unchanged
        {8, {0x0100, 0x0200, 0x0400, 0x0800}, "00 00 00 00 01"},     // not a combination
    };
    for (const Case& c : cases) {
        ActionRecord r = newMacroRecord();
        // Starts at 1 so that both outcomes can be told apart: a call that derives the flags
        // clears it, and a call that skips the record leaves it at 1.
        r.noModifier = 1;
        r.descriptor.type = c.kind;
        r.descriptor.count = uint8_t(c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i) r.descriptor.setItem(i, c.events[i]);
        deriveModifierFlags(r);
        uint8_t got[5] = {r.modifierFlags[0], r.modifierFlags[1], r.modifierFlags[2], r.modifierFlags[3],
                          r.noModifier};
        EXPECT_EQ(toHex(got, 5), c.flags);
    }
}

// loadStore answers false for each kind of damage, but it also repairs: afterwards both the memory
// and the file hold a valid empty store.
TEST_F(MacroStoreTest, DamagedStoreIsReplacedByAnEmptyOne) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"missing", nullptr},
        {"short", [](std::vector<uint8_t>& v) { v.pop_back(); }},
        {"long", [](std::vector<uint8_t>& v) { v.push_back(0); }},
        {"checksum off by one", [](std::vector<uint8_t>& v) { v[30002]++; }},
        {"count 101", [](std::vector<uint8_t>& v) {
             // The checksum is made right again for the changed count, so the count above 100 is
             // the only reason left to reject the file.
             v[0] = 101;
             vx::devices::putLe16(v.data() + 30002, refSum(0xDBDB, v.data(), 30002));
         }},
    };
    for (const Case& c : cases) {
        MacroStore good(folder_);
        good.loadStore();
        // With a macro in the file the old content differs from an empty store, so the comparison
        // at the end proves that the file was rewritten.
        good.addMacro(u"Kept");
        good.saveStore();
        std::vector<uint8_t> v = readAll(storePath());
        // Two bytes of count, 100 records of 300 bytes and two bytes of checksum: 2 + 30000 + 2 =
        // 30004.
        ASSERT_EQ(v.size(), 30004u);
        // The "missing" case has no damage function; its file is deleted instead.
        if (c.damage) {
            c.damage(v);
            ASSERT_TRUE(writeAll(storePath(), v));
        } else {
            QFile::remove(QString::fromStdString(storePath()));
        }
        MacroStore s(folder_);
        EXPECT_FALSE(s.loadStore()) << c.what;
        EXPECT_EQ(s.count(), 0) << c.what;
        std::vector<uint8_t> disk = readAll(storePath());
        ASSERT_EQ(disk.size(), 30004u) << c.what;
        // Over 30002 zero bytes the checksum stays at its start value 0xDBDB, so only the last two
        // bytes are not zero.
        std::vector<uint8_t> empty(30004, 0);
        empty[30002] = 0xDB;
        empty[30003] = 0xDB;
        EXPECT_TRUE(disk == empty) << c.what;
    }
}

TEST_F(MacroStoreTest, StoreRoundTripAndNameTerminator) {
    store_->loadStore();
    add(u"One", {0x0004, 0xC014, 0x4004});
    add(u"Two", {0x2001, 0x6001});
    // The second add left "Two" in the working copy, so the flag goes to that macro, and slot 1
    // has it only after storeCurrent.
    store_->current().recordFlags = 3;
    store_->storeCurrent(1);
    ASSERT_TRUE(store_->saveStore());
    const std::vector<uint8_t> written = readAll(storePath());
    EXPECT_EQ(getLe16(written.data() + 30002), refSum(0xDBDB, written.data(), 30002));
    EXPECT_EQ(getLe16(written.data()), 2);

    MacroStore again(folder_);
    EXPECT_TRUE(again.loadStore());
    EXPECT_EQ(again.count(), 2);
    EXPECT_EQ(again.nameOf(1), u"Two");
    EXPECT_EQ(again.slot(1).recordFlags, 3);
    // Saving a store that was loaded and not changed must give the same bytes again.
    again.saveStore();
    EXPECT_EQ(readAll(storePath()), written);

    // A name without terminator in its 16 units is cut at 15 on load.
    std::vector<uint8_t> v = written;
    // The first record starts at byte 2, after the count, and its name comes first, so the 16
    // units fill bytes 2 to 33 and leave no room for a terminator.
    for (size_t i = 0; i < 16; ++i) vx::devices::putLe16(v.data() + 2 + 2 * i, u'x');
    // Without a new checksum the load would take the file for damaged and replace it with an empty
    // store.
    vx::devices::putLe16(v.data() + 30002, refSum(0xDBDB, v.data(), 30002));
    ASSERT_TRUE(writeAll(storePath(), v));
    MacroStore cut(folder_);
    EXPECT_TRUE(cut.loadStore());
    EXPECT_EQ(cut.nameOf(0), std::u16string(15, u'x'));
    EXPECT_EQ(cut.slot(0).name.unit(15), 0);
}

TEST_F(MacroStoreTest, NamesAreCutToFifteenUnitsAndComparedExactly) {
    store_->loadStore();
    int a = store_->addMacro(u"ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(store_->nameOf(a), u"ABCDEFGHIJKLMNO");
    int b = add(u"fire");
    EXPECT_TRUE(store_->setName(b, u"0123456789abcdefgh"));
    EXPECT_EQ(store_->nameOf(b), u"0123456789abcde");
    // Slot b is the selected one, so the rename must show in the working copy as well as in the
    // slot.
    EXPECT_EQ(store_->current().name.str(), u"0123456789abcde");
    // setName refuses an empty name, although addMacro accepts one. Slot 5 is past the two macros
    // in use.
    EXPECT_FALSE(store_->setName(b, u""));
    EXPECT_FALSE(store_->setName(5, u"x"));
    EXPECT_FALSE(store_->setName(-1, u"x"));
    EXPECT_EQ(store_->findByName(u"0123456789abcde"), b);
    EXPECT_EQ(store_->findByName(u"abcdefghijklmno"), -1);  // case matters
    EXPECT_EQ(store_->findByName(u"ABCDEFGHIJKLMNO"), a);
}

TEST_F(MacroStoreTest, RenamingAnotherSlotLeavesItsContents) {
    store_->loadStore();
    int a = add(u"A", {0x0004});
    int b = add(u"B", {0x0005, 0x4005});
    store_->select(b);
    EXPECT_TRUE(store_->setName(a, u"Renamed"));
    EXPECT_EQ(store_->nameOf(a), u"Renamed");
    // Had the rename stored the working copy into slot a, the count here would be the 2 of "B" and
    // not 1.
    EXPECT_EQ(store_->slot(a).descriptor.count, 1);
    EXPECT_EQ(store_->current().name.str(), u"B");
}

TEST_F(MacroStoreTest, FindByEventsComparesCountAndWords) {
    store_->loadStore();
    add(u"A", {0x0004, 0x4004});
    add(u"B", {0x0005, 0x4005});
    add(u"C", {0x0005, 0x4005, 0xC00A});
    ActionDescriptor d = vx::devices::defaultMacroDescriptor();
    d.count = 2;
    d.setItem(0, 0x0005);
    d.setItem(1, 0x4005);
    d.setItem(2, 0xC00A);  // past the count: not compared
    d.repeat = 9;          // nor is the repeat count
    // "C" starts with the same two words but has three events, so only "B" in slot 1 matches. With
    // the count raised to 3 below, the same words match "C" in slot 2.
    EXPECT_EQ(store_->findByEvents(d), 1);
    d.count = 3;
    EXPECT_EQ(store_->findByEvents(d), 2);
    d.setItem(2, 0xC00B);
    EXPECT_EQ(store_->findByEvents(d), -1);
}

TEST_F(MacroStoreTest, GeneratedNames) {
    store_->loadStore();
    add(u"New-00001");
    int unnamed = add(u"");
    add(u"New-00003");
    int second = add(u"");
    store_->select(unnamed);
    store_->nameUnnamed(false);  // the selected one only
    // Numbering takes the lowest free number from 1: 1 and 3 are in use, so this one gets 2. The
    // next unnamed macro then finds 1 to 3 taken and gets 4.
    EXPECT_EQ(store_->nameOf(unnamed), u"New-00002");
    EXPECT_EQ(store_->current().name.str(), u"New-00002");
    EXPECT_EQ(store_->nameOf(second), u"");
    store_->nameUnnamed(true);
    EXPECT_EQ(store_->nameOf(second), u"New-00004");

    // Copies: the lowest free "Copy-%05d" from 0.
    store_->select(0);
    int c0 = store_->copyCurrent();
    EXPECT_EQ(store_->nameOf(c0), u"Copy-00000");
    EXPECT_EQ(store_->slot(c0).descriptor.count, 2);
    // The copy becomes the selection, so the next copyCurrent copies the copy. It still takes its
    // name from the plain "Copy-" series and does not add to the old name.
    EXPECT_EQ(store_->selection(), c0);
    int c1 = store_->copyCurrent();
    EXPECT_EQ(store_->nameOf(c1), u"Copy-00001");
    store_->select(-1);
    EXPECT_EQ(store_->copyCurrent(), -1);  // nothing selected
}

TEST_F(MacroStoreTest, FullStoreRefusesNewMacros) {
    store_->loadStore();
    // Slots are handed out in order, 0 to 99. Every macro has a name here, so the import below
    // finds no unnamed slot to reuse.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(store_->addMacro(u"m" + toU16(std::to_string(i))), i);
    EXPECT_EQ(store_->addMacro(u"one more"), -1);
    store_->select(3);
    EXPECT_EQ(store_->copyCurrent(), -1);
    ActionRecord r = newMacroRecord();
    r.name.set(u"Imported");
    EXPECT_EQ(store_->importMacro(macroFileOf(r)), -1);
    ActionRecord button = newMacroRecord();
    button.descriptor.count = 1;
    button.descriptor.setItem(0, 0x0029);
    // The full store has to be on disk first, because adopting a macro with events reads the store
    // file.
    store_->saveStore();
    EXPECT_FALSE(store_->adoptMacro(button));
    EXPECT_EQ(store_->count(), 100);
}

// The selection follows its macro, not its index: with m2 selected, deleting slot 0 moves m2 to
// slot 1 and the selection with it.
TEST_F(MacroStoreTest, DeleteKeepsOrMovesTheSelection) {
    struct Case {
        int count, selected, deleted;
        int selectionAfter;
        std::vector<std::u16string> names;
    } cases[] = {
        {3, 2, 2, 1, {u"m0", u"m1"}},        // the last: the new last is selected
        {3, 0, 1, 0, {u"m0", u"m2"}},
        {3, 2, 0, 1, {u"m1", u"m2"}},
        {1, 0, 0, -1, {}},                   // the only one: nothing selected
        {2, 1, 5, 1, {u"m0", u"m1"}},        // out of range: ignored
    };
    for (const Case& c : cases) {
        // loadStore is not called, so each case starts from an empty store in memory.
        MacroStore s(folder_);
        for (int i = 0; i < c.count; ++i) s.addMacro(u"m" + toU16(std::to_string(i)));
        s.select(c.selected);
        s.deleteMacro(c.deleted);
        EXPECT_EQ(s.selection(), c.selectionAfter);
        std::vector<std::u16string> names;
        for (int i = 0; i < s.count(); ++i) names.push_back(s.nameOf(i));
        EXPECT_EQ(names, c.names);
        // The working copy must agree with the new selection; a stale one would be written into
        // the wrong slot by the next storeCurrent.
        if (c.selectionAfter >= 0) {
            EXPECT_EQ(s.current().name.str(), c.names[size_t(c.selectionAfter)]);
        }
        // Freed slots are zero, as on disk.
        ActionRecord zero{};
        // memset zeroes each byte of the record, so the comparison below can be made on raw bytes.
        std::memset(&zero, 0, sizeof zero);
        // The records behind a deleted one move down, and the slot freed at the end must not keep
        // its old bytes. When nothing was deleted the loop does not run.
        for (int i = s.count(); i < c.count; ++i) EXPECT_EQ(rawBytes(s.slot(i)), rawBytes(zero));
    }
}

TEST_F(MacroStoreTest, ExportWritesRecordAndChecksum) {
    store_->loadStore();
    const std::string out = tmp_.path().toStdString() + "/out.macro";
    EXPECT_FALSE(store_->exportMacro(out));  // nothing selected
    store_->addMacro(u"Empty");
    // A macro without events cannot be exported, even though it exists and has a name.
    EXPECT_FALSE(store_->canExport());  // no events
    int s = add(u"Fire", {0x2001, 0x6001});
    store_->select(s);
    ASSERT_TRUE(store_->canExport());
    ASSERT_TRUE(store_->exportMacro(out));
    std::vector<uint8_t> v = readAll(out);
    ASSERT_EQ(v.size(), 302u);
    EXPECT_EQ(std::vector<uint8_t>(v.begin(), v.begin() + 300), rawBytes(store_->current()));
    // The checksum is the one macroFileOf writes for the import tests, so both directions are held
    // to the same file format.
    EXPECT_EQ(getLe16(v.data() + 300), refSum(0x9999, v.data(), 300));
}

// A name in use gets "#1", "#2" and so on up to the first free one, whatever the order of the
// slots. The result must fit 15 units, so the stem is cut first: the 14 letters up to N lose the
// N, and 13 + 2 gives 15. Names that differ only in case do not collide.
TEST_F(MacroStoreTest, ImportNameCollisions) {
    struct Case {
        std::vector<std::u16string> existing;
        std::u16string imported;
        std::u16string expected;
    } cases[] = {
        {{}, u"Fire", u"Fire"},
        {{u"Fire"}, u"Fire", u"Fire#1"},
        {{u"Fire", u"Fire#1"}, u"Fire", u"Fire#2"},
        {{u"Fire#1", u"Fire"}, u"Fire", u"Fire#2"},
        {{u"fire"}, u"Fire", u"Fire"},
        {{u"ABCDEFGHIJKLMNO"}, u"ABCDEFGHIJKLMNO", u"ABCDEFGHIJKLM#1"},
        {{u"ABCDEFGHIJKLMN"}, u"ABCDEFGHIJKLMN", u"ABCDEFGHIJKLM#1"},
        {{u"A", u"A#1", u"A#2", u"A#3", u"A#4", u"A#5", u"A#6", u"A#7", u"A#8", u"A#9"}, u"A", u"A#10"},
    };
    for (const Case& c : cases) {
        MacroStore s(folder_);
        // All cases load from the same folder, and the slot expected below equals the number of
        // names added. This holds only if neither addMacro nor importMacro writes the store file.
        s.loadStore();
        for (const auto& n : c.existing) s.addMacro(n);
        ActionRecord r = newMacroRecord();
        r.name.set(c.imported);
        r.descriptor.count = 1;
        r.descriptor.setItem(0, 0x0029);
        int slot = s.importMacro(macroFileOf(r));
        ASSERT_EQ(slot, int(c.existing.size()));
        EXPECT_EQ(s.nameOf(slot), c.expected);
        EXPECT_EQ(s.selection(), slot);
    }
}

// An import takes the name and the descriptor from the file, but the 14 header bytes from the
// working copy as it was before the import.
TEST_F(MacroStoreTest, ImportKeepsTheOptionsOfThePreviousSelection) {
    store_->loadStore();
    int a = add(u"A");
    int unnamed = store_->addMacro(u"");
    add(u"B");
    // The working copy's options before the import.
    store_->select(a);
    // These changes are not stored into slot a, so the values checked later can only come from the
    // working copy.
    store_->current().loopTimes = 0;
    store_->current().loopUntilPress = 1;
    store_->current().recordFlags = 3;
    store_->current().fixedDelayMs.set(77);
    // Bytes 32 to 45 of the record: what lies between the name and the descriptor.
    const std::vector<uint8_t> header(bytesOf(store_->current()) + 32, bytesOf(store_->current()) + 46);

    ActionRecord r = newMacroRecord();
    r.name.set(u"Imported");
    // The file's header differs from the working copy in these two fields, so a header taken from
    // the file would fail the comparison below.
    r.repeatCount = 200;
    r.recordFlags = 0;
    r.descriptor.type = 0x88;
    r.descriptor.repeat = 4;
    r.descriptor.count = 3;
    r.descriptor.setItem(0, 0x0004);
    r.descriptor.setItem(1, 0xC00A);
    r.descriptor.setItem(2, 0x4004);
    int slot = store_->importMacro(macroFileOf(r));
    EXPECT_EQ(slot, unnamed);  // the first unnamed slot is reused
    EXPECT_EQ(store_->count(), 3);
    const ActionRecord& got = store_->slot(slot);
    EXPECT_EQ(got.name.str(), u"Imported");
    EXPECT_EQ(std::vector<uint8_t>(bytesOf(got) + 32, bytesOf(got) + 46), header);
    // The type 0x88 and the repeat of 4 do come from the file, because they are part of the
    // descriptor and not of the header.
    EXPECT_TRUE(got.descriptor == r.descriptor);
    EXPECT_EQ(rawBytes(store_->current()), rawBytes(got));
}

TEST_F(MacroStoreTest, BadImportFilesChangeNothing) {
    store_->loadStore();
    add(u"A");
    store_->select(0);
    // Both the store image and the working copy are kept for comparison, since a refused import
    // must leave each of them as it was.
    const std::vector<uint8_t> before = rawBytes(store_->image());
    const std::vector<uint8_t> current = rawBytes(store_->current());
    ActionRecord r = newMacroRecord();
    r.name.set(u"X");
    std::vector<uint8_t> good = readAll(macroFileOf(r, "good.macro"));
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"checksum off by one", [](std::vector<uint8_t>& v) { v[300]++; }},
        {"301 bytes", [](std::vector<uint8_t>& v) { v.pop_back(); }},
        {"303 bytes", [](std::vector<uint8_t>& v) { v.push_back(0); }},
        {"empty", [](std::vector<uint8_t>& v) { v.clear(); }},
    };
    const std::string path = tmp_.path().toStdString() + "/bad.macro";
    for (const Case& c : cases) {
        // Each case damages a fresh copy of the good file, so the faults do not add up.
        std::vector<uint8_t> v = good;
        c.damage(v);
        ASSERT_TRUE(writeAll(path, v));
        EXPECT_EQ(store_->importMacro(path), -1) << c.what;
        EXPECT_EQ(rawBytes(store_->image()), before) << c.what;
        EXPECT_EQ(rawBytes(store_->current()), current) << c.what;
    }
    EXPECT_EQ(store_->importMacro(tmp_.path().toStdString() + "/missing.macro"), -1);
}

TEST_F(MacroStoreTest, AdoptMacro) {
    int changes = 0;
    store_->onStoreChanged = [&] { ++changes; };
    store_->loadStore();
    int jump = add(u"Jump", {0x002C, 0xC014, 0x402C});
    // Gives the stored macro options that a new record lacks, so that the button can be seen to
    // take them over.
    store_->current().loopUntilRelease = 1;
    store_->current().loopTimes = 0;
    store_->storeCurrent(jump);
    ASSERT_TRUE(store_->saveStore());
    const std::vector<uint8_t> disk = readAll(storePath());

    // Same events: the button takes the stored macro's name and header.
    ActionRecord button = newMacroRecord();
    button.name.set(u"Whatever");
    button.descriptor.count = 3;
    button.descriptor.setItem(0, 0x002C);
    button.descriptor.setItem(1, 0xC014);
    button.descriptor.setItem(2, 0x402C);
    EXPECT_TRUE(store_->adoptMacro(button));
    // The whole record is compared: the events were equal already, so the name and the header are
    // what the button gained.
    EXPECT_EQ(rawBytes(button), rawBytes(store_->slot(jump)));
    EXPECT_EQ(button.loopUntilRelease, 1);
    EXPECT_EQ(readAll(storePath()), disk);
    // One call in all for loading, adding, saving and the first adoption, although that adoption
    // left the file as it was.
    EXPECT_EQ(changes, 1);

    // New events: added under "[00000]", and the button takes that name.
    ActionRecord other = newMacroRecord();
    other.name.set(u"Mine");
    other.fixedDelayMs.set(500);
    other.descriptor.count = 1;
    other.descriptor.setItem(0, 0x0029);
    EXPECT_TRUE(store_->adoptMacro(other));
    EXPECT_EQ(other.name.str(), u"[00000]");
    // The button loses its own delay of 500 and gets the 20 of a new record; only its events are
    // kept.
    EXPECT_EQ(other.fixedDelayMs.get(), 20);
    EXPECT_EQ(other.descriptor.item(0), 0x0029);
    // The test does not save after the adoption, so finding the macro through a second store shows
    // that adoptMacro wrote the file itself.
    MacroStore reread(folder_);
    reread.loadStore();
    ASSERT_EQ(reread.count(), 2);
    EXPECT_EQ(rawBytes(reread.slot(1)), rawBytes(other));
    EXPECT_EQ(changes, 2);

    // No events: left alone, the store is not even read.
    ActionRecord none = newMacroRecord();
    none.name.set(u"Keep");
    // Loading a missing store would create an empty file, so the file still being absent
    // afterwards shows that no load took place.
    QFile::remove(QString::fromStdString(storePath()));
    EXPECT_FALSE(store_->adoptMacro(none));
    EXPECT_EQ(none.name.str(), u"Keep");
    EXPECT_FALSE(exists(storePath()));
    EXPECT_EQ(changes, 2);
}

}  // namespace
