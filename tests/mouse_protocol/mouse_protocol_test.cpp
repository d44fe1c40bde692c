// The R17 mouse object against the emulated mouse: binding (read, adopt or
// rewrite), writes of the changed parts, previews, status reports, memory
// answers, button events, failures and unplugging at every report.
#include "devices/ini.h"
#include "devices/mouse/device_r17.h"
#include "devices/sum.h"
#include "emulator/mouse/emulated_mouse.h"
#include "tests/device_harness/emulated_rig.h"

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

// Report id that Since filters commands by and that Feed hands to the device; the emulated mouse's
// vendor reports carry it.
constexpr uint8_t kId = 4;

// Each Cmd is command, address, count. Binding asks for the status (1), then reads memory (3): the
// 35 settings bytes in one piece and the 4096-byte table in 59-byte pieces.
std::vector<Cmd> ExpectedRead() {
    std::vector<Cmd> v{{1, 0, 0}, {3, 0xBE00, 35}};
    // 69 full pieces cover 4071 bytes, so the 70th starts at 0xCFE7 and asks for the remaining 25.
    // With the status and settings commands that makes 72.
    for (int off = 0; off < 4096; off += 59) v.push_back({3, uint16_t(0xC000 + off), uint8_t(std::min(59, 4096 - off))});
    return v;
}

// Commands that replace the 512-byte table block of button j: one erase (6) at its base, then nine
// data pieces (4). Eight pieces carry 472 bytes and the ninth 40, so a block costs ten commands.
// Block 3, for example, starts at 0xC600.
std::vector<Cmd> BlockWrite(int j) {
    const uint16_t base = uint16_t(0xC000 + 512 * j);
    std::vector<Cmd> v{{6, base, 0}};
    for (int off = 0; off < 512; off += 59) v.push_back({4, uint16_t(base + off), uint8_t(std::min(59, 512 - off))});
    return v;
}

// Commands 2, [5], the blocks asked for, 7.
std::vector<Cmd> Write(bool settings, std::vector<int> blocks) {
    // Commands 2 and 7 bracket the write even when nothing lies between them, so Write(false, {})
    // is two commands. With settings and all eight blocks it is 1 + 1 + 80 + 1 = 83.
    std::vector<Cmd> v{{2, 0, 0}};
    // The settings precede the blocks; the failure cases further down count their command numbers
    // from this order.
    if (settings) v.push_back({5, 0xBE00, 35});
    for (int j : blocks) {
        auto b = BlockWrite(j);
        v.insert(v.end(), b.begin(), b.end());
    }
    v.push_back({7, 0, 0});
    return v;
}

std::vector<Cmd> FullWrite() { return Write(true, {0, 1, 2, 3, 4, 5, 6, 7}); }

