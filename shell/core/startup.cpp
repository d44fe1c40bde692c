/*
 * Interprets the command line and finds the folders for configuration and skins. The overloads
 * taking argc and argv, or nothing, collect the real arguments, environment and program folder,
 * then call versions that get these as parameters. Each folder search tries its candidates in a
 * fixed order, stops at the first that fits, and returns a path ending in '/'.
 */
#include "shell/core/startup.h"

#include "shell/core/utils.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef VX_DATA_DIR
#define VX_DATA_DIR "/usr/local/share/veltrax"
#endif
// The installed data folder as seen from the installed program folder
// (bin/ -> share/veltrax), so that an install moved to another prefix, or
// packaged for one, still finds its data.
#ifndef VX_DATA_DIR_FROM_PROGRAM
#define VX_DATA_DIR_FROM_PROGRAM "../share/veltrax"
#endif

namespace vx::shell {

namespace fs = std::filesystem;

namespace {

const char kConfigDirOption[] = "--config-dir";

// Options of the programs that take the next argument as their value.
bool takesValue(const std::string& arg) {
    return arg == kConfigDirOption || arg == "--hid-trace";
}

std::vector<std::string> argsOf(int argc, char** argv) {
    std::vector<std::string> out;
    // Starts at 1 to leave out the program name.
    for (int i = 1; i < argc; ++i)
        if (argv && argv[i]) out.emplace_back(argv[i]);
    return out;
}

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string absolute(const std::string& path) {
    // With the error_code overload a failure doesn't throw; the path is then returned as given.
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    return ec ? path : p.lexically_normal().string();
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

}  // namespace

StartupSwitches parseStartupSwitches(const std::vector<std::string>& args) {
    StartupSwitches s;
    bool destroyDelete = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (takesValue(a)) {
            // Skips the value, so that in "--config-dir Demo" the folder name doesn't switch on
            // demo mode.
            ++i;
            continue;
        }
        if (a == "Destroy") s.destroy = true;
        else if (a == "DestroyDelete") destroyDelete = true;
        else if (a == "Hide") s.hide = true;
        else if (a == "Demo") s.demo = true;
        else if (a == "Beta") s.beta = true;
    }
    // Worked out after the loop so the order of the two words doesn't matter; DestroyDelete alone
    // has no effect.
    s.destroyDelete = s.destroy && destroyDelete;
    return s;
}

StartupSwitches parseStartupSwitches(int argc, char** argv) {
    return parseStartupSwitches(argsOf(argc, argv));
}

std::string configFolder(const std::vector<std::string>& args, const std::string& programFolder,
                         const GetEnvFn& getEnv) {
    // The last --config-dir given wins, like most programs' options.
    std::string option;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // As the last argument, without a value, the option is ignored.
        if (a == kConfigDirOption && i + 1 < args.size()) {
            option = args[++i];
        } else if (a.rfind(std::string(kConfigDirOption) + "=", 0) == 0) {
            // Drops the 12 characters of the option and the '=': "--config-dir=/a/b" leaves
            // "/a/b". An empty value clears an earlier one, and the search moves on to the
            // environment.
            option = a.substr(std::string(kConfigDirOption).size() + 1);
        }
    }
    if (!option.empty()) return withSlash(absolute(option));

    auto env = [&](const char* name) -> std::string {
        const char* v = getEnv ? getEnv(name) : nullptr;
        return v ? std::string(v) : std::string();
    };
    std::string fromEnv = env("VELTRAX_CONFIG_DIR");
    if (!fromEnv.empty()) return withSlash(absolute(fromEnv));

    // Without this test an empty program folder would become "/" and "/config" would be tried. The
    // portable folder counts only if it already exists.
    if (!programFolder.empty()) {
        std::string portable = withSlash(programFolder) + "config";
        if (isDirectory(portable)) return withSlash(portable);
    }

    // Only an absolute XDG_CONFIG_HOME counts; a relative one is ignored.
    std::string xdg = env("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/') return withSlash(xdg) + "veltrax/";
    std::string home = env("HOME");
    if (home.empty()) home = "/";
    std::string folder = withSlash(home);
    folder += ".config/veltrax/";
    return folder;
}

std::string configFolder(int argc, char** argv) {
    return configFolder(argsOf(argc, argv), programFolder(), [](const char* n) { return std::getenv(n); });
}

std::string skinsFolder(const std::string& programFolder, const std::string& dataFolder) {
    // The empty middle argument turns off the lookup relative to the program.
    return skinsFolder(programFolder, std::string(), dataFolder);
}

std::string skinsFolder(const std::string& programFolder, const std::string& dataFromProgram,
                        const std::string& dataFolder) {
    if (!programFolder.empty()) {
        std::string beside = withSlash(programFolder) + "skins";
        if (isDirectory(beside)) return withSlash(beside);
        if (!dataFromProgram.empty()) {
            // /opt/app/bin/ with "../share/data" gives /opt/app/share/data/skins. The ".." is
            // resolved in the text alone, without following symbolic links.
            const fs::path installed =
                (fs::path(withSlash(programFolder)) / dataFromProgram / "skins").lexically_normal();
            if (isDirectory(installed.string())) return withSlash(installed.string());
        }
    }
    // The last resort is returned without checking that it exists.
    return withSlash(dataFolder) + "skins/";
}

std::string skinsFolder() {
    return skinsFolder(programFolder(), VX_DATA_DIR_FROM_PROGRAM, VX_DATA_DIR);
}

}  // namespace vx::shell
