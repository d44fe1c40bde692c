// The virtual back end: HID devices served in process by the emulator.
// The emulator implements VirtualEndpoint (the device side of one HID
// interface) and plugs endpoints in and out of a VirtualBackend; the program
// sees them through the same HidController and HidDevice as real hardware.
#pragma once

#include "platform/hid_backend.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx::hid {

class VirtualBackend;

class VirtualEndpoint {
public:
    virtual ~VirtualEndpoint() = default;

    // Identity and report descriptor as the device presents them. The path
    // is filled in by the back end when the endpoint is plugged in.
    virtual DeviceInfo identity() const = 0;
    virtual std::vector<uint8_t> reportDescriptor() const = 0;

    // Host → device. `data[0]` is the report id. Return false to make the
    // host's call fail (a stalled or refused transfer).
    virtual bool hostWrite(const uint8_t* data, size_t len) = 0;
    // buf[0] holds the requested report id; fill buf (len bytes) on success.
    virtual bool hostGetFeature(uint8_t* buf, size_t len) = 0;
    virtual bool hostSetFeature(const uint8_t* buf, size_t len) = 0;
    virtual bool hostIndexedString(int /*index*/, std::u16string& /*out*/) { return false; }
    virtual void hostOpened() {}
    virtual void hostClosed() {}

    bool plugged() const { return backend_ != nullptr; }
    const std::string& path() const { return path_; }

protected:
    // Device → host: one input report (report id first). Delivered to the
    // host on the UI thread, in order, from the event loop (never from inside
    // this call). Dropped while unplugged or not opened by the host.
    void sendInput(const uint8_t* data, size_t len);
    void sendInput(const std::vector<uint8_t>& report) { sendInput(report.data(), report.size()); }

private:
    friend class VirtualBackend;
    VirtualBackend* backend_ = nullptr;
    std::string path_;
};

class VirtualBackend : public HidBackend {
public:
    VirtualBackend();
    ~VirtualBackend() override;

    // Plugs an endpoint in (it gets the path "virtual:<n>", n counting up)
    // and raises a device change. Plugging an endpoint already in does nothing.
    void plug(const std::shared_ptr<VirtualEndpoint>& ep);
    // Unplugs it: its HidDevice reads as unplugged from the next scan on,
    // queued input is dropped, and a device change is raised.
    void unplug(VirtualEndpoint* ep);
    void unplugAll();
    std::vector<std::shared_ptr<VirtualEndpoint>> endpoints() const;

    std::vector<std::shared_ptr<HidDevice>> enumerate() override;

private:
    friend class VirtualEndpoint;
    class Device;
    struct Entry {
        std::shared_ptr<VirtualEndpoint> endpoint;
        std::shared_ptr<Device> device;
    };
    void queueInput(VirtualEndpoint* ep, std::vector<uint8_t> report);

    std::vector<Entry> entries_;
    int nextId_ = 0;
    QObject context_;   // receiver of queued input deliveries
    std::shared_ptr<bool> alive_;
};

}  // namespace vx::hid
