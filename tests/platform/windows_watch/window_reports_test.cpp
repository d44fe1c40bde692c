// The receiving side of the desktops' window reports, on a private session
// bus: the GNOME and KDE watchers fed by a fake shell and a fake KWin that
// own the desktops' bus names, callers that must be refused, and the two
// desktops' own state (extension enabled, script loaded).
#include "platform/windows_watch/desktop_reported_window_watcher.h"
#include "platform/windows_watch/window_reports.h"

#include "platform/wait.h"
#include "tests/platform/windows_watch/fake_desktops.h"
#include "tests/platform/windows_watch/private_bus.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vx::platform;

namespace {

// Sends window reports over a private D-Bus bus to the GNOME and KDE watchers and checks which are
// accepted, which error the others get, and how each watcher judges its desktop's state. The base
// fixture brings up the bus, a connection owning the configurator's name and a stranger without a
// desktop name; the derived fixtures add the fake desktop. A report travels from a fake's
// connection through the registered object to the watcher, which emits windowOpened. Fakes are
// usually published before the watcher is built, and a watcher has to be registered and started
// before its reports count. This value limits each wait, in milliseconds.
constexpr int kWaitMs = 15000;

// A pid no process can have: above the kernel's limit.
quint32 impossiblePid() {
    // A kernel pid stays below pid_max, so one above it cannot belong to a process: a limit of
    // 32768 gives 32769. The preset value serves when the file cannot be opened.
    QFile f(QStringLiteral("/proc/sys/kernel/pid_max"));
    quint32 max = 4194304;
    if (f.open(QIODevice::ReadOnly)) max = f.readAll().trimmed().toUInt();
    return max + 1;
}

// WindowOpened called the way a desktop calls it (by the configurator's
// bus name); the reply, once it came.
QDBusMessage windowOpened(QDBusConnection& from, const QVariant& pid, const QString& appId) {
    // The receiving object lives in this same process and thread, so a blocking call would stop
    // the very event loop that has to answer it. The call is therefore sent asynchronously and
    // waited for.
    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kConfiguratorBusName),
                                                    QLatin1String(kConfiguratorObjectPath),
                                                    QLatin1String(kWindowReportsInterface), QStringLiteral("WindowOpened"));
    // The variant's type decides the D-Bus type on the wire: uint goes out as u, int as i and
    // double as d. Callers choose the form under test this way.
    m << pid << appId;
    QDBusPendingCallWatcher call(from.asyncCall(m, kWaitMs));
    waitUntil([&] { return call.isFinished(); }, kWaitMs);
    return call.reply();
}

class WindowReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from this function only, so derived SetUp methods must ask IsSkipped()
        // before they go on.
        if (!bus_.isRunning()) GTEST_SKIP() << "dbus-daemon is not installed; the D-Bus tests need it";
        configurator_ = bus_.connect(QStringLiteral("configurator"));
        ASSERT_TRUE(configurator_.isConnected());
        // windowOpened addresses this name; without an owner the calls would reach nobody.
        ASSERT_TRUE(configurator_.registerService(QLatin1String(kConfiguratorBusName)));
        stranger_ = bus_.connect(QStringLiteral("stranger"));
    }

    // Declared first and so destroyed last: the daemon outlives the connections and the watchers
    // that use them.
    PrivateBus bus_;
    // QDBusConnection has no default constructor, so both members start as unconnected
    // placeholders until SetUp assigns them.
    QDBusConnection configurator_{QString()};
    QDBusConnection stranger_{QString()};
    QString selfExe_ = QCoreApplication::applicationFilePath();
    quint32 selfPid_ = quint32(::getpid());
};

