/*
 * Connects in-process endpoints to the host-side device interface. Host calls run straight through
 * a Device into its endpoint, while input goes the other way as a queued call on the event loop.
 * An entry owns both halves; the Device refers to its endpoint only weakly, and the endpoint's raw
 * backend_ pointer doubles as its plugged flag. Plugging and unplugging both finish updating this
 * state before the change notification goes out.
 */
#include "platform/hid_virtual.h"

#include <QMetaObject>

#include <algorithm>

namespace vx::hid {

class VirtualBackend::Device : public HidDevice {
public:
    Device(const std::shared_ptr<VirtualEndpoint>& ep, DeviceInfo info)
        : HidDevice(std::move(info), ep->reportDescriptor()), ep_(ep) {}

    void receive(const uint8_t* data, size_t len) {
        if (open_) deliverInput(data, len);
    }
    bool isOpen() const { return open_; }
    void detach() { ep_.reset(); }

protected:
    bool doOpen() override {
        auto ep = ep_.lock();
        if (!ep) return false;
        open_ = true;
        ep->hostOpened();
        return true;
    }
    void doClose() override {
        open_ = false;
        if (auto ep = ep_.lock()) ep->hostClosed();
    }
    bool doWrite(const uint8_t* data, size_t len, size_t* written) override {
        auto ep = ep_.lock();
        if (!ep || !ep->plugged()) return false;
        // Like the HID class driver: a write shorter than the output report
        // is refused, a longer one is cut to the report length.
        size_t want = caps().outputReportLength;
        // With a 65-byte output report, a 64-byte write fails, while a 70-byte write hands over 65
        // bytes and reports 65 as written. A device without output reports has length 0 and
        // refuses every write.
        if (want == 0 || len < want) return false;
        if (!ep->hostWrite(data, want)) return false;
        if (written) *written = want;
        return true;
    }
    bool doGetFeature(uint8_t* buf, size_t len) override {
        auto ep = ep_.lock();
        return ep && ep->plugged() && ep->hostGetFeature(buf, len);
    }
    bool doSetFeature(const uint8_t* buf, size_t len) override {
        auto ep = ep_.lock();
        return ep && ep->plugged() && ep->hostSetFeature(buf, len);
    }
    bool doIndexedString(int index, std::u16string& out) override {
        auto ep = ep_.lock();
        return ep && ep->plugged() && ep->hostIndexedString(index, out);
    }

private:
    std::weak_ptr<VirtualEndpoint> ep_;
    bool open_ = false;
};

void VirtualEndpoint::sendInput(const uint8_t* data, size_t len) {
    if (!backend_ || !data || len == 0) return;
    // The bytes are copied because delivery happens later, when the caller's buffer may be gone.
    backend_->queueInput(this, std::vector<uint8_t>(data, data + len));
}

VirtualBackend::VirtualBackend() : alive_(std::make_shared<bool>(true)) {}

VirtualBackend::~VirtualBackend() {
    *alive_ = false;
    // Other owners can keep endpoints and devices alive past this point. Clearing both directions
    // makes such endpoints read as unplugged and makes later host calls on such devices fail.
    for (auto& e : entries_) {
        e.endpoint->backend_ = nullptr;
        e.device->detach();
    }
}

void VirtualBackend::plug(const std::shared_ptr<VirtualEndpoint>& ep) {
    // A non-null backend_ may also belong to another back end: an endpoint is plugged into one at
    // a time.
    if (!ep || ep->backend_) return;
    ep->backend_ = this;
    // Numbers are not reused, so an endpoint plugged in again as the second plug moves from
    // "virtual:0" to "virtual:1".
    ep->path_ = "virtual:" + std::to_string(nextId_++);
    DeviceInfo info = ep->identity();
    info.path = ep->path_;
    entries_.push_back({ep, std::make_shared<Device>(ep, std::move(info))});
    notifyChanged();
}

void VirtualBackend::unplug(VirtualEndpoint* ep) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [ep](const Entry& e) { return e.endpoint.get() == ep; });
    if (it == entries_.end()) return;
    // Must come before the erase, which may drop the last reference and destroy the endpoint.
    ep->backend_ = nullptr;
    entries_.erase(it);
    notifyChanged();
}

void VirtualBackend::unplugAll() {
    while (!entries_.empty()) unplug(entries_.front().endpoint.get());
}

std::vector<std::shared_ptr<VirtualEndpoint>> VirtualBackend::endpoints() const {
    std::vector<std::shared_ptr<VirtualEndpoint>> out;
    for (auto& e : entries_) out.push_back(e.endpoint);
    return out;
}

std::vector<std::shared_ptr<HidDevice>> VirtualBackend::enumerate() {
    std::vector<std::shared_ptr<HidDevice>> out;
    for (auto& e : entries_) out.push_back(e.device);
    return out;
}

void VirtualBackend::queueInput(VirtualEndpoint* ep, std::vector<uint8_t> report) {
    std::weak_ptr<Device> weak;
    for (auto& e : entries_)
        if (e.endpoint.get() == ep) weak = e.device;
    std::weak_ptr<bool> alive = alive_;
    // The lambda holds weak references only, so a waiting report neither keeps a device alive nor
    // reaches a destroyed one.
    QMetaObject::invokeMethod(&context_, [weak, alive, report = std::move(report)] {
        auto a = alive.lock();
        if (!a || !*a) return;
        auto dev = weak.lock();
        // Delivered only while the device is still plugged in and open.
        if (dev && dev->pluggedIn()) dev->receive(report.data(), report.size());
    }, Qt::QueuedConnection);
}

}  // namespace vx::hid
