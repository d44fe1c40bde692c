// A profile's bound program against the window that opened: as a table,
// with the links of the table's file system; then once on real links.
#include "platform/windows_watch/program_match.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vx::platform;

namespace {

// The links of the file system the table lives in.
const QMap<QString, QString> kLinks = {
    {QStringLiteral("/usr/local/bin/quake"), QStringLiteral("/opt/quake/quake")},
    {QStringLiteral("/usr/bin/python3"), QStringLiteral("/usr/bin/python3.11")},
    {QStringLiteral("/snap/bin/firefox"), QStringLiteral("/usr/bin/snap")},
    {QStringLiteral("/snap/bin/chromium"), QStringLiteral("/usr/bin/snap")},
    {QStringLiteral("/home/ann/Desktop/game"),
     QStringLiteral("/var/lib/flatpak/app/org.example.Game/x86_64/stable/0a1b/export/bin/org.example.Game")},
};

// Takes the place of the disk when a bound path is resolved. A listed link gives its target, a
// path under /missing/ gives an empty string as a file that does not exist would, and other paths
// are their own canonical form. For example /usr/local/bin/quake becomes /opt/quake/quake. The
// lookup takes one step, so a chain of links needs its final target in kLinks.
QString canonical(const QString& path) {
    if (kLinks.contains(path)) return kLinks.value(path);
    return path.startsWith(QLatin1String("/missing/")) ? QString() : path;
}

// Builds the opened window a row is compared with. The pid is the same for all rows, so differing
// results come from the path, the sandbox and the app id. Leaving out the sandbox means an
// unsandboxed program.
OpenedWindow window(const QString& exe, SandboxId sandbox = {}, const QString& appId = {}) {
    OpenedWindow w;
    w.pid = 4242;
    w.executablePath = exe;
    w.sandbox = sandbox;
    w.appId = appId;
    return w;
}

// The window holds the state as a watcher would report it, already resolved; only bound goes
// through the link lookup.
struct MatchCase {
    const char* name;
    QString bound;
    OpenedWindow window;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) {  // NOLINT(readability-identifier-naming): GoogleTest looks for this name
    *os << c.name;
}

class ProgramMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ProgramMatch, Table) {
    const MatchCase& c = GetParam();
    // Passing canonical keeps the rows independent of what is installed on the machine that runs
    // them.
    EXPECT_EQ(programMatches(describeBoundProgram(c.bound, canonical), c.window), c.matches);
}

// Kind and id must both agree: the row sameIdOtherSandbox binds a snap with this very id and must
// not match.
const SandboxId kFlatpakGame{SandboxKind::Flatpak, QStringLiteral("org.example.Game")};
const SandboxId kSnapFirefox{SandboxKind::Snap, QStringLiteral("firefox")};

// A match can come from the path as bound, from its canonical path or from the sandbox identity.
// In flatpakThroughAShortcut, /home/ann/Desktop/game resolves into app/org.example.Game/, which
// names the Flatpak, and the window's sandbox is the same although its path is /app/bin/game. In
// missingBoundFile nothing resolves, yet the path as written still matches. An empty binding
// matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramMatch,
    ::testing::Values(
        MatchCase{"samePath", QStringLiteral("/usr/games/Quake/quake"), window(QStringLiteral("/usr/games/Quake/quake")), true},
        MatchCase{"caseIgnored", QStringLiteral("/usr/games/QUAKE/Quake"), window(QStringLiteral("/usr/games/quake/quake")), true},
        MatchCase{"otherProgram", QStringLiteral("/usr/games/quake"), window(QStringLiteral("/usr/games/quake2")), false},
        MatchCase{"prefixOnly", QStringLiteral("/usr/games/quake"), window(QStringLiteral("/usr/games/quake.sh")), false},
        MatchCase{"boundThroughALink", QStringLiteral("/usr/local/bin/quake"), window(QStringLiteral("/opt/quake/quake")), true},
        MatchCase{"linkToAnInterpreter", QStringLiteral("/usr/bin/python3"), window(QStringLiteral("/usr/bin/python3.11")), true},
        MatchCase{"missingBoundFile", QStringLiteral("/missing/game"), window(QStringLiteral("/missing/game")), true},
        MatchCase{"emptyBinding", QString(), window(QStringLiteral("/usr/games/quake")), false},
        // Every Snap launcher leads to /usr/bin/snap: that decides nothing.
        MatchCase{"snapLauncherIsNoProgram", QStringLiteral("/snap/bin/firefox"), window(QStringLiteral("/usr/bin/snap")), false},
        MatchCase{"snapByName", QStringLiteral("/snap/bin/firefox"),
                  window(QStringLiteral("/snap/firefox/2356/usr/lib/firefox/firefox"), kSnapFirefox), true},
        MatchCase{"otherSnap", QStringLiteral("/snap/bin/chromium"),
                  window(QStringLiteral("/snap/firefox/2356/usr/lib/firefox/firefox"), kSnapFirefox), false},
        MatchCase{"flatpakExport", QStringLiteral("/var/lib/flatpak/exports/bin/org.example.Game"),
                  window(QStringLiteral("/app/bin/game"), kFlatpakGame), true},
        MatchCase{"flatpakThroughAShortcut", QStringLiteral("/home/ann/Desktop/game"),
                  window(QStringLiteral("/app/bin/game"), kFlatpakGame), true},
        MatchCase{"otherFlatpak", QStringLiteral("/var/lib/flatpak/exports/bin/org.example.Other"),
                  window(QStringLiteral("/app/bin/game"), kFlatpakGame), false},
        MatchCase{"sameIdOtherSandbox", QStringLiteral("/snap/bin/org.example.Game"),
                  window(QStringLiteral("/app/bin/game"), kFlatpakGame), false},
        // The desktop's app id alone does not make a program that runs
        // unsandboxed the Flatpak of the same name.
        MatchCase{"unsandboxedWithTheSameAppId", QStringLiteral("/var/lib/flatpak/exports/bin/org.example.Game"),
                  window(QStringLiteral("/usr/bin/game"), {}, QStringLiteral("org.example.Game")), false},
        MatchCase{"sandboxedWindowByPath", QStringLiteral("/app/bin/game"), window(QStringLiteral("/app/bin/game"), kFlatpakGame),
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramMatchOnDisk, ALinkLeadsToTheProgramAndBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("Game"));
    {
        // The inner scope closes the file; an empty one is enough, because only its path is
        // compared.
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString link = dir.filePath(QStringLiteral("game-link"));
    ASSERT_TRUE(QFile::link(program, link));
    // The temporary folder may itself be reached through a link, so the expected path is resolved
    // too instead of using program as it stands.
    const QString resolved = QFileInfo(program).canonicalFilePath();

    // Without a second argument the links are resolved on the real disk, unlike in the table.
    BoundProgram bound = describeBoundProgram(link);
    EXPECT_EQ(bound.canonicalPath, resolved);
    EXPECT_TRUE(programMatches(bound, window(resolved)));
    // A bound file that does not exist neither matches another program in the same folder nor gets
    // a canonical path.
    EXPECT_FALSE(programMatches(describeBoundProgram(dir.filePath(QStringLiteral("nothing"))), window(resolved)));
    EXPECT_TRUE(describeBoundProgram(dir.filePath(QStringLiteral("nothing"))).canonicalPath.isEmpty());
}

}  // namespace
