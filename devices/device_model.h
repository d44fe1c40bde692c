// DeviceModel: the description of one device model as data — its identity
// on the bus, its names and files, its firmware, what its button menu
// offers, and its counts. Each model has one constexpr description in its
// folder (devices/mouse/r17_model.h, devices/keyboard/d55_model.h); the
// device object is built with it and reads it, so the model classes keep
// only the behaviour that really differs, and a further model is a
// description plus that code.
//
// Texts: narrow texts (file names, captions, patterns) are UTF-8, the
// product name is UTF-16.
#pragma once

#include <QFlags>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vx::hid {
class HidDevice;
}

namespace vx::devices {

// The kind of a device. The values are its bit in a kind mask, the form the
// lighting-synchronisation record stores the kinds that take part in.
enum class DeviceKind : uint32_t {
    Keyboard = 0x1,
    Mouse = 0x2,
};
// A set of device kinds (a kind mask).
Q_DECLARE_FLAGS(DeviceKinds, DeviceKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(DeviceKinds)

// How the configurator brings new firmware onto a device.
enum class FirmwareUpdateMethod : uint8_t {
    None,                // the configurator does not update this model
    BootLoaderDownload,  // the keyboard's boot loader takes the image over HID
    MouseBootDevice,     // the mouse restarts as a boot device that is flashed
};

// Tab caption and page caption of one page, as rows of the language table.
struct PageTableEntry {
    int tabText;
    int captionText;
};

// Which groups of actions the button-assignment menu offers for the
// model's buttons or keys. The DPI and report-rate groups are offered only
// beside the mouse-button actions.
struct ButtonMenuOffers {
    bool mouseButtonActions = false;  // clicks, double click, fire button, button repeat
    bool dpiActions = false;          // DPI cycle, up and down
    bool reportRateActions = false;   // report-rate cycle, up and down
};

// The DPI steps of a sensor: entry i stands for min + step * i DPI and
// holds the code the device stores for it.
struct DpiTable {
    int min = 0;
    int step = 0;
    std::span<const uint8_t> codes;

    constexpr bool empty() const { return codes.empty(); }
    constexpr int max() const { return codes.empty() ? 0 : min + step * int(codes.size() - 1); }
};

struct FirmwareDescription {
    // Versions the configurator works with; outside them nothing is read from
    // or written to the device's memory.
    uint16_t minVersion = 0;
    uint16_t maxVersion = 0;
    FirmwareUpdateMethod updateMethod = FirmwareUpdateMethod::None;
    // Name pattern of the firmware files (wildcards '?' and '*'), for the
    // file dialog's filter.
    std::string_view filePattern;
    // The same name as a scanf format whose two "%04x" fields are the
    // version and the image sum; scanned on the name without its "hex"
    // extension (the "." stays).
    std::string_view fileNameFormat;
    std::string_view fileCaption;  // file dialog caption of the firmware files
    // The boot loader's name in the image's information block (entry 1);
    // empty when the update method has no boot loader.
    std::string_view bootLoaderName;

    constexpr bool supports(uint16_t version) const { return minVersion <= version && version <= maxVersion; }
};

struct DeviceCounts {
    int buttons = 0;      // physical buttons or keys that take an action
    int actions = 0;      // assignable actions (a button on every layer)
    int dpiStages = 0;    // DPI stages the user switches between
    int effects = 0;      // lighting effects (the keyboard: effect types)
    int effectSlots = 0;  // effects kept side by side, one of them shown
    int keys = 0;         // key positions of the device picture
};

struct DeviceModel {
    // ---- Identity of the vendor interface ----------------------------------
    // A model without vendor and product id has no hardware: its device
    // object is virtual.
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t vendorUsage = 0;      // usage page and usage of the vendor interface
    uint8_t reportId = 0;          // command output reports and their input answers
    uint8_t stampReportId = 0;     // feature report taking the host's tick; 0 none
    uint16_t reportLength = 64;    // input and output reports, report id included

    // ---- Names and files ------------------------------------------------------
    std::u16string_view productName;        // shown in the window and the menus
    DeviceKind kind = DeviceKind::Keyboard;
    std::string_view imageFile;             // device picture, relative to the skins folder
    std::string_view profileFileExtension;  // ".R17": profile files "Default<n>" + this
    std::string_view profileFileCaption;    // file dialog caption of the profile files
    std::string_view configIni;             // the model's ini file in the configuration folder

    FirmwareDescription firmware;

    // ---- What the windows offer ------------------------------------------------
    ButtonMenuOffers buttonMenu;
    bool supportsLightSync = true;
    std::span<const PageTableEntry> pages;  // at most Device::kMaxPages

    DeviceCounts counts;
    DpiTable dpi;  // empty for a model without a sensor

    constexpr bool hasHardware() const { return vendorId != 0 && productId != 0; }
    // Bytes of an input report after its report id.
    constexpr uint16_t inputDataSize() const { return uint16_t(reportLength - 1); }
    constexpr bool supportsFirmwareUpdate() const {
        return firmware.updateMethod != FirmwareUpdateMethod::None;
    }
};

// Whether `dev` is this model's vendor interface: plugged in, the model's
// vendor and product id, usage page and usage equal to the vendor usage,
// input and output reports of the model's length, and the model's report
// id among both the input and the output value capabilities.
bool matchesVendorInterface(const DeviceModel& model, const vx::hid::HidDevice& dev);

// Version and image sum from a firmware file name (bare name, no folder)
// by the model's file-name format; -1 for a field that did not convert.
// False when the name does not end in ".hex" (any case) or neither field
// converted.
bool parseFirmwareFileName(const DeviceModel& model, const std::string& fileName, int& version, int& sum);

// "Default<slot+1>" + the model's profile file extension.
std::string profileFileName(const DeviceModel& model, int slot);

}  // namespace vx::devices
