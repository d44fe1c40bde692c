/*
 * Runs KeyFlashCore against an emulated keyboard and a view that records what it is told, then
 * compares states, texts, colours and the keyboard's flash. The keyboard is put on the bench
 * first, the core is built over the bench's controller and started, and confirm() carries out the
 * download before it returns; the keyboard's restart comes later and has to be waited for. The
 * states seen here are 0 for no keyboard, 1 for an update on offer, 2 for up to date, 3 for
 * complete and 4 for failed. The core works on the view and controller it is given, so it must be
 * destroyed before them.
 */
#include "harness.h"

#include "firmware/data/fw_data.h"
#include "keyflash/keyflash_core.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vx::keyflash;
using fwtest::Bench;

namespace {

struct Result {
    QString text;
    ResultColour colour;
};

// Keeps the latest state and progress, but collects results and messages without ever clearing
// them, so a match may come from any earlier point of the test.
class RecordingView : public KeyFlashView {
public:
    void showState(const StateTexts& t) override { state = t; ++stateChanges; }
    void showResult(const QString& text, ResultColour c, bool) override { results.push_back({text, c}); }
    void setProgressRange(int a, int b) override { progressMin = a; progressMax = b; }
    void setProgress(int v) override {
        progress = v;
        ++progressUpdates;
        // Runs inside the core's own call, which lets a test look at the core in the middle of a
        // download.
        if (onProgress) onProgress();
    }
    void setConfirmCancelEnabled(bool e) override { enabled = e; }
    void focusConfirm() override { ++focus; }
    void showMessage(const QString& t) override { messages.push_back(t); }

    bool hasResult(const QString& t, ResultColour c) const {
        for (const auto& r : results)
            if (r.text == t && r.colour == c) return true;
        return false;
    }

    StateTexts state;
    int stateChanges = 0;
    std::vector<Result> results;
    std::vector<QString> messages;
    int progressMin = 0, progressMax = 0, progress = 0, progressUpdates = 0, focus = 0;
    bool enabled = false;
    std::function<void()> onProgress;
};

// A carried image (61,440 bytes) whose information block says `versionText`
// (none: no version entry).
std::vector<uint8_t> carried(const char* versionText) {
    // Offsets in the vector are flash addresses, starting at 0; what is not written below stays
    // 0xFF.
    std::vector<uint8_t> img(0xF000, 0xFF);
    const uint8_t header[4] = {0x80, 0x19, 0x19, 0x80};
    std::memcpy(img.data() + 0x8004, header, 4);
    std::string e = std::string("\x01") + "Brisca(Fennic)-Halvard" + '\0';
    if (versionText) e += std::string("\x02") + versionText + '\0';
    // This zero ends the entry list. Without a version text it follows the name entry directly,
    // and the image then has no version.
    e += '\0';
    std::memcpy(img.data() + 0x8008, e.data(), e.size());
    for (uint32_t a = 0x8100; a < 0x8400; ++a) img[a] = uint8_t(a);
    uint32_t sum = 0;
    // The sum starts at 0x8004, behind its own four bytes, and ends at 0xEFFF. It is stored low
    // byte first.
    for (uint32_t a = 0x8004; a < 0xF000; ++a) sum += img[a];
    for (int i = 0; i < 4; ++i) img[0x8000 + i] = uint8_t(sum >> (8 * i));
    return img;
}

std::vector<uint8_t> generated() {
    // The pointer pair makes this a copy of the whole array, so a test can alter its image without
    // touching the shared data.
    return {vx::fwdata::kKeyboardCarriedImage,
            vx::fwdata::kKeyboardCarriedImage + vx::fwdata::kKeyboardCarriedImageSize};
}

class KeyFlash : public ::testing::Test {
protected:
    // Sets up the usual case: the keyboard is on the bench before start(), and the settle time is
    // zero, so the tests can look at the shown state as soon as this returns.
    void make(uint16_t keyboardVersion, std::vector<uint8_t> carried, QString code = QString()) {
        bench_.addKeyboard(keyboardVersion);
        core_ = std::make_unique<KeyFlashCore>(*bench_.controller, view_, std::move(carried), code);
        core_->setDeviceSettleMs(0);
        core_->start();
    }
    // Ends the core while the view and the bench it works on still exist.
    void TearDown() override { core_.reset(); }

