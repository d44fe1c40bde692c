/*
 * Keeps a device list in step with the back end and lends each device to one owner at a time.
 * Back-end change callbacks queue a single rescan, which compares the fresh enumeration with
 * known_ by object identity. A device that vanishes while checked out goes to orphans_, so its
 * object outlives the unplug until checkIn closes it. Input comes up from a device through onInput
 * to the deviceData signal.
 */
#include "platform/hid_controller.h"

#include "platform/hid_trace.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace vx::hid {

HidController::HidController(std::unique_ptr<HidBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    backend_->setChangeCallback([this] { scheduleScan(); });
    known_ = backend_->enumerate();
    // Devices present at construction raise no deviceChange; without this back pointer their input
    // would be dropped and their I/O not traced.
    for (auto& d : known_) d->controller_ = this;
    backend_->start();
}

HidController::~HidController() {
    for (auto& d : known_)
        if (d->checkedOut_) { d->doClose(); d->checkedOut_ = false; }
    for (auto& d : orphans_)
        if (d->checkedOut_) { d->doClose(); d->checkedOut_ = false; }
    backend_->setChangeCallback({});
}

void HidController::scheduleScan() {
    if (scanQueued_) return;
    scanQueued_ = true;
    // Queued, so that a burst of udev events or emulator plugs gives one
    // device-change event, raised from the event loop and never from inside
    // a back-end callback.
    QMetaObject::invokeMethod(this, [this] {
        scanQueued_ = false;
        rescan(false);
    }, Qt::QueuedConnection);
}

void HidController::rescan(bool force) {
    auto now = backend_->enumerate();
    bool changed = force;
    // Removals: devices we knew that are gone.
    for (auto& d : known_) {
        if (std::find(now.begin(), now.end(), d) == now.end()) {
            d->pluggedIn_ = false;
            changed = true;
            if (trace_) trace_->log(d->info().path, "unplug", nullptr, 0);
            if (d->checkedOut_) orphans_.push_back(d);  // owner still holds it
        }
    }
    for (auto& d : now) {
        if (std::find(known_.begin(), known_.end(), d) == known_.end()) {
            d->controller_ = this;
            changed = true;
            if (trace_) trace_->log(d->info().path, "plug", nullptr, 0);
        }
    }
    known_ = std::move(now);
    // With events disabled the change still lands in known_, but its signal is dropped, not
    // postponed: a later unforced rescan stays silent about it.
    if (changed && eventsEnabled_) emit deviceChange();
}

std::vector<HidDevice*> HidController::devices() const {
    std::vector<HidDevice*> out;
    for (auto& d : known_)
        if (d->pluggedIn_) out.push_back(d.get());
    return out;
}

bool HidController::checkOut(HidDevice* dev) {
    if (!dev || !dev->pluggedIn_ || dev->checkedOut_) return false;
    if (!dev->doOpen()) return false;
    dev->checkedOut_ = true;
    return true;
}

// A device that matches but fails to open does not end the search. checkOut tests the state again
// because `match` may have changed it.
HidDevice* HidController::checkOutByCallback(const std::function<bool(HidDevice&)>& match) {
    // Copy: `match` may pump events that change the list.
    auto list = known_;
    for (auto& d : list) {
        if (!d->pluggedIn_ || d->checkedOut_) continue;
        if (!match(*d)) continue;
        if (checkOut(d.get())) return d.get();
    }
    return nullptr;
}

void HidController::checkIn(HidDevice* dev) {
    if (!dev) return;
    auto release = [dev](std::vector<std::shared_ptr<HidDevice>>& v, bool erase) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it->get() != dev) continue;
            if (dev->checkedOut_) { dev->doClose(); dev->checkedOut_ = false; }
            // May drop the last reference and destroy dev; it also invalidates the iterator, hence
            // the immediate return.
            if (erase) v.erase(it);
            return true;
        }
        return false;
    };
    if (!release(known_, false)) release(orphans_, true);
}

void HidController::onInput(HidDevice* dev, const uint8_t* data, size_t len) {
    if (trace_) trace_->log(dev->info().path, "in", data, len);
    if (!eventsEnabled_) return;
    // Reading data[0] needs a non-empty report, which deliverInput ensures. QByteArray copies the
    // bytes, so receivers may keep them.
    emit deviceData(dev, data[0], QByteArray(reinterpret_cast<const char*>(data), int(len)));
}

}  // namespace vx::hid
