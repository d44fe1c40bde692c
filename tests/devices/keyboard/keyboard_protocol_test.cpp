// The D55 keyboard object against the emulated keyboard (instant timing):
// binding with adopt or rewrite, writes of the changed parts, status reports
// during and outside a write, the preview bracket, factory restore, the
// re-read request, the layout and live colours, unplug sweeps.
#include "devices/ini.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/sum.h"
#include "emulator/keyboard/emulated_keyboard.h"
#include "platform/wait.h"
#include "tests/support/emulated_rig.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace vx::devices;
using vx::emu::EmulatedKeyboard;
using vx::emu::KeyboardLayout;
using vx::emu::MemoryKind;
using vx::emu::TimingModel;
using vx::emu::Transfer;
using vx::test::EmulatedRig;
using vx::test::RigOptions;

namespace {

using Bytes = std::vector<uint8_t>;

struct BoardOptions {
    MemoryKind memory = MemoryKind::Default;
    bool uk = false;
    // Unset leaves the emulated keyboard's own version in place.
    std::optional<uint16_t> version;
    int hostIdleGapMicros = Device::kIdleGapMicros;  // see RigOptions
};
BoardOptions withMemory(MemoryKind memory, bool uk = false) {
    BoardOptions o;
    o.memory = memory;
    o.uk = uk;
    return o;
}
BoardOptions withVersion(uint16_t version) {
    BoardOptions o;
    o.version = version;
    return o;
}
// The keyboard object without its 2 ms gap between transfers, for the unplug
// sweeps: they check what an unplug at each report leaves behind, not the
// pacing, and with the gap they would wait tens of seconds.
BoardOptions withoutTransferGap() {
    BoardOptions o;
    o.hostIdleGapMicros = 0;
    return o;
}

// The keyboard object bound to an emulated keyboard, with every hook a test
// needs recorded.
struct Board {
    // Owns the emulated side and the device object; emu and kb are plain pointers into it and end
    // with it. The hooks set in the constructor capture this Board's address, so a Board must stay
    // where it was built and not be moved.
    std::unique_ptr<EmulatedRig> rig;
    EmulatedKeyboard* emu = nullptr;
    KeyboardD55* kb = nullptr;
    std::vector<ConnectionChange> bindResults;
    int refreshes = 0;
    int paints = 0;
    int lastBrightness = -1;
    std::vector<bool> pictures;

    // The order matters. The emulated keyboard is attached first, then the device object is
    // created and its hooks are set, and linkDevices comes last. Binding already calls hooks and
    // exchanges reports, so a hook set after it would miss the first picture and the first
    // refreshes.
    explicit Board(const BoardOptions& o = {}) {
        RigOptions r;
        r.mouse = false;
        r.keyboard = !o.uk;
        r.keyboardMemory = o.memory;
        r.keyboardVersion = o.version;
        r.hostIdleGapMicros = o.hostIdleGapMicros;
        rig = std::make_unique<EmulatedRig>(r);
        if (o.uk) {
            // RigOptions has just an on/off switch for its keyboard here, so the UK one is built
            // by hand, with the instant timing and the version set before it is attached.
            auto k = std::make_unique<EmulatedKeyboard>(o.memory, KeyboardLayout::Uk);
            k->setTiming(TimingModel::instant());
            if (o.version) k->setVersion(*o.version);
            emu = static_cast<EmulatedKeyboard*>(rig->session().addDevice(std::move(k), true));
            // The rig already exists at this point, so the controller has to look again to find
            // the keyboard just added.
            rig->controller().rescan();
        } else {
            emu = rig->keyboard();
        }
        kb = rig->addDevice<KeyboardD55>();
        kb->hooks.setUserInterfaceEnabled = rig->userInterfaceHook();
        kb->hooks.adoptMacro = rig->adoptMacroHook();
        kb->hooks.desktop = &rig->desktop();
        kb->hooks.refreshPages = [this] { ++refreshes; };
        kb->hooks.showKeyboardPicture = [this](bool uk) { pictures.push_back(uk); };
        kb->hooks.paintKeyboard = [this](const KeyboardLiveColours&, int brightness) {
            ++paints;
            lastBrightness = brightness;
        };
        bindResults = rig->linkDevices();
    }

