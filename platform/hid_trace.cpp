/*
 * Appends timestamped report lines to a text file, measuring time on a steady clock from
 * construction. A null file handle, left by an empty path or a failed open, turns each log call
 * into an immediate return.
 */
#include "platform/hid_trace.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace vx::hid {

static long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

HidTrace::HidTrace(const std::string& path) {
    if (!path.empty()) file_ = std::fopen(path.c_str(), "w");
    startNs_ = nowNs();
}

HidTrace::~HidTrace() {
    if (file_) std::fclose(file_);
}

void HidTrace::log(const std::string& device, const char* direction, const uint8_t* data, size_t len) {
    if (!file_) return;
    double ms = double(nowNs() - startNs_) / 1e6;
    std::fprintf(file_, "%.3f %s %s", ms, device.c_str(), direction);
    for (size_t i = 0; i < len; ++i) std::fprintf(file_, " %02x", data[i]);
    std::fputc('\n', file_);
    // Flushing after each line keeps what was logged so far if the process crashes.
    std::fflush(file_);
}

std::string HidTrace::pathFromArgs(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hid-trace") == 0 && i + 1 < argc) return argv[i + 1];
        // 12 is the length of "--hid-trace=", so "--hid-trace=a.log" yields "a.log".
        if (std::strncmp(argv[i], "--hid-trace=", 12) == 0) return argv[i] + 12;
    }
    if (const char* env = std::getenv("VELTRAX_HID_TRACE"); env && *env) return env;
    return {};
}

}  // namespace vx::hid
