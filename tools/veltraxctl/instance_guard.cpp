#include "tools/veltraxctl/instance_guard.h"

#include "shell/core/instance_lock.h"

namespace vx::veltraxctl {

bool checkNoConfiguratorRunning(const CommonOptions& options, std::ostream& err) {
    const QString lock = vx::shell::instanceLockPath(QString::fromStdString(configFolderOf(options)));
    if (!vx::shell::instanceLockHeld(lock)) return true;
    err << "veltraxctl: the Veltrax configurator is running; it drives the devices while it runs.\n"
           "Exit it (tray menu \"Exit\") and try again.\n";
    return false;
}

}  // namespace vx::veltraxctl
