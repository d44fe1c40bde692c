// The emulated keyboard's boot loader: a second HID interface of the
// keyboard (usage page 0x01FF, usage 1, report id 5, 64-byte reports, its
// name in USB string 10) that rewrites the application region of the
// keyboard's flash.
//
// What the boot code does:
// - Entry handshake: feature report 5 with 7 payload bytes; the opening
//   report, then eight words in a fixed order. A wrong word is refused and
//   the handshake starts over. Init succeeds only after a complete
//   handshake (unless the handshake is switched off).
// - Requests: report id, command, parameter, address (low byte first),
//   length (0..57), data, checksum of bytes 0..62. A request with a wrong
//   checksum is answered with status 1, except the filler command 0xFF,
//   which is never answered. Every answer has the request's layout: the
//   command, a status, the address and length echoed, data, checksum.
// - Init 0x80; Erase 0x81 of a 4096-byte block; Write 0x82 (flash cells
//   can only go from 1 to 0, so a write over unerased bytes reads back
//   differently; the answer echoes what the flash holds afterwards); Read
//   0x83 (status 3 when the flash differs from the request's data); End
//   0x84 with parameter 50: answered, then the keyboard restarts and
//   enumerates again with the version of its information block (0 when the
//   application is not valid).
// - Status 2 for any command before Init, 4 for addresses outside the
//   application region 0x8000..0xEFFF, 255 for unknown commands.
//
// The flash lives in this object, so it persists across unplug and plug.
#pragma once

#include "emulator/emulated_device.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vx::emu {

class KeyboardBootSide;

class KeyboardBootInterface : public EmulatedInterface {
public:
    explicit KeyboardBootInterface(KeyboardBootSide* side);

protected:
    void onOutputReport(const std::vector<uint8_t>& report) override;
    bool onSetFeature(const std::vector<uint8_t>& report) override;

private:
    friend class KeyboardBootSide;
    KeyboardBootSide* side_;
};

class KeyboardBootSide {
public:
    static constexpr uint32_t kRegionStart = 0x8000;
    static constexpr uint32_t kRegionEnd = 0xF000;   // first address after it
    static constexpr uint32_t kBlock = 4096;

    // Adds the boot-loader interface to `device` (before it is plugged in)
    // and fills the flash with a valid application of `appVersion`, which
    // becomes the device's version.
    KeyboardBootSide(EmulatedDevice& device, uint16_t appVersion,
                     std::u16string loaderName = u"Brisca(Fennic)-Halvard");
    ~KeyboardBootSide();
    KeyboardBootSide(const KeyboardBootSide&) = delete;
    KeyboardBootSide& operator=(const KeyboardBootSide&) = delete;

    KeyboardBootInterface* interface() const { return iface_.get(); }
    EmulatedDevice& device() const { return device_; }

    // --- flash -----------------------------------------------------------
    const std::vector<uint8_t>& flash() const { return flash_; }
    // A valid application image of that version (region bytes only matter).
    static std::vector<uint8_t> makeApplication(uint16_t version, const std::string& loaderName);
    void setFlash(std::vector<uint8_t> flash);
    // The 32-bit sum at 0x8000 holds and the information block has the
    // keyboard header.
    bool applicationValid() const;
    // From entry 2 of the information block ("VV.VV"); 0 when not valid.
    uint16_t applicationVersion() const;

    // Plugs the keyboard in as after a power cycle: the boot loader starts
    // over and the version is that of the application in flash.
    void powerUp(vx::hid::VirtualBackend* backend);

    // --- behaviour and faults ---------------------------------------------
    void setRequireHandshake(bool on) { requireHandshake_ = on; }
    // A flash cell at `address` that does not program: the write answer
    // still echoes the byte sent, but reads find the old content, so a
    // verify answers status 3 there. -1 for none.
    void setStuckCell(int address) { stuckCell_ = address; }
    // Time from the End answer to the keyboard leaving the bus, and from
    // there to its coming back.
    void setRestartDelayMicros(int64_t micros) { restartDelayMicros_ = micros; }

    // --- observation ------------------------------------------------------
    int commandCount(uint8_t command) const;
    int restarts() const { return restarts_; }
    int handshakeStage() const { return handshake_; }
    bool initialised() const { return initialised_; }

private:
    friend class KeyboardBootInterface;
    void handleRequest(const std::vector<uint8_t>& report);
    bool handleHandshake(const std::vector<uint8_t>& report);
    void restart();
    // A new enumeration (a new path of the interface) starts the boot code
    // over: no handshake, not initialised.
    void followEnumeration();

    EmulatedDevice& device_;
    std::shared_ptr<KeyboardBootInterface> iface_;
    std::vector<uint8_t> flash_;
    int handshake_ = 0;          // 0 none, 1 opening seen, 9 complete
    bool initialised_ = false;
    bool requireHandshake_ = true;
    int stuckCell_ = -1;
    int64_t restartDelayMicros_ = 10000;
    int restarts_ = 0;
    std::map<uint8_t, int> commands_;
    std::string enumeration_;
    QObject context_;
};

}  // namespace vx::emu
