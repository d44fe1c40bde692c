// Optional trace of HID traffic: one line per report, e.g.
//   12.345 vx:0 out 04 01 00 00 ...
// (time in ms since the trace started, device, direction or feature call,
// the bytes in hex with the report id first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vx::hid {

class HidTrace {
public:
    // Opens (truncates) the file; ok() tells whether that worked.
    explicit HidTrace(const std::string& path);
    ~HidTrace();
    HidTrace(const HidTrace&) = delete;
    HidTrace& operator=(const HidTrace&) = delete;

    bool ok() const { return file_ != nullptr; }
    // direction: "in", "out", "get", "set", "plug", "unplug".
    void log(const std::string& device, const char* direction, const uint8_t* data, size_t len);

    // Path from the command line (--hid-trace FILE) or VELTRAX_HID_TRACE;
    // empty when neither asks for a trace.
    static std::string pathFromArgs(int argc, char** argv);

private:
    std::FILE* file_ = nullptr;
    long long startNs_ = 0;
};

}  // namespace vx::hid
