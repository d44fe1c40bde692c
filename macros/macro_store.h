// The macro library: up to 100 named macros shared by all devices, kept in
// "macro.orb" in the configuration folder, with single macros exported to
// and imported from ".macro" files. A macro is the same 300-byte
// ActionRecord a profile keeps for one button.
//
// MacroStore also holds the macro dialog's working copy ("current record")
// and its selection, because several store operations act on them; it has
// no window of its own and tells a listener when the names change.
#pragma once

#include "devices/action.h"
#include "devices/config_files.h"
#include "devices/record_bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vx::macros {

using vx::devices::ActionDescriptor;
using vx::devices::ActionRecord;

inline constexpr int kMaxMacros = 100;
inline constexpr size_t kMacroNameUnits = 15;  // characters of a name (16-unit field)
inline constexpr size_t kMaxMacroEvents = 125;
inline constexpr uint16_t kStoreSeed = 0xDBDB;
inline constexpr uint16_t kExportSeed = 0x9999;
inline constexpr char kStoreFileName[] = "macro.orb";
inline constexpr char kMacroExtension[] = ".macro";

// MacroEvent: 16-bit item of macro, repeat and key-combination descriptors.
enum EventAction : uint16_t { Press = 0, Release = 1, Delay = 3 };
enum EventSource : uint16_t { KeyboardSource = 0, ConsumerSource = 1, MouseSource = 2 };
inline constexpr uint16_t makeEvent(EventAction a, EventSource s, uint16_t code) {
    return uint16_t((uint16_t(a) << 14) | (uint16_t(s) << 12) | (code & 0x0FFF));
}
inline constexpr uint16_t makeDelayEvent(int ms) {
    return uint16_t(0xC000 | (ms < 1 ? 1 : ms > 16383 ? 16383 : ms));
}
inline constexpr EventAction actionOfEvent(uint16_t e) { return EventAction(e >> 14); }
inline constexpr EventSource sourceOfEvent(uint16_t e) { return EventSource((e >> 12) & 3); }

// Descriptor kinds the macro editors write.
enum DescriptorKind : uint8_t { MouseRepeat = 2, KeyCombination = 3, KeyRepeat = 4, Macro = 8 };
inline constexpr uint8_t kRepeatUntilPressAgain = 0x80;

// "macro.orb": count, 100 slots, checksum.
struct MacroStoreImage {
    vx::devices::LeU16 count;
    ActionRecord macros[kMaxMacros];
    vx::devices::LeU16 checksum;  // 0xDBDB + sum of bytes 0..30001
};
// An exported ".macro" file: the record and its checksum.
struct MacroFile {
    ActionRecord record;
    vx::devices::LeU16 checksum;  // 0x9999 + sum of the 300 record bytes
};
static_assert(sizeof(MacroStoreImage) == 30004 && vx::devices::kIsByteRecord<MacroStoreImage>);
static_assert(offsetof(MacroStoreImage, macros) == 2 && offsetof(MacroStoreImage, checksum) == 30002);
static_assert(sizeof(MacroFile) == 302 && offsetof(MacroFile, checksum) == 300);

uint16_t storeChecksum(const MacroStoreImage& image);
uint16_t exportChecksum(const ActionRecord& r);

// A new record: empty name, RepeatCount 1, RecordFlags 5, FixedDelayMs 20,
// LoopTimes 1, the default macro descriptor.
ActionRecord newMacroRecord();

// For a key combination with at least 4 events: a modifier flag per non-zero
// modifier slot, NoModifier cleared.
void deriveModifierFlags(ActionRecord& r);
// The playback options, applied when a macro's events are saved into its
// record: RepeatCount from the repeat edit's text (1 when not a number),
// bit 7 cleared, then LoopTimes → repeat count, LoopUntilPress → bit 7 set,
// LoopUntilRelease → repeat count 0.
void applyPlaybackOptions(ActionRecord& r, std::u16string_view repeatText);

// UTF-16 helpers for names.
std::u16string toU16(std::string_view ascii);

class MacroStore {
public:
    explicit MacroStore(std::string configFolder);

    std::string storeFileName() const;

    // Reads "macro.orb". A missing file is replaced by an empty store that
    // is written at once; an invalid one (not exactly 30004 bytes, count
    // above 100, wrong checksum) is moved aside first; one that cannot be
    // read is left alone and the empty store lives in memory only (see
    // ConfigFiles). Unit 15 of every name is forced to NUL. `showList`
    // tells the listener to refill the name list. Returns false when the
    // file could not be used.
    bool loadStore(bool showList = false);
    // Writes "macro.orb" whole (temporary file and rename). False, and
    // reported, when it could not be written.
    bool saveStore();
    // The file rules of "macro.orb" and where its problems go.
    vx::devices::ConfigFiles& files() { return files_; }

    int count() const { return image_->count.get(); }
    const ActionRecord& slot(int i) const { return image_->macros[i]; }
    std::u16string nameOf(int i) const { return image_->macros[i].name.str(); }
    const MacroStoreImage& image() const { return *image_; }

    // The dialog's working copy and selection (-1 = none).
    ActionRecord& current() { return current_; }
    const ActionRecord& current() const { return current_; }
    int selection() const { return selection_; }
    // Selects a slot: the working copy takes its name and descriptor and
    // keeps its own header options; an invalid slot selects nothing and the
    // working copy becomes a new record.
    void select(int slot);

    int findByName(std::u16string_view name) const;
    int findByEvents(const ActionDescriptor& d) const;
    // Appends a new record (named when `name` is not empty), makes it the
    // working copy and the selection. -1 when the store is full.
    int addMacro(std::u16string_view name);
    void storeCurrent(int slot);
    // Names the working copy (cut to 15 units) and stores it into the slot.
    bool setName(int slot, std::u16string_view name);
    void deleteMacro(int slot);
    // Gives every unnamed macro (or only the selected one) the lowest free
    // "New-%05d" name, n = 1..100.
    void nameUnnamed(bool all);
    // The "Copy" button: a new slot holding the working copy, named with the
    // lowest free "Copy-%05d" (n = 0..99), selected. -1 when not possible.
    int copyCurrent();

    // Whether the selected macro may be exported (it has events and a name).
    bool canExport() const;
    // Writes the working copy and its checksum to `path`; `reason` gets why
    // it could not be written.
    bool exportMacro(const std::string& path, std::string* reason = nullptr) const;
    // Imports a ".macro" file (see the naming rules); returns the target
    // slot, or -1 when nothing was imported.
    int importMacro(const std::string& path);
    // Makes sure the macro of a button is in the store: a stored macro with
    // the same events replaces the button's record; otherwise the macro is
    // added under a "[%05d]" name, which the button's record takes too.
    // Returns true when the button's record changed.
    bool adoptMacro(ActionRecord& button);

    // Told when the visible name list must be refilled (`names changed`) and
    // when the store changed on disk behind an open dialog.
    std::function<void()> onNamesChanged;
    std::function<void()> onStoreChanged;

private:
    void setCount(int n) { image_->count.set(uint16_t(n)); }
    void namesChanged() {
        if (onNamesChanged) onNamesChanged();
    }
    int firstUnnamed() const;

    std::string folder_;
    vx::devices::ConfigFiles files_;
    std::unique_ptr<MacroStoreImage> image_;
    ActionRecord current_;
    int selection_ = -1;
};

}  // namespace vx::macros
