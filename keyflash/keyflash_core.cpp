/*
 * Takes a keyboard through a firmware update as a small state machine, driven by device changes,
 * Confirm and typed characters. onDeviceChange finds a supported keyboard, lets it settle, loads
 * the carried image and picks state 1 or 2 by comparing versions; confirm then checks the image,
 * erases, writes, verifies and restarts. Its success is kept in updateDone_, which onDeviceChange
 * reads when the keyboard disconnects. Changes can arrive in the middle of an update, so busy_
 * holds back the search for a keyboard until confirm is through. Service mode offers an update at
 * equal versions and allows another one afterwards.
 */
#include "keyflash/keyflash_core.h"

#include "firmware/firmware_update.h"
#include "firmware/image_layout.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/signal_hold.h"
#include "platform/wait.h"
#include "program/text_format.h"
#include "shell/lang/languages.h"

#include <QSettings>

#include <cstring>

namespace vx::keyflash {

using namespace vx::firmware;
using vx::hid::HidDevice;

class KeyFlashCore::Progress : public BootProgress {
public:
    explicit Progress(KeyFlashView& view) : view_(view) {}
    void setRange(int min, int max, int value) override {
        max_ = max;
        view_.setProgressRange(min, max);
        setPosition(value);
    }
    void setPosition(int value) override {
        value_ = value;
        view_.setProgress(value_);
    }
    // Steps that overshoot stop at the end: at 95 of 100, a step of 10 gives 100, not 105.
    void advance(int step) override { setPosition(std::min(value_ + step, max_)); }
    void finish() override { setPosition(max_); }

private:
    KeyFlashView& view_;
    int value_ = 0;
    int max_ = 0;
};

// A service code that is not six characters long is dropped: keyTyped compares the last six
// characters, so no other length could match, and an empty code turns the feature off.
KeyFlashCore::KeyFlashCore(vx::hid::HidController& controller, KeyFlashView& view,
                           std::vector<uint8_t> carried, QString serviceCode, QObject* parent)
    : QObject(parent), controller_(controller), view_(view), carried_(std::move(carried)),
      serviceCode_(serviceCode.size() == 6 ? serviceCode : QString()),
      loader_(controller, BootFlavor::KeyFlash, true),
      progress_(std::make_unique<Progress>(view)), image_(std::make_unique<ImageBytes>()) {
    image_->fill(0xFF);
    loader_.setProgress(progress_.get());
    connect(&controller_, &vx::hid::HidController::deviceChange, this, &KeyFlashCore::onDeviceChange);
}

// Defined here, where Progress is a complete type, which the unique_ptr needs to delete it.
KeyFlashCore::~KeyFlashCore() = default;

QString KeyFlashCore::serviceCodeSetting() {
    QSettings settings(QStringLiteral("Veltrax"), QStringLiteral("keyflash"));
    QString code = settings.value(QStringLiteral("ServiceCode")).toString();
    return code.size() == 6 ? code : QString();
}

StateTexts KeyFlashCore::textsOf(int state, uint16_t keyboardVersion, uint16_t imageVersion) {
    using vx::program::versionDigits;
    StateTexts t;
    switch (state) {
    case 0:
        t.heading = QStringLiteral("Please connect the correct keyboard device! ");
        break;
    case 1:
        t.heading = QStringLiteral("Keyboard firmware version: ");
        t.details = QStringLiteral("The current version is %1 \nThe updated version is %2 ")
                        .arg(versionDigits(keyboardVersion), versionDigits(imageVersion));
        t.warning = QStringLiteral("During keyboard firmware update process, \ndo not power off or pull out "
                                   "the keyboard, \nto avoid causing errors. ");
        t.confirmCancel = true;
        break;
    case 2:
        t.heading = QStringLiteral("Keyboard firmware is the latest version, \nversion is %1 ")
                        .arg(versionDigits(keyboardVersion));
        break;
    case 3:
        t.heading = QStringLiteral("Keyboard firmware update is complete. ");
        t.warning = QStringLiteral("Wait for the device to reconnect. \nIf there is no reconnection after a "
                                   "few seconds, \nplease remove the device manually and then connect. ");
        break;
    default:
        t.heading = QStringLiteral("Keyboard firmware update failed! ");
        break;
    }
    return t;
}

void KeyFlashCore::showState(int state) {
    state_ = state;
    // In service mode an up-to-date keyboard gets the texts and buttons of state 1, so the same
    // version can be written again. state_ itself stays 2.
    int shown = serviceMode_ && state == 2 ? 1 : state;
    view_.showState(textsOf(shown, keyboardVersion_, imageVersion_));
}

void KeyFlashCore::showResult(const QString& text, ResultColour colour, bool repaintNow) {
    view_.showResult(text, colour, repaintNow);
}

void KeyFlashCore::showInitialState() { showState(0); }

void KeyFlashCore::start() {
    if (state_ < 0) showState(0);
    // Set first, because onDeviceChange returns at once without it; changes signalled before this
    // point are ignored, and the scan that follows makes up for them.
    started_ = true;
    onDeviceChange();
}

// Resets the work image and version first, so a failed load leaves nothing of an earlier one. The
// carried bytes count from address 0, so the region has the same offset in both buffers; what lies
// below its start stays 0xFF.
bool KeyFlashCore::loadCarriedImage() {
    imageVersion_ = 0xFFFF;
    image_->fill(0xFF);
    const size_t start = kKeyboardRegion.start, length = kKeyboardRegion.length;
    if (carried_.empty() || carried_.size() != start + length) return false;
    std::memcpy(image_->data() + start, carried_.data() + start, length);
    imageVersion_ = vx::firmware::imageVersion(*image_);
    return true;
}

// The ids pick the row, then the name string read from the device must equal the row's name. A
// failed read or another name ends the search without trying later rows. On success loaderName_ is
// set too, and imageBelongsToKeyboard depends on it.
bool KeyFlashCore::matchKeyboard(HidDevice& dev) {
    for (const auto& row : kSupportedKeyboards) {
        if (dev.vendorId() != row.vendorId || dev.productId() != row.productId) continue;
        std::u16string name;
        if (!dev.indexedString(kBootNameStringIndex, name)) return false;
        std::u16string expected(row.name, row.name + std::strlen(row.name));
        if (name != expected) return false;
        loaderName_ = row.name;
        return true;
    }
    return false;
}

bool KeyFlashCore::imageBelongsToKeyboard() const {
    return !loaderName_.empty() && keyboardImageMatches(*image_, loaderName_, imageVersion_);
}

void KeyFlashCore::onDeviceChange() {
    if (!started_) return;
    HidDevice* held = loader_.device();
    if (held && !held->pluggedIn()) {
        loader_.release();
        view_.setConfirmCancelEnabled(false);
        // After a finished update the disconnect is the expected restart, not a loss. Outside
        // service mode the work ends here with state 3.
        if (updateDone_) {
            showState(3);
            if (!serviceMode_) return;
        }
        showResult(QStringLiteral("No Device."), ResultColour::Grey);
    }
    if (loader_.device() || (updateDone_ && !serviceMode_)) return;
    if (busy_) return;   // a download holds the device it started with

    // All rows carry the same image (the chip id "Fennic"), so a match only
    // decides whether there is a keyboard at all.
    HidDevice* dev = loader_.acquire([this](HidDevice& d) { return matchKeyboard(d); });
    if (!dev) {
        // In service mode the last texts stay up, such as those of state 3 while the keyboard is
        // still coming back.
        if (!serviceMode_) showState(0);
        return;
    }
    // The condition never holds, so this waits the full settleMs_.
    vx::platform::waitUntil([] { return false; }, settleMs_);
    if (loader_.device() != dev) return;   // went away while settling; handled by its change
    keyboardVersion_ = dev->versionNumber();
    loadCarriedImage();
    // Equal versions count as up to date: keyboard 0x0105 with image 0x0105 gives state 2, with
    // image 0x0106 state 1.
    showState(keyboardVersion_ < imageVersion_ ? 1 : 2);
    // Can still be true here only in service mode, where a second update may follow; left set,
    // unplugging this keyboard would be taken for a finished update.
    updateDone_ = false;
    loader_.resetReplyState();
    showResult(QStringLiteral("Ready."), ResultColour::Black);
    view_.setConfirmCancelEnabled(true);
    view_.focusConfirm();
}

void KeyFlashCore::confirm() {
    if (busy_ || !loader_.device()) return;
    busy_ = true;
    view_.setConfirmCancelEnabled(false);

    bool downloaded = false, restarted = false;
    if (loadCarriedImage() && !imageBelongsToKeyboard()) {
        // The image's information block must name this keyboard's boot
        // loader, and its sum must hold: checked before anything is erased.
        showResult(QStringLiteral("Download Fail!"), ResultColour::Red);
        view_.showMessage(vx::lang::text(kRowNotKeyboardFirmware));
    } else if (imageBelongsToKeyboard()) {
        showResult(QStringLiteral("Download..."), ResultColour::Blue);
        int r = loader_.bootInit(true);
        if (r == 0) {
            // Nothing ends the program while the flash is half written.
            vx::platform::SignalHold hold;
            // writing_ covers only the erase and the write, while busy_ spans the whole call. A
            // failed erase skips the write.
            writing_ = true;
            downloaded = loader_.bootErase(kKeyboardRegion) && loader_.bootWrite(kKeyboardRegion, *image_);
            writing_ = false;
            if (vx::platform::SignalHold::pendingSignal() != 0)
                showResult(vx::lang::text(kRowEndPutOff), ResultColour::Red);
        } else if (loader_.handshakeRefused()) {
            view_.showMessage(QStringLiteral("H/W not support!"));
        }
        // The boot loader compares what it holds with the image, byte for
        // byte; a keyboard that does not verify is not restarted.
        if (downloaded && !loader_.bootVerify(kKeyboardRegion, *image_)) {
            // Cleared so that the attempt counts as failed and ends in state 4.
            downloaded = false;
            showResult(vx::lang::text(kRowKeyboardVerifyFailed), ResultColour::Red);
        } else if (downloaded) {
            showResult(QStringLiteral("Download Success."), ResultColour::Green);
            showResult(QStringLiteral("Restart Device..."), ResultColour::Blue);
            restarted = loader_.bootRestart();
            if (restarted) showResult(QStringLiteral("F/W Update...Success."), ResultColour::Green);
            else showResult(QStringLiteral("F/W Update...Fail!"), ResultColour::Red);
        } else {
            showResult(QStringLiteral("Download Fail!"), ResultColour::Red);
        }
    }
    if (!restarted) {
        view_.setConfirmCancelEnabled(true);
        view_.focusConfirm();
    }
    // Must be cleared before onDeviceChange is called below, which would otherwise stop short of
    // looking for a keyboard.
    busy_ = false;
    if (downloaded && restarted) updateDone_ = true;
    else showState(4);

    // Device changes that came while the update ran.
    HidDevice* held = loader_.device();
    if (held && !held->pluggedIn()) {
        onDeviceChange();
    } else if (!held && updateDone_) {
        // The loader has already let go of the keyboard, so no later unplug can lead
        // onDeviceChange to state 3; it is shown here instead.
        showState(3);
        if (serviceMode_) onDeviceChange();
    }
}

// Keeps the last six characters, so wrong keys before the code do not matter: with code "abcdef",
// typing "xabcdef" makes seven characters, cut to "abcdef". Nothing here turns service mode off
// again.
void KeyFlashCore::keyTyped(const QString& text) {
    if (serviceCode_.isEmpty() || text.isEmpty()) return;
    typed_ += text;
    if (typed_.size() > 6) typed_ = typed_.right(6);
    if (!serviceMode_ && typed_ == serviceCode_) {
        serviceMode_ = true;
        // Redrawn because state 2 looks different in service mode; before any state was shown,
        // state 0 stands in for -1.
        showState(state_ < 0 ? 0 : state_);
        // A keyboard that is present but was not taken (after an update)
        // is looked for again.
        onDeviceChange();
    }
}

}  // namespace vx::keyflash
