// The emulated D55 "Corvid" keyboard: a boot keyboard interface and a vendor
// command interface (report id 9) in front of the keyboard's configuration
// memory, its key matrix and its lighting.
//
// Memory (16-bit addresses): the 189-byte settings block at 0x0000 (last two
// bytes its checksum), four 378-byte custom colour tables at 0x0100 followed
// by their checksum (1514 bytes), four 256-byte key-action blocks at 0x0900
// (descriptor and checksum). The keyboard runs on a working copy of the
// settings and colour tables: a preview changes only that copy, and ending
// the preview (command 0x23) or a completed write (command 7) puts the
// stored configuration back in it.
//
// Commands (all answered with their code): 1 status (d[1..34] = bytes 0..33
// of the settings shown), 2 begin writing, 3 read memory, 4 write key
// blocks, 5 write settings or colour tables (into the working copy only
// between 0x21 and 0x22), 7 end writing, 0x21 begin a preview update, 0x22
// end it (two data bytes 00 00), 0x23 end the preview, 0x71 restore the
// factory configuration. Feature reports: 16 matrix description, 17 key map,
// 18 second map, 19 live colours, 20 settings, 21 colour tables, 22 custom
// table taken over, 32..35 custom table preview, 63 host stamp. The keyboard
// sends 0x72 to ask the host to read it again, status reports and 0x11 key
// events on its own.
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

class EmulatedKeyboard;

class KeyboardVendorInterface : public EmulatedInterface {
public:
    explicit KeyboardVendorInterface(EmulatedKeyboard* kb);

protected:
    void onOutputReport(const std::vector<uint8_t>& report) override;
    bool onGetFeature(uint8_t reportId, std::vector<uint8_t>& report) override;
    bool onSetFeature(const std::vector<uint8_t>& report) override;

private:
    EmulatedKeyboard* kb_;
};

// The boot keyboard: key reports out, lock-LED reports in.
class KeyboardKeysInterface : public EmulatedInterface {
public:
    KeyboardKeysInterface();
    void sendKeys(uint8_t modifiers, const std::vector<uint8_t>& usages);
    // Bit 0 Num Lock, 1 Caps Lock, 2 Scroll Lock, as the host last set them.
    uint8_t lockLeds() const { return leds_; }
    void setLockLeds(uint8_t leds) { leds_ = leds; }

protected:
    void onOutputReport(const std::vector<uint8_t>& report) override;

private:
    uint8_t leds_ = 0;
};

enum class KeyboardLayout { Standard, Uk };

class EmulatedKeyboard : public EmulatedDevice {
public:
    static constexpr uint16_t kSettingsAddress = 0x0000;
    static constexpr size_t kSettingsLength = 189;
    static constexpr uint16_t kColourAddress = 0x0100;
    static constexpr size_t kColourLength = 1514;
    static constexpr size_t kTableLength = 378;
    static constexpr uint16_t kKeysAddress = 0x0900;
    static constexpr size_t kKeysLength = 1024;
    static constexpr size_t kKeyBlockLength = 256;
    static constexpr int kAssignableKeys = 4;
    static constexpr int kKeyPositions = 111;

    explicit EmulatedKeyboard(MemoryKind memory = MemoryKind::Default,
                              KeyboardLayout layout = KeyboardLayout::Standard,
                              std::u16string serial = u"D55-EMU-0001");
    ~EmulatedKeyboard() override;

    KeyboardVendorInterface* vendor() const { return vendor_.get(); }
    KeyboardKeysInterface* keys() const { return keys_.get(); }
    KeyboardLayout layout() const { return layout_; }

    // --- memory ----------------------------------------------------------
    void resetMemory(MemoryKind kind);
    std::vector<uint8_t> storedSettings() const;
    std::vector<uint8_t> storedColourTables() const;
    std::vector<uint8_t> keyBlocks() const;
    std::vector<uint8_t> keyBlock(int k) const;
    std::vector<uint8_t> readMemory(uint16_t address, size_t count) const;
    void pokeMemory(uint16_t address, const std::vector<uint8_t>& bytes);
    void setKeyDescriptor(int k, const std::vector<uint8_t>& descriptor);   // sealed
    void breakSettingsChecksum();
    void breakColourChecksum();
    void breakKeyChecksum(int k);
    static std::vector<uint8_t> defaultSettings();       // 189, sealed
    static std::vector<uint8_t> defaultColourTables();   // 1514, sealed
    static std::vector<uint8_t> defaultKeyBlocks();      // 1024, sealed

