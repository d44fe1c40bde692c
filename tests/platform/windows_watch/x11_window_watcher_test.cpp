// The X11 watcher against a real X server: each test suite starts its own
// Xvfb on a free display (-displayfd), with openbox as the window manager
// or with none, and x11_window_opener opens the windows.
#include "platform/windows_watch/x11_window_watcher.h"

#include "platform/wait.h"
#include "tests/platform/windows_watch/child_process.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace vx::platform;

namespace {

// Checks what X11WindowWatcher signals against what separate processes and a second X connection
// know. XSession starts the server and, if asked, openbox, using RootProbe to learn when openbox
// really manages windows. Opener then runs the client and reads window ids from its output, and
// nextOpened fetches the matching signal. The fixture shares one session among its tests but
// builds a new watcher for each, while the tests without a manager start a server of their own. A
// spy has to exist before the event it should record. This limit, in milliseconds, only bounds the
// waits.
constexpr int kWaitMs = 20000;

// Returns at once for a process that never ran or has already ended, so a second call does no
// harm: stopServer() and then the destructor both end up here. A process that ignores the polite
// request for ten seconds is killed.
void stopProcess(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(10000);
    }
}

// Root-window properties of a display, read on a connection of the test's
// own; its socket wakes the event loop, so waits end when they change.
class RootProbe {
public:
    explicit RootProbe(const QByteArray& display) {
        c_ = xcb_connect(display.constData(), nullptr);
        // xcb_connect() returns an object even when it fails, so the destructor can disconnect in
        // either case. After a failure there is no notifier and root_ stays 0.
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        // Requests wait in xcb's buffer until flushed; without this the server might not learn of
        // the event mask before the test starts waiting.
        xcb_flush(c_);
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
        // The notifier keeps firing while unread data is on the socket, so the events must be read
        // even though their content is not used.
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    }
    ~RootProbe() {
        // The notifier goes first, because disconnecting closes the descriptor it watches.
        notifier_.reset();
        xcb_disconnect(c_);
    }

    // The root's window-list property `name`; nothing when it is not set.
    std::optional<std::vector<uint32_t>> windows(const char* name) {
        drain();
        xcb_intern_atom_reply_t* a =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
        // The length counts 32-bit units, so at most 4096 window ids are read.
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, a->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        free(a);
        std::optional<std::vector<uint32_t>> list;
        // Type NONE means the property does not exist. A property that exists but lists no windows
        // gives an empty vector instead.
        if (r && r->type != XCB_NONE) {
            auto* v = static_cast<uint32_t*>(xcb_get_property_value(r));
            // The length is in bytes: 12 bytes make 3 ids. The ids are copied because the value
            // lies inside the reply freed below.
            list = std::vector<uint32_t>(v, v + xcb_get_property_value_length(r) / 4);
        }
        free(r);
        // Waiting for the replies can move events from the socket into xcb's own queue, so that
        // queue is emptied again.
        drain();
        return list;
    }
    bool listsWindow(uint32_t w) {
        auto list = windows("_NET_CLIENT_LIST");
        return list && std::find(list->begin(), list->end(), w) != list->end();
    }

    // The window is only created, not mapped, so a window manager does not take it on until map()
    // is called. It belongs to this connection and disappears with the probe.
    uint32_t createWindow() {
        xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(c_);
        return w;
    }
    // Mapping a window that is already mapped has no effect, so this may be repeated.
    void map(uint32_t w) {
        xcb_map_window(c_, w);
        xcb_flush(c_);
    }

private:
    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) free(e);
    }
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// An X server of the test's own, optionally with a window manager.
class XSession {
public:
    enum class Manager { None, Openbox };

