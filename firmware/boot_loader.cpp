/*
 * Runs the boot-loader protocol over one checked-out HID device. Requests go through bootSend,
 * which writes the report and runs the event loop until handleReply, called from inside that wait,
 * has stored the answer in the reply members. The write and verify loops then compare the image
 * with writeEcho_ or readBack_, which handleReply fills by flash address. A caller acquires a
 * device, then calls bootInit, erase, write, verify and restart in that order. A device-change
 * handler may clear device_ during a wait, so code after a wait must look at it afresh.
 */
#include "firmware/boot_loader.h"

#include "devices/hid_util.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/wait.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace vx::firmware {

using vx::hid::HidDevice;
using vx::platform::monotonicMicros;
using vx::platform::pumpMessages;
using vx::platform::waitUntil;

// The sum wraps at 8 bits and leaves out byte 63, its own place in the report. An Init request
// with no address or data gives 0x05 + 0x80 = 0x85.
uint8_t bootChecksum(const uint8_t* report) {
    uint8_t sum = 0;
    for (int i = 0; i < 63; ++i) sum = uint8_t(sum + report[i]);
    return sum;
}

bool isBootLoaderInterface(const HidDevice& dev) {
    const auto& caps = dev.caps();
    return caps.usagePage == kBootUsagePage && caps.usage == kBootUsage &&
           caps.inputReportLength == kBootReportLength &&
           caps.outputReportLength == kBootReportLength &&
           vx::devices::hasInputReportId(&dev, kBootReportId) &&
           vx::devices::hasOutputReportId(&dev, kBootReportId);
}

BootLoader::BootLoader(vx::hid::HidController& controller, BootFlavor flavor, bool routeReplies)
    : controller_(controller), flavor_(flavor),
      writeEcho_(std::make_unique<ImageBytes>()), readBack_(std::make_unique<ImageBytes>()) {
    writeEcho_->fill(0xFF);
    readBack_->fill(0xFF);
    if (routeReplies) {
        connection_ = QObject::connect(
            &controller, &vx::hid::HidController::deviceData,
            [this](HidDevice* dev, quint8 id, const QByteArray& data) {
                // The first byte of the signal's data is the report id, which handleReply does not
                // expect. Without this test an empty array would turn size - 1 into a huge size_t.
                if (data.isEmpty()) return;
                handleReply(dev, id, reinterpret_cast<const uint8_t*>(data.constData()) + 1,
                            size_t(data.size() - 1));
            });
    }
}

BootLoader::~BootLoader() {
    // The lambda captures this, so it is cut off before the members go away.
    QObject::disconnect(connection_);
    release();
}

HidDevice* BootLoader::acquire(const std::function<bool(HidDevice&)>& match) {
    // Checking the old device in first makes it a candidate again for the search below.
    release();
    device_ = controller_.checkOutByCallback([&match](HidDevice& d) {
        return isBootLoaderInterface(d) && (!match || match(d));
    });
    return device_;
}

// Clearing device_ makes a second call do nothing, so acquire, onDeviceChange and the destructor
// can call this without asking first.
void BootLoader::release() {
    if (device_) controller_.checkIn(device_);
    device_ = nullptr;
}

bool BootLoader::onDeviceChange() {
    if (device_ && !device_->pluggedIn()) {
        release();
        return true;
    }
    return false;
}

bool BootLoader::deviceGone() const {
    return !vx::devices::isHidUsable(device_);
}

void BootLoader::resetReplyState() {
    replyCommand_ = 0;
    replyStatus_ = 0;
    replyAddress_ = 0;
    replyValidity_ = 0;
    awaited_ = false;
}

