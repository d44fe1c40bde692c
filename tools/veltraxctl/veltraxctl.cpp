#include "tools/veltraxctl/veltraxctl.h"

#include "tools/veltraxctl/instance_guard.h"

#include <cstring>
#include <string_view>

namespace vx::veltraxctl {

namespace {

// Global options that take a value (the value is the next word unless given
// as --option=value).
constexpr std::string_view kValueOptions[] = {
    "--config-dir",        "--device",          "--hid-trace",           "--emulator-state",
    "--emulator-latency",  "--emulator-memory", "--emulator-layout",     "--emulator-mouse-version",
    "--emulator-keyboard-version",
};
// Global options without a value.
constexpr std::string_view kFlagOptions[] = {"--emulate", "--emulator-no-state"};

bool isValueOption(std::string_view w) {
    for (auto o : kValueOptions)
        if (w == o) return true;
    return false;
}

bool isGlobalOption(std::string_view w) {
    for (auto o : kFlagOptions)
        if (w == o) return true;
    for (auto o : kValueOptions)
        if (w == o || (w.size() > o.size() && w.substr(0, o.size()) == o && w[o.size()] == '=')) return true;
    return false;
}

void printHelp(std::ostream& out) {
    out << "usage: veltraxctl [global options] <command> [arguments]\n\n"
           "global options:\n"
           "  --device mouse|keyboard   the device to act on (default: every device found)\n"
           "  --config-dir DIR          configuration folder (profiles, macros)\n"
           "  --emulate                 use the emulated devices; their memory is kept in\n"
           "                            <config dir>/emulator/ from one run to the next\n"
           "  --hid-trace FILE          write every HID report to FILE\n\n"
           "commands:\n";
    for (const Subcommand& c : allSubcommands()) {
        std::string head = "  " + c.name + (c.usage.empty() ? "" : " " + c.usage);
        if (head.size() < 34) head.append(34 - head.size(), ' ');
        else head += "  ";
        out << head << c.help << "\n";
    }
    out << "\nexit codes: 0 done, 1 usage, 2 the device failed, 3 no device, 4 unsupported firmware,\n"
           "5 file refused or not writable, 6 a configurator is running (the device is in use)\n";
}

}  // namespace

const std::vector<Subcommand>& allSubcommands() {
    // One entry per group of subcommands.
    static const std::vector<Subcommand> all = [] {
        std::vector<Subcommand> v;
        for (auto group : {deviceSubcommands, firmwareSubcommands}) {
            auto g = group();
            v.insert(v.end(), g.begin(), g.end());
        }
        return v;
    }();
    return all;
}

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    Invocation inv;
    inv.argc = argc;
    inv.argv = argv;
    inv.out = &out;
    inv.err = &err;

    std::string name;
    for (int i = 1; i < argc; ++i) {
        std::string_view w = argv[i];
        if (!name.empty()) {
            inv.args.emplace_back(w);
            continue;
        }
        if (w == "-h" || w == "--help" || w == "help") {
            printHelp(out);
            return kExitOk;
        }
        if (isGlobalOption(w)) {
            std::string value;
            const size_t eq = w.find('=');
            if (isValueOption(w)) {
                if (i + 1 >= argc) {
                    err << "veltraxctl: " << w << " needs a value\n";
                    return kExitUsage;
                }
                value = argv[++i];
            } else if (eq != std::string_view::npos) {
                value = std::string(w.substr(eq + 1));
                w = w.substr(0, eq);
            }
            if (w == "--config-dir") inv.configDir = value;
            if (w == "--device") inv.device = value;
            continue;
        }
        if (w.size() > 1 && w[0] == '-') {
            err << "veltraxctl: unknown option " << w << " (see veltraxctl --help)\n";
            return kExitUsage;
        }
        name = std::string(w);
    }
    if (name.empty()) {
        printHelp(err);
        return kExitUsage;
    }
    for (const Subcommand& c : allSubcommands()) {
        if (c.name != name) continue;
        if (needsExclusiveDevice(name, argc, argv) && !checkNoConfiguratorRunning(argc, argv, err))
            return kExitConfiguratorRunning;
        return c.run(inv);
    }
    err << "veltraxctl: unknown command \"" << name << "\" (see veltraxctl --help)\n";
    return kExitUsage;
}

}  // namespace vx::veltraxctl
