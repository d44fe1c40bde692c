// An emulated USB device: one or more HID interfaces that are plugged into
// and unplugged from a VirtualBackend together, firmware state that lives in
// this object (so it survives unplug and plug), and optional persistence of
// the device's memory in a state file across program runs.
#pragma once

#include "emulator/usb_interface.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx::emu {

class EmulatedDevice {
public:
    explicit EmulatedDevice(std::string name);
    virtual ~EmulatedDevice();
    EmulatedDevice(const EmulatedDevice&) = delete;
    EmulatedDevice& operator=(const EmulatedDevice&) = delete;

    const std::string& name() const { return name_; }

    // Interfaces, in the order they are plugged in (interface numbers are
    // their positions). Replacing them is allowed only while unplugged, e.g.
    // when the device restarts as something else.
    void addInterface(std::shared_ptr<EmulatedInterface> iface);
    bool setInterfaces(std::vector<std::shared_ptr<EmulatedInterface>> ifaces);
    const std::vector<std::shared_ptr<EmulatedInterface>>& interfaces() const { return interfaces_; }

    // Plugging in enumerates the device: it gets a fresh USB address (so a
    // new bus number) every time, as on a real bus. The backend must outlive
    // the plugged state (a backend that is destroyed first detaches it).
    void plug(vx::hid::VirtualBackend* backend);
    void unplug();
    // The device drops off the bus and enumerates again (a reset after a
    // firmware update or a mode switch): unplug, then plug with a new address.
    void reenumerate();
    bool plugged() const;
    vx::hid::VirtualBackend* backend() const { return backend_; }
    uint32_t busNumber() const { return busNumber_; }

    // Firmware version reported as the USB release number (read by the host
    // at the next plug).
    void setVersion(uint16_t v);
    uint16_t version() const { return version_; }

    // Applied to every interface.
    void setTiming(const TimingModel& t);

    // Persistence. With a state file set, loadState() reads the memory the
    // device had at the end of an earlier run (false and no change when the
    // file is missing, of another device or damaged), and the memory is
    // written back whenever the firmware commits a change and when the
    // device object is destroyed.
    void setStateFile(const QString& path) { stateFile_ = path; }
    const QString& stateFile() const { return stateFile_; }
    bool loadState();
    bool saveState();

protected:
    // Firmware hooks.
    virtual void onPlugged() {}
    virtual void onUnplugged() {}
    // The device's persistent memory as one blob, and restoring it.
    virtual uint16_t stateTag() const { return 0; }
    virtual std::vector<uint8_t> saveMemory() const { return {}; }
    virtual bool restoreMemory(const std::vector<uint8_t>& blob) { (void)blob; return false; }
    // Called by firmware after it changed its persistent memory: saved to
    // the state file (when one is set).
    void memoryCommitted();
    // Derived destructors call this first, while their memory still exists.
    void finalSave();

private:
    void wire(EmulatedInterface* iface);

    std::string name_;
    std::vector<std::shared_ptr<EmulatedInterface>> interfaces_;
    vx::hid::VirtualBackend* backend_ = nullptr;
    uint32_t busNumber_ = 0;
    uint16_t version_ = 0;
    QString stateFile_;
    bool dirty_ = false;
    bool finalSaved_ = false;
};

// The state file format: "VXEMU1\0\0", tag (u16), blob length (u32), blob,
// Sum16-style checksum (u16, seed 0x5645) of everything before it.
std::vector<uint8_t> encodeStateFile(uint16_t tag, const std::vector<uint8_t>& blob);
bool decodeStateFile(const std::vector<uint8_t>& file, uint16_t tag, std::vector<uint8_t>* blob);

}  // namespace vx::emu