    vx::emu::KeyboardVendorInterface& vendor() { return *emu->vendor(); }
    // Gives the index the next transfer will have. Take it just before an action and pass it to
    // commands, codes or transfers to see what that action sent, without the traffic of the
    // binding.
    size_t mark() { return vendor().received().size(); }
    std::vector<EmulatedRig::Command> commands(size_t from) { return EmulatedRig::commands(vendor(), 9, from); }
    std::vector<uint8_t> codes(size_t from) {
        std::vector<uint8_t> out;
        for (const auto& c : commands(from)) out.push_back(c.code);
        return out;
    }
    // Every transfer from `from` on, one short line each: "cmd 05@0000/59",
    // "set 33", "get 22".
    std::vector<std::string> transfers(size_t from) {
        std::vector<std::string> out;
        const auto& list = vendor().received();
        for (size_t i = from; i < list.size(); ++i) {
            const Transfer& t = list[i];
            char buf[32];
            // In an output report byte 1 is the command code, bytes 2 and 3 the address with the
            // low byte first, and byte 4 the length. Code 05 with 3B 00 and length 59 gives "cmd
            // 05@003B/59". Feature transfers are told apart by byte 0 alone.
            if (t.kind == Transfer::Kind::Output) {
                std::snprintf(buf, sizeof buf, "cmd %02X@%04X/%d", t.bytes[1], t.bytes[2] | (t.bytes[3] << 8),
                              t.bytes[4]);
            } else {
                std::snprintf(buf, sizeof buf, "%s %d", t.kind == Transfer::Kind::SetFeature ? "set" : "get",
                              t.bytes[0]);
            }
            out.push_back(buf);
        }
        return out;
    }
    // The active profile is the one the keyboard should hold; kb->current() is the one being
    // edited. Selecting a profile separates the two until it is applied, so device contents are
    // compared with this one.
    const KeyboardProfile& active() { return kb->profile(kb->activeProfile); }
};

// The settings as the keyboard stores them: 187 bytes of data and a 2-byte checksum.
Bytes profileSettings(const KeyboardProfile& p) { return Bytes(bytesOf(p.settings), bytesOf(p.settings) + 189); }
Bytes profileColours(const KeyboardProfile& p) {
    // Takes the four tables as one run of bytes: 4 x 378 = 1512, then the 2-byte checksum. This
    // relies on the tables and their checksum lying next to each other in KeyboardProfile, in the
    // device's order.
    const uint8_t* b = bytesOf(p) + offsetof(KeyboardProfile, customTables);
    return Bytes(b, b + 1514);
}
Bytes profileKeys(const KeyboardProfile& p) {
    // Four blocks of 256 bytes in a row, each a 254-byte descriptor with its 2-byte checksum.
    const uint8_t* b = bytesOf(p.keyBlocks[0]);
    return Bytes(b, b + 1024);
}

// Expects the checksum right behind the summed bytes, low byte first. For key block 2 the sum
// covers bytes 512 to 765 and is compared with bytes 766 and 767, so b must hold at least at + len
// + 2 bytes.
bool sealed(const Bytes& b, size_t at, size_t len) {
    return sum16(kDeviceBlockSeed, b.data() + at, len) == getLe16(b.data() + at + len);
}

// What the keyboard stores is sealed and is the active profile's device image.
void expectKeyboardHoldsActiveProfile(Board& b) {
    const KeyboardProfile& p = b.active();
    Bytes s = b.emu->storedSettings(), c = b.emu->storedColourTables(), k = b.emu->keyBlocks();
    EXPECT_EQ(s, profileSettings(p));
    EXPECT_EQ(c, profileColours(p));
    EXPECT_EQ(k, profileKeys(p));
    // The comparisons above would also pass if both sides held the same wrong checksum, so the
    // sums are worked out afresh here.
    EXPECT_TRUE(sealed(s, 0, 187));
    EXPECT_TRUE(sealed(c, 0, 1512));
    for (size_t j = 0; j < 4; ++j) EXPECT_TRUE(sealed(k, 256 * j, 254)) << "key block " << j;
}

// File names count from 1 and profiles from 0, so Default2.D55 belongs to profile(1). A file is
// 13447 bytes of data and a 2-byte checksum, summed with a seed constant other than the one for
// device blocks. A failed ASSERT leaves this helper but not the calling test.
void expectProfileFilesValid(Board& b) {
    for (int slot = 1; slot <= 5; ++slot) {
        QFile f(QString::fromStdString(b.rig->configFile("Default" + std::to_string(slot) + ".D55")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << slot;
        QByteArray data = f.readAll();
        ASSERT_EQ(data.size(), 13449) << slot;
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
        EXPECT_EQ(sum16(kKeyboardFileSeed, bytes, 13447), getLe16(bytes + 13447)) << slot;
    }
}

std::vector<uint16_t> params(const std::vector<EmulatedRig::Command>& cmds, uint8_t code) {
    std::vector<uint16_t> out;
    for (const auto& c : cmds)
        if (c.code == code) out.push_back(c.param);
    return out;
}

// Parameters of the pieces of a transfer of `count` bytes at `address`.
std::vector<uint16_t> pieces(uint16_t address, int count) {
    // A transfer carries at most 59 bytes, so 189 bytes at 0 become pieces at 0x0000, 0x003B,
    // 0x0076 and 0x00B1, the last with 189 - 177 = 12 bytes.
    std::vector<uint16_t> out;
    for (int at = 0; at < count; at += 59) out.push_back(uint16_t(address + at));
    return out;
}

// Pieces of the key blocks written, block by block.
std::vector<uint16_t> keyBlockPieces(std::initializer_list<int> blocks) {
    std::vector<uint16_t> out;
    // The split starts afresh at each block: block 2 begins at 0x0B00 and takes five pieces, four
    // of 59 bytes and one of 20. The read on binding differs, as it runs through all 1024 bytes as
    // one transfer, and its pieces cross block borders.
    for (int k : blocks)
        for (uint16_t p : pieces(uint16_t(0x0900 + 256 * k), 256)) out.push_back(p);
    return out;
}

bool contains(const std::vector<uint8_t>& v, uint8_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// ---- Binding ------------------------------------------------------------------------------

TEST(Binding, ReadsAndAdoptsOrRewrites) {
    struct Case {
        const char* name;
        MemoryKind memory;
        bool rewrite;
        std::vector<uint16_t> settingsWrites;
        std::vector<uint16_t> colourWrites;
        std::vector<uint16_t> keyWrites;
    };
    // The address lists show that a rewrite sends just the parts that differ from the profile.
    // With bad checksums these are the settings and key block 2, while the colours stay as they
    // are. An unknown descriptor is replaced in the profile, which leaves key block 1 different. A
    // recorded macro is taken over as it is, so nothing has to be written.
    const Case cases[] = {
        {"factory memory", MemoryKind::Default, false, {}, {}, {}},
        {"bad checksums", MemoryKind::BadChecksum, true, pieces(0x0000, 189), {}, keyBlockPieces({2})},
        {"a descriptor of no menu entry", MemoryKind::UnknownDescriptors, true, {}, {}, keyBlockPieces({1})},
        {"a recorded macro", MemoryKind::WithMacro, false, {}, {}, {}},
        {"erased memory", MemoryKind::Blank, true, pieces(0x0000, 189), pieces(0x0100, 1514),
         keyBlockPieces({0, 1, 2, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b(withMemory(c.memory));
        ASSERT_EQ(b.bindResults, std::vector<ConnectionChange>{ConnectionChange::Appeared});
        EXPECT_TRUE(b.kb->ready);
        auto cmds = b.commands(0);
        auto codes = b.codes(0);
        // Status, end of any preview, then the read (status again, the key blocks).
        ASSERT_GE(codes.size(), 3u);
        EXPECT_EQ(Bytes(codes.begin(), codes.begin() + 3), (Bytes{0x01, 0x23, 0x01}));
        EXPECT_EQ(params(cmds, 0x03), pieces(0x0900, 1024));
        // 0x02 opens a write and 0x07 closes it, so memory that is adopted shows neither of them.
        EXPECT_EQ(contains(codes, 0x02), c.rewrite);
        EXPECT_EQ(contains(codes, 0x07), c.rewrite);
        std::vector<uint16_t> settingsWrites, colourWrites;
        // Settings and colour tables share command 0x05 and differ by address: the settings end at
        // 0x00BC and the tables start at 0x0100.
        for (uint16_t p : params(cmds, 0x05)) (p < 0x100 ? settingsWrites : colourWrites).push_back(p);
        EXPECT_EQ(settingsWrites, c.settingsWrites);
        EXPECT_EQ(colourWrites, c.colourWrites);
        EXPECT_EQ(params(cmds, 0x04), c.keyWrites);
        expectKeyboardHoldsActiveProfile(b);
        expectProfileFilesValid(b);
        EXPECT_TRUE(b.kb->deviceStateKnown());
        // Binding may disable the user interface while it works. The depth must be back at 0, and
        // no enable may have come without its disable.
        EXPECT_EQ(b.rig->uiDisabledDepth, 0);
        EXPECT_EQ(b.rig->uiUnbalanced, 0);
    }
}

TEST(Binding, ErasedMemoryDoesNotLeakIntoTheProfile) {
    // The status the keyboard answers while it is read describes its erased
    // memory; the profile written back must be the stored one.
    Board b(withMemory(MemoryKind::Blank));
    // No step of this test edits a profile, so the stored one must equal the defaults built for
    // the same slot. The 189 bytes compared include the checksum, so it has to match too.
    KeyboardProfile defaults;
    buildDefaultKeyboardProfile(defaults, b.kb->activeProfile);
    EXPECT_EQ(profileSettings(b.active()), profileSettings(defaults));
    EXPECT_EQ(b.emu->storedSettings(), profileSettings(defaults));
}

TEST(Binding, UnknownDescriptorBecomesDisabledKey) {
    Board b(withMemory(MemoryKind::UnknownDescriptors));
    const ActionDescriptor disabled = builtinDescriptor(ActionId::KeyDisabled);
    EXPECT_EQ(b.active().actions[1].descriptor, disabled);
    Bytes block = b.emu->keyBlock(1);
    // Compares the 254 bytes of the descriptor and leaves out the checksum behind it, which
    // expectKeyboardHoldsActiveProfile covers in the table test above.
    EXPECT_EQ(0, std::memcmp(block.data(), bytesOf(disabled), 254));
}

TEST(Binding, MacroIsAdoptedIntoTheLibrary) {
    Board b(withMemory(MemoryKind::WithMacro));
    ASSERT_EQ(b.rig->macros().count(), 1);
    const ActionRecord& key = b.active().actions[3];
    EXPECT_EQ(key.descriptor.kind(), kActionMacro);
    // The key refers to its macro by name, so an adopted macro needs a name, and the library must
    // list it under the same one. The descriptor then has to be identical in the profile, the
    // library and the keyboard's key block.
    EXPECT_FALSE(key.name.empty());
    EXPECT_EQ(key.name.str(), b.rig->macros().nameOf(0));
    EXPECT_EQ(b.rig->macros().slot(0).descriptor, key.descriptor);
    Bytes block = b.emu->keyBlock(3);
    EXPECT_EQ(0, std::memcmp(block.data(), bytesOf(key.descriptor), 254));
}

TEST(Binding, UkAndStandardLayouts) {
    for (bool uk : {false, true}) {
        SCOPED_TRACE(uk ? "UK" : "standard");
        Board b(withMemory(MemoryKind::Default, uk));
        const KeyboardLayoutInfo& l = b.kb->layout();
        ASSERT_TRUE(l.valid);
        EXPECT_EQ(l.ukLayout(), uk);
        // The picture is chosen once during binding, from the layout the keyboard reported.
        EXPECT_EQ(b.pictures, std::vector<bool>{uk});
        EXPECT_EQ(l.rows(), vx::emu::kKbRows);
        EXPECT_EQ(l.columns(), vx::emu::kKbCols);
        for (int p = 0; p < d55::kKeyPositions; ++p) {
            // An absent key is an empty optional on the device side and -1 in the emulator;
            // value_or brings the two to one form, so absent keys are compared as well.
            auto code = keyMatrixCode(l, p);
            EXPECT_EQ(code.value_or(-1), b.emu->matrixCode(p)) << "position " << p;
        }
        // The ISO keys exist only on the UK keyboard, the ANSI backslash only
        // on the other.
        EXPECT_EQ(keyMatrixCode(l, 105).has_value(), uk);
        EXPECT_EQ(keyMatrixCode(l, 110).has_value(), uk);
        EXPECT_EQ(keyMatrixCode(l, 50).has_value(), !uk);

        // Every key a colour of its own: slot 1 (the custom effect) with a
        // table whose colours differ per matrix cell.
        KeyboardProfile& cur = b.kb->current();
        cur.settings.currentSlot = 1;
        ASSERT_EQ(cur.settings.slotType[1], kKeyboardTypeCustom);
        CustomColourTable& t = cur.customTables[1];
        // The three formulas give each cell its own colour and keep the planes apart: cell 10 gets
        // 10, 21 and 245. Reading a wrong cell or swapping two planes therefore shows as a wrong
        // colour.
        for (int i = 0; i < 126; ++i) {
            t.red[i] = uint8_t(i);
            t.green[i] = uint8_t(2 * i + 1);
            t.blue[i] = uint8_t(255 - i);
        }
        // The first argument picks what is previewed: 0 sends the settings, and 1 upwards sends
        // custom table n - 1. Both are needed here, as the keyboard must know the slot as well as
        // the new colours of customTables[1].
        b.kb->sendPreview(0, PreviewStep::Show);
        b.kb->sendPreview(2, PreviewStep::Show);
        // The clock is set to the same 1000 that keyColour is asked for below, so both sides
        // describe one moment of the lighting.
        b.emu->setLightingClock(1000);
        b.emu->keys()->setLockLeds(0x01 | 0x04);  // Num Lock, Scroll Lock
        const int paintsBefore = b.paints;
        ASSERT_TRUE(b.kb->mirrorLeds());
        EXPECT_EQ(b.paints, paintsBefore + 1);
        EXPECT_EQ(b.lastBrightness, cur.settings.brightness);
        const KeyboardLiveColours& live = b.kb->liveColours();
        int lit = 0;
        for (int p = 0; p < d55::kKeyPositions; ++p) {
            if (b.emu->matrixCode(p) < 0) {
                EXPECT_FALSE(live.keys[size_t(p)].has_value()) << p;
                continue;
            }
            auto c = b.emu->keyColour(p, 1000);
            ASSERT_TRUE(live.keys[size_t(p)].has_value()) << p;
            EXPECT_EQ(*live.keys[size_t(p)], (Rgb{c[0], c[1], c[2]})) << "position " << p;
            ++lit;
        }
        // Guards against a loop that passes because nearly all positions counted as absent.
        EXPECT_GT(lit, 100);
        EXPECT_EQ(live.stateLeds, (std::array<bool, 4>{true, false, true, false}));
    }
}

TEST(Binding, UnsupportedFirmwareIsLeftAlone) {
    Board b(withVersion(0x0300));
    ASSERT_EQ(b.bindResults, std::vector<ConnectionChange>{ConnectionChange::Appeared});
    // An unsupported version still counts as bound and ready. What sets it apart is that no
    // command goes out, not even a status request, so the layout stays unknown.
    EXPECT_FALSE(b.kb->firmwareSupported);
    EXPECT_TRUE(b.kb->ready);
    EXPECT_TRUE(b.commands(0).empty());
    EXPECT_FALSE(b.kb->layout().valid);
    // Reports are taken and ignored.
    const uint8_t brightness = b.kb->current().settings.brightness;
    const int handled = b.rig->reportsHandled();
    // Picks a brightness other than the current one, or an unchanged value below would prove
    // nothing.
    b.emu->changeSetting(2, uint8_t(brightness == 1 ? 2 : 1));
    // Waits until the report has been handled. Without this the brightness check could pass just
    // because the report had not arrived yet.
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return b.rig->reportsHandled() > handled; }));
    EXPECT_EQ(b.kb->current().settings.brightness, brightness);
    EXPECT_EQ(b.kb->lastAnswerCode, 0x01);
    // Apply saves the files and sends nothing.
    b.kb->current().settings.brightness = 2;
    // The result tells whether the keyboard was written, so it is false here although the files
    // are saved.
    EXPECT_FALSE(b.kb->writeCurrentProfile(false));
    EXPECT_TRUE(b.commands(0).empty());
    expectProfileFilesValid(b);
}

// ---- Writing ----------------------------------------------------------------------------------

TEST(Write, OnlyChangedPartsThenNothing) {
    Board b;
    b.rig->desktop().clearCalls();
    KeyboardProfile& cur = b.kb->current();
    // One change the keyboard stores and one it does not. The key goes into key block 2; the
    // repeat delay is no part of the three images sent, so no settings write is expected for it.
    cur.actions[2].descriptor = builtinDescriptor(ActionId::Mute);
    cur.repeatDelay.set(3);

    size_t m = b.mark();
    b.kb->applySettings(true);
    std::vector<EmulatedRig::Command> expected = {{0x01, 0, 0}, {0x02, 0, 0}};
    // Block 2 ends at 0x0C00, which gives the length of its last piece: 0x0C00 - 0x0BEC = 20. The
    // other pieces are cut to 59 by the minimum.
    for (uint16_t p : keyBlockPieces({2})) expected.push_back({0x04, p, uint8_t(std::min(59, 0x0C00 - p))});
    expected.push_back({0x07, 0, 0});
    expected.push_back({0x01, 0, 0});
    EXPECT_EQ(b.commands(m), expected);
    expectKeyboardHoldsActiveProfile(b);
    EXPECT_TRUE(b.kb->lastWriteSucceeded());
    // The repeat delay went to the desktop as the user's setting.
    auto sets = b.rig->desktop().sets();
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back().op, vx::platform::RecordingDesktopSettings::Op::SetKeyboardRepeatDelay);
    EXPECT_EQ(sets.back().value, 3);
    EXPECT_TRUE(sets.back().persist);
    EXPECT_EQ(b.rig->uiDisabledDepth, 0);
    // The depth of 0 alone would also hold if the interface had not been disabled at all; the
    // highest depth shows that it was, while the write ran.
    EXPECT_GE(b.rig->uiDisabledMost, 1);

    m = b.mark();
    b.kb->applySettings(true);
    // With nothing changed the write is still opened and closed, with a status before and after,
    // but no 0x04 or 0x05 lies in between.
    EXPECT_EQ(b.codes(m), (Bytes{0x01, 0x02, 0x07, 0x01}));

    // Another profile applied becomes the active one, in the ini file too.
    b.kb->suppressPreview = true;
    // Selecting moves just the current profile. The active one follows on apply, and so does the
    // number in the ini file. The preview is held back so that the keyboard sees nothing of the
    // selection.
    b.kb->selectProfile(3);
    b.kb->applySettings(true);
    EXPECT_EQ(b.kb->activeProfile, 3);
    EXPECT_EQ(b.kb->appliedProfile, 3);
    EXPECT_EQ(readIniInt(b.rig->configFile("config_D55.ini"), "Setting", "ActiveProfile", -1, false), 3);
    expectKeyboardHoldsActiveProfile(b);
    expectProfileFilesValid(b);
}

TEST(Write, StatusThatDiffersDuringAWriteWritesTheSettingsAgain) {
    struct Case {
        const char* name;
        bool differs;
    };
    for (const Case& c : {Case{"differs", true}, Case{"the same", false}}) {
        SCOPED_TRACE(c.name);
        Board b;
        KeyboardProfile& cur = b.kb->current();
        cur.settings.brightness = 2;
        cur.actions[0].descriptor = builtinDescriptor(ActionId::Mute);
        // Someone presses a brightness key on the keyboard while the first
        // key block is written.
        bool pressed = false;
        // Declared after b and pressed, so it is destroyed before them. That ends the connection
        // before the variables its lambda refers to are gone.
        QObject context;
        QObject::connect(&b.rig->controller(), &vx::hid::HidController::deviceData, &context,
                         [&](vx::hid::HidDevice*, quint8, const QByteArray& r) {
                             // The first report with code 0x04 is the answer to the first key
                             // block piece, so the change falls into the middle of the write. The
                             // flag keeps it to one change, although more such answers follow.
                             if (!pressed && r.size() > 1 && uint8_t(r[1]) == 0x04) {
                                 pressed = true;
                                 b.emu->changeSetting(2, c.differs ? 1 : 2);
                             }
                         });
        size_t m = b.mark();
        b.kb->applySettings(true);
        ASSERT_TRUE(pressed);
        auto cmds = b.commands(m);
        size_t lastKey = 0, end = 0;
        // Finds the last key block piece and the end of the write. The key blocks are the last
        // planned data, so whatever lies between these two was added because of the status that
        // came in.
        for (size_t i = 0; i < cmds.size(); ++i) {
            if (cmds[i].code == 0x04) lastKey = i;
            if (cmds[i].code == 0x07) end = i;
        }
        ASSERT_GT(end, lastKey);
        std::vector<uint16_t> between;
        for (size_t i = lastKey + 1; i < end; ++i) {
            EXPECT_EQ(cmds[i].code, 0x05);
            between.push_back(cmds[i].param);
        }
        // A brightness of 1 differs from the 2 being applied, so the four settings pieces at
        // 0x0000, 0x003B, 0x0076 and 0x00B1 go out once more before 0x07. A reported 2 agrees with
        // the profile and adds nothing.
        EXPECT_EQ(between, c.differs ? pieces(0x0000, 189) : std::vector<uint16_t>{});
        // The profile wins: the keyboard ends up with what was applied.
        EXPECT_EQ(b.kb->current().settings.brightness, 2);
        EXPECT_EQ(b.emu->storedSettings()[2], 2);
        expectKeyboardHoldsActiveProfile(b);
    }
}

TEST(Status, AnUnsolicitedStatusDoesNotEndACommandsWait) {
    Board b;
    struct Case {
        const char* name;
        std::function<bool(KeyboardD55&)> run;
        uint8_t code;
    };
    const Case cases[] = {
        {"begin writing", [](KeyboardD55& k) { return k.sendCommand(0x02, 0, nullptr, 0); }, 0x02},
        {"read memory", [](KeyboardD55& k) { return k.readMemory(0x0900, 59); }, 0x03},
        {"end writing", [](KeyboardD55& k) { return k.sendCommand(0x07, 0, nullptr, 0); }, 0x07},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The status comes first; the answer follows 20 ms later.
        b.vendor().delayInput(2, 20000);
        // Has to be sent before the command runs, so that its report is the first input and the
        // delayed answer the second. If the wait ended on the first report of any kind,
        // lastAnswerCode would be 0x01 instead of the command's own code.
        b.emu->sendStatus();
        EXPECT_TRUE(c.run(*b.kb));
        EXPECT_EQ(b.kb->lastAnswerCode, c.code);
        // Removes the delay, so that the next case counts its inputs from the start.
        b.vendor().clearFaults();
    }
    // The read's answer reached the copy of the keyboard's key blocks.
    const Bytes stored = b.emu->keyBlock(0);
    const uint8_t* copy = bytesOf(b.kb->deviceState().keys[0]);
    EXPECT_EQ(Bytes(copy, copy + 59), Bytes(stored.begin(), stored.begin() + 59));
}

TEST(Status, OutsideAWriteItGoesIntoTheCurrentProfile) {
    struct Case {
        const char* name;
        int current;
        bool visible;
        bool taken;
    };
    // A status is taken when the current profile is the active one or when the window shows. With
    // the window hidden and another profile current, it describes a profile nobody is looking at
    // and must not overwrite that one.
    const Case cases[] = {
        {"the active profile, window hidden", 0, false, true},
        {"another profile, window hidden", 2, false, false},
        {"another profile, window shown", 2, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b;
        b.kb->hooks.mainWindowVisible = [&] { return c.visible; };
        // Set directly and not through selectProfile, which would bring reloading and previewing
        // into the test.
        b.kb->currentProfile = c.current;
        const int refreshes = b.refreshes;
        const int handled = b.rig->reportsHandled();
        b.emu->changeSetting(2, 1);  // brightness on the keyboard, reported by a status
        ASSERT_TRUE(EmulatedRig::waitFor([&] { return b.rig->reportsHandled() > handled; }));
        const KeyboardSettingsBlock& s = b.kb->profile(c.current).settings;
        // 4 is the brightness of the default profile, so an ignored status leaves 4.
        EXPECT_EQ(s.brightness, c.taken ? 1 : 4);
        EXPECT_EQ(b.refreshes > refreshes, c.taken);
        // Holds in both outcomes: taking a value from the keyboard must also bring the block's
        // checksum up to date, or the next comparison or write would use a stale one.
        EXPECT_EQ(sum16(kDeviceBlockSeed, bytesOf(s), 187), s.sum.get());
    }
}

TEST(Status, ButtonEventsGoToTheShell) {
    Board b;
    for (uint8_t value : {uint8_t(0x81), uint8_t(0xC2), uint8_t(0xF1)}) b.emu->sendButtonEvent(value);
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return b.rig->runActions.size() == 3; }));
    EXPECT_EQ(b.rig->runActions, (Bytes{0x81, 0xC2, 0xF1}));
}

TEST(Status, DescribedStateAndWhetherItIsKnown) {
    Board b;
    EXPECT_TRUE(b.kb->deviceStateKnown());
    // Counts from 0, while the description names the keys from 1: block 1 appears as P2.
    b.emu->breakKeyChecksum(1);
    // The description comes from the host's copies, so the damage shows after a new read and not
    // before.
    ASSERT_TRUE(b.kb->readDeviceState());
    auto lines = b.kb->describeDeviceState();
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("settings checksum: valid"));
    EXPECT_TRUE(has("key P2 checksum: WRONG"));
    EXPECT_FALSE(has("key P1 checksum: WRONG"));
    EXPECT_TRUE(has("key P1: ACHome"));
    EXPECT_TRUE(has("layout: standard"));
    // A read cut short leaves the copies a mix: not known.
    b.vendor().unplugAfterReports(6);
    EXPECT_FALSE(b.kb->readDeviceState());
    EXPECT_FALSE(b.kb->deviceStateKnown());
}

