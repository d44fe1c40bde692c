// TClassDeviceD55: the D55 "Corvid" keyboard (vendor interface usage 0xFF19,
// command report id 9).
//
// The keyboard holds one active configuration: a 189-byte settings block,
// four custom colour tables and four key-action blocks. The object reads it
// when a keyboard is bound and adopts it into the active profile, or
// rewrites the keyboard when what it holds is damaged or needed repair;
// Apply writes the profile (only the parts that differ, unless forced). Live
// previews go into the keyboard's working memory inside a preview bracket
// (0x21 ... 0x22) and command 0x23 puts the stored configuration back. The
// keyboard also reports its key matrix and the live colour of every key,
// which the LED mirror reads every 50 ms for the keyboard picture.
//
// Nothing is read or written while the firmware version is unsupported.
#pragma once

#include "devices/device.h"
#include "devices/device_tool_access.h"
#include "devices/keyboard/keyboard_profile.h"
#include "devices/keyboard/keyboard_protocol.h"

#include <QTimer>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vx::devices {

class TClassDeviceD55 : public TClassDevice, public DeviceToolAccess {
public:
    static constexpr int kVendorId = 0x14A5;
    static constexpr int kProductId = 0xB016;
    static constexpr uint16_t kUsage = 0xFF19;
    static constexpr uint8_t kReportId = 9;
    static constexpr uint8_t kStampReportId = 63;
    static constexpr uint16_t kInputDataSize = 63;  // input report after its id
    static constexpr const char* kConfigIni = "config_D55.ini";

    explicit TClassDeviceD55(DeviceHost& host);
    ~TClassDeviceD55() override;

    // The one keyboard object, null when none exists.
    static TClassDeviceD55* Instance() { return instance_; }

    // While set, selecting a profile sends no live preview.
    bool SuppressPreview = false;

    // Shell and page services (see KeyboardShellHooks).
    KeyboardShellHooks Hooks;

    // ---- Virtual operations ------------------------------------------------
    void OnDetached() override;
    void OnAttached() override;
    bool HandleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size) override;
    uint8_t GetReportId() const override { return kReportId; }
    uint8_t GetStampReportId() const override { return kStampReportId; }
    bool MatchHidDevice(vx::hid::HidDevice& dev) override;
    void OnProfileSelected(int profile) override;
    int BeforePageShow(int page) override;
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
    void OnWindowMoved() override;
    void ApplySyncEffect(const LightSyncRecord* effect, bool commit, bool deferred) override;
    void SpareHook() override {}
    bool HasMouseFunctions() const override { return false; }
    std::string GetFirmwareFileCaption() const override { return "Corvid FW file"; }
    void DeleteConfigFiles() override;
    std::string GetDeviceImageFile() const override { return "D55/Device_Image.bmp"; }
    void GetProductName(std::u16string& out) const override { out = u"Corvid"; }
    int GetDeviceKindMask() const override { return 1; }
    uint16_t GetMinFirmwareVersion() const override { return 0x0200; }
    uint16_t GetMaxFirmwareVersion() const override { return 0x0299; }
    std::string GetProfileFileExt() const override { return ".D55"; }
    std::string GetProfileFileCaption() const override { return "Corvid Profile"; }
    bool SupportsFirmwareUpdate() const override { return true; }
    int GetFirmwareUpdateMethod() const override { return 1; }
    std::string GetFirmwareFilePattern() const override { return "Brisca-Halvard-Fennic-??????" "-*.??" "-????" "-????"; }  // split literals: no trigraphs
    std::optional<std::string> GetBootloaderName() const override { return std::string("Brisca(Fennic)-Halvard"); }
    bool ParseFirmwareFileName(const std::string& fileName, int& first, int& second) const override;

    // ---- Profiles ------------------------------------------------------------
    KeyboardProfile& Profile(int slot) { return *records_[size_t(slot)]; }
    const KeyboardProfile& Profile(int slot) const { return *records_[size_t(slot)]; }
    KeyboardProfile& Current() { return Profile(CurrentProfile); }
    ProfileStorage& Storage() { return *storage_; }
    // Loads the slot (or all five for -1), repairing damaged files; then the
    // program paths, and the device-state copies and the repeat values to
    // put back are taken from the active profile.
    void LoadProfiles(int slot);
    // Saves the slot (or all five) and refreshes the program paths. False
    // when a file could not be written.
    bool SaveProfiles(int slot);

    // What the object believes the keyboard holds.
    const KeyboardDeviceState& DeviceState() const { return state_; }

    // ---- The keyboard protocol --------------------------------------------------
    // Loads the active profile's file, then command 1 and the keyboard's
    // settings (feature 20, else memory), colour tables (feature 21, else
    // memory) and key blocks (memory). False at the first failure.
    bool ReadDeviceState();
    // Takes what was read into the active profile when every block checksum
    // is right (the key actions matched against the menu, macros adopted),
    // and saves its file. False when nothing was taken or an action had to
    // be repaired: then the keyboard is to be rewritten.
    bool AdoptDeviceState();
    // Writes the active profile into the keyboard (after `saveActive` made
    // the current profile the active one): the parts that differ from what
    // the keyboard holds, or everything with `force`; then saves all five
    // profile files. True when the keyboard took every part.
    bool WriteProfileToDevice(bool saveActive, bool force);
    // Live preview of the current profile: n = 0 the settings, 1..4 custom
    // colour table n - 1. `ending` puts the stored configuration back (and
    // re-reads the keyboard unless `exiting`).
    void SendPreview(int n, bool ending, bool exiting);
    // Features 16, 17, 19 and 18. On failure the layout is forgotten.
    bool ReadLayout();
    // Reads the live colours and hands them to the picture.
    bool MirrorLeds();
    // `count` bytes at `address` with commands 3 of at most 59 bytes each;
    // the answers land in the device-state copies.
    bool ReadMemory(uint16_t address, int count);
    // Writes with command `code` (4 key blocks, 5 settings or colours) in
    // pieces of at most 59 bytes.
    bool WriteMemory(uint8_t code, uint16_t address, const uint8_t* data, int count);

    // The keyboard's layout and its live colours (the LED mirror's data).
    const KeyboardLayoutInfo& Layout() const { return layout_; }
    const KeyboardLiveColours& LiveColours() const { return live_; }

    // Applies a profile's repeat delay and speed to the desktop (only while
    // a supported keyboard is connected).
    void ApplyRepeatSettings(const KeyboardProfile& p, bool persist);
    // Everything that refreshes the pages: the LED mirror, then the pages.
    void RefreshPages();

    // Marks preview part n (0 settings, 1..4 custom table n - 1) to be sent
    // by the retry timer, which is started.
    void DeferPreview(int n);

    // A command or a sequence of the keyboard protocol is running.
    bool InExchange() const { return Busy || sequenceDepth_ > 0; }
    // A write (commands 2 ... 7) is running.
    bool Writing() const { return writeDepth_ > 0; }

    // Timers (exposed for the shell and for tests).
    void StartLedMirror();
    void StopLedMirror();
    bool LedMirrorRunning() const { return ledTimer_.isActive(); }
    bool PreviewRetryPending() const { return retryTimer_.isActive(); }
    bool RereadPending() const { return rereadTimer_.isActive(); }

    // ---- DeviceToolAccess --------------------------------------------------------
    void LoadProfileFiles() override { LoadProfiles(-1); }
    bool SaveProfileFiles() override { return SaveProfiles(-1); }
    bool WriteCurrentProfile(bool force) override;
    bool LastWriteSucceeded() const override { return lastWriteOk_; }
    bool DeviceStateKnown() const override;
    std::vector<std::string> DescribeDeviceState() const override;

