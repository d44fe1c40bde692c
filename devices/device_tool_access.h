// What command-line tools and tests need of a device model beyond the
// operations the shell uses: the profile files as a whole, a write of the
// current profile with or without a full rewrite, and a readable form of
// what the device holds. Each model class implements it next to
// Device; a tool finds it with dynamic_cast.
#pragma once

#include <string>
#include <vector>

namespace vx::devices {

class DeviceToolAccess {
public:
    virtual ~DeviceToolAccess() = default;

    // Loads the five profile files (a missing one is replaced by defaults
    // and written, a damaged one moved aside first; see ConfigFiles).
    virtual void loadProfileFiles() = 0;
    // Writes the five profile files; false when one could not be written.
    virtual bool saveProfileFiles() = 0;
    // Writes the current profile into the device as Apply does (it becomes
    // the active profile and every profile file is saved); `force` rewrites
    // every part, not only the changed ones. False when the device did not
    // take the whole profile (or nothing could be sent).
    virtual bool writeCurrentProfile(bool force) = 0;
    // Whether the last device write (Apply, reset, the rewrite on binding)
    // went through completely.
    virtual bool lastWriteSucceeded() const = 0;
    // Whether the files of the last device write (the profiles and the
    // active profile's setting) were saved. When they were not, the device
    // was left as it was.
    virtual bool lastSaveSucceeded() const = 0;
    // Whether the program's copies of the device memory hold what the device
    // stores (read on binding or written since).
    virtual bool deviceStateKnown() const = 0;
    // Those copies decoded, one "name: value" item a line.
    virtual std::vector<std::string> describeDeviceState() const = 0;
};

}  // namespace vx::devices
