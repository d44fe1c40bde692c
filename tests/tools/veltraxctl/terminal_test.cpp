// veltraxctl's terminal manners: a progress bar and colour only on a
// terminal, plain lines into pipes and logs, never colour with NO_COLOR.
#include "tools/veltraxctl/terminal.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

using vx::veltraxctl::makeProgress;
using vx::veltraxctl::Terminal;

namespace {

// The lambda keeps its own copy of the map, so the c_str() pointers it returns stay valid for as
// long as that copy lives. A name that is not in the map gives a null pointer, just as getenv()
// does for an unset variable.
auto envOf(std::map<std::string, std::string> vars) {
    return [vars](const char* n) -> const char* {
        auto it = vars.find(n);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

std::string progressShown(const Terminal& t) {
    std::ostringstream out;
    {
        // The inner scope ends the progress object before the text is read, so output written
        // while it is destroyed would be caught as well.
        auto p = makeProgress(out, t);
        p->setRange(0, 1000, 0);
        // 100 advances of 10 reach 1000, the end of the range, one percent at a time.
        for (int i = 0; i < 100; ++i) p->advance(10);
        p->finish();
    }
    return out.str();
}

}  // namespace

TEST(Terminal, ColourOnlyOnATerminalWithoutNoColor) {
    // Each row gives the two terminal flags and the environment, then the colour expected on each
    // stream. The streams are judged separately: with stdout piped and stderr on a terminal, only
    // stderr gets colour.
    struct Case {
        const char* name;
        bool outTty, errTty;
        std::map<std::string, std::string> env;
        bool outColour, errColour;
    } cases[] = {
        {"both terminals", true, true, {{"TERM", "xterm"}}, true, true},
        {"pipes", false, false, {{"TERM", "xterm"}}, false, false},
        {"stdout piped", false, true, {}, false, true},
        {"NO_COLOR", true, true, {{"NO_COLOR", "1"}}, false, false},
        {"NO_COLOR empty counts as unset", true, true, {{"NO_COLOR", ""}}, true, true},
        {"dumb terminal", true, true, {{"TERM", "dumb"}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags and the variable lookup are passed in, so the result does not depend on where
        // the test itself is run.
        const Terminal t = Terminal::from(c.outTty, c.errTty, envOf(c.env));
        EXPECT_EQ(t.outIsTerminal, c.outTty);
        EXPECT_EQ(t.errIsTerminal, c.errTty);
        EXPECT_EQ(t.outColour, c.outColour);
        EXPECT_EQ(t.errColour, c.errColour);
    }
}

TEST(Terminal, ProgressIntoAPipeIsPlainLinesPerTenth) {
    const std::string shown = progressShown(Terminal{});
    EXPECT_EQ(shown.find('\r'), std::string::npos);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
    std::string expected;
    // Eleven lines, 0% to 100%, although 100 advances were made: the steps in between print
    // nothing, and finish() must not repeat the last line.
    for (int p = 0; p <= 100; p += 10) expected += "progress " + std::to_string(p) + "%\n";
    EXPECT_EQ(shown, expected);
}

TEST(Terminal, ProgressOnATerminalIsABarRedrawnInPlace) {
    Terminal t;
    t.outIsTerminal = true;
    const std::string shown = progressShown(t);
    // The percentage is padded to three places, so "  0%" and "100%" take the same room and each
    // redraw covers the one before.
    EXPECT_NE(shown.find("\rprogress [........................................]   0%"), std::string::npos);
    EXPECT_NE(shown.find("\rprogress [########################################] 100%\n"), std::string::npos);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << "no colour unless allowed";
    EXPECT_EQ(shown.back(), '\n');
    // One line break only: the bar stays on its line.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1);

    // Being a terminal is not enough for escape sequences; the colour flag alone makes the
    // difference here.
    t.outColour = true;
    EXPECT_NE(progressShown(t).find("\x1b["), std::string::npos);
}

// The program itself: an error on a terminal (a pseudo-terminal made by
// script(1)) is coloured, in a pipe or with NO_COLOR it is not.
TEST(Terminal, TheProgramColoursOnlyATerminal) {
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty()) GTEST_SKIP() << "script(1) is not installed";
    auto runOn = [&](bool terminal, bool noColor) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // NO_COLOR inherited from the test's own environment would suppress the colour that the
        // first run expects.
        env.remove(QStringLiteral("NO_COLOR"));
        env.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
        if (noColor) env.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        // Both streams are merged so that one readAll() returns the error, whichever stream
        // carries it.
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString line = QStringLiteral(VELTRAXCTL_PATH) + QStringLiteral(" no-such-command");
        // script takes the command as one string after -c, runs it on a pseudo-terminal and passes
        // its output on. -q drops script's own messages and /dev/null takes the recording.
        if (terminal)
            p.start(script, {QStringLiteral("-qec"), line, QStringLiteral("/dev/null")});
        else
            p.start(QStringLiteral(VELTRAXCTL_PATH), {QStringLiteral("no-such-command")});
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.readAll().toStdString();
    };
    const std::string onTerminal = runOn(true, false);
    EXPECT_NE(onTerminal.find("unknown command"), std::string::npos) << onTerminal;
    EXPECT_NE(onTerminal.find("\x1b["), std::string::npos) << onTerminal;
    // Each run must first show the error text. Otherwise a program that failed to start would pass
    // the check for missing escape sequences.
    const std::string piped = runOn(false, false);
    EXPECT_NE(piped.find("unknown command"), std::string::npos) << piped;
    EXPECT_EQ(piped.find('\x1b'), std::string::npos);
    const std::string noColor = runOn(true, true);
    EXPECT_NE(noColor.find("unknown command"), std::string::npos) << noColor;
    EXPECT_EQ(noColor.find('\x1b'), std::string::npos) << noColor;
}
