// The mouse's boot device: after the switch the mouse re-enumerates as a
// HID device of the chip vendor whose 37-byte reports erase, program and
// read its program flash. Every command is answered by one input report;
// the answer's content matters only for reads.
//
// Two programs speak it and differ only in the time-out of an answer
// (BootDeviceFlavor): the configurator waits 3000 ms from the write,
// mouseflash waits eleven ticks of its 100 ms timer.
#pragma once

#include "firmware/boot_constants.h"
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

namespace vx::mouseflash {

using vx::firmware::ImageBytes;

// Identity of the boot device.
constexpr uint16_t kBootVendorId = 0x062A;
constexpr uint16_t kBootProductId = 0x32AB;
constexpr uint16_t kBootUsagePage = 0xFF32;
constexpr uint16_t kBootUsage = 0x0000;
constexpr uint16_t kBootReportLength = 37;
constexpr size_t kAnswerLength = 36;

// Commands and registers.
constexpr uint8_t kCmdRegister = 0xF0;
constexpr uint8_t kCmdEraseBlock = 0xEF;
constexpr uint8_t kCmdRead = 0xF1;
constexpr uint8_t kCmdLeaveBoot = 0xBB;
constexpr uint8_t kRegisterPage = 0x18;       // parameter 2 of register writes
constexpr uint8_t kRegLock = 0xCE;
constexpr uint8_t kRegTiming = 0xCC;
constexpr uint8_t kRegAddress = 0xC8;
constexpr uint8_t kRegProgram = 0xCA;
constexpr uint16_t kEraseTiming = 0x0753;
constexpr uint16_t kBurnTiming = 0x01E0;
constexpr uint8_t kAddressHighOffset = 0x40;  // added to the high byte of a set address

// The flash controller's unlock value, fixed by the mouse's boot code.
constexpr uint16_t kUnlockValue = 0x5AA5;

// The boot-entry request: reading these three USB string descriptors of
// the mouse, in this order, makes its firmware restart into the boot device.
constexpr std::array<int, 3> kBootEntryStrings{0xE7, 0x5C, 0xB3};

constexpr int kConfiguratorTimeoutMs = 3000;
constexpr int kMouseFlashTickMs = 100;
constexpr int kMouseFlashTimeoutTicks = 11;

enum class BootDeviceFlavor { Configurator, MouseFlash };

// Vendor 0x062A, product 0x32AB, usage page 0xFF32, usage 0, 37-byte input
// and output reports.
bool isMouseBootDevice(const vx::hid::HidDevice& dev);

// Reads the three boot-entry strings from a mouse interface. Returns false
// when the first read could not be made at all (the strings themselves are
// not used; a mouse that restarts may fail the later reads).
bool sendBootEntryRequest(vx::hid::HidDevice& dev);

class MouseBootDevice {
public:
    // With `routeAnswers` the object listens to the controller's input
    // reports itself; otherwise the owner passes them to HandleAnswer.
    MouseBootDevice(vx::hid::HidController& controller, BootDeviceFlavor flavor, bool routeAnswers = true);
    ~MouseBootDevice();
    MouseBootDevice(const MouseBootDevice&) = delete;
    MouseBootDevice& operator=(const MouseBootDevice&) = delete;

    // The bound boot device. The owner checks it out and in; the object
    // only talks to it.
    void setDevice(vx::hid::HidDevice* dev) { device_ = dev; }
    vx::hid::HidDevice* device() const { return device_; }
    void setTerminating(std::function<bool()> fn) { terminating_ = std::move(fn); }

    // One command: clears the answer, writes the 37-byte report and waits
    // for any input report of the boot device. False on time-out, on a
    // write that failed or when the device is gone.
    bool bootCommand(uint8_t command, uint8_t param1, uint8_t param2, uint8_t length,
                     const uint8_t* data = nullptr);
    bool writeRegister(uint8_t reg, uint16_t value);

    // The sequences. `step` is called after each block (erase, with 512)
    // or step (burn and read, with 32). Erase and burn go on past a missing
    // answer as long as the device is there, and stop once it is gone;
    // they return false when any answer was missing.
    bool eraseFlash(const std::function<void(int)>& step = {});
    bool burnFlash(const ImageBytes& image, const std::function<void(int)>& step = {});
    // The device checksum: a 64 KiB buffer of 0xFF with the program area
    // read from the device, summed over 16 bits. None when a read is not
    // answered.
    std::optional<uint16_t> readFlashSum(const std::function<void(int)>& step = {});
    // After readFlashSum: whether the program area read back equals that of
    // `image`, byte for byte.
    bool programAreaMatches(const ImageBytes& image) const;
    bool leaveBoot();

    // Input reports: `data` is the report after its report id. Any report
    // of the bound device is the answer to the last command.
    void handleAnswer(vx::hid::HidDevice* device, uint8_t reportId, const uint8_t* data, size_t size);
    // The configurator's handler: only 36-byte reports are taken.
    bool answered() const { return answered_; }
    const std::array<uint8_t, kAnswerLength>& answer() const { return answer_; }
    void clearAnswer();

    const ImageBytes& deviceImage() const { return *readBack_; }

private:
    bool terminating() const { return terminating_ && terminating_(); }
    bool deviceGone() const;
    bool eraseBlock(uint16_t address);

    vx::hid::HidController& controller_;
    BootDeviceFlavor flavor_;
    QMetaObject::Connection connection_;
    vx::hid::HidDevice* device_ = nullptr;
    std::function<bool()> terminating_;
    std::array<uint8_t, kAnswerLength> answer_{};
    bool answered_ = false;
    std::unique_ptr<ImageBytes> readBack_;
};

}  // namespace vx::mouseflash
