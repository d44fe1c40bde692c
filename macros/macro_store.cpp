/*
 * Holds the macro library as one in-memory image with the exact layout of its file, the used slots
 * packed from 0 to count - 1. A selection and a working copy sit beside it, and several edits go
 * through that copy before reaching a slot. Adding, naming, deleting and importing change memory
 * only and reach the disk with saveStore, while loadStore and adoptMacro can write the file
 * themselves. Byte sums are checked when a store or a single macro is read back.
 */
#include "macros/macro_store.h"

#include "devices/record_file.h"
#include "devices/sum.h"

#include <cstdio>
#include <cstring>

namespace vx::macros {

using vx::devices::bytesOf;
using vx::devices::kActionHeaderSize;

uint16_t storeChecksum(const MacroStoreImage& image) {
    return vx::devices::sum16(kStoreSeed, bytesOf(image), sizeof image - 2);
}

uint16_t exportChecksum(const ActionRecord& r) { return vx::devices::sum16(kExportSeed, bytesOf(r), sizeof r); }

ActionRecord newMacroRecord() {
    ActionRecord r;
    // Records are compared and summed byte by byte, so even bytes that no field below sets must
    // have a known value.
    std::memset(&r, 0, sizeof r);
    r.repeatCount = 1;
    r.recordFlags = vx::devices::kRecordDelays | vx::devices::kRecordAfter;
    r.fixedDelayMs.set(20);
    r.loopTimes = 1;
    r.descriptor = vx::devices::defaultMacroDescriptor();
    return r;
}

// The low 12 bits of an event are its code, so a slot counts as used only when those are non-zero:
// 0x00E0 sets its flag, while 0x4000, a release with code 0, clears it. Other kinds and shorter
// descriptors leave the flags as they were.
void deriveModifierFlags(ActionRecord& r) {
    const ActionDescriptor& d = r.descriptor;
    if (d.kind() != KeyCombination || d.count < 4) return;
    for (int i = 0; i < 4; ++i) r.modifierFlags[i] = (d.item(size_t(i)) & 0x0FFF) != 0 ? 1 : 0;
    r.noModifier = 0;
}

void applyPlaybackOptions(ActionRecord& r, std::u16string_view repeatText) {
    // The repeat edit holds digits only and is kept within 1..255; anything
    // else counts as 1.
    int value = 0;
    // The three-digit limit keeps value at 999 or less, so it cannot overflow. "007" gives 7,
    // while "300" and "0255" both end as 1.
    bool number = !repeatText.empty() && repeatText.size() <= 3;
    for (char16_t c : repeatText) {
        if (c < u'0' || c > u'9') {
            number = false;
            break;
        }
        value = value * 10 + (c - u'0');
    }
    if (!number || value < 1 || value > 255) value = 1;
    r.repeatCount = uint8_t(value);
    ActionDescriptor& d = r.descriptor;
    d.type &= 0x7F;
    if (r.loopTimes)
        d.repeat = r.repeatCount;
    else if (r.loopUntilPress)
        d.type |= kRepeatUntilPressAgain;
    else
        d.repeat = 0;
}

std::u16string toU16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

namespace {

std::u16string numbered(const char* format, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return toU16(buf);
}

std::u16string_view cut(std::u16string_view s, size_t units) { return s.substr(0, units < s.size() ? units : s.size()); }

}  // namespace

MacroStore::MacroStore(std::string configFolder)
    : folder_(std::move(configFolder)), image_(std::make_unique<MacroStoreImage>()), current_(newMacroRecord()) {
    std::memset(image_.get(), 0, sizeof *image_);
}

static_assert(std::string_view(kStoreFileName) == std::string_view(vx::devices::kSharedConfigFileNames[1]));

std::string MacroStore::storeFileName() const { return vx::devices::joinPath(folder_, kStoreFileName); }

bool MacroStore::loadStore(bool showList) {
    auto bytes = files_.load(storeFileName(), sizeof(MacroStoreImage), [](std::span<const uint8_t> b) {
        auto image = std::make_unique<MacroStoreImage>();
        std::memcpy(image.get(), b.data(), sizeof *image);
        // The count is checked as well as the sum because it later bounds the loops over the 100
        // slots.
        return image->count.get() <= kMaxMacros && storeChecksum(*image) == image->checksum.get();
    });
    const bool valid = bytes.has_value();
    if (valid) {
        std::memcpy(image_.get(), bytes->data(), sizeof *image_);
    } else {
        std::memset(image_.get(), 0, sizeof *image_);
        // A file kept in place (unreadable, or damaged and not moved) is
        // not written over.
        if (!files_.isKept(storeFileName())) saveStore();
    }
    // Comes after the checksum test, as it may change bytes the sum covers; saveStore computes a
    // new sum before it writes.
    for (ActionRecord& r : image_->macros) r.name.setUnit(kMacroNameUnits, 0);
    if (selection_ >= count()) selection_ = -1;
    if (showList) namesChanged();
    return valid;
}

bool MacroStore::saveStore() {
    image_->checksum.set(storeChecksum(*image_));
    return files_.save(storeFileName(), bytesOf(*image_), sizeof *image_);
}

void MacroStore::select(int slot) {
    if (slot >= 0 && slot < count()) {
        selection_ = slot;
        // The header options stay those of the working copy, and a later storeCurrent writes them
        // into the slot with the rest.
        current_.name = image_->macros[slot].name;
        current_.descriptor = image_->macros[slot].descriptor;
    } else {
        selection_ = -1;
        current_ = newMacroRecord();
    }
}

int MacroStore::findByName(std::u16string_view name) const {
    for (int i = 0; i < count(); ++i)
        if (image_->macros[i].name.str() == name) return i;
    return -1;
}

// Matches on the events alone: descriptors that differ in kind or repeat count still count as the
// same macro.
int MacroStore::findByEvents(const ActionDescriptor& d) const {
    for (int i = 0; i < count(); ++i) {
        const ActionDescriptor& s = image_->macros[i].descriptor;
        if (s.count == d.count && std::memcmp(s.items, d.items, d.safeCount() * 2) == 0) return i;
    }
    return -1;
}

int MacroStore::firstUnnamed() const {
    for (int i = 0; i < count(); ++i)
        if (image_->macros[i].name.empty()) return i;
    return -1;
}

int MacroStore::addMacro(std::u16string_view name) {
    if (count() >= kMaxMacros) return -1;
    const int slot = count();
    current_ = newMacroRecord();
    if (!name.empty()) current_.name.set(cut(name, kMacroNameUnits));
    image_->macros[slot] = current_;
    setCount(slot + 1);
    selection_ = slot;
    namesChanged();
    return slot;
}

void MacroStore::storeCurrent(int slot) {
    if (slot < 0 || slot >= count()) return;
    image_->macros[slot] = current_;
    namesChanged();
}

bool MacroStore::setName(int slot, std::u16string_view name) {
    if (name.empty() || slot < 0 || slot >= count()) return false;
    // For the selected slot the whole working copy is stored, so edits waiting in it go in
    // together with the name.
    if (slot == selection_) {
        current_.name.set(cut(name, kMacroNameUnits));
        storeCurrent(slot);
    } else {
        // Not the working copy's slot: rename it without overwriting its
        // contents with another macro's.
        image_->macros[slot].name.set(cut(name, kMacroNameUnits));
        namesChanged();
    }
    return true;
}

// Closes the gap so the used slots stay packed: deleting slot 1 of 5 moves 2..4 down to 1..3 and
// zeroes slot 4.
void MacroStore::deleteMacro(int slot) {
    const int n = count();
    if (slot < 0 || slot >= n) return;
    for (int i = slot; i + 1 < n; ++i) image_->macros[i] = image_->macros[i + 1];
    std::memset(&image_->macros[n - 1], 0, sizeof(ActionRecord));
    setCount(n - 1);
    int sel = selection_;
    // The selection keeps its number unless that is now past the end; deleting the only macro
    // makes it -1. select() then reloads the working copy, dropping edits not yet stored.
    if (sel >= n - 1) sel = n - 2;
    select(sel);
    namesChanged();
}

void MacroStore::nameUnnamed(bool all) {
    int first = 0, last = count() - 1;
    if (!all) {
        if (selection_ < 0 || selection_ >= count()) return;
        first = last = selection_;
    }
    bool renamed = false;
    for (int i = first; i <= last; ++i) {
        if (!image_->macros[i].name.empty()) continue;
        // At most 99 other macros can hold these names, so one of the 100 is free.
        for (int n = 1; n <= 100; ++n) {
            std::u16string name = numbered("New-%05d", n);
            if (findByName(name) >= 0) continue;
            image_->macros[i].name.set(name);
            if (i == selection_) current_.name.set(name);
            renamed = true;
            break;
        }
    }
    if (renamed) namesChanged();
}

// Duplicates the working copy, including edits not yet stored; the slot it came from keeps its
// name and contents.
int MacroStore::copyCurrent() {
    if (selection_ < 0 || selection_ >= count() || count() >= kMaxMacros) return -1;
    for (int n = 0; n <= 99; ++n) {
        std::u16string name = numbered("Copy-%05d", n);
        if (findByName(name) >= 0) continue;
        const int slot = count();
        current_.name.set(name);
        image_->macros[slot] = current_;
        setCount(slot + 1);
        selection_ = slot;
        namesChanged();
        return slot;
    }
    return -1;
}

bool MacroStore::canExport() const {
    return selection_ >= 0 && selection_ < count() && current_.descriptor.count >= 1 && !current_.name.empty();
}

bool MacroStore::exportMacro(const std::string& path, std::string* reason) const {
    if (!canExport()) return false;
    MacroFile f;
    f.record = current_;
    f.checksum.set(exportChecksum(current_));
    return vx::devices::writeFileAtomic(path, bytesOf(f), sizeof f, reason);
}

int MacroStore::importMacro(const std::string& path) {
    if (count() >= kMaxMacros) return -1;
    auto bytes = vx::devices::readExactFile(path, sizeof(MacroFile));
    if (!bytes) return -1;
    MacroFile file;
    std::memcpy(&file, bytes->data(), sizeof file);
    if (exportChecksum(file.record) != file.checksum.get()) return -1;

    const std::u16string original = file.record.name.str();
    std::u16string candidate = original;
    int attempts = 0;
    // Suffixes go onto the original name, cut to leave room, so they do not pile up: a 15-unit
    // name keeps 13 units before "#1" and 12 before "#10".
    while (findByName(candidate) >= 0 && attempts < count()) {
        ++attempts;
        std::u16string suffix = u"#" + toU16(std::to_string(attempts));
        candidate = std::u16string(cut(original, kMacroNameUnits - suffix.size())) + suffix;
    }
    // A 15-unit name already ending in "#1" produces itself again on the first attempt, so the
    // loop can run out of attempts with the name still taken. The store is unchanged at this
    // point.
    if (findByName(candidate) >= 0) return -1;

    // Saved before current_ is overwritten, so the header options of the working copy survive the
    // import and those in the file are dropped.
    uint8_t previousHeader[kActionHeaderSize];
    std::memcpy(previousHeader, bytesOf(current_), kActionHeaderSize);

    int target = firstUnnamed();
    if (target < 0) {
        if (count() >= kMaxMacros) return -1;
        target = count();
        image_->macros[target] = newMacroRecord();
        image_->macros[target].name.set(candidate);
        setCount(target + 1);
    }
    current_ = file.record;
    std::memcpy(bytesOf(current_), previousHeader, kActionHeaderSize);
    current_.name.set(candidate);
    image_->macros[target] = current_;
    selection_ = target;
    // An import whose name is empty gets its "New-" name here, as does any other unnamed slot.
    nameUnnamed(true);
    namesChanged();
    return target;
}

// Reloads the store first, which drops in-memory edits not yet saved, then looks for the button's
// events. A match replaces the whole button record, header options included. If the macro is not
// found and the store is full, the button stays unchanged and the result is false.
bool MacroStore::adoptMacro(ActionRecord& button) {
    if (button.descriptor.count == 0) return false;
    loadStore(false);
    const ActionRecord before = button;
    int found = findByEvents(button.descriptor);
    if (found >= 0) {
        button = image_->macros[found];
    } else {
        std::u16string name;
        for (int n = 0; n <= 99 && name.empty(); ++n) {
            std::u16string candidate = numbered("[%05d]", n);
            if (findByName(candidate) < 0) name = candidate;
        }
        if (name.empty() || count() >= kMaxMacros) return false;
        ActionRecord adopted = newMacroRecord();
        adopted.name.set(name);
        adopted.descriptor = button.descriptor;
        const int slot = count();
        image_->macros[slot] = adopted;
        setCount(slot + 1);
        button = adopted;
        saveStore();
    }
    if (onStoreChanged) onStoreChanged();
    return std::memcmp(&before, &button, sizeof button) != 0;
}

}  // namespace vx::macros
