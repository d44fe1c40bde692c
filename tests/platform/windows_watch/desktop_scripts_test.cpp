// Our code inside the desktops, run by gjs against fakes of GNOME Shell
// and KWin (desktop_harness.js) on a private session bus, reporting to the
// configurator's real receiving side: the GNOME Shell reporter shared by
// both extension formats, and the KWin script as the KWin watcher loads it.
#include "platform/windows_watch/desktop_reported_window_watcher.h"
#include "platform/windows_watch/window_reports.h"

#include "platform/wait.h"
#include "tests/platform/windows_watch/child_process.h"
#include "tests/platform/windows_watch/private_bus.h"

#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vx::platform;

namespace {

// Upper limit in milliseconds for each wait, gjs start-up included; the waits end as soon as their
// condition holds.
constexpr int kWaitMs = 20000;

// gjs running the harness on the private bus.
class Harness {
public:
    // The environment is copied and only the bus address replaced, so the scripts talk to the
    // private bus and not to the user's session. endWithTest has to come before start, because its
    // modifier runs in the child just before gjs is executed. Errors from gjs go straight to the
    // test's own stderr.
    Harness(const PrivateBus& bus, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        proc_.setProcessEnvironment(env);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithTest(proc_);
        proc_.start(gjs(), QStringList{QStringLiteral(VX_DESKTOP_HARNESS)} + args);
    }
    // Gives the harness ten seconds to end by itself, then kills it and waits again, so that
    // QProcess is not destroyed with a running child. If the process was already seen to end, the
    // first wait returns false and the kill has no effect.
    ~Harness() {
        if (!proc_.waitForFinished(10000)) {
            proc_.kill();
            proc_.waitForFinished(10000);
        }
    }
    // QProcess returns 0 once it has seen the process end, so compare against this while the
    // harness is still running.
    quint32 pid() const { return quint32(proc_.processId()); }
    static QString gjs() { return QStandardPaths::findExecutable(QStringLiteral("gjs")); }

private:
    QProcess proc_;
};

// The windows reported until the harness's "end" marker.
std::vector<OpenedWindow> reportsUntilEnd(WindowWatcher& watcher) {
    // Collects windows in the order they arrive; the marker itself is left out. On a timeout the
    // failure is not fatal and the windows so far are returned, so the caller's comparison also
    // shows which are missing.
    std::vector<OpenedWindow> windows;
    bool ended = false;
    QObject::connect(&watcher, &WindowWatcher::windowOpened, &watcher, [&](const OpenedWindow& w) {
        if (w.appId == QLatin1String("end"))
            ended = true;
        else
            windows.push_back(w);
    });
    EXPECT_TRUE(waitUntil([&] { return ended; }, kWaitMs)) << "the harness did not finish";
    return windows;
}

std::vector<QString> appIds(const std::vector<OpenedWindow>& windows) {
    std::vector<QString> ids;
    for (const auto& w : windows) ids.push_back(w.appId);
    return ids;
}

class DesktopScripts : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing tool skips the test, while failing to take the bus name below is a real
        // failure.
        if (Harness::gjs().isEmpty()) GTEST_SKIP() << "gjs is not installed (tools/install-deps.sh installs it): the desktop scripts are not run";
        if (!bus_.isRunning()) GTEST_SKIP() << "dbus-daemon is not installed";
        configurator_ = bus_.connect(QStringLiteral("configurator"));
        // Taken before a test starts its harness, so the name has an owner by the time reports are
        // sent.
        ASSERT_TRUE(configurator_.registerService(QLatin1String(kConfiguratorBusName)));
        // Symbolic links are resolved, because the path is compared with the executable path
        // reported for the window.
        gjsProgram_ = QFileInfo(Harness::gjs()).canonicalFilePath();
    }

    // The fake windows all have to be reported as belonging to the gjs process that runs the
    // harness.
    void expectFromHarness(const std::vector<OpenedWindow>& windows, const Harness& harness) {
        for (const auto& w : windows) {
            EXPECT_EQ(w.pid, harness.pid());
            EXPECT_EQ(w.executablePath, gjsProgram_);
        }
    }

    PrivateBus bus_;
    // QDBusConnection has no default constructor; this unconnected one stands in until SetUp
    // assigns the real connection.
    QDBusConnection configurator_{QString()};
    QString gjsProgram_;
};

