/*
 * Turns the command line into a ParsedLine with a single QCommandLineParser that holds the suite's
 * common options and the table of veltraxctl's own. The table feeds the parser, the lookup and the
 * `given` set, while the values are copied into CtlOptions by name. configFolderOf goes the other
 * way and builds a small argument vector from options already read.
 */
#include "tools/veltraxctl/ctl_options.h"

#include "shell/core/startup.h"

#include <QCommandLineParser>
#include <QStringList>

namespace vx::veltraxctl {

namespace {

// A new entry is parsed and recorded in `given` at once, but its value reaches CtlOptions only
// through a line of its own in parseCommandLine. The names must match the literals used there.
constexpr OptionInfo kOwnOptions[] = {
    {"device", "mouse|keyboard", "the device to act on (device commands without it: every device found)"},
    {"profile", "N", "profile number 1 to 5 (default: the active profile)"},
    {"force", "", "write every part of the profile, not only the changed ones"},
    {"json", "", "print the listing or record as one JSON document"},
};

QString qtName(std::string_view name) { return QString::fromUtf8(name.data(), qsizetype(name.size())); }

QCommandLineOption qtOption(const OptionInfo& o) {
    QCommandLineOption option(qtName(o.name), qtName(o.description));
    // Without a value name Qt treats the option as a plain switch.
    if (!o.valueName.empty()) option.setValueName(qtName(o.valueName));
    return option;
}

std::string dashed(const QString& name) { return (name.size() == 1 ? "-" : "--") + name.toStdString(); }

}  // namespace

std::span<const OptionInfo> ownOptionTable() { return kOwnOptions; }

// The pointer leads into the static table, so it stays valid; null means no such option.
const OptionInfo* findOwnOption(std::string_view name) {
    for (const OptionInfo& o : kOwnOptions)
        if (o.name == name) return &o;
    return nullptr;
}

std::string commonOptionsHelp() {
    // The suite's parser formats its own options; its lines after
    // "Options:" are the list.
    QCommandLineParser parser;
    vx::program::addCommonOptions(parser);
    const QString text = parser.helpText();
    const qsizetype at = text.indexOf(QLatin1String("Options:\n"));
    // 9 is the length of "Options:" plus its line break; without that heading the whole text is
    // returned.
    return (at < 0 ? text : text.mid(at + 9)).toStdString();
}

ParsedLine parseCommandLine(const std::vector<std::string>& args) {
    ParsedLine line;
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    vx::program::addCommonOptions(parser);
    for (const OptionInfo& o : kOwnOptions) parser.addOption(qtOption(o));

    // The parser skips the first word as the program name; without this one the command itself
    // would be lost.
    QStringList words{QStringLiteral("veltraxctl")};
    for (const std::string& a : args) words << QString::fromStdString(a);
    // parse() reports failure to the caller, whereas process() would print the message and end the
    // program.
    if (!parser.parse(words)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            line.error = "unknown option " + dashed(unknown.first());
            return line;
        }
        // "Missing value after '--profile'." as one of our messages.
        QString text = parser.errorText();
        if (text.endsWith(u'.')) text.chop(1);
        if (!text.isEmpty()) text[0] = text[0].toLower();
        line.error = text.toStdString();
        return line;
    }

    CtlOptions& c = line.options;
    c.common = vx::program::readCommonOptions(parser);
    // `given` tells an option with an empty value from a missing one: --profile "" leaves
    // c.profile empty but still puts "profile" in the set.
    for (const OptionInfo& o : kOwnOptions)
        if (parser.isSet(qtName(o.name))) c.given.insert(std::string(o.name));
    // The last one counts when an option is given twice.
    auto last = [&](const char* name) {
        // For "--profile 2 --profile 4" the list is 2, 4 and the result "4"; the text is not
        // checked as a number here.
        const QStringList values = parser.values(QString::fromLatin1(name));
        return values.isEmpty() ? std::string() : values.constLast().toStdString();
    };
    c.device = last("device");
    c.profile = last("profile");
    c.json = parser.isSet(QStringLiteral("json"));
    c.force = parser.isSet(QStringLiteral("force"));
    c.help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    c.version = parser.isSet(QStringLiteral("version"));
    for (const QString& w : parser.positionalArguments()) line.words.push_back(w.toStdString());
    return line;
}

std::string configFolderOf(const vx::program::CommonOptions& options) {
    // The configurator's lookup: --config-dir (or VELTRAX_CONFIG_DIR, which
    // the common options already took), else its default folders.
    std::vector<std::string> args;
    if (!options.configDir.isEmpty()) args = {"--config-dir", options.configDir.toStdString()};
    std::vector<char*> argv{const_cast<char*>("veltraxctl")};
    // argv points into the strings of `args`, so `args` must not change from here on.
    for (std::string& a : args) argv.push_back(a.data());
    // The closing null is not counted: with a folder given argv has four entries and the count
    // passed is 3.
    argv.push_back(nullptr);
    return vx::shell::configFolder(int(argv.size()) - 1, argv.data());
}

}  // namespace vx::veltraxctl