class GnomeReportsTest : public WindowReportsTest {
protected:
    void SetUp() override {
        WindowReportsTest::SetUp();
        if (IsSkipped()) return;
        shell_ = std::make_unique<FakeGnomeShell>(bus_.connect(QStringLiteral("shell")));
        // The shell's answer must be in place before the watcher asks. State 1.0 is the value the
        // watcher takes as enabled.
        shell_->info = {{QStringLiteral("state"), 1.0}, {QStringLiteral("uuid"), QStringLiteral("configurator@veltrax.com")}};
        ASSERT_TRUE(shell_->publish());
        watcher_ = std::make_unique<GnomeShellWindowWatcher>(configurator_);
        // The extension's state arrives as an asynchronous reply, so the watcher is not available
        // right after construction.
        ASSERT_TRUE(waitUntil([&] { return watcher_->isAvailable(); }, kWaitMs)) << watcher_->unavailableReason().toStdString();
        ASSERT_TRUE(registerWindowReports(configurator_, *watcher_));
        // Reports are refused until this call, even when the object is registered.
        watcher_->start();
    }

    // The watcher is declared after the shell and therefore goes first, while the shell it follows
    // still exists.
    std::unique_ptr<FakeGnomeShell> shell_;
    std::unique_ptr<GnomeShellWindowWatcher> watcher_;
};

TEST_F(GnomeReportsTest, TheShellsReportBecomesAnOpenedWindow) {
    // The spy must exist before the call, because the signal is emitted while the reply is
    // awaited.
    QSignalSpy opened(watcher_.get(), &WindowWatcher::windowOpened);
    QDBusMessage reply = windowOpened(shell_->bus(), selfPid_, QStringLiteral("org.example.Game.desktop"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(opened.count(), 1);
    // The outer index picks the emission, the inner one the signal's argument, which the spy
    // stores as a variant.
    auto w = opened.at(0).at(0).value<OpenedWindow>();
    EXPECT_EQ(w.pid, selfPid_);
    EXPECT_EQ(w.executablePath, selfExe_);
    // The report carried org.example.Game.desktop; the suffix is removed on the way.
    EXPECT_EQ(w.appId, QStringLiteral("org.example.Game"));
    EXPECT_FALSE(w.sandbox.isValid());
    // The D-Bus report brings just a pid and an app id, so there is no X11 window to hand on.
    EXPECT_EQ(w.x11Window, 0u);
}

TEST_F(GnomeReportsTest, AnyoneButTheShellIsRefused) {
    QSignalSpy opened(watcher_.get(), &WindowWatcher::windowOpened);
    // The pid and app id are fine here, so the refusal rests on the sender alone.
    QDBusMessage reply = windowOpened(stranger_, selfPid_, QStringLiteral("org.example.Game"));
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));

    // Not even KWin's owner may report to the GNOME watcher.
    FakeKWinScripting kwin(bus_.connect(QStringLiteral("kwin")));
    // After this the caller owns a desktop's name, just not the one this watcher listens to.
    ASSERT_TRUE(kwin.publish());
    reply = windowOpened(kwin.bus(), selfPid_, QString());
    EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(GnomeReportsTest, PidsOfNoProcessAreRefused) {
    QSignalSpy opened(watcher_.get(), &WindowWatcher::windowOpened);
    // Zero and a number above the limit both come from the rightful sender, so the error concerns
    // the pid and not access.
    for (quint32 pid : {0u, impossiblePid()}) {
        QDBusMessage reply = windowOpened(shell_->bus(), pid, QString());
        EXPECT_EQ(reply.errorName(), QLatin1String(kErrorUnknownProcess)) << pid;
    }
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(GnomeReportsTest, NothingIsReportedWhileStopped) {
    QSignalSpy opened(watcher_.get(), &WindowWatcher::windowOpened);
    watcher_->stop();
    // A stopped watcher answers with an error, so the sender can tell that the report was not
    // taken.
    EXPECT_EQ(windowOpened(shell_->bus(), selfPid_, QString()).errorName(), QLatin1String(kErrorNotWatching));
    watcher_->start();
    EXPECT_EQ(windowOpened(shell_->bus(), selfPid_, QString()).type(), QDBusMessage::ReplyMessage);
    // One and not two: the report refused while stopped is not kept and delivered after the
    // restart.
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(GnomeReportsTest, OnlyTheUnsignedFormIsPublished) {
    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kConfiguratorBusName),
                                                    QLatin1String(kConfiguratorObjectPath),
                                                    QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                    QStringLiteral("Introspect"));
    // The stranger may ask for the description; the sender check concerns WindowOpened.
    QDBusPendingCallWatcher call(stranger_.asyncCall(m, kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return call.isFinished(); }, kWaitMs));
    const QString xml = call.reply().arguments().value(0).toString();
    // int and double pids are accepted too, as the KWin test shows, but the description must offer
    // one method with an unsigned pid. Counting finds a second form that a plain search would
    // miss.
    EXPECT_EQ(xml.count(QStringLiteral("name=\"WindowOpened\"")), 1) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<arg name=\"pid\" type=\"u\" direction=\"in\"/>"))) << xml.toStdString();

}