TEST_F(DesktopScripts, TheGnomeShellReporterReportsShownApplicationWindows) {
    // The watcher is registered and started before the harness, so no report can come before its
    // receiver.
    GnomeShellWindowWatcher watcher(configurator_);
    ASSERT_TRUE(registerWindowReports(configurator_, watcher));
    watcher.start();
    Harness harness(bus_, {QStringLiteral("gnome"), QStringLiteral(VX_GNOME_REPORTER_DIR)});
    const auto windows = reportsUntilEnd(watcher);
    // Compared as a whole list, so an extra, missing or reordered window fails too.
    EXPECT_EQ(appIds(windows), (std::vector<QString>{QStringLiteral("org.example.Game"), QStringLiteral("org.example.Sandboxed"),
                                                     QStringLiteral("org.example.GtkId"), QStringLiteral("game-class")}));
    expectFromHarness(windows, harness);
}

struct PlasmaCase {
    const char* name;
    const char* mode;
    QString classAppId;  // what the window known only by its class reports
};

// Without this, GoogleTest would print the parameter as raw bytes.
void PrintTo(const PlasmaCase& c, std::ostream* os) {  // NOLINT(readability-identifier-naming): GoogleTest looks for this name
    *os << c.name;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside that of DesktopScripts.
class KWinScript : public DesktopScripts, public ::testing::WithParamInterface<PlasmaCase> {};

TEST_P(KWinScript, TheWatcherLoadsItAndItReportsApplicationWindows) {
    // Here the harness comes first, unlike in the GNOME test: the watcher loads its script into
    // KWin, so the fake KWin must be on the bus before the watcher starts.
    Harness harness(bus_, {QString::fromLatin1(GetParam().mode)});
    QDBusServiceWatcher kwin(QStringLiteral("org.kde.KWin"), configurator_, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&kwin, &QDBusServiceWatcher::serviceRegistered);
    ASSERT_TRUE(registered.wait(kWaitMs)) << "the fake KWin did not come up";

    KWinWindowWatcher watcher(configurator_, QStringLiteral(VX_KWIN_SCRIPT));
    ASSERT_TRUE(registerWindowReports(configurator_, watcher));
    watcher.start();
    const auto windows = reportsUntilEnd(watcher);
    EXPECT_TRUE(watcher.isAvailable()) << watcher.unavailableReason().toStdString();
    // The second window is the one known only by its class: "game" on Plasma 6, an empty id on
    // Plasma 5.
    EXPECT_EQ(appIds(windows), (std::vector<QString>{QStringLiteral("org.kde.dolphin"), GetParam().classAppId}));
    expectFromHarness(windows, harness);
}

INSTANTIATE_TEST_SUITE_P(Plasma, KWinScript,
                         ::testing::Values(PlasmaCase{"plasma6", "kwin6", QStringLiteral("game")},
                                           PlasmaCase{"plasma5", "kwin5", QString()}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both formats of the built extension are valid JavaScript: the legacy one
// parses as a script, the module one gets as far as its GNOME Shell
// imports, which exist only inside the shell.
TEST_F(DesktopScripts, BothExtensionFormatsParse) {
    const QString legacy = QStringLiteral(VX_GNOME_EXTENSION_BUILD_DIR "/legacy/configurator@veltrax.com/extension.js");
    const QString module = QStringLiteral(VX_GNOME_EXTENSION_BUILD_DIR "/module/configurator@veltrax.com/extension.js");
    QProcess parse;
    parse.setProcessChannelMode(QProcess::MergedChannels);
    // The harness only parses here, so its exit code gives the result; its merged output is shown
    // on failure.
    parse.start(Harness::gjs(), {QStringLiteral(VX_DESKTOP_HARNESS), QStringLiteral("parse"), legacy});
    ASSERT_TRUE(parse.waitForFinished(kWaitMs));
    EXPECT_EQ(parse.exitCode(), 0) << parse.readAll().toStdString();

    QProcess load;
    load.setProcessChannelMode(QProcess::MergedChannels);
    // The -m option makes gjs load the file as a module. The exit code is not checked, since the
    // import is bound to fail outside the shell. What counts is the error text: no SyntaxError,
    // and the shell's extension.js named as the import that was reached.
    load.start(Harness::gjs(), {QStringLiteral("-m"), module});
    ASSERT_TRUE(load.waitForFinished(kWaitMs));
    const QString out = QString::fromUtf8(load.readAll());
    EXPECT_FALSE(out.contains(QStringLiteral("SyntaxError"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("org/gnome/shell/extensions/extension.js"))) << out.toStdString();
}

}  // namespace