// ---- Preview ------------------------------------------------------------------------------------

TEST(Preview, BracketOrderAndTableTakeover) {
    struct Case {
        int takeoverPolls;  // reads of feature 22 that answer 0
        int expectedPolls;
    };
    // After the table is sent, feature 22 is polled until it answers something other than 0, ten
    // times at most. Three zero answers mean 3 + 1 = 4 reads. With 50 of them the polling gives up
    // after 10 and the preview is still closed in the usual way.
    for (const Case& c : {Case{0, 1}, Case{3, 4}, Case{50, 10}}) {
        SCOPED_TRACE(c.takeoverPolls);
        Board b;
        KeyboardProfile& cur = b.kb->current();
        size_t m = b.mark();
        cur.settings.brightness = 2;
        b.kb->sendPreview(0, PreviewStep::Show);
        // The settings go out in the same four pieces as in a stored write, 3 x 59 + 12 = 189, but
        // between 0x21 and 0x22 instead of 0x02 and 0x07. A read of feature 19 follows the end.
        std::vector<std::string> expected = {"cmd 21@0000/0", "cmd 05@0000/59", "cmd 05@003B/59", "cmd 05@0076/59",
                                             "cmd 05@00B1/12", "cmd 22@0000/2",  "get 19"};
        EXPECT_EQ(b.transfers(m), expected);
        EXPECT_TRUE(b.emu->previewing());
        EXPECT_EQ(b.emu->shownSettings()[2], 2);
        // The preview changes what is shown and leaves the stored brightness at its default, so
        // ending the preview can bring the old state back.
        EXPECT_EQ(b.emu->storedSettings()[2], 4);

        m = b.mark();
        // Target 2 means customTables[1], which travels as feature report 33; target 1 would be
        // customTables[0] in report 32. The settings are not sent again for it.
        setCustomKeyColour(cur.customTables[1], 18, {1, 2, 3});
        b.emu->setTableTakeoverPolls(c.takeoverPolls);
        b.kb->sendPreview(2, PreviewStep::Show);
        expected = {"cmd 21@0000/0", "set 33"};
        for (int i = 0; i < c.expectedPolls; ++i) expected.push_back("get 22");
        expected.push_back("cmd 22@0000/2");
        expected.push_back("get 19");
        EXPECT_EQ(b.transfers(m), expected);
        Bytes shown = b.emu->shownColourTables();
        // Tables lie one after the other at 378 bytes each (3 planes of 126), so the second one
        // starts at byte 378.
        EXPECT_EQ(0, std::memcmp(shown.data() + 378, bytesOf(cur.customTables[1]), 378));
        EXPECT_EQ(b.emu->malformedPreviewEnds(), 0);
        // Every 0x22 carries 00 00.
        for (const Transfer& t : b.vendor().received())
            if (t.kind == Transfer::Kind::Output && t.bytes[1] == 0x22) {
                EXPECT_EQ(t.bytes[5], 0);
                EXPECT_EQ(t.bytes[6], 0);
            }

        // Ending twice sends 0x23 once, then the keyboard is read again.
        m = b.mark();
        b.kb->sendPreview(0, PreviewStep::End);
        b.kb->sendPreview(0, PreviewStep::End);
        auto codes = b.codes(m);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x23), 1);
        ASSERT_GE(codes.size(), 2u);
        EXPECT_EQ(codes[0], 0x23);
        EXPECT_EQ(codes[1], 0x01);
        EXPECT_FALSE(b.emu->previewing());
        // Ending the preview makes the keyboard fall back to its stored settings. The unapplied
        // brightness of 2 is gone from the keyboard, though the current profile was not applied.
        EXPECT_EQ(b.emu->shownSettings(), b.emu->storedSettings());
        EXPECT_EQ(b.rig->uiDisabledDepth, 0);
    }
}

