// Shared pieces of the update tests: the two device models, test keys,
// release files and published manifests in a served folder, and a check
// that waits for its result.
#pragma once

#include "devices/device_host.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "update/device_firmware.h"
#include "update/manifest.h"
#include "update/signature.h"
#include "update/update_client.h"

#include <QByteArray>
#include <QString>

namespace vx::update::test {

// The device objects the configurator has; their file-name rules are what
// the manifest is checked against.
struct TestDevices {
    vx::devices::DeviceHost host;
    vx::devices::KeyboardD55 keyboard{host};
    vx::devices::MouseR17 mouse{host};
    std::vector<FirmwareModel> models() const { return firmwareModelsOf({&keyboard, &mouse}); }
};

// Key pairs made once per test run (never the release key).
const PrivateKey& testKey();
const PrivateKey& otherKey();

// Names that fit the devices' firmware patterns.
QString keyboardFirmwareName(quint16 version, quint16 sum = 0x1234);
QString mouseFirmwareName(quint16 version, quint16 sum = 0xABCD);

// Some bytes, different for each seed.
QByteArray someBytes(int size, int seed);

// Writes `bytes` as `folder`/`name` and returns its manifest entry (notes
// in English and German).
ReleaseFile writeReleaseFile(const QString& folder, const QString& name, const QByteArray& bytes);

bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Every entry of a folder, hidden ones too.
QStringList folderEntries(const QString& folder);

// Writes manifest.json and manifest.json.sig into `folder`, signed by `key`.
void publish(const QString& folder, const QByteArray& manifestJson, const PrivateKey& key);
void publish(const QString& folder, const Manifest& manifest, const PrivateKey& key);

// Runs a check and waits for its result (fails the test on a time-out).
CheckResult runCheck(UpdateClient& client, const CheckOptions& options, int timeoutMs = 20000);

}  // namespace vx::update::test