private:
    // The parts the keyboard holds, for the write's comparisons.
    enum Part { kPartSettings = 0, kPartColours = 1, kPartKey0 = 2, kPartCount = 6 };

    void FollowUpLoad();
    void SyncProgramPaths();
    // The record of a slot as its file holds it (after a load or a save).
    void NoteSaved(int slot);
    bool FileHoldsRecord(int slot) const;
    bool Supported() const { return FirmwareSupported; }
    // One command, refused when the keyboard bound at `attach` is gone.
    bool Command(int attach, uint8_t code, uint16_t param = 0, const uint8_t* data = nullptr, int length = 0);
    bool ReadMemoryFor(int attach, uint16_t address, int count);
    bool WriteMemoryFor(int attach, uint8_t code, uint16_t address, const uint8_t* data, int count);
    bool GetFeatureFor(int attach, uint8_t id, uint8_t* dest, int length);
    bool SetFeatureFor(int attach, uint8_t id, const uint8_t* src, int length);
    void SetUi(bool enabled);
    void ReadAdoptOrRewrite();
    void OnStatus(const uint8_t* d);
    void OnMemoryData(const uint8_t* d);
    void OnRetryTimer();
    void OnRereadTimer();
    void OnLedTimer();
    bool LedMirrorAllowed() const;
    std::span<const uint8_t> PartOf(const KeyboardProfile& p, int part) const;
    std::span<uint8_t> StatePart(int part);

    static TClassDeviceD55* instance_;

    std::array<std::unique_ptr<KeyboardProfile>, kProfileCount> records_;
    std::unique_ptr<ProfileStorage> storage_;
    // What each slot file was last read or written with (empty: unknown).
    std::array<std::vector<uint8_t>, kProfileCount> saved_;
    KeyboardDeviceState state_{};
    // Parts whose copy may not match the keyboard (a write of it failed or
    // was not confirmed): written whatever the comparison says.
    std::array<bool, kPartCount> stale_{};
    bool lastWriteOk_ = true;
    KeyboardRepeatValues savedRepeat_;
    KeyboardSyncBackup syncBackup_;

    KeyboardLayoutInfo layout_;
    KeyboardLiveColours live_;

    // Preview bookkeeping.
    unsigned pendingMask_ = 0;  // bit n: part n waits to be previewed
    bool previewSent_ = false;  // since the last write
    bool endPending_ = false;   // an end of the preview waits for the retry timer
    bool endExiting_ = false;

    // Write bookkeeping.
    int writeDepth_ = 0;
    int readDepth_ = 0;
    int sequenceDepth_ = 0;
    bool changedDuringWrite_ = false;
    int writtenProfile_ = 0;

    // Last memory answer (command 3): address and count.
    int64_t lastMemAddress_ = -1;
    int lastMemCount_ = -1;

    QTimer retryTimer_;
    QTimer rereadTimer_;
    QTimer ledTimer_;
};

}  // namespace vx::devices