TEST(Preview, DuringAFirmwareUpdateItWaitsForTheRetry) {
    Board b;
    bool updating = true;
    b.rig->host().isFirmwareUpdateRunning = [&](const Device&) { return updating; };
    setCustomKeyColour(b.kb->current().customTables[0], 11, {9, 9, 9});
    // Counts the previews opened so far. Each has been closed as well, so a count of 0x22 above
    // this number means that the retried preview has run to its end and not just started.
    const int begun = b.emu->commandCount(0x21);
    size_t m = b.mark();
    b.kb->sendPreview(1, PreviewStep::Show);
    EXPECT_TRUE(b.transfers(m).empty());
    EXPECT_TRUE(b.kb->previewRetryPending());
    updating = false;
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return b.emu->commandCount(0x22) > begun && !b.kb->inExchange(); }));
    auto t = b.transfers(m);
    // The retry sends the settings and the table asked for.
    EXPECT_EQ(t.front(), "cmd 21@0000/0");
    EXPECT_NE(std::find(t.begin(), t.end(), "cmd 05@0000/59"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "set 32"), t.end());
}

TEST(Preview, AskedForDuringACommandItFollowsThatCommand) {
    Board b;
    bool asked = false;
    QObject context;
    QObject::connect(&b.rig->controller(), &vx::hid::HidController::deviceData, &context,
                     [&](vx::hid::HidDevice*, quint8, const QByteArray& r) {
                         if (!asked && r.size() > 1 && uint8_t(r[1]) == 0x03) {
                             asked = true;
                             b.kb->sendPreview(0, PreviewStep::Show);
                         }
                     });
    size_t m = b.mark();
    // 118 bytes make two pieces of 59. The preview is asked for while the first answer is being
    // handled, so the second piece is still to come.
    ASSERT_TRUE(b.kb->readMemory(0x0900, 118));
    ASSERT_TRUE(asked);
    EXPECT_TRUE(b.kb->previewRetryPending());
    // No 0x21 may lie between or directly after the two reads: a preview started from inside the
    // handler would mix its own exchange with the one in progress. It is put off to the retry
    // timer instead.
    EXPECT_EQ(b.codes(m), (Bytes{0x03, 0x03}));
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return contains(b.codes(m), 0x22) && !b.kb->inExchange(); }));
    auto codes = b.codes(m);
    EXPECT_EQ(Bytes(codes.begin(), codes.begin() + 3), (Bytes{0x03, 0x03, 0x21}));
}

