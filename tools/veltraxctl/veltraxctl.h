// veltraxctl: commands for scripting and support.
//
//   veltraxctl [options] COMMAND [SUBCOMMAND] [ARGS]
//
// Options may stand before or after the command; "--" ends them, so a word
// after it is an argument even when it starts with "-". A command is a
// device verb ("list", "apply", ...) or a noun group and its verb
// ("profile list"). Every command is one entry of the command table: its
// words, arguments, options, whether it drives a device, whether it prints
// JSON, and its handler; the dispatcher, the argument checks, the device
// lock and the help are all read from that table.
//
// Each family of commands lives in its own source file and contributes its
// entries (deviceCommands(), firmwareCommands(), syncCommands()); commandTable() joins them.
// Adding a command is one entry and one handler.
#pragma once

#include "tools/veltraxctl/ctl_options.h"
#include "tools/veltraxctl/terminal.h"

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx::veltraxctl {

// The exit codes. Each kind of failure has its own code; a new kind gets a
// new code rather than reusing one.
enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 1,                // unknown command or option, bad or missing argument
    kExitFailed = 2,               // the device did not take or give what was asked
    kExitNoDevice = 3,             // no matching device is connected
    kExitUnsupported = 4,          // the device's firmware version is not supported
    kExitFileRefused = 5,          // a file that is not accepted, or cannot be read or written
    kExitConfiguratorRunning = 6,  // a configurator instance runs and drives the devices
    kExitNetwork = 7,              // a server could not be reached or gave no usable answer
    kExitSignature = 8,            // a downloaded file's signature does not verify
    kExitService = 9,              // the configurator's desktop service is missing or refused
};

struct ExitCodeInfo {
    ExitCode code;
    std::string_view meaning;
};
// Every exit code with what it means, in order (the help lists them).
std::span<const ExitCodeInfo> exitCodeTable();

// What a command reaches.
enum class Access {
    Files,   // files only: runs while a configurator runs
    Device,  // drives a device: refused while a configurator drives them
};

// What a command prints on success.
enum class Output {
    Text,        // messages
    TextOrJson,  // a listing or a record: text, or with --json one JSON document
};

// An option of veltraxctl's own (see ctl_options.h) as one command takes it.
struct CommandOption {
    enum class Need { Optional, Required };
    std::string_view name;  // "profile"
    Need need = Need::Optional;
};

struct Command;

// What a command's handler runs with.
struct Invocation {
    const Command* command = nullptr;
    // The options of the whole command line.
    CtlOptions options;
    // The arguments after the command's words, checked against its shape.
    std::vector<std::string> args;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    // Whether `out` and `err` are terminals and may be coloured.
    Terminal terminal;

    bool json() const { return options.json; }
    // The device named with --device, empty for every device.
    const std::string& device() const { return options.device; }
};

struct Command {
    // The noun group ("profile", "macro", "sync", "update"), empty for a
    // device verb that stands alone.
    std::string_view group;
    std::string_view name;
    // The arguments as the usage shows them: "N FILE", "[FILE]", "NAME
    // VALUE...". Words in brackets are optional, a word ending in "..."
    // repeats; the dispatcher checks the count from this.
    std::string_view arguments;
    std::string_view summary;
    // Options of veltraxctl's own that the command takes (the common
    // options, --help and, with Output::TextOrJson, --json are taken by all).
    std::vector<CommandOption> options;
    Access access = Access::Device;
    Output output = Output::Text;
    std::function<int(const Invocation&)> run;

    // "apply", "profile list".
    std::string words() const;
};

using CommandTable = std::vector<Command>;

// The device commands: list, read, apply, select-profile, reset, export,
// import (device_commands.cpp).
CommandTable deviceCommands();
// The firmware-file commands: hex, flash (firmware_commands.cpp).
CommandTable firmwareCommands();
// The declared settings: get, set (settings_commands.cpp).
CommandTable settingsCommands();
// The settings' names as patterns ("dpi.N.colour"), a line per model, for
// the general help.
std::string settingNamePatterns();
// More text for a command's own help: every setting's name, values and
// meaning for get and set; empty for the other commands.
std::string commandDetails(const Command& c);
// The lighting-synchronisation commands: sync show, sync apply, sync set
// (sync_commands.cpp).
CommandTable syncCommands();

// Every command of the program, in the order the help lists them.
const CommandTable& commandTable();

// Runs one command line (without the program name) against `table`;
// messages go to `out` and `err`, shown as `terminal` says (by default as
// into a pipe: plain lines, no colour); returns the exit code. Needs a Qt
// application object (the device waits run its event loop).
int run(const CommandTable& table, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Terminal& terminal = {});
// The program's entry: run() on the program's own table, shown as this
// process's stdout and stderr are (Terminal::detect()).
int run(int argc, char** argv, std::ostream& out, std::ostream& err);

// For handlers: `message` (without the "veltraxctl: " prefix) and the
// command's usage line on stderr; returns kExitUsage.
int usageError(const Invocation& inv, const std::string& message);

}  // namespace vx::veltraxctl
