/*
 * Looks options up by walking argv from index 1, comparing text exactly and keeping no state
 * between calls. The scans end at argc, a null entry or a bare "--", whichever comes first. The
 * emulation check reads the environment only when the flag is not on the command line.
 */
#include "platform/options.h"

#include <QByteArray>

#include <cstdlib>

namespace vx::platform {

namespace {

bool isOptionLike(std::string_view arg) { return arg.size() > 2 && arg.substr(0, 2) == "--"; }

}  // namespace

bool hasOption(int argc, char** argv, std::string_view name) {
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        std::string_view arg(argv[i]);
        if (arg == "--") break;
        if (arg == name) return true;
    }
    return false;
}

bool wantsEmulation(int argc, char** argv) {
    if (hasOption(argc, argv, "--emulate")) return true;
    QByteArray env = qgetenv("VELTRAX_EMULATE").trimmed().toLower();
    return env == "1" || env == "true" || env == "yes" || env == "on";
}

std::optional<std::string> optionValue(int argc, char** argv, std::string_view name) {
    std::optional<std::string> value;
    if (name.empty()) return value;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        std::string_view arg(argv[i]);
        if (arg == "--") break;
        if (arg == name) {
            if (i + 1 < argc && argv[i + 1] && !isOptionLike(argv[i + 1]) && std::string_view(argv[i + 1]) != "--") {
                value = std::string(argv[i + 1]);
                ++i;
            } else {
                // A later occurrence without a value erases an earlier one: "--opt=a --opt" gives
                // nullopt.
                value.reset();
            }
        } else if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
            // "--opt=" gives an empty string, which differs from nullopt.
            value = std::string(arg.substr(name.size() + 1));
        }
    }
    return value;
}

}  // namespace vx::platform
