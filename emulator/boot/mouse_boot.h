// The emulated mouse's boot device and the switch into it.
//
// The mouse runs its application (the pointer and vendor interfaces of the
// EmulatedMouse) while the application in its program flash is valid. Three
// reads of USB string descriptors with the boot-entry indexes, in order,
// make it restart as the chip vendor's boot device (vendor 0x062A, product
// 0x32AB, usage page 0xFF32, usage 0, 37-byte reports without report id),
// which erases, programs and reads the program flash 0xC000..0xF7FF:
// - 0xF0 register writes (parameter 2 = 0x18, two data bytes, or 32 for
//   the program register): 0xCE lock (the unlock value opens the flash
//   controller, anything else closes it), 0xCC timing, 0xC8 address (low
//   byte, high byte + 0x40), 0xCA program 32 bytes at the address (only
//   while unlocked with the programming timing 0x01E0; cells go from 1 to
//   0 only);
// - 0xEF erase the 512-byte block at the address (unlocked, timing 0x0753);
// - 0xF1 read 32 bytes at (parameter 1, parameter 2): answer bytes 4..35;
// - 0xBB answer, then restart: the application if it is valid, else the
//   boot device again.
// Every report is answered with one 36-byte input report (the command and
// parameters echoed, then data). A power-up with an invalid application
// (a mouse unplugged in the middle of an update) comes up as the boot
// device.
//
// The application is valid when its trailer holds: the 16-bit word at
// 0xF7FE (low byte first) is the sum of the bytes 0xC000..0xF7FD, and the
// word at 0xF7FC, the application's version, is not 0xFFFF.
#pragma once

#include "emulator/emulated_device.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vx::emu {

class MouseBootSide;

class MouseBootInterface : public EmulatedInterface {
public:
    explicit MouseBootInterface(MouseBootSide* side);

protected:
    void onOutputReport(const std::vector<uint8_t>& report) override;

private:
    MouseBootSide* side_;
};

class MouseBootSide {
public:
    static constexpr uint32_t kProgramStart = 0xC000;
    static constexpr uint32_t kProgramEnd = 0xF800;   // first address after it
    static constexpr uint16_t kBootCodeVersion = 0x0100;

    // Takes the device's present interfaces as its application interfaces,
    // watches their string reads for the boot-entry request and fills the
    // program flash with a valid application of `appVersion`, which becomes
    // the device's version. Call before the device is plugged in.
    MouseBootSide(EmulatedDevice& mouse, uint16_t appVersion);
    ~MouseBootSide();
    MouseBootSide(const MouseBootSide&) = delete;
    MouseBootSide& operator=(const MouseBootSide&) = delete;

    EmulatedDevice& device() const { return device_; }
    MouseBootInterface* bootInterface() const { return boot_.get(); }
    bool inBootMode() const { return bootMode_; }

    // --- flash -----------------------------------------------------------
    const std::vector<uint8_t>& flash() const { return flash_; }
    void setFlash(std::vector<uint8_t> flash);
    // A valid application of that version (program area filled, trailer set).
    static std::vector<uint8_t> makeApplication(uint16_t version);
    bool applicationValid() const;
    uint16_t applicationVersion() const;   // 0 when not valid
    // 16-bit sum of the 64 KiB flash image with 0xFF outside the program area.
    uint16_t programChecksum() const;

    // Keeps the program flash in a file (the raw 64 KiB) from one run to the
    // next: read now when the file holds exactly 64 KiB, written whenever the
    // mouse restarts and when this object goes. A mouse left in boot mode by
    // one program is found in boot mode by the next. Empty: no file.
    void setFlashFile(const QString& path);
    bool saveFlash() const;

    // Plugs the mouse in as after a power cycle: the application when it is
    // valid, else the boot device.
    void powerUp(vx::hid::VirtualBackend* backend);

    // --- behaviour and faults ---------------------------------------------
    // A cell that programming does not change: the read-back differs.
    void setStuckCell(int address) { stuckCell_ = address; }
    // A mouse that ignores the boot-entry request.
    void setIgnoreBootEntry(bool on) { ignoreEntry_ = on; }
    // Time from the request (or the 0xBB answer) to leaving the bus, and
    // from there to coming back.
    void setRestartDelayMicros(int64_t micros) { restartDelayMicros_ = micros; }
    // The timing model of every guise (application interfaces and boot device).
    void setTiming(const TimingModel& t);

    // --- observation ------------------------------------------------------
    int commandCount(uint8_t command) const;
    int erasedBlocks() const { return erasedBlocks_; }
    int programmedSteps() const { return programmedSteps_; }
    int refusedOperations() const { return refused_; }   // locked or wrong timing
    int switches() const { return switches_; }
    int restarts() const { return restarts_; }

private:
    friend class MouseBootInterface;
    void handleReport(const std::vector<uint8_t>& report);
    void stringRead(int index);
    void switchTo(bool boot);

    EmulatedDevice& device_;
    std::vector<std::shared_ptr<EmulatedInterface>> app_;
    std::shared_ptr<MouseBootInterface> boot_;
    std::vector<uint8_t> flash_;
    QString flashFile_;
    bool bootMode_ = false;
    std::array<int, 3> lastStrings_{-1, -1, -1};
    bool unlocked_ = false;
    uint16_t timing_ = 0;
    uint32_t address_ = 0;
    int stuckCell_ = -1;
    bool ignoreEntry_ = false;
    bool switching_ = false;
    int64_t restartDelayMicros_ = 10000;
    std::map<uint8_t, int> commands_;
    int erasedBlocks_ = 0, programmedSteps_ = 0, refused_ = 0, switches_ = 0, restarts_ = 0;
    QObject context_;
};

}  // namespace vx::emu