    // Empty when it could not start; skipReason() says why.
    QByteArray start(Manager manager) {
        // A program that is not installed sets skip_, one that does not work sets failure_. The
        // tests turn the first into a skip and the second into a failure.
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            skip_ = "Xvfb is not installed (tools/install-deps.sh installs it): the X11 watcher is not tested";
            return {};
        }
        endWithTest(server_);
        server_.setProgram(xvfb);
        // With -displayfd 1 the server picks a free display itself and writes its number to
        // standard output. -noreset keeps it from resetting when its last client disconnects.
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("640x480x24")});
        server_.start();
        // The number may arrive in pieces, so reading goes on until the line end. The wait also
        // gives up when the server exits; the empty output then fails the conversion below.
        QByteArray out;
        while (!out.contains('\n') && server_.waitForReadyRead(kWaitMs)) out += server_.readAllStandardOutput();
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        if (!ok) {
            failure_ = "Xvfb did not start";
            return {};
        }
        // An output of "99" and a line end becomes the display ":99".
        display_ = ":" + QByteArray::number(n);
        if (manager == Manager::Openbox) {
            const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
            if (openbox.isEmpty()) {
                skip_ = "openbox is not installed (tools/install-deps.sh installs it): the window-manager cases are not tested";
                return {};
            }
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Only openbox gets this DISPLAY; the environment of the test process stays as it is.
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
            wm_.setProcessEnvironment(env);
            endWithTest(wm_);
            wm_.setProgram(openbox);
            wm_.setArguments({QStringLiteral("--sm-disable")});
            wm_.start();
            // Running: it manages a window of ours. Openbox drops map
            // requests that arrive while it starts (after it publishes its
            // client list), so the probe asks again until one is honoured.
            RootProbe probe(display_);
            const uint32_t sentinel = probe.createWindow();
            QTimer again;
            QObject::connect(&again, &QTimer::timeout, [&] { probe.map(sentinel); });
            // The first request goes out right below, and the timer repeats it every 50 ms. The
            // timer is declared after the probe, so it is destroyed before the probe its callback
            // uses.
            again.start(50);
            probe.map(sentinel);
            if (!waitUntil([&] { return probe.listsWindow(sentinel); }, kWaitMs)) {
                failure_ = "openbox did not start managing windows";
                return {};
            }
        }
        return display_;
    }
    void stopServer() { stopProcess(server_); }
    ~XSession() {
        // The window manager ends first, while its server is still there to talk to.
        stopProcess(wm_);
        stopProcess(server_);
    }
    const QByteArray& display() const { return display_; }
    const char* skipReason() const { return skip_; }
    const char* failure() const { return failure_; }

private:
    QProcess server_;
    QProcess wm_;
    QByteArray display_;
    // Both point to string literals, so nothing has to be freed; null means there is nothing to
    // tell.
    const char* skip_ = nullptr;
    const char* failure_ = nullptr;
};

// x11_window_opener on `display`; its windows' ids as it prints them.
class Opener {
public:
    Opener(const QByteArray& display, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        proc_.setProcessEnvironment(env);
        endWithTest(proc_);
        proc_.start(QStringLiteral(VX_X11_WINDOW_OPENER), args);
    }
    ~Opener() {
        // The opener reads its standard input until it closes, so this makes it disconnect and
        // exit by itself. Stopping it by force is only the fallback.
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(10000)) stopProcess(proc_);
    }
    // QProcess gives 0 once the process has ended, so ask while the opener is alive.
    quint32 pid() const { return quint32(proc_.processId()); }
    // Waits for the n-th window (0-based) it opened.
    uint32_t window(int n) {
        // Lines are collected in windows_ across calls, so asking for window 1 after window 0, or
        // for the same one twice, loses nothing. If the opener exits early the wait ends too, and
        // the result is 0, which is no valid window id.
        waitUntil(
            [&] {
                while (proc_.canReadLine()) {
                    const QByteArray line = proc_.readLine().trimmed();
                    // The prefix is seven characters long, so "window 4194307" yields 4194307.
                    if (line.startsWith("window ")) windows_.push_back(line.mid(7).toUInt());
                }
                return int(windows_.size()) > n || proc_.state() == QProcess::NotRunning;
            },
            kWaitMs);
        return int(windows_.size()) > n ? windows_[n] : 0;
    }
    // Links are resolved, since the tests compare this with the executable path the watcher
    // reports.
    static QString program() { return QFileInfo(QStringLiteral(VX_X11_WINDOW_OPENER)).canonicalFilePath(); }

