// Any bytes as "lightSyncData.bin": the loader keeps a valid record or
// replaces it by the default, and never reads past the file.
#include "devices/light_sync.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vx::devices;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        char tmpl[] = "/tmp/vx_lightsync_fuzz_XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (!d) std::abort();
        return std::string(d);
    }();
    const std::string path = folder + "/" + kLightSyncFileName;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    bool repaired = false;
    LightSyncRecord r = loadLightSync(folder, &repaired);
    // A kept record is exactly the file's first 48 bytes.
    if (!repaired && (size != kLightSyncFileSize || std::memcmp(&r, data, sizeof r) != 0)) __builtin_trap();
    SyncCandidate devices[2] = {{1, true, true}, {2, true, true}};
    for (int bit = -1; bit < 40; bit += 7) (void)chooseSyncTargets(devices, &r, bit);
    return 0;
}
