/*
 * Translates device objects into the plain values the update code works with, so that the manifest
 * reader needs no knowledge of devices. The single-device functions do the conversion, and the
 * list versions apply them to non-null devices whose model supports firmware updates. One name
 * function serves both results, which keeps their model names comparable.
 */
#include "update/device_firmware.h"

#include "devices/device.h"

namespace vx::update {

QString modelNameOf(const vx::devices::Device& device) {
    QString ext = QString::fromUtf8(device.model().profileFileExtension);
    if (ext.startsWith(u'.')) ext.remove(0, 1);
    return ext;
}

FirmwareModel firmwareModelOf(const vx::devices::Device& device) {
    FirmwareModel m;
    m.model = modelNameOf(device);
    const vx::devices::Device* d = &device;
    m.versionOfFileName = [d](const QString& fileName) -> std::optional<quint16> {
        int version = -1, sum = -1;
        // Maps the parser's two int results to one optional: the checksum must be present but is
        // dropped, and a version beyond 16 bits is refused, not truncated by the cast.
        if (!vx::devices::parseFirmwareFileName(d->model(), fileName.toStdString(), version, sum)) return std::nullopt;
        if (version < 0 || version > 0xFFFF || sum < 0) return std::nullopt;
        return quint16(version);
    };
    return m;
}

std::optional<InstalledFirmware> installedFirmwareOf(const vx::devices::Device& device) {
    if (!device.isConnected() || device.firmwareVersion < 0 || device.firmwareVersion > 0xFFFF) return std::nullopt;
    return InstalledFirmware{modelNameOf(device), quint16(device.firmwareVersion)};
}

std::vector<FirmwareModel> firmwareModelsOf(const std::vector<const vx::devices::Device*>& devices) {
    std::vector<FirmwareModel> out;
    for (const auto* d : devices)
        if (d && d->model().supportsFirmwareUpdate()) out.push_back(firmwareModelOf(*d));
    return out;
}

std::vector<InstalledFirmware> installedFirmwareOf(const std::vector<const vx::devices::Device*>& devices) {
    std::vector<InstalledFirmware> out;
    for (const auto* d : devices)
        if (d && d->model().supportsFirmwareUpdate())
            if (auto f = installedFirmwareOf(*d)) out.push_back(*f);
    return out;
}

}  // namespace vx::update
