/*
 * Speaks the command-and-answer protocol that erases, programs and reads back the flash of a mouse
 * in boot mode. Each sequence is built from bootCommand, which sends one report and waits until
 * handleAnswer, fed by the controller's signal or by the owner, has stored the reply in answer_.
 * All commands share that one buffer, so one has to finish before the next is sent. readFlashSum
 * must run before programAreaMatches, because it fills the buffer that the latter compares.
 */
#include "mouseflash/boot_device.h"

#include "devices/hid_util.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/wait.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace vx::mouseflash {

using namespace vx::firmware;
using vx::hid::HidDevice;

bool isMouseBootDevice(const HidDevice& dev) {
    const auto& caps = dev.caps();
    return dev.vendorId() == kBootVendorId && dev.productId() == kBootProductId &&
           caps.usagePage == kBootUsagePage && caps.usage == kBootUsage &&
           caps.inputReportLength == kBootReportLength && caps.outputReportLength == kBootReportLength;
}

bool sendBootEntryRequest(HidDevice& dev) {
    std::u16string text;
    bool first = dev.indexedString(kBootEntryStrings[0], text);
    for (size_t i = 1; i < kBootEntryStrings.size(); ++i) dev.indexedString(kBootEntryStrings[i], text);
    return first;
}

MouseBootDevice::MouseBootDevice(vx::hid::HidController& controller, BootDeviceFlavor flavor,
                                 bool routeAnswers)
    : controller_(controller), flavor_(flavor), readBack_(std::make_unique<ImageBytes>()) {
    readBack_->fill(0xFF);
    if (routeAnswers) {
        connection_ = QObject::connect(
            &controller, &vx::hid::HidController::deviceData,
            [this](HidDevice* dev, quint8 id, const QByteArray& data) {
                // The first byte is the report id; dropping it turns a 37-byte report into the 36
                // bytes the Configurator flavor insists on. An empty array would make size() - 1
                // wrap to a huge size_t.
                if (data.isEmpty()) return;
                handleAnswer(dev, id, reinterpret_cast<const uint8_t*>(data.constData()) + 1,
                             size_t(data.size() - 1));
            });
    }
}

// The lambda captures this without a context object, so Qt would keep calling it after
// destruction. Disconnecting a connection that was never made does nothing.
MouseBootDevice::~MouseBootDevice() { QObject::disconnect(connection_); }

bool MouseBootDevice::deviceGone() const { return !vx::devices::isHidUsable(device_); }

void MouseBootDevice::clearAnswer() {
    answer_.fill(0);
    answered_ = false;
}

void MouseBootDevice::handleAnswer(HidDevice* device, uint8_t /*reportId*/, const uint8_t* data,
                                   size_t size) {
    if (terminating() || !device || device != device_ || !data) return;
    if (flavor_ == BootDeviceFlavor::Configurator && size != kAnswerLength) return;
    // A short report then leaves zeros in the tail, not bytes of an earlier answer.
    answer_.fill(0);
    std::memcpy(answer_.data(), data, std::min(size, kAnswerLength));
    answered_ = true;
}

bool MouseBootDevice::bootCommand(uint8_t command, uint8_t param1, uint8_t param2, uint8_t length,
                                  const uint8_t* data) {
    if (deviceGone()) return false;
    // Has to come before the write: a stale answered_ would end the wait at once, and clearing
    // later could discard the reply.
    clearAnswer();
    std::array<uint8_t, kBootReportLength> report{};
    report[1] = command;
    report[2] = param1;
    report[3] = param2;
    report[4] = length;
    // Five leading bytes plus 32 of data fill the 37-byte report exactly, so the cap keeps the
    // copy inside it.
    if (data) std::memcpy(report.data() + 5, data, std::min<size_t>(length, 32));
    size_t written = 0;
    if (!device_->writeOutput(report.data(), report.size(), &written) || written < report.size())
        return false;
    int timeoutMs = flavor_ == BootDeviceFlavor::Configurator
        ? kConfiguratorTimeoutMs : kMouseFlashTickMs * kMouseFlashTimeoutTicks;
    vx::platform::waitUntil([this] { return answered_ || terminating() || deviceGone(); }, timeoutMs);
    return answered_;
}

