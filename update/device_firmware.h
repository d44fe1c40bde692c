// What the update check needs to know of the device objects: each model's
// name in the manifest with its firmware file-name rule, and the firmware
// version of a connected device.
#pragma once

#include "update/manifest.h"

#include <optional>
#include <vector>

namespace vx::devices {
class Device;
}

namespace vx::update {

// The firmware a connected device runs.
struct InstalledFirmware {
    QString model;               // "D55", "R17"
    quint16 version = 0;
};

// The model's name in the manifest: its model code ("D55", "R17", the
// extension of its profile files without the dot).
QString modelNameOf(const vx::devices::Device& device);

// The model with the device object's own firmware file-name parser (both
// numbers of the name must convert). The object must outlive the result.
FirmwareModel firmwareModelOf(const vx::devices::Device& device);

// The device's firmware when it is connected and its version is known.
std::optional<InstalledFirmware> installedFirmwareOf(const vx::devices::Device& device);

// Both of the above for a list of device objects (the registry, in order).
std::vector<FirmwareModel> firmwareModelsOf(const std::vector<const vx::devices::Device*>& devices);
std::vector<InstalledFirmware> installedFirmwareOf(const std::vector<const vx::devices::Device*>& devices);

}  // namespace vx::update
