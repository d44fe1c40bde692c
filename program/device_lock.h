// The lock that lets one program at a time drive the devices. The
// configurator takes it at start and keeps it all its life (it talks to its
// devices all the time); keyflash and mouseflash take it at start too;
// veltraxctl takes it for each command that drives a device. A program that
// finds it taken refuses to drive anything, so two programs never
// interleave their commands on one device, and an erase or burn is never
// interrupted by another program's commands.
//
// Where it lies: for real hardware one lock per user
// ("$XDG_RUNTIME_DIR/veltrax-devices.lock", else in a private per-user
// folder under the temporary folder); with emulated devices in their state
// folder ("devices.lock"), since those devices are shared only through that
// folder. Emulated devices without a state folder belong to one process and
// need no lock.
#pragma once

#include "platform/file_lock.h"

#include <QString>

namespace vx::program {

struct CommonOptions;

// The device lock of a program with these options whose emulated devices
// (with --emulate) keep their state in `emulatorStateDir`. Empty when no
// lock is needed, or when no safe place for it exists (then `problem` says
// why, when given).
QString deviceLockPath(const CommonOptions& options, const QString& emulatorStateDir, QString* problem = nullptr);

// The private per-user folder for locks when XDG_RUNTIME_DIR is not set:
// "<temp>/veltrax-<uid>", created with mode 0700; empty when it exists but
// is not a folder of this user reachable by this user alone.
QString privateLockFolder();

class DeviceLock {
public:
    enum class Result {
        Taken,          // this program may drive the devices
        NotNeeded,      // no lock applies (emulated devices of this process)
        HeldElsewhere,  // another program drives them
        Unusable,       // the lock cannot be created; reason() says why
    };

    // Takes the lock at `path` (empty: NotNeeded), trying again for up to
    // `waitMs` while another program holds it (a veltraxctl command ends
    // within moments).
    Result acquire(const QString& path, int waitMs = 0);
    bool held() const { return lock_.held(); }
    void release() { lock_.release(); }

private:
    vx::platform::FileLock lock_;
};

}  // namespace vx::program
