// Which watcher a session gets, as a table of sessions; and the watchers
// the factory builds from the choice.
#include "platform/windows_watch/window_watcher_factory.h"

#include "platform/windows_watch/desktop_reported_window_watcher.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vx::platform;

namespace {

// Tests the way from facts about a session to a watcher. The table hands made-up SessionFacts to
// chooseWindowWatcher and compares the whole choice, kind and reason together; session() and
// none() keep its rows short. The factory test passes the same sort of facts to
// createWindowWatcher and inspects the object that comes back, including watchers that cannot
// work. The last test points the XDG data variables at a temporary tree, looks the script up twice
// and restores the variables before it checks the results.
struct SessionCase {
    const char* name;
    SessionFacts facts;
    WatcherChoice expected;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// SessionCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const SessionCase& c, std::ostream* os) {  // NOLINT(readability-identifier-naming): GoogleTest looks for this name
    *os << c.name;
}

// The three flags are positional, so a row with KWin has to spell out the two before it: true,
// false, true is a bus, no shell, KWin. Left out, they describe a session with a bus on which
// neither desktop service is present.
SessionFacts session(const char* type, const char* wayland, const char* display, const char* desktop,
                     bool bus = true, bool shell = false, bool kwin = false) {
    return {QString::fromLatin1(type), QString::fromLatin1(wayland), QString::fromLatin1(display),
            QString::fromLatin1(desktop), bus, shell, kwin};
}

// The detail belongs to the expected value. Among the rows only sway and hyprland pass one, the
// desktop name just as session() received it.
WatcherChoice none(WatchUnavailable why, const char* detail = "") {
    return {WindowWatcherKind::None, {why, QString::fromLatin1(detail)}};
}

// The empty second member is a default reason, so a row that expects a watcher also expects that
// nothing is reported as unavailable.
const WatcherChoice kX11{WindowWatcherKind::X11, {}};
const WatcherChoice kGnome{WindowWatcherKind::GnomeShell, {}};
const WatcherChoice kKWin{WindowWatcherKind::KWin, {}};

class SessionChoice : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionChoice, Table) {
    EXPECT_EQ(chooseWindowWatcher(GetParam().facts), GetParam().expected);
}

