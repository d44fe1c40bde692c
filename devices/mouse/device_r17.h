// TClassDeviceR17: the R17 "Aurel" mouse (vendor interface usage 0xFF32,
// command report id 4).
//
// The mouse keeps one active configuration in its own memory: the 35-byte
// settings block at 0xBE00 and the 4096-byte button table at 0xC000 (eight
// 512-byte blocks). The object reads both when a mouse is bound and adopts
// them into the active profile, or rewrites the mouse when what it holds is
// damaged or had to be repaired. Apply, reset and profile switches write the
// profile (only the parts that differ from what the mouse holds, unless
// forced). While the user edits, the settings go to the mouse as a live
// preview (feature 0x20) that it shows without storing.
//
// Nothing is read from or written to the mouse's memory while its firmware
// version is unsupported.
#pragma once

#include "devices/device.h"
#include "devices/device_tool_access.h"
#include "devices/mouse/mouse_profile.h"

#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx::platform {
class DesktopSettings;
}

namespace vx::devices {

// What the mouse object needs from the shell and from its pages. Every member
// may be left empty (null): the action is then skipped. The shell fills its
// part once; the pages fill theirs when they are built.
struct MouseShellHooks {
    // ---- shell ---------------------------------------------------------------
    // The user interface's busy state around a write (calls nest).
    std::function<void(bool enabled)> setUserInterfaceEnabled;
    // The desktop's pointer settings (null: left alone).
    vx::platform::DesktopSettings* desktop = nullptr;
    // Makes sure a macro record read from the mouse is in the macro library
    // (the record may be replaced by the library's copy or be named);
    // returns whether the record changed.
    std::function<bool(ActionRecord& record)> adoptMacro;
    // Sets the modifier flags of a key-combination record from its items.
    std::function<void(ActionRecord& record)> deriveModifierFlags;

    // ---- pages -----------------------------------------------------------------
    // Repaint every page from the current profile.
    std::function<void()> refreshPages;
    // The DPI display timer fired: show the stages' DPI and the stage mark.
    std::function<void()> refreshDpiDisplay;
    // Before Apply writes: the DPI edits of the performance page into the
    // current profile.
    std::function<void()> commitDpiFields;
    // A page came to the front: lay out the program's controls over it.
    std::function<void(int page)> layoutPage;
    // After a lighting synchronisation changed the current profile.
    std::function<void()> refreshBacklight;
};

class TClassDeviceR17 : public TClassDevice, public DeviceToolAccess {
public:
    static constexpr int kVendorId = 0x14A5;
    static constexpr int kProductId = 0xB013;
    static constexpr uint16_t kUsage = 0xFF32;
    static constexpr uint8_t kReportId = 4;
    static constexpr uint8_t kStampReportId = 63;
    static constexpr uint16_t kInputDataSize = 63;  // input report after its id
    static constexpr const char* kConfigIni = "config_R17.ini";

    // Commands (output report id 4); every one is answered with its own code.
    static constexpr uint8_t kCmdStatus = 0x01;
    static constexpr uint8_t kCmdBeginWrite = 0x02;
    static constexpr uint8_t kCmdReadMemory = 0x03;
    static constexpr uint8_t kCmdWriteButtons = 0x04;
    static constexpr uint8_t kCmdWriteSettings = 0x05;
    static constexpr uint8_t kCmdEraseBlock = 0x06;
    static constexpr uint8_t kCmdEndWrite = 0x07;
    // Input report codes (data byte 0) beside the answers.
    static constexpr uint8_t kInStatus = 0x01;
    static constexpr uint8_t kInMemory = 0x03;
    static constexpr uint8_t kInButton = 0x11;
    // Memory map.
    static constexpr uint16_t kSettingsAddress = kMouseSettingsAddress;  // 0xBE00
    static constexpr int kSettingsLength = 35;
    static constexpr uint16_t kTableAddress = kMouseButtonTableAddress;  // 0xC000
    static constexpr int kBlockLength = 512;
    static constexpr int kTableLength = kMouseButtons * kBlockLength;
    // Live preview feature: settings bytes 0..32 and the preview mark.
    static constexpr uint8_t kPreviewReportId = 0x20;
    static constexpr int kPreviewLength = 35;
    static constexpr uint8_t kPreviewOn = 0x32;
    // Timers of the performance page.
    static constexpr int kDpiDisplayMs = 200;
    static constexpr int kPreviewRepeatMs = 200;