TEST(Preview, LightSyncEffectIsPreviewedAtOnceOrDeferred) {
    Board b;
    LightSyncRecord effect = defaultLightSync();
    effect.effect = 3;  // light trails
    effect.brightness = 1;
    const uint8_t slot = b.kb->current().settings.currentSlot;
    const int begun = b.emu->commandCount(0x21);
    b.kb->applySyncEffect(&effect, {.deferPreview = true});
    // The effect is translated into the profile's own values: effect 3 becomes slot type 0, and
    // brightness 1 becomes 2. This happens at once, even when the preview is deferred, so the
    // pages can already show it.
    EXPECT_EQ(b.kb->current().settings.slotType[slot], 0);
    EXPECT_EQ(b.kb->current().settings.brightness, 2);
    EXPECT_TRUE(b.kb->previewRetryPending());
    EXPECT_EQ(b.emu->commandCount(0x21), begun);
    // The retry has nothing else to trigger it here, so seeing brightness 2 on the keyboard proves
    // that the deferred preview went out.
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return b.emu->shownSettings()[2] == 2 && !b.kb->inExchange(); }));
    // Leaving the effect restores the settings and previews them at once.
    b.kb->applySyncEffect(nullptr, {});
    // 4 is the value from before the effect. Applying the effect must therefore keep the old
    // settings somewhere until it is left.
    EXPECT_EQ(b.kb->current().settings.brightness, 4);
    EXPECT_EQ(b.emu->shownSettings()[2], 4);
}

