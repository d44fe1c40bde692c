// The configurator's side of a firmware update without its windows: the
// checks a firmware file must pass before anything is sent, and the
// keyboard download with its attempts. The update window shows the
// language rows these report.
#pragma once

#include "devices/device_model.h"
#include "firmware/boot_loader.h"
#include "firmware/intel_hex.h"

#include <functional>
#include <string>
#include <vector>

namespace vx::hid {
class HidDevice;
}

namespace vx::firmware {

// Language rows of the update states.
enum UpdateRow : int {
    kRowFileError = 220,
    kRowConfirm = 221,
    kRowDeviceInitial = 222,
    kRowDeviceInitialFailed = 223,
    kRowDataWritten = 224,
    kRowDataWriteFailed = 225,
    kRowDataVerification = 226,
    kRowDataValidationFailed = 227,
    kRowDeviceReboot = 228,
    kRowRestartFailed = 229,
    kRowUpdateSuccessful = 230,
};

// Language rows of the updaters' safety texts.
enum SafetyRow : int {
    kRowDevicesInUse = 254,            // keyflash/mouseflash: another program drives the devices
    kRowDeviceLockUnusable = 255,      // %1: why the device lock cannot be made
    kRowCloseRefusedWhileWriting = 256,
    kRowMouseStaysInBootMode = 257,
    kRowNotMouseFirmware = 258,        // %1: the reason
    kRowNotKeyboardFirmware = 259,
    kRowEndPutOff = 260,
    kRowKeyboardVerifyFailed = 261,
    kRowConfiguratorDevicesInUse = 262,
    kRowFirmwareFileRefused = 263,     // %1: the reason
};

// What a device model says about its firmware files.
struct FirmwareFileRules {
    vx::devices::FirmwareUpdateMethod method = vx::devices::FirmwareUpdateMethod::None;
    std::string bootLoaderName;     // boot-loader download: the expected entry 1
    // Scans a bare file name (no folder) into (version, sum); -1 for a
    // field that did not convert; false when none did.
    std::function<bool(const std::string& bareName, int& first, int& second)> parseFileName;
};

// The rules of a device model: its update method, boot-loader name and
// file-name format. The model must outlive the rules.
FirmwareFileRules firmwareRulesOf(const vx::devices::DeviceModel& model);

struct FirmwareFileCheck {
    int result = 1;                 // 0 accepted, 1 rejected
    int version = -1;               // first number of the file name
    int sum = -1;                   // second number of the file name
    HexError hexError;              // when the HEX reading failed
    std::string reason;             // why it was rejected (for tools and logs)
};

// Reads the file into FirmwareImage (from `lines` when given) and runs the
// checks in order: the HEX reading, the file name against the rules with
// its sum equal to FirmwareImageSum, then by method: a boot-loader download
// needs the keyboard image to match the boot loader and the file name's
// version, a mouse boot device needs a mouse application (checkMouseImage:
// program area, entry and trailer).
// A model without an update method is rejected.
FirmwareFileCheck checkFirmwareFile(const FirmwareFileRules& rules, const std::string& fileName,
                                    const std::vector<std::string>* lines = nullptr);

// The bare name: what follows the last '/' (or '\\').
std::string bareFileName(const std::string& path);

enum class DownloadOutcome {
    NoBootLoader,     // no boot-loader interface of that keyboard (row 223)
    InitFailed,       // every attempt failed to initialise (row 223)
    WriteFailed,      // the last attempt failed to erase or write (row 225)
    VerifyFailed,     // the last attempt failed to verify (row 227)
    RestartFailed,    // written and verified; the keyboard did not come back (row 229)
    Success,          // row 230
};

struct KeyboardDownloadHooks {
    std::function<void(int row)> showStateRow;
    std::function<bool()> terminating;
};

// The keyboard download: finds the boot-loader interface of `keyboard`
// (same vendor id, product id and PnP bus number), then up to five
// attempts of init (until one succeeded), erase + write, verify; then the
// restart. `loader` must be of the Configurator flavour; its progress and
// terminating hooks are used as set.
DownloadOutcome runKeyboardDownload(BootLoader& loader, const vx::hid::HidDevice* keyboard,
                                    const ImageBytes& image, const KeyboardDownloadHooks& hooks);

}  // namespace vx::firmware
