// The R17 "Aurel" mouse as data: identity, names, files, firmware, menu
// offers, counts and the DPI table of its sensor.
#pragma once

#include "devices/device_model.h"

#include <cstdint>

namespace vx::devices {

// Sensor codes of 200, 300, ... 5000 DPI.
inline constexpr uint8_t kR17DpiCodes[] = {4,  6,  8,  11, 13, 15, 18, 20, 22,  25,  27,  29,  32,  34,  36,  39, 41,
                                           43, 46, 48, 50, 52, 55, 57, 59, 62,  64,  66,  69,  71,  73,  76,  78, 80,
                                           83, 85, 87, 90, 92, 94, 97, 99, 101, 104, 106, 108, 111, 113, 115};

// The performance, backlight and assignment pages.
inline constexpr PageTableEntry kR17Pages[] = {{87, 87}, {88, 88}, {89, 89}};

inline constexpr DeviceModel kR17Model{
    .vendorId = 0x14A5,
    .productId = 0xB013,
    .vendorUsage = 0xFF32,
    .reportId = 4,
    .stampReportId = 63,
    .reportLength = 64,
    .productName = u"Aurel",
    .kind = DeviceKind::Mouse,
    .imageFile = "R17/Device_Image.bmp",
    .profileFileExtension = ".R17",
    .profileFileCaption = "Aurel Profile",
    .configIni = "config_R17.ini",
    .firmware =
        {
            .minVersion = 0x0001,
            .maxVersion = 0x0099,
            .updateMethod = FirmwareUpdateMethod::MouseBootDevice,
            .filePattern = "Brisca-GamingMouse-Ostrel-????" "-????",  // split literals: no trigraphs
            .fileNameFormat = "Brisca-GamingMouse-Ostrel-%04x-%04x.",
            .fileCaption = "Aurel FW file",
            .bootLoaderName = {},
        },
    .buttonMenu = {.mouseButtonActions = true, .dpiActions = false, .reportRateActions = false},
    .supportsLightSync = true,
    .pages = kR17Pages,
    .counts = {.buttons = 8, .actions = 16, .dpiStages = 3, .effects = 4, .effectSlots = 1, .keys = 0},
    .dpi = {.min = 200, .step = 100, .codes = kR17DpiCodes},
};

}  // namespace vx::devices
