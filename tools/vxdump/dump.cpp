/*
 * Prints the contents of profile, macro and lighting files as text, with each stored checksum next
 * to the computed one. guessKind() or kindFromName() gives the kind of file, and dump() checks the
 * size for that kind and passes the bytes to one printer per kind. The printers copy the bytes
 * into the matching record with as(), which relies on that size check, and share the helpers for
 * actions, descriptors and macro headers. Damaged contents are reported in the text and do not
 * stop the dump.
 */
#include "tools/vxdump/dump.h"

#include "devices/action.h"
#include "devices/keyboard/keyboard_profile.h"
#include "devices/light_sync.h"
#include "devices/mouse/mouse_profile.h"
#include "devices/sum.h"
#include "macros/key_names.h"
#include "macros/macro_store.h"

#include <QString>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vx::tools {

using namespace vx::devices;
using vx::macros::keyNameOfCode;

namespace {

std::string utf8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

// Takes formats with at most three conversions, all for unsigned values; spare arguments are
// ignored. That is why rows of four or five values are built from two calls. Text beyond 95
// characters is cut off.
std::string fmt(const char* f, unsigned a, unsigned b = 0, unsigned c = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

// Both numbers are shown on a mismatch, so the value the file would need can be read from the
// dump.
std::string sumState(uint16_t stored, uint16_t computed) {
    if (stored == computed) return fmt("%04X ok", stored);
    return fmt("%04X BAD (should be %04X)", stored, computed);
}

std::string rgbText(Rgb c) { return fmt("%02X %02X %02X", c.r, c.g, c.b); }

// Bit 15 only tells two ranges of codes apart, so it is masked off when a code without a name is
// printed as a number.
std::string keyName(uint16_t code) {
    std::u16string n = keyNameOfCode(code).name;
    return n.empty() ? fmt("usage %02X", code & 0x7FFF) : utf8(n);
}

// One item of a descriptor in words.
std::string itemText(uint16_t w) {
    // The top two bits choose the action: 0 press, 1 release, 3 a delay held in the other 14 bits,
    // so C032 is "delay 50 ms". Action 2 has no wording here and is printed as the raw value.
    const unsigned action = w >> 14;
    if (action == 3) return fmt("delay %u ms", w & 0x3FFF);
    if (action == 2) return fmt("?%04X", w);
    std::string s = action == 0 ? "press " : "release ";
    // For press and release, bits 12 and 13 say what is pressed: 0 a key with modifiers, 1 a key
    // from the second code range, 2 mouse buttons and wheel, 3 a function.
    const unsigned source = (w >> 12) & 3;
    if (source == 0) {
        static const char* mods[4] = {"Ctrl", "Shift", "Alt", "Win"};
        std::string m;
        // Bits 8 to 11 are the modifiers and the low byte is the key: 0304 gives "press
        // Ctrl+Shift+" and the name of key 04. Both parts may be absent, hence "(nothing)".
        for (int i = 0; i < 4; ++i)
            if (w & (0x100 << i)) m += std::string(m.empty() ? "" : "+") + mods[i];
        if (w & 0xFF) m += (m.empty() ? "" : "+") + keyName(w & 0xFF);
        return s + (m.empty() ? "(nothing)" : m);
    }
    // Twelve bits of code, with bit 15 set to select the other range in the key names: 11CD is
    // looked up as 81CD and, without a name, shown as "usage 1CD".
    if (source == 1) return s + keyName(uint16_t(0x8000 | (w & 0x0FFF)));
    if (source == 2) {
        static const char* buttons[8] = {"Left", "Right", "Middle", "Backward", "Forward", "0x20", "TiltRight",
                                         "TiltLeft"};
        std::string b;
        // One bit per button, so several can be pressed in one item. The order of the names must
        // match the bits.
        for (int i = 0; i < 8; ++i)
            if (w & (1u << i)) b += std::string(b.empty() ? "" : "+") + buttons[i];
        // A signed four-bit number: 1 to 7 stay as they are and 8 to 15 mean -8 to -1. So 2F01
        // reads "press mouse Left wheel -1". Zero means no wheel movement and is not printed.
        int wheel = (w >> 8) & 0xF;
        if (wheel) b += (b.empty() ? "" : " ") + std::string("wheel ") + std::to_string(wheel >= 8 ? wheel - 16 : wheel);
        return s + "mouse " + (b.empty() ? "(nothing)" : b);
    }
    // Source 3: only the low byte is read, and bits 8 to 11 do not show in the text.
    const unsigned f = w & 0xFF;
    static const char* functions[8] = {"?", "report rate cycle", "report rate up", "report rate down",
                                       "DPI cycle",  "DPI up", "DPI down", "layer shift"};
    if (f < 8) return s + functions[f];
    // Must come before the tests on the top two bits: F0 also has both of them set and would
    // otherwise be printed as "type text 48".
    if (f >= 0xF0 && f <= 0xF3) {
        static const char* p[4] = {"open configurator", "profile cycle", "profile up", "profile down"};
        return s + p[f - 0xF0];
    }
    // The low six bits are an index: 83 is "launch program 3" and C5 is "type text 5". What is
    // left after these two tests lies between 08 and 7F and is shown as a number.
    if ((f & 0xC0) == 0x80) return s + fmt("launch program %u", f & 0x3F);
    if ((f & 0xC0) == 0xC0) return s + fmt("type text %u", f & 0x3F);
    return s + fmt("function %02X", f);
}

void dumpDescriptor(const ActionDescriptor& d, std::ostream& out, const std::string& indent) {
    out << indent << describeDescriptor(d) << "\n";
    // The stored count is printed as it stands, while the loop below goes by safeCount(), so a
    // wrong count is reported and the dump goes on.
    if (d.count > kMaxActionItems) out << indent << "  item count " << int(d.count) << " is more than 125\n";
    for (size_t i = 0; i < d.safeCount(); ++i) out << indent << "  " << itemText(d.item(i)) << "\n";
}

// The menu entry and caption an action is shown with.
void dumpAction(const ActionRecord& r, const std::u16string& launch, const std::u16string& text,
                std::ostream& out, const std::string& indent) {
    // The launch path and the text lie outside the action record, so the caller passes the ones
    // with the same index; the caption may depend on them.
    const ActionDescriptor& d = r.descriptor;
    const ActionMenuEntry* e = findMenuAction(buttonConfigMenu(), d);
    out << indent << "menu entry: " << (e ? e->name : "(none)") << "\n";
    ActionCaptionSource c = actionCaptionOf(d, launch, text);
    switch (c.kind) {
    case ActionCaptionSource::Kind::Describe:
        out << indent << "caption: description of type " << c.describeType;
        // The macro's name is held in the action record and not in the caption, so it is added
        // here for that type alone.
        if (c.describeType == kActionMacro) out << ", macro \"" << utf8(r.name.str()) << "\"";
        out << "\n";
        break;
    case ActionCaptionSource::Kind::Text: out << indent << "caption: \"" << utf8(c.text) << "\"\n"; break;
    case ActionCaptionSource::Kind::Row: out << indent << "caption: language row " << c.row << "\n"; break;
    }
    dumpDescriptor(d, out, indent);
}

void dumpMacroHeader(const ActionRecord& r, std::ostream& out, const std::string& indent) {
    out << indent << "name \"" << utf8(r.name.str()) << "\", repeat " << int(r.repeatCount) << ", flags "
        << fmt("%02X", r.recordFlags) << " (" << ((r.recordFlags & kRecordDelays) ? "record delays" : "no delays")
        << ((r.recordFlags & kUseFixedDelay) ? ", fixed delay" : "")
        << ((r.recordFlags & kRecordAfter) ? ", record after" : ", record before") << "), fixed delay "
        << r.fixedDelayMs.get() << " ms\n";
    out << indent << "loop: times " << int(r.loopTimes) << ", until press " << int(r.loopUntilPress)
        << ", until release " << int(r.loopUntilRelease) << "; no modifier " << int(r.noModifier) << ", modifiers "
        << int(r.modifierFlags[0]) << int(r.modifierFlags[1]) << int(r.modifierFlags[2]) << int(r.modifierFlags[3])
        << "\n";
}

// Copies the file into a record of its own, which also gives the record proper alignment. `bytes`
// must hold at least sizeof(Record) bytes, as nothing is checked here, and Record must be a plain
// type that can be filled with memcpy.
template <class Record>
std::unique_ptr<Record> as(const std::vector<uint8_t>& bytes) {
    auto r = std::make_unique<Record>();
    std::memcpy(r.get(), bytes.data(), sizeof(Record));
    return r;
}

void dumpMouse(const std::vector<uint8_t>& bytes, std::ostream& out) {
    auto p = as<MouseProfile>(bytes);
    out << "mouse profile \"" << utf8(p->name.str()) << "\"\n";
    // The sum below runs over the whole file except its last two bytes.
    out << "program: \"" << utf8(p->program.str()) << "\"\n";
    out << "file checksum: " << sumState(p->checksum.get(), sum16(kMouseFileSeed, bytes.data(), bytes.size() - 2))
        << "\n";
    // Eight actions per layer, layer A first: index 10 is printed as Btn11, button 2, layer B.
    // Launch paths and texts use the same index.
    for (int a = 0; a < kMouseActions; ++a) {
        out << "Btn" << (a + 1) << " (button " << (a % 8) << ", layer " << (a < 8 ? 'A' : 'B') << ")\n";
        dumpAction(p->action(a), p->launchPaths[a].str(), p->sendStrings[a].str(), out, "  ");
        if (!p->launchPaths[a].empty()) out << "  launch path: \"" << utf8(p->launchPaths[a].str()) << "\"\n";
        if (!p->sendStrings[a].empty()) out << "  text: \"" << utf8(p->sendStrings[a].str()) << "\"\n";
    }
    for (int j = 0; j < kMouseButtons; ++j) {
        const MouseButtonBlock& b = p->buttonTable[j];
        // A device block holds one button's descriptors for both layers, so block 2 is compared
        // with actions 2 and 10. The comparison is separate from the checksum: a block can have a
        // correct sum and still differ from the actions.
        bool same = b.layerA == p->action(j).descriptor && b.layerB == p->action(j + 8).descriptor;
        out << "device block " << j << ": checksum "
            << sumState(b.sum.get(), sum16(kDeviceBlockSeed, bytesOf(b), 510))
            << (same ? ", matches the actions" : ", DIFFERS from the actions") << "\n";
    }
    const MouseSettingsBlock& s = p->settings;
    out << "settings: report interval " << int(s.reportInterval) << ", DPI stage " << int(s.dpiStage) << ", effect "
        << fmt("%02X", s.effect) << ", brightness " << int(s.brightness) << ", speed " << int(s.speed) << "\n";
    for (int i = 0; i < kMouseDpiStages; ++i) {
        // A code without a DPI value is still printed, followed by "not in the table".
        auto dpi = dpiOfCode(s.stages[i].dpiCode);
        out << "  stage " << i << ": " << (s.stages[i].enabled ? "on" : "off") << ", code " << int(s.stages[i].dpiCode)
            << " = " << (dpi ? std::to_string(*dpi) + " DPI" : std::string("not in the table")) << ", colour "
            << rgbText(s.stages[i].colour) << "\n";
    }
    out << "  device bytes 20-22: " << fmt("%02X %02X %02X", s.device20[0], s.device20[1], s.device20[2])
        << ", 24-26: " << fmt("%02X %02X %02X", s.device24[0], s.device24[1], s.device24[2]) << "\n";
    // The mask is also worked out from the profile's actions, and that result is added only when
    // the stored one differs.
    out << "  shift mask " << fmt("%02X", s.shiftMask)
        << (s.shiftMask == mouseShiftMask(*p) ? "" : fmt(" (the actions give %02X)", mouseShiftMask(*p))) << "\n";
    out << "  colour 1 " << rgbText(s.colour1) << ", colour 2 " << rgbText(s.colour2) << "\n";
    // The sum covers the first 33 bytes of the block.
    out << "  checksum " << sumState(s.sum.get(), sum16(kDeviceBlockSeed, bytesOf(s), 33)) << "\n";
    const MousePointerBlock& w = p->pointer;
    out << "pointer: speed " << w.pointerSpeed.get() << ", enhanced precision " << int(w.enhancePrecision)
        << ", double click " << w.doubleClickMs.get() << " ms, reserved "
        << fmt("%02X %02X %02X", w.reserved[0], w.reserved[1], w.reserved[2])
        << fmt(" %02X %02X", w.reserved[3], w.reserved[4]) << "\n  palette";
    for (const LeU32& c : w.palette) out << fmt(" %06X", c.get());
    out << ", selected " << w.selectedColour.get() << "\n";
}

void dumpKeyboard(const std::vector<uint8_t>& bytes, std::ostream& out) {
    auto p = as<KeyboardProfile>(bytes);
    out << "keyboard profile \"" << utf8(p->name.str()) << "\"\n";
    out << "program: \"" << utf8(p->program.str()) << "\"\n";
    out << "file checksum: "
        << sumState(p->checksum.get(), sum16(kKeyboardFileSeed, bytes.data(), bytes.size() - 2)) << "\n";
    // Unlike the mouse, a key has no second layer: one action, one launch path, one text and one
    // device block share the index.
    for (int k = 0; k < kKeyboardKeys; ++k) {
        out << "key " << (k + 1) << "\n";
        dumpAction(p->actions[k], p->launchPaths[k].str(), p->sendStrings[k].str(), out, "  ");
        if (!p->launchPaths[k].empty()) out << "  launch path: \"" << utf8(p->launchPaths[k].str()) << "\"\n";
        if (!p->sendStrings[k].empty()) out << "  text: \"" << utf8(p->sendStrings[k].str()) << "\"\n";
        const KeyboardKeyBlock& b = p->keyBlocks[k];
        // Sums 254 bytes from the start of the block's descriptor, so a change to the action needs
        // a new sum in its block as well as in the file.
        out << "  device block: checksum " << sumState(b.sum.get(), sum16(kDeviceBlockSeed, bytesOf(b.action), 254))
            << (b.action == p->actions[k].descriptor ? ", matches the action" : ", DIFFERS from the action")
            << "\n";
    }
    const KeyboardSettingsBlock& s = p->settings;
    out << "settings: game mode " << int(s.gameMode) << ", options " << fmt("%02X", s.gameOptions) << ", brightness "
        << int(s.brightness) << ", changed " << int(s.changed) << ", current slot " << int(s.currentSlot)
        << ", rollover " << (s.rollover ? "N keys" : "6 keys") << "\n";
    out << "  slot types " << fmt("%u %u %u", s.slotType[0], s.slotType[1], s.slotType[2])
        << fmt(" %u", s.slotType[3]) << "\n  type params (colour/speed):";
    for (int t = 0; t < kKeyboardEffectTypes; ++t) out << fmt(" %u:%u/%u", t, s.typeParams[t][0], s.typeParams[t][1]);
    out << "\n";
    // The colour tables are stored without gaps, but their effect types are not consecutive: table
    // 4 belongs to type 6. The list must keep the order and number of the tables.
    static const int kTableTypes[7] = {0, 1, 2, 3, 6, 10, 11};
    for (int i = 0; i < 7; ++i) {
        out << "  colours of type " << kTableTypes[i] << ":";
        for (const Rgb& c : s.colourTables[i]) out << " [" << rgbText(c) << "]";
        out << "\n";
    }
    out << "  two colours: [" << rgbText(s.twoColours[0]) << "] [" << rgbText(s.twoColours[1]) << "]\n";
    out << "  checksum " << sumState(s.sum.get(), sum16(kDeviceBlockSeed, bytesOf(s), 187)) << "\n";
    for (int n = 0; n < kKeyboardEffectSlots; ++n) {
        // Red, green and blue are three separate arrays with the same key index. A key counts as
        // lit when at least one of them is not zero.
        int lit = 0;
        for (int i = 0; i < 126; ++i)
            if (p->customTables[n].red[i] || p->customTables[n].green[i] || p->customTables[n].blue[i]) ++lit;
        out << "custom slot " << n << ": " << lit << " keys lit, colour/speed " << int(p->customParams[n][0]) << "/"
            << int(p->customParams[n][1]) << ", colours";
        for (const Rgb& c : p->customColours[n]) out << " [" << rgbText(c) << "]";
        out << "\n";
    }
    // One sum covers the tables of all slots together, so a change in one slot affects it. The
    // colour/speed values and colours printed above lie outside it.
    out << "custom tables checksum "
        << sumState(p->customTablesSum.get(),
                    sum16(kDeviceBlockSeed, bytesOf(p->customTables), sizeof p->customTables))
        << "\n";
    out << "keyboard repeat: delay " << p->repeatDelay.get() << ", speed " << p->repeatSpeed.get() << "\n";
}

void dumpStore(const std::vector<uint8_t>& bytes, std::ostream& out) {
    auto m = as<vx::macros::MacroStoreImage>(bytes);
    out << "macro store: " << m->count.get() << " macros"
        << (m->count.get() > vx::macros::kMaxMacros ? " (more than 100: the store is invalid)" : "") << "\n";
    out << "checksum: " << sumState(m->checksum.get(), vx::macros::storeChecksum(*m)) << "\n";
    // The count comes from the file and is limited before it is used as an index. A count that is
    // too large is printed unchanged above, with a note, and the first kMaxMacros entries are
    // still listed.
    int n = m->count.get() < vx::macros::kMaxMacros ? m->count.get() : vx::macros::kMaxMacros;
    for (int i = 0; i < n; ++i) {
        out << "macro " << i << "\n";
        dumpMacroHeader(m->macros[i], out, "  ");
        dumpDescriptor(m->macros[i].descriptor, out, "  ");
    }
}

// Holds a single macro, so its header and items are printed without indent, by the same helpers as
// those of the store.
void dumpMacroFile(const std::vector<uint8_t>& bytes, std::ostream& out) {
    auto m = as<vx::macros::MacroFile>(bytes);
    out << "exported macro\nchecksum: " << sumState(m->checksum.get(), vx::macros::exportChecksum(m->record))
        << "\n";
    dumpMacroHeader(m->record, out, "");
    dumpDescriptor(m->record.descriptor, out, "");
}

void dumpLightSync(const std::vector<uint8_t>& bytes, std::ostream& out) {
    auto r = as<LightSyncRecord>(bytes);
    out << "lighting record: effect " << int(r->effect) << ", option " << int(r->option) << ", brightness "
        << int(r->brightness) << ", speed " << int(r->speed) << ", devices " << fmt("%08X", r->kindMask.get())
        << "\n";
    out << "colour [" << rgbText(r->colour.rgb()) << "], slots";
    for (const LightSyncColour& c : r->palette) out << " [" << rgbText(c.rgb()) << "]";
    // The stored sum is taken straight from bytes 48 and 49 of the file, low byte first, while the
    // computed one is made from the copied record.
    out << "\nchecksum: " << sumState(getLe16(bytes.data() + 48), lightSyncChecksum(*r)) << "\n";
}

// The exact size dump() demands for a kind. 0 means there is none, which dump() takes as "not a
// known file"; a new kind therefore needs a case here as well as in dump().
size_t sizeOf(FileKind k) {
    switch (k) {
    case FileKind::MouseProfile: return sizeof(MouseProfile);
    case FileKind::KeyboardProfile: return sizeof(KeyboardProfile);
    case FileKind::MacroStore: return sizeof(vx::macros::MacroStoreImage);
    case FileKind::MacroFile: return sizeof(vx::macros::MacroFile);
    case FileKind::LightSync: return kLightSyncFileSize;
    case FileKind::Unknown: break;
    }
    return 0;
}

// Only `s` is turned to lower case, so `tail` must be given in lower case: "A.R17" matches ".r17".
// The cast is needed because tolower() is undefined for negative char values.
bool endsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

}  // namespace

FileKind guessKind(const std::string& path, size_t size) {
    // The size decides before the name, so a renamed file is still recognised. If two kinds had
    // the same size, the earlier one in this list would win.
    for (FileKind k : {FileKind::MouseProfile, FileKind::KeyboardProfile, FileKind::MacroStore, FileKind::MacroFile,
                       FileKind::LightSync})
        if (sizeOf(k) == size) return k;
    // Reached when the size fits no kind. The extension then lets dump() say which kind of file
    // has the wrong size, instead of calling it unknown.
    if (endsWith(path, ".r17")) return FileKind::MouseProfile;
    if (endsWith(path, ".d55")) return FileKind::KeyboardProfile;
    if (endsWith(path, ".orb")) return FileKind::MacroStore;
    if (endsWith(path, ".macro")) return FileKind::MacroFile;
    if (endsWith(path, ".bin")) return FileKind::LightSync;
    return FileKind::Unknown;
}

// The names must match exactly, including lower case; anything else gives Unknown, which dump()
// refuses.
FileKind kindFromName(const std::string& name) {
    if (name == "mouse") return FileKind::MouseProfile;
    if (name == "keyboard") return FileKind::KeyboardProfile;
    if (name == "store") return FileKind::MacroStore;
    if (name == "macro") return FileKind::MacroFile;
    if (name == "lightsync") return FileKind::LightSync;
    return FileKind::Unknown;
}

const char* kindName(FileKind k) {
    switch (k) {
    case FileKind::MouseProfile: return "mouse profile";
    case FileKind::KeyboardProfile: return "keyboard profile";
    case FileKind::MacroStore: return "macro store";
    case FileKind::MacroFile: return "exported macro";
    case FileKind::LightSync: return "lighting record";
    case FileKind::Unknown: break;
    }
    return "unknown";
}

// Returns false when the kind is unknown or the size is wrong, after printing why. A bad checksum
// still returns true, so callers that need to know about it have to look at the text.
bool dump(FileKind kind, const std::vector<uint8_t>& bytes, std::ostream& out) {
    const size_t want = sizeOf(kind);
    if (want == 0) {
        out << "not a known file (" << bytes.size() << " bytes)\n";
        return false;
    }
    // Has to stand before the printers: they copy whole records and read at fixed offsets without
    // checking the length again.
    if (bytes.size() != want) {
        out << "wrong size for a " << kindName(kind) << ": " << bytes.size() << " bytes, should be " << want
            << "; the program replaces such a file\n";
        return false;
    }
    switch (kind) {
    case FileKind::MouseProfile: dumpMouse(bytes, out); break;
    case FileKind::KeyboardProfile: dumpKeyboard(bytes, out); break;
    case FileKind::MacroStore: dumpStore(bytes, out); break;
    case FileKind::MacroFile: dumpMacroFile(bytes, out); break;
    case FileKind::LightSync: dumpLightSync(bytes, out); break;
    case FileKind::Unknown: return false;
    }
    return true;
}

}  // namespace vx::tools
