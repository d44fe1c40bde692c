// The options of a veltraxctl command line, read in one place.
//
// Two families: the options every program of the suite takes (the
// configuration folder, the emulated devices and their shape, the HID
// trace), and veltraxctl's own (--device, --json, --profile, --force,
// --help). parseCommandLine() is the one function that reads them; the rest
// of veltraxctl sees only CtlOptions.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx::veltraxctl {

// One option as the help shows it.
struct OptionInfo {
    std::string_view name;       // without dashes: "config-dir"
    std::string_view valueName;  // "DIR"; empty for an option without a value
    std::string_view description;
};

// The options every program takes, as given. The HID set-up and the
// configuration-folder lookup read them from `arguments`, in the form of a
// program's command line.
struct CommonOptions {
    // "--name" or "--name=value", one word per option given, in order.
    std::vector<std::string> arguments;

    // A command line of these options (argv[0] is a placeholder), for the
    // functions that read options from argc/argv. Valid while `this` lives
    // unchanged.
    int argc() const;
    char** argv() const;

private:
    mutable std::vector<std::string> words_;
    mutable std::vector<char*> pointers_;
};

struct CtlOptions {
    CommonOptions common;
    // veltraxctl's own options.
    std::string device;   // --device mouse|keyboard (empty: every device)
    bool json = false;    // --json
    std::string profile;  // --profile N, as given (empty: not given)
    bool force = false;   // --force
    bool help = false;    // --help, -h
    // The names of veltraxctl's own options given ("device", "profile"...),
    // for the check that the command takes them.
    std::set<std::string> given;
};

// The common options and veltraxctl's own, in the order the help lists them.
std::span<const OptionInfo> commonOptionTable();
std::span<const OptionInfo> ownOptionTable();
const OptionInfo* findOwnOption(std::string_view name);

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
std::string configFolderOf(const CommonOptions& options);

// Whether the common options ask for the emulated devices (--emulate, or
// VELTRAX_EMULATE in the environment).
bool emulates(const CommonOptions& options);

// What is wrong with the values of the common options (an unknown
// --emulator-memory kind, a latency that is no number...), one line each;
// empty when they can all be used.
std::vector<std::string> commonOptionErrors(const CommonOptions& options);

}  // namespace vx::veltraxctl