private:
    QProcess proc_;
    std::vector<uint32_t> windows_;
};

OpenedWindow nextOpened(QSignalSpy& spy, int index) {
    // The signal may have been recorded already, and wait() would then wait for another one. It
    // waits for a single signal, so index must not exceed the current count. On a timeout the
    // default OpenedWindow makes the caller's checks fail.
    if (spy.count() <= index) spy.wait(kWaitMs);
    return spy.count() > index ? spy.at(index).at(0).value<OpenedWindow>() : OpenedWindow{};
}

// --- with a window manager ---------------------------------------------

class X11WithWindowManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xSession = new XSession;
        xSession->start(XSession::Manager::Openbox);
    }
    static void TearDownTestSuite() {
        delete xSession;
        xSession = nullptr;
    }
    void SetUp() override {
        // The suite setup drops the result of start(), so each test looks here for a reason to
        // skip or fail before it touches the display.
        if (xSession->skipReason()) GTEST_SKIP() << xSession->skipReason();
        ASSERT_EQ(xSession->failure(), nullptr) << xSession->failure();
        watcher_ = std::make_unique<X11WindowWatcher>(xSession->display());
        ASSERT_TRUE(watcher_->isAvailable()) << watcher_->unavailableReason().toStdString();
        watcher_->start();
        // Makes sure these tests exercise the client list kept by the window manager and not the
        // fallback tested further down.
        ASSERT_TRUE(watcher_->usesClientList());
    }

    static XSession* xSession;
    std::unique_ptr<X11WindowWatcher> watcher_;
};

XSession* X11WithWindowManager::xSession = nullptr;

