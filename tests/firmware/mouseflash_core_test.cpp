/*
 * Runs MouseFlashCore against an emulated mouse and a recording view, and checks the log, status,
 * labels and the flash that results. start() loads the carried hex text and looks for devices; an
 * old mouse, or one waiting in its boot device, then gets its update from a timer, so most tests
 * wait for updatesRun() and updating() instead of calling it. The update switches to the boot
 * device if needed, erases, burns, verifies, reboots and looks for the bridge again. It also
 * clears the log, so lines from before it survive in the view's history only.
 */
#include "harness.h"

#include "firmware/data/fw_data.h"
#include "mouseflash/app/mouseflash_core.h"
#include "mouseflash/mouse_hex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace vx::mouseflash;
using fwtest::Bench;

namespace {

struct LogLine {
    QString text;
    LogColour colour;
};

// Holds the latest value of each display element, plus lists for what gets overwritten or cleared
// in the course of an update.
class RecordingView : public MouseFlashView {
public:
    void setCaption(const QString& t) override { caption = t; }
    void setStatus(const QString& t, LogColour c) override { status = t; statusColour = c; statuses.push_back(t); }
    void clearLog() override { log.clear(); }
    void appendLog(const QString& l, LogColour c) override {
        log.push_back({l, c});
        history.push_back({l, c});
        // Called from within the core's logging, after the line is stored, so a handler can change
        // the core's settings in the middle of an update.
        if (onLog) onLog(l);
    }
    void setHexChecksumText(const QString& t) override { hexLabel = t; }
    void setDeviceChecksumText(const QString& t) override { deviceLabel = t; }
    void setProgressRange(int a, int b) override { progressMin = a; progressMax = b; }
    // Keeps the highest value, because the bar may be set back before a test can look at it.
    void setProgress(int v) override { progress = v; maxProgressSeen = std::max(maxProgressSeen, v); }
    void showBridgePicture(bool b) override { bridgePicture = b; }
    void setUpdateEnabled(bool e) override { updateEnabled = e; }
    void setFileName(const QString& n) override { fileName = n; }
    void showFileError(const QString& t) override { fileErrors.push_back(t); }
    // Answers at once with the path the test has set, in place of a file dialog.
    QString askHexFile() override { return fileToOpen; }

    // Looks at the current log, which starts anew with an update; seen() below searches everything
    // logged so far.
    bool has(const QString& line, LogColour colour) const {
        for (const auto& l : log)
            if (l.text == line && l.colour == colour) return true;
        return false;
    }
    bool seen(const QString& line, LogColour colour) const {
        for (const auto& l : history)
            if (l.text == line && l.colour == colour) return true;
        return false;
    }
    // `lines` appear in the log in this order (others may come between).
    bool inOrder(const std::vector<QString>& lines) const {
        // i is the number of lines found so far and advances on a match. {A, C} against a log of
        // A, B, C ends with i = 2 and holds; against C, A it stops at 1 and does not. Colours are
        // not compared.
        size_t i = 0;
        for (const auto& l : log)
            if (i < lines.size() && l.text == lines[i]) ++i;
        return i == lines.size();
    }
    QString dump() const {
        QString s;
        for (const auto& l : log) s += l.text + "\n";
        return s;
    }

    QString caption, status, hexLabel, deviceLabel, fileName, fileToOpen;
    LogColour statusColour = LogColour::Black;
    std::vector<QString> statuses, fileErrors;
    std::vector<LogLine> log;
    std::vector<LogLine> history;   // not cleared by an update
    int progressMin = 0, progressMax = 0, progress = 0, maxProgressSeen = 0;
    bool bridgePicture = false, updateEnabled = false;
    std::function<void(const QString&)> onLog;  // after each line is logged
};

class MouseFlash : public ::testing::Test {
protected:
    // The mouse is added and the waits are set before start(), which does the first search and may
    // already set off the automatic update.
    void make(uint16_t version) {
        bench_.addMouse(version);
        core_ = std::make_unique<MouseFlashCore>(*bench_.controller, view_, vx::fwdata::kMouseHexText);
        core_->setDiscoveryWaitMs(1500);
        core_->setAutoUpdateDelayMs(0);
        core_->start();
    }
    // The core works on view_ and bench_, so it ends before them.
    void TearDown() override { core_.reset(); }
    // Runs the automatic update that a found old mouse started.
    void runPendingUpdate() {
        // Both conditions are needed, since updating() is also false before the update has begun.
        // Running out of time is not reported here; the caller's own checks have to notice it.
        vx::platform::waitUntil([&] { return core_->updatesRun() > 0 && !core_->updating(); }, 20000);
    }
    QString imageLabel() const {
        // Worked out from the carried image, so the expected label follows when that image is
        // replaced.
        uint16_t sum = 0;
        fwtest::mouseImage(&sum);
        return "0x" + QString::fromStdString(hex4(sum));
    }

