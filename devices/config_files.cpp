/*
 * Loads and saves fixed-size records by path and decides when a file on disk may be replaced. A
 * load sorts the read result into good, missing, unreadable or damaged, and records in kept_ the
 * paths that must stay untouched. A save consults that set first, so the load of a path has to
 * come before its save for the protection to work. Problems from both go through one report step,
 * which uses told_ to drop repeats.
 */
#include "devices/config_files.h"

#include "devices/record_file.h"

namespace vx::devices {

std::string describeFileProblem(const FileProblem& p) {
    switch (p.kind) {
    case FileProblem::Kind::NotWritten:
        return "cannot write " + p.file + ": " + p.reason;
    case FileProblem::Kind::NotRead:
        return "cannot read " + p.file + ": " + p.reason + "; it is left as it is and the defaults are used";
    case FileProblem::Kind::MovedAside:
        return p.file + " was damaged (" + p.reason + "); it was moved to " + p.movedTo +
               " and the defaults replace it";
    case FileProblem::Kind::DamagedKept:
        return p.file + " is damaged (" + p.reason + "); it is left as it is and the defaults are used";
    }
    return p.file + ": " + p.reason;
}

void ConfigFiles::report(const FileProblem& p, bool once) {
    if (once) {
        // The reason is part of the key, so the same file failing in a new way is reported again.
        const std::string key = std::to_string(int(p.kind)) + "|" + p.file + "|" + p.reason;
        if (!told_.insert(key).second) return;
    }
    if (sink) sink(p);
}

void ConfigFiles::forget(const std::string& path) {
    kept_.erase(path);
    for (auto it = told_.begin(); it != told_.end();) {
        const size_t bar = it->find('|');
        // Skips the kind and compares the path with its closing bar: in "1|/c/a|denied" the
        // compare starts at 2 and needs "/c/a|", so "/c/ab" is not matched.
        if (it->compare(bar + 1, path.size() + 1, path + "|") == 0)
            it = told_.erase(it);
        else
            ++it;
    }
}

std::optional<std::vector<uint8_t>> ConfigFiles::load(const std::string& path, size_t size,
                                                      const std::function<bool(std::span<const uint8_t>)>& valid) {
    RecordRead r = readRecordFile(path, size);
    if (r.status == FileStatus::Ok && (!valid || valid(r.bytes))) {
        forget(path);
        return std::move(r.bytes);
    }
    if (r.status == FileStatus::Missing) {
        // A path kept earlier becomes writable again once its file is gone.
        forget(path);
        return std::nullopt;
    }
    if (r.status == FileStatus::Unreadable) {
        kept_.insert(path);
        report({FileProblem::Kind::NotRead, path, r.reason, {}}, true);
        return std::nullopt;
    }
    // An Ok status gets here only when `valid` refused the bytes.
    const std::string why = r.status == FileStatus::WrongSize ? "wrong size: " + r.reason : "wrong checksum";
    if (readOnly) {
        kept_.insert(path);
        report({FileProblem::Kind::DamagedKept, path, why, {}}, true);
        return std::nullopt;
    }
    std::string moveError;
    const std::string movedTo = moveAside(path, &moveError);
    if (movedTo.empty()) {
        kept_.insert(path);
        report({FileProblem::Kind::DamagedKept, path, why + "; it could not be moved aside: " + moveError, {}}, true);
        return std::nullopt;
    }
    // Lifts any earlier keep, so the caller can save defaults to the vacated path.
    forget(path);
    report({FileProblem::Kind::MovedAside, path, why, movedTo}, false);
    return std::nullopt;
}

bool ConfigFiles::save(const std::string& path, const uint8_t* data, size_t size) {
    if (readOnly) return true;
    if (kept_.count(path)) {
        report({FileProblem::Kind::NotWritten, path,
                "it could not be read or is damaged, so it is not written over", {}},
               false);
        return false;
    }
    std::string reason;
    const size_t slash = path.rfind('/');
    // A bare name or a file directly under "/" has no folder to make.
    if (slash != std::string::npos && slash > 0 && !makeFolder(path.substr(0, slash), &reason)) {
        report({FileProblem::Kind::NotWritten, path, reason, {}}, false);
        return false;
    }
    if (!writeFileAtomic(path, data, size, &reason)) {
        report({FileProblem::Kind::NotWritten, path, reason, {}}, false);
        return false;
    }
    return true;
}

}  // namespace vx::devices