bool MouseBootDevice::writeRegister(uint8_t reg, uint16_t value) {
    uint8_t data[2] = {uint8_t(value & 0xFF), uint8_t(value >> 8)};
    return bootCommand(kCmdRegister, reg, kRegisterPage, 2, data);
}

bool MouseBootDevice::eraseBlock(uint16_t address) {
    bool ok = writeRegister(kRegLock, kUnlockValue);
    // The call stands to the left of && ok so that it is sent even after an earlier failure; the
    // closing lock write is therefore always attempted.
    ok = writeRegister(kRegTiming, kEraseTiming) && ok;
    // Only the high byte is shifted: 0x1234 becomes 0x5234, which writeRegister sends as 0x34,
    // then 0x52.
    ok = writeRegister(kRegAddress, uint16_t((address & 0xFF) | ((((address >> 8) + kAddressHighOffset) & 0xFF) << 8))) && ok;
    ok = bootCommand(kCmdEraseBlock, 0, 0, 0) && ok;
    ok = writeRegister(kRegLock, 0) && ok;
    return ok;
}

bool MouseBootDevice::eraseFlash(const std::function<void(int)>& step) {
    bool ok = true;
    for (uint32_t a = kMouseProgramStart; a < kMouseProgramLast; a += kMouseEraseBlock) {
        ok = eraseBlock(uint16_t(a)) && ok;
        if (deviceGone() || terminating()) return false;
        if (step) step(int(kMouseEraseBlock));
    }
    return ok;
}

bool MouseBootDevice::burnFlash(const ImageBytes& image, const std::function<void(int)>& step) {
    bool ok = writeRegister(kRegLock, kUnlockValue);
    ok = writeRegister(kRegTiming, kBurnTiming) && ok;
    for (uint32_t a = kMouseProgramStart; a < kMouseProgramLast; a += kMouseBurnStep) {
        ok = writeRegister(kRegAddress, uint16_t((a & 0xFF) | ((((a >> 8) + kAddressHighOffset) & 0xFF) << 8))) && ok;
        ok = bootCommand(kCmdRegister, kRegProgram, kRegisterPage, uint8_t(kMouseBurnStep), image.data() + a) && ok;
        if (deviceGone() || terminating()) return false;
        if (step) step(int(kMouseBurnStep));
    }
    ok = writeRegister(kRegLock, 0) && ok;
    return ok;
}

std::optional<uint16_t> MouseBootDevice::readFlashSum(const std::function<void(int)>& step) {
    readBack_->fill(0xFF);
    for (uint32_t read = 0; read < kMouseProgramSize; read += kMouseBurnStep) {
        uint32_t a = kMouseProgramStart + read;
        if (!bootCommand(kCmdRead, uint8_t(a & 0xFF), uint8_t(a >> 8), uint8_t(kMouseBurnStep)))
            return std::nullopt;
        // The data follows four leading bytes, and 4 + 32 is the whole 36-byte answer. Reads take
        // the plain address, without the high-byte offset used for erase and burn.
        std::memcpy(readBack_->data() + a, answer_.data() + 4, kMouseBurnStep);
        if (step) step(int(kMouseBurnStep));
    }
    return imageSum16(*readBack_);
}

bool MouseBootDevice::programAreaMatches(const ImageBytes& image) const {
    // kMouseProgramLast is itself part of the area, hence the + 1.
    return std::equal(image.begin() + kMouseProgramStart, image.begin() + kMouseProgramLast + 1,
                      readBack_->begin() + kMouseProgramStart);
}

bool MouseBootDevice::leaveBoot() { return bootCommand(kCmdLeaveBoot, 0, 0, 0); }

}  // namespace vx::mouseflash
