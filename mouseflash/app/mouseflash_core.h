// mouseflash without its window: follows the mouse in its three guises
// (bridge = pointer interface, mouse = vendor command interface, boot
// device), and when a mouse with old firmware shows up, updates it 2000 ms
// later by itself: switch to boot, erase, burn, verify, compare checksums,
// restart, with a coloured log. The window (or a test) implements
// MouseFlashView.
#pragma once

#include "firmware/intel_hex.h"
#include "mouseflash/boot_device.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace vx::hid {
class HidController;
class HidDevice;
}  // namespace vx::hid

namespace vx::mouseflash {

enum class LogColour { Black, Green, Red, Blue, Navy, Purple };

class MouseFlashView {
public:
    virtual ~MouseFlashView() = default;
    virtual void setCaption(const QString& text) = 0;
    virtual void setStatus(const QString& text, LogColour colour) = 0;
    virtual void clearLog() = 0;
    virtual void appendLog(const QString& line, LogColour colour) = 0;
    virtual void setHexChecksumText(const QString& text) = 0;
    virtual void setDeviceChecksumText(const QString& text) = 0;
    virtual void setProgressRange(int min, int max) = 0;
    virtual void setProgress(int value) = 0;
    // Image1 (a bridge device is present) or Image2.
    virtual void showBridgePicture(bool bridge) = 0;
    virtual void setUpdateEnabled(bool enabled) = 0;
    virtual void setFileName(const QString& name) = 0;
    // The "File Error" message box.
    virtual void showFileError(const QString& text) = 0;
    // The open dialog ("Hex file|*.hex"); empty when cancelled.
    virtual QString askHexFile() = 0;
};

// Texts of the program.
namespace text {
inline const QString kCaptionPrefix = QStringLiteral("Aurel_FW_Update AP V1.0-> ");
inline const QString kNotConnected = QStringLiteral("Device don't Connect");
inline const QString kUnknown = QStringLiteral("Unknown");
inline const QString kConnectMouse = QStringLiteral("Please connect the correct mouse device");
inline const QString kAlreadyNew = QStringLiteral("Firmware already is new :)");
inline const QString kOldVersion = QStringLiteral("Found Old Version Mouse :(");
}  // namespace text

class MouseFlashCore : public QObject {
    Q_OBJECT
public:
    // `builtInHex` is the carried image (Intel HEX text).
    MouseFlashCore(vx::hid::HidController& controller, MouseFlashView& view, std::string builtInHex,
                   QObject* parent = nullptr);
    ~MouseFlashCore() override;

    // FormCreate: first texts, the built-in image. Then the first scan.
    void start();

    // Event handlers.
    void onDeviceChange();
    void onAutoUpdateTimer();
    void autoBurnButtonClick();
    void openHexFileButtonClick();

    // Limits of the two discovery waits (100 x 100 ms) and the automatic
    // start delay (2000 ms); tests make them short.
    void setDiscoveryWaitMs(int ms) { discoveryWaitMs_ = ms; }
    void setAutoUpdateDelayMs(int ms) { autoTimer_.setInterval(ms); }

    // State, for the window and tests.
    bool updating() const { return updating_; }
    // Erasing or burning now: the window must not close.
    bool writing() const { return writing_; }
    // The last update's flash read back equal to the image.
    bool verified() const { return verified_; }
    vx::hid::HidDevice* bootDevice() const { return boot_; }
    vx::hid::HidDevice* bridgeDevice() const { return bridge_; }
    vx::hid::HidDevice* mouseDevice() const { return mouse_; }
    const QString& hexChecksumText() const { return hexLabel_; }
    const QString& deviceChecksumText() const { return deviceLabel_; }
    const QString& statusText() const { return status_; }
    uint16_t imageChecksum() const { return imageSum_; }
    bool autoUpdatePending() const { return autoTimer_.isActive(); }
    int updatesRun() const { return updatesRun_; }

    static bool isBridge(const vx::hid::HidDevice& dev);
    static bool isMouse(const vx::hid::HidDevice& dev);
    static bool isUpToDate(uint16_t productId, uint16_t version);

private:
    struct Seen {
        vx::hid::HidDevice* device;
        std::string path;
        uint16_t vendorId, productId;
        uint16_t usagePage, usage, inLength, outLength;
        bool boot;
    };

    void log(const QString& line, LogColour colour);
    void setCaptionTail(const QString& tail);
    void setStatus(const QString& text, LogColour colour);
    void setHexLabel(const QString& text);
    void setDeviceLabel(const QString& text);
    void loadBuiltInImage();
    bool loadImageText(const std::string& text, QString* error);

    void enumerateDevice(vx::hid::HidDevice& dev);
    void unplugDevice(const Seen& seen);
    void freeDevice(vx::hid::HidDevice*& dev);

    bool switchToBoot();
    bool waitForBoot();
    void burnAndReboot();
    void burn();
    void reboot();

    vx::hid::HidController& controller_;
    MouseFlashView& view_;
    std::string builtInHex_;
    std::unique_ptr<vx::firmware::ImageBytes> image_;
    uint16_t imageSum_ = 0;
    MouseBootDevice bootIo_;
    vx::hid::HidDevice* boot_ = nullptr;
    vx::hid::HidDevice* bridge_ = nullptr;
    vx::hid::HidDevice* mouse_ = nullptr;
    uint16_t bridgeProductId_ = 0;
    std::vector<Seen> seen_;
    QTimer autoTimer_;
    QString hexLabel_, deviceLabel_, status_;
    bool updating_ = false;
    bool writing_ = false;
    bool verified_ = false;
    bool started_ = false;
    int discoveryWaitMs_ = 100 * 100;
    int progress_ = 0;
    int updatesRun_ = 0;
};

}  // namespace vx::mouseflash
