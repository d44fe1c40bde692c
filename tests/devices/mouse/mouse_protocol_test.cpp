// The R17 mouse object against the emulated mouse: binding (read, adopt or
// rewrite), writes of the changed parts, previews, status reports, memory
// answers, button events, failures and unplugging at every report.
#include "devices/ini.h"
#include "devices/mouse/mouse_r17.h"
#include "devices/sum.h"
#include "emulator/mouse/emulated_mouse.h"
#include "tests/support/emulated_rig.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

using namespace vx::devices;
using vx::emu::MemoryKind;
using vx::test::EmulatedRig;
using vx::test::RigOptions;
using Cmd = EmulatedRig::Command;
using Bytes = std::vector<uint8_t>;

namespace {

// The report id used for the vendor commands and for the input reports that answer them.
constexpr uint8_t kId = 4;

// The exchange on binding: status, the 35 settings bytes at 0xBE00, then the button table from
// 0xC000. Each entry is command, address and count.
std::vector<Cmd> expectedRead() {
    std::vector<Cmd> v{{1, 0, 0}, {3, 0xBE00, 35}};
    // 59 data bytes fit into one report. The 4096 bytes take 69 full pieces and a last one of 25
    // bytes at offset 4071, which makes 70.
    for (int off = 0; off < 4096; off += 59) v.push_back({3, uint16_t(0xC000 + off), uint8_t(std::min(59, 4096 - off))});
    return v;
}

// One 512-byte block is erased with command 6 and then filled in pieces: eight of 59 bytes and one
// of 40, so ten commands per block. Block 3, for instance, starts at 0xC600.
std::vector<Cmd> blockWrite(int j) {
    const uint16_t base = uint16_t(0xC000 + 512 * j);
    std::vector<Cmd> v{{6, base, 0}};
    for (int off = 0; off < 512; off += 59) v.push_back({4, uint16_t(base + off), uint8_t(std::min(59, 512 - off))});
    return v;
}

// Commands 2, [5], the blocks asked for, 7.
std::vector<Cmd> write(bool settings, std::vector<int> blocks) {
    // Command 2 opens a write and 7 closes it, and both are sent even when no part lies between
    // them.
    std::vector<Cmd> v{{2, 0, 0}};
    if (settings) v.push_back({5, 0xBE00, 35});
    for (int j : blocks) {
        auto b = blockWrite(j);
        v.insert(v.end(), b.begin(), b.end());
    }
    v.push_back({7, 0, 0});
    return v;
}

// 1 + 1 + 8 * 10 + 1 = 83 commands.
std::vector<Cmd> fullWrite() { return write(true, {0, 1, 2, 3, 4, 5, 6, 7}); }

std::vector<Cmd> concat(std::vector<Cmd> a, const std::vector<Cmd>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The settings include their own checksum in the last two of the 35 bytes, so comparing them
// checks that too.
Bytes settingsBytes(const MouseProfile& p) { return Bytes(bytesOf(p.settings), bytesOf(p.settings) + 35); }
// Reads all eight blocks through the first one, which works because they lie back to back in the
// record.
Bytes tableBytes(const MouseProfile& p) {
    return Bytes(bytesOf(p.buttonTable[0]), bytesOf(p.buttonTable[0]) + 4096);
}

// A 63-byte input report (after its id) with the given leading bytes.
Bytes input(std::initializer_list<std::pair<int, uint8_t>> bytes) {
    // Index 0 is the answer code, since the report id has already been taken off. Bytes that are
    // not named stay zero.
    Bytes d(63, 0);
    for (auto [i, v] : bytes) d[size_t(i)] = v;
    return d;
}

// Every slot file exists, has the record size and a matching checksum.
void expectProfileFilesValid(const EmulatedRig& rig) {
    for (int s = 1; s <= 5; ++s) {
        QFile f(QString::fromStdString(rig.configFile("Default" + std::to_string(s) + ".R17")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "slot " << s;
        QByteArray b = f.readAll();
        // 43405 bytes of data followed by the two checksum bytes.
        ASSERT_EQ(b.size(), 43407) << "slot " << s;
        const auto* p = reinterpret_cast<const uint8_t*>(b.constData());
        // The sum runs from its seed over everything before the checksum, which is stored low byte
        // first.
        EXPECT_EQ(sum16(kMouseFileSeed, p, 43405), getLe16(p + 43405)) << "slot " << s;
    }
}

class MouseProtocol : public ::testing::Test {
protected:
    // Builds the rig and the device, then binds them. The hooks must be set before linkDevices(),
    // because binding already uses them, for instance to adopt a macro. beforeLink runs last
    // before the link, so a test can prepare profiles that binding will find.
    void start(RigOptions options = {}, const std::function<void(MouseR17&)>& beforeLink = {}) {
        rig_ = std::make_unique<EmulatedRig>(options);
        dev_ = rig_->addDevice<MouseR17>();
        dev_->hooks.setUserInterfaceEnabled = rig_->userInterfaceHook();
        dev_->hooks.adoptMacro = rig_->adoptMacroHook();
        dev_->hooks.deriveModifierFlags = rig_->deriveModifierFlagsHook();
        dev_->hooks.desktop = &rig_->desktop();
        dev_->hooks.refreshPages = [this] { ++pageRefreshes_; };
        dev_->hooks.refreshDpiDisplay = [this] { ++dpiRefreshes_; };
        mouse_ = rig_->mouse();
        if (beforeLink) beforeLink(*dev_);
        // Keeps the connection changes from linking, so that a test can check that the device
        // appeared exactly once.
        bind_ = rig_->linkDevices();
    }
    const vx::emu::EmulatedInterface& vendor() const { return *mouse_->vendor(); }
    // Taken as a mark before an operation. since() and featuresSince() then return only what the
    // mouse received after it.
    size_t receivedCount() const { return vendor().received().size(); }
    std::vector<Cmd> since(size_t mark) const { return EmulatedRig::commands(vendor(), kId, mark); }
    // The feature reports set since `mark` (report id first).
    std::vector<Bytes> featuresSince(size_t mark) const {
        std::vector<Bytes> out;
        const auto& list = vendor().received();
        for (size_t i = mark; i < list.size(); ++i)
            if (list[i].kind == vx::emu::Transfer::Kind::SetFeature) out.push_back(list[i].bytes);
        return out;
    }
    // Compares with the emulated mouse's own memory and not with the host's copy of it, which
    // could agree with the profile although a write was lost.
    void expectMouseHolds(const MouseProfile& p) const {
        EXPECT_EQ(mouse_->storedSettings(), settingsBytes(p));
        EXPECT_EQ(mouse_->buttonTable(), tableBytes(p));
    }
    // Hands a report straight to the device object, bypassing the bus and the event loop, so its
    // effect can be checked at once.
    bool feed(const Bytes& d) { return dev_->handleInputReport(kId, d.data(), uint16_t(d.size())); }

    std::unique_ptr<EmulatedRig> rig_;
    // This pointer and mouse_ come from the rig and are not freed here.
    MouseR17* dev_ = nullptr;
    vx::emu::EmulatedMouse* mouse_ = nullptr;
    std::vector<ConnectionChange> bind_;
    int pageRefreshes_ = 0;
    int dpiRefreshes_ = 0;
};

// ---- Binding ------------------------------------------------------------------------------

TEST_F(MouseProtocol, BindingReadsStatusSettingsAndTableAndAdoptsAnIntactMouse) {
    // The default memory of the emulated mouse matches the default profile, so binding has nothing
    // to write back.
    start();
    ASSERT_EQ(bind_, std::vector<ConnectionChange>{ConnectionChange::Appeared});
    EXPECT_EQ(since(0), expectedRead());
    // One status command, one settings piece and 70 table pieces.
    EXPECT_EQ(expectedRead().size(), 72u);
    EXPECT_TRUE(dev_->ready);
    EXPECT_TRUE(dev_->deviceStateKnown());
    expectMouseHolds(dev_->profile(dev_->activeProfile));
    EXPECT_EQ(mouse_->hostStampCount(), 1);
    // Each call that disabled the user interface must have been matched by one that enabled it
    // again.
    EXPECT_EQ(rig_->uiDisabledDepth, 0);
    expectProfileFilesValid(*rig_);
    // The profile's pointer settings went to the desktop (precision off, 550 ms).
    EXPECT_FALSE(rig_->desktop().enhancedPointerPrecision);
    EXPECT_EQ(rig_->desktop().doubleClickTime, 550);
}

struct BindCase {
    const char* name;
    MemoryKind memory;
    // Which parts binding is expected to write back after the read; the blocks are button numbers
    // from 0 to 7.
    bool settingsWritten;
    std::vector<int> blocksWritten;
};

class MouseBinding : public MouseProtocol, public ::testing::WithParamInterface<BindCase> {};

TEST_P(MouseBinding, AdoptsOrRewritesTheActiveProfile) {
    const BindCase& c = GetParam();
    start(RigOptions{.mouseMemory = c.memory});
    ASSERT_EQ(bind_, std::vector<ConnectionChange>{ConnectionChange::Appeared});
    const auto cmds = since(0);
    const bool rewrites = c.settingsWritten || !c.blocksWritten.empty();
    // When nothing differs, binding sends no write at all, not even the opening and closing
    // commands that Apply would send.
    EXPECT_EQ(cmds, rewrites ? concat(expectedRead(), write(c.settingsWritten, c.blocksWritten)) : expectedRead());

    // Afterwards the mouse and the active profile agree, and the profile's
    // actions are what its device image says.
    const MouseProfile& p = dev_->profile(dev_->activeProfile);
    expectMouseHolds(p);
    // action() numbers the first layer 0 to 7 and the second 8 to 15, although the stored records
    // alternate between the layers.
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(p.action(j).descriptor, p.buttonTable[j].layerA) << "button " << j;
        EXPECT_EQ(p.action(j + 8).descriptor, p.buttonTable[j].layerB) << "button " << j;
    }
    EXPECT_TRUE(dev_->ready);
    EXPECT_TRUE(dev_->deviceStateKnown());
    expectProfileFilesValid(*rig_);
}

INSTANTIATE_TEST_SUITE_P(
    Memory, MouseBinding,
    ::testing::Values(BindCase{"intact", MemoryKind::Default, false, {}},
                      // Settings checksum and block 3 broken: both written back.
                      BindCase{"bad_checksums", MemoryKind::BadChecksum, true, {3}},
                      BindCase{"blank", MemoryKind::Blank, true, {0, 1, 2, 3, 4, 5, 6, 7}},
                      // Button 5's descriptor matches no menu entry: disabled, block 5 rewritten.
                      BindCase{"unknown_descriptor", MemoryKind::UnknownDescriptors, false, {5}},
                      // A recorded macro on button 6 is adopted as it is.
                      BindCase{"macro", MemoryKind::WithMacro, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseProtocol, BadChecksumsLeaveTheProfileAsLoadedAndWriteItBack) {
    start(RigOptions{.mouseMemory = MemoryKind::BadChecksum});
    MouseProfile defaults;
    // Built for the same slot as the profile under test, because the default name depends on the
    // slot number.
    buildDefaultMouseProfile(defaults, 0);
    const MouseProfile& p = dev_->profile(0);
    EXPECT_EQ(settingsBytes(p), settingsBytes(defaults));
    EXPECT_EQ(tableBytes(p), tableBytes(defaults));
    // The mouse was the side with the bad sums, so the loaded profile wins and is written over its
    // memory.
    expectMouseHolds(defaults);
}

TEST_F(MouseProtocol, UnknownDescriptorBecomesKeyDisabled) {
    start(RigOptions{.mouseMemory = MemoryKind::UnknownDescriptors});
    const ActionDescriptor disabled = builtinDescriptor(ActionId::KeyDisabled);
    EXPECT_EQ(dev_->profile(0).action(5).descriptor, disabled);
    // Layer A comes first in a block, so the descriptor can be compared from the block's first
    // byte.
    EXPECT_EQ(0, std::memcmp(mouse_->buttonBlock(5).data(), &disabled, sizeof disabled));
}

TEST_F(MouseProtocol, MacroReadFromTheMouseIsAdoptedIntoTheLibrary) {
    start(RigOptions{.mouseMemory = MemoryKind::WithMacro});
    const ActionRecord& r = dev_->profile(0).action(6);
    EXPECT_EQ(r.descriptor.kind(), kActionMacro);
    EXPECT_EQ(r.name.str(), u"[00000]");

    // A fresh store reads the library from disk, which shows that the adopted macro was saved and
    // not only kept in memory.
    vx::macros::MacroStore stored(rig_->configFolder());
    ASSERT_TRUE(stored.loadStore());
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(stored.nameOf(0), u"[00000]");
    EXPECT_EQ(stored.slot(0).descriptor, r.descriptor);
    // The profile file holds the adopted record too.
    MouseR17* again = nullptr;
    vx::devices::DeviceHost host;
    host.configFolder = rig_->configFolder();
    // A second device object on the same folder shows only what the profile file holds. It is
    // never linked to a mouse.
    auto reread = std::make_unique<MouseR17>(host);
    again = reread.get();
    again->loadProfiles(-1);
    EXPECT_EQ(again->profile(0).action(6).name.str(), u"[00000]");
}

TEST_F(MouseProtocol, RewriteOnBindingWritesTheActiveProfileNotTheOneShown) {
    // Slot 3 is saved with a recognisable DPI code and made the one shown, while slot 0 stays
    // active. Writing the wrong slot would carry 0x20 to the mouse.
    start(RigOptions{.mouseMemory = MemoryKind::BadChecksum}, [](MouseR17& d) {
        d.loadProfiles(-1);
        d.profile(3).settings.stages[0].dpiCode = 0x20;
        d.saveProfiles(3);
        d.currentProfile = 3;
    });
    EXPECT_EQ(dev_->activeProfile, 0);
    expectMouseHolds(dev_->profile(0));
    // Byte 6 of the settings is the DPI code of stage 0.
    EXPECT_NE(mouse_->storedSettings()[6], 0x20);
    EXPECT_EQ(dev_->currentProfile, 3);
}

struct VersionCase {
    uint16_t version;
    bool supported;
};

class MouseVersions : public MouseProtocol, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(MouseVersions, UnsupportedFirmwareIsNeitherReadNorWritten) {
    start(RigOptions{.mouseVersion = GetParam().version});
    ASSERT_EQ(bind_, std::vector<ConnectionChange>{ConnectionChange::Appeared});
    EXPECT_EQ(dev_->firmwareSupported, GetParam().supported);
    EXPECT_TRUE(dev_->ready);
    // An unsupported mouse still appears and becomes ready, but no command is sent, not even the
    // status request.
    EXPECT_EQ(since(0).size(), GetParam().supported ? 72u : 0u);
    const size_t mark = receivedCount();
    EXPECT_EQ(dev_->writeCurrentProfile(false), GetParam().supported);
    EXPECT_EQ(since(mark).empty(), !GetParam().supported);
    expectProfileFilesValid(*rig_);
}

// 0x0001 and 0x0099 must be accepted; 0x009A, just above, and 0x0000 must be refused.
INSTANTIATE_TEST_SUITE_P(Range, MouseVersions,
                         ::testing::Values(VersionCase{0x0001, true}, VersionCase{0x0099, true},
                                           VersionCase{0x009A, false}, VersionCase{0x0000, false}));

// ---- Writes ---------------------------------------------------------------------------------

struct WriteCase {
    const char* name;
    // Edits the profile in memory after binding; null leaves it equal to what the mouse holds.
    std::function<void(MouseProfile&)> edit;
    bool force;
    std::vector<Cmd> expected;
};

class MouseWrites : public MouseProtocol, public ::testing::WithParamInterface<WriteCase> {};

// The device object compares the profile with its copy of the mouse's memory and sends only the
// parts that differ. A forced write skips that choice and sends them all.
TEST_P(MouseWrites, OnlyTheChangedPartsAreWrittenUnlessForced) {
    start();
    const WriteCase& c = GetParam();
    if (c.edit) c.edit(dev_->current());
    size_t mark = receivedCount();
    EXPECT_TRUE(dev_->writeProfileToDevice({.makeActive = true, .force = c.force}));
    EXPECT_EQ(since(mark), c.expected);
    expectMouseHolds(dev_->current());
    EXPECT_EQ(rig_->uiDisabledDepth, 0);
    // Binding an intact mouse leaves the user interface alone, so this one write accounts for the
    // single, unnested disabling.
    EXPECT_EQ(rig_->uiDisabledMost, 1);
    // Nothing changed since: the next Apply only opens and closes the write.
    mark = receivedCount();
    // The copy must have been updated by the first write; otherwise the same parts would be sent a
    // second time.
    EXPECT_TRUE(dev_->writeProfileToDevice({.makeActive = true}));
    EXPECT_EQ(since(mark), write(false, {}));
}

// A button change costs its whole block, since the erase covers all 512 bytes, while a stage
// change costs only the settings piece.
INSTANTIATE_TEST_SUITE_P(
    Edits, MouseWrites,
    ::testing::Values(
        WriteCase{"nothing", nullptr, false, write(false, {})},
        WriteCase{"stage_dpi", [](MouseProfile& p) { p.settings.stages[1].dpiCode = codeOfDpi(2000); }, false,
                  write(true, {})},
        WriteCase{"layer_b_of_button_3",
                  [](MouseProfile& p) { p.action(3 + 8).descriptor = builtinDescriptor(ActionId::VolInc); }, false,
                  write(false, {3})},
        // Shift on button 2 changes the block and the settings' shift mask.
        WriteCase{"shift_on_button_2",
                  [](MouseProfile& p) { p.action(2).descriptor = builtinDescriptor(ActionId::Shift); }, false,
                  write(true, {2})},
        WriteCase{"forced", nullptr, true, fullWrite()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseProtocol, ForcedWriteIsTheEightyThreeCommandsInOrder) {
    start();
    const size_t mark = receivedCount();
    EXPECT_TRUE(dev_->writeProfileToDevice({.makeActive = true, .force = true}));
    const auto cmds = since(mark);
    ASSERT_EQ(cmds.size(), 83u);
    EXPECT_EQ(cmds, fullWrite());
}

TEST_F(MouseProtocol, ApplyMakesTheCurrentProfileActiveAndSavesIt) {
    start();
    // Slot 2 is shown but not yet active; applying has to make it both active and applied.
    dev_->currentProfile = 2;
    dev_->current().settings.brightness = 1;
    dev_->applySettings(true);
    EXPECT_EQ(dev_->activeProfile, 2);
    EXPECT_EQ(dev_->appliedProfile, 2);
    // The active slot must also reach the ini file. The fallback of -1 makes a missing entry fail
    // the check.
    EXPECT_EQ(readIniInt(rig_->configFile("config_R17.ini"), "Setting", "ActiveProfile", -1, false), 2);
    expectMouseHolds(dev_->profile(2));
    EXPECT_TRUE(dev_->lastWriteSucceeded());
    expectProfileFilesValid(*rig_);
}

TEST_F(MouseProtocol, ApplySavesEveryProfileFileThatDiffersFromItsRecord) {
    start();
    // Returns the file's inode number, or 0 if it does not exist. The test relies on a save
    // replacing the file with a new one: an equal number means that the file was left alone.
    auto inode = [&](int slot) {
        struct stat st {};
        const std::string f = rig_->configFile("Default" + std::to_string(slot + 1) + ".R17");
        return ::stat(f.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    dev_->currentProfile = 1;
    dev_->current().settings.speed = 1;
    // A slot file damaged behind the program's back is written again too.
    const std::string fifth = rig_->configFile("Default5.R17");
    ASSERT_EQ(std::remove(fifth.c_str()), 0);
    std::vector<ino_t> before;
    for (int s = 0; s < 5; ++s) before.push_back(inode(s));
    // Must write slot 1, which was edited, and slot 4, whose file is gone, and leave the files of
    // slots 0, 2 and 3 in place.
    dev_->applySettings(true);
    expectProfileFilesValid(*rig_);
    EXPECT_NE(inode(1), before[1]);   // changed: replaced
    EXPECT_NE(inode(4), ino_t(0));    // missing: written
    for (int s : {0, 2, 3}) EXPECT_EQ(inode(s), before[size_t(s)]) << "slot " << s;
    // What the files hold is the records, byte for byte.
    for (int s = 0; s < 5; ++s) {
        QFile f(QString::fromStdString(rig_->configFile("Default" + std::to_string(s + 1) + ".R17")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        ASSERT_EQ(size_t(b.size()), sizeof(MouseProfile));
        // The whole records are compared, so each file must hold the current contents and not
        // merely a valid older version with a good checksum.
        EXPECT_EQ(0, std::memcmp(b.constData(), &dev_->profile(s), sizeof(MouseProfile))) << "slot " << s;
    }
}

TEST_F(MouseProtocol, ResetWritesEveryBlockEvenWhenUnchanged) {
    start();
    // The edits stay in memory, so the mouse still holds the defaults. A write of the differences
    // would therefore send no part.
    dev_->current().settings.speed = 2;
    dev_->current().name.set(u"Mine");
    const size_t mark = receivedCount();
    dev_->resetToDefaults();
    // The reset is a forced write: all 83 commands go out.
    EXPECT_EQ(since(mark), fullWrite());
    MouseProfile defaults;
    buildDefaultMouseProfile(defaults, dev_->currentProfile);
    EXPECT_EQ(settingsBytes(dev_->current()), settingsBytes(defaults));
    EXPECT_EQ(dev_->current().name.str(), u"PROFILE1");
    EXPECT_GE(pageRefreshes_, 1);
}

// A piece of a write that fails leaves the mouse without it; the next write
// (even without changes) sends that part again.
struct FailCase {
    const char* name;
    // Command 1 opens the write and 2 is the settings piece. Each block then takes ten: 3 to 12
    // for block 0, 13 to 22 for block 1, so block 4 starts at 43.
    int failAtCommand;  // 1-based index within the write
    // A write stops at its first failure, so the retry starts with the part that failed and goes
    // on with those after it. Parts that had gone through are not repeated.
    std::vector<Cmd> retry;
};

class MouseWriteFailures : public MouseProtocol, public ::testing::WithParamInterface<FailCase> {};

TEST_P(MouseWriteFailures, TheNextWriteSendsWhatDidNotGoThrough) {
    start();
    const FailCase& c = GetParam();
    // The settings and layer B of all buttons are changed, so the first write would touch each
    // part and any command number up to 83 falls inside it.
    dev_->current().settings.stages[0].dpiCode = codeOfDpi(1200);
    for (int j = 0; j < 8; ++j) dev_->current().action(j + 8).descriptor = builtinDescriptor(ActionId::Mute);
    // Refuses one command by its number while the mouse stays connected. This keeps the failure
    // apart from an unplug, where a new binding would repair the state.
    mouse_->vendor()->refuseWrite(c.failAtCommand);
    EXPECT_FALSE(dev_->writeProfileToDevice({.makeActive = true}));
    EXPECT_FALSE(dev_->lastWriteSucceeded());
    // A failed write must enable the user interface again as well.
    EXPECT_EQ(rig_->uiDisabledDepth, 0);
    EXPECT_TRUE(mouse_->plugged());

    size_t mark = receivedCount();
    EXPECT_TRUE(dev_->writeProfileToDevice({.makeActive = true}));
    EXPECT_EQ(since(mark), c.retry);
    expectMouseHolds(dev_->current());
    // After the retry the copy and the mouse agree again, so only the opening and closing commands
    // remain.
    mark = receivedCount();
    EXPECT_TRUE(dev_->writeProfileToDevice({.makeActive = true}));
    EXPECT_EQ(since(mark), write(false, {}));
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, MouseWriteFailures,
    ::testing::Values(
        // The settings piece (command 2 is the first): nothing else was sent.
        FailCase{"settings", 2, fullWrite()},
        // Erase of block 2 (2, 5, 10 for block 0, 10 for block 1, then 6).
        FailCase{"erase_of_block_2", 23, write(false, {2, 3, 4, 5, 6, 7})},
        // Fifth piece of block 4.
        FailCase{"piece_of_block_4", 43 + 5, write(false, {4, 5, 6, 7})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseProtocol, FailedReadOnBindingMakesTheNextWriteSendEverything) {
    RigOptions o;
    start(o, [](MouseR17&) {});
    // A second binding whose read fails half-way with the mouse still there.
    rig_->unplug(mouse_);
    // Set while the mouse is unplugged, so it counts from the first command of the new binding. Of
    // the 72 read commands, number 30 falls inside the button table.
    mouse_->vendor()->refuseWrite(30);
    rig_->plug(mouse_);
    EXPECT_TRUE(mouse_->plugged());
    EXPECT_TRUE(dev_->ready);
    // The device is usable, but the copy of its memory is incomplete and must not serve as the
    // base for leaving parts out.
    EXPECT_FALSE(dev_->deviceStateKnown());
    mouse_->pokeMemory(0xC200, Bytes(10, 0x00));   // the mouse differs from what was read before
    const size_t mark = receivedCount();
    EXPECT_TRUE(dev_->writeProfileToDevice({.makeActive = true}));
    // No force flag was given: the unknown state alone makes the write send everything. Otherwise
    // the bytes changed at 0xC200, inside block 1, could stay on the mouse.
    EXPECT_EQ(since(mark), fullWrite());
    expectMouseHolds(dev_->current());
    EXPECT_TRUE(dev_->deviceStateKnown());
}

// ---- Preview ----------------------------------------------------------------------------------

TEST_F(MouseProtocol, PreviewSendsTheCurrentSettingsAndClosingEndsIt) {
    start();
    dev_->current().settings.colour1 = Rgb{1, 2, 3};
    size_t mark = receivedCount();
    dev_->selectProfile(dev_->currentProfile);
    auto features = featuresSince(mark);
    ASSERT_EQ(features.size(), 1u);
    // The report id followed by 35 bytes, the length of the settings block.
    ASSERT_EQ(features[0].size(), 36u);
    EXPECT_EQ(features[0][0], 0x20);
    const Bytes settings = settingsBytes(dev_->current());
    // Only the first 33 bytes are settings. Where the stored block has its sum, the preview
    // carries two bytes of its own: 0x32 to show and 0x00 to end.
    EXPECT_EQ(Bytes(features[0].begin() + 1, features[0].begin() + 34), Bytes(settings.begin(), settings.begin() + 33));
    EXPECT_EQ(features[0][34], 0x32);
    EXPECT_EQ(features[0][35], 0x32);
    EXPECT_TRUE(mouse_->previewing());
    // Byte 27 is the first byte of colour1, so the edited colour is already shown although nothing
    // was stored.
    EXPECT_EQ(mouse_->shownSettings()[27], 1);
    EXPECT_GE(pageRefreshes_, 1);

    // Closing the window without exiting: the edit is dropped, the preview ends.
    mark = receivedCount();
    dev_->onWindowClosed(false);
    features = featuresSince(mark);
    ASSERT_FALSE(features.empty());
    EXPECT_EQ(features.back()[34], 0x00);
    EXPECT_EQ(features.back()[35], 0x00);
    EXPECT_FALSE(mouse_->previewing());
    // The edit was never applied, so closing the window must bring back the earlier colour.
    EXPECT_NE(dev_->current().settings.colour1, (Rgb{1, 2, 3}));
    EXPECT_EQ(rig_->uiDisabledMost, 1);   // around the ending preview
    EXPECT_EQ(rig_->uiDisabledDepth, 0);
}

TEST_F(MouseProtocol, EndingOnExitDoesNotTouchTheUserInterface) {
    start();
    dev_->sendPreview(PreviewStep::Show);
    ASSERT_TRUE(mouse_->previewing());
    // With true for exit the preview still has to end, but the hook that disables the user
    // interface must not be called.
    dev_->onWindowClosed(true);
    EXPECT_FALSE(mouse_->previewing());
    EXPECT_EQ(rig_->uiDisabledMost, 0);
}

TEST_F(MouseProtocol, PreviewTimerSendsThePreviewWhenItFires) {
    start();
    const size_t mark = receivedCount();
    dev_->restartPreviewTimer();
    EXPECT_TRUE(dev_->previewTimerActive());
    // Starting the timer must not send anything yet; the preview goes out only when it fires.
    EXPECT_TRUE(featuresSince(mark).empty());
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return !featuresSince(mark).empty(); }));
    // The timer fires once and stays stopped until it is restarted.
    EXPECT_FALSE(dev_->previewTimerActive());
    EXPECT_TRUE(mouse_->previewing());
}

TEST_F(MouseProtocol, WindowShownReloadsAsksForStatusAndSelectsTheActiveProfile) {
    start();
    // A slot other than the active one is shown first, so the selection below is a real change.
    dev_->currentProfile = 4;
    dev_->profile(dev_->activeProfile).settings.effect = 0x44;   // not saved: dropped by the reload
    const size_t mark = receivedCount();
    dev_->onWindowShown(true);
    // Showing the window asks only for the status; settings and table are not read again.
    EXPECT_EQ(since(mark), (std::vector<Cmd>{{1, 0, 0}}));
    EXPECT_EQ(dev_->currentProfile, dev_->activeProfile);
    EXPECT_NE(dev_->current().settings.effect, 0x44);
    EXPECT_EQ(featuresSince(mark).size(), 1u);
}

// A page that does nothing. It is needed only so that the device finds a page in place and treats
// the backlight page as present.
class FakePage : public PageSkin {
public:
    void bringToFront() override {}
    void setFont(const std::u16string&, int, bool) override {}
    void resetPointer() override {}
};

TEST_F(MouseProtocol, PageHooksRunWhereThePagesComeIn) {
    start();
    std::vector<std::string> calls;
    dev_->hooks.layoutPage = [&](int page) { calls.push_back("layout " + std::to_string(page)); };
    dev_->hooks.refreshPages = [&] { calls.push_back("refresh"); };
    // The performance page's DPI edits go into the profile before Apply writes.
    dev_->hooks.commitDpiFields = [&] {
        // Changes the profile from inside the hook, so the write below can contain the change only
        // if the hook ran first.
        calls.push_back("commit");
        dev_->current().settings.stages[2].dpiCode = codeOfDpi(4000);
    };
    size_t mark = receivedCount();
    dev_->onPageShown(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"layout 1", "refresh"}));
    EXPECT_EQ(featuresSince(mark).size(), 1u);   // the preview, between the two
    calls.clear();
    mark = receivedCount();
    dev_->applySettings(true);
    EXPECT_EQ(calls, std::vector<std::string>{"commit"});
    // The settings piece is sent because the hook's edit was in the profile before the comparison.
    // Running the hook later would give an empty write.
    EXPECT_EQ(since(mark), write(true, {}));
    EXPECT_EQ(mouse_->storedSettings()[16], codeOfDpi(4000));
}

TEST_F(MouseProtocol, LightingSynchronisationPreviewsOnlyWithABacklightPage) {
    start();
    LightSyncRecord effect = defaultLightSync();
    // Effect 0 of the record arrives as effect 1 in the mouse settings, so the two numberings
    // differ.
    effect.effect = 0;
    effect.colour = LightSyncColour{0, 0, 0xFF, 0};
    ASSERT_EQ(dev_->current().settings.effect, 3);
    size_t mark = receivedCount();
    dev_->applySyncEffect(&effect, {});
    EXPECT_EQ(dev_->current().settings.effect, 1);
    EXPECT_EQ(dev_->current().settings.colour1, (Rgb{0, 0, 0xFF}));
    // Without a page the settings in the profile change, but nothing is sent to the mouse.
    EXPECT_TRUE(featuresSince(mark).empty());

    int backlightRefreshes = 0;
    dev_->hooks.refreshBacklight = [&] { ++backlightRefreshes; };
    // With page 1 in place the same effect also refreshes the page and sends a preview.
    dev_->pages[1] = std::make_unique<FakePage>();
    mark = receivedCount();
    dev_->applySyncEffect(&effect, {});
    EXPECT_EQ(backlightRefreshes, 1);
    ASSERT_EQ(featuresSince(mark).size(), 1u);
    EXPECT_EQ(mouse_->shownSettings()[2], 1);
    // Byte 29 is the blue part of colour1, which occupies bytes 27 to 29.
    EXPECT_EQ(mouse_->shownSettings()[29], 0xFF);
    // Leaving the effect brings back the settings from before the first one.
    dev_->applySyncEffect(nullptr, {});
    // The effect was applied twice. The second call must not take the first one's settings as
    // those to restore, or effect 1 would remain here.
    EXPECT_EQ(dev_->current().settings.effect, 3);
    EXPECT_EQ(dev_->current().settings.colour1, (Rgb{0xFF, 0, 0}));
}

// ---- Input reports ------------------------------------------------------------------------------

struct StatusCase {
    const char* name;
    Bytes report;
    // The values expected in the active profile afterwards; a field that the report must not
    // change keeps its start value of 1, 0 or 3.
    uint8_t interval, stage, effect;
    bool timerRestarted;
};

class MouseStatus : public MouseProtocol, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(MouseStatus, UpdatesTheActiveProfileFieldByField) {
    start();
    // The pages show another profile: the status is the active one's.
    dev_->currentProfile = 3;
    // Slot 0 is the active one. Known start values make it visible which fields a report changes
    // and which it leaves.
    MouseSettingsBlock& s = dev_->profile(0).settings;
    s.reportInterval = 1;
    s.dpiStage = 0;
    s.effect = 3;
    s.stages[2].enabled = 0;
    const MouseSettingsBlock shownBefore = dev_->current().settings;
    // The status read on binding restarts this timer, so it is stopped to see whether the report
    // under test starts it again.
    dev_->stopDpiDisplayTimer();
    const int lastAnswer = dev_->lastAnswerCode;
    const StatusCase& c = GetParam();
    EXPECT_TRUE(feed(c.report));
    EXPECT_EQ(dev_->lastAnswerCode, lastAnswer);   // set by the dispatch, not by the handler
    EXPECT_EQ(s.reportInterval, c.interval);
    EXPECT_EQ(s.dpiStage, c.stage);
    EXPECT_EQ(s.effect, c.effect);
    // The copy of the device state must follow too; otherwise the next write would see a
    // difference that is not there and send the settings.
    EXPECT_EQ(dev_->deviceState().settings.reportInterval, c.interval);
    EXPECT_EQ(dev_->deviceState().settings.dpiStage, c.stage);
    EXPECT_EQ(dev_->dpiDisplayTimerActive(), c.timerRestarted);
    if (c.stage == 2) {
        // A stage selected on the mouse itself must be enabled in the profile, even if it was
        // switched off there.
        EXPECT_EQ(s.stages[2].enabled, 1);
    }
    // The slot shown on the pages is not the active one and must stay untouched.
    EXPECT_EQ(0, std::memcmp(&shownBefore, &dev_->current().settings, 35));
}

// Byte 1 is the interval, byte 2 the stage, and byte 17 the effect, which counts only when byte 16
// is set. An interval of 3 is dropped while the rest of the report still counts; a stage of 3
// neither changes the profile nor restarts the timer.
INSTANTIATE_TEST_SUITE_P(
    Fields, MouseStatus,
    ::testing::Values(StatusCase{"all", input({{0, 1}, {1, 8}, {2, 1}, {16, 1}, {17, 4}}), 8, 1, 4, true},
                      StatusCase{"interval_3_kept", input({{0, 1}, {1, 3}, {2, 0}}), 1, 0, 3, true},
                      StatusCase{"stage_2_enabled", input({{0, 1}, {1, 2}, {2, 2}}), 2, 2, 3, true},
                      StatusCase{"stage_3_ignored", input({{0, 1}, {1, 4}, {2, 3}}), 4, 0, 3, false},
                      StatusCase{"effect_without_flag", input({{0, 1}, {1, 1}, {2, 0}, {16, 0}, {17, 2}}), 1, 0, 3,
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseProtocol, DpiButtonOnTheMouseReachesTheProfileAndTheDisplayTimer) {
    start();
    // The start stage must differ from 0, or the wait below would be satisfied before the report
    // arrives.
    ASSERT_NE(dev_->profile(0).settings.dpiStage, 0);
    // The status read on binding restarted the timer too: start clean.
    dev_->stopDpiDisplayTimer();
    dpiRefreshes_ = 0;
    mouse_->setDpiStage(0);
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return dev_->profile(0).settings.dpiStage == 0; }));
    EXPECT_EQ(dev_->deviceState().settings.dpiStage, 0);
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return dpiRefreshes_ > 0; }));
    // The display timer fires once, and its refresh is the one counted above.
    EXPECT_FALSE(dev_->dpiDisplayTimerActive());
}

struct MemoryCase {
    const char* name;
    uint16_t address;
    uint8_t count;
    // At most one of the two copies may change; both false means that the answer is ignored as a
    // whole, not cut to fit.
    bool settings;  // lands in the settings copy
    bool table;     // lands in the table copy
};

class MouseMemoryAnswers : public MouseProtocol, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(MouseMemoryAnswers, LandOnlyWhollyInsideACopy) {
    start();
    const MemoryCase& c = GetParam();
    const MouseDeviceState before = dev_->deviceState();
    // Code 3, the address low byte first, then the count. This four-byte head leaves 63 - 4 = 59
    // bytes for data.
    Bytes d = input({{0, 3}, {1, uint8_t(c.address)}, {2, uint8_t(c.address >> 8)}, {3, c.count}});
    // All data bytes are filled whatever the count says, so a copy that runs too far would find
    // something to write.
    for (size_t i = 4; i < d.size(); ++i) d[i] = 0xA5;
    EXPECT_TRUE(feed(d));
    const MouseDeviceState& after = dev_->deviceState();
    const bool settingsChanged = std::memcmp(&before.settings, &after.settings, 35) != 0;
    const bool tableChanged = std::memcmp(before.buttons.data(), after.buttons.data(), 4096) != 0;
    EXPECT_EQ(settingsChanged, c.settings);
    EXPECT_EQ(tableChanged, c.table);
    if (c.settings) {
        // The first byte of the answer must land at its address relative to the start of the copy.
        EXPECT_EQ(bytesOf(after.settings)[c.address - 0xBE00], 0xA5);
    }
    if (c.table) {
        EXPECT_EQ(bytesOf(after.buttons[0])[c.address - 0xC000], 0xA5);
    }
}

// The settings end before 0xBE23, so three bytes from 0xBE20 fit and four do not. The clamped case
// ends exactly at the table's end: 0xCFC5 + 59 = 0xD000.
INSTANTIATE_TEST_SUITE_P(
    Windows, MouseMemoryAnswers,
    ::testing::Values(MemoryCase{"settings_whole", 0xBE00, 35, true, false},
                      MemoryCase{"settings_tail", 0xBE20, 3, true, false},
                      MemoryCase{"beyond_settings", 0xBE20, 4, false, false},
                      MemoryCase{"below_settings", 0xBDFF, 2, false, false},
                      MemoryCase{"table_last_byte", 0xCFFF, 1, false, true},
                      MemoryCase{"beyond_table", 0xCFFF, 2, false, false},
                      // A count above 59 is taken as 59.
                      MemoryCase{"count_clamped", 0xCFC5, 200, false, true},
                      MemoryCase{"between", 0xBF00, 16, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseProtocol, OtherReportsAreAcceptedOnlyWithTheRightIdAndSize) {
    start();
    const Bytes d = input({{0, 0x82}});
    // The same data is offered three times, so only the id and the size decide the result.
    EXPECT_TRUE(dev_->handleInputReport(4, d.data(), 63));
    EXPECT_FALSE(dev_->handleInputReport(9, d.data(), 63));
    EXPECT_FALSE(dev_->handleInputReport(4, d.data(), 62));
}

TEST_F(MouseProtocol, ButtonEventGoesToTheRunActionRequest) {
    start();
    mouse_->sendButtonEvent(0x85);
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return !rig_->runActions.empty(); }));
    EXPECT_EQ(rig_->runActions, Bytes{0x85});

    // A button assigned "launch a program" asks through the same request.
    ActionDescriptor launch = builtinDescriptor(ActionId::AssignLaunch);
    // The item is raised by 2, the index of the button the action is assigned to.
    launch.setItem(0, uint16_t(launch.item(0) + 2));
    dev_->current().action(2).descriptor = launch;
    ASSERT_TRUE(dev_->writeProfileToDevice({.makeActive = true}));
    mouse_->clickButton(2);
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return rig_->runActions.size() == 2; }));
    // The code is 0x80 plus the button's index, so button 2 arrives as 0x82.
    EXPECT_EQ(rig_->runActions[1], 0x82);
}

