// The rules for the files the program keeps in its configuration folder
// (profiles, "macro.orb", the lighting-sync file, the ini files):
//
// - A file that cannot be read (no permission, a folder in its place, an
//   I/O error) is never written over: its owner works with defaults in
//   memory, and every later save of it fails with that reason.
// - A file that fails its size or checksum test is moved aside
//   ("<name>.damaged-<date>", the newest few kept) before the defaults
//   replace it. When it cannot be moved, it is kept and not written over.
// - Every problem is reported to the sink; a problem that stays (the same
//   unreadable file met by every load) is reported once.
// - In read-only mode (the commands that only look) nothing is written,
//   moved or created: damaged files are reported and left alone, saves are
//   skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vx::devices {

// Files of the configuration folder shared by all models (each model adds
// its profile files and its ini file).
inline constexpr const char* kSharedConfigFileNames[] = {"config_main.ini", "macro.orb", "lightSyncData.bin"};

struct FileProblem {
    enum class Kind {
        NotWritten,   // a save failed; the old file is as it was
        NotRead,      // the file could not be read; defaults are used and it is not written over
        MovedAside,   // it was damaged, was moved to `movedTo`, and defaults replace it
        DamagedKept,  // it is damaged and was left in place (read-only mode, or it could not be moved)
    };
    Kind kind = Kind::NotWritten;
    std::string file;     // the full path
    std::string reason;   // the system's or the check's words
    std::string movedTo;  // MovedAside: the new full path
};

// One line of English for logs and veltraxctl:
// "cannot write /x/Default1.R17: Permission denied".
std::string describeFileProblem(const FileProblem& p);

using FileProblemSink = std::function<void(const FileProblem&)>;

class ConfigFiles {
public:
    // Nothing is written, moved or created.
    bool readOnly = false;
    FileProblemSink sink;

    // The record in `path` when it exists, has `size` bytes and `valid`
    // accepts it. Otherwise nothing, after the rules above; the caller then
    // uses defaults (and may save them: the save is refused when the file
    // must be kept).
    std::optional<std::vector<uint8_t>> load(const std::string& path, size_t size,
                                             const std::function<bool(std::span<const uint8_t>)>& valid);
    // Writes the file (its folder created when missing). False, and
    // reported, when it failed or when the file must be kept. In read-only
    // mode nothing is written and the answer is true.
    bool save(const std::string& path, const uint8_t* data, size_t size);
    // Whether the file must not be written over (it could not be read, or
    // it is damaged and still in place).
    bool isKept(const std::string& path) const { return kept_.count(path) != 0; }
    // Forgets what was learnt about `path` (it was replaced or deleted).
    void forget(const std::string& path);
    // Reports a problem found by the owner itself (an ini file).
    void report(const FileProblem& p, bool once);
    void keep(const std::string& path) { kept_.insert(path); }

private:
    std::set<std::string> kept_;
    std::set<std::string> told_;  // "<kind>|<path>|<reason>" of lasting problems already reported
};

}  // namespace vx::devices