TEST_F(X11WithWindowManager, AWindowThatOpensNamesItsProcessAndProgram) {
    QSignalSpy opened(watcher_.get(), &WindowWatcher::windowOpened);
    Opener opener(xSession->display(), {});
    const uint32_t window = opener.window(0);
    ASSERT_NE(window, 0u);
    OpenedWindow w = nextOpened(opened, 0);
    EXPECT_EQ(w.pid, opener.pid());
    EXPECT_EQ(w.executablePath, Opener::program());
    EXPECT_EQ(w.x11Window, window);
    EXPECT_TRUE(w.appId.isEmpty());
    // One window must give one report.
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(X11WithWindowManager, WithoutNetWmPidTheServerNamesTheProcess) {
    ASSERT_TRUE(watcher_->hasClientPids()) << "this X server has no XRes 1.2";
    QSignalSpy opened(watcher_.get(), &WindowWatcher::windowOpened);
    Opener opener(xSession->display(), {QStringLiteral("--no-pid")});
    ASSERT_NE(opener.window(0), 0u);
    OpenedWindow w = nextOpened(opened, 0);
    EXPECT_EQ(w.pid, opener.pid());
    EXPECT_EQ(w.executablePath, Opener::program());
}

TEST_F(X11WithWindowManager, AClaimedPidDoesNotOverruleTheServer) {
    // A sandboxed program counts pids in its own namespace; any program may
    // claim any pid. The server's record of the client wins.
    QSignalSpy opened(watcher_.get(), &WindowWatcher::windowOpened);
    // The claimed pid is that of the test itself, a running process with another executable, so
    // believing it would give a plausible but wrong answer.
    Opener opener(xSession->display(), {QStringLiteral("--claim-pid"), QString::number(::getpid())});
    ASSERT_NE(opener.window(0), 0u);
    OpenedWindow w = nextOpened(opened, 0);
    EXPECT_EQ(w.pid, opener.pid());
    EXPECT_EQ(w.executablePath, Opener::program());
}

TEST_F(X11WithWindowManager, DialogsAreNotWindowsThatOpen) {
    QSignalSpy opened(watcher_.get(), &WindowWatcher::windowOpened);
    Opener opener(xSession->display(), {QStringLiteral("--dialog-first")});
    const uint32_t dialog = opener.window(0);
    const uint32_t main = opener.window(1);
    ASSERT_NE(main, 0u);
    OpenedWindow w = nextOpened(opened, 0);
    // The dialog was opened first, so if it were reported it would take the place of this first
    // signal.
    EXPECT_EQ(w.x11Window, main);
    EXPECT_NE(w.x11Window, dialog);
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(X11WithWindowManager, WindowsOpenBeforeStartOrWhileStoppedAreNotReported) {
    RootProbe probe(xSession->display());
    // SetUp() has already started the watcher.
    watcher_->stop();
    Opener before(xSession->display(), {});
    const uint32_t early = before.window(0);
    // Waits until openbox lists the early window. Otherwise it could enter the list after start()
    // and rightly count as new.
    ASSERT_TRUE(waitUntil([&] { return probe.listsWindow(early); }, kWaitMs));

    QSignalSpy opened(watcher_.get(), &WindowWatcher::windowOpened);
    watcher_->start();
    Opener after(xSession->display(), {});
    ASSERT_NE(after.window(0), 0u);
    OpenedWindow w = nextOpened(opened, 0);
    EXPECT_EQ(w.pid, after.pid());
    // Both windows are open at this point; a report of the early one would have come first and
    // shown up here.
    EXPECT_EQ(w.x11Window, after.window(0));
}

// --- without a window manager ------------------------------------------

TEST(X11WithoutWindowManager, WindowsCreatedOnTheRootStandIn) {
    XSession session;
    session.start(XSession::Manager::None);
    if (session.skipReason()) GTEST_SKIP() << session.skipReason();
    ASSERT_EQ(session.failure(), nullptr) << session.failure();
    X11WindowWatcher watcher(session.display());
    ASSERT_TRUE(watcher.isAvailable()) << watcher.unavailableReason().toStdString();
    watcher.start();
    // Nobody publishes a client list on this server, so the watcher has to go by the windows
    // created on the root.
    EXPECT_FALSE(watcher.usesClientList());

    QSignalSpy opened(&watcher, &WindowWatcher::windowOpened);
    Opener opener(session.display(), {QStringLiteral("--no-pid")});
    const uint32_t window = opener.window(0);
    ASSERT_NE(window, 0u);
    OpenedWindow w = nextOpened(opened, 0);
    EXPECT_EQ(w.pid, opener.pid());
    EXPECT_EQ(w.executablePath, Opener::program());
    EXPECT_EQ(w.x11Window, window);
}

TEST(X11WithoutWindowManager, ALostServerMakesTheWatcherUnavailable) {
    XSession session;
    session.start(XSession::Manager::None);
    if (session.skipReason()) GTEST_SKIP() << session.skipReason();
    ASSERT_EQ(session.failure(), nullptr) << session.failure();
    X11WindowWatcher watcher(session.display());
    watcher.start();
    QSignalSpy changed(&watcher, &WindowWatcher::availabilityChanged);
    // Blocks until the server has ended without running the event loop, so the watcher notices the
    // loss only during the wait below, when the spy is ready.
    session.stopServer();
    ASSERT_TRUE(changed.wait(kWaitMs));
    EXPECT_EQ(watcher.unavailability().reason, WatchUnavailable::X11ConnectionLost);
    // Losing the server does not undo start(): the watcher still counts as watching, only
    // unavailable.
    EXPECT_TRUE(watcher.isWatching());
}

}  // namespace
