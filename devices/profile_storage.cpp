/*
 * Keeps five fixed-size profile records, held in buffers the caller owns, in step with their
 * files. Loading and importing copy checked bytes into a buffer; saving and exporting recompute
 * the checksum in the buffer first, then write it out. The program paths exist twice, in the
 * records and in programPaths_, and only refreshProgramPaths carries them over, so code that edits
 * a record directly must call it or saveProfiles afterwards. The kept marks in files_ decide
 * whether an existing slot or ini file may be overwritten.
 */
#include "devices/profile_storage.h"

#include "devices/ini.h"
#include "devices/record_file.h"
#include "devices/sum.h"

#include <QByteArray>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace vx::devices {

namespace fs = std::filesystem;

ProfileStorage::ProfileStorage(ProfileFormat format, std::string configFolder,
                               std::array<uint8_t*, kProfileSlots> records)
    : format_(std::move(format)), folder_(std::move(configFolder)), records_(records) {
    // Whatever the caller's buffers held is lost here; no file is read until loadProfiles.
    for (uint8_t* r : records_) std::memset(r, 0, format_.recordSize);
}

std::string ProfileStorage::slotFileName(int slot) const {
    return joinPath(folder_, "Default" + std::to_string(slot + 1) + format_.extension);
}

std::string ProfileStorage::iniFileName() const { return joinPath(folder_, format_.iniName); }

// For a 1000-byte record, bytes 0 to 997 are summed and compared with bytes 998 and 999, low byte
// first. recordSize must be at least 2.
bool ProfileStorage::validRecord(const uint8_t* data) const {
    size_t n = format_.recordSize;
    return sum16(format_.seed, data, n - 2) == getLe16(data + n - 2);
}

bool ProfileStorage::checksumValid(int slot) const { return validRecord(records_[size_t(slot)]); }

void ProfileStorage::updateChecksum(int slot) {
    uint8_t* r = records_[size_t(slot)];
    size_t n = format_.recordSize;
    putLe16(r + n - 2, sum16(format_.seed, r, n - 2));
}

// Bit s of the result stands for slot s: defaults in slots 0 and 3 give 1 + 8 = 9. A slot above 4
// loads nothing and gives 0.
unsigned ProfileStorage::loadProfiles(int slot) {
    unsigned repaired = 0;
    forSlots(slot, [&](int s) {
        const std::string file = slotFileName(s);
        // validRecord reads recordSize bytes whatever the span's length, so it relies on load
        // passing a buffer that long.
        auto bytes = files_.load(file, format_.recordSize,
                                 [this](std::span<const uint8_t> b) { return validRecord(b.data()); });
        if (bytes) {
            std::memcpy(records_[size_t(s)], bytes->data(), format_.recordSize);
        } else {
            buildDefaultProfile(s);
            // A file kept in place (unreadable, or damaged and not moved)
            // is not written over; the defaults live in memory only.
            if (!files_.isKept(file)) {
                updateChecksum(s);
                files_.save(file, records_[size_t(s)], format_.recordSize);
                keptDefaults_[size_t(s)].clear();
            } else {
                const uint8_t* r = records_[size_t(s)];
                // The snapshot includes the checksum; saveProfiles compares the whole record with
                // it to tell whether the user has changed anything.
                keptDefaults_[size_t(s)].assign(r, r + format_.recordSize);
            }
            repaired |= 1u << s;
        }
    });
    refreshProgramPaths();
    return repaired;
}

bool ProfileStorage::saveProfiles(int slot) {
    bool ok = true;
    forSlots(slot, [&](int s) {
        // Must come before the comparison below: an edit that was undone gets its old checksum
        // back and so matches the snapshot again.
        updateChecksum(s);
        // A kept file whose profile still holds the defaults it was given
        // has nothing to save; an edited one fails (and is reported).
        const auto& kept = keptDefaults_[size_t(s)];
        // The size test rules out an empty snapshot, for which memcmp would compare nothing and
        // report a match. The return ends this slot only.
        if (files_.isKept(slotFileName(s)) && kept.size() == format_.recordSize &&
            std::memcmp(kept.data(), records_[size_t(s)], kept.size()) == 0)
            return;
        if (!files_.save(slotFileName(s), records_[size_t(s)], format_.recordSize)) ok = false;
    });
    refreshProgramPaths();
    return ok;
}

