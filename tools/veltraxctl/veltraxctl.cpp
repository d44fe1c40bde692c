/*
 * Turns a command line into one call of a handler from the command table, or into help or a usage
 * error. run() parses the words, answers --version and help, finds the command, checks options and
 * arguments against its table entry, makes sure no other program drives the devices, and then
 * calls the handler, whose result becomes the exit code. The help printers and the checks read the
 * same entries, so a changed entry changes both. The order in run() matters: help needs no valid
 * arguments, and a bad command line is refused before a device is touched.
 */
#include "tools/veltraxctl/veltraxctl.h"

#include "tools/veltraxctl/instance_guard.h"

#include <algorithm>
#include <limits>

namespace vx::veltraxctl {

namespace {

constexpr ExitCodeInfo kExitCodes[] = {
    {kExitOk, "done"},
    {kExitUsage, "usage: unknown command or option, bad or missing argument"},
    {kExitFailed, "the device did not take or give what was asked"},
    {kExitNoDevice, "no matching device is connected"},
    {kExitUnsupported, "the device's firmware version is not supported"},
    {kExitFileRefused, "a file was refused, or could not be read or written"},
    {kExitConfiguratorRunning, "a configurator is running and drives the devices"},
    {kExitNetwork, "the update server could not be reached or gave no usable answer"},
    {kExitSignature, "a downloaded file's signature does not verify"},
    {kExitService, "the configurator's desktop service is missing or refused the request"},
};

constexpr std::string_view kGrammar = "veltraxctl [options] COMMAND [SUBCOMMAND] [ARGS]";

// How many arguments a command takes, read from its usage words.
struct ArgumentCount {
    size_t min = 0;
    size_t max = 0;
};

// Splits the usage words at spaces and counts them: "N FILE" gives 2 to 2, "[FILE]" 0 to 1, and
// "NAME VALUE..." at least 2 with no upper limit. An empty usage gives 0 to 0, which
// checkAgainst() reports as taking no arguments.
ArgumentCount argumentCount(std::string_view usage) {
    ArgumentCount n;
    size_t i = 0;
    while (i < usage.size()) {
        while (i < usage.size() && usage[i] == ' ') ++i;
        if (i == usage.size()) break;
        size_t end = usage.find(' ', i);
        if (end == std::string_view::npos) end = usage.size();
        std::string_view word = usage.substr(i, end - i);
        const bool optional = word.front() == '[';
        // Takes the brackets off before looking for "...", so that "[FILE...]" is seen as both
        // optional and repeating.
        if (optional) word = word.substr(1, word.size() - (word.back() == ']' ? 2 : 1));
        const bool repeats = word.size() > 3 && word.substr(word.size() - 3) == "...";
        if (!optional) ++n.min;
        // The largest size_t stands for "no limit". Once reached it has to stay, because adding
        // one for a later word would wrap it to 0 and refuse every argument.
        n.max = repeats || n.max == std::numeric_limits<size_t>::max() ? std::numeric_limits<size_t>::max() : n.max + 1;
        i = end;
    }
    return n;
}

std::string optionUsage(const OptionInfo& o) {
    std::string s = "--" + std::string(o.name);
    if (!o.valueName.empty()) s += " " + std::string(o.valueName);
    return s;
}

// Which of a command's options its synopsis shows.
enum class Synopsis {
    Full,   // every option (the usage line)
    Short,  // without the optional --device every device command takes (the command list)
};

// "apply [--device mouse|keyboard] [--profile N] [--force]", "read [--json]".
std::string synopsis(const Command& c, Synopsis form) {
    std::string s = c.words();
    for (const CommandOption& use : c.options) {
        const OptionInfo* o = findOwnOption(use.name);
        // A name that is not in the table of own options has no usage text, so it is left out of
        // the synopsis.
        if (!o) continue;
        const bool required = use.need == CommandOption::Need::Required;
        // A required --device stays in the short form too, since the command cannot be run without
        // it.
        if (form == Synopsis::Short && !required && use.name == "device") continue;
        s += required ? " " + optionUsage(*o) : " [" + optionUsage(*o) + "]";
    }
    if (c.output == Output::TextOrJson) s += " [--json]";
    if (!c.arguments.empty()) s += " " + std::string(c.arguments);
    return s;
}

std::string usageLine(const Command& c) { return "usage: veltraxctl [options] " + synopsis(c, Synopsis::Full); }

// "  head      text"; a head too long for the column stands on a line of
// its own.
void printColumns(std::ostream& out, const std::string& head, std::string_view text, size_t width = 34) {
    std::string line = "  " + head;
    // Leaves at least two spaces between head and text. With the default width of 34 a head of up
    // to 30 characters shares the line. It also keeps the subtraction below from wrapping, as the
    // line is then either empty or shorter than the column.
    if (line.size() + 2 > width) {
        out << line << "\n";
        line.clear();
    }
    line.append(width - line.size(), ' ');
    out << line << text << "\n";
}

void printOption(std::ostream& out, const OptionInfo& o) { printColumns(out, optionUsage(o), o.description); }


// An empty word is never a group, although verbs that stand alone have an empty group name.
bool isGroup(const CommandTable& table, std::string_view word) {
    return std::any_of(table.begin(), table.end(),
                       [&](const Command& c) { return !c.group.empty() && c.group == word; });
}

// With an empty group this finds a verb that stands alone. The pointer leads into `table`, so the
// table must stay alive and unchanged while it is used.
const Command* findCommand(const CommandTable& table, std::string_view group, std::string_view name) {
    for (const Command& c : table)
        if (c.group == group && c.name == name) return &c;
    return nullptr;
}

std::string groupCommands(const CommandTable& table, std::string_view group) {
    std::string names;
    for (const Command& c : table) {
        if (c.group != group) continue;
        if (!names.empty()) names += ", ";
        names += std::string(c.name);
    }
    return names;
}

void printExitCodes(std::ostream& out) {
    out << "Exit codes:\n";
    for (const ExitCodeInfo& e : exitCodeTable()) printColumns(out, std::to_string(int(e.code)), e.meaning, 6);
}

void printHelp(const CommandTable& table, std::ostream& out) {
    out << "usage: " << kGrammar << "\n"
        << "       veltraxctl help [COMMAND]\n\n"
           "Options may stand before or after the command; \"--\" ends them, so a word after it\n"
           "is an argument even when it starts with \"-\" (veltraxctl export 1 -- -my.R17).\n";
    // The sections are printed in this order and the commands inside one in table order. Each
    // command is placed by its access, so a new Access value needs its own entry here or its
    // commands are missing from the general help.
    const struct {
        Access access;
        const char* title;
    } sections[] = {
        {Access::Device, "Commands that drive a device (refused while another program drives the devices: a\n"
         "configurator, keyflash, mouseflash or another veltraxctl; with --emulate only one that\n"
         "shares the emulator state folder):"},
        {Access::Files, "Commands on files only (they run while a configurator runs):"},
    };
    for (const auto& section : sections) {
        bool first = true;
        for (const Command& c : table) {
            if (c.access != section.access) continue;
            // The title waits for the first matching command, so a section without commands prints
            // nothing.
            if (first) out << "\n" << section.title << "\n";
            first = false;
            printColumns(out, synopsis(c, Synopsis::Short), c.summary);
        }
    }
    out << "\nSettings that get and set take (N: 1, 2, ...; veltraxctl help get lists every name):\n"
        << settingNamePatterns();
    out << "\nOptions of the commands (\"veltraxctl help COMMAND\" says which command takes which):\n";
    for (const OptionInfo& o : ownOptionTable()) printOption(out, o);
    out << "\nOptions of every program of the suite:\n" << commonOptionsHelp() << "\n";
    printExitCodes(out);
}

void printGroupHelp(const CommandTable& table, std::string_view group, std::ostream& out) {
    out << "usage: veltraxctl [options] " << group << " COMMAND [ARGS]\n\n";
    for (const Command& c : table)
        if (c.group == group) printColumns(out, synopsis(c, Synopsis::Short), c.summary);
}

void printCommandHelp(const Command& c, std::ostream& out) {
    out << usageLine(c) << "\n\n" << c.summary << "\n";
    bool first = true;
    // Called before each option and prints the title the first time, so a command without options
    // gets no empty "Options:" part.
    auto heading = [&] {
        if (first) out << "\nOptions:\n";
        first = false;
    };
    for (const CommandOption& use : c.options) {
        if (const OptionInfo* o = findOwnOption(use.name)) {
            heading();
            printOption(out, *o);
        }
    }
    if (c.output == Output::TextOrJson) {
        heading();
        // --json comes from the command's output kind and not from its option list. The own option
        // table has to contain "json", because the result is used without a null check.
        printOption(out, *findOwnOption("json"));
    }
    if (const std::string more = commandDetails(c); !more.empty()) out << "\n" << more;
    out << "\n"
        << (c.access == Access::Device
                ? "It drives a device: refused (exit 6) while another program drives the devices (a\n"
                  "configurator, keyflash, mouseflash or another veltraxctl; with --emulate only one\n"
                  "that shares the emulator state folder).\n"
                : "It reads and writes files only: it runs while a configurator runs.\n")
        << "The options of every program are listed by veltraxctl --help.\n";
}

// "veltraxctl help [COMMAND]" and "--help": the help of the table, of a
// group or of one command.
int help(const CommandTable& table, const std::vector<std::string>& topic, std::ostream& out, std::ostream& err) {
    if (topic.empty()) {
        printHelp(table, out);
        return kExitOk;
    }
    const Command* c = nullptr;
    // Groups are looked up first, so a verb standing alone under the same name as a group could
    // not be reached. A group by itself lists its commands; with a second word that one command is
    // explained. Further words are ignored.
    if (isGroup(table, topic[0])) {
        if (topic.size() == 1) {
            printGroupHelp(table, topic[0], out);
            return kExitOk;
        }
        c = findCommand(table, topic[0], topic[1]);
    } else {
        c = findCommand(table, {}, topic[0]);
    }
    if (!c) {
        // Names the second word only after a real group: "help foo bar" complains about "foo", as
        // "bar" was never looked up.
        std::string words = topic[0] + (topic.size() > 1 && isGroup(table, topic[0]) ? " " + topic[1] : "");
        err << "veltraxctl: unknown command \"" << words << "\" (see veltraxctl --help)\n"
            << "usage: " << kGrammar << "\n";
        return kExitUsage;
    }
    printCommandHelp(*c, out);
    return kExitOk;
}

// For errors found before a command is known, so it can show just the general grammar. Once the
// command is known, commandUsageError() shows that command's own usage line instead.
int generalUsageError(std::ostream& err, bool errColour, const std::string& message) {
    err << painted(errColour, Paint::Error, "veltraxctl:") << " " << message << " (see veltraxctl --help)\n"
        << "usage: " << kGrammar << "\n";
    return kExitUsage;
}

int commandUsageError(const Command& c, std::ostream& err, bool errColour, const std::string& message) {
    err << painted(errColour, Paint::Error, "veltraxctl:") << " " << message << "\n" << usageLine(c) << "\n";
    return kExitUsage;
}

// The command-line checks the table implies: the options the command
// takes, their values, the number of arguments. Empty when all hold.
std::string checkAgainst(const Command& c, const CtlOptions& o, const std::vector<std::string>& args) {
    // Reports the first problem found: an option the command does not take, then a missing
    // required one, then a bad --device value, then the argument count. The messages carry no
    // program prefix, as commandUsageError() adds it.
    const std::string words = c.words();
    auto takes = [&](std::string_view name) {
        return std::any_of(c.options.begin(), c.options.end(), [&](const CommandOption& u) { return u.name == name; });
    };
    for (const std::string& name : o.given) {
        if (takes(name)) continue;
        if (name == "json" && c.output == Output::TextOrJson) continue;
        return words + " does not take --" + name;
    }
    // Required options must be in the own option table, since the lookup for the message is used
    // without a null check.
    for (const CommandOption& use : c.options)
        if (use.need == CommandOption::Need::Required && !o.given.count(std::string(use.name)))
            return words + " needs " + optionUsage(*findOwnOption(use.name));
    if (o.given.count("device") && o.device != "mouse" && o.device != "keyboard")
        return "--device takes mouse or keyboard, not \"" + o.device + "\"";

    const ArgumentCount n = argumentCount(c.arguments);
    if (args.size() < n.min) return words + ": missing argument (" + std::string(c.arguments) + ")";
    if (args.size() > n.max) {
        if (n.max == 0) return words + " takes no arguments";
        // Index n.max is the first surplus argument: for "N FILE" and three arguments it is
        // args[2]. With no upper limit this point is not reached, because no size is larger.
        return words + ": unexpected argument \"" + args[n.max] + "\"";
    }
    return {};
}

}  // namespace

std::span<const ExitCodeInfo> exitCodeTable() { return kExitCodes; }

std::string Command::words() const {
    return group.empty() ? std::string(name) : std::string(group) + " " + std::string(name);
}

const CommandTable& commandTable() {
    // Built on the first call and kept until the program ends, so the Command pointers that run()
    // hands to handlers stay valid. The order of the families here is the order of the help.
    static const CommandTable all = [] {
        CommandTable t;
        for (auto family : {deviceCommands, settingsCommands, firmwareCommands, syncCommands}) {
            CommandTable f = family();
            t.insert(t.end(), std::make_move_iterator(f.begin()), std::make_move_iterator(f.end()));
        }
        return t;
    }();
    return all;
}

// Needs an Invocation with `command` and `err` set, as run() fills it.
int usageError(const Invocation& inv, const std::string& message) {
    return commandUsageError(*inv.command, *inv.err, inv.terminal.errColour, message);
}

int run(const CommandTable& table, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Terminal& terminal) {
    const bool errColour = terminal.errColour;
    ParsedLine line = parseCommandLine(args);
    // A line that did not parse is refused first, so even --version or --help does not hide the
    // error.
    if (!line.error.empty()) return generalUsageError(err, errColour, line.error);
    std::vector<std::string>& words = line.words;

    if (line.options.version) {
        out << "veltraxctl " << vx::program::suiteVersion().toStdString() << "\n";
        return kExitOk;
    }
    // "help" is taken before the table is searched, so a table entry of that name would not be
    // found.
    if (!words.empty() && words[0] == "help") return help(table, {words.begin() + 1, words.end()}, out, err);
    if (words.empty()) {
        if (line.options.help) return help(table, {}, out, err);
        return generalUsageError(err, errColour, "no command given");
    }

    // The command's words: a device verb, or a group and its verb.
    const Command* c = nullptr;
    // How many leading words name the command: 1 for "apply", 2 for "profile list". The words
    // after them become the handler's arguments.
    size_t used = 1;
    if (isGroup(table, words[0])) {
        if (words.size() < 2) {
            if (line.options.help) return help(table, {words[0]}, out, err);
            return generalUsageError(err, errColour, words[0] + " needs a command: " + groupCommands(table, words[0]));
        }
        c = findCommand(table, words[0], words[1]);
        used = 2;
        if (!c)
            return generalUsageError(err, errColour, "unknown command \"" + words[0] + " " + words[1] + "\"; " + words[0] +
                                              " has " + groupCommands(table, words[0]));
    } else {
        c = findCommand(table, {}, words[0]);
        if (!c) return generalUsageError(err, errColour, "unknown command \"" + words[0] + "\"");
    }
    // Stands before the checks and the device lock, so that --help works without the required
    // options or arguments and while another program drives the devices.
    if (line.options.help) {
        printCommandHelp(*c, out);
        return kExitOk;
    }

    Invocation inv;
    inv.command = c;
    // Only the options are moved out of `line`; `words` still refers to its word list, which the
    // next line reads.
    inv.options = std::move(line.options);
    inv.args.assign(words.begin() + std::ptrdiff_t(used), words.end());
    inv.out = &out;
    inv.err = &err;
    inv.terminal = terminal;
    if (const std::string wrong = checkAgainst(*c, inv.options, inv.args); !wrong.empty())
        return commandUsageError(*c, err, errColour, wrong);
    // The separator carries the prefix: the first error gets "veltraxctl:" from
    // commandUsageError(), each later one from the join, and the usage line follows once.
    if (const QStringList& wrong = inv.options.common.errors; !wrong.isEmpty())
        return commandUsageError(*c, err, errColour, wrong.join(QStringLiteral("\nveltraxctl: ")).toStdString());
    // The emulated devices belong to this process alone; real ones may be
    // driven by a running configurator.
    if (c->access == Access::Device && !inv.options.common.emulate &&
        !checkNoConfiguratorRunning(inv.options.common, err))
        return kExitConfiguratorRunning;
    // One program at a time drives the devices (emulated ones too, when
    // their state folder is shared), for as long as the command runs.
    vx::program::DeviceLock deviceLock;
    // The lock object is declared outside this condition so that it lives until run() returns,
    // after the handler is done. Moved into a narrower scope, it would be gone before the handler
    // starts. For commands on files it stays untaken.
    if (c->access == Access::Device && !takeDeviceLock(inv.options.common, deviceLock, err))
        return kExitConfiguratorRunning;
    return c->run(inv);
}

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args;
    // Starts at 1 because argv[0] is the program name, which the other run() does not expect.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return run(commandTable(), args, out, err, Terminal::detect());
}

}  // namespace vx::veltraxctl