    explicit TClassDeviceR17(DeviceHost& host);
    ~TClassDeviceR17() override;

    // The one mouse object, null when none exists.
    static TClassDeviceR17* Instance() { return instance_; }

    // Shell and page services (see MouseShellHooks).
    MouseShellHooks Hooks;

    // ---- Virtual operations ------------------------------------------------
    void OnAttached() override;
    bool HandleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size) override;
    uint8_t GetReportId() const override { return kReportId; }
    uint8_t GetStampReportId() const override { return kStampReportId; }
    bool MatchHidDevice(vx::hid::HidDevice& dev) override;
    void OnProfileSelected(int profile) override;
    void OnPageShown(int page) override;
    void OnWindowShown(bool visible) override;
    void OnWindowClosed(bool exiting) override;
    void ApplySettings(bool commit) override;
    void ResetToDefaults() override;
    bool IsFreeProfileFileName(const std::string& path) override;
    bool TransferProfileFile(bool import, int profile, const std::u16string& path) override;
    ActionRecord* GetButtonAction(int index) override;
    char16_t* GetLaunchPath(int index, uint8_t* slot) override;
    char16_t* GetSendString(int index, uint8_t* slot) override;
    char16_t* GetProfileInfo(int profile, char16_t** programPath) override;
    void ApplySyncEffect(const LightSyncRecord* effect, bool commit, bool deferred) override;
    bool HasDpiFunctions() const override { return false; }
    bool HasReportRateFunctions() const override { return false; }
    std::string GetFirmwareFileCaption() const override { return "Aurel FW file"; }
    void DeleteConfigFiles() override;
    std::string GetDeviceImageFile() const override { return "R17/Device_Image.bmp"; }
    void GetProductName(std::u16string& out) const override { out = u"Aurel"; }
    int GetDeviceKindMask() const override { return 2; }
    uint16_t GetMinFirmwareVersion() const override { return 0x0001; }
    uint16_t GetMaxFirmwareVersion() const override { return 0x0099; }
    std::string GetProfileFileExt() const override { return ".R17"; }
    std::string GetProfileFileCaption() const override { return "Aurel Profile"; }
    bool SupportsFirmwareUpdate() const override { return true; }
    int GetFirmwareUpdateMethod() const override { return 2; }
    std::string GetFirmwareFilePattern() const override { return "Brisca-GamingMouse-Ostrel-????" "-????"; }  // split literals: no trigraphs
    std::optional<std::string> GetBootloaderName() const override { return std::nullopt; }
    bool ParseFirmwareFileName(const std::string& fileName, int& first, int& second) const override;

    // ---- Profiles ------------------------------------------------------------
    MouseProfile& Profile(int slot) { return *records_[size_t(slot)]; }
    const MouseProfile& Profile(int slot) const { return *records_[size_t(slot)]; }
    MouseProfile& Current() { return Profile(CurrentProfile); }
    ProfileStorage& Storage() { return *storage_; }
    // Loads the slot (or all five for -1), repairing damaged files; then the
    // program paths, and the device-state copies are re-seeded from the
    // active profile (keeping the mouse's DPI stage).
    void LoadProfiles(int slot = -1);
    // Saves the slot (or all five) and refreshes the program paths; a file
    // that already holds exactly its record is not written again. False
    // when a file could not be written.
    bool SaveProfiles(int slot = -1);
    // Device images of all five profiles from their actions, then the
    // pointer settings of profile `applySlot` to the desktop.
    void RebuildDeviceImages(int applySlot);
    // A profile's pointer settings to the desktop (only while a supported
    // mouse is connected).
    void ApplyPointerSettings(int slot);