    // --- what the keyboard shows -----------------------------------------
    std::vector<uint8_t> shownSettings() const { return {workSettings_.begin(), workSettings_.end()}; }
    std::vector<uint8_t> shownColourTables() const { return {workColours_.begin(), workColours_.end()}; }
    bool previewing() const { return previewShown_; }
    bool inPreviewUpdate() const { return previewUpdate_; }
    bool writing() const { return writing_; }
    int commandCount(uint8_t code) const { return commands_.count(code); }
    int unknownCommands() const { return commands_.unknownCount(); }
    // Preview-end commands (0x22) refused for not carrying 00 00.
    int malformedPreviewEnds() const { return malformedPreviewEnds_; }
    std::optional<uint32_t> lastHostStamp() const { return stamp_; }
    int hostStampCount() const { return stampCount_; }

    // Key matrix: the matrix code of a key position (0..110), or -1 when the
    // keyboard has no such key. A code c is row c % 8, column c / 8.
    int matrixCode(int position) const;
    // Live colour of a key position at `millis` since the lighting started
    // (red, green, blue), as feature 19 reports it.
    std::array<uint8_t, 3> keyColour(int position, int64_t millis) const;
    // Feature 19's bytes at that time.
    std::vector<uint8_t> liveColours(int64_t millis) const;
    // Freezes the lighting clock (tests); negative lets it run.
    void setLightingClock(int64_t millis) { frozenMillis_ = millis; }
    // How many reads of feature 22 return 0 after a custom table was set
    // before the keyboard reports it taken over (0: at once).
    void setTableTakeoverPolls(int polls) { takeoverPolls_ = polls; }

    // --- things done on the keyboard itself ------------------------------
    // Fn-key changes: stored, shown, and reported with a status report.
    void setEffectSlot(int slot);
    void setBrightness(int level);
    void setGameMode(bool on);
    // Sets one settings byte on the keyboard (stored and shown, checksum
    // kept valid); `notify` sends a status report.
    void changeSetting(size_t index, uint8_t value, bool notify = true);
    // Presses and releases assignable key k (P1..P4 = 0..3): runs its action.
    void pressKey(int k);
    void sendStatus();
    void sendButtonEvent(uint8_t value);
    // Input 0x72: the keyboard asks the host to read its configuration again.
    void requestReread();

protected:
    void onUnplugged() override;
    void onPlugged() override;
    uint16_t stateTag() const override { return kKeyboardProductId; }
    std::vector<uint8_t> saveMemory() const override;
    bool restoreMemory(const std::vector<uint8_t>& blob) override;

private:
    friend class KeyboardVendorInterface;
    void handleCommand(const std::vector<uint8_t>& report);
    bool handleSetFeature(const std::vector<uint8_t>& report);
    bool handleGetFeature(uint8_t id, std::vector<uint8_t>& report);
    std::vector<uint8_t> statusReport() const;
    void showStored();
    int64_t lightingMillis() const;
    std::array<uint8_t, 3> typeColour(int type) const;
    uint8_t* stored(uint16_t address) { return &mem_[address]; }
    const uint8_t* stored(uint16_t address) const { return &mem_[address]; }

    KeyboardLayout layout_;
    std::shared_ptr<KeyboardKeysInterface> keys_;
    std::shared_ptr<KeyboardVendorInterface> vendor_;
    std::vector<uint8_t> mem_;   // 4 KiB data memory
    std::array<uint8_t, kSettingsLength> workSettings_{};
    std::array<uint8_t, kColourLength> workColours_{};
    std::array<int, kKeyPositions> codes_{};
    bool previewShown_ = false;
    bool previewUpdate_ = false;
    bool writing_ = false;
    int takeoverPolls_ = 0;
    int takeoverLeft_ = 0;
    bool tableTaken_ = true;
    int64_t frozenMillis_ = -1;
    int64_t lightingStart_ = 0;
    std::optional<uint32_t> stamp_;
    int stampCount_ = 0;
    CommandDispatch commands_;
    int malformedPreviewEnds_ = 0;
};

}  // namespace vx::emu
