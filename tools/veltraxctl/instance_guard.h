// veltraxctl must not drive a device while a configurator runs: both
// programs would interleave their commands on one device. Commands on files
// only are not concerned (see Access in veltraxctl.h).
#pragma once

#include "program/device_lock.h"
#include "tools/veltraxctl/ctl_options.h"

#include <ostream>

namespace vx::veltraxctl {

// True when a device command may go on. False, with a message on `err`,
// when a configurator instance holds its lock (the lock of the
// configuration folder these options name, or of the user's runtime folder).
bool checkNoConfiguratorRunning(const vx::program::CommonOptions& options, std::ostream& err);

// Takes the device lock every program of the suite honours (see
// program/device_lock.h) into `lock` for as long as the command runs. False,
// with a message on `err`, when another program (a configurator, keyflash,
// mouseflash or another veltraxctl) drives the devices or the lock cannot
// be made.
bool takeDeviceLock(const vx::program::CommonOptions& options, vx::program::DeviceLock& lock, std::ostream& err);

}  // namespace vx::veltraxctl
