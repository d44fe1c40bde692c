// One HID interface as the program sees it, whatever serves it: a hidraw
// node of real hardware or a device of the in-process emulator.
#pragma once

#include "platform/hid_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::hid {

class HidController;

class HidDevice {
public:
    virtual ~HidDevice() = default;
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    const DeviceInfo& info() const { return info_; }
    const DeviceCaps& caps() const { return caps_; }
    const std::vector<uint8_t>& reportDescriptor() const { return descriptor_; }

    uint16_t vendorId() const { return info_.vendorId; }
    uint16_t productId() const { return info_.productId; }
    uint16_t versionNumber() const { return info_.versionNumber; }
    const std::u16string& productName() const { return info_.productName; }

    // Still present on the bus. Goes false on removal and never comes back:
    // a re-plugged device is a new HidDevice.
    bool pluggedIn() const { return pluggedIn_; }
    // Held by an owner through HidController::checkOut*.
    bool checkedOut() const { return checkedOut_; }

    // Value capabilities of one report type (input or output).
    std::vector<ValueCap> valueCaps(ReportType type) const;

    // I/O. All of them fail on a device that is not checked out or not
    // plugged in. `data[0]` is the report id in every call.
    // writeOutput writes one output report and tells how many bytes went out.
    bool writeOutput(const uint8_t* data, size_t len, size_t* written = nullptr);
    // getFeature: buf[0] holds the report id on entry; on success buf holds
    // the report (report id first), len bytes at most.
    bool getFeature(uint8_t* buf, size_t len);
    bool setFeature(const uint8_t* buf, size_t len);
    // USB string descriptor by index (hidraw cannot read these; the Linux
    // back end asks the parent USB device).
    bool indexedString(int index, std::u16string& out);

protected:
    HidDevice(DeviceInfo info, std::vector<uint8_t> descriptor);

    // Back-end specific parts.
    virtual bool doOpen() = 0;
    virtual void doClose() = 0;
    virtual bool doWrite(const uint8_t* data, size_t len, size_t* written) = 0;
    virtual bool doGetFeature(uint8_t* buf, size_t len) = 0;
    virtual bool doSetFeature(const uint8_t* buf, size_t len) = 0;
    virtual bool doIndexedString(int index, std::u16string& out) = 0;

    // Called by the back end for every input report read from the device
    // (on the UI thread). Hands it to the controller.
    void deliverInput(const uint8_t* data, size_t len);

private:
    friend class HidController;
    DeviceInfo info_;
    std::vector<uint8_t> descriptor_;
    DeviceCaps caps_;
    bool pluggedIn_ = true;
    bool checkedOut_ = false;
    HidController* controller_ = nullptr;
};

}  // namespace vx::hid
