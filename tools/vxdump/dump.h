// Readable dumps of the suite's record files: mouse and keyboard profiles,
// the macro store, exported macros and the lighting record.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vx::tools {

enum class FileKind { Unknown, MouseProfile, KeyboardProfile, MacroStore, MacroFile, LightSync };

// By size, then by extension when the size is ambiguous (it never is for the
// known kinds).
FileKind guessKind(const std::string& path, size_t size);
FileKind kindFromName(const std::string& name);  // "mouse", "keyboard", "store", "macro", "lightsync"
const char* kindName(FileKind k);

// Writes the dump of `bytes` as `kind`. Returns false when the bytes are not
// of that kind's size (the dump then says so).
bool dump(FileKind kind, const std::vector<uint8_t>& bytes, std::ostream& out);

}  // namespace vx::tools
