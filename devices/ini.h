// Integer settings in ini files ("config_main.ini", "config_R17.ini", ...).
// Texts are UTF-8; file names are bytes passed to the system as they are.
// An ini file is at most kMaxIniFileSize bytes; a longer one counts as
// unreadable.
//
// The reader follows the usual ini rules: section and key names are matched
// without regard to case, surrounding blanks of keys and values are ignored,
// and lines it does not understand (comments, other sections) are kept
// untouched when a value is written. Writes go to a temporary file that then
// replaces the old one, so a crash never leaves half a file behind.
#pragma once

#include <cstddef>
#include <string>

namespace vx::devices {

inline constexpr size_t kMaxIniFileSize = 1 << 20;

// Reads `key` of `section` as an integer. Decimal text is converted as is;
// with `hex`, the text is taken as hexadecimal digits (as if prefixed "0x").
// - the file does not exist: returns `def` and creates nothing;
// - the key is missing or empty: writes `def` with writeIniInt and returns it;
// - the text is not a number (or out of range): returns `def`, file unchanged.
int readIniInt(const std::string& file, const std::string& section, const std::string& key, int def, bool hex);

// Writes `value` as decimal text, or with `hex` as at least four upper-case
// hexadecimal digits ("%04X"; a negative value shows its 32-bit pattern).
// Other sections and keys are preserved. Creates the file (not its folder)
// when missing. Returns false when the file could not be written.
bool writeIniInt(const std::string& file, const std::string& section, const std::string& key, int value, bool hex);

// The raw text of a key (blanks and one pair of surrounding double quotes
// removed); `found` tells whether the key exists. Empty when the file cannot
// be read.
std::string readIniText(const std::string& file, const std::string& section, const std::string& key,
                        bool* found = nullptr);
// Sets the raw text of a key, same rules as writeIniInt. An existing file
// that cannot be read is never written (its other keys would be lost).
// `reason` gets the system's words when false.
bool writeIniText(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value, std::string* reason = nullptr);

// readIniText that tells a missing file from one that cannot be read.
struct IniRead {
    enum Status { Ok, Missing, Unreadable } status = Missing;
    std::string text;
};
IniRead readIniTextChecked(const std::string& file, const std::string& section, const std::string& key, bool* found,
                           std::string* reason);

// The integer rules of readIniInt for a text: false when it is no number.
bool parseIniInt(const std::string& text, bool hex, int& out);

}  // namespace vx::devices