// ---- Factory restore, re-read request -------------------------------------------------------------------------

TEST(FactoryRestore, TheRestoredKeyboardIsReadBackAndAdopted) {
    Board b;
    KeyboardProfile& cur = b.kb->current();
    cur.settings.brightness = 1;
    cur.actions[0].descriptor = builtinDescriptor(ActionId::Mute);
    setCustomKeyColour(cur.customTables[2], 27, {7, 7, 7});
    cur.name.set(u"Mine");
    b.kb->applySettings(true);
    // Makes sure that the keyboard really differs from its factory state, as the comparisons after
    // the reset would otherwise pass without a restore.
    ASSERT_NE(b.emu->storedSettings(), EmulatedKeyboard::defaultSettings());

    const int refreshes = b.refreshes;
    size_t m = b.mark();
    b.kb->resetToDefaults();
    auto codes = b.codes(m);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes[0], 0x71);
    EXPECT_FALSE(contains(codes, 0x02));  // the factory state is adopted, not rewritten
    EXPECT_EQ(b.emu->storedSettings(), EmulatedKeyboard::defaultSettings());
    EXPECT_EQ(b.emu->storedColourTables(), EmulatedKeyboard::defaultColourTables());
    EXPECT_EQ(b.emu->keyBlocks(), EmulatedKeyboard::defaultKeyBlocks());
    expectKeyboardHoldsActiveProfile(b);
    // The name is in none of the parts the keyboard stores, so its return shows that the host's
    // own profile was reset too, and not just filled from what was read.
    EXPECT_EQ(b.kb->current().name.str(), u"PROFILE1");
    EXPECT_EQ(b.kb->current().actions[0].descriptor, builtinDescriptor(ActionId::ACHome));
    EXPECT_GT(b.refreshes, refreshes);
    expectProfileFilesValid(b);
}

TEST(FactoryRestore, ResettingAnotherProfileKeepsTheActiveOne) {
    Board b;
    b.kb->current().settings.brightness = 1;
    b.kb->current().actions[0].descriptor = builtinDescriptor(ActionId::Mute);
    b.kb->applySettings(true);
    b.kb->suppressPreview = true;
    b.kb->selectProfile(2);
    b.kb->current().name.set(u"Other");
    size_t m = b.mark();
    b.kb->resetToDefaults();
    // The restore command wipes the whole keyboard, which holds profile 0 and not the profile 2
    // being reset. Profile 0 must therefore be written back afterwards, or the keyboard would be
    // left with factory contents while the program still calls profile 0 active.
    EXPECT_EQ(b.codes(m).front(), 0x71);
    EXPECT_EQ(b.kb->profile(2).name.str(), u"PROFILE3");
    // The active profile is still what was applied, and the keyboard holds it.
    EXPECT_EQ(b.kb->activeProfile, 0);
    EXPECT_EQ(b.active().settings.brightness, 1);
    EXPECT_EQ(b.active().actions[0].descriptor, builtinDescriptor(ActionId::Mute));
    expectKeyboardHoldsActiveProfile(b);
    expectProfileFilesValid(b);
}