    // What the object believes the mouse holds.
    const MouseDeviceState& DeviceState() const { return state_; }

    // ---- The mouse protocol --------------------------------------------------
    // Loads the active profile's file, then command 1, the settings block
    // and the button table. False at the first command that fails.
    bool ReadDeviceState();
    // Takes what was read into the active profile when every checksum is
    // right (descriptors matched against the menu, macros adopted) and saves
    // its file. False when nothing was taken or a descriptor had to be
    // repaired: the mouse is then to be rewritten.
    bool AdoptDeviceState();
    // Writes the current profile into the mouse (`saveActive`: it becomes the
    // active profile first) and saves all five profile files: commands 2,
    // 5 (settings), 6 and 4 (each button block), 7, skipping the parts the
    // mouse already holds unless `force`. True when every part went through.
    bool WriteProfileToDevice(bool saveActive, bool force);
    // Live preview of the current profile's settings (feature 0x20, sent
    // once). `ending` or `exiting` end the preview instead.
    bool SendPreview(bool ending, bool exiting);
    // `count` bytes at `address` with commands 3 of at most 59 bytes; the
    // answers land in the device-state copies.
    bool ReadMemory(uint16_t address, int count);
    // Writes `count` bytes with command 5 (`settings`) or 4, at most 59 a
    // command.
    bool WriteMemory(uint16_t address, int count, const uint8_t* source, bool settings);

    // ---- Timers of the performance page ----------------------------------------
    // DPI display (200 ms): when it fires it stops and the page shows the
    // stages from the profile (Hooks.refreshDpiDisplay).
    void RestartDpiDisplayTimer();
    void StopDpiDisplayTimer();
    bool DpiDisplayTimerActive() const { return dpiDisplayTimer_.isActive(); }
    // Preview repeat (200 ms): when it fires it stops and sends the preview.
    void RestartPreviewTimer();
    void StopPreviewTimer();
    bool PreviewTimerActive() const { return previewTimer_.isActive(); }

    // ---- DeviceToolAccess --------------------------------------------------------
    void LoadProfileFiles() override { LoadProfiles(-1); }
    bool SaveProfileFiles() override { return SaveProfiles(-1); }
    bool WriteCurrentProfile(bool force) override;
    bool LastWriteSucceeded() const override { return lastWriteOk_; }
    bool DeviceStateKnown() const override;
    std::vector<std::string> DescribeDeviceState() const override;

private:
    // The parts the mouse holds: the settings block, then the eight blocks.
    static constexpr int kPartSettings = 0;
    static constexpr int kPartBlock0 = 1;
    static constexpr int kPartCount = 1 + kMouseButtons;

    void EnsureProfilesLoaded();
    // "ActiveProfile" in "config_R17.ini".
    void WriteActiveProfileSetting(int slot);
    void SyncProgramPaths();
    void HandleStatus(const uint8_t* d);
    void HandleMemoryAnswer(const uint8_t* d, uint16_t size);
    // WriteProfileToDevice for the profile in `slot`.
    bool WriteSlotToDevice(int slot, bool saveActive, bool force);
    void SetUserInterfaceEnabled(bool enabled);
    // One command to the mouse bound at `attach`.
    bool Command(int attach, uint8_t code, uint16_t param = 0);

    static TClassDeviceR17* instance_;

    // One allocation per record, so that the UTF-16 fields handed out as
    // char16_t buffers are aligned (the record size is odd).
    std::array<std::unique_ptr<MouseProfile>, kProfileCount> records_;
    std::unique_ptr<ProfileStorage> storage_;
    bool profilesLoaded_ = false;
    MouseDeviceState state_{};
    // Parts whose copy may differ from the mouse (a read or a write of them
    // failed): the next write sends them whatever the comparison says.
    std::array<bool, kPartCount> unknown_{};
    bool lastWriteOk_ = true;
    MouseSyncBackup syncBackup_;
    QTimer dpiDisplayTimer_;
    QTimer previewTimer_;
};

}  // namespace vx::devices
