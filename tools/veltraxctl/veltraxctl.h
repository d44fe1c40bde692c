// veltraxctl: subcommands for scripting and support, dispatched by name.
//
//   veltraxctl [global options] <subcommand> [arguments]
//
// Each group of subcommands (the device commands, the firmware-file
// commands, ...) lives in its own source file and contributes a list of
// Subcommand entries; the table in veltraxctl.cpp joins the lists.
#pragma once

#include <QStringList>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vx::veltraxctl {

// Exit codes shared by the subcommands.
enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 1,          // unknown subcommand, bad or missing argument
    kExitFailed = 2,         // the device did not take or give what was asked
    kExitNoDevice = 3,       // no matching device is connected
    kExitUnsupported = 4,    // the device's firmware version is not supported
    kExitFileRefused = 5,    // a file that is not accepted or cannot be written
    kExitConfiguratorRunning = 6,  // a configurator instance runs and drives the devices
};

// What a subcommand is run with.
struct Invocation {
    // The whole command line (the HID set-up reads its options from it:
    // --emulate, --hid-trace FILE, --emulator-...).
    int argc = 0;
    char** argv = nullptr;
    // The global options.
    std::string configDir;   // --config-dir (empty: the configurator's default)
    std::string device;      // --device (empty: every device)
    // The subcommand's own words, after its name (options included).
    std::vector<std::string> args;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
};

// The whole command line as a list, the program name first (for the common
// option parser).
inline QStringList argumentsOf(const Invocation& inv) {
    QStringList list;
    for (int i = 0; i < inv.argc && inv.argv && inv.argv[i]; ++i) list << QString::fromLocal8Bit(inv.argv[i]);
    return list;
}

struct Subcommand {
    std::string name;
    std::string usage;  // arguments, e.g. "N FILE"
    std::string help;   // one line
    std::function<int(const Invocation&)> run;
};

// The device commands: list, read, apply, select-profile, reset, export,
// import (device_commands.cpp).
std::vector<Subcommand> deviceSubcommands();

// The firmware-file commands: hex, flash (firmware_commands.cpp).
std::vector<Subcommand> firmwareSubcommands();

// Every subcommand, in the order the help lists them.
const std::vector<Subcommand>& allSubcommands();

// Runs one command line; messages go to `out` and `err`. Needs a Qt
// application object (the device waits run its event loop).
int run(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace vx::veltraxctl