// The first list is taken by value, so it can be extended and returned without touching the
// caller's copy.
std::vector<Cmd> Concat(std::vector<Cmd> a, const std::vector<Cmd>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The raw 35 bytes as they lie in the record, comparable one to one with the mouse memory at
// 0xBE00.
Bytes SettingsBytes(const MouseProfile& p) { return Bytes(BytesOf(p.settings), BytesOf(p.settings) + 35); }
// Reads on from the first entry through all eight 512-byte entries, which relies on the table
// being contiguous.
Bytes TableBytes(const MouseProfile& p) {
    return Bytes(BytesOf(p.buttonTable[0]), BytesOf(p.buttonTable[0]) + 4096);
}

// A 63-byte input report (after its id) with the given leading bytes.
Bytes Input(std::initializer_list<std::pair<int, uint8_t>> bytes) {
    // Bytes not named stay zero, so a case lists only what it cares about. Byte 0 is the answer
    // code; the report id is not part of the buffer.
    Bytes d(63, 0);
    for (auto [i, v] : bytes) d[size_t(i)] = v;
    return d;
}

// Every slot file exists, has the record size and a matching checksum.
void ExpectProfileFilesValid(const EmulatedRig& rig) {
    // File names count slots from 1, whereas Profile() and CurrentProfile count from 0.
    for (int s = 1; s <= 5; ++s) {
        QFile f(QString::fromStdString(rig.configFile("Default" + std::to_string(s) + ".R17")));
        // A fatal assertion in a helper leaves only the helper; the calling test goes on unless it
        // checks HasFatalFailure itself.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "slot " << s;
        QByteArray b = f.readAll();
        // The size has to be right before the sum is taken, because the next lines read at fixed
        // offsets up to byte 43406.
        ASSERT_EQ(b.size(), 43407) << "slot " << s;
        const auto* p = reinterpret_cast<const uint8_t*>(b.constData());
        // The last two bytes hold the checksum in little-endian order, and the sum covers the
        // 43405 bytes before them.
        EXPECT_EQ(Sum16(kMouseFileSeed, p, 43405), GetLe16(p + 43405)) << "slot " << s;
    }
}

// Shared fixture: Start builds a rig with one mouse and binds the device to it. Tests then act on
// the device or the emulated mouse, and check the commands logged since a mark together with the
// memory the mouse ends up holding.
class MouseProtocol : public ::testing::Test {
protected:
    // The order matters: hooks go in before Link, since binding already uses them, and beforeLink
    // runs last before it so that a test can prepare profiles on disk or in the device first.
    void Start(RigOptions options = {}, const std::function<void(TClassDeviceR17&)>& beforeLink = {}) {
        rig = std::make_unique<EmulatedRig>(options);
        dev = rig->AddDevice<TClassDeviceR17>();
        dev->Hooks.setUserInterfaceEnabled = rig->UserInterfaceHook();
        dev->Hooks.adoptMacro = rig->AdoptMacroHook();
        dev->Hooks.deriveModifierFlags = rig->DeriveModifierFlagsHook();
        dev->Hooks.desktop = &rig->desktop();
        // Counts calls, so tests can tell that the pages were asked to redraw without having any
        // pages.
        dev->Hooks.refreshPages = [this] { ++pageRefreshes; };
        dev->Hooks.refreshDpiDisplay = [this] { ++dpiRefreshes; };
        mouse = rig->mouse();
        if (beforeLink) beforeLink(*dev);
        // Linking runs the whole binding, so the reads and any rewrite are already in the log when
        // Start returns.
        bind = rig->Link();
    }
    const vx::emu::EmulatedInterface& vendor() const { return *mouse->vendor(); }
    // A position in the log of received transfers. Take it just before an action, and Since or
    // FeaturesSince will report only what that action sent.
    size_t Mark() const { return vendor().received().size(); }
    std::vector<Cmd> Since(size_t mark) const { return EmulatedRig::Commands(vendor(), kId, mark); }
    // The feature reports set since `mark` (report id first).
    std::vector<Bytes> FeaturesSince(size_t mark) const {
        std::vector<Bytes> out;
        const auto& list = vendor().received();
        for (size_t i = mark; i < list.size(); ++i)
            if (list[i].kind == vx::emu::Transfer::Kind::SetFeature) out.push_back(list[i].bytes);
        return out;
    }
    // Compares the emulated mouse's own memory with a profile, so it catches a write that was sent
    // but did not end up in the right place.
    void ExpectMouseHolds(const MouseProfile& p) const {
        EXPECT_EQ(mouse->storedSettings(), SettingsBytes(p));
        EXPECT_EQ(mouse->buttonTable(), TableBytes(p));
    }
    // Calls the handler directly, bypassing the emulated bus and the dispatch in front of it;
    // state kept by the dispatch, such as LastAnswerCode, therefore does not change.
    bool Feed(const Bytes& d) { return dev->HandleInputReport(kId, d.data(), uint16_t(d.size())); }

    // The rig has to outlive the two raw pointers below, which Start obtains from it and nothing
    // here frees.
    std::unique_ptr<EmulatedRig> rig;
    TClassDeviceR17* dev = nullptr;
    vx::emu::EmulatedMouse* mouse = nullptr;
    std::vector<int> bind;
    int pageRefreshes = 0;
    int dpiRefreshes = 0;
};

// ---- Binding ------------------------------------------------------------------------------

TEST_F(MouseProtocol, BindingReadsStatusSettingsAndTableAndAdoptsAnIntactMouse) {
    Start();
    ASSERT_EQ(bind, std::vector<int>{1});
    EXPECT_EQ(Since(0), ExpectedRead());
    // Ties the built list to a literal number, so a mistake in ExpectedRead itself would show: 1
    // status + 1 settings + 70 table reads.
    EXPECT_EQ(ExpectedRead().size(), 72u);
    EXPECT_TRUE(dev->Ready);
    EXPECT_TRUE(dev->DeviceStateKnown());
    ExpectMouseHolds(dev->Profile(dev->ActiveProfile));
    EXPECT_EQ(mouse->hostStampCount(), 1);
    // Each disabling of the user interface was matched by an enabling.
    EXPECT_EQ(rig->uiDisabledDepth, 0);
    ExpectProfileFilesValid(*rig);
    // The profile's pointer settings went to the desktop (precision off, 550 ms).
    EXPECT_FALSE(rig->desktop().enhancedPointerPrecision);
    EXPECT_EQ(rig->desktop().doubleClickTime, 550);
}

// One initial state of the mouse memory, with the parts that binding is expected to write back.
struct BindCase {
    const char* name;
    MemoryKind memory;
    bool settingsWritten;
    std::vector<int> blocksWritten;
};

class MouseBinding : public MouseProtocol, public ::testing::WithParamInterface<BindCase> {};

TEST_P(MouseBinding, AdoptsOrRewritesTheActiveProfile) {
    const BindCase& c = GetParam();
    Start(RigOptions{.mouseMemory = c.memory});
    ASSERT_EQ(bind, std::vector<int>{1});
    const auto cmds = Since(0);
    // When nothing needs rewriting, no write is opened at all, not even the empty pair of commands
    // 2 and 7.
    const bool rewrites = c.settingsWritten || !c.blocksWritten.empty();
    EXPECT_EQ(cmds, rewrites ? Concat(ExpectedRead(), Write(c.settingsWritten, c.blocksWritten)) : ExpectedRead());

    // Afterwards the mouse and the active profile agree, and the profile's
    // actions are what its device image says.
    const MouseProfile& p = dev->Profile(dev->ActiveProfile);
    ExpectMouseHolds(p);
    for (int j = 0; j < 8; ++j) {
        // Actions 0 to 7 belong to layer A and 8 to 15 to layer B, so button j owns actions j and
        // j + 8.
        EXPECT_EQ(p.action(j).descriptor, p.buttonTable[j].layerA) << "button " << j;
        EXPECT_EQ(p.action(j + 8).descriptor, p.buttonTable[j].layerB) << "button " << j;
    }
    EXPECT_TRUE(dev->Ready);
    EXPECT_TRUE(dev->DeviceStateKnown());
    ExpectProfileFilesValid(*rig);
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

// Data that fails its checksum must not enter the profile: the profile keeps its default contents,
// and the mouse is brought back to them.
TEST_F(MouseProtocol, BadChecksumsLeaveTheProfileAsLoadedAndWriteItBack) {
    Start(RigOptions{.mouseMemory = MemoryKind::BadChecksum});
    MouseProfile defaults;
    BuildDefaultMouseProfile(defaults, 0);
    const MouseProfile& p = dev->Profile(0);
    EXPECT_EQ(SettingsBytes(p), SettingsBytes(defaults));
    EXPECT_EQ(TableBytes(p), TableBytes(defaults));
    ExpectMouseHolds(defaults);
}

TEST_F(MouseProtocol, UnknownDescriptorBecomesKeyDisabled) {
    Start(RigOptions{.mouseMemory = MemoryKind::UnknownDescriptors});
    const ActionDescriptor disabled = BuiltinDescriptor(ActionId::KeyDisabled);
    EXPECT_EQ(dev->Profile(0).action(5).descriptor, disabled);
    // The layer A descriptor lies at the very start of a button's block, so comparing the leading
    // bytes is enough to see that the replacement reached the mouse.
    EXPECT_EQ(0, std::memcmp(mouse->buttonBlock(5).data(), &disabled, sizeof disabled));
}

TEST_F(MouseProtocol, MacroReadFromTheMouseIsAdoptedIntoTheLibrary) {
    Start(RigOptions{.mouseMemory = MemoryKind::WithMacro});
    const ActionRecord& r = dev->Profile(0).action(6);
    EXPECT_EQ(r.descriptor.kind(), kActionMacro);
    EXPECT_EQ(r.name.str(), u"[00000]");

    // A separate store loaded from the configuration folder shows that the macro was saved to disk
    // and is not merely held in memory by the bound device.
    vx::macros::MacroStore stored(rig->configFolder());
    ASSERT_TRUE(stored.LoadStore());
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(stored.nameOf(0), u"[00000]");
    EXPECT_EQ(stored.slot(0).descriptor, r.descriptor);
    // The profile file holds the adopted record too.
    TClassDeviceR17* again = nullptr;
    // This second device gets nothing but the folder and is never linked, so the name it reports
    // can only come from the profile file.
    vx::devices::DeviceHost host;
    host.configFolder = rig->configFolder();
    auto reread = std::make_unique<TClassDeviceR17>(host);
    again = reread.get();
    again->LoadProfiles(-1);
    EXPECT_EQ(again->Profile(0).action(6).name.str(), u"[00000]");
}

TEST_F(MouseProtocol, RewriteOnBindingWritesTheActiveProfileNotTheOneShown) {
    Start(RigOptions{.mouseMemory = MemoryKind::BadChecksum}, [](TClassDeviceR17& d) {
        d.LoadProfiles(-1);
        // Marks slot 3 with a DPI code of its own, so that writing the wrong profile would be
        // visible in the mouse memory.
        d.Profile(3).settings.stages[0].dpiCode = 0x20;
        d.SaveProfiles(3);
        d.CurrentProfile = 3;
    });
    EXPECT_EQ(dev->ActiveProfile, 0);
    ExpectMouseHolds(dev->Profile(0));
    // Offset 6 of the settings is the DPI code of stage 0, the byte that slot 3 was marked with.
    EXPECT_NE(mouse->storedSettings()[6], 0x20);
    EXPECT_EQ(dev->CurrentProfile, 3);
}

// A firmware number and whether it is accepted; the cases sit on both edges of the range, 0x0001
// and 0x0099 inside, 0x0000 and 0x009A outside.
struct VersionCase {
    uint16_t version;
    bool supported;
};

class MouseVersions : public MouseProtocol, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(MouseVersions, UnsupportedFirmwareIsNeitherReadNorWritten) {
    Start(RigOptions{.mouseVersion = GetParam().version});
    ASSERT_EQ(bind, std::vector<int>{1});
    EXPECT_EQ(dev->FirmwareSupported, GetParam().supported);
    // Ready does not mean that the mouse can be written: it is set for unsupported firmware too,
    // where FirmwareSupported has to be looked at.
    EXPECT_TRUE(dev->Ready);
    EXPECT_EQ(Since(0).size(), GetParam().supported ? 72u : 0u);
    const size_t mark = Mark();
    // For unsupported firmware the write reports failure and sends nothing, not even the opening
    // command.
    EXPECT_EQ(dev->WriteCurrentProfile(false), GetParam().supported);
    EXPECT_EQ(Since(mark).empty(), !GetParam().supported);
    ExpectProfileFilesValid(*rig);
}

INSTANTIATE_TEST_SUITE_P(Range, MouseVersions,
                         ::testing::Values(VersionCase{0x0001, true}, VersionCase{0x0099, true},
                                           VersionCase{0x009A, false}, VersionCase{0x0000, false}));

// ---- Writes ---------------------------------------------------------------------------------

struct WriteCase {
    const char* name;
    // Changes the profile before the write; may be null for cases that write it as it was bound.
    std::function<void(MouseProfile&)> edit;
    bool force;
    std::vector<Cmd> expected;
};

class MouseWrites : public MouseProtocol, public ::testing::WithParamInterface<WriteCase> {};

// Binding leaves a copy of what the mouse holds, and an unforced write sends only the parts in
// which the profile differs from it. The second write proves that the copy was brought up to date
// by the first.
TEST_P(MouseWrites, OnlyTheChangedPartsAreWrittenUnlessForced) {
    Start();
    const WriteCase& c = GetParam();
    if (c.edit) c.edit(dev->Current());
    size_t mark = Mark();
    EXPECT_TRUE(dev->WriteProfileToDevice(true, c.force));
    EXPECT_EQ(Since(mark), c.expected);
    ExpectMouseHolds(dev->Current());
    EXPECT_EQ(rig->uiDisabledDepth, 0);
    // A peak depth of 1 means the interface was disabled during the write, and never twice over.
    EXPECT_EQ(rig->uiDisabledMost, 1);
    // Nothing changed since: the next Apply only opens and closes the write.
    mark = Mark();
    EXPECT_TRUE(dev->WriteProfileToDevice(true, false));
    EXPECT_EQ(Since(mark), Write(false, {}));
}

// A DPI change touches only the settings, and a layer B action only its button's block. The block
// number is the button number, so action 3 + 8 gives block 3.
INSTANTIATE_TEST_SUITE_P(
    Edits, MouseWrites,
    ::testing::Values(
        WriteCase{"nothing", nullptr, false, Write(false, {})},
        WriteCase{"stage_dpi", [](MouseProfile& p) { p.settings.stages[1].dpiCode = CodeOfDpi(2000); }, false,
                  Write(true, {})},
        WriteCase{"layer_b_of_button_3",
                  [](MouseProfile& p) { p.action(3 + 8).descriptor = BuiltinDescriptor(ActionId::VolInc); }, false,
                  Write(false, {3})},
        // Shift on button 2 changes the block and the settings' shift mask.
        WriteCase{"shift_on_button_2",
                  [](MouseProfile& p) { p.action(2).descriptor = BuiltinDescriptor(ActionId::Shift); }, false,
                  Write(true, {2})},
        WriteCase{"forced", nullptr, true, FullWrite()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseProtocol, ForcedWriteIsTheEightyThreeCommandsInOrder) {
    Start();
    const size_t mark = Mark();
    EXPECT_TRUE(dev->WriteProfileToDevice(true, true));
    const auto cmds = Since(mark);
    ASSERT_EQ(cmds.size(), 83u);
    EXPECT_EQ(cmds, FullWrite());
}

TEST_F(MouseProtocol, ApplyMakesTheCurrentProfileActiveAndSavesIt) {
    Start();
    // Selecting a profile for editing does not make it active; slot 0 remains the active one until
    // Apply runs.
    dev->CurrentProfile = 2;
    dev->Current().settings.brightness = 1;
    dev->ApplySettings(true);
    EXPECT_EQ(dev->ActiveProfile, 2);
    EXPECT_EQ(dev->AppliedProfile, 2);
    EXPECT_EQ(ReadIniInt(rig->configFile("config_R17.ini"), "Setting", "ActiveProfile", -1, false), 2);
    ExpectMouseHolds(dev->Profile(2));
    EXPECT_TRUE(dev->LastWriteSucceeded());
    ExpectProfileFilesValid(*rig);
}

TEST_F(MouseProtocol, ApplySavesEveryProfileFileThatDiffersFromItsRecord) {
    Start();
    // The inode tells whether a file was replaced: an untouched file keeps its number, while one
    // swapped for a newly written file gets another. A missing file gives 0.
    auto inode = [&](int slot) {
        struct stat st {};
        const std::string f = rig->configFile("Default" + std::to_string(slot + 1) + ".R17");
        return ::stat(f.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    dev->CurrentProfile = 1;
    dev->Current().settings.speed = 1;
    // A slot file damaged behind the program's back is written again too.
    const std::string fifth = rig->configFile("Default5.R17");
    ASSERT_EQ(std::remove(fifth.c_str()), 0);
    // Taken after the fifth file is removed, so its entry is 0 and the others are the state just
    // before Apply.
    std::vector<ino_t> before;
    for (int s = 0; s < 5; ++s) before.push_back(inode(s));
    dev->ApplySettings(true);
    ExpectProfileFilesValid(*rig);
    EXPECT_NE(inode(1), before[1]);   // changed: replaced
    EXPECT_NE(inode(4), ino_t(0));    // missing: written
    // Slots whose file already matches the record must not be rewritten.
    for (int s : {0, 2, 3}) EXPECT_EQ(inode(s), before[size_t(s)]) << "slot " << s;
    // What the files hold is the records, byte for byte.
    for (int s = 0; s < 5; ++s) {
        QFile f(QString::fromStdString(rig->configFile("Default" + std::to_string(s + 1) + ".R17")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        ASSERT_EQ(size_t(b.size()), sizeof(MouseProfile));
        // The comparison covers the checksum as well, so the record in memory must carry the same
        // sum as the file.
        EXPECT_EQ(0, std::memcmp(b.constData(), &dev->Profile(s), sizeof(MouseProfile))) << "slot " << s;
    }
}

// Only the speed and the name are edited, so an ordinary write would skip all eight table blocks;
// the reset has to send them regardless.
TEST_F(MouseProtocol, ResetWritesEveryBlockEvenWhenUnchanged) {
    Start();
    dev->Current().settings.speed = 2;
    dev->Current().name.set(u"Mine");
    const size_t mark = Mark();
    dev->ResetToDefaults();
    EXPECT_EQ(Since(mark), FullWrite());
    MouseProfile defaults;
    BuildDefaultMouseProfile(defaults, dev->CurrentProfile);
    EXPECT_EQ(SettingsBytes(dev->Current()), SettingsBytes(defaults));
    // The default name counts from 1, so slot 0 becomes PROFILE1.
    EXPECT_EQ(dev->Current().name.str(), u"PROFILE1");
    EXPECT_GE(pageRefreshes, 1);
}

// A piece of a write that fails leaves the mouse without it; the next write
// (even without changes) sends that part again.
struct FailCase {
    const char* name;
    int failAtCommand;  // 1-based index within the write
    std::vector<Cmd> retry;
};

class MouseWriteFailures : public MouseProtocol, public ::testing::WithParamInterface<FailCase> {};

// The copy of the mouse's state may only be updated for parts that went through. Otherwise the
// retry would find no difference and leave the mouse with old or erased data.
TEST_P(MouseWriteFailures, TheNextWriteSendsWhatDidNotGoThrough) {
    Start();
    const FailCase& c = GetParam();
    dev->Current().settings.stages[0].dpiCode = CodeOfDpi(1200);
    // Together with the DPI change above, this makes the settings and all eight blocks differ, so
    // the unforced write is a full one and the command numbers in the cases hold.
    for (int j = 0; j < 8; ++j) dev->Current().action(j + 8).descriptor = BuiltinDescriptor(ActionId::Mute);
    // The refusal concerns a single command and the mouse stays plugged in, which separates this
    // from the unplugging tests.
    mouse->vendor()->refuseWrite(c.failAtCommand);
    EXPECT_FALSE(dev->WriteProfileToDevice(true, false));
    EXPECT_FALSE(dev->LastWriteSucceeded());
    EXPECT_EQ(rig->uiDisabledDepth, 0);
    EXPECT_TRUE(mouse->plugged());

    size_t mark = Mark();
    EXPECT_TRUE(dev->WriteProfileToDevice(true, false));
    EXPECT_EQ(Since(mark), c.retry);
    ExpectMouseHolds(dev->Current());
    mark = Mark();
    EXPECT_TRUE(dev->WriteProfileToDevice(true, false));
    EXPECT_EQ(Since(mark), Write(false, {}));
}

// Block j starts at command 3 + 10 * j, so block 2 is erased by command 23 and block 4 by command
// 43. Parts finished before the failure are not repeated, but the block that failed is sent again
// from its erase.
INSTANTIATE_TEST_SUITE_P(
    Pieces, MouseWriteFailures,
    ::testing::Values(
        // The settings piece (command 2 is the first): nothing else was sent.
        FailCase{"settings", 2, FullWrite()},
        // Erase of block 2 (2, 5, 10 for block 0, 10 for block 1, then 6).
        FailCase{"erase_of_block_2", 23, Write(false, {2, 3, 4, 5, 6, 7})},
        // Fifth piece of block 4.
        FailCase{"piece_of_block_4", 43 + 5, Write(false, {4, 5, 6, 7})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseProtocol, FailedReadOnBindingMakesTheNextWriteSendEverything) {
    RigOptions o;
    Start(o, [](TClassDeviceR17&) {});
    // A second binding whose read fails half-way with the mouse still there.
    rig->Unplug(mouse);
    // Set while the mouse is unplugged, so it applies to the next binding. Of its 72 commands the
    // thirtieth is a table read, after the status and the settings.
    mouse->vendor()->refuseWrite(30);
    rig->Plug(mouse);
    EXPECT_TRUE(mouse->plugged());
    EXPECT_TRUE(dev->Ready);
    // The device is usable, but the copy from the first binding no longer counts as what the mouse
    // holds.
    EXPECT_FALSE(dev->DeviceStateKnown());
    // The address is the base of block 1. The profile has no edit there, so a write that trusted
    // the earlier copy would skip the block and leave these zeros in place.
    mouse->pokeMemory(0xC200, Bytes(10, 0x00));   // the mouse differs from what was read before
    const size_t mark = Mark();
    EXPECT_TRUE(dev->WriteProfileToDevice(true, false));
    EXPECT_EQ(Since(mark), FullWrite());
    ExpectMouseHolds(dev->Current());
    EXPECT_TRUE(dev->DeviceStateKnown());
}

// ---- Preview ----------------------------------------------------------------------------------

TEST_F(MouseProtocol, PreviewSendsTheCurrentSettingsAndClosingEndsIt) {
    // Selecting a profile sends one feature report of 36 bytes: the id, the first 33 settings
    // bytes, and two closing bytes that are 0x32 while previewing and 0x00 to end it.
    Start();
    dev->Current().settings.colour1 = Rgb{1, 2, 3};
    size_t mark = Mark();
    dev->SelectProfile(dev->CurrentProfile);
    auto features = FeaturesSince(mark);
    ASSERT_EQ(features.size(), 1u);
    ASSERT_EQ(features[0].size(), 36u);
    EXPECT_EQ(features[0][0], 0x20);
    const Bytes settings = SettingsBytes(dev->Current());
    // The last two of the 35 settings bytes are not sent; the two closing bytes take their place.
    EXPECT_EQ(Bytes(features[0].begin() + 1, features[0].begin() + 34), Bytes(settings.begin(), settings.begin() + 33));
    EXPECT_EQ(features[0][34], 0x32);
    EXPECT_EQ(features[0][35], 0x32);
    EXPECT_TRUE(mouse->previewing());
    // Offset 27 is the first component of colour1, which the edit set to 1.
    EXPECT_EQ(mouse->shownSettings()[27], 1);
    EXPECT_GE(pageRefreshes, 1);

    // Closing the window without exiting: the edit is dropped, the preview ends.
    mark = Mark();
    dev->OnWindowClosed(false);
    features = FeaturesSince(mark);
    ASSERT_FALSE(features.empty());
    EXPECT_EQ(features.back()[34], 0x00);
    EXPECT_EQ(features.back()[35], 0x00);
    EXPECT_FALSE(mouse->previewing());
    // The colour was never saved, so closing the window returns the profile to its earlier
    // contents.
    EXPECT_NE(dev->Current().settings.colour1, (Rgb{1, 2, 3}));
    EXPECT_EQ(rig->uiDisabledMost, 1);   // around the ending preview
    EXPECT_EQ(rig->uiDisabledDepth, 0);
}

// With true, closing still ends the preview on the mouse, but without disabling the interface
// around it; a peak of 0 shows the hook was not used.
TEST_F(MouseProtocol, EndingOnExitDoesNotTouchTheUserInterface) {
    Start();
    dev->SendPreview(false, false);
    ASSERT_TRUE(mouse->previewing());
    dev->OnWindowClosed(true);
    EXPECT_FALSE(mouse->previewing());
    EXPECT_EQ(rig->uiDisabledMost, 0);
}

TEST_F(MouseProtocol, PreviewTimerSendsThePreviewWhenItFires) {
    Start();
    const size_t mark = Mark();
    dev->RestartPreviewTimer();
    EXPECT_TRUE(dev->PreviewTimerActive());
    // Restarting the timer sends nothing by itself; the report goes out only when the timer fires.
    EXPECT_TRUE(FeaturesSince(mark).empty());
    ASSERT_TRUE(EmulatedRig::WaitFor([&] { return !FeaturesSince(mark).empty(); }));
    // The timer does not repeat, so one restart leads to one firing.
    EXPECT_FALSE(dev->PreviewTimerActive());
    EXPECT_TRUE(mouse->previewing());
}

TEST_F(MouseProtocol, WindowShownReloadsAsksForStatusAndSelectsTheActiveProfile) {
    Start();
    dev->CurrentProfile = 4;
    dev->Profile(dev->ActiveProfile).settings.effect = 0x44;   // not saved: dropped by the reload
    const size_t mark = Mark();
    dev->OnWindowShown(true);
    // Showing the window asks for the status alone; settings and table are not read from the mouse
    // again.
    EXPECT_EQ(Since(mark), (std::vector<Cmd>{{1, 0, 0}}));
    EXPECT_EQ(dev->CurrentProfile, dev->ActiveProfile);
    EXPECT_NE(dev->Current().settings.effect, 0x44);
    // Selecting the active profile sends its preview, and sends it once.
    EXPECT_EQ(FeaturesSince(mark).size(), 1u);
}

// An empty page, there only so that a slot in Pages is filled and the device takes the path for an
// existing backlight page.
class FakePage : public PageSkin {
public:
    void BringToFront() override {}
    void SetFont(const std::u16string&, int, bool) override {}
    void ResetPointer() override {}
};

TEST_F(MouseProtocol, PageHooksRunWhereThePagesComeIn) {
    Start();
    std::vector<std::string> calls;
    // Replaced after Start, so calls made during binding do not appear in the list.
    dev->Hooks.layoutPage = [&](int page) { calls.push_back("layout " + std::to_string(page)); };
    dev->Hooks.refreshPages = [&] { calls.push_back("refresh"); };
    // The performance page's DPI edits go into the profile before Apply writes.
    dev->Hooks.commitDpiFields = [&] {
        calls.push_back("commit");
        dev->Current().settings.stages[2].dpiCode = CodeOfDpi(4000);
    };
    size_t mark = Mark();
    dev->OnPageShown(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"layout 1", "refresh"}));
    EXPECT_EQ(FeaturesSince(mark).size(), 1u);   // the preview, between the two
    calls.clear();
    mark = Mark();
    dev->ApplySettings(true);
    EXPECT_EQ(calls, std::vector<std::string>{"commit"});
    // The settings are part of the write only because the commit ran first; with the opposite
    // order the stage 2 edit would miss it.
    EXPECT_EQ(Since(mark), Write(true, {}));
    // Stages lie five bytes apart from offset 6, so the DPI code of stage 2 is at 6 + 2 * 5 = 16.
    EXPECT_EQ(mouse->storedSettings()[16], CodeOfDpi(4000));
}

TEST_F(MouseProtocol, LightingSynchronisationPreviewsOnlyWithABacklightPage) {
    Start();
    LightSyncRecord effect = DefaultLightSync();
    effect.effect = 0;
    effect.colour = LightSyncColour{0, 0, 0xFF, 0};
    // The starting effect has to differ from 1, or the change made below would prove nothing.
    ASSERT_EQ(dev->Current().settings.effect, 3);
    size_t mark = Mark();
    // Effect 0 of the record becomes effect 1 in the profile. Without a page in slot 1 the profile
    // changes but no preview is sent.
    dev->ApplySyncEffect(&effect, false, false);
    EXPECT_EQ(dev->Current().settings.effect, 1);
    EXPECT_EQ(dev->Current().settings.colour1, (Rgb{0, 0, 0xFF}));
    EXPECT_TRUE(FeaturesSince(mark).empty());

    int backlightRefreshes = 0;
    dev->Hooks.refreshBacklight = [&] { ++backlightRefreshes; };
    dev->Pages[1] = std::make_unique<FakePage>();
    mark = Mark();
    // The profile already holds this effect, yet the refresh and the preview still happen: they
    // depend on the page and not on a difference.
    dev->ApplySyncEffect(&effect, false, false);
    EXPECT_EQ(backlightRefreshes, 1);
    ASSERT_EQ(FeaturesSince(mark).size(), 1u);
    EXPECT_EQ(mouse->shownSettings()[2], 1);
    EXPECT_EQ(mouse->shownSettings()[29], 0xFF);
    // Leaving the effect brings back the settings from before the first one.
    dev->ApplySyncEffect(nullptr, false, false);
    EXPECT_EQ(dev->Current().settings.effect, 3);
    EXPECT_EQ(dev->Current().settings.colour1, (Rgb{0xFF, 0, 0}));
}

// ---- Input reports ------------------------------------------------------------------------------

struct StatusCase {
    // A status report and what the profile must hold afterwards. Byte 1 is the interval, byte 2
    // the stage, and byte 17 the effect, which counts only when byte 16 is set.
    const char* name;
    Bytes report;
    uint8_t interval, stage, effect;
    bool timerRestarted;
};

class MouseStatus : public MouseProtocol, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(MouseStatus, UpdatesTheActiveProfileFieldByField) {
    Start();
    // The pages show another profile: the status is the active one's.
    dev->CurrentProfile = 3;
    MouseSettingsBlock& s = dev->Profile(0).settings;
    // Known starting values, so that a field the report must not change can be recognised by
    // keeping them: interval 1, stage 0, effect 3.
    s.reportInterval = 1;
    s.dpiStage = 0;
    s.effect = 3;
    s.stages[2].enabled = 0;
    const MouseSettingsBlock shownBefore = dev->Current().settings;
    // The status read on binding has already started this timer, so it must be stopped for the
    // later check to mean anything.
    dev->StopDpiDisplayTimer();
    const int lastAnswer = dev->LastAnswerCode;
    const StatusCase& c = GetParam();
    EXPECT_TRUE(Feed(c.report));
    EXPECT_EQ(dev->LastAnswerCode, lastAnswer);   // set by the dispatch, not by the handler
    EXPECT_EQ(s.reportInterval, c.interval);
    EXPECT_EQ(s.dpiStage, c.stage);
    EXPECT_EQ(s.effect, c.effect);
    EXPECT_EQ(dev->DeviceState().settings.reportInterval, c.interval);
    EXPECT_EQ(dev->DeviceState().settings.dpiStage, c.stage);
    EXPECT_EQ(dev->DpiDisplayTimerActive(), c.timerRestarted);
    if (c.stage == 2) {
        // Stage 2 was disabled above; a mouse that reports it as selected makes it enabled in the
        // profile.
        EXPECT_EQ(s.stages[2].enabled, 1);
    }
    // The profile on show, slot 3, must not pick up any of the active one's status.
    EXPECT_EQ(0, std::memcmp(&shownBefore, &dev->Current().settings, 35));
}

// Each field is judged by itself. An interval of 3 is dropped while stage 0 in the same report
// still restarts the timer; a stage of 3 is dropped and leaves the timer alone, while interval 4
// beside it is taken.
INSTANTIATE_TEST_SUITE_P(
    Fields, MouseStatus,
    ::testing::Values(StatusCase{"all", Input({{0, 1}, {1, 8}, {2, 1}, {16, 1}, {17, 4}}), 8, 1, 4, true},
                      StatusCase{"interval_3_kept", Input({{0, 1}, {1, 3}, {2, 0}}), 1, 0, 3, true},
                      StatusCase{"stage_2_enabled", Input({{0, 1}, {1, 2}, {2, 2}}), 2, 2, 3, true},
                      StatusCase{"stage_3_ignored", Input({{0, 1}, {1, 4}, {2, 3}}), 4, 0, 3, false},
                      StatusCase{"effect_without_flag", Input({{0, 1}, {1, 1}, {2, 0}, {16, 0}, {17, 2}}), 1, 0, 3,
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseProtocol, DpiButtonOnTheMouseReachesTheProfileAndTheDisplayTimer) {
    Start();
    // Stage 0 is selected below, so the test would pass without any report if the profile started
    // there.
    ASSERT_NE(dev->Profile(0).settings.dpiStage, 0);
    // The status read on binding restarted the timer too: start clean.
    dev->StopDpiDisplayTimer();
    dpiRefreshes = 0;
    mouse->setDpiStage(0);
    ASSERT_TRUE(EmulatedRig::WaitFor([&] { return dev->Profile(0).settings.dpiStage == 0; }));
    EXPECT_EQ(dev->DeviceState().settings.dpiStage, 0);
    // The report only starts the timer; the display hook runs when the timer fires.
    ASSERT_TRUE(EmulatedRig::WaitFor([&] { return dpiRefreshes > 0; }));
    EXPECT_FALSE(dev->DpiDisplayTimerActive());
}

// An address window for a memory answer and the copy, if any, that should take its data.
struct MemoryCase {
    const char* name;
    uint16_t address;
    uint8_t count;
    bool settings;  // lands in the settings copy
    bool table;     // lands in the table copy
};

class MouseMemoryAnswers : public MouseProtocol, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(MouseMemoryAnswers, LandOnlyWhollyInsideACopy) {
    Start();
    const MemoryCase& c = GetParam();
    // A copy and not a reference, because the device changes its state in place when the answer is
    // fed in.
    const MouseDeviceState before = dev->DeviceState();
    // The address is sent low byte first, followed by the count. Data starts at byte 4, which
    // leaves 63 - 4 = 59 bytes and explains the piece size used throughout.
    Bytes d = Input({{0, 3}, {1, uint8_t(c.address)}, {2, uint8_t(c.address >> 8)}, {3, c.count}});
    for (size_t i = 4; i < d.size(); ++i) d[i] = 0xA5;
    // An answer that fits neither copy is still accepted as a report; its data is just not stored.
    EXPECT_TRUE(Feed(d));
    const MouseDeviceState& after = dev->DeviceState();
    const bool settingsChanged = std::memcmp(&before.settings, &after.settings, 35) != 0;
    const bool tableChanged = std::memcmp(before.buttons.data(), after.buttons.data(), 4096) != 0;
    EXPECT_EQ(settingsChanged, c.settings);
    EXPECT_EQ(tableChanged, c.table);
    if (c.settings) {
        EXPECT_EQ(BytesOf(after.settings)[c.address - 0xBE00], 0xA5);
    }
    if (c.table) {
        EXPECT_EQ(BytesOf(after.buttons[0])[c.address - 0xC000], 0xA5);
    }
}

// The settings end before 0xBE23 and the table before 0xD000. Three bytes from 0xBE20 just fit and
// four do not. For the clamped case, 0xCFC5 + 59 is exactly 0xD000, so the answer fits only once
// 200 has been cut to 59.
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

// The same data is accepted with id 4 and 63 bytes, and refused with another id or one byte less.
TEST_F(MouseProtocol, OtherReportsAreAcceptedOnlyWithTheRightIdAndSize) {
    Start();
    const Bytes d = Input({{0, 0x82}});
    EXPECT_TRUE(dev->HandleInputReport(4, d.data(), 63));
    EXPECT_FALSE(dev->HandleInputReport(9, d.data(), 63));
    EXPECT_FALSE(dev->HandleInputReport(4, d.data(), 62));
}

TEST_F(MouseProtocol, ButtonEventGoesToTheRunActionRequest) {
    Start();
    mouse->sendButtonEvent(0x85);
    ASSERT_TRUE(EmulatedRig::WaitFor([&] { return !rig->runActions.empty(); }));
    EXPECT_EQ(rig->runActions, Bytes{0x85});

    // A button assigned "launch a program" asks through the same request.
    ActionDescriptor launch = BuiltinDescriptor(ActionId::AssignLaunch);
    // Adding the button number to the first item makes the event name the button: button 2 reports
    // 0x82.
    launch.setItem(0, uint16_t(launch.item(0) + 2));
    dev->Current().action(2).descriptor = launch;
    // The click is made on the emulated mouse, so the assignment has to be in its table first.
    ASSERT_TRUE(dev->WriteProfileToDevice(true, false));
    mouse->clickButton(2);
    ASSERT_TRUE(EmulatedRig::WaitFor([&] { return rig->runActions.size() == 2; }));
    EXPECT_EQ(rig->runActions[1], 0x82);
}

// A wait for a memory answer must go on when a status arrives first, yet that status still has to
// be handled.
TEST_F(MouseProtocol, UnsolicitedStatusDuringAWaitDoesNotEndIt) {
    Start();
    // The DPI button is pressed on the mouse just as the host asks for memory:
    // its status report arrives while the read waits for its answer.
    mouse->setDpiStage(0);
    const size_t mark = Mark();
    EXPECT_TRUE(dev->ReadMemory(0xBE00, 35));
    EXPECT_EQ(Since(mark), (std::vector<Cmd>{{3, 0xBE00, 35}}));
    // The last answer is the memory data (3), so the status (1) was taken in earlier, during the
    // wait.
    EXPECT_EQ(dev->LastAnswerCode, 3);
    EXPECT_EQ(dev->Profile(0).settings.dpiStage, 0);
}

// The reverse order of the test before: the status overwrites LastAnswerCode right after the
// awaited answer, so the wait must notice its answer at arrival and not by looking at the latest
// code afterwards.
TEST_F(MouseProtocol, StatusRightBehindTheAnswerDoesNotHideIt) {
    Start();
    // The answer is held back on the bus; the DPI button pressed meanwhile
    // sends a status that reaches the host right behind it, in one go.
    const int produced = mouse->vendor()->counters().inputsSent;
    mouse->vendor()->delayInput(1, 300000);
    bool pressed = false;
    QTimer poll;
    // An interval of 0 fires on each pass of the event loop. ReadMemory runs that loop while
    // waiting, which is what lets the button be pressed in the middle of the read.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (mouse->vendor()->counters().inputsSent > produced) {
            poll.stop();
            pressed = true;
            mouse->setDpiStage(0);
        }
    });
    poll.start();
    EXPECT_TRUE(dev->ReadMemory(0xBE00, 35));
    EXPECT_TRUE(pressed);
    // Both arrived: the answer ended the wait, the status came last.
    rig->Settle();
    EXPECT_EQ(dev->LastAnswerCode, 1);
    EXPECT_EQ(dev->Profile(0).settings.dpiStage, 0);
}

// ---- Unplugging at every report ----------------------------------------------------------------
//
// The sweeps run the mouse object without its 2 ms gap between transfers:
// they check what an unplug at each report leaves behind, not the pacing
// (Transport tests do), and with the gap every case would wait seconds.

// Checks after an interrupted operation and the next plug-in.
void ExpectRecoveredAfterReplug(EmulatedRig& rig, TClassDeviceR17& dev, vx::emu::EmulatedMouse& mouse, int n) {
    // Adds the report number to each failure message, since one test case runs through many of
    // them.
    SCOPED_TRACE("unplugged after report " + std::to_string(n));
    // Checked before plugging in again, because the next binding could save the files and hide a
    // damaged one.
    ExpectProfileFilesValid(rig);
    EXPECT_FALSE(dev.IsConnected());
    EXPECT_FALSE(dev.Ready);
    // Without this a fault still set could strike the recovery binding as well.
    mouse.vendor()->clearFaults();
    rig.Plug(&mouse);
    ASSERT_TRUE(dev.IsConnected());
    EXPECT_TRUE(dev.Ready);
    EXPECT_TRUE(dev.DeviceStateKnown());
    const MouseProfile& p = dev.Profile(dev.ActiveProfile);
    EXPECT_EQ(mouse.storedSettings(), SettingsBytes(p));
    EXPECT_EQ(mouse.buttonTable(), TableBytes(p));
    for (int j = 0; j < 8; ++j) EXPECT_EQ(p.action(j).descriptor, p.buttonTable[j].layerA);
    ExpectProfileFilesValid(rig);
}

class MouseUnplugDuringWrite : public MouseProtocol, public ::testing::WithParamInterface<int> {};

// Each case covers 20 consecutive report numbers on one rig, replugging after each, so every round
// starts from a recovered device.
TEST_P(MouseUnplugDuringWrite, EveryReportIndex) {
    // A full write is 83 commands and 83 answers: reports 1..166.
    Start(RigOptions{.hostIdleGapMicros = 0});
    const int first = GetParam();
    const int last = first + 19;
    for (int n = first; n <= last; ++n) {
        // Odd and even rounds assign different actions, so consecutive rounds do not carry the
        // same table contents.
        for (int j = 0; j < 8; ++j)
            dev->Current().action(j + 8).descriptor = BuiltinDescriptor(n % 2 ? ActionId::Mute : ActionId::VolDec);
        mouse->vendor()->unplugAfterReports(n);
        // Forced, so the number of reports stays at 166 whatever the mouse holds already.
        const bool ok = dev->WriteProfileToDevice(true, true);
        if (mouse->plugged()) {
            // The write was over before report n.
            mouse->vendor()->clearFaults();
            EXPECT_GT(n, 166);
            EXPECT_TRUE(ok);
            break;
        }
        // At report 166 the last answer and the unplugging coincide, so either result is allowed
        // there.
        if (n < 166) {
            EXPECT_FALSE(ok) << n;
        }
        // The write can return before the device has noticed the unplugging.
        rig->WaitFor([&] { return !dev->IsConnected(); });
        ExpectRecoveredAfterReplug(*rig, *dev, *mouse, n);
        // The fatal assertion in the helper ends only the helper, so the loop has to stop here
        // itself.
        if (HasFatalFailure()) return;
    }
}

// The end is exclusive: the cases start at 1, 21 and so on up to 161, and the last runs on past
// report 166 to the round where the write completes.
INSTANTIATE_TEST_SUITE_P(Reports, MouseUnplugDuringWrite, ::testing::Range(1, 168, 20));

class MouseUnplugDuringBinding : public MouseProtocol, public ::testing::WithParamInterface<int> {};

// Both memory kinds used here call for a rewrite, so the sweep also interrupts the writing that
// follows the read.
TEST_P(MouseUnplugDuringBinding, EveryReportIndex) {
    // The read on binding is 72 commands and 72 answers (reports 1..144),
    // then the host stamp.
    Start(RigOptions{.mouseMemory = MemoryKind::BadChecksum, .hostIdleGapMicros = 0});
    const int first = GetParam();
    const int last = first + 24;
    for (int n = first; n <= last; ++n) {
        rig->Unplug(mouse);
        // Recovery in the round before left the memory intact, so it has to be spoiled again or
        // binding would have nothing to write.
        mouse->resetMemory(n % 2 ? MemoryKind::BadChecksum : MemoryKind::UnknownDescriptors);
        mouse->vendor()->unplugAfterReports(n);
        rig->Plug(mouse);
        // Ends either way: the mouse drops off at report n, or binding completes first.
        rig->WaitFor([&] { return !mouse->plugged() || dev->Ready; });
        if (mouse->plugged()) {
            // Binding, rewrite and stamp were over before report n.
            mouse->vendor()->clearFaults();
            // Only a lower bound, as the rewrite adds to it: settings and block 3 take 13
            // commands, or 26 more reports, and block 5 alone takes 12 commands, or 24.
            EXPECT_GT(n, 144);
            break;
        }
        rig->WaitFor([&] { return !dev->IsConnected(); });
        ExpectRecoveredAfterReplug(*rig, *dev, *mouse, n);
        if (HasFatalFailure()) return;
    }
}

// Cases start at 1, 26 and so on up to 176, each covering 25 numbers, so together they run through
// reports 1 to 200.
INSTANTIATE_TEST_SUITE_P(Reports, MouseUnplugDuringBinding, ::testing::Range(1, 200, 25));

}  // namespace