TEST_F(MouseProtocol, UnsolicitedStatusDuringAWaitDoesNotEndIt) {
    start();
    // The DPI button is pressed on the mouse just as the host asks for memory:
    // its status report arrives while the read waits for its answer.
    mouse_->setDpiStage(0);
    const size_t mark = receivedCount();
    EXPECT_TRUE(dev_->readMemory(0xBE00, 35));
    // One command shows that the read neither took the status for its answer nor asked again.
    EXPECT_EQ(since(mark), (std::vector<Cmd>{{3, 0xBE00, 35}}));
    // The memory answer came last, so its code 3 has replaced the status report's 1.
    EXPECT_EQ(dev_->lastAnswerCode, 3);
    EXPECT_EQ(dev_->profile(0).settings.dpiStage, 0);
}

TEST_F(MouseProtocol, StatusRightBehindTheAnswerDoesNotHideIt) {
    start();
    // The answer is held back on the bus; the DPI button pressed meanwhile
    // sends a status that reaches the host right behind it, in one go.
    const int produced = mouse_->vendor()->counters().inputsSent;
    mouse_->vendor()->delayInput(1, 300000);
    bool pressed = false;
    QTimer poll;
    poll.setInterval(0);
    // Runs while readMemory() waits. Once the count rises, the answer has been produced but is
    // still held back, and that is the moment to press the button.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (mouse_->vendor()->counters().inputsSent > produced) {
            poll.stop();
            pressed = true;
            mouse_->setDpiStage(0);
        }
    });
    poll.start();
    // Counted before the read, so the check afterwards can tell that both the answer and the
    // status were handled.
    const int handled = rig_->reportsHandled();
    // Must succeed although the status has overwritten the last answer code by the time both are
    // handled. A wait that looked only at the latest code would miss its answer.
    EXPECT_TRUE(dev_->readMemory(0xBE00, 35));
    EXPECT_TRUE(pressed);
    // Both arrived: the answer ended the wait, the status came last.
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return rig_->reportsHandled() >= handled + 2; }));
    EXPECT_EQ(dev_->lastAnswerCode, 1);
    EXPECT_EQ(dev_->profile(0).settings.dpiStage, 0);
}

