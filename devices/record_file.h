// File access for the fixed-size records and the ini files: whole-file
// reads that tell a record of exactly the right length from a missing,
// unreadable or damaged file, and writes that go to a temporary file in the
// same folder which is flushed to disk, renamed over the target, and whose
// folder is then flushed too. A crash or power loss during a write
// therefore leaves either the old file or the new one, never a mixture.
//
// Paths are byte strings handed to the system as they are: a file name that
// is not valid UTF-8 reaches the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::devices {

enum class FileStatus {
    Ok,          // exactly the asked size
    Missing,     // no such file
    Unreadable,  // there, but it could not be opened or read (a folder, no permission, an I/O error)
    WrongSize,   // read, but shorter or longer than asked
};

struct RecordRead {
    FileStatus status = FileStatus::Missing;
    std::vector<uint8_t> bytes;  // the record when Ok
    // Why it is not Ok ("Permission denied", "43406 bytes instead of 43407").
    std::string reason;
};

// Reads `path` expecting exactly `size` bytes. Reads at most size + 1 bytes,
// whatever the file holds.
RecordRead readRecordFile(const std::string& path, size_t size);

// The file's bytes when it holds exactly `size` bytes; nothing when it is
// missing, unreadable, shorter or longer.
std::optional<std::vector<uint8_t>> readExactFile(const std::string& path, size_t size);

// The whole file, at most `limit` bytes; nothing (and `reason`) when it is
// unreadable or longer. `missing` tells a file that does not exist.
std::optional<std::vector<uint8_t>> readSmallFile(const std::string& path, size_t limit, bool* missing,
                                                  std::string* reason);

// Replaces `path` with `size` bytes (temporary file, flush, rename, folder
// flush). Returns false when anything failed, with the system's reason in
// `reason`; the old file is then left as it was.
bool writeFileAtomic(const std::string& path, const uint8_t* data, size_t size, std::string* reason = nullptr);

// Renames a damaged file to "<path>.damaged-<YYYYMMDD-HHMMSS-micro>" (a
// number is added when that name is taken) and keeps only the newest
// kDamagedCopiesKept such copies of it. Returns the new name, or empty with
// `reason` when the file could not be moved.
inline constexpr int kDamagedCopiesKept = 3;
std::string moveAside(const std::string& path, std::string* reason);

// Creates the folder (and its parents) when it does not exist.
bool makeFolder(const std::string& folder, std::string* reason = nullptr);

// `folder` and `name` joined by exactly one '/'.
std::string joinPath(const std::string& folder, const std::string& name);

// The last part of a path ("Default1.R17").
std::string baseName(const std::string& path);

}  // namespace vx::devices
