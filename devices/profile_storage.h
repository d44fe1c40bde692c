// The five profile slots of a device and their files, the same for every
// device model: the model gives its record size, checksum seed, file
// extension, ini file name and default contents.
//
// Slot n is the file "Default<n+1><ext>" in the configuration folder; the
// file is the raw record, whose last two bytes are its checksum
// Sum16(seed, all bytes before). Every record starts with the profile name
// (21 UTF-16 units) and the bound program path (521 units).
#pragma once

#include "devices/config_files.h"
#include "devices/record_bytes.h"
#include "devices/sum.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vx::devices {

inline constexpr int kProfileSlots = 5;
inline constexpr size_t kProfileNameUnits = 21;
inline constexpr size_t kProgramPathUnits = 521;
inline constexpr size_t kProgramPathOffset = 2 * kProfileNameUnits;

struct ProfileFormat {
    size_t recordSize = 0;
    uint16_t seed = 0;
    std::string extension;  // ".R17"
    std::string iniName;    // "config_R17.ini"
    // Fills a zeroed record with the model's defaults for a slot; the name
    // and the file checksum are set afterwards by the storage.
    std::function<void(int slot, std::span<uint8_t> record)> fillDefaults;
};

// The format of one model's profile files: the record type, its checksum
// seed and names, and the function that fills a record with the model's
// defaults (applied over whatever the record held).
template <class Record>
ProfileFormat makeProfileFormat(uint16_t seed, std::string extension, std::string iniName,
                                void (*fillDefaults)(Record&)) {
    ProfileFormat f;
    f.recordSize = sizeof(Record);
    f.seed = seed;
    f.extension = std::move(extension);
    f.iniName = std::move(iniName);
    f.fillDefaults = [fillDefaults](int, std::span<uint8_t> rec) {
        auto p = std::make_unique<Record>();
        std::memcpy(p.get(), rec.data(), sizeof *p);
        fillDefaults(*p);
        std::memcpy(rec.data(), p.get(), sizeof *p);
    };
    return f;
}

// A zeroed record with the model's defaults, named "PROFILE<slot+1>", with
// its file checksum (the last two bytes) set.
template <class Record>
void buildDefaultRecord(Record& p, int slot, uint16_t seed, void (*fillDefaults)(Record&)) {
    std::memset(&p, 0, sizeof p);
    fillDefaults(p);
    std::string name = "PROFILE" + std::to_string(slot + 1);
    p.name.set(std::u16string(name.begin(), name.end()));
    p.checksum.set(sum16(seed, bytesOf(p), sizeof p - 2));
}

// The program path of every slot as last seen by refreshProgramPaths; the
// automatic profile switch reads these.
using ProgramPath = std::array<char16_t, kProgramPathUnits>;

class ProfileStorage {
public:
    // `records` are the five record buffers, each format.recordSize bytes,
    // owned by the caller and alive as long as the storage.
    ProfileStorage(ProfileFormat format, std::string configFolder, std::array<uint8_t*, kProfileSlots> records);
    ProfileStorage(const ProfileStorage&) = delete;
    ProfileStorage& operator=(const ProfileStorage&) = delete;

    const ProfileFormat& format() const { return format_; }
    const std::string& configFolder() const { return folder_; }
    std::span<uint8_t> record(int slot) { return {records_[size_t(slot)], format_.recordSize}; }
    std::span<const uint8_t> record(int slot) const { return {records_[size_t(slot)], format_.recordSize}; }

    // "Default3.R17" for slot 2, with the folder in front.
    std::string slotFileName(int slot) const;
    std::string iniFileName() const;

    // Loads the slot (0..4) or all five (-1). A missing file is replaced by
    // the defaults, which are written at once; a damaged one (wrong length
    // or checksum) is moved aside first; an unreadable one is left alone and
    // the defaults are used in memory only (see ConfigFiles). Then
    // refreshProgramPaths. Returns the bit mask of the slots that now hold
    // defaults instead of their file.
    unsigned loadProfiles(int slot = -1);
    // Writes the slot or all five (temporary file and rename each); a file
    // that cannot be written is skipped and reported. Then
    // refreshProgramPaths. Returns false when any write failed.
    bool saveProfiles(int slot = -1);
    // Defaults for the slot or all five: the model's contents, the name
    // "PROFILE<n+1>" and the file checksum.
    void buildDefaultProfile(int slot = -1);
    // Recomputes the slot's file checksum into the record.
    void updateChecksum(int slot);
    // Whether the slot's stored checksum matches its bytes.
    bool checksumValid(int slot) const;