// The configurator's full interface will live on the same object: the
// window reports join an object registered before them, as an adaptor.
class PingAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.veltrax.Configurator1")
public:
    // The parent is the exported object: Qt publishes the adaptors that are its children, and
    // deletes them with it.
    explicit PingAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
public slots:
    QString Ping() { return QStringLiteral("pong"); }  // NOLINT(readability-identifier-naming): a D-Bus method
};

TEST_F(WindowReportsTest, TheReportsJoinTheConfiguratorsObject) {
    FakeGnomeShell shell(bus_.connect(QStringLiteral("shell")));
    shell.info = {{QStringLiteral("state"), 1.0}};
    ASSERT_TRUE(shell.publish());
    ConfiguratorBusObject service;
    // Owned by service through the parent, so it is not deleted here.
    new PingAdaptor(&service);
    // The object takes the path first; registerWindowReports must then add itself to it instead of
    // failing because the path is in use.
    ASSERT_TRUE(configurator_.registerObject(QLatin1String(kConfiguratorObjectPath), &service,
                                             QDBusConnection::ExportAdaptors));
    GnomeShellWindowWatcher watcher(configurator_);
    ASSERT_TRUE(registerWindowReports(configurator_, watcher));
    watcher.start();
    QSignalSpy opened(&watcher, &WindowWatcher::windowOpened);
    EXPECT_EQ(windowOpened(shell.bus(), selfPid_, QString()).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(opened.count(), 1);

    QDBusMessage ping = QDBusMessage::createMethodCall(QLatin1String(kConfiguratorBusName),
                                                       QLatin1String(kConfiguratorObjectPath),
                                                       QStringLiteral("com.veltrax.Configurator1"), QStringLiteral("Ping"));
    // Ping has to answer still, which shows that joining did not displace the interface that was
    // there before.
    QDBusPendingCallWatcher call(stranger_.asyncCall(ping, kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return call.isFinished(); }, kWaitMs));
    EXPECT_EQ(call.reply().arguments().value(0).toString(), QStringLiteral("pong"));
}

TEST_F(GnomeReportsTest, ASecondRegistrationFailsAndSaysWhy) {
    // Shares the connection on which the fixture has already registered watcher_, so the reports
    // are taken.
    GnomeShellWindowWatcher second(configurator_);
    ASSERT_TRUE(waitUntil([&] { return second.isAvailable(); }, kWaitMs));
    // Created after the watcher became available, so the one change counted below is the failed
    // registration.
    QSignalSpy changed(&second, &WindowWatcher::availabilityChanged);
    EXPECT_FALSE(registerWindowReports(configurator_, second));
    EXPECT_FALSE(second.isAvailable());
    EXPECT_EQ(second.unavailability().reason, WatchUnavailable::ReportsNotRegistered);
    EXPECT_EQ(changed.count(), 1);
    // Only the beginning is compared, because the cause that follows the last colon is not fixed
    // here.
    EXPECT_TRUE(second.unavailableReason().startsWith(
        QStringLiteral("Automatic profile switching is not available on this desktop: the configurator could not "
                       "receive window reports on the session bus: ")))
        << second.unavailableReason().toStdString();

    // Someone else's object at the path.
    QDBusConnection other = bus_.connect(QStringLiteral("other"));
    QObject foreign;
    // Object paths belong to one connection, so this does not collide with the object on
    // configurator_. A plain object without the configurator's type blocks the path.
    ASSERT_TRUE(other.registerObject(QLatin1String(kConfiguratorObjectPath), &foreign, QDBusConnection::ExportAllSlots));
    NoWindowWatcher none({WatchUnavailable::NoGraphicalSession, {}});
    EXPECT_FALSE(registerWindowReports(other, none));

    // No connection was opened under this name, so Qt returns one that is not connected.
    QDBusConnection noBus(QStringLiteral("vx-test-not-connected"));
    GnomeShellWindowWatcher third(noBus);
    EXPECT_FALSE(registerWindowReports(noBus, third));
    EXPECT_EQ(third.unavailability(),
              (Unavailability{WatchUnavailable::ReportsNotRegistered, QStringLiteral("not connected to the session bus")}));
}

