/*
 * Declares the command-line options shared by the suite's programs and turns a parsed command line
 * plus the environment into a CommonOptions. A program registers the options with
 * addCommonOptions(), parses, then calls readCommonOptions(); answerHelpOrVersion() runs earlier,
 * on the raw arguments, before any application object exists. Emulator values that cannot be used
 * do not stop the reading: each adds a line to `errors` and leaves the default in place.
 */
#include "program/common_options.h"

#include "emulator/memory_util.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

namespace vx::program {

namespace {

// Declaring and reading an option go through the same constant, so the two cannot drift apart in
// spelling.
const QString kEmulate = QStringLiteral("emulate");
const QString kConfigDir = QStringLiteral("config-dir");
const QString kHidTrace = QStringLiteral("hid-trace");
const QString kState = QStringLiteral("emulator-state");
const QString kNoState = QStringLiteral("emulator-no-state");
const QString kLatency = QStringLiteral("emulator-latency");
const QString kMemory = QStringLiteral("emulator-memory");
const QString kLayout = QStringLiteral("emulator-layout");
const QString kMouseVersion = QStringLiteral("emulator-mouse-version");
const QString kKeyboardVersion = QStringLiteral("emulator-keyboard-version");

// Entries with a third string, the value's name in the help, expect a value; those without one are
// plain switches.
QList<QCommandLineOption> commonOptions() {
    return {
        {kEmulate, QStringLiteral("Emulated devices instead of hardware (also VELTRAX_EMULATE=1).")},
        {kConfigDir, QStringLiteral("Configuration folder (also VELTRAX_CONFIG_DIR)."), QStringLiteral("DIR")},
        {kHidTrace, QStringLiteral("Write every HID report in and out to FILE (also VELTRAX_HID_TRACE)."),
         QStringLiteral("FILE")},
        {kState, QStringLiteral("Where the emulated devices keep their memory (default: <config folder>/emulator)."),
         QStringLiteral("DIR")},
        {kNoState, QStringLiteral("The emulated devices keep nothing between runs.")},
        {kLatency, QStringLiteral("Emulated USB latency per direction in microseconds (default 1000)."),
         QStringLiteral("US")},
        {kMemory,
         QStringLiteral("Memory of an emulated device without state: blank, default, bad-checksum, "
                        "unknown-descriptors, macro."),
         QStringLiteral("KIND")},
        {kLayout, QStringLiteral("Layout of the emulated keyboard: standard or uk."), QStringLiteral("LAYOUT")},
        {kMouseVersion, QStringLiteral("Firmware version of the emulated mouse (hexadecimal, e.g. 0x0012)."),
         QStringLiteral("V")},
        {kKeyboardVersion, QStringLiteral("Firmware version of the emulated keyboard (hexadecimal)."),
         QStringLiteral("V")},
    };
}

// An unset variable reads as empty and so as off. Case and surrounding blanks do not matter: "
// TRUE " is on, while "2" is off.
bool envIsOn(const char* name) {
    const QByteArray v = qgetenv(name).trimmed().toLower();
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

// The digits are hexadecimal with or without the prefix: "0x0012" and "12" both give 18. A bare
// "0x" and anything above 0xFFFF, such as "10000", give nothing.
std::optional<uint16_t> parseVersion(const QString& text) {
    bool ok = false;
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) t = t.mid(2);
    const uint v = t.toUInt(&ok, 16);
    if (!ok || t.isEmpty() || v > 0xFFFF) return std::nullopt;
    return uint16_t(v);
}

// The last value of an option given several times.
QString lastValue(const QCommandLineParser& p, const QString& name) {
    const QStringList values = p.values(name);
    return values.isEmpty() ? QString() : values.constLast();
}

}  // namespace

QString suiteVersion() { return QStringLiteral(VX_VERSION_TEXT); }

// The order of the tests is the precedence. Only a path is built, nothing is created: "/cfg" gives
// "/cfg/emulator". An empty result means no state folder.
QString CommonOptions::emulatorStateDir(const QString& configFolder) const {
    if (keepNoState) return {};
    if (!stateDirOption.isEmpty()) return stateDirOption;
    if (configFolder.isEmpty()) return {};
    return QDir(configFolder).filePath(QStringLiteral("emulator"));
}

void addCommonOptions(QCommandLineParser& parser) {
    // The parser's --version prints the application's version, so it has to be set before the
    // command line is processed.
    if (QCoreApplication::instance()) QCoreApplication::setApplicationVersion(suiteVersion());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions(commonOptions());
}

void answerHelpOrVersion(int argc, char** argv, const std::function<void(QCommandLineParser&)>& addOptions) {
    bool asked = false;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--") break;
        // Only whole arguments match, because no parser exists yet to take them apart.
        if (a == "-h" || a == "-?" || a == "--help" || a == "--help-all" || a == "-v" || a == "--version") asked = true;
    }
    if (!asked) return;
    // The application object comes before addOptions() so that addCommonOptions(), called from
    // there, finds an instance to set the version on.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    addOptions(parser);
    // Prints the help or the version and ends the process (or the error of
    // a line it cannot read, with exit code 1).
    parser.process(app);
}

