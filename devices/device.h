// Device: the base of every supported device model. One object per
// model lives for the whole run of the configurator; it binds at most one
// HID device at a time, talks to it with command reports answered by input
// reports, and is driven by the shell through the virtual operations below.
// What describes the model (identity, names, files, firmware, counts) is
// the DeviceModel the object is built with; the model classes add only
// their behaviour.
//
// Texts: "narrow" texts (file names, captions) are UTF-8 std::string, "wide"
// texts (product names, profile file paths) are UTF-16 std::u16string.
//
// Everything runs on the UI thread. The waits of the transport keep the event
// loop running, so HID events, timers and user input are processed while a
// command waits for its answer; attachCount/ioAttachCount end a wait whose
// device went away or was re-plugged.
#pragma once

#include "devices/device_host.h"
#include "devices/device_model.h"
#include "devices/light_sync.h"
#include "devices/page_skin.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QObject;

namespace vx::hid {
class HidDevice;
}

namespace vx::devices {

struct ActionRecord;  // one button or key assignment (300 bytes)
namespace settings {
class SettingsModel;  // devices/settings/settings_model.h
}

// What one pass of Device::updateConnection changed.
enum class ConnectionChange {
    Unchanged,
    Appeared,  // a device was bound, or a virtual object appeared for the first time
    Lost,      // the bound device went away
};

// Direction of a profile file transfer.
enum class ProfileTransfer {
    Import,  // the file replaces the profile
    Export,  // the profile is written to the file
};

// How a profile is written into the device.
struct ProfileWriteOptions {
    // The current profile becomes the active one first (as Apply does).
    bool makeActive = false;
    // Every part is written, not only those that differ from what the
    // device holds.
    bool force = false;
};

// What a live-preview call does.
enum class PreviewStep {
    Show,       // the current profile goes to the device for display, not stored
    End,        // the device shows its stored configuration again
    EndOnExit,  // the same while the program exits: nothing read back, the interface not held
};

// A device object's pages as the device framework sees them: made by the
// windows layer (the program's composition root gives each device object the
// pages its page factory builds for the model), so that the device framework
// stays free of any window toolkit. The device owns them.
class DevicePages {
public:
    virtual ~DevicePages() = default;
    // Makes the page skins at (left, top) on `owner` into the device's
    // `pages` with their program-owned controls; false when a page cannot be
    // made (a missing or broken skin).
    virtual bool create(const std::string& skinsFolder, QObject* owner, int left, int top) = 0;
    // Every caption of the pages from the current language.
    virtual void applyLanguage() = 0;
};

class Device {
public:
    static constexpr int kProfileCount = 5;
    static constexpr int kPathUnits = 521;          // 520 UTF-16 units + NUL
    static constexpr int kMaxPages = 4;
    static constexpr int kMaxCommandData = 251;     // accepted by sendCommand
    static constexpr int kCommandReportSize = 256;  // scratch buffer of a command
    static constexpr int kAnswerTimeoutMs = 5000;
    static constexpr int kIdleGapMicros = 2000;     // between two transfers

    // `model` describes the device model (copied; its texts and tables are
    // constants that outlive every object).
    Device(DeviceHost& host, const DeviceModel& model);
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    virtual ~Device();

    // The description of the model.
    const DeviceModel& model() const { return model_; }