// The extension's state as the shell gives it, and what the watcher makes
// of it.
struct ExtensionCase {
    // info is what the shell answers when asked; reason and detail are what the watcher must make
    // of it.
    const char* name;
    QVariantMap info;
    WatchUnavailable reason;
    QString detail;
};

void PrintTo(const ExtensionCase& c, std::ostream* os) {  // NOLINT(readability-identifier-naming): GoogleTest looks for this name
    *os << c.name;
}

// The parameter comes in through WithParamInterface because TestWithParam brings its own Test
// base, and the fixture already has one.
class GnomeExtensionStateTest : public WindowReportsTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(GnomeExtensionStateTest, TheShellsAnswerDecidesAndItsAnnouncementsAreFollowed) {
    const ExtensionCase& c = GetParam();
    FakeGnomeShell shell(bus_.connect(QStringLiteral("shell")));
    shell.info = c.info;
    ASSERT_TRUE(shell.publish());
    GnomeShellWindowWatcher watcher(configurator_);
    // The reply cannot be handled before the event loop runs, so the state is certain to be
    // Checking at this point.
    EXPECT_EQ(watcher.unavailability().reason, WatchUnavailable::Checking);
    ASSERT_TRUE(waitUntil([&] { return watcher.unavailability().reason != WatchUnavailable::Checking; }, kWaitMs));
    EXPECT_EQ(watcher.unavailability(), (Unavailability{c.reason, c.detail}));
    // Comparing the whole list also shows that the shell was asked once.
    EXPECT_EQ(shell.asked, QStringList{QStringLiteral("configurator@veltrax.com")});

    // The user enables it: the shell announces the new state.
    if (c.reason != WatchUnavailable::Available) {
        // The enabled case is left out, since it is available already and no change would follow.
        // The spy starts before the announcement so that it cannot be missed.
        QSignalSpy changed(&watcher, &WindowWatcher::availabilityChanged);
        shell.announce({{QStringLiteral("state"), 1.0}});
        // The signal goes over the bus and arrives while this wait runs the event loop, after
        // announce() has returned.
        ASSERT_TRUE(changed.wait(kWaitMs));
        EXPECT_TRUE(watcher.isAvailable());
    }
}