CommonOptions readCommonOptions(const QCommandLineParser& p) {
    CommonOptions o;
    // Either source turns emulation on; the command line has no way to switch off what the
    // environment asks for.
    o.emulate = p.isSet(kEmulate) || envIsOn("VELTRAX_EMULATE");
    o.configDir = lastValue(p, kConfigDir);
    // The command line comes first, but an option given with an empty value falls back to the
    // environment too.
    if (o.configDir.isEmpty()) o.configDir = qEnvironmentVariable("VELTRAX_CONFIG_DIR");
    o.tracePath = lastValue(p, kHidTrace);
    if (o.tracePath.isEmpty()) o.tracePath = qEnvironmentVariable("VELTRAX_HID_TRACE");
    o.stateDirOption = lastValue(p, kState);
    o.keepNoState = p.isSet(kNoState);

    auto& e = o.emulator;
    if (p.isSet(kLatency)) {
        const QString v = lastValue(p, kLatency);
        bool ok = false;
        const long us = v.toLong(&ok);
        // One value serves both directions: 500 sets each to 500 and makes feature calls block,
        // while 0 also turns that blocking off. "-5" or "1ms" ends up in the errors.
        if (ok && us >= 0 && us <= 1000000) {
            e.timing.outMicros = e.timing.inMicros = us;
            e.timing.featureCallsBlock = us > 0;
        } else {
            o.errors << QStringLiteral("--emulator-latency: not a number of microseconds (0..1000000): ") + v;
        }
    }
    if (p.isSet(kMemory)) {
        const QString v = lastValue(p, kMemory);
        vx::emu::MemoryKind k;
        // One kind applies to both mouse and keyboard, and `k` is read only after a successful
        // parse.
        if (vx::emu::parseMemoryKind(v.toStdString(), &k)) e.mouseMemory = e.keyboardMemory = k;
        else o.errors << QStringLiteral("--emulator-memory: unknown kind: ") + v;
    }
    if (p.isSet(kLayout)) {
        const QString v = lastValue(p, kLayout);
        // The match is exact and case-sensitive: "UK" is reported as unknown.
        if (v == QLatin1String("uk")) e.keyboardLayout = vx::emu::KeyboardLayout::Uk;
        else if (v == QLatin1String("standard")) e.keyboardLayout = vx::emu::KeyboardLayout::Standard;
        else o.errors << QStringLiteral("--emulator-layout: unknown layout: ") + v;
    }
    if (p.isSet(kMouseVersion)) {
        const QString v = lastValue(p, kMouseVersion);
        // The value is tested as an optional, so version 0 is accepted like any other.
        if (auto n = parseVersion(v)) e.mouseVersion = *n;
        else o.errors << QStringLiteral("--emulator-mouse-version: not a hexadecimal version: ") + v;
    }
    if (p.isSet(kKeyboardVersion)) {
        const QString v = lastValue(p, kKeyboardVersion);
        if (auto n = parseVersion(v)) e.keyboardVersion = *n;
        else o.errors << QStringLiteral("--emulator-keyboard-version: not a hexadecimal version: ") + v;
    }
    return o;
}

CommonOptions readCommonOptions(const QStringList& arguments) {
    QCommandLineParser p;
    // Help and version are not registered here; parse() would not act on them anyway, as it
    // neither prints nor ends the process.
    p.addOptions(commonOptions());
    // Other options of the program are not known here: the parse reports
    // them, and what it could read of the common ones still counts.
    (void)p.parse(arguments);
    return readCommonOptions(p);
}

}  // namespace vx::program
