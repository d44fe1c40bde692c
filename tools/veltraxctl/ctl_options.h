// The options of a veltraxctl command line, read in one place.
//
// Two families: the options every program of the suite takes (the
// configuration folder, the emulated devices and their shape, the HID
// trace, --help, --version), read by the suite's common parser
// (program/common_options.h), and veltraxctl's own (--device, --json,
// --profile, --force). parseCommandLine() is the one function that reads
// them; the rest of veltraxctl sees only CtlOptions.
#pragma once

#include "program/common_options.h"

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx::veltraxctl {

// One of veltraxctl's own options, as the help shows it.
struct OptionInfo {
    std::string_view name;       // without dashes: "profile"
    std::string_view valueName;  // "N"; empty for an option without a value
    std::string_view description;
};

struct CtlOptions {
    vx::program::CommonOptions common;
    // veltraxctl's own options.
    std::string device;   // --device mouse|keyboard (empty: every device)
    bool json = false;    // --json
    std::string profile;  // --profile N, as given (empty: not given)
    bool force = false;   // --force
    bool help = false;    // --help, -h
    bool version = false;  // --version, -v
    // The names of veltraxctl's own options given ("device", "profile"...),
    // for the check that the command takes them.
    std::set<std::string> given;
};

// veltraxctl's own options, in the order the help lists them.
std::span<const OptionInfo> ownOptionTable();
const OptionInfo* findOwnOption(std::string_view name);

// The common options as the suite's parser describes them, one option a
// line, for the help.
std::string commonOptionsHelp();

struct ParsedLine {
    CtlOptions options;
    // The words that are no option: the command's words, then its arguments.
    std::vector<std::string> words;
    // Empty when the line was read; else what is wrong ("unknown option -5").
    std::string error;
};

// Reads a command line (without the program name). Options may stand
// anywhere before "--"; every word after "--" is a plain word. An unknown
// option, an option without its value or a value given to an option that
// takes none is an error.
ParsedLine parseCommandLine(const std::vector<std::string>& args);

// The configuration folder the common options name (or the default one),
// absolute, ending in '/'.
std::string configFolderOf(const vx::program::CommonOptions& options);

}  // namespace vx::veltraxctl
