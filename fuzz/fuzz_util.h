// Small helpers shared by the fuzz targets: a private scratch folder and
// writing the input to a file there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vx::fuzz {

// A folder of this process, made once, ending in '/'.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        char tmpl[] = "/tmp/vx_fuzz_XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (!d) std::abort();
        return std::string(d) + "/";
    }();
    return folder;
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace vx::fuzz