// Row names become test names, so they must be unique and hold only letters, digits and
// underscores: the sway row runs as Table/SessionChoice.Table/sway. The rows also pin down
// precedence. Type x11 wins even with a shell or KWin on the bus, a Wayland display counts when
// the type is unset, and KDE gets KWin although a shell name is present too.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionChoice,
    ::testing::Values(
        SessionCase{"x11Gnome", session("x11", "", ":0", "GNOME", true, true), kX11},
        SessionCase{"x11Kde", session("x11", "", ":0", "KDE", true, false, true), kX11},
        SessionCase{"x11WithoutBus", session("x11", "", ":0", "XFCE", false), kX11},
        SessionCase{"startxFromAConsole", session("tty", "", ":0", ""), kX11},
        SessionCase{"waylandGnome", session("wayland", "wayland-0", ":0", "GNOME", true, true), kGnome},
        SessionCase{"waylandUbuntu", session("wayland", "wayland-0", ":0", "ubuntu:GNOME", true, true), kGnome},
        SessionCase{"waylandGnomeClassic", session("wayland", "wayland-0", "", "GNOME-Classic:GNOME", true, true), kGnome},
        SessionCase{"waylandGnomeWithoutShell", session("wayland", "wayland-0", ":0", "GNOME"),
                    none(WatchUnavailable::GnomeShellNotAnswering)},
        SessionCase{"waylandShellWithoutDesktopName", session("wayland", "wayland-0", "", "", true, true), kGnome},
        SessionCase{"waylandKde", session("wayland", "wayland-0", ":1", "KDE", true, false, true), kKWin},
        SessionCase{"waylandKdeWithoutKWin", session("wayland", "wayland-0", ":1", "KDE"), none(WatchUnavailable::KWinNotAnswering)},
        SessionCase{"waylandKdeWithAShellNameAround", session("wayland", "wayland-0", "", "KDE", true, true, true), kKWin},
        SessionCase{"typeUnsetButWaylandDisplay", session("", "wayland-0", "", "KDE", true, false, true), kKWin},
        SessionCase{"waylandWithoutBus", session("wayland", "wayland-0", ":0", "GNOME", false, true),
                    none(WatchUnavailable::NoSessionBus)},
        // Xwayland's DISPLAY does not make a Wayland desktop an X11 one.
        SessionCase{"sway", session("wayland", "wayland-1", ":0", "sway"), none(WatchUnavailable::UnsupportedWaylandDesktop, "sway")},
        SessionCase{"hyprland", session("wayland", "wayland-1", "", "Hyprland"),
                    none(WatchUnavailable::UnsupportedWaylandDesktop, "Hyprland")},
        SessionCase{"waylandNoDesktopName", session("wayland", "wayland-0", "", ""),
                    none(WatchUnavailable::UnsupportedWaylandDesktop)},
        SessionCase{"console", session("tty", "", "", ""), none(WatchUnavailable::NoGraphicalSession)},
        SessionCase{"nothing", session("", "", "", "", false), none(WatchUnavailable::NoGraphicalSession)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnavailableReason, IsOneLineThatNamesTheCause) {
    EXPECT_EQ(describeUnavailability({WatchUnavailable::UnsupportedWaylandDesktop, QStringLiteral("sway")}),
              QStringLiteral("Automatic profile switching is not available on this desktop: sway on Wayland does not "
                             "tell other programs which windows open."));
    // Without a detail the sentence falls back to "this desktop" where the name would stand.
    EXPECT_EQ(describeUnavailability({WatchUnavailable::UnsupportedWaylandDesktop, {}}),
              QStringLiteral("Automatic profile switching is not available on this desktop: this desktop on Wayland "
                             "does not tell other programs which windows open."));
    EXPECT_EQ(describeUnavailability({}), QString());
    // Walks the enumerators by value, so it relies on them being contiguous. A reason added after
    // ReportsNotRegistered is not covered until this bound moves.
    for (int r = int(WatchUnavailable::Checking); r <= int(WatchUnavailable::ReportsNotRegistered); ++r) {
        const QString line = describeUnavailability({WatchUnavailable(r), QStringLiteral("detail")});
        EXPECT_FALSE(line.isEmpty()) << r;
        EXPECT_FALSE(line.contains(u'\n')) << r;
    }
}

TEST(WindowWatcherFactory, BuildsWhatWasChosen) {
    // A name that was never registered gives an unconnected QDBusConnection, so the test needs no
    // session bus. The facts below still say there is one, which shows that the choice follows the
    // facts and not the connection.
    QDBusConnection noBus(QStringLiteral("vx-test-not-connected"));
    auto sway = createWindowWatcher(noBus, session("wayland", "wayland-1", "", "sway"));
    EXPECT_EQ(sway->kind(), WindowWatcherKind::None);
    EXPECT_EQ(sway->unavailability(), (Unavailability{WatchUnavailable::UnsupportedWaylandDesktop, QStringLiteral("sway")}));
    // isWatching() tells whether start() was asked for, not whether windows can be reported: it is
    // true even for this None watcher.
    sway->start();
    EXPECT_TRUE(sway->isWatching());

    // No X server answers on display 987654.
    auto x11 = createWindowWatcher(noBus, session("x11", "", ":987654", ""));
    // A failed connection does not turn the result into a None watcher. The chosen kind stays and
    // the reason carries the display that was tried.
    EXPECT_EQ(x11->kind(), WindowWatcherKind::X11);
    EXPECT_EQ(x11->unavailability().reason, WatchUnavailable::X11ConnectionFailed);
    EXPECT_EQ(x11->unavailability().detail, QStringLiteral(":987654"));

    auto kwin = createWindowWatcher(noBus, session("wayland", "wayland-0", "", "KDE", true, false, true),
                                    {QStringLiteral("/nonexistent/main.js")});
    EXPECT_EQ(kwin->kind(), WindowWatcherKind::KWin);
    EXPECT_EQ(kwin->unavailability(), (Unavailability{WatchUnavailable::KWinScriptMissing, QStringLiteral("/nonexistent/main.js")}));
    // The sink exists although the script is missing, while the X11 watcher returns null here, so
    // callers have to check the pointer.
    EXPECT_NE(kwin->desktopReportSink(), nullptr);
    EXPECT_EQ(x11->desktopReportSink(), nullptr);
}

TEST(KWinScriptLookup, FindsTheInstalledPackageInTheDataFolders) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString data = prefix.filePath(QStringLiteral("share"));
    const QString script = data + QStringLiteral("/kwin/scripts/veltrax-window-reports/contents/code/main.js");
    // mkpath() gets the parent folder, because opening a file for writing does not create missing
    // folders. The file stays empty, as the lookup only has to find it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(script).path()));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    const QByteArray home = qgetenv("XDG_DATA_HOME");
    const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    // Points at a folder that is never created, so a package installed for the user running the
    // test cannot be found instead.
    qputenv("XDG_DATA_HOME", prefix.filePath(QStringLiteral("nothing")).toLocal8Bit());
    // The folder without the package comes first, so a match proves that the search goes on to
    // later entries.
    qputenv("XDG_DATA_DIRS", (prefix.filePath(QStringLiteral("empty")) + u':' + data).toLocal8Bit());
    const QString found = KWinWindowWatcher::installedScriptPath();
    qputenv("XDG_DATA_DIRS", prefix.filePath(QStringLiteral("empty")).toLocal8Bit());
    const QString missing = KWinWindowWatcher::installedScriptPath();
    // A null value means the variable was unset, so it is removed again and not left behind as an
    // empty one. The environment belongs to the whole process, and later tests would otherwise see
    // the temporary paths.
    home.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", home);
    dirs.isNull() ? qunsetenv("XDG_DATA_DIRS") : qputenv("XDG_DATA_DIRS", dirs);

    EXPECT_EQ(found, script);
    EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();
}

}  // namespace
