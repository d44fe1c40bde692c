// MouseR17: the behaviour of the R17 "Aurel" mouse; what describes the
// model (identity, names, files, firmware, counts) is kR17Model.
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
#include "devices/mouse/r17_model.h"
#include "devices/preview_gate.h"
#include "devices/settings/settings_model.h"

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

class MouseR17 : public Device, public DeviceToolAccess {
public:
    // Commands (output report kR17Model.reportId); every one is answered
    // with its own code.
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

    explicit MouseR17(DeviceHost& host);
    ~MouseR17() override;

    // Shell and page services (see MouseShellHooks).
    MouseShellHooks hooks;

    // ---- Virtual operations ------------------------------------------------
    void onAttached() override;
    bool handleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size) override;
    void onProfileSelected(int profile) override;
    void onPageShown(int page) override;
    void onWindowShown(bool visible) override;
    void onWindowClosed(bool exiting) override;
    void applySettings(bool commit) override;
    void resetToDefaults() override;
    bool isFreeProfileFileName(const std::string& path) override;
    bool transferProfileFile(ProfileTransfer direction, int profile, const std::string& path,
                             std::string* reason = nullptr) override;
    ActionRecord* buttonAction(int index) override;
    char16_t* launchPath(int index, uint8_t* slot) override;
    char16_t* sendString(int index, uint8_t* slot) override;
    char16_t* profileName(int profile, char16_t** programPath) override;
    void applySyncEffect(const LightSyncRecord* effect, SyncEffectOptions options) override;
    settings::SettingsModel* settingsModel() override { return settings_.get(); }

    // ---- Profiles ------------------------------------------------------------
    MouseProfile& profile(int slot) { return *records_[size_t(slot)]; }
    const MouseProfile& profile(int slot) const { return *records_[size_t(slot)]; }
    MouseProfile& current() { return profile(currentProfile); }
    ProfileStorage& storage() { return *storage_; }
    // Loads the slot (or all five for -1), repairing damaged files; then the
    // program paths, and the device-state copies are re-seeded from the
    // active profile (keeping the mouse's DPI stage).
    void loadProfiles(int slot = -1);
    // Saves the slot (or all five) and refreshes the program paths; a file
    // that already holds exactly its record is not written again. False
    // when a file could not be written.
    bool saveProfiles(int slot = -1);
    // Device images of all five profiles from their actions, then the
    // pointer settings of profile `applySlot` to the desktop.
    void rebuildDeviceImages(int applySlot);
    // A profile's pointer settings to the desktop (only while a supported
    // mouse is connected).
    void applyPointerSettings(int slot);
    // A profile's pointer settings (the current one's for -1) to the
    // desktop without persisting them (while the sliders move; same
    // conditions).
    void previewPointerSettings(int slot = -1);
    // Loads the five profiles unless they are loaded.
    void ensureProfilesLoaded();

    // What the object believes the mouse holds.
    const MouseDeviceState& deviceState() const { return state_; }

    // ---- The mouse protocol --------------------------------------------------
    // Loads the active profile's file, then command 1, the settings block
    // and the button table. False at the first command that fails.
    bool readDeviceState();
    // Takes what was read into the active profile when every checksum is
    // right (descriptors matched against the menu, macros adopted) and saves
    // its file. False when nothing was taken or a descriptor had to be
    // repaired: the mouse is then to be rewritten.
    bool adoptDeviceState();
    // Writes the current profile into the mouse (with makeActive it becomes
    // the active profile first) and saves all five profile files: commands
    // 2, 5 (settings), 6 and 4 (each button block), 7, skipping the parts
    // the mouse already holds unless forced. True when every part went
    // through.
    bool writeProfileToDevice(ProfileWriteOptions options);
    // Live preview of the current profile's settings (feature 0x20, sent
    // once), or its end (the interface is held meanwhile unless the program
    // exits).
    bool sendPreview(PreviewStep step);
    // The live preview of the current profile's settings, through the
    // preview gate: at most one exchange in flight, the newest values win.
    // sendPreview(Show) goes the same way.
    bool requestPreview() { return previewGate_.request(); }
    const PreviewGate& previewGate() const { return previewGate_; }
    // `count` bytes at `address` with commands 3 of at most 59 bytes; the
    // answers land in the device-state copies.
    bool readMemory(uint16_t address, int count);
    // Writes `count` bytes with command 5 (`settings`) or 4, at most 59 a
    // command.
    bool writeMemory(uint16_t address, int count, const uint8_t* source, bool settings);

    // ---- Timers of the performance page ----------------------------------------
    // DPI display (200 ms): when it fires it stops and the page shows the
    // stages from the profile (hooks.refreshDpiDisplay).
    void restartDpiDisplayTimer();
    void stopDpiDisplayTimer();
    bool dpiDisplayTimerActive() const { return dpiDisplayTimer_.isActive(); }
    // Preview repeat (200 ms): when it fires it stops and sends the preview.
    void restartPreviewTimer();
    void stopPreviewTimer();
    bool previewTimerActive() const { return previewTimer_.isActive(); }

    // ---- DeviceToolAccess --------------------------------------------------------
    void loadProfileFiles() override { loadProfiles(-1); }
    bool saveProfileFiles() override { return saveProfiles(-1); }
    bool writeCurrentProfile(bool force) override;
    bool lastWriteSucceeded() const override { return lastWriteOk_; }
    bool lastSaveSucceeded() const override { return lastSaveOk_; }
    bool deviceStateKnown() const override;
    std::vector<std::string> describeDeviceState() const override;

private:
    // The parts the mouse holds: the settings block, then the eight blocks.
    static constexpr int kPartSettings = 0;
    static constexpr int kPartBlock0 = 1;
    static constexpr int kPartCount = 1 + kMouseButtons;

    // "ActiveProfile" in "config_R17.ini"; false (reported) when it could
    // not be written.
    bool writeActiveProfileSetting(int slot);
    void syncProgramPaths();
    void handleStatus(const uint8_t* d);
    void handleMemoryAnswer(const uint8_t* d, uint16_t size);
    // writeProfileToDevice for the profile in `slot`.
    bool writeSlotToDevice(int slot, ProfileWriteOptions options);
    void setUserInterfaceEnabled(bool enabled);
    // One command to the mouse bound at `attach`.
    bool command(int attach, uint8_t code, uint16_t param = 0);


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
    bool lastSaveOk_ = true;
    MouseSyncBackup syncBackup_;
    QTimer dpiDisplayTimer_;
    QTimer previewTimer_;
    // One preview exchange of the settings (feature 0x20).
    bool showPreviewNow();
    PreviewGate previewGate_{[this] { return showPreviewNow(); }};
    // The desktop shows pointer values of a preview, not persisted.
    bool pointerPreviewed_ = false;
    std::unique_ptr<settings::SettingsModel> settings_;
};

}  // namespace vx::devices
