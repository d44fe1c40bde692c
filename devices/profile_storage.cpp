#include "devices/profile_storage.h"

#include "devices/ini.h"
#include "devices/record_file.h"
#include "devices/sum.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace vx::devices {

namespace fs = std::filesystem;

ProfileStorage::ProfileStorage(ProfileFormat format, std::string configFolder,
                               std::array<uint8_t*, kProfileSlots> records)
    : format_(std::move(format)), folder_(std::move(configFolder)), records_(records) {
    for (uint8_t* r : records_) std::memset(r, 0, format_.recordSize);
}

std::string ProfileStorage::SlotFileName(int slot) const {
    return JoinPath(folder_, "Default" + std::to_string(slot + 1) + format_.extension);
}

std::string ProfileStorage::IniFileName() const { return JoinPath(folder_, format_.iniName); }

bool ProfileStorage::ValidRecord(const uint8_t* data) const {
    size_t n = format_.recordSize;
    return Sum16(format_.seed, data, n - 2) == GetLe16(data + n - 2);
}

bool ProfileStorage::ChecksumValid(int slot) const { return ValidRecord(records_[size_t(slot)]); }

void ProfileStorage::UpdateChecksum(int slot) {
    uint8_t* r = records_[size_t(slot)];
    size_t n = format_.recordSize;
    PutLe16(r + n - 2, Sum16(format_.seed, r, n - 2));
}

unsigned ProfileStorage::LoadProfiles(int slot) {
    unsigned repaired = 0;
    ForSlots(slot, [&](int s) {
        auto bytes = ReadExactFile(SlotFileName(s), format_.recordSize);
        if (bytes && ValidRecord(bytes->data())) {
            std::memcpy(records_[size_t(s)], bytes->data(), format_.recordSize);
        } else {
            BuildDefaultProfile(s);
            SaveProfiles(s);
            repaired |= 1u << s;
        }
    });
    RefreshProgramPaths();
    return repaired;
}

bool ProfileStorage::SaveProfiles(int slot) {
    bool ok = MakeFolder(folder_);
    ForSlots(slot, [&](int s) {
        UpdateChecksum(s);
        if (!WriteFileAtomic(SlotFileName(s), records_[size_t(s)], format_.recordSize)) ok = false;
    });
    RefreshProgramPaths();
    return ok;
}

void ProfileStorage::BuildDefaultProfile(int slot) {
    ForSlots(slot, [&](int s) {
        uint8_t* r = records_[size_t(s)];
        std::memset(r, 0, format_.recordSize);
        if (format_.fillDefaults) format_.fillDefaults(s, std::span<uint8_t>(r, format_.recordSize));
        std::string name = "PROFILE" + std::to_string(s + 1);
        SetText16(r, kProfileNameUnits, std::u16string(name.begin(), name.end()));
        UpdateChecksum(s);
    });
}

bool ProfileStorage::ExportProfileRecord(int slot, const std::string& path) {
    if (slot < 0 || slot >= kProfileSlots) return false;
    UpdateChecksum(slot);
    return WriteFileAtomic(path, records_[size_t(slot)], format_.recordSize);
}

bool ProfileStorage::ImportProfileRecord(int slot, const std::string& path) {
    if (slot < 0 || slot >= kProfileSlots) return false;
    auto bytes = ReadExactFile(path, format_.recordSize);
    if (!bytes || !ValidRecord(bytes->data())) return false;
    std::memcpy(records_[size_t(slot)], bytes->data(), format_.recordSize);
    RefreshProgramPaths();
    return true;
}

bool ProfileStorage::IsFreeProfileFileName(const std::string& path) const {
    if (path.empty()) return true;
    std::error_code ec;
    const fs::path target(path);
    const fs::path targetCanon = fs::weakly_canonical(fs::absolute(target, ec), ec);
    for (int s = 0; s < kProfileSlots; ++s) {
        const std::string slotName = SlotFileName(s);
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

void ProfileStorage::RefreshProgramPaths() {
    bool wasEnabled = suspendShellHook ? suspendShellHook() : false;
    for (int s = 0; s < kProfileSlots; ++s) {
        ProgramPath& dst = programPaths_[size_t(s)];
        dst[kProgramPathUnits - 1] = 0;
        const uint8_t* src = records_[size_t(s)] + kProgramPathOffset;
        bool differs = false;
        for (size_t i = 0; i < kProgramPathUnits && !differs; ++i)
            differs = dst[i] != char16_t(GetLe16(src + 2 * i));
        if (differs) {
            for (size_t i = 0; i < kProgramPathUnits; ++i) dst[i] = char16_t(GetLe16(src + 2 * i));
            dst[kProgramPathUnits - 1] = 0;
        }
    }
    if (resumeShellHook) resumeShellHook(wasEnabled);
}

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
    return GetText16(records_[size_t(slot)], kProfileNameUnits);
}

std::u16string ProfileStorage::programPathOfRecord(int slot) const {
    return GetText16(records_[size_t(slot)] + kProgramPathOffset, kProgramPathUnits);
}

void ProfileStorage::DeleteConfigFiles() {
    std::error_code ec;
    fs::remove(fs::path(IniFileName()), ec);
    for (int s = 0; s < kProfileSlots; ++s) fs::remove(fs::path(SlotFileName(s)), ec);
}

int ProfileStorage::ReadActiveProfile() const {
    int v = ReadIniInt(IniFileName(), "Setting", "ActiveProfile", 0, false);
    return v >= 0 && v < kProfileSlots ? v : 0;
}

void ProfileStorage::WriteActiveProfile(int slot) const {
    WriteIniInt(IniFileName(), "Setting", "ActiveProfile", slot, false);
}

}  // namespace vx::devices
