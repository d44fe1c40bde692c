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
    bool destroy = false;        // ask a running instance to exit; never open
    bool destroyDelete = false;  // only together with Destroy: delete the configuration
    bool hide = false;           // do not open the window on the first arrival
    bool demo = false;           // every device object is virtual
    bool beta = false;           // the update window's beta download folder
};

// `args` without the program name.
StartupSwitches parseStartupSwitches(const std::vector<std::string>& args);
StartupSwitches parseStartupSwitches(int argc, char** argv);

// Environment lookup: the value of a variable, or null when unset.
using GetEnvFn = std::function<const char*(const char*)>;

// The configuration folder, absolute, ending in '/':
//   --config-dir DIR (or --config-dir=DIR), else $VELTRAX_CONFIG_DIR,
//   else "config/" beside the program when that folder exists (a portable
//   install), else $XDG_CONFIG_HOME/veltrax/ (by default ~/.config/veltrax/).
// Empty values are ignored. `args` without the program name.
std::string configFolder(const std::vector<std::string>& args, const std::string& programFolder,
                         const GetEnvFn& getEnv);
// The same for this process (its arguments, environment and program folder).
std::string configFolder(int argc, char** argv);

// The skins folder, ending in '/': "skins/" beside the program when it
// exists, else "skins/" in the installed data folder `dataFolder`.
std::string skinsFolder(const std::string& programFolder, const std::string& dataFolder);
// The same, trying first the installed data folder relative to the program
// folder (`dataFromProgram`, e.g. "../share/veltrax"): "skins/" beside the
// program, else "<program>/<dataFromProgram>/skins/" when it exists, else
// "skins/" in `dataFolder`.
std::string skinsFolder(const std::string& programFolder, const std::string& dataFromProgram,
                        const std::string& dataFolder);
// The same for this program: beside it, else the data folder of the prefix
// it is installed in, else the data folder it was built for.
std::string skinsFolder();

}  // namespace vx::shell
