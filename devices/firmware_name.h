// Helpers shared by the models' firmware file-name parsers.
#pragma once

#include <string>

namespace vx::devices {

// The part of a firmware file name that is scanned for its numbers: the
// name without its last three characters, when the name ends in ".hex"
// (ignoring case). Empty when it does not.
std::string FirmwareNameStem(const std::string& fileName);

}  // namespace vx::devices