    Bench bench_;
    RecordingView view_;
    std::unique_ptr<MouseFlashCore> core_;
};

TEST_F(MouseFlash, StartLoadsTheCarriedImage) {
    make(0x0007);
    EXPECT_TRUE(view_.has("Brisca-GamingMouse-Ostrel-0007-VU02.hex file checksum = " + imageLabel(), LogColour::Black));
    EXPECT_TRUE(view_.has("Load FW successful.", LogColour::Green));
    EXPECT_EQ(view_.hexLabel, imageLabel());
    // The device's sum is read back during an update, and none has run.
    EXPECT_EQ(view_.deviceLabel, "Unknown");
    EXPECT_TRUE(view_.updateEnabled);
}

TEST_F(MouseFlash, UpToDateMouseIsLeftAlone) {
    make(0x0007);
    EXPECT_TRUE(view_.has("Bridge device found.", LogColour::Green));
    EXPECT_TRUE(view_.has("R17 Mouse found. (Last Version:0007)", LogColour::Green));
    EXPECT_EQ(view_.status, "Firmware already is new :)");
    EXPECT_EQ(view_.statusColour, LogColour::Green);
    EXPECT_EQ(view_.caption, "Aurel_FW_Update AP V1.0-> Connected");
    EXPECT_TRUE(view_.bridgePicture);
    // The mouse was found and logged, but an up-to-date one is not kept checked out.
    EXPECT_EQ(core_->mouseDevice(), nullptr);
    EXPECT_FALSE(core_->autoUpdatePending());   // so no update can start later
    EXPECT_EQ(core_->updatesRun(), 0);
}

TEST(MouseFlashVersions, UpToDateRule) {
    struct Case { uint16_t pid, version; bool upToDate; };
    // 7 is the lowest version that counts as current, and higher ones such as 0x99 do too. Product
    // 0xB011 is never up to date, whatever its version.
    const Case cases[] = {{0xB013, 7, true}, {0xB013, 6, false}, {0xB013, 0, false}, {0xB013, 0x99, true},
                          {0xB011, 7, false}, {0xB011, 0x99, false}};
    for (const auto& c : cases)
        EXPECT_EQ(MouseFlashCore::isUpToDate(c.pid, c.version), c.upToDate) << c.pid << " " << c.version;
}

TEST_F(MouseFlash, OldMouseIsUpdatedByItself) {
    make(0x0005);
    runPendingUpdate();
    // Logged before the update cleared the log, hence seen() and not has().
    EXPECT_TRUE(view_.seen("R17 Mouse found. (Version:0005)", LogColour::Blue));
    EXPECT_TRUE(view_.inOrder({"Switch to boot.", "Discovery boot device ......", "Boot device found. (Version: 0100)",
                              "Erase flash done.", "Burn Flash done.", "Device Code CheckSum = " + imageLabel(),
                              "Discovery bridge device ......", "Bridge device found.",
                              "R17 Mouse found. (Last Version:0007)", "Reboot success."}))
        << view_.dump().toStdString();
    // inOrder() compares text alone, so the colour is checked separately.
    EXPECT_TRUE(view_.has("Device Code CheckSum = " + imageLabel(), LogColour::Blue));
    EXPECT_EQ(view_.deviceLabel, view_.hexLabel);
    // These statuses were replaced by later ones, so they are looked up in the list.
    EXPECT_NE(std::find(view_.statuses.begin(), view_.statuses.end(), "Please Wait Reboot..."), view_.statuses.end());
    EXPECT_NE(std::find(view_.statuses.begin(), view_.statuses.end(), "Firmware Burning..."), view_.statuses.end());
    // Progress goes up to the size of the program area, 0x3800 or 14,336 bytes.
    EXPECT_EQ(view_.maxProgressSeen, 0x3800);
    EXPECT_EQ(view_.status, "Firmware already is new :)");
    EXPECT_TRUE(view_.updateEnabled);
    EXPECT_EQ(bench_.mouseSide->programChecksum(), core_->imageChecksum());
    EXPECT_EQ(bench_.mouseSide->applicationVersion(), vx::fwdata::kMouseImageVersion);
    EXPECT_EQ(core_->updatesRun(), 1);
}

TEST_F(MouseFlash, VerifyMismatchIsLoggedAndStillReboots) {
    // make() cannot be used: it starts the core, and the bad cell must be in place before the
    // update begins.
    bench_.addMouse(0x0005);
    bench_.mouseSide->setStuckCell(0xE001);
    core_ = std::make_unique<MouseFlashCore>(*bench_.controller, view_, vx::fwdata::kMouseHexText);
    // The bridge will not come back after this burn, so its discovery runs to the limit; a shorter
    // wait saves that time.
    core_->setDiscoveryWaitMs(400);
    core_->setAutoUpdateDelayMs(0);
    core_->start();
    runPendingUpdate();
    EXPECT_TRUE(view_.has("Checksum doesn't match, burn flash failure !!!", LogColour::Red)) << view_.dump().toStdString();
    EXPECT_EQ(view_.status, "Failure!");
    EXPECT_EQ(view_.statusColour, LogColour::Red);
    // A failed verify does not skip the reboot, and the log below shows the discovery following
    // the error line.
    EXPECT_EQ(bench_.mouseSide->restarts(), 1);
    EXPECT_TRUE(view_.inOrder({"Checksum doesn't match, burn flash failure !!!", "Discovery bridge device ......"}));
    // The broken application brings the mouse back as its boot device.
    EXPECT_TRUE(view_.has("Reboot failure !!!", LogColour::Red));
    EXPECT_TRUE(bench_.mouseSide->inBootMode());
}

TEST_F(MouseFlash, MouseLeftInBootModeIsBurntWithoutSwitch) {
    bench_.addMouse(0x0005);
    bench_.mouse->unplug();
    // The blank flash is put in while the mouse is unplugged, and powerUp() then brings it up as
    // its boot device.
    bench_.mouseSide->setFlash(std::vector<uint8_t>(0x10000, 0xFF));
    bench_.mouseSide->powerUp(bench_.backend);
    ASSERT_TRUE(bench_.waitListed(*bench_.mouse));
    core_ = std::make_unique<MouseFlashCore>(*bench_.controller, view_, vx::fwdata::kMouseHexText);
    core_->setDiscoveryWaitMs(1500);
    core_->setAutoUpdateDelayMs(0);
    core_->setAutoUpdateDelayMs(100000);   // started by hand below
    core_->start();
    EXPECT_EQ(view_.caption, "Aurel_FW_Update AP V1.0-> Connected BootLoader");
    // With the timer held off, the moment between finding the boot device and updating it can be
    // examined: the device is held and the update is pending.
    EXPECT_TRUE(core_->autoUpdatePending());
    ASSERT_NE(core_->bootDevice(), nullptr);
    // Does by hand what the timer would have done after 100 seconds.
    core_->onAutoUpdateTimer();
    runPendingUpdate();
    // The mouse was in its boot device already, so the update starts with the erase and no switch
    // is sent or logged.
    EXPECT_EQ(bench_.mouseSide->switches(), 0);
    EXPECT_FALSE(view_.has("Switch to boot.", LogColour::Green));
    EXPECT_TRUE(view_.has("Reboot success.", LogColour::Green)) << view_.dump().toStdString();
    EXPECT_EQ(bench_.mouseSide->applicationVersion(), vx::fwdata::kMouseImageVersion);
}

TEST_F(MouseFlash, UnplugOfDevicesNeverHeldIsMissing) {
    make(0x0007);   // up to date: the mouse device is not checked out
    // Read before the unplug, to identify the connection whose end is awaited.
    const uint32_t bus = bench_.mouse->busNumber();
    bench_.mouse->unplug();
    ASSERT_TRUE(bench_.waitGone(bus));   // the core saw it go during the controller's scan
    EXPECT_TRUE(view_.has("Bridge device unplug.", LogColour::Green));
    // The core did not hold the mouse, yet its departure must be reported and the picture and
    // caption reset.
    EXPECT_TRUE(view_.has("Missing R17 Mouse device !!!", LogColour::Red));
    EXPECT_EQ(view_.status, "Please connect the correct mouse device");
    EXPECT_FALSE(view_.bridgePicture);
    EXPECT_EQ(view_.caption, "Aurel_FW_Update AP V1.0-> Device don't Connect");
}

TEST_F(MouseFlash, OpenFileRejectsOtherExtensions) {
    make(0x0007);
    // The extension is compared with its case, so ".Hex" is refused.
    view_.fileToOpen = "/tmp/firmware.Hex";
    core_->openHexFileButtonClick();
    EXPECT_TRUE(view_.has("Open hex file failure !!!", LogColour::Red));
    ASSERT_EQ(view_.fileErrors.size(), 1u);
    EXPECT_EQ(view_.fileErrors[0], "The extension file name was invalid.");
    // A failed load also drops the label of the carried image that make() had loaded.
    EXPECT_EQ(view_.hexLabel, "Unknown");
    // The extension is right this time, so the attempt gets as far as opening the file and reports
    // the other error.
    view_.fileToOpen = "/nonexistent/firmware.hex";
    core_->openHexFileButtonClick();
    ASSERT_EQ(view_.fileErrors.size(), 2u);
    EXPECT_EQ(view_.fileErrors[1], "Can't perform one of the following file operations: Open, Seek, Read, Close.");
}

// Unplugs the boot device after the n-th report of the update (erase,
// burn, verify, reboot), then plugs the mouse in again: the same program
// finishes the update.
TEST(MouseFlashSweep, UnplugAtEveryStageThenRecover) {
    // Reports crossing the boot device's bus: every command and its answer.
    // Erase 28 x 5 commands, burn 2 + 448 x 2 + 1, read 448, leave 1.
    const int total = 2 * (28 * 5 + 2 + 448 * 2 + 1 + 448 + 1);
    // The total is 2 * 1488 = 2976, odd numbers being commands and even ones answers. The erase
    // ends at 280, the burn covers 281 to 2078, the verify starts at 2079, and 2975 and 2976 are
    // the leave command and its answer. 9 and 10 are the lock that closes the first block.
    std::vector<int> steps{1, 2, 9, 10, 139, 140, 281, 282, 283, 1000, 2077, 2078, 2079, 2500, total - 1, total};
    for (int n : steps) {
        SCOPED_TRACE(n);
        Bench bench;
        RecordingView view;
        bench.addMouse(0x0005);
        MouseFlashCore core(*bench.controller, view, vx::fwdata::kMouseHexText);
        core.setDiscoveryWaitMs(300);
        core.setAutoUpdateDelayMs(0);
        // The mouse is unplugged during this update, so after the boot device
        // was found the only discovery left, that of the bridge after the
        // reboot, fails whatever it waits: it need not wait long.
        view.onLog = [&](const QString& line) {
            if (line.startsWith("Boot device found.")) core.setDiscoveryWaitMs(10);
        };
        // Armed before start(), because the update sets itself off from there. The count is kept
        // on the boot interface, so the switch to boot does not enter into it.
        bench.mouseSide->bootInterface()->unplugAfterReports(n);
        core.start();
        vx::platform::waitUntil([&] { return core.updatesRun() == 1 && !core.updating(); }, 20000);
        ASSERT_EQ(core.updatesRun(), 1);
        EXPECT_FALSE(bench.mouse->plugged());
        // Holds for every step, including the last: once unplugged, the mouse cannot bring its
        // bridge back.
        EXPECT_TRUE(view.has("Reboot failure !!!", LogColour::Red)) << view.dump().toStdString();
        EXPECT_FALSE(view.has("Reboot success.", LogColour::Green));
        // From 2974 on, the last verify answer has arrived, so burn and verify may have succeeded
        // and the status is left open.
        if (n < total - 2) {
            EXPECT_EQ(view.status, "Failure!");
        }

        // Plugged in again: an erased or half-written mouse comes up as its
        // boot device and an old one as the mouse, and either is updated;
        // one whose burn had finished is already current.
        const bool current = bench.mouseSide->applicationVersion() == vx::fwdata::kMouseImageVersion;
        // Left in place, the handler would cut the wait to 10 ms again when the boot device is
        // found a second time, and the bridge, which does return now, could be missed.
        view.onLog = nullptr;
        core.setDiscoveryWaitMs(1500);
        bench.mouseSide->powerUp(bench.backend);
        if (current) {
            // No second update comes for a current mouse, so the returned bridge is the sign to
            // wait for, and the count must stay at 1.
            vx::platform::waitUntil([&] { return core.bridgeDevice() != nullptr; }, 5000);
            EXPECT_TRUE(view.has("R17 Mouse found. (Last Version:0007)", LogColour::Green));
            EXPECT_EQ(core.updatesRun(), 1);
        } else {
            vx::platform::waitUntil([&] { return core.updatesRun() == 2 && !core.updating(); }, 20000);
            EXPECT_TRUE(view.has("Reboot success.", LogColour::Green)) << view.dump().toStdString();
        }
        EXPECT_EQ(bench.mouseSide->applicationVersion(), vx::fwdata::kMouseImageVersion);
        // Whichever way a step went, the mouse must end with the complete carried program, by
        // version and by sum.
        EXPECT_EQ(bench.mouseSide->programChecksum(), core.imageChecksum());
    }
}

}  // namespace
