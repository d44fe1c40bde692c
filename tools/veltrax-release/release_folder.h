// A release folder: the files one channel of the update server serves.
//
//   *.hex                  firmware, named after its device's pattern
//                          ("Brisca-GamingMouse-Ostrel-<version>-<sum>.hex", ...)
//   *.deb                  the configurator, "<package>_<version>_<architecture>.deb"
//   <file>.<language>.txt  release notes of <file> (UTF-8); "en" and "de" required
//   manifest.json          written by sign
//   manifest.json.sig      written by sign
//
// Anything else makes sign refuse the folder, so nothing is published by
// mistake (a key file, a stray copy). Subfolders (such as beta/, the beta
// channel's own folder) are not part of it.
#pragma once

#include "update/manifest.h"
#include "update/signature.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vx::devices {
class Device;
}

namespace vx::release {

// The device models veltrax-release knows (their file-name rules and
// firmware checks come from the device objects).
class DeviceModels {
public:
    DeviceModels();
    ~DeviceModels();
    const std::vector<vx::update::FirmwareModel>& models() const { return models_; }
    // The device whose firmware file name `fileName` is; null when none.
    const vx::devices::Device* deviceOfFirmwareFile(const QString& fileName) const;

private:
    struct Objects;
    std::unique_ptr<Objects> objects_;
    std::vector<vx::update::FirmwareModel> models_;
};

struct FolderReport {
    bool ok = false;
    QString reason;          // why not
    QStringList lines;       // what was found, for the user
};

// Builds manifest.json from the release files of `folder`, signs it with
// `key` and writes manifest.json and manifest.json.sig; then verifies the
// result. Firmware files must pass the configurator's own file checks.
FolderReport signFolder(const QString& folder, const vx::update::PrivateKey& key, vx::update::Channel channel,
                        const DeviceModels& devices);

// Checks the signature of manifest.json with `key`, parses it, and checks
// that every listed file is there with its size and SHA-256 (firmware also
// through the configurator's file checks). Unlisted release files are
// mentioned, not refused. `channel`: the one the manifest must name; when
// not given, the one it names.
FolderReport verifyFolder(const QString& folder, const vx::update::PublicKey& key,
                          std::optional<vx::update::Channel> channel, const DeviceModels& devices);

}  // namespace vx::release
