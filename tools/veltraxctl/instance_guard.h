// veltraxctl must not drive a device while a configurator runs: both
// programs would interleave their commands on one device. Commands on files
// only are not concerned (see Access in veltraxctl.h).
#pragma once

#include "tools/veltraxctl/ctl_options.h"

#include <ostream>

namespace vx::veltraxctl {

// True when a device command may go on. False, with a message on `err`,
// when a configurator instance holds its lock (the lock of the
// configuration folder these options name, or of the user's runtime folder).
bool checkNoConfiguratorRunning(const vx::program::CommonOptions& options, std::ostream& err);

}  // namespace vx::veltraxctl
