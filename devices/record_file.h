// File access for the fixed-size records: whole-file reads that tell a
// record of exactly the right length from anything else, and writes that go
// to a temporary file in the same folder which is flushed to disk and then
// renamed over the target. A crash or power loss during a write therefore
// leaves either the old file or the new one, never a mixture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::devices {

// The file's bytes when it holds exactly `size` bytes; nothing when it is
// missing, unreadable, shorter or longer.
std::optional<std::vector<uint8_t>> readExactFile(const std::string& path, size_t size);

// Replaces `path` with `size` bytes (temporary file, flush, rename). Returns
// false when anything failed; the old file is then left as it was.
bool writeFileAtomic(const std::string& path, const uint8_t* data, size_t size);

// Creates the folder (and its parents) when it does not exist.
bool makeFolder(const std::string& folder);

// `folder` and `name` joined by exactly one '/'.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace vx::devices