int BootLoader::bootSend(BootReport& request) {
    if (deviceGone()) return -1;

    // Forget the previous reply before writing, or it would end the wait below at once. No command
    // has the value 0. handleReply judges the answer against the expected address and length, so
    // they too must be in place before the request goes out.
    replyCommand_ = 0;
    replyValidity_ = 0;
    expectedAddress_ = request[3] | request[4] << 8;
    expectedLength_ = request[5];
    if (request[1] == kCmdEnd) request[2] = kRestartParameter;
    request[0] = kBootReportId;
    // The checksum comes last because it covers the report id and the restart parameter set just
    // above.
    request[63] = bootChecksum(request.data());
    awaited_ = true;

    size_t written = 0;
    if (!device_->writeOutput(request.data(), request.size(), &written) || written < request.size()) {
        // A request that did not go out cannot be answered: fail now rather
        // than at the end of the time-out.
        awaited_ = false;
        return -1;
    }
    // Here 0 means just that the write succeeded; no status was received.
    if (flavor_ == BootFlavor::Configurator && request[1] == kCmdEnd) {
        awaited_ = false;
        return 0;
    }
    if (fillerCount_ > 0) {
        // A copy of the request with the command replaced; its checksum is
        // left as it was, so the boot loader drops it.
        BootReport filler = request;
        filler[1] = kCmdFiller;
        for (int i = 0; i < fillerCount_; ++i) device_->writeOutput(filler.data(), filler.size());
    }

    const int command = request[1];
    // A judged reply ends the wait even if it was rejected or belongs to another command. The
    // wait's own result is not needed: after a time-out replyValidity_ is still 0 and the function
    // returns -1, which no status byte (0..255) can equal.
    waitUntil([&] {
        return terminating() || replyCommand_ == command || replyValidity_ != 0 || deviceGone();
    }, kReplyTimeoutMs);

    awaited_ = false;
    if (replyValidity_ < 0) return -1;
    if (replyValidity_ > 0 && replyCommand_ == command) return replyStatus_;
    return -1;
}

int BootLoader::send(uint8_t command, uint16_t address, const uint8_t* data, size_t length) {
    BootReport r{};
    // Six header bytes and 57 data bytes fill bytes 0..62, leaving byte 63 for the checksum.
    // Longer data is cut here, so callers split it into chunks themselves.
    length = std::min<size_t>(length, kMaxChunk);
    r[1] = command;
    r[3] = uint8_t(address & 0xFF);
    r[4] = uint8_t(address >> 8);
    r[5] = uint8_t(length);
    if (data && length) std::memcpy(r.data() + 6, data, length);
    return bootSend(r);
}

void BootLoader::handleReply(HidDevice* device, uint8_t reportId, const uint8_t* data, size_t size) {
    if (terminating() || reportId != kBootReportId || size != 63 || !device || device != device_)
        return;
    if (flavor_ == BootFlavor::KeyFlash && !awaited_) return;

    // data[i] is reply byte i + 1.
    replyCommand_ = data[0];
    replyStatus_ = data[1];
    replyAddress_ = data[2] | data[3] << 8;
    const int length = data[4];
    const uint8_t* payload = data + 5;
    // The length byte can say up to 255, but the payload ends after 57 bytes. The copy happens
    // before the reply is judged, so the buffers mean something only once send has returned a
    // status. Calibration reads leave readBack_ untouched.
    if (length <= kMaxChunk && replyAddress_ + length <= int(kImageSize)) {
        if (replyCommand_ == kCmdWrite)
            std::memcpy(writeEcho_->data() + replyAddress_, payload, size_t(length));
        else if (replyCommand_ == kCmdRead && !calibrating_)
            std::memcpy(readBack_->data() + replyAddress_, payload, size_t(length));
    }

    // The sum starts with the report id because data begins after it; data[62] is byte 63 of the
    // report. A reply must also repeat the address and length of the request.
    uint8_t sum = kBootReportId;
    for (int i = 0; i < 62; ++i) sum = uint8_t(sum + data[i]);
    replyValidity_ = -1;
    if (sum == data[62] && replyAddress_ == expectedAddress_ && length == expectedLength_)
        replyValidity_ = 1;
}

