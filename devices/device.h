// TClassDevice: the base of every supported device model. One object per
// model lives for the whole run of the configurator; it binds at most one
// HID device at a time, talks to it with 64-byte command reports answered by
// input reports, and is driven by the shell through the virtual operations
// below (declared in the order of their slots).
//
// Texts: "narrow" texts (file names, captions) are UTF-8 std::string, "wide"
// texts (product names, profile file paths) are UTF-16 std::u16string.
//
// Everything runs on the UI thread. The waits of the transport keep the event
// loop running, so HID events, timers and user input are processed while a
// command waits for its answer; AttachCount/IoAttachCount end a wait whose
// device went away or was re-plugged.
#pragma once

#include "devices/device_host.h"
#include "devices/page_skin.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace vx::hid {
class HidDevice;
}

namespace vx::devices {

struct ActionRecord;      // one button or key assignment (300 bytes)
struct LightSyncRecord;   // the lighting-synchronisation record (48 bytes)

// Tab caption and page caption of one page, as rows of the language table.
struct PageTableEntry {
    int tabText;
    int captionText;
};

class TClassDevice {
public:
    static constexpr int kProfileCount = 5;
    static constexpr int kPathUnits = 521;          // 520 UTF-16 units + NUL
    static constexpr int kMaxPages = 4;
    static constexpr int kMaxCommandData = 251;     // accepted by SendCommand
    static constexpr int kCommandReportSize = 256;  // scratch buffer of a command
    static constexpr int kAnswerTimeoutMs = 5000;
    static constexpr int kIdleGapMicros = 2000;     // between two transfers

    // A negative vendor or product id makes the object virtual.
    TClassDevice(DeviceHost& host, int vendorId, int productId);
    TClassDevice(const TClassDevice&) = delete;
    TClassDevice& operator=(const TClassDevice&) = delete;

    // ---- Virtual operations, in slot order --------------------------------
    /* 1 */ virtual void OnDetached();
    /* 2 */ virtual void OnAttached();
    // `data` holds the report without its report id, `size` bytes.
    /* 3 */ virtual bool HandleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size);
    /* 4 */ virtual uint8_t GetReportId() const = 0;
    /* 5 */ virtual uint8_t GetStampReportId() const;
    /* 6 */ virtual ~TClassDevice();
    /* 7 */ virtual bool MatchHidDevice(vx::hid::HidDevice& dev);
    /* 8 */ virtual int MapProfileIndex(int index);
    /* 9 */ virtual void OnProfileSelected(int profile);
    /* 10 */ virtual int BeforePageShow(int page);
    /* 11 */ virtual void OnPageShown(int page);
    /* 12 */ virtual void OnWindowShown(bool visible);
    /* 13 */ virtual void OnWindowClosed(bool exiting);
    /* 14 */ virtual void ApplySettings(bool commit);
    /* 15 */ virtual void ResetToDefaults();
    /* 16 */ virtual bool IsFreeProfileFileName(const std::string& path);
    // Import (true) or export one profile file; profile -1 is the current one.
    /* 17 */ virtual bool TransferProfileFile(bool import, int profile, const std::u16string& path);
    /* 18 */ virtual ActionRecord* GetButtonAction(int index);
    // 521-unit buffer inside the current profile; `slot` gets the slot byte.
    /* 19 */ virtual char16_t* GetLaunchPath(int index, uint8_t* slot);
    /* 20 */ virtual char16_t* GetSendString(int index, uint8_t* slot);
    // Name buffer (21 units) of a profile (-1 = current), and its program
    // path buffer (521 units) through `programPath`; null for index > 4.
    /* 21 */ virtual char16_t* GetProfileInfo(int profile, char16_t** programPath);
    // Table of the pages (at most kMaxPages); returns their count.
    /* 22 */ virtual int GetPageTable(const PageTableEntry** table) const;
    // AppliedProfile when `profile`'s program path equals `path` ignoring
    // case, else -1. Callers use only the sign.
    /* 23 */ virtual int MatchProfileProgram(int profile, const char16_t* path);
    /* 24 */ virtual bool CreatePages(const std::string& skinsFolder, QObject* owner, int left, int top);
    /* 25 */ virtual void SetPageFont(const std::u16string& fontName, int charset);
    /* 26 */ virtual void ApplyLanguage();
    /* 27 */ virtual void OnWindowMoved();
    /* 28 */ virtual void ApplySyncEffect(const LightSyncRecord* effect, bool commit, bool deferred);
    /* 29 */ virtual void SpareHook();
    /* 30 */ virtual bool SupportsLightSync() const;
    /* 31 */ virtual bool HasMouseFunctions() const;
    /* 32 */ virtual bool HasDpiFunctions() const;
    /* 33 */ virtual bool HasReportRateFunctions() const;
    /* 34 */ virtual std::string GetFirmwareFileCaption() const;
    /* 35 */ virtual void DeleteConfigFiles() = 0;
    // Relative to the skins folder.
    /* 36 */ virtual std::string GetDeviceImageFile() const = 0;
    /* 37 */ virtual void GetProductName(std::u16string& out) const = 0;
    // 1 keyboard, 2 mouse.
    /* 38 */ virtual int GetDeviceKindMask() const = 0;
    /* 39 */ virtual uint16_t GetMinFirmwareVersion() const = 0;
    /* 40 */ virtual uint16_t GetMaxFirmwareVersion() const = 0;
    /* 41 */ virtual std::string GetProfileFileExt() const = 0;
    /* 42 */ virtual std::string GetProfileFileCaption() const = 0;
    /* 43 */ virtual bool SupportsFirmwareUpdate() const = 0;
    // 1 boot-loader download, 2 flash through the mouse's boot device.
    /* 44 */ virtual int GetFirmwareUpdateMethod() const = 0;
    /* 45 */ virtual std::string GetFirmwareFilePattern() const = 0;
    /* 46 */ virtual std::optional<std::string> GetBootloaderName() const = 0;
    // Version and identifier from a firmware file name (bare name, no
    // folder); -1 for a field that did not convert. False when none did.
    /* 47 */ virtual bool ParseFirmwareFileName(const std::string& fileName, int& first, int& second) const = 0;

