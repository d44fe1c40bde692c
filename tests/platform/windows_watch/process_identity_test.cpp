// What a pid stands for: the sandbox parsers as tables, and the reading of
// /proc on a fake tree and on this process.
#include "platform/windows_watch/process_identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vx::platform;

namespace {

// Turns sample cgroup text, Flatpak info text, program paths and desktop app ids into sandbox
// identities and compares them with the expected results. The tables feed functions that take a
// string and need no running process, so a failing row points at one parser. FakeProc then writes
// a small process tree into a temporary folder and hands its root to readProcessIdentity, which
// shows which source wins when several are present. The last test reads the real /proc for the
// test process itself. A row that expects {} stands for no sandbox.
struct CgroupCase {
    const char* name;
    const char* cgroup;
    SandboxId expected;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as CgroupCase. Without it a failing row is printed as raw bytes instead of its name.
void PrintTo(const CgroupCase& c, std::ostream* os) {  // NOLINT(readability-identifier-naming): GoogleTest looks for this name
    *os << c.name;
}

class SandboxFromCgroup : public ::testing::TestWithParam<CgroupCase> {};

TEST_P(SandboxFromCgroup, NamesTheInnermostSandboxUnit) {
    EXPECT_EQ(sandboxFromCgroup(GetParam().cgroup), GetParam().expected);
}


// In flatpakEscapedDash the C++ literal holds the four characters \x2d, systemd's escape for a
// dash: app-flatpak-com.example.My\x2dGame-77.scope loses its prefix and the instance 77, and the
// rest is unescaped to com.example.My-Game. The instance must be a number, so "-abc" gives no
// sandbox, and neither does an empty id or snap name. The cgroupV1 row has its unit on the middle
// line, so all lines have to be searched. Row names become test names: keep them unique, with
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Table, SandboxFromCgroup,
    ::testing::Values(
        CgroupCase{"flatpak",
                   "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.mozilla.firefox-12345.scope\n",
                   {SandboxKind::Flatpak, QStringLiteral("org.mozilla.firefox")}},
        CgroupCase{"flatpakEscapedDash", "0::/user.slice/app.slice/app-flatpak-com.example.My\\x2dGame-77.scope",
                   {SandboxKind::Flatpak, QStringLiteral("com.example.My-Game")}},
        CgroupCase{"snap",
                   "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                   "snap.firefox.firefox-3f2c8b1a-0e6d-4a8b-9c2e-1d2e3f4a5b6c.scope\n",
                   {SandboxKind::Snap, QStringLiteral("firefox")}},
        CgroupCase{"snapOlderScope", "0::/user.slice/snap.spotify.spotify.1c3e7a2b.scope",
                   {SandboxKind::Snap, QStringLiteral("spotify")}},
        CgroupCase{"snapService", "0::/system.slice/snap.lxd.daemon.service", {SandboxKind::Snap, QStringLiteral("lxd")}},
        CgroupCase{"cgroupV1", "12:pids:/user.slice\n1:name=systemd:/user.slice/app-flatpak-org.example.App-99.scope\n0::/",
                   {SandboxKind::Flatpak, QStringLiteral("org.example.App")}},
        CgroupCase{"gnomeLaunchedApp", "0::/user.slice/app.slice/app-gnome-org.gnome.TextEditor-4242.scope", {}},
        CgroupCase{"kdeLaunchedApp", "0::/user.slice/app.slice/app-org.kde.dolphin-1a2b3c.scope", {}},
        CgroupCase{"terminal", "0::/user.slice/user-1000.slice/session-2.scope", {}},
        CgroupCase{"flatpakWithoutId", "0::/app.slice/app-flatpak--12.scope", {}},
        CgroupCase{"flatpakWithoutInstance", "0::/app.slice/app-flatpak-org.example.App-abc.scope", {}},
        CgroupCase{"snapWithoutName", "0::/app.slice/snap..x.scope", {}},
        CgroupCase{"garbage", "no colons here", {}},
        CgroupCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlatpakInfo, TheApplicationsNameNotTheRuntimes) {
    // The runtime line also holds an application-like id; the expected value shows that the name
    // key decides.
    EXPECT_EQ(flatpakAppIdFromInfo("[Application]\nname=org.example.Game\nruntime=runtime/org.freedesktop.Platform\n"
                                   "\n[Instance]\ninstance-id=1\n"),
              QStringLiteral("org.example.Game"));
    // The name under [Instance] comes first and must be passed over, so the section counts and not
    // just the key. The carriage returns after the header and the value must not end up in the id.
    EXPECT_EQ(flatpakAppIdFromInfo("[Instance]\nname=x\n[Application]\r\nname=org.example.Crlf\r\n"),
              QStringLiteral("org.example.Crlf"));
    // A name outside [Application] gives an empty id, not the runtime's name.
    EXPECT_EQ(flatpakAppIdFromInfo("[Runtime]\nname=org.freedesktop.Platform\n"), QString());
    EXPECT_EQ(flatpakAppIdFromInfo(""), QString());
}

struct PathCase {
    const char* name;
    QString path;
    SandboxId expected;
};

// The overload is chosen by type, so PathCase needs its own next to the one for CgroupCase.
void PrintTo(const PathCase& c, std::ostream* os) {  // NOLINT(readability-identifier-naming): GoogleTest looks for this name
    *os << c.name;
}

class SandboxOfProgramPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SandboxOfProgramPath, LaunchersAndInstalledFilesNameTheirApp) {
    EXPECT_EQ(sandboxOfProgramPath(GetParam().path), GetParam().expected);
}

// Flatpak paths give the id from exports/bin/<id> or from app/<id>/ with a file below it; the app
// folder alone names no program. Snap launchers keep the part before the first dot, so
// /snap/bin/spotify.client gives spotify. /snap/bin itself must not be read as a snap called bin,
// and /snap/firefox/2356 stops at the revision without reaching a file, so both give nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, SandboxOfProgramPath,
    ::testing::Values(
        PathCase{"flatpakSystemExport", QStringLiteral("/var/lib/flatpak/exports/bin/org.example.Game"),
                 {SandboxKind::Flatpak, QStringLiteral("org.example.Game")}},
        PathCase{"flatpakUserExport", QStringLiteral("/home/ann/.local/share/flatpak/exports/bin/com.valvesoftware.Steam"),
                 {SandboxKind::Flatpak, QStringLiteral("com.valvesoftware.Steam")}},
        PathCase{"flatpakAppFile",
                 QStringLiteral("/var/lib/flatpak/app/org.example.Game/x86_64/stable/0a1b2c/files/bin/game"),
                 {SandboxKind::Flatpak, QStringLiteral("org.example.Game")}},
        PathCase{"flatpakAppFolderItself", QStringLiteral("/var/lib/flatpak/app/org.example.Game"), {}},
        PathCase{"snapLauncher", QStringLiteral("/snap/bin/firefox"), {SandboxKind::Snap, QStringLiteral("firefox")}},
        PathCase{"snapAppLauncher", QStringLiteral("/snap/bin/spotify.client"), {SandboxKind::Snap, QStringLiteral("spotify")}},
        PathCase{"snapFile", QStringLiteral("/snap/firefox/2356/usr/lib/firefox/firefox"),
                 {SandboxKind::Snap, QStringLiteral("firefox")}},
        PathCase{"snapBinFolder", QStringLiteral("/snap/bin"), {}},
        PathCase{"snapRevisionOnly", QStringLiteral("/snap/firefox/2356"), {}},
        PathCase{"ordinaryProgram", QStringLiteral("/usr/games/quake"), {}},
        PathCase{"exportFolder", QStringLiteral("/var/lib/flatpak/exports/bin/"), {}},
        PathCase{"empty", QString(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SandboxLaunchers, AreKnownByName) {
    // The last rows are near misses: bwrapper and snapshot begin with a launcher's name, so a
    // prefix comparison would wrongly accept them.
    const std::pair<const char*, SandboxKind> cases[] = {
        {"/usr/bin/bwrap", SandboxKind::Flatpak},       {"/usr/bin/flatpak", SandboxKind::Flatpak},
        {"/usr/libexec/flatpak-bwrap", SandboxKind::Flatpak}, {"/usr/bin/snap", SandboxKind::Snap},
        {"/usr/lib/snapd/snap-confine", SandboxKind::Snap}, {"/usr/lib/snapd/snap-exec", SandboxKind::Snap},
        {"/usr/bin/bwrapper", SandboxKind::None},       {"/usr/games/quake", SandboxKind::None},
        {"/home/ann/snapshot", SandboxKind::None},
    };
    for (const auto& [path, kind] : cases) {
        EXPECT_EQ(launcherSandboxKind(QString::fromLatin1(path)), kind) << path;
        // The yes-or-no form has to agree with the kind: true exactly where the kind is not None.
        EXPECT_EQ(isSandboxLauncher(QString::fromLatin1(path)), kind != SandboxKind::None) << path;
    }
}

TEST(AppIds, LoseTheirDesktopSuffixAndStandIns) {
    EXPECT_EQ(normalizeAppId(QStringLiteral("org.gnome.TextEditor.desktop")), QStringLiteral("org.gnome.TextEditor"));
    // The trailing space hides the suffix, so trimming has to come before ".desktop" is cut off.
    EXPECT_EQ(normalizeAppId(QStringLiteral("  firefox_firefox.desktop ")), QStringLiteral("firefox_firefox"));
    EXPECT_EQ(normalizeAppId(QStringLiteral("org.kde.dolphin")), QStringLiteral("org.kde.dolphin"));
    // An id of this form names a window and not an application, so it comes out empty.
    EXPECT_EQ(normalizeAppId(QStringLiteral("window:12")), QString());
    EXPECT_EQ(normalizeAppId(QString()), QString());
}

// A /proc of our own: <root>/<pid>/exe, cgroup and root/.flatpak-info.
class FakeProc : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // Adds one process to the tree. Empty cgroup or flatpakInfo means the file is not written at
    // all, so the reader meets a missing file and not an empty one. The function returns void
    // because the ASSERT macros require it.
    void process(quint32 pid, const QString& exe, const QByteArray& cgroup = {}, const QByteArray& flatpakInfo = {}) {
        QDir d(dir_.path());
        const QString p = QString::number(pid);
        // Making the root folder also makes the pid folder above it, which the link and the files
        // below need.
        ASSERT_TRUE(d.mkpath(p + QStringLiteral("/root")));
        // The link may dangle: /opt/games/Quake/quake need not exist, since the link's target text
        // is what matters here.
        ASSERT_TRUE(QFile::link(exe, d.filePath(p + QStringLiteral("/exe"))));
        if (!cgroup.isEmpty()) write(d.filePath(p + QStringLiteral("/cgroup")), cgroup);
        if (!flatpakInfo.isEmpty()) write(d.filePath(p + QStringLiteral("/root/.flatpak-info")), flatpakInfo);
    }
    // The file is closed when f goes out of scope, so the data is on disk before the reader opens
    // it.
    static void write(const QString& path, const QByteArray& data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Removes the whole tree when the test ends; each test gets a folder of its own.
    QTemporaryDir dir_;
};

TEST_F(FakeProc, TheExecutableAndTheSandboxThatNamesTheApp) {
    process(100, QStringLiteral("/opt/games/Quake/quake"));
    // Both sources are present with different ids, so the result tells which one wins: FromInfo,
    // from .flatpak-info.
    process(101, QStringLiteral("/app/bin/game"), "0::/app.slice/app-flatpak-org.example.FromCgroup-1.scope\n",
            "[Application]\nname=org.example.FromInfo\n");
    // The same cgroup without the info file: now the id falls back to FromCgroup.
    process(102, QStringLiteral("/app/bin/game"), "0::/app.slice/app-flatpak-org.example.FromCgroup-1.scope\n");
    // This cgroup names no sandbox, so the snap has to be found from the executable's path.
    process(103, QStringLiteral("/snap/firefox/2356/usr/lib/firefox/firefox"), "0::/user.slice/session-2.scope\n");
    process(104, QStringLiteral("/usr/bin/bwrap"));
    // Linux appends " (deleted)" to the exe link when the file was removed or replaced under a
    // running program; the expected path has it cut off.
    process(105, QStringLiteral("/opt/games/replaced (deleted)"));
    process(106, QStringLiteral("/usr/lib/snapd/snap-confine"));
    const QString root = dir_.path();

    struct Case {
        quint32 pid;
        QString reportedAppId;
        QString exe;
        SandboxId sandbox;
    } cases[] = {
        {100, {}, QStringLiteral("/opt/games/Quake/quake"), {}},
        // A desktop's app id does not make an ordinary program sandboxed.
        {100, QStringLiteral("org.example.Game"), QStringLiteral("/opt/games/Quake/quake"), {}},
        {101, {}, QStringLiteral("/app/bin/game"), {SandboxKind::Flatpak, QStringLiteral("org.example.FromInfo")}},
        {102, {}, QStringLiteral("/app/bin/game"), {SandboxKind::Flatpak, QStringLiteral("org.example.FromCgroup")}},
        {103, {}, QStringLiteral("/snap/firefox/2356/usr/lib/firefox/firefox"), {SandboxKind::Snap, QStringLiteral("firefox")}},
        // Only a launcher's pid takes the desktop's word for the app.
        {104, QStringLiteral("org.example.Game.desktop"), QStringLiteral("/usr/bin/bwrap"),
         {SandboxKind::Flatpak, QStringLiteral("org.example.Game")}},
        {104, {}, QStringLiteral("/usr/bin/bwrap"), {}},
        {106, QStringLiteral("game"), QStringLiteral("/usr/lib/snapd/snap-confine"), {SandboxKind::Snap, QStringLiteral("game")}},
        {105, {}, QStringLiteral("/opt/games/replaced"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        auto id = readProcessIdentity(c.pid, c.reportedAppId, root);
        // Stops before the dereferences below when a process could not be read.
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(id->executablePath, c.exe);
        EXPECT_EQ(id->sandbox, c.sandbox);
    }
    // No folder exists for 999, and 0 is not a process id; both give no identity instead of one
    // with empty fields.
    EXPECT_FALSE(readProcessIdentity(999, {}, root).has_value());
    EXPECT_FALSE(readProcessIdentity(0, {}, root).has_value());
}

TEST(RealProc, ThisProcessIsItsProgram) {
    // No root is passed here, so the default one is read. applicationFilePath() below needs a live
    // QCoreApplication, which the test program's main must have created.
    auto id = readProcessIdentity(quint32(::getpid()));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->executablePath, QCoreApplication::applicationFilePath());
}

}  // namespace
