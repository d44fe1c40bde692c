// keyflash without its window: finds a supported keyboard's boot-loader
// interface, compares its firmware version with the carried image, and on
// Confirm downloads the image and restarts the keyboard. The window (or a
// test) implements KeyFlashView.
#pragma once

#include "firmware/boot_loader.h"
#include "firmware/intel_hex.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace vx::hid {
class HidController;
class HidDevice;
}  // namespace vx::hid

namespace vx::keyflash {

enum class ResultColour { Black, Grey, Blue, Green, Red };

// What one state shows.
struct StateTexts {
    QString heading;        // LabelMsg
    QString details;        // LabelMsgVer; empty hides it
    QString warning;        // LabelMsgWarning; empty hides it and "Warning:"
    bool confirmCancel = false;   // Confirm and Cancel, else OK
};

class KeyFlashView {
public:
    virtual ~KeyFlashView() = default;
    virtual void showState(const StateTexts& texts) = 0;
    virtual void showResult(const QString& text, ResultColour colour, bool repaintNow) = 0;
    virtual void setProgressRange(int min, int max) = 0;
    virtual void setProgress(int value) = 0;
    virtual void setConfirmCancelEnabled(bool enabled) = 0;
    virtual void focusConfirm() = 0;
    // A plain system message box.
    virtual void showMessage(const QString& text) = 0;
};

class KeyFlashCore : public QObject {
    Q_OBJECT
public:
    // `carried`: the carried raw image (61,440 bytes expected);
    // `serviceCode`: the six-character access code, empty for none.
    KeyFlashCore(vx::hid::HidController& controller, KeyFlashView& view,
                 std::vector<uint8_t> carried, QString serviceCode, QObject* parent = nullptr);
    ~KeyFlashCore() override;

    // Start-up: state 0 (shown before the window appears), then, once the
    // window is up, the first scan.
    void showInitialState();
    void start();
    void onDeviceChange();
    void confirm();
    // Characters typed anywhere in the window.
    void keyTyped(const QString& text);
    // Closing is refused while an update runs.
    bool canClose() const { return !busy_; }
    // Erasing or writing the flash now.
    bool writing() const { return writing_; }
    // The work image belongs to the keyboard found: its information block
    // names that keyboard's boot loader and the image's version, and the
    // image sum holds.
    bool imageBelongsToKeyboard() const;

    // The service access code from the program's settings (organisation
    // "Veltrax", application "keyflash", key "ServiceCode"); empty when none
    // is set or it is not six characters long.
    static QString serviceCodeSetting();

    // The texts of a state (0..4) with the versions shown.
    static StateTexts textsOf(int state, uint16_t keyboardVersion, uint16_t imageVersion);

    int shownState() const { return state_; }
    bool serviceMode() const { return serviceMode_; }
    bool updateDone() const { return updateDone_; }
    bool busy() const { return busy_; }
    uint16_t keyboardVersion() const { return keyboardVersion_; }
    uint16_t imageVersion() const { return imageVersion_; }
    vx::hid::HidDevice* device() const { return loader_.device(); }
    vx::firmware::BootLoader& loader() { return loader_; }
    void setDeviceSettleMs(int ms) { settleMs_ = ms; }

    // Loads the carried image into the work image; false when its length
    // is wrong. Sets imageVersion (0xFFFF without a version entry).
    bool loadCarriedImage();

private:
    void showState(int state);
    void showResult(const QString& text, ResultColour colour, bool repaintNow = true);
    bool matchKeyboard(vx::hid::HidDevice& dev);

    class Progress;
    vx::hid::HidController& controller_;
    KeyFlashView& view_;
    std::vector<uint8_t> carried_;
    QString serviceCode_;
    QString typed_;
    vx::firmware::BootLoader loader_;
    std::unique_ptr<Progress> progress_;
    std::unique_ptr<vx::firmware::ImageBytes> image_;
    uint16_t imageVersion_ = 0xFFFF;
    uint16_t keyboardVersion_ = 0;
    int state_ = -1;
    bool serviceMode_ = false;
    bool updateDone_ = false;
    bool busy_ = false;
    bool writing_ = false;
    bool started_ = false;
    std::string loaderName_;   // boot-loader name of the keyboard found
    int settleMs_ = 100;
};

}  // namespace vx::keyflash