    Bench bench_;
    RecordingView view_;
    std::unique_ptr<KeyFlashCore> core_;
};

// One start of the program: the keyboard's version, the image's version text, and the state and
// texts that must follow. In service mode the state number and the texts go separate ways, so both
// are listed.
struct VersionCase {
    const char* name;
    uint16_t keyboard;
    const char* imageText;   // none: no version entry
    bool serviceMode;
    int state;
    QString heading;
    QString details;
};

TEST(KeyFlashVersions, StateTable) {
    // Versions compare as numbers whose hex digits are the ones shown: 0x0105 is below 0x0110 and
    // gets the offer, 0x0111 is above it and does not. An image without a version entry counts as
    // FF.FF, so even a keyboard at 99.99 is offered it. The major part is shown without a leading
    // zero, as in 9.99.
    const VersionCase cases[] = {
        {"same version", 0x0105, "01.05", false, 2, "Keyboard firmware is the latest version, \nversion is 1.05 ", ""},
        {"same version, service", 0x0105, "01.05", true, 2, "Keyboard firmware version: ",
         "The current version is 1.05 \nThe updated version is 1.05 "},
        {"older keyboard", 0x0105, "01.10", false, 1, "Keyboard firmware version: ",
         "The current version is 1.05 \nThe updated version is 1.10 "},
        {"newer keyboard", 0x0111, "01.10", false, 2, "Keyboard firmware is the latest version, \nversion is 1.11 ", ""},
        {"no version entry", 0x9999, nullptr, false, 1, "Keyboard firmware version: ",
         "The current version is 99.99 \nThe updated version is FF.FF "},
        {"two-digit major", 0x0999, "10.00", false, 1, "Keyboard firmware version: ",
         "The current version is 9.99 \nThe updated version is 10.00 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        RecordingView view;
        bench.addKeyboard(c.keyboard);
        KeyFlashCore core(*bench.controller, view, carried(c.imageText), "Zq7#kP");
        core.setDeviceSettleMs(0);
        core.start();
        // The code is typed after start() has already shown the ordinary texts, so keyTyped() must
        // also refresh the view for the service row to match.
        if (c.serviceMode) core.keyTyped("Zq7#kP");
        EXPECT_EQ(core.shownState(), c.state);
        EXPECT_EQ(view.state.heading, c.heading);
        EXPECT_EQ(view.state.details, c.details);
        // Confirm and Cancel belong to state 1, but service mode offers them for an up-to-date
        // keyboard as well. The enabled flag is a separate matter and is true in all rows.
        EXPECT_EQ(view.state.confirmCancel, c.state == 1 || c.serviceMode);
        EXPECT_TRUE(view.enabled);
        EXPECT_TRUE(view.hasResult("Ready.", ResultColour::Black));
    }
}

TEST_F(KeyFlash, NoKeyboardShowsStateZero) {
    // make() is not used here because it would add a keyboard.
    core_ = std::make_unique<KeyFlashCore>(*bench_.controller, view_, generated(), QString());
    core_->start();
    EXPECT_EQ(core_->shownState(), 0);
    EXPECT_EQ(view_.state.heading, "Please connect the correct keyboard device! ");
    EXPECT_FALSE(view_.state.confirmCancel);
}

TEST_F(KeyFlash, OtherBootLoaderNameIsNotTaken) {
    // Built by hand, because the boot loader name has to differ from the one the core accepts.
    bench_.keyboard = std::make_unique<vx::emu::EmulatedDevice>("D55");
    bench_.keyboardSide = std::make_unique<vx::emu::KeyboardBootSide>(*bench_.keyboard, 0x0201, u"Brisca(Garrow)-Tessin");
    bench_.keyboard->setTiming(vx::emu::TimingModel::instant());
    bench_.keyboard->plug(bench_.backend);
    // The controller must have listed the keyboard before the core starts. Otherwise the null
    // device below could just mean that it had not arrived yet.
    ASSERT_TRUE(bench_.waitListed(*bench_.keyboard));
    core_ = std::make_unique<KeyFlashCore>(*bench_.controller, view_, generated(), QString());
    core_->setDeviceSettleMs(0);
    core_->start();
    EXPECT_EQ(core_->device(), nullptr);   // product 0xB016 must be named "Brisca(Fennic)-Halvard"
    EXPECT_EQ(core_->shownState(), 0);
}

TEST_F(KeyFlash, ConfirmDownloadsRestartsAndShowsStateThree) {
    // 0x0215 is older than the carried image, as the assertion of state 1 confirms before anything
    // is sent.
    make(0x0215, generated());
    ASSERT_EQ(core_->shownState(), 1);
    bool refusedClose = false;
    // Remembers a refusal seen at any progress step. canClose() is true again once confirm()
    // returns, so asking afterwards would not show it.
    view_.onProgress = [&] { refusedClose = refusedClose || !core_->canClose(); };
    core_->confirm();
    EXPECT_TRUE(refusedClose);
    EXPECT_TRUE(core_->canClose());
    // Progress counts bytes of the region 0x8000 to 0xEFFF, which is 0x7000 or 28,672.
    EXPECT_EQ(view_.progressMax, 0x7000);
    EXPECT_EQ(view_.progress, 0x7000);
    // The complete sequence of results: the size is compared too, so an extra or repeated line
    // fails the test.
    const std::vector<QString> expected{"Ready.", "Download...", "Download Success.", "Restart Device...",
                                        "F/W Update...Success."};
    ASSERT_EQ(view_.results.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(view_.results[i].text, expected[i]);
    EXPECT_EQ(view_.results[4].colour, ResultColour::Green);
    EXPECT_TRUE(core_->updateDone());

    // The keyboard restarts: state 3, and the keyboard that comes back is
    // not taken up again outside service mode.
    vx::platform::waitUntil([&] { return core_->shownState() == 3; }, 3000);
    EXPECT_EQ(core_->shownState(), 3);
    EXPECT_EQ(view_.state.heading, "Keyboard firmware update is complete. ");
    // Waits until the keyboard is back on the bus. Before that, device() would be null for the
    // simple reason that nothing is connected.
    ASSERT_TRUE(bench_.waitListed(*bench_.keyboard));
    EXPECT_EQ(core_->device(), nullptr);
    EXPECT_EQ(core_->shownState(), 3);
    EXPECT_EQ(bench_.keyboardSide->applicationVersion(), vx::fwdata::kKeyboardImageVersion);
    EXPECT_EQ(std::memcmp(bench_.keyboardSide->flash().data() + 0x8000, vx::fwdata::kKeyboardCarriedImage + 0x8000,
                          0x7000), 0);
}

TEST_F(KeyFlash, ServiceModeFlashesSeveralInARow) {
    make(0x0215, generated(), "Ab3$xY");
    core_->keyTyped("ab3$xy");   // case matters
    EXPECT_FALSE(core_->serviceMode());
    // The code is recognised at the end of what was typed, even when it arrives in pieces: "zzAb3"
    // and "$xY" together end in "Ab3$xY".
    core_->keyTyped("zzAb3");
    core_->keyTyped("$xY");
    EXPECT_TRUE(core_->serviceMode());
    core_->confirm();
    ASSERT_TRUE(core_->updateDone());
    // Back with the new version: up to date, but offered again (state 2 shown as 1).
    vx::platform::waitUntil([&] { return core_->device() != nullptr && !core_->updateDone(); }, 3000);
    // In service mode the returning keyboard is taken up again and updateDone() goes back to
    // false, so the next one can be flashed without starting the program anew.
    ASSERT_NE(core_->device(), nullptr);
    EXPECT_EQ(core_->shownState(), 2);
    EXPECT_TRUE(view_.state.confirmCancel);
    EXPECT_EQ(view_.state.heading, "Keyboard firmware version: ");
}

TEST_F(KeyFlash, RefusedHandshakeShowsMessageAndStateFour) {
    make(0x0215, generated());
    bench_.keyboardSide->interface()->refuseFeature(2);   // the first word
    core_->confirm();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0], "H/W not support!");
    EXPECT_TRUE(view_.hasResult("Download Fail!", ResultColour::Red));
    EXPECT_EQ(core_->shownState(), 4);
    EXPECT_EQ(view_.state.heading, "Keyboard firmware update failed! ");
    EXPECT_TRUE(view_.enabled);
    // The handshake comes first, so its failure means that no 0x80 command has reached the
    // keyboard.
    EXPECT_EQ(bench_.keyboardSide->commandCount(0x80), 0);
    // A second Confirm is allowed and goes through.
    core_->confirm();
    // The refusal hit one report only, and the core still holds the keyboard in state 4, so the
    // retry works without plugging it in again.
    EXPECT_TRUE(core_->updateDone());
}

TEST_F(KeyFlash, WrongCarriedLengthSendsNothing) {
    auto carried = generated();
    // One byte short is enough. The length is checked before the handshake, hence neither a write
    // nor a feature report reaches the keyboard.
    carried.pop_back();
    make(0x0215, carried);
    core_->confirm();
    EXPECT_EQ(core_->shownState(), 4);
    EXPECT_TRUE(view_.enabled);
    EXPECT_EQ(bench_.keyboardSide->interface()->counters().writes, 0);
    EXPECT_EQ(bench_.keyboardSide->interface()->counters().featureSets, 0);
}

TEST_F(KeyFlash, RestartWithoutReplyFails) {
    make(0x0215, generated());
    // Init, 40 calibration reads, 7 erases, 504 writes answered; the End reply is lost.
    bench_.keyboardSide->interface()->dropInput(1 + 40 + 7 + 504 + 1);
    // The dropped reply is number 1 + 40 + 7 + 504 + 1 = 553. All data has been written by then,
    // yet without the answer to End the core reports a failure and stays in state 4.
    core_->confirm();
    EXPECT_TRUE(view_.hasResult("F/W Update...Fail!", ResultColour::Red));
    EXPECT_FALSE(core_->updateDone());
    EXPECT_EQ(core_->shownState(), 4);
}

// Unplugs the keyboard after the n-th report of a download (handshake,
// init, calibration, erases, writes, restart), then plugs it in again: the
// same program finishes the job.
TEST(KeyFlashSweep, UnplugAtEveryStageThenRecover) {
    // 9 handshake features, then request + reply per exchange: Init, 40
    // calibration reads, 7 erases, 504 writes, End.
    const int total = 9 + 2 * (1 + 40 + 7 + 504 + 1);
    // The total is 9 + 2 * 553 = 1115. The steps sit on the borders of the phases: 9 is the last
    // handshake feature, 10 and 11 are Init and its reply, 91 is the last calibration reply, 92
    // the first erase, 105 the last erase reply. 300, 700 and 1000 fall among the writes, and 1114
    // and 1115 are End and its reply.
    std::vector<int> steps{1, 5, 9, 10, 11, 30, 91, 92, 100, 105, 300, 700, 1000, total - 2, total - 1, total};
    for (int n : steps) {
        SCOPED_TRACE(n);
        Bench bench;
        RecordingView view;
        bench.addKeyboard(0x0215);
        KeyFlashCore core(*bench.controller, view, generated(), QString());
        core.setDeviceSettleMs(0);
        core.start();
        ASSERT_EQ(core.shownState(), 1);
        // Taken while the keyboard is still plugged in, to wait below for the departure of this
        // very connection.
        const uint32_t bus = bench.keyboard->busNumber();
        // Armed after start() and right before confirm(), so that the count begins with the
        // download's first report.
        bench.keyboardSide->interface()->unplugAfterReports(n);
        core.confirm();
        // The core has seen the keyboard go once the controller has.
        EXPECT_TRUE(bench.waitGone(bus));
        EXPECT_FALSE(bench.keyboard->plugged());
        // At n == total the End reply has got through before the unplug, so the update may count
        // as done and no failure is demanded.
        if (n < total) {
            EXPECT_FALSE(core.updateDone());
            // 4 when the loss showed during the download; 0 when it was
            // noticed only afterwards (no keyboard there any more).
            EXPECT_TRUE(core.shownState() == 4 || core.shownState() == 0) << core.shownState();
            EXPECT_TRUE(view.hasResult("Download Fail!", ResultColour::Red) ||
                        view.hasResult("F/W Update...Fail!", ResultColour::Red));
            EXPECT_TRUE(view.messages.empty());   // no "H/W not support!" for a pulled cable
        }
        EXPECT_TRUE(view.hasResult("No Device.", ResultColour::Grey));

        // Plugged in again.
        bench.keyboardSide->powerUp(bench.backend);
        // Either end is possible: an unfinished update takes the keyboard up again, a finished one
        // goes to state 3 and leaves device() null.
        vx::platform::waitUntil([&] { return core.device() != nullptr || core.shownState() == 3; }, 3000);
        if (core.updateDone()) {
            // The End answer came back before the unplug: the update was done.
            EXPECT_EQ(core.shownState(), 3);
            continue;
        }
        ASSERT_NE(core.device(), nullptr);
        // Asks the keyboard rather than the core. The flash can be complete although the core saw
        // a failure, for instance when just the End reply was lost; the keyboard then comes back
        // as up to date and there is nothing to confirm.
        const bool flashed = bench.keyboardSide->applicationVersion() == vx::fwdata::kKeyboardImageVersion;
        EXPECT_EQ(core.shownState(), flashed ? 2 : 1);
        if (flashed) continue;
        core.confirm();
        EXPECT_TRUE(core.updateDone());
        vx::platform::waitUntil([&] { return core.shownState() == 3; }, 3000);
        EXPECT_EQ(bench.keyboardSide->applicationVersion(), vx::fwdata::kKeyboardImageVersion);
    }
}

}  // namespace
