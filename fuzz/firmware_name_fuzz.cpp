// Any bytes as a firmware file name: the name patterns of both models
// (version and sum fields), the extension test and the bare name, as the
// configurator's file check and the release tools scan them; then the
// name with a valid image behind it through the whole file check.
#include "devices/keyboard/d55_model.h"
#include "devices/mouse/r17_model.h"
#include "firmware/firmware_update.h"
#include "firmware/intel_hex.h"
#include "fuzz/fuzz_util.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    for (const vx::devices::DeviceModel* model : {&vx::devices::kR17Model, &vx::devices::kD55Model}) {
        int version = -1, sum = -1;
        if (vx::devices::parseFirmwareFileName(*model, name, version, sum)) {
            if (version < -1 || sum < -1) __builtin_trap();
        }
    }
    (void)vx::firmware::hasHexExtension(name);
    const std::string bare = vx::firmware::bareFileName(name);
    if (bare.find('/') != std::string::npos) __builtin_trap();

    // The name as given to the file check, with a small complete image
    // behind it (from lines: no file is opened).
    const std::vector<std::string> lines{":0400000001020304F2", ":00000001FF"};
    for (const vx::devices::DeviceModel* model : {&vx::devices::kR17Model, &vx::devices::kD55Model}) {
        const auto check = vx::firmware::checkFirmwareFile(vx::firmware::firmwareRulesOf(*model), name, &lines);
        if (check.result == 0 && check.reason.size()) __builtin_trap();
    }
    return 0;
}
