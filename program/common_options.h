// The command-line options every program of the suite takes, in one place,
// so that each program's --help lists them alike:
//
//   --emulate                   emulated devices instead of hardware
//                               (also VELTRAX_EMULATE=1)
//   --config-dir DIR            configuration folder (also VELTRAX_CONFIG_DIR)
//   --hid-trace FILE            every HID report in and out, one line each
//                               (also VELTRAX_HID_TRACE)
//   --emulator-state DIR        where the emulated devices keep their memory
//                               between runs (default "<config folder>/emulator/")
//   --emulator-no-state         keep nothing between runs
//   --emulator-latency US       USB latency per direction in microseconds (1000)
//   --emulator-memory KIND      memory of a device that has no state yet:
//                               blank, default, bad-checksum, unknown-descriptors, macro
//   --emulator-layout LAYOUT    standard or uk
//   --emulator-mouse-version V, --emulator-keyboard-version V
//                               firmware versions (hexadecimal, e.g. 0x0012)
//   --help, --version
//
// A program adds these to its QCommandLineParser with addCommonOptions(),
// adds its own options and positional arguments, parses, and reads the
// common ones back with readCommonOptions().
#pragma once

#include "emulator/session.h"

#include <QString>
#include <QStringList>

#include <functional>

class QCommandLineParser;

namespace vx::program {

// The suite's version, as every program's --version prints it.
QString suiteVersion();

struct CommonOptions {
    bool emulate = false;
    // --config-dir, else $VELTRAX_CONFIG_DIR; empty: the program's default.
    QString configDir;
    // --hid-trace, else $VELTRAX_HID_TRACE; empty: no trace.
    QString tracePath;
    // The emulated devices. Their state folder is left empty here: see
    // emulatorStateDir().
    vx::emu::EmulatorOptions emulator;
    // --emulator-state DIR, when given.
    QString stateDirOption;
    // --emulator-no-state.
    bool keepNoState = false;
    // Option values that could not be used, one readable line each; the
    // defaults stand in for them.
    QStringList errors;

    // Where the emulated devices keep their memory for a program whose
    // configuration folder is `configFolder`: --emulator-state, else its
    // "emulator/" subfolder (none when `configFolder` is empty), and never
    // with --emulator-no-state.
    QString emulatorStateDir(const QString& configFolder) const;
};

// Adds the common options, --help and --version to `parser` (and sets the
// application version to the suite's when an application object exists).
void addCommonOptions(QCommandLineParser& parser);

// A program with windows needs a display before its parser runs, while
// --help and --version need none. When the command line (program name
// first) asks for either before any "--", this answers it with a
// QCoreApplication and the program's parser (`addOptions` adds the
// program's options, the common ones included) and ends the process with
// the parser's exit code; otherwise it returns and does nothing. Call it
// before the QApplication is made.
void answerHelpOrVersion(int argc, char** argv, const std::function<void(QCommandLineParser&)>& addOptions);

// The common options as `parser` (already parsed) and the environment give
// them.
CommonOptions readCommonOptions(const QCommandLineParser& parser);

// The common options from an argument list (program name first) that may
// hold other options too: only the common ones are read, others ignored.
CommonOptions readCommonOptions(const QStringList& arguments);

}  // namespace vx::program