TEST(Reread, RequestedByTheKeyboard) {
    struct Case {
        const char* name;
        std::function<void(EmulatedKeyboard&)> change;
        bool rewrite;
    };
    const Case cases[] = {
        {"settings changed on the keyboard", [](EmulatedKeyboard& k) { k.changeSetting(2, 1, false); }, false},
        {"a damaged key block", [](EmulatedKeyboard& k) { k.breakKeyChecksum(0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b;
        c.change(*b.emu);
        const int refreshes = b.refreshes;
        size_t m = b.mark();
        b.emu->requestReread();
        // Both conditions are needed: the refresh shows that something was taken over, and the
        // cleared flag shows that no re-read is still waiting. Checking the commands earlier could
        // miss the rewrite.
        ASSERT_TRUE(EmulatedRig::waitFor([&] { return b.refreshes > refreshes && !b.kb->rereadPending(); }));
        auto codes = b.codes(m);
        EXPECT_TRUE(contains(codes, 0x03));
        // Valid contents that changed are adopted and the keyboard is left as it is. A block with
        // a wrong checksum cannot be adopted, so the profile's version is written over it.
        EXPECT_EQ(contains(codes, 0x02), c.rewrite);
        expectKeyboardHoldsActiveProfile(b);
        if (!c.rewrite) {
            EXPECT_EQ(b.active().settings.brightness, 1);
        }
    }
}

// ---- Window and timers ----------------------------------------------------------------------------------------

TEST(Window, ShownPreviewsAndClosedRevertsOnce) {
    Board b;
    b.kb->hooks.mainWindowVisible = [] { return true; };
    // Puts the current profile away from the active one, to show that opening the window returns
    // to the active profile.
    b.kb->currentProfile = 2;
    size_t m = b.mark();
    b.kb->onWindowShown(true);
    EXPECT_EQ(b.kb->currentProfile, b.kb->activeProfile);
    // One preview of the settings without any colour table: 0x21, four pieces, 0x22. The 0x01 at
    // the end asks for the status.
    EXPECT_EQ(b.codes(m), (Bytes{0x21, 0x05, 0x05, 0x05, 0x05, 0x22, 0x01}));
    EXPECT_TRUE(b.kb->ledMirrorRunning());

    // An edit that is previewed but never applied.
    b.kb->current().settings.brightness = 1;
    b.kb->sendPreview(0, PreviewStep::Show);
    EXPECT_EQ(b.emu->shownSettings()[2], 1);
    // Changes the desktop's value without touching the profile, so closing the window has
    // something to put back.
    b.rig->desktop().keyboardRepeatDelay = 3;  // the page's repeat slider

    int repeatTests = 0;
    b.kb->hooks.endRepeatTest = [&] { ++repeatTests; };
    m = b.mark();
    b.kb->onWindowClosed(false);
    EXPECT_FALSE(b.kb->ledMirrorRunning());
    EXPECT_EQ(repeatTests, 1);
    EXPECT_EQ(b.kb->current().settings.brightness, 4);  // reloaded from its file
    EXPECT_EQ(b.rig->desktop().keyboardRepeatDelay, 1);  // put back
    // Putting the delay back is a temporary change to the desktop. An apply, in contrast, sets it
    // with persist true, as the Write test shows.
    EXPECT_FALSE(b.rig->desktop().sets().back().persist);
    auto codes = b.codes(m);
    EXPECT_EQ(codes.front(), 0x23);  // no preview on the reselection
    EXPECT_FALSE(contains(codes, 0x21));
    EXPECT_FALSE(b.emu->previewing());
    m = b.mark();
    b.kb->onWindowClosed(false);
    // The first closing already ended the preview. With none open, a second 0x23 must not go out.
    EXPECT_FALSE(contains(b.codes(m), 0x23));
}

TEST(Window, LedMirrorRunsOnlyWhenTheShellAllowsIt) {
    Board b;
    bool blocked = false;
    int asked = 0;
    // These hooks all answer in favour of mirroring, which leaves popupOrDialogOpen as the one
    // condition that can hold it back. Its counter also serves as proof of timer ticks, since a
    // blocked tick leaves no other trace.
    b.kb->hooks.isShownDevice = [] { return true; };
    b.kb->hooks.keyboardPictureExists = [] { return true; };
    b.kb->hooks.mainWindowVisible = [] { return true; };
    b.kb->hooks.mainWindowOnDesktop = [] { return true; };
    b.kb->hooks.mainWindowInFront = [] { return true; };
    b.kb->hooks.popupOrDialogOpen = [&] {
        ++asked;
        return blocked;
    };
    // Returns the page asked for and starts the mirror along the way.
    EXPECT_EQ(b.kb->beforePageShow(1), 1);
    EXPECT_TRUE(b.kb->ledMirrorRunning());
    const int paints = b.paints;
    // Two further paints and not one, so that a single read at the start is not taken for a
    // running timer.
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return b.paints >= paints + 2; }));

    // A dialog open: the timer ticks (the shell is asked) but nothing is read.
    blocked = true;
    const int before = b.paints;
    const int reads = b.vendor().counters().featureGets;
    asked = 0;
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return asked >= 3; }));
    EXPECT_EQ(b.paints, before);
    EXPECT_EQ(b.vendor().counters().featureGets, reads);
    b.kb->onWindowMoved();
    EXPECT_TRUE(b.kb->ledMirrorRunning());
    b.kb->onWindowShown(false);  // still connected: keeps running
    EXPECT_TRUE(b.kb->ledMirrorRunning());
    b.kb->stopLedMirror();
    EXPECT_FALSE(b.kb->ledMirrorRunning());
}

TEST(Window, LedMirrorStopsWhileTheWindowIsHiddenAndShowingStartsIt) {
    Board b;
    bool visible = false, minimised = false;
    int asked = 0;  // ticks that got as far as asking whether the window shows
    b.kb->hooks.isShownDevice = [] { return true; };
    b.kb->hooks.keyboardPictureExists = [] { return true; };
    // The comma expression counts the call first and then gives the answer. Hidden and minimised
    // windows both count as not visible.
    b.kb->hooks.mainWindowVisible = [&] { return ++asked, visible && !minimised; };
    // Stays true for a minimised window, and this is how the mirror can tell the two apart: not
    // visible but on the desktop means minimised, so it ticks on without reading; neither of them
    // means hidden, so it stops.
    b.kb->hooks.mainWindowOnDesktop = [&] { return visible; };
    b.kb->hooks.mainWindowInFront = [] { return true; };

    // Started for a hidden window (start-up with "Hide"): the first tick
    // stops it without reading the keyboard.
    b.kb->onWindowShown(false);
    EXPECT_TRUE(b.kb->ledMirrorRunning());
    const int reads = b.vendor().counters().featureGets;
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return !b.kb->ledMirrorRunning(); }));
    EXPECT_EQ(b.vendor().counters().featureGets, reads);

    // Showing the window starts it again, and it mirrors.
    visible = true;
    const int paints = b.paints;
    b.kb->onWindowShown(true);
    EXPECT_TRUE(b.kb->ledMirrorRunning());
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return b.paints >= paints + 2; }));
    EXPECT_TRUE(b.kb->ledMirrorRunning());

    // Minimised: nothing is read, but the timer keeps ticking, because a
    // restore does not start it again.
    minimised = true;
    const int whileMinimised = b.vendor().counters().featureGets;
    asked = 0;
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return asked >= 3; }));
    EXPECT_TRUE(b.kb->ledMirrorRunning());
    EXPECT_EQ(b.vendor().counters().featureGets, whileMinimised);
    // Taken back before the window is hidden, so that the stop below has the hidden window as its
    // cause.
    minimised = false;

    // Hidden to the tray again: it stops once more.
    visible = false;
    ASSERT_TRUE(EmulatedRig::waitFor([&] { return !b.kb->ledMirrorRunning(); }));
}

// ---- Profile access -----------------------------------------------------------------------------------------

TEST(Profiles, AccessorsReachIntoTheCurrentProfile) {
    Board b;
    // Valid indexes are 0 to 3. Outside them the accessors give a null pointer and do not write
    // the slot, which the marker value 0xEE would reveal.
    for (int i : {-1, 4, 5}) {
        uint8_t slot = 0xEE;
        EXPECT_EQ(b.kb->buttonAction(i), nullptr) << i;
        EXPECT_EQ(b.kb->launchPath(i, &slot), nullptr) << i;
        EXPECT_EQ(b.kb->sendString(i, &slot), nullptr) << i;
        EXPECT_EQ(slot, 0xEE);
    }
    for (int i = 0; i < 4; ++i) {
        uint8_t slot = 0xEE;
        EXPECT_EQ(b.kb->buttonAction(i), &b.kb->current().actions[i]);
        // The pointer leads into the current profile itself, so text written through it is an edit
        // of the profile with no further call. It must be ended with a zero by the writer.
        char16_t* path = b.kb->launchPath(i, &slot);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(slot, i);
        path[0] = u'/';
        path[1] = u'x';
        path[2] = 0;
        EXPECT_EQ(b.kb->current().launchPaths[i].str(), u"/x");
        char16_t* text = b.kb->sendString(i, &slot);
        ASSERT_NE(text, nullptr);
        text[0] = u'T';
        text[1] = 0;
        EXPECT_EQ(b.kb->current().sendStrings[i].str(), u"T");
    }
    // Index -1 stands for the current profile and 0 to 4 for the five slots; the program pointer
    // may be null. Unlike the slot argument above, program is cleared to null when the index is
    // out of range.
    char16_t* program = nullptr;
    char16_t* name = b.kb->profileName(-1, &program);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"PROFILE1");
    EXPECT_EQ(program, reinterpret_cast<char16_t*>(b.kb->current().program.b));
    EXPECT_EQ(std::u16string(b.kb->profileName(4, nullptr)), u"PROFILE5");
    EXPECT_EQ(b.kb->profileName(5, &program), nullptr);
    EXPECT_EQ(program, nullptr);
}

