// Start-up switches and folders of the configurator.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vx::shell {

// The configurator's command-line switches. Each is a whole argument,
// compared case-sensitively; all arguments are examined in any order and
// others are ignored (the value after an option such as --config-dir is
// that option's, not a switch).
struct StartupSwitches {
    bool Destroy = false;        // ask a running instance to exit; never open
    bool DestroyDelete = false;  // only together with Destroy: delete the configuration
    bool Hide = false;           // do not open the window on the first arrival
    bool Demo = false;           // every device object is virtual
    bool Beta = false;           // the update window's beta download folder
};

// `args` without the program name.
StartupSwitches ParseStartupSwitches(const std::vector<std::string>& args);
StartupSwitches ParseStartupSwitches(int argc, char** argv);

// Environment lookup: the value of a variable, or null when unset.
using GetEnvFn = std::function<const char*(const char*)>;

// The configuration folder, absolute, ending in '/':
//   --config-dir DIR (or --config-dir=DIR), else $VELTRAX_CONFIG_DIR,
//   else "config/" beside the program when that folder exists (a portable
//   install), else $XDG_CONFIG_HOME/veltrax/ (by default ~/.config/veltrax/).
// Empty values are ignored. `args` without the program name.
std::string ConfigFolder(const std::vector<std::string>& args, const std::string& programFolder,
                         const GetEnvFn& getEnv);
// The same for this process (its arguments, environment and program folder).
std::string ConfigFolder(int argc, char** argv);

// The skins folder, ending in '/': "skins/" beside the program when it
// exists, else "skins/" in the installed data folder `dataFolder`.
std::string SkinsFolder(const std::string& programFolder, const std::string& dataFolder);
// The same for this program and its installed data folder.
std::string SkinsFolder();

}  // namespace vx::shell