// ---- Unplugging at every report ----------------------------------------------------------------
//
// The sweeps run the mouse object without its 2 ms gap between transfers:
// they check what an unplug at each report leaves behind, not the pacing
// (Transport tests do), and with the gap every case would wait seconds.

// Checks after an interrupted operation and the next plug-in.
void expectRecoveredAfterReplug(EmulatedRig& rig, MouseR17& dev, vx::emu::EmulatedMouse& mouse, int n) {
    SCOPED_TRACE("unplugged after report " + std::to_string(n));
    // Checked before plugging in again, because binding may save profiles and would cover up a
    // file left half written.
    expectProfileFilesValid(rig);
    EXPECT_FALSE(dev.isConnected());
    EXPECT_FALSE(dev.ready);
    // The faults must be cleared before the plug-in, or a leftover one could strike during the
    // recovery itself.
    mouse.vendor()->clearFaults();
    rig.plug(&mouse);
    // Fatal, because the memory checks below make no sense without a completed binding. The sweeps
    // look at the failure themselves, since it ends only this helper.
    ASSERT_TRUE(dev.isConnected());
    EXPECT_TRUE(dev.ready);
    EXPECT_TRUE(dev.deviceStateKnown());
    const MouseProfile& p = dev.profile(dev.activeProfile);
    // Whatever the interrupted operation left in the mouse, the new binding must bring it and the
    // active profile back into agreement.
    EXPECT_EQ(mouse.storedSettings(), settingsBytes(p));
    EXPECT_EQ(mouse.buttonTable(), tableBytes(p));
    for (int j = 0; j < 8; ++j) EXPECT_EQ(p.action(j).descriptor, p.buttonTable[j].layerA);
    expectProfileFilesValid(rig);
}

