// veltraxctl must not drive a device while a configurator runs: both
// programs would interleave their commands on one device.
#pragma once

#include <ostream>
#include <string>

namespace vx::veltraxctl {

// Whether the subcommand `name` with this command line talks to a device
// that a running configurator could be driving: every subcommand except the
// file-only "hex", and nothing with --emulate (the emulated devices are
// private to each process).
bool needsExclusiveDevice(const std::string& name, int argc, char** argv);

// True when the command may go on. False, with a message on `err`, when a
// configurator instance holds its lock (the lock of the configuration
// folder of this command line, or of the user's runtime folder).
bool checkNoConfiguratorRunning(int argc, char** argv, std::ostream& err);

}  // namespace vx::veltraxctl
