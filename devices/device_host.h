// What a device object needs from the program that hosts it: the HID
// controller, the configuration folder, whether the program is shutting
// down, whether a firmware update runs on a device, and requests the device
// raises towards the shell. The shell fills one of these and keeps it alive
// longer than every device object; tests fill only what they need.
#pragma once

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
    // Folder of the configuration and profile files, UTF-8, ending in '/'.
    std::string configFolder;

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
    void runAction(const Device& device, uint8_t actionByte) const {
        if (postRunAction) postRunAction(device, actionByte);
    }
};

}  // namespace vx::devices