class MouseUnplugDuringWrite : public MouseProtocol, public ::testing::WithParamInterface<int> {};

TEST_P(MouseUnplugDuringWrite, EveryReportIndex) {
    // A full write is 83 commands and 83 answers: reports 1..166.
    start(RigOptions{.hostIdleGapMicros = 0});
    const int first = GetParam();
    // Each parameter covers 20 report numbers, which splits the sweep into test cases of moderate
    // length.
    const int last = first + 19;
    for (int n = first; n <= last; ++n) {
        // The action alternates from pass to pass, so the button blocks differ from what the
        // previous pass left on the mouse and profile.
        for (int j = 0; j < 8; ++j)
            dev_->current().action(j + 8).descriptor = builtinDescriptor(n % 2 ? ActionId::Mute : ActionId::VolDec);
        mouse_->vendor()->unplugAfterReports(n);
        const bool ok = dev_->writeProfileToDevice({.makeActive = true, .force = true});
        if (mouse_->plugged()) {
            // The write was over before report n.
            mouse_->vendor()->clearFaults();
            // Only a number above 166 may leave the mouse plugged in; a lower one means that the
            // write exchanged fewer reports than expected.
            EXPECT_GT(n, 166);
            EXPECT_TRUE(ok);
            break;
        }
        // Number 166 is the last answer itself. The write may or may not have seen it before the
        // mouse went away, so its result is left open.
        if (n < 166) {
            EXPECT_FALSE(ok) << n;
        }
        // The host may notice the unplug only after the write has returned, so the loss is waited
        // for before the recovery is checked.
        rig_->waitFor([&] { return !dev_->isConnected(); });
        expectRecoveredAfterReplug(*rig_, *dev_, *mouse_, n);
        if (HasFatalFailure()) return;
    }
}