    // Writes the slot's record (checksum recomputed) to `path`; `reason`
    // gets the system's words when that failed.
    bool exportProfileRecord(int slot, const std::string& path, std::string* reason = nullptr);
    // Reads `path`; accepted only when it holds exactly one record with a
    // matching checksum, which then replaces the slot (name and program
    // included). Refused: nothing changes, false.
    bool importProfileRecord(int slot, const std::string& path);
    // False when `path` names one of the program's own files in the
    // configuration folder (the five slot files, the model's ini file,
    // config_main.ini, macro.orb, the lighting-sync file), however it is
    // spelled ("./Default3.R17", a symbolic link, a hard link, another case
    // on a case-insensitive file system).
    bool isFreeProfileFileName(const std::string& path) const;

    // Copies every slot's program path into programPaths (unit 520 forced
    // to NUL), with the shell hook suspended meanwhile.
    void refreshProgramPaths();
    const ProgramPath& programPath(int slot) const { return programPaths_[size_t(slot)]; }
    // Text of programPaths[slot] up to its NUL.
    std::u16string programPathText(int slot) const;
    // The profile name and program path of a slot's record.
    std::u16string profileName(int slot) const;
    std::u16string programPathOfRecord(int slot) const;

    // Deletes the ini file and the five slot files; failures are ignored.
    void deleteConfigFiles();

    // "ActiveProfile" of section "Setting" in the ini file; a missing, non
    // numeric or out-of-range value gives 0. A missing key is added with 0
    // (not in read-only mode); an ini file that cannot be read is reported.
    int readActiveProfile();
    // Writes "ActiveProfile" (only when it says something else). False, and
    // reported, when the ini file could not be read or written; true
    // without writing in read-only mode.
    bool writeActiveProfile(int slot);

    // The file rules and where their problems go (filled by the owner).
    ConfigFiles& files() { return files_; }
    const ConfigFiles& files() const { return files_; }

    // Suspends the shell's program-window hook while programPaths change:
    // `suspend` returns whether it was enabled, `resume` gets that back.
    std::function<bool()> suspendShellHook;
    std::function<void(bool wasEnabled)> resumeShellHook;

private:
    template <class F>
    void forSlots(int slot, F f) {
        if (slot < 0) {
            for (int s = 0; s < kProfileSlots; ++s) f(s);
        } else if (slot < kProfileSlots) {
            f(slot);
        }
    }
    bool validRecord(const uint8_t* data) const;

    ProfileFormat format_;
    std::string folder_;
    ConfigFiles files_;
    // The defaults a slot got when its file was kept in place (empty
    // otherwise).
    std::array<std::vector<uint8_t>, kProfileSlots> keptDefaults_;
    std::array<uint8_t*, kProfileSlots> records_;
    std::array<ProgramPath, kProfileSlots> programPaths_{};
};

// The five records of one model, typed, with their storage.
template <class Record>
class ProfileSet {
public:
    ProfileSet(ProfileFormat format, std::string configFolder)
        : records_(std::make_unique<std::array<Record, kProfileSlots>>()),
          storage_(std::move(format), std::move(configFolder), pointers(*records_)) {}

    Record& operator[](int slot) { return (*records_)[size_t(slot)]; }
    const Record& operator[](int slot) const { return (*records_)[size_t(slot)]; }
    ProfileStorage& storage() { return storage_; }
    const ProfileStorage& storage() const { return storage_; }

private:
    static std::array<uint8_t*, kProfileSlots> pointers(std::array<Record, kProfileSlots>& r) {
        std::array<uint8_t*, kProfileSlots> p{};
        for (int i = 0; i < kProfileSlots; ++i) p[size_t(i)] = bytesOf(r[size_t(i)]);
        return p;
    }
    std::unique_ptr<std::array<Record, kProfileSlots>> records_;
    ProfileStorage storage_;
};

}  // namespace vx::devices