TEST(Profiles, ExportImportAndTheProtectedSlotFiles) {
    Board b;
    const std::string file = b.rig->configFile("exported.D55");
    const std::u16string file16 = QString::fromStdString(file).toStdU16String();
    b.kb->current().name.set(u"Travel");
    ASSERT_TRUE(b.kb->transferProfileFile(ProfileTransfer::Export, -1, file16));
    // Changed after the export, so "Travel" can reach profile 1 through the file alone and not by
    // a copy of the current profile.
    b.kb->current().name.set(u"Changed");
    const int refreshes = b.refreshes;
    ASSERT_TRUE(b.kb->transferProfileFile(ProfileTransfer::Import, 1, file16));
    EXPECT_EQ(b.kb->profile(1).name.str(), u"Travel");
    EXPECT_GT(b.refreshes, refreshes);
    // A file one byte too long is refused and changes nothing.
    {
        // The block closes the file before the import opens it, which makes sure the extra byte is
        // really in it.
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("x", 1);
    }
    EXPECT_FALSE(b.kb->transferProfileFile(ProfileTransfer::Import, 2, file16));
    EXPECT_EQ(b.kb->profile(2).name.str(), u"PROFILE3");
    EXPECT_FALSE(b.kb->isFreeProfileFileName(b.rig->configFile("Default3.D55")));
    // The name counts as free although the file exists. What is refused above is one of the
    // program's own five slot files.
    EXPECT_TRUE(b.kb->isFreeProfileFileName(file));
}

TEST(Profiles, EveryWriteLeavesAllFiveFilesAsTheProfilesAre) {
    Board b;
    // Brings keyboard, profiles and files into step. The second apply then finds nothing new for
    // the keyboard, and the files must be written all the same.
    b.kb->applySettings(true);
    // A file removed or cut short behind the program's back, and an edit of
    // a profile that is not applied.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(b.rig->configFile("Default4.D55"))));
    {
        QFile f(QString::fromStdString(b.rig->configFile("Default5.D55")));
        ASSERT_TRUE(f.resize(100));
    }
    b.kb->profile(1).name.set(u"Edited");
    b.kb->applySettings(true);
    expectProfileFilesValid(b);
    QFile f(QString::fromStdString(b.rig->configFile("Default2.D55")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray data = f.readAll();
    ASSERT_EQ(data.size(), 13449);
    // A profile in memory is byte for byte its file, so the edit of profile(1) has to be in
    // Default2.D55 although that profile was not the one applied.
    EXPECT_EQ(0, std::memcmp(data.constData(), bytesOf(b.kb->profile(1)), 13449));
}

// ---- Unplug sweeps -------------------------------------------------------------------------------------------

TEST(Unplug, SweepOverTheReadOnBinding) {
    Board b(withoutTransferGap());
    int cuts = 0;
    // Runs the attempt again and again with another report number n at which the cable is pulled.
    // The attempt returns true to go on and false once the work got through uncut, or after a
    // failure.
    int attempts = vx::test::unplugSweep([&](int n) {
        b.rig->unplug(b.emu);
        // Damaged memory, so that the binding reads and rewrites.
        b.emu->resetMemory(MemoryKind::BadChecksum);
        b.vendor().clearFaults();
        // Armed after the old faults are cleared and before plugging in, because the binding runs
        // inside plug. Armed later, it would miss the reports it is meant to cut.
        b.vendor().unplugAfterReports(n);
        b.rig->plug(b.emu);
        const bool cut = !b.emu->plugged();
        // The cut has happened or was not needed; left armed, it could hit the repair below.
        b.vendor().clearFaults();
        if (!cut) {
            EXPECT_TRUE(b.kb->ready);
            expectKeyboardHoldsActiveProfile(b);
            return false;
        }
        ++cuts;
        // The removal reaches the device object as an event, so the checks have to wait until it
        // has let go of its handle.
        EXPECT_TRUE(EmulatedRig::waitFor([&] { return b.kb->hidDevice == nullptr; }));
        EXPECT_FALSE(b.kb->ready);
        EXPECT_EQ(b.rig->uiDisabledDepth, 0);
        expectProfileFilesValid(b);
        // Plugged in again: read, then adopted or rewritten.
        b.rig->plug(b.emu);
        EXPECT_TRUE(b.kb->ready);
        EXPECT_TRUE(b.kb->isConnected());
        expectKeyboardHoldsActiveProfile(b);
        return !::testing::Test::HasFatalFailure();
    });
    EXPECT_GT(cuts, 60);  // the read and the rewrite take more reports than this
    // The one attempt that is not a cut is the last, which ran to the end. Any other count means
    // that the sweep stopped early.
    EXPECT_EQ(attempts, cuts + 1);
}

TEST(Unplug, SweepOverAFullWrite) {
    Board b(withoutTransferGap());
    int cuts = 0;
    int attempts = vx::test::unplugSweep([&](int n) {
        if (!b.emu->plugged()) b.rig->plug(b.emu);
        if (!b.kb->isConnected()) {
            // An ASSERT cannot be used in this lambda, because it returns from a function without
            // a value and this one returns bool.
            ADD_FAILURE() << "not bound before attempt " << n;
            return false;
        }
        // A profile that differs from the keyboard in every part.
        KeyboardProfile& p = b.kb->current();
        // The values follow n, so one attempt differs from the one before: n = 5 gives brightness
        // 1 + 5 % 4 = 2 and table 1.
        p.settings.brightness = uint8_t(1 + n % 4);
        p.settings.typeParams[0][0] = uint8_t(n % 7);
        p.customTables[n % 4].red[n % 126] = uint8_t(n);
        // Mute and VolInc alternate over the keys and swap from one n to the next: an even n gives
        // keys 0 and 2 VolInc, an odd n gives them Mute. All four key blocks change with each
        // attempt.
        for (int k = 0; k < 4; ++k)
            p.actions[k].descriptor = builtinDescriptor((n + k) % 2 ? ActionId::Mute : ActionId::VolInc);
        b.vendor().unplugAfterReports(n);
        const bool ok = b.kb->writeProfileToDevice({.makeActive = true, .force = true});
        const bool cut = !b.emu->plugged();
        b.vendor().clearFaults();
        EXPECT_EQ(b.rig->uiDisabledDepth, 0);
        // Holds for a cut write as well: an unplug may leave the keyboard half written, but the
        // files must be complete.
        expectProfileFilesValid(b);
        if (!cut) {
            EXPECT_TRUE(ok);
            expectKeyboardHoldsActiveProfile(b);
            return false;
        }
        ++cuts;
        EXPECT_TRUE(EmulatedRig::waitFor([&] { return b.kb->hidDevice == nullptr; }));
        b.rig->plug(b.emu);
        EXPECT_TRUE(b.kb->ready);
        // Binding after a cut compares the half-written memory with the profile and repairs it, so
        // the keyboard ends up with the active profile wherever the write stopped.
        expectKeyboardHoldsActiveProfile(b);
        return !::testing::Test::HasFatalFailure();
    });
    EXPECT_GT(cuts, 100);  // a full write is more than 100 reports
    EXPECT_EQ(attempts, cuts + 1);
}

}  // namespace
