// The emulated R17 "Aurel" mouse: a pointer interface (a 5-button wheel
// mouse) and a vendor command interface (report id 4) in front of the
// mouse's configuration memory.
//
// Memory (16-bit addresses): the 35-byte settings block at 0xBE00 (last two
// bytes its checksum) and the 4096-byte button table at 0xC000, eight
// 512-byte blocks of two 254-byte descriptors, two zero bytes and the block
// checksum. The button table is flash: an erase (command 6) sets a block to
// 0xFF and programming (command 4) can only clear bits, so a block written
// without being erased first reads back damaged. The settings block is
// EEPROM and is simply overwritten (command 5).
//
// Commands (data byte 0 of the output report; every one is answered with an
// input report whose first byte repeats the code): 1 status, 2 begin
// writing, 3 read memory, 4 program button table, 5 write settings, 6 erase
// a button block, 7 end writing. Feature 0x20 sets a live preview of the
// settings (bytes 33..34 = 32 32) or ends it (00 00); feature 0x3F takes the
// host's tick stamp. Status reports (code 1) also go out on their own when
// the DPI stage or report interval changes on the mouse, and a button whose
// action asks the host for something sends event 0x11.
#pragma once

#include "emulator/command_dispatch.h"
#include "emulator/emulated_device.h"
#include "emulator/identities.h"
#include "emulator/memory_util.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vx::emu {

class EmulatedMouse;

// The vendor command interface; forwards to the mouse.
class MouseVendorInterface : public EmulatedInterface {
public:
    explicit MouseVendorInterface(EmulatedMouse* mouse);

protected:
    void onOutputReport(const std::vector<uint8_t>& report) override;
    bool onGetFeature(uint8_t reportId, std::vector<uint8_t>& report) override;
    bool onSetFeature(const std::vector<uint8_t>& report) override;

private:
    EmulatedMouse* mouse_;
};

// The pointer interface: sends boot-style mouse reports (no report id).
class MousePointerInterface : public EmulatedInterface {
public:
    MousePointerInterface();
    // Buttons (bit 0 left, 1 right, 2 middle, 3 back, 4 forward), motion and
    // wheel steps.
    void sendPointer(uint8_t buttons, int16_t dx = 0, int16_t dy = 0, int8_t wheel = 0);
};

class EmulatedMouse : public EmulatedDevice {
public:
    static constexpr uint16_t kSettingsAddress = 0xBE00;
    static constexpr size_t kSettingsLength = 35;
    static constexpr uint16_t kTableAddress = 0xC000;
    static constexpr size_t kTableLength = 4096;
    static constexpr size_t kBlockLength = 512;
    static constexpr int kButtons = 8;

    explicit EmulatedMouse(MemoryKind memory = MemoryKind::Default,
                           std::u16string serial = u"R17-EMU-0001");
    ~EmulatedMouse() override;

    MouseVendorInterface* vendor() const { return vendor_.get(); }
    MousePointerInterface* pointer() const { return pointer_.get(); }

    // --- memory ----------------------------------------------------------
    void resetMemory(MemoryKind kind);
    std::vector<uint8_t> storedSettings() const;        // 35 bytes at 0xBE00
    std::vector<uint8_t> buttonTable() const;           // 4096 bytes at 0xC000
    std::vector<uint8_t> buttonBlock(int j) const;      // 512 bytes
    // Bytes as the host reads them with command 3 (0xFF where nothing is).
    std::vector<uint8_t> readMemory(uint16_t address, size_t count) const;
    // Direct changes for tests (no flash rules).
    void pokeMemory(uint16_t address, const std::vector<uint8_t>& bytes);
    // Puts a descriptor on button j (0..7), layer 0 (A) or 1 (B), and seals
    // the block with a valid checksum.
    void setButtonDescriptor(int j, int layer, const std::vector<uint8_t>& descriptor);
    void breakSettingsChecksum();
    void breakBlockChecksum(int j);
    static std::vector<uint8_t> defaultSettings();      // 35 bytes, sealed
    static std::vector<uint8_t> defaultButtonTable();   // 4096 bytes, sealed

    // --- what the mouse shows --------------------------------------------
    bool previewing() const { return previewing_; }
    // The settings the mouse runs on now: the preview while one is shown,
    // else the stored block (bytes 33..34 the checksum of bytes 0..32).
    std::vector<uint8_t> shownSettings() const;
    bool writing() const { return writing_; }
    std::optional<uint32_t> lastHostStamp() const { return stamp_; }
    int hostStampCount() const { return stampCount_; }
    // Commands handled since the mouse was made, by code.
    int commandCount(uint8_t code) const { return commands_.count(code); }
    int unknownCommands() const { return commands_.unknownCount(); }

    // --- things done on the mouse itself ---------------------------------
    // Presses and releases button j (0..7): runs the action stored for it
    // (layer B while a layer-shift button is held).
    void pressButton(int j);
    void releaseButton(int j);
    void clickButton(int j) { pressButton(j); releaseButton(j); }
    // The DPI button / report-rate switch: the mouse stores the change and
    // reports it with a status report.
    void setDpiStage(int stage);
    void setReportInterval(uint8_t code);
    // A status report (code 1) on the mouse's own initiative.
    void sendStatus();
    // Event 0x11 with one data byte.
    void sendButtonEvent(uint8_t value);

protected:
    void onUnplugged() override;
    uint16_t stateTag() const override { return kMouseProductId; }
    std::vector<uint8_t> saveMemory() const override;
    bool restoreMemory(const std::vector<uint8_t>& blob) override;

private:
    friend class MouseVendorInterface;
    void handleCommand(const std::vector<uint8_t>& report);
    bool handlePreview(const std::vector<uint8_t>& report);
    std::vector<uint8_t> statusReport() const;
    void runItem(uint16_t item, bool press);
    void changeStoredSetting(size_t index, uint8_t value);
    uint8_t* settings() { return &mem_[kSettingsAddress]; }
    const uint8_t* settings() const { return &mem_[kSettingsAddress]; }

    std::shared_ptr<MousePointerInterface> pointer_;
    std::shared_ptr<MouseVendorInterface> vendor_;
    std::vector<uint8_t> mem_;    // the whole 64 KiB address space
    std::array<uint8_t, kSettingsLength> preview_{};
    bool previewing_ = false;
    bool writing_ = false;
    std::optional<uint32_t> stamp_;
    int stampCount_ = 0;
    CommandDispatch commands_;
    uint8_t pointerButtons_ = 0;
    uint8_t heldShift_ = 0;       // buttons holding the layer shift
    uint8_t pressedLayer_ = 0;    // bit j: button j was pressed on layer B
};

// A recorded macro as the macro manager writes it into a device: press A,
// 20 ms, release A, 20 ms, press B, release B.
std::vector<uint8_t> sampleMacroDescriptor();
// A descriptor that is none of the configurator's menu entries.
std::vector<uint8_t> unknownDescriptor();

}  // namespace vx::emu