// The order matters: fillDefaults works over the existing bytes, so they are zeroed first; the
// name replaces any the model set; the checksum covers both. programPaths_ stays as it was until
// the next refresh.
void ProfileStorage::buildDefaultProfile(int slot) {
    forSlots(slot, [&](int s) {
        uint8_t* r = records_[size_t(s)];
        std::memset(r, 0, format_.recordSize);
        if (format_.fillDefaults) format_.fillDefaults(s, std::span<uint8_t>(r, format_.recordSize));
        std::string name = "PROFILE" + std::to_string(s + 1);
        setText16(r, kProfileNameUnits, std::u16string(name.begin(), name.end()));
        updateChecksum(s);
    });
}

// Unlike saveProfiles, -1 does not mean all slots here. The checksum is also updated in the record
// in memory, even if the write then fails.
bool ProfileStorage::exportProfileRecord(int slot, const std::string& path, std::string* reason) {
    if (slot < 0 || slot >= kProfileSlots) return false;
    updateChecksum(slot);
    return writeFileAtomic(path, records_[size_t(slot)], format_.recordSize, reason);
}

// Only memory changes; the slot's own file keeps its old contents until saveProfiles.
bool ProfileStorage::importProfileRecord(int slot, const std::string& path) {
    if (slot < 0 || slot >= kProfileSlots) return false;
    auto bytes = readExactFile(path, format_.recordSize);
    if (!bytes || !validRecord(bytes->data())) return false;
    std::memcpy(records_[size_t(slot)], bytes->data(), format_.recordSize);
    refreshProgramPaths();
    return true;
}

bool ProfileStorage::isFreeProfileFileName(const std::string& path) const {
    if (path.empty()) return true;
    std::error_code ec;
    const fs::path target(path);
    // weakly_canonical also accepts a path whose last parts do not exist yet, so a file about to
    // be created can be compared.
    const fs::path targetCanon = fs::weakly_canonical(fs::absolute(target, ec), ec);
    std::vector<std::string> owned;
    for (int s = 0; s < kProfileSlots; ++s) owned.push_back(slotFileName(s));
    owned.push_back(iniFileName());
    for (const char* name : kSharedConfigFileNames) owned.push_back(joinPath(folder_, name));
    for (const std::string& slotName : owned) {
        if (path == slotName) return false;
        std::error_code e1, e2;
        const fs::path slotCanon = fs::weakly_canonical(fs::absolute(fs::path(slotName), e1), e1);
        if (!ec && !e1 && targetCanon == slotCanon) return false;
        // Catches hard links and names that differ only in case on a
        // case-insensitive file system: both exist and are one file.
        if (fs::equivalent(target, fs::path(slotName), e2) && !e2) return false;
    }
    return true;
}

void ProfileStorage::refreshProgramPaths() {
    bool wasEnabled = suspendShellHook ? suspendShellHook() : false;
    for (int s = 0; s < kProfileSlots; ++s) {
        ProgramPath& dst = programPaths_[size_t(s)];
        // The last unit is set before comparing, so the copy is terminated even when nothing
        // differs.
        dst[kProgramPathUnits - 1] = 0;
        const uint8_t* src = records_[size_t(s)] + kProgramPathOffset;
        bool differs = false;
        // All 521 units count, also those after the NUL. Unit 520 of the path lies at record bytes
        // 1082 and 1083.
        for (size_t i = 0; i < kProgramPathUnits && !differs; ++i)
            differs = dst[i] != char16_t(getLe16(src + 2 * i));
        if (differs) {
            for (size_t i = 0; i < kProgramPathUnits; ++i) dst[i] = char16_t(getLe16(src + 2 * i));
            // The record's last unit may be nonzero, so the copy is terminated again.
            dst[kProgramPathUnits - 1] = 0;
        }
    }
    if (resumeShellHook) resumeShellHook(wasEnabled);
}

