// What a device object needs from the program that hosts it: the HID
// controller, the configuration folder, whether the program is shutting
// down, whether a firmware update runs on a device, and requests the device
// raises towards the shell. The shell fills one of these and keeps it alive
// longer than every device object; tests fill only what they need.
#pragma once

#include "devices/config_files.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vx::hid {
class HidController;
}

namespace vx::devices {

class Device;

struct DeviceHost {
    // Hands out HID devices; none: the objects never bind hardware.
    vx::hid::HidController* controller = nullptr;
    // Folder of the configuration and profile files (bytes as the system
    // takes them), ending in '/'.
    std::string configFolder;
    // The program only looks: no file of the configuration folder is
    // written, moved or created (damaged files are reported, not replaced;
    // what a binding adopts from a device stays in memory).
    bool readOnlyFiles = false;
    // A file of the configuration folder could not be read or written, or
    // was damaged (see ConfigFiles). The program tells the user.
    std::function<void(const Device& device, const FileProblem& problem)> fileProblemReported;

    // True once the program is terminating: waits end, nothing new starts.
    std::function<bool()> isTerminating;
    // True while a firmware update runs on that device object.
    std::function<bool(const Device&)> isFirmwareUpdateRunning;
    // A device reported a button whose action is "launch a program" or
    // "type a text" (event code 0x11 with one data byte). The shell queues
    // the request of that device object and acts on it from its event loop,
    // never from inside the report handler.
    std::function<void(const Device& device, uint8_t actionByte)> postRunAction;

    bool terminating() const { return isTerminating && isTerminating(); }
    bool firmwareUpdateRunning(const Device& d) const {
        return isFirmwareUpdateRunning && isFirmwareUpdateRunning(d);
    }
    void reportFileProblem(const Device& device, const FileProblem& p) const {
        if (fileProblemReported) fileProblemReported(device, p);
    }
    // Sets up a store's file rules to follow this host.
    void connectFiles(ConfigFiles& files, const Device& device) const {
        files.readOnly = readOnlyFiles;
        files.sink = [this, &device](const FileProblem& p) { reportFileProblem(device, p); };
    }
    void runAction(const Device& device, uint8_t actionByte) const {
        if (postRunAction) postRunAction(device, actionByte);
    }
};

}  // namespace vx::devices
