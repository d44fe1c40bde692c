// The keyboard boot-loader protocol: 64-byte requests of report id 5 with a
// checksum byte, each answered by a reply of the same layout; the entry
// handshake over feature reports; Init with the filler calibration; erase,
// write, verify and restart of the application region.
//
// Two programs speak it and differ in a few places (BootFlavor):
// - Configurator: a read carries the expected bytes; End is sent without
//   waiting and the restart is confirmed by the keyboard re-enumerating;
//   write progress in steps of 1024 bytes.
// - KeyFlash: replies are taken only while one is awaited; End waits for
//   its reply; erase advances the progress per block, write per chunk.
//
// Every exchange runs on the UI thread: the request is written, then the
// event loop runs until the reply has been handled, the device is gone or
// 3000 ms passed.
#pragma once

#include "firmware/boot_constants.h"
#include "firmware/boot_progress.h"
#include "firmware/intel_hex.h"

#include <QMetaObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vx::hid {
class HidController;
class HidDevice;
}  // namespace vx::hid

namespace vx::firmware {

enum class BootFlavor { Configurator, KeyFlash };

using BootReport = std::array<uint8_t, kBootReportLength>;

// The 8-bit sum of bytes 0..62 of a request or reply.
uint8_t bootChecksum(const uint8_t* report);

// A HID device is a boot-loader interface: usage page 0x01FF, usage 1,
// 64-byte input and output reports, report id 5 among its input and output
// value capabilities.
bool isBootLoaderInterface(const vx::hid::HidDevice& dev);

class BootLoader {
public:
    // With `routeReplies` the loader listens to the controller's input
    // reports itself; otherwise the owner passes them to HandleReply.
    BootLoader(vx::hid::HidController& controller, BootFlavor flavor, bool routeReplies = true);
    ~BootLoader();
    BootLoader(const BootLoader&) = delete;
    BootLoader& operator=(const BootLoader&) = delete;

    BootFlavor flavor() const { return flavor_; }

    // The checked-out boot-loader device. Acquire checks out the first
    // unclaimed device that is a boot-loader interface and passes `match`
    // (releasing the one held before); Release checks it back in.
    vx::hid::HidDevice* device() const { return device_; }
    vx::hid::HidDevice* acquire(const std::function<bool(vx::hid::HidDevice&)>& match);
    void release();
    // Device-change hook: releases the held device when it was unplugged.
    // Returns true when it did.
    bool onDeviceChange();

    // What the loops ask while they run.
    void setTerminating(std::function<bool()> fn) { terminating_ = std::move(fn); }
    void setProgress(BootProgress* progress) { progress_ = progress; }
    // Configurator restart: where the keyboard is now (its PnP bus number),
    // none while it is absent. By default: a plugged-in device with the
    // boot-loader device's vendor and product id that is not a boot-loader
    // interface.
    void setKeyboardBus(std::function<std::optional<uint32_t>()> fn) { keyboardBus_ = std::move(fn); }
    // Time limits of the configurator's restart waits (30 s each).
    void setRestartWaitMs(int ms) { restartWaitMs_ = ms; }

    // One exchange: fills in report id, restart parameter and checksum,
    // writes the request and the fillers and waits for the reply. Returns
    // the reply's status, or -1 (time-out, failed write, rejected or
    // unrelated reply, device gone).
    int bootSend(BootReport& request);
    // Builds and sends a request.
    int send(uint8_t command, uint16_t address, const uint8_t* data, size_t length);

    // Handshake (when asked), Init, filler calibration. 0 on success, 2 when
    // a handshake word was refused, else the failing Init result.
    int bootInit(bool doHandshake);
    bool bootErase(const BootRegion& region);
    bool bootWrite(const BootRegion& region, const ImageBytes& image);
    bool bootVerify(const BootRegion& region, const ImageBytes& image);
    bool bootRestart();

    // The reply handler: `data` is the report after its report id (63 bytes
    // for a reply), `size` its length.
    void handleReply(vx::hid::HidDevice* device, uint8_t reportId, const uint8_t* data, size_t size);

    // Clears the last reply and the awaited mark.
    void resetReplyState();

    int fillerCount() const { return fillerCount_; }
    // Sets the filler count until the next BootInit calibrates it again.
    void setFillerCount(int n) { fillerCount_ = n < 0 ? 0 : (n > kMaxFillers ? kMaxFillers : n); }
    // The last BootInit ended because a handshake word was refused.
    bool handshakeRefused() const { return handshakeRefused_; }
    // How the last reply was judged: 0 none arrived, 1 valid, -1 rejected.
    int replyValidity() const { return replyValidity_; }
    const ImageBytes& writeEcho() const { return *writeEcho_; }
    const ImageBytes& readBack() const { return *readBack_; }

private:
    bool terminating() const { return terminating_ && terminating_(); }
    bool deviceGone() const;
    bool handshake();
    void calibrate();

    vx::hid::HidController& controller_;
    BootFlavor flavor_;
    QMetaObject::Connection connection_;
    vx::hid::HidDevice* device_ = nullptr;
    std::function<bool()> terminating_;
    std::function<std::optional<uint32_t>()> keyboardBus_;
    BootProgress* progress_ = nullptr;
    int restartWaitMs_ = 30000;

    // Last reply.
    int replyCommand_ = 0;
    int replyStatus_ = 0;
    int replyAddress_ = 0;
    int replyValidity_ = 0;   // 0 not judged, 1 valid, -1 invalid
    int expectedAddress_ = 0;
    int expectedLength_ = 0;
    bool awaited_ = false;
    bool calibrating_ = false;
    int fillerCount_ = 0;
    bool handshakeRefused_ = false;

    std::unique_ptr<ImageBytes> writeEcho_;
    std::unique_ptr<ImageBytes> readBack_;
};

}  // namespace vx::firmware