    // ---- Virtual operations ----------------------------------------------------
    virtual void onDetached();
    virtual void onAttached();
    // `data` holds the report without its report id, `size` bytes.
    virtual bool handleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size);
    virtual int mapProfileIndex(int index);
    virtual void onProfileSelected(int profile);
    virtual int beforePageShow(int page);
    virtual void onPageShown(int page);
    virtual void onWindowShown(bool visible);
    virtual void onWindowClosed(bool exiting);
    virtual void applySettings(bool commit);
    virtual void resetToDefaults();
    virtual bool isFreeProfileFileName(const std::string& path);
    // Imports or exports one profile file; profile -1 is the current one.
    // `path` is bytes as the system takes them. `reason` gets why an export
    // could not be written.
    virtual bool transferProfileFile(ProfileTransfer direction, int profile, const std::string& path,
                                     std::string* reason = nullptr);
    virtual ActionRecord* buttonAction(int index);
    // 521-unit buffer inside the current profile; `slot` gets the slot byte.
    virtual char16_t* launchPath(int index, uint8_t* slot);
    virtual char16_t* sendString(int index, uint8_t* slot);
    // Name buffer (21 units) of a profile (-1 = current), and its program
    // path buffer (521 units) through `programPath`; null for index > 4.
    virtual char16_t* profileName(int profile, char16_t** programPath);
    // Frees the old pages and makes them with `pageMaker` (none: the object
    // has no pages, which is no failure).
    virtual bool createPages(const std::string& skinsFolder, QObject* owner, int left, int top);
    // The pages' captions (through `pageMaker`).
    virtual void applyLanguage();
    virtual void onWindowMoved();
    // Applies a synchronised lighting effect to the current profile, or
    // withdraws it (`effect` null).
    virtual void applySyncEffect(const LightSyncRecord* effect, SyncEffectOptions options);
    // The declared settings of the model, bound to this object's current
    // profile; null for a model without them.
    virtual settings::SettingsModel* settingsModel() { return nullptr; }

    // ---- Identity and files --------------------------------------------------------
    // Whether `dev` is this model's vendor interface (never for a virtual
    // object's model).
    bool matchesHidDevice(const vx::hid::HidDevice& dev) const;
    // The model's pages (at most kMaxPages).
    std::span<const PageTableEntry> pageTable() const;
    // appliedProfile when `profile`'s program path equals `path` ignoring
    // case, else -1. Callers use only the sign.
    int matchProfileProgram(int profile, const char16_t* path) const;
    void setPageFont(const std::u16string& fontName, int charset);
    // Removes the model's configuration ini and its five profile files.
    void deleteConfigFiles();

    // ---- Connection and pages ---------------------------------------------
    bool isVirtual() const;
    bool isConnected() const;
    bool isAvailable(bool needReady) const;
    // Lets a bound device that went away go, binds the model's device when
    // one is plugged in, and says what changed.
    ConnectionChange updateConnection();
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
    // The host's millisecond tick, little-endian, in the model's stamp
    // feature report. False when the model takes no stamp.
    bool sendHostStamp();
    // Offered every input report by the shell; `data` excludes the report id.
    bool dispatchInputReport(vx::hid::HidDevice* dev, uint8_t reportId, uint16_t size, const uint8_t* data);

    DeviceHost& host() const { return *host_; }
    // Full path of a file in the configuration folder.
    std::string configFile(const std::string& name) const;
    // Full path of profile slot 0..4: "Default<n+1>" + the model's extension.
    std::string profileFilePath(int slot) const;
    // Records the end of a transfer in lastIoTick (and the precise clock
    // waitIdle measures the gap with).
    void stampLastIo();

    // ---- Fields ----------------------------------------------------------------
    bool busy = false;
    // A write into the device runs (from its first command to its last):
    // the program's close requests wait for its end.
    bool writeRunning = false;
    bool firmwareSupported = true;
    int lastAnswerCode = -1;
    int firmwareVersion = -1;
    // The product name the bound device reports.
    std::u16string hidProductName;
    uint32_t lastIoTick = 0;
    // Set in demo mode: the object acts as if its device were there.
    bool forcedVirtual = false;
    int attachCount = 0;
    int ioAttachCount = 0;
    vx::hid::HidDevice* hidDevice = nullptr;
    bool attachedOnce = false;
    bool ready = false;
    int activeProfile = 0;
    int appliedProfile = 0;
    int currentProfile = 0;
    std::array<std::array<char16_t, kPathUnits>, kProfileCount> programPaths{};
    // What makes and drives this object's pages; given by the composition
    // root. It outlives the page skins below (freed first).
    std::unique_ptr<DevicePages> pageMaker;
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
    void clearProgramPaths();

private:
    // waitIdle for the exchange that started with attachCount `attach`.
    bool waitIdleFor(int attach);

    DeviceHost* host_;
    DeviceModel model_;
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