bool BootLoader::handshake() {
    uint8_t report[kHandshakeReportLength];
    report[0] = kBootReportId;
    std::copy(kHandshakeOpening.begin(), kHandshakeOpening.end(), report + 1);
    // A boot loader that refuses the opening report does not use the
    // handshake: the words are skipped and Init is tried anyway.
    if (!device_->setFeature(report, sizeof report)) return true;
    // The words go out in table order and the first refusal ends the handshake.
    for (const auto& word : kHandshakeWords) {
        std::copy(word.begin(), word.end(), report + 1);
        if (!device_->setFeature(report, sizeof report)) return false;
    }
    return true;
}

// A result of 2 can come from a refused word, before Init was sent, or from the Init reply itself;
// handshakeRefused_ tells them apart.
int BootLoader::bootInit(bool doHandshake) {
    handshakeRefused_ = false;
    if (doHandshake && !deviceGone() && !handshake()) {
        // A keyboard pulled out refuses the word too; that is no refusal.
        pumpMessages();
        if (deviceGone()) return -1;
        handshakeRefused_ = true;
        return kStatusInitFailed;
    }

    // A filler count left from an earlier calibration must not apply to Init.
    fillerCount_ = 0;
    calibrating_ = true;
    int r = send(kCmdInit, 0, nullptr, 0);
    if (r != 0) {
        calibrating_ = false;
        return r;
    }
    calibrate();
    calibrating_ = false;
    return 0;
}

void BootLoader::calibrate() {
    // Ten 1-byte reads at the region start per candidate filler count; the
    // fastest complete run wins (the first on a tie, 0 when none completed).
    // The read carries no expected data, so a status of 3 (flash differs)
    // still counts as a completed exchange.
    int best = 0;
    int64_t bestTime = -1;
    for (int candidate = 0; candidate <= kMaxFillers; ++candidate) {
        fillerCount_ = candidate;
        int64_t start = monotonicMicros();
        int ok = 0;
        // One failed read drops the candidate, since ok then stays below 10.
        for (; ok < 10; ++ok) {
            uint8_t zero = 0;
            int r = send(kCmdRead, kKeyboardRegion.start, &zero, 1);
            if (r != kStatusOk && r != kStatusVerifyError) break;
        }
        if (ok == 10) {
            int64_t elapsed = monotonicMicros() - start;
            // The strict comparison keeps the earlier candidate on a tie: times of 40, 30, 30 and
            // 35 ms select 1 filler.
            if (bestTime < 0 || elapsed < bestTime) {
                bestTime = elapsed;
                best = candidate;
            }
        }
        if (deviceGone() || terminating()) break;
    }
    fillerCount_ = best;
}

// For the keyboard region this sends seven requests, 0x8000, 0x9000 and so on up to 0xE000. The
// first failure stops the loop and leaves the later blocks as they were.
bool BootLoader::bootErase(const BootRegion& region) {
    for (uint32_t offset = 0; offset < region.length; offset += region.block) {
        if (flavor_ == BootFlavor::KeyFlash && terminating()) return false;
        if (send(kCmdErase, uint16_t(region.start + offset), nullptr, 0) != 0) return false;
        if (flavor_ == BootFlavor::KeyFlash && progress_) progress_->advance(region.block);
    }
    return true;
}

