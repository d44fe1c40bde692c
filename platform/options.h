// Command-line options shared by the programs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx::platform {

// The emulated devices instead of real hardware: the option --emulate, or
// the environment variable VELTRAX_EMULATE set to 1 (or true, yes, on).
bool wantsEmulation(int argc, char** argv);

// The value of option `name` (e.g. "--config-dir"), given as "--opt VALUE"
// or "--opt=VALUE"; the last one wins. nullopt when the option is absent or
// has no value: at the end of the line, or followed by another "--" option
// (write "--opt=--x" for such a value). Nothing after a bare "--" counts.
std::optional<std::string> optionValue(int argc, char** argv, std::string_view name);

// True when the option appears on its own (e.g. "--emulate").
bool hasOption(int argc, char** argv, std::string_view name);

}  // namespace vx::platform
