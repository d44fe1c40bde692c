#include "devices/firmware_name.h"

#include <algorithm>
#include <cctype>

namespace vx::devices {

std::string FirmwareNameStem(const std::string& fileName) {
    if (fileName.size() < 4) return {};
    std::string ext = fileName.substr(fileName.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".hex") return {};
    // Keeps the ".", which the scan formats expect after the last number.
    return fileName.substr(0, fileName.size() - 3);
}

}  // namespace vx::devices