// The 28,672 bytes of the keyboard region take 503 full chunks of 57 and a last one of 1 byte at
// 0xEFFF.
bool BootLoader::bootWrite(const BootRegion& region, const ImageBytes& image) {
    if (progress_) progress_->setRange(0, region.length, 0);
    uint32_t done = 0;
    while (done < region.length) {
        uint32_t chunk = std::min<uint32_t>(region.length - done, kMaxChunk);
        uint32_t address = region.start + done;
        if (address + chunk > kImageSize) return false;
        int r = send(kCmdWrite, uint16_t(address), image.data() + address, chunk);
        // Status 0 alone is not enough; the echoed bytes must equal the ones sent.
        if (r != 0 || std::memcmp(writeEcho_->data() + address, image.data() + address, chunk) != 0)
            return false;
        uint32_t before = done;
        done += chunk;
        if (progress_) {
            // The position moves when a chunk crosses a 1024-byte boundary, so it is seldom a
            // multiple: 969 to 1026 reports 1026.
            if (flavor_ == BootFlavor::KeyFlash) progress_->advance(int(chunk));
            else if (done / 1024 != before / 1024) progress_->setPosition(int(done));
        }
    }
    if (progress_ && flavor_ == BootFlavor::Configurator) progress_->finish();
    return true;
}

// A difference, found by the boot loader or by the local comparison, makes the result false but
// the reading goes on to the end. A failed exchange or another status ends it at once.
bool BootLoader::bootVerify(const BootRegion& region, const ImageBytes& image) {
    if (progress_) progress_->setRange(0, region.length, 0);
    bool ok = true;
    uint32_t done = 0;
    while (done < region.length) {
        uint32_t chunk = std::min<uint32_t>(region.length - done, kMaxChunk);
        uint32_t address = region.start + done;
        if (address + chunk > kImageSize) return false;
        int r = send(kCmdRead, uint16_t(address), image.data() + address, chunk);
        if (r != 0 && r != kStatusVerifyError) return false;
        if (r != 0 || std::memcmp(readBack_->data() + address, image.data() + address, chunk) != 0)
            ok = false;
        uint32_t before = done;
        done += chunk;
        if (progress_) {
            if (flavor_ == BootFlavor::KeyFlash) progress_->advance(int(chunk));
            else if (done / 1024 != before / 1024) progress_->setPosition(int(done));
        }
    }
    if (progress_ && flavor_ == BootFlavor::Configurator) progress_->finish();
    return ok;
}

bool BootLoader::bootRestart() {
    auto pause10 = [this] { waitUntil([this] { return terminating(); }, 10); };
    if (flavor_ == BootFlavor::KeyFlash) {
        pause10();
        // Any status counts as success here; -1 alone is a failure.
        return send(kCmdEnd, 0, nullptr, 0) >= 0;
    }

    bool sent = false;
    for (int attempt = 0; attempt < 5 && !sent; ++attempt) {
        pumpMessages();
        pause10();
        if (send(kCmdEnd, 0, nullptr, 0) == 0) sent = true;
        else if (terminating() || deviceGone()) break;
    }
    if (!device_) return false;
    // End never went out and the boot loader is still there: it will not
    // restart, so there is nothing to wait for.
    if (!sent && device_->pluggedIn()) return false;

    // Keep the bus number and ids now, because device_ may be null once the waits run.
    const uint32_t bus = device_->info().busNumber;
    const uint16_t vid = device_->vendorId(), pid = device_->productId();
    auto keyboardBus = keyboardBus_;
    if (!keyboardBus) {
        keyboardBus = [this, vid, pid]() -> std::optional<uint32_t> {
            for (HidDevice* d : controller_.devices())
                if (d->vendorId() == vid && d->productId() == pid && d->pluggedIn() &&
                    !isBootLoaderInterface(*d))
                    return d->info().busNumber;
            return std::nullopt;
        };
    }
    // The held device may be released by a device-change handler during
    // the waits, so it is looked at only through device_.
    bool left = waitUntil([&] {
        if (terminating()) return true;
        if (device_ && device_->pluggedIn()) return false;
        auto now = keyboardBus();
        return !now || *now != bus;
    }, restartWaitMs_);
    if (!left || terminating()) return false;
    bool back = waitUntil([&] {
        if (terminating()) return true;
        auto now = keyboardBus();
        return now && *now != bus;
    }, restartWaitMs_);
    return back && !terminating();
}

}  // namespace vx::firmware
