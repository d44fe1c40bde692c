// Device: the base of every supported device model. One object per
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

class Device {
public:
    static constexpr int kProfileCount = 5;
    static constexpr int kPathUnits = 521;          // 520 UTF-16 units + NUL
    static constexpr int kMaxPages = 4;
    static constexpr int kMaxCommandData = 251;     // accepted by SendCommand
    static constexpr int kCommandReportSize = 256;  // scratch buffer of a command
    static constexpr int kAnswerTimeoutMs = 5000;
    static constexpr int kIdleGapMicros = 2000;     // between two transfers

    // A negative vendor or product id makes the object virtual.
    Device(DeviceHost& host, int vendorId, int productId);
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // ---- Virtual operations, in slot order --------------------------------
    /* 1 */ virtual void onDetached();
    /* 2 */ virtual void onAttached();
    // `data` holds the report without its report id, `size` bytes.
    /* 3 */ virtual bool handleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size);
    /* 4 */ virtual uint8_t getReportId() const = 0;
    /* 5 */ virtual uint8_t getStampReportId() const;
    /* 6 */ virtual ~Device();
    /* 7 */ virtual bool matchHidDevice(vx::hid::HidDevice& dev);
    /* 8 */ virtual int mapProfileIndex(int index);
    /* 9 */ virtual void onProfileSelected(int profile);
    /* 10 */ virtual int beforePageShow(int page);
    /* 11 */ virtual void onPageShown(int page);
    /* 12 */ virtual void onWindowShown(bool visible);
    /* 13 */ virtual void onWindowClosed(bool exiting);
    /* 14 */ virtual void applySettings(bool commit);
    /* 15 */ virtual void resetToDefaults();
    /* 16 */ virtual bool isFreeProfileFileName(const std::string& path);
    // Import (true) or export one profile file; profile -1 is the current one.
    /* 17 */ virtual bool transferProfileFile(bool import, int profile, const std::u16string& path);
    /* 18 */ virtual ActionRecord* getButtonAction(int index);
    // 521-unit buffer inside the current profile; `slot` gets the slot byte.
    /* 19 */ virtual char16_t* getLaunchPath(int index, uint8_t* slot);
    /* 20 */ virtual char16_t* getSendString(int index, uint8_t* slot);
    // Name buffer (21 units) of a profile (-1 = current), and its program
    // path buffer (521 units) through `programPath`; null for index > 4.
    /* 21 */ virtual char16_t* getProfileInfo(int profile, char16_t** programPath);
    // Table of the pages (at most kMaxPages); returns their count.
    /* 22 */ virtual int getPageTable(const PageTableEntry** table) const;
    // AppliedProfile when `profile`'s program path equals `path` ignoring
    // case, else -1. Callers use only the sign.
    /* 23 */ virtual int matchProfileProgram(int profile, const char16_t* path);
    /* 24 */ virtual bool createPages(const std::string& skinsFolder, QObject* owner, int left, int top);
    /* 25 */ virtual void setPageFont(const std::u16string& fontName, int charset);
    /* 26 */ virtual void applyLanguage();
    /* 27 */ virtual void onWindowMoved();
    /* 28 */ virtual void applySyncEffect(const LightSyncRecord* effect, bool commit, bool deferred);
    /* 29 */ virtual void spareHook();
    /* 30 */ virtual bool supportsLightSync() const;
    /* 31 */ virtual bool hasMouseFunctions() const;
    /* 32 */ virtual bool hasDpiFunctions() const;
    /* 33 */ virtual bool hasReportRateFunctions() const;
    /* 34 */ virtual std::string getFirmwareFileCaption() const;
    /* 35 */ virtual void deleteConfigFiles() = 0;
    // Relative to the skins folder.
    /* 36 */ virtual std::string getDeviceImageFile() const = 0;
    /* 37 */ virtual void getProductName(std::u16string& out) const = 0;
    // 1 keyboard, 2 mouse.
    /* 38 */ virtual int getDeviceKindMask() const = 0;
    /* 39 */ virtual uint16_t getMinFirmwareVersion() const = 0;
    /* 40 */ virtual uint16_t getMaxFirmwareVersion() const = 0;
    /* 41 */ virtual std::string getProfileFileExt() const = 0;
    /* 42 */ virtual std::string getProfileFileCaption() const = 0;
    /* 43 */ virtual bool supportsFirmwareUpdate() const = 0;
    // 1 boot-loader download, 2 flash through the mouse's boot device.
    /* 44 */ virtual int getFirmwareUpdateMethod() const = 0;
    /* 45 */ virtual std::string getFirmwareFilePattern() const = 0;
    /* 46 */ virtual std::optional<std::string> getBootloaderName() const = 0;
    // Version and identifier from a firmware file name (bare name, no
    // folder); -1 for a field that did not convert. False when none did.
    /* 47 */ virtual bool parseFirmwareFileName(const std::string& fileName, int& first, int& second) const = 0;

    // ---- Connection and pages ---------------------------------------------
    bool isVirtual() const;
    bool isConnected() const;
    bool isAvailable(bool needReady) const;
    // -1 the bound device was lost, 1 a device was bound (or a virtual
    // object first appeared), 0 no change.
    int updateConnection();
    void selectProfile(int index);
    void showPage(int index);
    void freePages();
    void resetPagePointerState();
    // Row of the tab / page caption of page `index`; -1 beyond the table.
    int pageTabText(int index) const;
    int pageCaptionText(int index) const;

    // ---- Transport -----------------------------------------------------------
    // One command report (report id, code, parameter low/high, length, data)
    // and the wait for the input report whose first byte repeats `code`.
    // `data` may be null (zeros are sent). Only the first output report
    // length bytes go out, so at most 59 data bytes arrive.
    bool sendCommand(uint8_t code, uint16_t param, const uint8_t* data, int length);
    bool waitIdle();
    // Feature report `reportId` with `length` payload bytes (after the id).
    bool getFeatureReport(uint8_t reportId, uint8_t* dest, int length);
    bool setFeatureReport(uint8_t reportId, const uint8_t* src, int length);
    // The host's millisecond tick, little-endian, in feature report
    // GetStampReportId. False when the model takes no stamp.
    bool sendHostStamp();
    // Offered every input report by the shell; `data` excludes the report id.
    bool dispatchInputReport(vx::hid::HidDevice* dev, uint8_t reportId, uint16_t size, const uint8_t* data);

    DeviceHost& host() const { return *host_; }
    // Full path of a file in the configuration folder.
    std::string configFile(const std::string& name) const;
    // Full path of profile slot 0..4: "Default<n+1>" + GetProfileFileExt.
    std::string profileFilePath(int slot) const;
    // Records the end of a transfer in LastIoTick (and the precise clock
    // WaitIdle measures the gap with).
    void stampLastIo();

    // ---- Fields ----------------------------------------------------------------
    bool busy = false;
    bool firmwareSupported = true;
    int lastAnswerCode = -1;
    int firmwareVersion = -1;
    std::u16string productName;
    uint32_t lastIoTick = 0;
    bool Virtual = false;
    int attachCount = 0;
    int ioAttachCount = 0;
    int vendorId = 0;
    int productId = 0;
    vx::hid::HidDevice* hidDevice = nullptr;
    bool attachedOnce = false;
    bool ready = false;
    int activeProfile = 0;
    int appliedProfile = 0;
    int currentProfile = 0;
    std::array<std::array<char16_t, kPathUnits>, kProfileCount> programPaths{};
    std::array<std::unique_ptr<PageSkin>, kMaxPages> pages;
    int currentPage = 0;
    int requestedPage = -1;
    std::string fwFilePath;
    std::vector<std::string> fwFileLines;
    int fwServerVersion = -1;
    bool fwUpdateAvailable = false;
    bool fwUpdateExcluded = true;

    // ---- Transport pacing (a test seam) ------------------------------------------
    // The wait for one command's answer and the least gap between two
    // transfers. Always kAnswerTimeoutMs and kIdleGapMicros in the programs;
    // only tests shorten them: one whose device must stay silent, or a sweep
    // of thousands of transfers against the instant emulator, where the
    // pacing is not what it checks.
    int answerTimeoutMs = kAnswerTimeoutMs;
    int idleGapMicros = kIdleGapMicros;

protected:
    // The identity test of the vendor interface: plugged in, this object's
    // vendor and product id, usage page and usage `usage`, 64-byte input and
    // output reports, and report id `reportId` among both the input and the
    // output value capabilities.
    bool matchesIdentity(const vx::hid::HidDevice& dev, uint16_t usage, uint8_t reportId) const;
    void clearProgramPaths();
    // The part of a firmware file name the models scan for their numbers:
    // the name without its last three characters when it ends in ".hex"
    // (ignoring case), so the "." stays; empty otherwise.
    static std::string firmwareNameStem(const std::string& fileName);
    // Scans the stem with one of the models' fixed patterns, which ends in two
    // "%04x" fields: true when at least one converts (-1 for one that did not).
    static bool scanFirmwareName(const std::string& fileName, const char* pattern, int& first, int& second);
    // Removes the model's configuration ini and its five profile files.
    void deleteModelConfigFiles(const std::string& iniName);

private:
    // WaitIdle for the exchange that started with AttachCount `attach`.
    bool waitIdleFor(int attach);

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