// An empty answer means the extension is not installed, which is how the shell replies for an
// unknown uuid. States 2 and 6 both count as disabled. A failed extension passes on the shell's
// error text as detail, while outOfDate carries no error and gets a sentence of the watcher's own.
INSTANTIATE_TEST_SUITE_P(
    States, GnomeExtensionStateTest,
    ::testing::Values(
        ExtensionCase{"enabled", {{QStringLiteral("state"), 1.0}}, WatchUnavailable::Available, {}},
        ExtensionCase{"notInstalled", {}, WatchUnavailable::GnomeExtensionMissing, {}},
        ExtensionCase{"disabled", {{QStringLiteral("state"), 2.0}}, WatchUnavailable::GnomeExtensionDisabled, {}},
        ExtensionCase{"initialized", {{QStringLiteral("state"), 6.0}}, WatchUnavailable::GnomeExtensionDisabled, {}},
        ExtensionCase{"failed",
                      {{QStringLiteral("state"), 3.0}, {QStringLiteral("error"), QStringLiteral("SyntaxError: x")}},
                      WatchUnavailable::GnomeExtensionFailed,
                      QStringLiteral("SyntaxError: x")},
        ExtensionCase{"outOfDate", {{QStringLiteral("state"), 4.0}}, WatchUnavailable::GnomeExtensionFailed,
                      QStringLiteral("it is not made for this version of GNOME Shell.")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowReportsTest, WithoutTheShellOnTheBusTheWatcherSaysSo) {
    GnomeShellWindowWatcher watcher(configurator_);
    // Nobody owns the shell's name yet, so the check ends in a failure and not in a reply.
    ASSERT_TRUE(waitUntil([&] { return watcher.unavailability().reason != WatchUnavailable::Checking; }, kWaitMs));
    EXPECT_EQ(watcher.unavailability().reason, WatchUnavailable::GnomeShellNotAnswering);
    EXPECT_EQ(watcher.unavailableReason(),
              QStringLiteral("Automatic profile switching is not available on this desktop: "
                             "GNOME Shell does not answer on the session bus."));

    // The shell comes up (a session whose shell started after us).
    FakeGnomeShell shell(bus_.connect(QStringLiteral("shell")));
    shell.info = {{QStringLiteral("state"), 1.0}};
    ASSERT_TRUE(shell.publish());
    // Nothing here tells the watcher to ask again; it has to notice by itself that the shell has
    // arrived.
    EXPECT_TRUE(waitUntil([&] { return watcher.isAvailable(); }, kWaitMs));
}

// --- KDE ---------------------------------------------------------------

class KWinReportsTest : public WindowReportsTest {
protected:
    // Prepares a script and a published KWin but no watcher: a watcher starts loading when it is
    // built, and some tests must change the path or the fake's answer first.
    void SetUp() override {
        WindowReportsTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(dir_.isValid());
        script_ = dir_.filePath(QStringLiteral("main.js"));
        QFile f(script_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content does not matter, as the fake records the path without opening it. f closes
        // at the end of SetUp, before a test builds its watcher.
        f.write("// a script\n");
        kwin_ = std::make_unique<FakeKWinScripting>(bus_.connect(QStringLiteral("kwin")));
        ASSERT_TRUE(kwin_->publish());
    }

    QTemporaryDir dir_;
    QString script_;
    std::unique_ptr<FakeKWinScripting> kwin_;
};

TEST_F(KWinReportsTest, TheScriptIsLoadedUnderItsOwnNameThenTheScriptsReportsCount) {
    KWinWindowWatcher watcher(configurator_, script_);
    ASSERT_TRUE(waitUntil([&] { return watcher.isAvailable(); }, kWaitMs)) << watcher.unavailableReason().toStdString();
    // The order matters: a script still loaded under this name is removed first, then the new one
    // is loaded, then started. The fake answers false to unloadScript, as when there was nothing
    // to unload, and loading must go on regardless. Its script id 0 counts as success.
    EXPECT_EQ(kwin_->calls, (QStringList{QStringLiteral("unloadScript(veltrax-window-reports-configurator)"),
                                         QStringLiteral("loadScript(%1, veltrax-window-reports-configurator)").arg(script_),
                                         QStringLiteral("start()")}));
    ASSERT_TRUE(registerWindowReports(configurator_, watcher));
    watcher.start();

    // KWin's scripts hand JavaScript numbers over as int32 or double.
    QSignalSpy opened(&watcher, &WindowWatcher::windowOpened);
    // The same pid in three D-Bus types; each must be read as the same process.
    for (const QVariant& pid : {QVariant(int(selfPid_)), QVariant(double(selfPid_)), QVariant(uint(selfPid_))}) {
        QDBusMessage reply = windowOpened(kwin_->bus(), pid, QStringLiteral("org.kde.dolphin"));
        // The type name tells which of the three forms failed.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << pid.typeName() << ": " << reply.errorMessage().toStdString();
    }
    ASSERT_EQ(opened.count(), 3);
    for (const auto& args : opened) {
        auto w = args.at(0).value<OpenedWindow>();
        EXPECT_EQ(w.pid, selfPid_);
        EXPECT_EQ(w.executablePath, selfExe_);
        EXPECT_EQ(w.appId, QStringLiteral("org.kde.dolphin"));
    }
    // Fractions and negatives name no process.
    EXPECT_EQ(windowOpened(kwin_->bus(), 12.5, QString()).errorName(), QLatin1String(kErrorUnknownProcess));
    // Converted blindly to an unsigned number, -1 would become 4294967295, so the sign has to be
    // checked before the conversion.
    EXPECT_EQ(windowOpened(kwin_->bus(), -1, QString()).errorName(), QLatin1String(kErrorUnknownProcess));
    EXPECT_EQ(windowOpened(stranger_, int(selfPid_), QString()).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    // The count is still the one from the loop, so no refused call emitted the signal.
    EXPECT_EQ(opened.count(), 3);
}

TEST_F(KWinReportsTest, AScriptKWinRefusesLeavesTheWatcherUnavailableWithKWinsWords) {
    // Set before the watcher is built, because the load request goes out on the watcher's own
    // initiative.
    kwin_->loadError = QStringLiteral("Could not open the file");
    KWinWindowWatcher watcher(configurator_, script_);
    ASSERT_TRUE(waitUntil([&] { return watcher.unavailability().reason != WatchUnavailable::Checking; }, kWaitMs));
    // The detail is the message KWin sent, word for word, and not the D-Bus error name.
    EXPECT_EQ(watcher.unavailability(), (Unavailability{WatchUnavailable::KWinScriptFailed, kwin_->loadError}));
}

TEST_F(KWinReportsTest, AMissingScriptIsNotOfferedToKWin) {
    const QString missing = dir_.filePath(QStringLiteral("nothing.js"));
    KWinWindowWatcher watcher(configurator_, missing);
    // Checked without waiting: a missing file is found during construction, before the event loop
    // could bring a reply.
    EXPECT_EQ(watcher.unavailability(), (Unavailability{WatchUnavailable::KWinScriptMissing, missing}));
    // A call of our own from the same connection: anything the watcher had
    // sent to KWin would have arrived before it.
    QDBusMessage marker = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                                         QStringLiteral("org.kde.kwin.Scripting"),
                                                         QStringLiteral("unloadScript"));
    marker << QStringLiteral("marker");
    // D-Bus keeps the order of messages from one sender to one receiver, so this must be the
    // connection the watcher uses. Once the marker is answered, an earlier request would already
    // be in calls.
    QDBusPendingCallWatcher call(configurator_.asyncCall(marker, kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return call.isFinished(); }, kWaitMs));
    // Just the marker is there, so the watcher sent no unload, load or start.
    EXPECT_EQ(kwin_->calls, QStringList{QStringLiteral("unloadScript(marker)")});
}

TEST_F(WindowReportsTest, WithoutKWinOnTheBusTheWatcherSaysSo) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("main.js")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file has to exist, or the result would be KWinScriptMissing and KWin would not be asked
    // at all.
    f.close();
    KWinWindowWatcher watcher(configurator_, f.fileName());
    ASSERT_TRUE(waitUntil([&] { return watcher.unavailability().reason != WatchUnavailable::Checking; }, kWaitMs));
    EXPECT_EQ(watcher.unavailability().reason, WatchUnavailable::KWinNotAnswering);
}

TEST_F(WindowReportsTest, WatchersThatTakeNoDesktopReportsRefuseThem) {
    NoWindowWatcher none({WatchUnavailable::UnsupportedWaylandDesktop, QStringLiteral("sway")});
    // Registration must succeed, so that the refusal below comes from the watcher and not from an
    // absent object.
    ASSERT_TRUE(registerWindowReports(configurator_, none));
    // Starting changes nothing for this watcher: it still answers that it is not watching.
    none.start();
    FakeGnomeShell shell(bus_.connect(QStringLiteral("shell")));
    ASSERT_TRUE(shell.publish());
    // The caller owns GNOME Shell's name and gives a real pid, so neither is the cause of the
    // refusal.
    EXPECT_EQ(windowOpened(shell.bus(), selfPid_, QString()).errorName(), QLatin1String(kErrorNotWatching));
}

}  // namespace

#include "window_reports_test.moc"
