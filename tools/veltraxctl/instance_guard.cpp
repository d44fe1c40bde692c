/*
 * Two checks that keep a device command from running beside another program that drives the
 * devices. The first only asks whether the configurator's lock is held and takes nothing; the
 * second acquires the device lock into an object the caller owns. Each explains a refusal on err
 * and returns false, so the caller has only to stop.
 */
#include "tools/veltraxctl/instance_guard.h"

#include "program/single_instance.h"

namespace vx::veltraxctl {

bool checkNoConfiguratorRunning(const vx::program::CommonOptions& options, std::ostream& err) {
    const QString lock = vx::program::configuratorLockPath(QString::fromStdString(configFolderOf(options)));
    if (!vx::program::instanceLockHeld(lock)) return true;
    err << "veltraxctl: the Veltrax configurator is running; it drives the devices while it runs.\n"
           "Exit it (tray menu \"Exit\") and try again.\n";
    return false;
}

bool takeDeviceLock(const vx::program::CommonOptions& options, vx::program::DeviceLock& lock, std::ostream& err) {
    QString problem;
    const QString stateDir = options.emulatorStateDir(QString::fromStdString(configFolderOf(options)));
    const QString path = vx::program::deviceLockPath(options, stateDir, &problem);
    // A path that could not be worked out ends here, so acquire is not called with it.
    if (!problem.isEmpty()) {
        err << "veltraxctl: the device lock cannot be made: " << problem.toStdString() << "\n";
        return false;
    }
    switch (lock.acquire(path)) {
    case vx::program::DeviceLock::Result::Taken:
    // NotNeeded lets the command go on just as Taken does.
    case vx::program::DeviceLock::Result::NotNeeded: return true;
    case vx::program::DeviceLock::Result::HeldElsewhere:
        err << "veltraxctl: another program drives the devices now (the configurator, keyflash, mouseflash\n"
               "or another veltraxctl; lock " << path.toStdString() << "). Close it and try again.\n";
        return false;
    case vx::program::DeviceLock::Result::Unusable:
        err << "veltraxctl: the device lock " << path.toStdString() << " cannot be made\n";
        return false;
    }
    return false;
}

}  // namespace vx::veltraxctl
