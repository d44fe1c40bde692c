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

}  // namespace vx::veltraxctl
