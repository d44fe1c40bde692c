// The configurator's window and its configuration files: a file that could
// not be read or saved, or was damaged, is shown in a message box naming the
// file and the reason; Ok after a failed save keeps the window open. And a
// run-action button runs the slot of the device that sent it, whatever
// device the window shows.
#include "devices/mouse/mouse_r17.h"
#include "platform/wait.h"
#include "program/single_instance.h"
#include "shell/app/configurator.h"
#include "shell/app/main_window.h"
#include "shell/app/message_box.h"
#include "shell/services/run_action.h"
#include "skin/names/skin_names.h"
#include "tests/shell/app/skin_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace vx::app {
namespace {

namespace mw = vx::skin::names::main_window;

constexpr int kWaitMs = 20000;
const std::vector<std::string> kEmulated{"--emulate", "--emulator-no-state", "--emulator-latency", "0"};

class FileProblemsTest : public apptest::ConfiguratorTest {
protected:
    QString file(const char* name) const { return config_.path() + "/" + name; }

    // A valid set of files, as a first run leaves them.
    void firstRun() {
        auto c = start(kEmulated);
        ASSERT_TRUE(c);
        ASSERT_TRUE(vx::platform::waitUntil([&] { return bothReady(*c->mainWindow); }, kWaitMs));
        c->mainWindow->clickElement(QLatin1String(mw::kApply));
        ASSERT_TRUE(vx::platform::waitUntil([&] { return QFile::exists(file("Default5.R17")); }, kWaitMs));
    }

    // Starts the program; every message box it shows is recorded and
    // answered with Ok.
    std::unique_ptr<Configurator> startRecording() {
        ConfiguratorSeams seams;
        seams.messageShown = [this](MessageBox* b) {
            shown_.push_back(b->skin() ? c_messageText(b) : QString());
            b->skin()->invokeClick(QLatin1String(vx::skin::names::message_hint::kOk));
        };
        return start(kEmulated, std::move(seams));
    }
    static QString c_messageText(MessageBox* b) {
        auto* e = b->skin()->findButton(QLatin1String(vx::skin::names::message_hint::kCaptionMessage));
        return e ? e->caption : QString();
    }
    static bool bothReady(MainWindow& f) {
        auto* k = f.registry().deviceAt(0);
        auto* m = f.registry().deviceAt(1);
        return k && m && k->ready && m->ready;
    }