// Reads the copy, while programPathOfRecord reads the record; the two can differ between an edit
// and the next refresh.
std::u16string ProfileStorage::programPathText(int slot) const {
    const ProgramPath& p = programPaths_[size_t(slot)];
    std::u16string out;
    for (char16_t u : p) {
        if (u == 0) break;
        out.push_back(u);
    }
    return out;
}

std::u16string ProfileStorage::profileName(int slot) const {
    return getText16(records_[size_t(slot)], kProfileNameUnits);
}

std::u16string ProfileStorage::programPathOfRecord(int slot) const {
    return getText16(records_[size_t(slot)] + kProgramPathOffset, kProgramPathUnits);
}

// The records in memory and the shared configuration files are left alone.
void ProfileStorage::deleteConfigFiles() {
    if (files_.readOnly) return;
    std::error_code ec;
    fs::remove(fs::path(iniFileName()), ec);
    files_.forget(iniFileName());
    for (int s = 0; s < kProfileSlots; ++s) {
        fs::remove(fs::path(slotFileName(s)), ec);
        files_.forget(slotFileName(s));
    }
    // The damaged copies moved aside are configuration files too.
    std::vector<std::string> prefixes;
    // The suffix must match the one moveAside gives its copies.
    prefixes.push_back(baseName(iniFileName()) + ".damaged-");
    for (int s = 0; s < kProfileSlots; ++s) prefixes.push_back(baseName(slotFileName(s)) + ".damaged-");
    // Names are gathered first, so that the folder does not change while it is being walked.
    std::vector<fs::path> copies;
    for (fs::directory_iterator it(fs::path(folder_.empty() ? "." : folder_), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const std::string& p : prefixes)
            if (name.rfind(p, 0) == 0) copies.push_back(it->path());
    }
    for (const fs::path& p : copies) fs::remove(p, ec);
}

int ProfileStorage::readActiveProfile() {
    const std::string ini = iniFileName();
    std::string reason;
    bool found = false;
    const IniRead r = readIniTextChecked(ini, "Setting", "ActiveProfile", &found, &reason);
    if (r.status == IniRead::Unreadable) {
        // The mark makes writeActiveProfile refuse this file until a later read succeeds.
        files_.keep(ini);
        files_.report({FileProblem::Kind::NotRead, ini, reason, {}}, true);
        return 0;
    }
    if (r.status == IniRead::Missing) return 0;
    // Has to precede the write below, which is refused while the file is marked as kept.
    files_.forget(ini);
    int v = 0;
    if (!found || QByteArray::fromStdString(r.text).trimmed().isEmpty()) {
        if (!files_.readOnly) writeActiveProfile(0);
        return 0;
    }
    if (!parseIniInt(r.text, false, v)) return 0;
    // A number outside 0 to 4, such as 7, reads as slot 0 but stays in the file.
    return v >= 0 && v < kProfileSlots ? v : 0;
}

bool ProfileStorage::writeActiveProfile(int slot) {
    if (files_.readOnly) return true;
    const std::string ini = iniFileName();
    if (files_.isKept(ini)) {
        files_.report({FileProblem::Kind::NotWritten, ini, "it could not be read, so it is not written over", {}},
                      false);
        return false;
    }
    std::string reason;
    bool found = false;
    const IniRead r = readIniTextChecked(ini, "Setting", "ActiveProfile", &found, &reason);
    // The text is compared, not the number, so "02" is rewritten as "2". A missing file or key
    // goes on to the write.
    if (r.status == IniRead::Ok && found && r.text == std::to_string(slot)) return true;
    if (!writeIniText(ini, "Setting", "ActiveProfile", std::to_string(slot), &reason)) {
        files_.report({FileProblem::Kind::NotWritten, ini, reason, {}}, false);
        return false;
    }
    return true;
}

}  // namespace vx::devices
