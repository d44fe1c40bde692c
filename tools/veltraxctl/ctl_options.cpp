#include "tools/veltraxctl/ctl_options.h"

#include "emulator/session.h"
#include "shell/core/startup.h"

#include <QCommandLineParser>
#include <QStringList>

namespace vx::veltraxctl {

namespace {

constexpr OptionInfo kCommonOptions[] = {
    {"config-dir", "DIR", "configuration folder (profiles, macros); also VELTRAX_CONFIG_DIR"},
    {"emulate", "", "the emulated devices instead of hardware; also VELTRAX_EMULATE=1"},
    {"hid-trace", "FILE", "write every HID report in and out to FILE; also VELTRAX_HID_TRACE"},
    {"emulator-state", "DIR", "where the emulated devices keep their memory (default <config dir>/emulator/)"},
    {"emulator-no-state", "", "the emulated devices keep nothing from one run to the next"},
    {"emulator-latency", "US", "USB latency of the emulated devices per direction, in microseconds (1000)"},
    {"emulator-memory", "KIND",
     "memory of an emulated device without state: blank, default, bad-checksum, unknown-descriptors, macro"},
    {"emulator-layout", "LAYOUT", "the emulated keyboard's layout: standard or uk"},
    {"emulator-mouse-version", "V", "the emulated mouse's firmware version (hexadecimal, e.g. 0x0012)"},
    {"emulator-keyboard-version", "V", "the emulated keyboard's firmware version (hexadecimal)"},
};

constexpr OptionInfo kOwnOptions[] = {
    {"device", "mouse|keyboard", "the device to act on (default: every device found)"},
    {"profile", "N", "profile number 1 to 5 (default: the active profile)"},
    {"force", "", "write every part of the profile, not only the changed ones"},
    {"json", "", "print the listing or record as one JSON document"},
    {"help", "", "this help, or with a command the command's help (also -h)"},
};

QCommandLineOption qtOption(const OptionInfo& o) {
    QStringList names{QString::fromUtf8(o.name.data(), qsizetype(o.name.size()))};
    if (o.name == "help") names.prepend(QStringLiteral("h"));
    QCommandLineOption option(names);
    if (!o.valueName.empty()) option.setValueName(QString::fromUtf8(o.valueName.data(), qsizetype(o.valueName.size())));
    return option;
}

QString qtName(std::string_view name) { return QString::fromUtf8(name.data(), qsizetype(name.size())); }

std::string dashed(const QString& name) { return (name.size() == 1 ? "-" : "--") + name.toStdString(); }

}  // namespace

int CommonOptions::argc() const {
    argv();
    return int(pointers_.size()) - 1;
}

char** CommonOptions::argv() const {
    words_.clear();
    words_.push_back("veltraxctl");
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    pointers_.clear();
    for (std::string& w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
    return pointers_.data();
}

std::span<const OptionInfo> commonOptionTable() { return kCommonOptions; }
std::span<const OptionInfo> ownOptionTable() { return kOwnOptions; }

const OptionInfo* findOwnOption(std::string_view name) {
    for (const OptionInfo& o : kOwnOptions)
        if (o.name == name) return &o;
    return nullptr;
}

ParsedLine parseCommandLine(const std::vector<std::string>& args) {
    ParsedLine line;
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const OptionInfo& o : kCommonOptions) parser.addOption(qtOption(o));
    for (const OptionInfo& o : kOwnOptions) parser.addOption(qtOption(o));

    QStringList words{QStringLiteral("veltraxctl")};
    for (const std::string& a : args) words << QString::fromStdString(a);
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

    // The common options, each as one "--name[=value]" word.
    for (const OptionInfo& o : kCommonOptions) {
        const QString name = qtName(o.name);
        if (!parser.isSet(name)) continue;
        const std::string flag = "--" + std::string(o.name);
        if (o.valueName.empty()) {
            line.options.common.arguments.push_back(flag);
            continue;
        }
        for (const QString& v : parser.values(name)) line.options.common.arguments.push_back(flag + "=" + v.toStdString());
    }

    CtlOptions& c = line.options;
    for (const OptionInfo& o : kOwnOptions)
        if (parser.isSet(qtName(o.name))) c.given.insert(std::string(o.name));
    c.device = parser.value(QStringLiteral("device")).toStdString();
    c.profile = parser.value(QStringLiteral("profile")).toStdString();
    c.json = parser.isSet(QStringLiteral("json"));
    c.force = parser.isSet(QStringLiteral("force"));
    c.help = parser.isSet(QStringLiteral("help"));
    for (const QString& w : parser.positionalArguments()) line.words.push_back(w.toStdString());
    return line;
}

std::string configFolderOf(const CommonOptions& options) {
    return vx::shell::configFolder(options.argc(), options.argv());
}

bool emulates(const CommonOptions& options) {
    return vx::emu::parseHidSetup(options.argc(), options.argv()).emulate;
}

std::vector<std::string> commonOptionErrors(const CommonOptions& options) {
    return vx::emu::parseHidSetup(options.argc(), options.argv()).errors;
}

}  // namespace vx::veltraxctl