// The starts are 1, 21 and so on up to 161, and the last case reaches past 166 to see the
// undisturbed end.
INSTANTIATE_TEST_SUITE_P(Reports, MouseUnplugDuringWrite, ::testing::Range(1, 168, 20));

class MouseUnplugDuringBinding : public MouseProtocol, public ::testing::WithParamInterface<int> {};

TEST_P(MouseUnplugDuringBinding, EveryReportIndex) {
    // The read on binding is 72 commands and 72 answers (reports 1..144),
    // then the host stamp.
    start(RigOptions{.mouseMemory = MemoryKind::BadChecksum, .hostIdleGapMicros = 0});
    const int first = GetParam();
    const int last = first + 24;
    for (int n = first; n <= last; ++n) {
        // start() has already bound the mouse, so it is unplugged first; each pass then begins
        // with a fresh binding.
        rig_->unplug(mouse_);
        // Both kinds of memory need something written back, so the later report numbers fall into
        // the rewrite and not only into the read.
        mouse_->resetMemory(n % 2 ? MemoryKind::BadChecksum : MemoryKind::UnknownDescriptors);
        // Set before the plug-in so that the count starts with the first report of the binding.
        mouse_->vendor()->unplugAfterReports(n);
        rig_->plug(mouse_);
        // Either outcome ends the wait: the mouse is gone, or the binding finished before report
        // n.
        rig_->waitFor([&] { return !mouse_->plugged() || dev_->ready; });
        if (mouse_->plugged()) {
            // Binding, rewrite and stamp were over before report n.
            mouse_->vendor()->clearFaults();
            // The read alone takes 144 reports, so a binding that survives a lower number would
            // have skipped part of it.
            EXPECT_GT(n, 144);
            break;
        }
        rig_->waitFor([&] { return !dev_->isConnected(); });
        expectRecoveredAfterReplug(*rig_, *dev_, *mouse_, n);
        if (HasFatalFailure()) return;
    }
}

// Starts from 1 to 176 with 25 numbers each reach report 200. The longer rewrite, settings and one
// block, adds 13 commands with their answers, so the read and rewrite end at 144 + 26 = 170.
INSTANTIATE_TEST_SUITE_P(Reports, MouseUnplugDuringBinding, ::testing::Range(1, 200, 25));

}  // namespace
