// Any bytes as an update manifest and as its signature file. A manifest the
// parser accepts must write back to JSON that reads as the same manifest,
// with every file name plain and every size within the limit; the refusal
// always carries a reason.
#include "devices/device_host.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "update/device_firmware.h"
#include "update/manifest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vx::update;
    static vx::devices::DeviceHost host;
    static vx::devices::KeyboardD55 keyboard(host);
    static vx::devices::MouseR17 mouse(host);
    static const std::vector<FirmwareModel> models = firmwareModelsOf({&keyboard, &mouse});

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)signatureFromFileText(bytes);
    for (Channel channel : {Channel::Stable, Channel::Beta}) {
        const ManifestParse r = parseManifest(bytes, models, channel);
        if (!r.manifest) {
            if (r.reason.isEmpty()) __builtin_trap();
            continue;
        }
        auto fileOk = [](const ReleaseFile& f) {
            return isSafeFileName(f.fileName) && f.size > 0 && f.size <= kMaxReleaseFileSize && f.sha256.size() == 32;
        };
        for (const auto& p : r.manifest->packages)
            if (!fileOk(p.file)) __builtin_trap();
        for (const auto& f : r.manifest->firmware)
            if (!fileOk(f.file)) __builtin_trap();
        const ManifestParse again = parseManifest(manifestToJson(*r.manifest), models, channel);
        if (!again.manifest || !(*again.manifest == *r.manifest)) __builtin_trap();
    }
    return 0;
}