    // ---- Connection and pages ---------------------------------------------
    bool IsVirtual() const;
    bool IsConnected() const;
    bool IsAvailable(bool needReady) const;
    // -1 the bound device was lost, 1 a device was bound (or a virtual
    // object first appeared), 0 no change.
    int UpdateConnection();
    void SelectProfile(int index);
    void ShowPage(int index);
    void FreePages();
    void ResetPagePointerState();
    // Row of the tab / page caption of page `index`; -1 beyond the table.
    int PageTabText(int index) const;
    int PageCaptionText(int index) const;

    // ---- Transport -----------------------------------------------------------
    // One command report (report id, code, parameter low/high, length, data)
    // and the wait for the input report whose first byte repeats `code`.
    // `data` may be null (zeros are sent). Only the first output report
    // length bytes go out, so at most 59 data bytes arrive.
    bool SendCommand(uint8_t code, uint16_t param, const uint8_t* data, int length);
    bool WaitIdle();
    // Feature report `reportId` with `length` payload bytes (after the id).
    bool GetFeatureReport(uint8_t reportId, uint8_t* dest, int length);
    bool SetFeatureReport(uint8_t reportId, const uint8_t* src, int length);
    // The host's millisecond tick, little-endian, in feature report
    // GetStampReportId. False when the model takes no stamp.
    bool SendHostStamp();
    // Offered every input report by the shell; `data` excludes the report id.
    bool DispatchInputReport(vx::hid::HidDevice* dev, uint8_t reportId, uint16_t size, const uint8_t* data);

    DeviceHost& Host() const { return *host_; }
    // Full path of a file in the configuration folder.
    std::string ConfigFile(const std::string& name) const;
    // Full path of profile slot 0..4: "Default<n+1>" + GetProfileFileExt.
    std::string ProfileFilePath(int slot) const;
    // Records the end of a transfer in LastIoTick (and the precise clock
    // WaitIdle measures the gap with).
    void StampLastIo();

    // ---- Fields ----------------------------------------------------------------
    bool Busy = false;
    bool FirmwareSupported = true;
    int LastAnswerCode = -1;
    int FirmwareVersion = -1;
    std::u16string ProductName;
    uint32_t LastIoTick = 0;
    bool Virtual = false;
    int AttachCount = 0;
    int IoAttachCount = 0;
    int VendorId = 0;
    int ProductId = 0;
    vx::hid::HidDevice* HidDevice = nullptr;
    bool AttachedOnce = false;
    bool Ready = false;
    int ActiveProfile = 0;
    int AppliedProfile = 0;
    int CurrentProfile = 0;
    std::array<std::array<char16_t, kPathUnits>, kProfileCount> ProgramPaths{};
    std::array<std::unique_ptr<PageSkin>, kMaxPages> Pages;
    int CurrentPage = 0;
    int RequestedPage = -1;
    std::string FwFilePath;
    std::vector<std::string> FwFileLines;
    int FwServerVersion = -1;
    bool FwUpdateAvailable = false;
    bool FwUpdateExcluded = true;

    // ---- Transport pacing (a test seam) ------------------------------------------
    // The wait for one command's answer and the least gap between two
    // transfers. Always kAnswerTimeoutMs and kIdleGapMicros in the programs;
    // only tests shorten them: one whose device must stay silent, or a sweep
    // of thousands of transfers against the instant emulator, where the
    // pacing is not what it checks.
    int AnswerTimeoutMs = kAnswerTimeoutMs;
    int IdleGapMicros = kIdleGapMicros;

protected:
    // The identity test of the vendor interface: plugged in, this object's
    // vendor and product id, usage page and usage `usage`, 64-byte input and
    // output reports, and report id `reportId` among both the input and the
    // output value capabilities.
    bool MatchesIdentity(const vx::hid::HidDevice& dev, uint16_t usage, uint8_t reportId) const;
    void ClearProgramPaths();
    // The part of a firmware file name the models scan for their numbers:
    // the name without its last three characters when it ends in ".hex"
    // (ignoring case), so the "." stays; empty otherwise.
    static std::string FirmwareNameStem(const std::string& fileName);
    // Scans the stem with one of the models' fixed patterns, which ends in two
    // "%04x" fields: true when at least one converts (-1 for one that did not).
    static bool ScanFirmwareName(const std::string& fileName, const char* pattern, int& first, int& second);
    // Removes the model's configuration ini and its five profile files.
    void DeleteModelConfigFiles(const std::string& iniName);

private:
    // WaitIdle for the exchange that started with AttachCount `attach`.
    bool WaitIdleFor(int attach);

    DeviceHost* host_;
    int64_t lastIoMicros_ = 0;
    // The command codes whose answers are awaited now (an exchange run from
    // a handler during another's wait stacks on top) and whether each answer
    // has arrived.
    struct AwaitedAnswer {
        uint8_t code;
        bool arrived;
    };
    std::vector<AwaitedAnswer> awaited_;
};

}  // namespace vx::devices
