// The D55 "Corvid" keyboard as data: identity, names, files, firmware, menu
// offers and counts.
#pragma once

#include "devices/device_model.h"

namespace vx::devices {

// The performance, backlight and assignment pages.
inline constexpr PageTableEntry kD55Pages[] = {{87, 87}, {88, 88}, {89, 89}};

// The fileNameFormat skips the three fields after the fixed prefix and converts only the last two,
// as hexadecimal: "Brisca-Halvard-Fennic-ABCDEF-V1.02-0210-0001" passes over "ABCDEF", "V1" and
// "02", then yields 0x0210 and 0x0001. ParseFirmwareFileName in device_d55.cpp spells out the same
// format as its own literal, so a change here must be made there too, and filePattern must keep
// matching the same names. The zero dpiStages, the empty dpi and the disabled dpiActions belong
// together.
inline constexpr DeviceModel kD55Model{
    .vendorId = 0x14A5,
    .productId = 0xB016,
    .vendorUsage = 0xFF19,
    .reportId = 9,
    .stampReportId = 63,
    .reportLength = 64,
    .productName = u"Corvid",
    .kind = DeviceKind::Keyboard,
    .imageFile = "D55/Device_Image.bmp",
    .profileFileExtension = ".D55",
    .profileFileCaption = "Corvid Profile",
    .configIni = "config_D55.ini",
    .firmware =
        {
            .minVersion = 0x0200,
            .maxVersion = 0x0299,
            .updateMethod = FirmwareUpdateMethod::BootLoaderDownload,
            .filePattern = "Brisca-Halvard-Fennic-??????" "-*.??" "-????" "-????",  // split literals: no trigraphs
            .fileNameFormat = "Brisca-Halvard-Fennic-%*[^-]-%*[^.].%*[^-]-%04x-%04x.",
            .fileCaption = "Corvid FW file",
            .bootLoaderName = "Brisca(Fennic)-Halvard",
        },
    .buttonMenu = {.mouseButtonActions = false, .dpiActions = false, .reportRateActions = false},
    .supportsLightSync = true,
    .pages = kD55Pages,
    .counts = {.buttons = 4, .actions = 4, .dpiStages = 0, .effects = 12, .effectSlots = 4, .keys = 111},
    .dpi = {},
};

}  // namespace vx::devices
