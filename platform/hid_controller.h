// Enumerates HID devices, raises device-change and device-data events on the
// UI thread, and hands devices out to at most one owner at a time.
#pragma once

#include "platform/hid_backend.h"
#include "platform/hid_device.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace vx::hid {

class HidTrace;

class HidController : public QObject {
    Q_OBJECT
public:
    explicit HidController(std::unique_ptr<HidBackend> backend, QObject* parent = nullptr);
    ~HidController() override;

    HidBackend* backend() const { return backend_.get(); }

    // Re-reads the device list now (arrivals and removals take effect) and
    // raises deviceChange when anything changed, or always when `force`.
    void rescan(bool force = false);

    // Devices known now, plugged in, in the back end's order.
    std::vector<HidDevice*> devices() const;

    // Checks out the first plugged-in, unclaimed device for which `match`
    // returns true, opening it for I/O. Returns nullptr when none matches
    // or the chosen device cannot be opened.
    HidDevice* checkOutByCallback(const std::function<bool(HidDevice&)>& match);
    bool checkOut(HidDevice* dev);
    // Gives a device back (closes it). The pointer may be dangling afterwards
    // if the device was unplugged; callers clear their reference.
    void checkIn(HidDevice* dev);

    // Trace of every report in and out (null: none). Not owned.
    void setTrace(HidTrace* trace) { trace_ = trace; }
    HidTrace* trace() const { return trace_; }

    // Events enabled (the shell holds them off during start-up).
    void setEventsEnabled(bool on) { eventsEnabled_ = on; }

signals:
    // Something arrived or left. Queued and coalesced: one signal per burst.
    void deviceChange();
    // One input report of a checked-out device, in the order read.
    // `data` starts with the report id.
    void deviceData(vx::hid::HidDevice* device, quint8 reportId, const QByteArray& data);

private:
    friend class HidDevice;
    void scheduleScan();
    void onInput(HidDevice* dev, const uint8_t* data, size_t len);

    std::unique_ptr<HidBackend> backend_;
    std::vector<std::shared_ptr<HidDevice>> known_;     // plugged in
    std::vector<std::shared_ptr<HidDevice>> orphans_;   // unplugged but still checked out
    HidTrace* trace_ = nullptr;
    bool scanQueued_ = false;
    bool eventsEnabled_ = true;
};

}  // namespace vx::hid
