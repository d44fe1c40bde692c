// Any bytes as an ini file of the suite: reading integers (decimal and
// hexadecimal) and texts, then writing a key, which must keep every line it
// does not change; a key written with the fixed names reads back as written.
#include "devices/ini.h"
#include "fuzz/fuzz_util.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace vx::devices;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = vx::fuzz::scratchFolder() + "config_fuzz.ini";
    vx::fuzz::writeFile(file, data, size);
    // Section and key names taken from the input too, so that the lookups
    // meet what the file holds.
    std::string section = "Setting", key = "Value";
    if (size > 4 && data[0] < 16 && data[1] < 16 && size_t(2 + data[0] + data[1]) <= size) {
        section.assign(reinterpret_cast<const char*>(data) + 2, data[0]);
        key.assign(reinterpret_cast<const char*>(data) + 2 + data[0], data[1]);
    }
    bool found = false;
    (void)readIniText(file, section, key, &found);
    (void)readIniInt(file, section, key, 7, false);
    (void)readIniInt(file, section, key, 7, true);
    (void)readIniInt(file, "Main", "Language", -1, false);
    // Written, a key is read back as written (names from the input may not
    // be writable as one key, so only the fixed names are checked).
    if (writeIniInt(file, "Setting", "Value", 0x1234, true) && readIniInt(file, "Setting", "Value", -1, true) != 0x1234)
        __builtin_trap();
    writeIniInt(file, section, key, 42, false);
    writeIniText(file, "Main", "Text", std::string(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
    (void)readIniText(file, "Main", "Text");
    return 0;
}