    std::vector<QString> shown_;
};

TEST_F(FileProblemsTest, DamagedProfileIsMovedAsideAndShownOnce) {
    firstRun();
    QFile damaged(file("Default2.R17"));
    ASSERT_TRUE(damaged.resize(damaged.size() - 1));
    auto c = startRecording();
    ASSERT_TRUE(c);
    MainWindow& f = *c->mainWindow;
    ASSERT_TRUE(vx::platform::waitUntil([&] { return !shown_.empty(); }, kWaitMs));
    EXPECT_TRUE(shown_[0].contains("Default2.R17")) << shown_[0].toStdString();
    EXPECT_TRUE(shown_[0].contains("damaged")) << shown_[0].toStdString();
    EXPECT_TRUE(shown_[0].contains("moved to")) << shown_[0].toStdString();
    EXPECT_EQ(QDir(config_.path()).entryList({"Default2.R17.damaged-*"}).size(), 1);
    // Loading again (the window is closed and shown) tells nothing new.
    ASSERT_TRUE(vx::platform::waitUntil([&] { return bothReady(f); }, kWaitMs));
    f.clickElement(QLatin1String(mw::kCancel));
    f.showMainWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(FileProblemsTest, FailedSaveIsShownAndOkKeepsTheWindowOpen) {
    firstRun();
    ASSERT_TRUE(QFile::remove(file("Default1.R17")));
    ASSERT_TRUE(QDir().mkpath(file("Default1.R17")));
    auto c = startRecording();
    ASSERT_TRUE(c);
    MainWindow& f = *c->mainWindow;
    ASSERT_TRUE(vx::platform::waitUntil([&] { return bothReady(f) && !shown_.empty(); }, kWaitMs));
    EXPECT_TRUE(shown_[0].contains("Default1.R17")) << shown_[0].toStdString();
    EXPECT_TRUE(shown_[0].contains("could not be read")) << shown_[0].toStdString();
    f.showMainWindow();
    ASSERT_TRUE(vx::platform::waitUntil([&] { return f.isVisible(); }, kWaitMs));
    ASSERT_TRUE(f.selectDevice(1, {.force = true}));

    // An edit of the profile whose file could not be read: it cannot be saved.
    char16_t* name = f.registry().deviceAt(1)->profileName(0, nullptr);
    ASSERT_NE(name, nullptr);
    name[0] = u'X';
    const size_t before = shown_.size();
    f.clickElement(QLatin1String(mw::kOk));
    ASSERT_TRUE(vx::platform::waitUntil([&] { return shown_.size() > before; }, kWaitMs));
    const QString& saved = shown_.back();
    EXPECT_TRUE(saved.contains("Default1.R17")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("could not be saved")) << saved.toStdString();
    EXPECT_TRUE(f.isVisible()) << "Ok closed the window although the save failed";
    EXPECT_TRUE(QFileInfo(file("Default1.R17")).isDir());
}

// A mouse button's launch action starts the mouse's program while the
// keyboard is shown; a launch path that is no program or web page starts
// nothing.
TEST_F(FileProblemsTest, MouseLaunchActionRunsTheMouseSlotWhileTheKeyboardIsShown) {
    QStringList started;
    QList<QUrl> opened;
    ConfiguratorSeams seams;
    seams.launch = vx::shell::LaunchPlatform{
        [&](const QString& program, const QStringList&, const QString&) {
            started << program;
            return true;
        },
        [&](const QUrl& url) {
            opened << url;
            return true;
        }};
    auto c = start(kEmulated, std::move(seams));
    ASSERT_TRUE(c);
    MainWindow& f = *c->mainWindow;
    ASSERT_TRUE(vx::platform::waitUntil([&] { return bothReady(f); }, kWaitMs));
    ASSERT_TRUE(f.selectDevice(0, {.force = true}));
    vx::devices::Device* keyboard = f.registry().deviceAt(0);
    vx::devices::Device* mouse = f.registry().deviceAt(1);
    auto setPath = [](vx::devices::Device* d, int index, const std::u16string& text) {
        uint8_t slot = 0;
        char16_t* p = d->launchPath(index, &slot);
        ASSERT_NE(p, nullptr);
        std::copy(text.begin(), text.end() + 1, p);
    };
    setPath(mouse, 1, u"/bin/true");
    setPath(keyboard, 1, u"/bin/false");
    setPath(mouse, 2, u"file:///etc/passwd");
    std::vector<vx::shell::RunActionDispatcher::Outcome> outcomes;
    QObject::connect(c->runActions.get(), &vx::shell::RunActionDispatcher::handled,
                     [&](vx::shell::RunActionDispatcher::Outcome o) { outcomes.push_back(o); });

    const uint8_t launchSlot1[63] = {0x11, 0x81};
    ASSERT_TRUE(mouse->handleInputReport(mouse->model().reportId, launchSlot1, sizeof launchSlot1));
    ASSERT_TRUE(vx::platform::waitUntil([&] { return outcomes.size() == 1; }, kWaitMs));
    EXPECT_EQ(outcomes[0], vx::shell::RunActionDispatcher::Outcome::Launched);
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started[0].endsWith("/true")) << started[0].toStdString();

    const uint8_t launchSlot2[63] = {0x11, 0x82};
    ASSERT_TRUE(mouse->handleInputReport(mouse->model().reportId, launchSlot2, sizeof launchSlot2));
    ASSERT_TRUE(vx::platform::waitUntil([&] { return outcomes.size() == 2; }, kWaitMs));
    EXPECT_EQ(outcomes[1], vx::shell::RunActionDispatcher::Outcome::Failed);
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

// A close request (a second start's "close", or Destroy) that arrives
// while the mouse is being written waits for the write to end: ending the
// program in the middle would leave a button block erased.
TEST_F(FileProblemsTest, CloseRequestWaitsForTheMouseWrite) {
    auto c = start({"--emulate", "--emulator-no-state", "--emulator-latency", "2"});
    ASSERT_TRUE(c);
    MainWindow& f = *c->mainWindow;
    ASSERT_TRUE(vx::platform::waitUntil([&] { return bothReady(f); }, kWaitMs));
    auto* mouse = dynamic_cast<vx::devices::MouseR17*>(f.registry().deviceAt(1));
    ASSERT_NE(mouse, nullptr);

    bool sawWrite = false;
    bool endedDuringWrite = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!mouse->writeRunning) return;
        sawWrite = true;
        if (f.flags().terminating) endedDuringWrite = true;
    });
    probe.start();
    QMetaObject::invokeMethod(
        &f, [&f] { f.onInstanceRequest(vx::program::InstanceRequest::Close); }, Qt::QueuedConnection);
    EXPECT_TRUE(mouse->writeCurrentProfile(true));
    probe.stop();
    EXPECT_TRUE(sawWrite) << "the write ran no event loop: the request could not arrive during it";
    EXPECT_FALSE(endedDuringWrite);
    EXPECT_TRUE(mouse->lastWriteSucceeded());
    EXPECT_TRUE(vx::platform::waitUntil([&] { return f.flags().terminating; }, kWaitMs));
}

}  // namespace
}  // namespace vx::app
