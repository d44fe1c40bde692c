#include "tools/veltraxctl/instance_guard.h"

#include "program/single_instance.h"
#include "shell/core/startup.h"

#include <string_view>

namespace vx::veltraxctl {

bool needsExclusiveDevice(const std::string& name, int argc, char** argv) {
    if (name == "hex") return false;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--emulate") return false;
    return true;
}

bool checkNoConfiguratorRunning(int argc, char** argv, std::ostream& err) {
    const std::string folder = vx::shell::configFolder(argc, argv);
    const QString lock = vx::program::configuratorLockPath(QString::fromStdString(folder));
    if (!vx::program::instanceLockHeld(lock)) return true;
    err << "veltraxctl: the Veltrax configurator is running; it drives the devices while it runs.\n"
           "Exit it (tray menu \"Exit\") and try again.\n";
    return false;
}

}  // namespace vx::veltraxctl
