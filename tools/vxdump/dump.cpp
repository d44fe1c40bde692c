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
using vx::macros::KeyNameOfCode;

namespace {

std::string Utf8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

std::string Fmt(const char* f, unsigned a, unsigned b = 0, unsigned c = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

std::string SumState(uint16_t stored, uint16_t computed) {
    if (stored == computed) return Fmt("%04X ok", stored);
    return Fmt("%04X BAD (should be %04X)", stored, computed);
}

std::string RgbText(Rgb c) { return Fmt("%02X %02X %02X", c.r, c.g, c.b); }

std::string KeyName(uint16_t code) {
    std::u16string n = KeyNameOfCode(code).name;
    return n.empty() ? Fmt("usage %02X", code & 0x7FFF) : Utf8(n);
}

// One item of a descriptor in words.
std::string ItemText(uint16_t w) {
    const unsigned action = w >> 14;
    if (action == 3) return Fmt("delay %u ms", w & 0x3FFF);
    if (action == 2) return Fmt("?%04X", w);
    std::string s = action == 0 ? "press " : "release ";
    const unsigned source = (w >> 12) & 3;
    if (source == 0) {
        static const char* mods[4] = {"Ctrl", "Shift", "Alt", "Win"};
        std::string m;
        for (int i = 0; i < 4; ++i)
            if (w & (0x100 << i)) m += std::string(m.empty() ? "" : "+") + mods[i];
        if (w & 0xFF) m += (m.empty() ? "" : "+") + KeyName(w & 0xFF);
        return s + (m.empty() ? "(nothing)" : m);
    }
    if (source == 1) return s + KeyName(uint16_t(0x8000 | (w & 0x0FFF)));
    if (source == 2) {
        static const char* buttons[8] = {"Left", "Right", "Middle", "Backward", "Forward", "0x20", "TiltRight",
                                         "TiltLeft"};
        std::string b;
        for (int i = 0; i < 8; ++i)
            if (w & (1u << i)) b += std::string(b.empty() ? "" : "+") + buttons[i];
        int wheel = (w >> 8) & 0xF;
        if (wheel) b += (b.empty() ? "" : " ") + std::string("wheel ") + std::to_string(wheel >= 8 ? wheel - 16 : wheel);
        return s + "mouse " + (b.empty() ? "(nothing)" : b);
    }
    const unsigned f = w & 0xFF;
    static const char* functions[8] = {"?", "report rate cycle", "report rate up", "report rate down",
                                       "DPI cycle",  "DPI up", "DPI down", "layer shift"};
    if (f < 8) return s + functions[f];
    if (f >= 0xF0 && f <= 0xF3) {
        static const char* p[4] = {"open configurator", "profile cycle", "profile up", "profile down"};
        return s + p[f - 0xF0];
    }
    if ((f & 0xC0) == 0x80) return s + Fmt("launch program %u", f & 0x3F);
    if ((f & 0xC0) == 0xC0) return s + Fmt("type text %u", f & 0x3F);
    return s + Fmt("function %02X", f);
}

void DumpDescriptor(const ActionDescriptor& d, std::ostream& out, const std::string& indent) {
    out << indent << DescribeDescriptor(d) << "\n";
    if (d.count > kMaxActionItems) out << indent << "  item count " << int(d.count) << " is more than 125\n";
    for (size_t i = 0; i < d.safeCount(); ++i) out << indent << "  " << ItemText(d.item(i)) << "\n";
}

// The menu entry and caption an action is shown with.
void DumpAction(const ActionRecord& r, const std::u16string& launch, const std::u16string& text,
                std::ostream& out, const std::string& indent) {
    const ActionDescriptor& d = r.descriptor;
    const ActionMenuEntry* e = FindMenuAction(ButtonConfigMenu(), d);
    out << indent << "menu entry: " << (e ? e->name : "(none)") << "\n";
    ActionCaptionSource c = ActionCaptionOf(d, launch, text);
    switch (c.kind) {
    case ActionCaptionSource::Kind::Describe:
        out << indent << "caption: description of type " << c.describeType;
        if (c.describeType == kActionMacro) out << ", macro \"" << Utf8(r.name.str()) << "\"";
        out << "\n";
        break;
    case ActionCaptionSource::Kind::Text: out << indent << "caption: \"" << Utf8(c.text) << "\"\n"; break;
    case ActionCaptionSource::Kind::Row: out << indent << "caption: language row " << c.row << "\n"; break;
    }
    DumpDescriptor(d, out, indent);
}

void DumpMacroHeader(const ActionRecord& r, std::ostream& out, const std::string& indent) {
    out << indent << "name \"" << Utf8(r.name.str()) << "\", repeat " << int(r.repeatCount) << ", flags "
        << Fmt("%02X", r.recordFlags) << " (" << ((r.recordFlags & kRecordDelays) ? "record delays" : "no delays")
        << ((r.recordFlags & kUseFixedDelay) ? ", fixed delay" : "")
        << ((r.recordFlags & kRecordAfter) ? ", record after" : ", record before") << "), fixed delay "
        << r.fixedDelayMs.get() << " ms\n";
    out << indent << "loop: times " << int(r.loopTimes) << ", until press " << int(r.loopUntilPress)
        << ", until release " << int(r.loopUntilRelease) << "; no modifier " << int(r.noModifier) << ", modifiers "
        << int(r.modifierFlags[0]) << int(r.modifierFlags[1]) << int(r.modifierFlags[2]) << int(r.modifierFlags[3])
        << "\n";
}

template <class Record>
std::unique_ptr<Record> As(const std::vector<uint8_t>& bytes) {
    auto r = std::make_unique<Record>();
    std::memcpy(r.get(), bytes.data(), sizeof(Record));
    return r;
}

void DumpMouse(const std::vector<uint8_t>& bytes, std::ostream& out) {
    auto p = As<MouseProfile>(bytes);
    out << "mouse profile \"" << Utf8(p->name.str()) << "\"\n";
    out << "program: \"" << Utf8(p->program.str()) << "\"\n";
    out << "file checksum: " << SumState(p->checksum.get(), Sum16(kMouseFileSeed, bytes.data(), bytes.size() - 2))
        << "\n";
    for (int a = 0; a < kMouseActions; ++a) {
        out << "Btn" << (a + 1) << " (button " << (a % 8) << ", layer " << (a < 8 ? 'A' : 'B') << ")\n";
        DumpAction(p->action(a), p->launchPaths[a].str(), p->sendStrings[a].str(), out, "  ");
        if (!p->launchPaths[a].empty()) out << "  launch path: \"" << Utf8(p->launchPaths[a].str()) << "\"\n";
        if (!p->sendStrings[a].empty()) out << "  text: \"" << Utf8(p->sendStrings[a].str()) << "\"\n";
    }
    for (int j = 0; j < kMouseButtons; ++j) {
        const MouseButtonBlock& b = p->buttonTable[j];
        bool same = b.layerA == p->action(j).descriptor && b.layerB == p->action(j + 8).descriptor;
        out << "device block " << j << ": checksum "
            << SumState(b.sum.get(), Sum16(kDeviceBlockSeed, BytesOf(b), 510))
            << (same ? ", matches the actions" : ", DIFFERS from the actions") << "\n";
    }
    const MouseSettingsBlock& s = p->settings;
    out << "settings: report interval " << int(s.reportInterval) << ", DPI stage " << int(s.dpiStage) << ", effect "
        << Fmt("%02X", s.effect) << ", brightness " << int(s.brightness) << ", speed " << int(s.speed) << "\n";
    for (int i = 0; i < kMouseDpiStages; ++i) {
        auto dpi = DpiOfCode(s.stages[i].dpiCode);
        out << "  stage " << i << ": " << (s.stages[i].enabled ? "on" : "off") << ", code " << int(s.stages[i].dpiCode)
            << " = " << (dpi ? std::to_string(*dpi) + " DPI" : std::string("not in the table")) << ", colour "
            << RgbText(s.stages[i].colour) << "\n";
    }
    out << "  device bytes 20-22: " << Fmt("%02X %02X %02X", s.device20[0], s.device20[1], s.device20[2])
        << ", 24-26: " << Fmt("%02X %02X %02X", s.device24[0], s.device24[1], s.device24[2]) << "\n";
    out << "  shift mask " << Fmt("%02X", s.shiftMask)
        << (s.shiftMask == MouseShiftMask(*p) ? "" : Fmt(" (the actions give %02X)", MouseShiftMask(*p))) << "\n";
    out << "  colour 1 " << RgbText(s.colour1) << ", colour 2 " << RgbText(s.colour2) << "\n";
    out << "  checksum " << SumState(s.sum.get(), Sum16(kDeviceBlockSeed, BytesOf(s), 33)) << "\n";
    const MousePointerBlock& w = p->pointer;
    out << "pointer: speed " << w.pointerSpeed.get() << ", enhanced precision " << int(w.enhancePrecision)
        << ", double click " << w.doubleClickMs.get() << " ms, reserved "
        << Fmt("%02X %02X %02X", w.reserved[0], w.reserved[1], w.reserved[2])
        << Fmt(" %02X %02X", w.reserved[3], w.reserved[4]) << "\n  palette";
    for (const LeU32& c : w.palette) out << Fmt(" %06X", c.get());
    out << ", selected " << w.selectedColour.get() << "\n";
}

void DumpKeyboard(const std::vector<uint8_t>& bytes, std::ostream& out) {
    auto p = As<KeyboardProfile>(bytes);
    out << "keyboard profile \"" << Utf8(p->name.str()) << "\"\n";
    out << "program: \"" << Utf8(p->program.str()) << "\"\n";
    out << "file checksum: "
        << SumState(p->checksum.get(), Sum16(kKeyboardFileSeed, bytes.data(), bytes.size() - 2)) << "\n";
    for (int k = 0; k < kKeyboardKeys; ++k) {
        out << "key " << (k + 1) << "\n";
        DumpAction(p->actions[k], p->launchPaths[k].str(), p->sendStrings[k].str(), out, "  ");
        if (!p->launchPaths[k].empty()) out << "  launch path: \"" << Utf8(p->launchPaths[k].str()) << "\"\n";
        if (!p->sendStrings[k].empty()) out << "  text: \"" << Utf8(p->sendStrings[k].str()) << "\"\n";
        const KeyboardKeyBlock& b = p->keyBlocks[k];
        out << "  device block: checksum " << SumState(b.sum.get(), Sum16(kDeviceBlockSeed, BytesOf(b.action), 254))
            << (b.action == p->actions[k].descriptor ? ", matches the action" : ", DIFFERS from the action")
            << "\n";
    }
    const KeyboardSettingsBlock& s = p->settings;
    out << "settings: game mode " << int(s.gameMode) << ", options " << Fmt("%02X", s.gameOptions) << ", brightness "
        << int(s.brightness) << ", changed " << int(s.changed) << ", current slot " << int(s.currentSlot)
        << ", rollover " << (s.rollover ? "N keys" : "6 keys") << "\n";
    out << "  slot types " << Fmt("%u %u %u", s.slotType[0], s.slotType[1], s.slotType[2])
        << Fmt(" %u", s.slotType[3]) << "\n  type params (colour/speed):";
    for (int t = 0; t < kKeyboardEffectTypes; ++t) out << Fmt(" %u:%u/%u", t, s.typeParams[t][0], s.typeParams[t][1]);
    out << "\n";
    static const int kTableTypes[7] = {0, 1, 2, 3, 6, 10, 11};
    for (int i = 0; i < 7; ++i) {
        out << "  colours of type " << kTableTypes[i] << ":";
        for (const Rgb& c : s.colourTables[i]) out << " [" << RgbText(c) << "]";
        out << "\n";
    }
    out << "  two colours: [" << RgbText(s.twoColours[0]) << "] [" << RgbText(s.twoColours[1]) << "]\n";
    out << "  checksum " << SumState(s.sum.get(), Sum16(kDeviceBlockSeed, BytesOf(s), 187)) << "\n";
    for (int n = 0; n < kKeyboardEffectSlots; ++n) {
        int lit = 0;
        for (int i = 0; i < 126; ++i)
            if (p->customTables[n].red[i] || p->customTables[n].green[i] || p->customTables[n].blue[i]) ++lit;
        out << "custom slot " << n << ": " << lit << " keys lit, colour/speed " << int(p->customParams[n][0]) << "/"
            << int(p->customParams[n][1]) << ", colours";
        for (const Rgb& c : p->customColours[n]) out << " [" << RgbText(c) << "]";
        out << "\n";
    }
    out << "custom tables checksum "
        << SumState(p->customTablesSum.get(),
                    Sum16(kDeviceBlockSeed, BytesOf(p->customTables), sizeof p->customTables))
        << "\n";
    out << "keyboard repeat: delay " << p->repeatDelay.get() << ", speed " << p->repeatSpeed.get() << "\n";
}

void DumpStore(const std::vector<uint8_t>& bytes, std::ostream& out) {
    auto m = As<vx::macros::MacroStoreImage>(bytes);
    out << "macro store: " << m->count.get() << " macros"
        << (m->count.get() > vx::macros::kMaxMacros ? " (more than 100: the store is invalid)" : "") << "\n";
    out << "checksum: " << SumState(m->checksum.get(), vx::macros::StoreChecksum(*m)) << "\n";
    int n = m->count.get() < vx::macros::kMaxMacros ? m->count.get() : vx::macros::kMaxMacros;
    for (int i = 0; i < n; ++i) {
        out << "macro " << i << "\n";
        DumpMacroHeader(m->macros[i], out, "  ");
        DumpDescriptor(m->macros[i].descriptor, out, "  ");
    }
}

void DumpMacroFile(const std::vector<uint8_t>& bytes, std::ostream& out) {
    auto m = As<vx::macros::MacroFile>(bytes);
    out << "exported macro\nchecksum: " << SumState(m->checksum.get(), vx::macros::ExportChecksum(m->record))
        << "\n";
    DumpMacroHeader(m->record, out, "");
    DumpDescriptor(m->record.descriptor, out, "");
}

void DumpLightSync(const std::vector<uint8_t>& bytes, std::ostream& out) {
    auto r = As<LightSyncRecord>(bytes);
    out << "lighting record: effect " << int(r->effect) << ", option " << int(r->option) << ", brightness "
        << int(r->brightness) << ", speed " << int(r->speed) << ", devices " << Fmt("%08X", r->kindMask.get())
        << "\n";
    out << "colour [" << RgbText(r->colour.rgb()) << "], slots";
    for (const LightSyncColour& c : r->palette) out << " [" << RgbText(c.rgb()) << "]";
    out << "\nchecksum: " << SumState(GetLe16(bytes.data() + 48), LightSyncChecksum(*r)) << "\n";
}

size_t SizeOf(FileKind k) {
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

bool EndsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

}  // namespace

FileKind GuessKind(const std::string& path, size_t size) {
    for (FileKind k : {FileKind::MouseProfile, FileKind::KeyboardProfile, FileKind::MacroStore, FileKind::MacroFile,
                       FileKind::LightSync})
        if (SizeOf(k) == size) return k;
    if (EndsWith(path, ".r17")) return FileKind::MouseProfile;
    if (EndsWith(path, ".d55")) return FileKind::KeyboardProfile;
    if (EndsWith(path, ".orb")) return FileKind::MacroStore;
    if (EndsWith(path, ".macro")) return FileKind::MacroFile;
    if (EndsWith(path, ".bin")) return FileKind::LightSync;
    return FileKind::Unknown;
}

FileKind KindFromName(const std::string& name) {
    if (name == "mouse") return FileKind::MouseProfile;
    if (name == "keyboard") return FileKind::KeyboardProfile;
    if (name == "store") return FileKind::MacroStore;
    if (name == "macro") return FileKind::MacroFile;
    if (name == "lightsync") return FileKind::LightSync;
    return FileKind::Unknown;
}

const char* KindName(FileKind k) {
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

bool Dump(FileKind kind, const std::vector<uint8_t>& bytes, std::ostream& out) {
    const size_t want = SizeOf(kind);
    if (want == 0) {
        out << "not a known file (" << bytes.size() << " bytes)\n";
        return false;
    }
    if (bytes.size() != want) {
        out << "wrong size for a " << KindName(kind) << ": " << bytes.size() << " bytes, should be " << want
            << "; the program replaces such a file\n";
        return false;
    }
    switch (kind) {
    case FileKind::MouseProfile: DumpMouse(bytes, out); break;
    case FileKind::KeyboardProfile: DumpKeyboard(bytes, out); break;
    case FileKind::MacroStore: DumpStore(bytes, out); break;
    case FileKind::MacroFile: DumpMacroFile(bytes, out); break;
    case FileKind::LightSync: DumpLightSync(bytes, out); break;
    case FileKind::Unknown: return false;
    }
    return true;
}

}  // namespace vx::tools
