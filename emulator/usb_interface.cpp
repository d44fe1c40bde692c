/*
 * Moves reports between the host and the emulated firmware through one due-time queue, and makes
 * chosen transfers fail, change or arrive late. A host write is recorded and queued until
 * onOutputReport is due; sendReport queues the firmware's input reports the other way, ending in
 * deliver. Feature and string requests skip the queue and are answered inside the host's call.
 * Each fault stores the value a running total must reach, so every path raises its total before
 * asking takeFault.
 */
#include "emulator/usb_interface.h"

#include "platform/wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vx::emu {

namespace {
constexpr size_t kMaxReceived = 20000;
}

EmulatedInterface::EmulatedInterface() = default;
EmulatedInterface::~EmulatedInterface() = default;

// --- faults ---------------------------------------------------------------

void EmulatedInterface::dropInput(int n) {
    // The trigger is an absolute count: with 7 inputs already produced, n = 2 stores 9. An n of
    // zero or less arms nothing.
    if (n > 0) faults_.push_back(Fault{FaultKind::DropInput, inputsProduced_ + n, 0, {}});
}

void EmulatedInterface::delayInput(int n, int64_t extraMicros) {
    if (n > 0) faults_.push_back(Fault{FaultKind::DelayInput, inputsProduced_ + n, std::max<int64_t>(0, extraMicros), {}});
}

void EmulatedInterface::corruptInput(int n, std::function<void(std::vector<uint8_t>&)> mutate) {
    if (n > 0) faults_.push_back(Fault{FaultKind::CorruptInput, inputsProduced_ + n, 0, std::move(mutate)});
}

void EmulatedInterface::refuseWrite(int n) {
    if (n > 0) faults_.push_back(Fault{FaultKind::RefuseWrite, writeAttempts_ + n, 0, {}});
}

void EmulatedInterface::refuseFeature(int n) {
    if (n > 0) faults_.push_back(Fault{FaultKind::RefuseFeature, featureCalls_ + n, 0, {}});
}

void EmulatedInterface::unplugAfterReports(int n) {
    if (n > 0) faults_.push_back(Fault{FaultKind::UnplugAfter, reportsTotal_ + n, 0, {}});
}

void EmulatedInterface::clearFaults() { faults_.clear(); }

// Matches on equality and removes one fault per call. The totals rise by one and each value is
// tested once per kind, so of two faults of one kind armed for the same count only the first
// fires; the other stays listed until clearFaults.
bool EmulatedInterface::takeFault(FaultKind kind, int count, Fault* out) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->kind == kind && it->at == count) {
            // Moved out before the erase, which destroys the stored mutate function.
            if (out) *out = std::move(*it);
            faults_.erase(it);
            return true;
        }
    }
    return false;
}

void EmulatedInterface::countReport() {
    ++counters_.reports;
    ++reportsTotal_;
    if (takeFault(FaultKind::UnplugAfter, reportsTotal_, nullptr) && unplugHandler_) unplugHandler_();
}

void EmulatedInterface::discardInFlight() {
    queue_.clear();
    // Due times are clamped to these, so a long delay left here would also hold back reports sent
    // after the next plug.
    lastOutDue_ = lastInDue_ = 0;
}

void EmulatedInterface::blockFor(int64_t micros) {
    if (timing_.featureCallsBlock && micros > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

// --- host side ------------------------------------------------------------

bool EmulatedInterface::hostWrite(const uint8_t* data, size_t len) {
    if (!plugged() || !data || len == 0) return false;
    ++writeAttempts_;
    if (takeFault(FaultKind::RefuseWrite, writeAttempts_, nullptr)) {
        ++counters_.writesRefused;
        return false;
    }
    ++counters_.writes;
    std::vector<uint8_t> report(data, data + len);
    received_.push_back({Transfer::Kind::Output, report});
    if (received_.size() > kMaxReceived) received_.pop_front();

    // The firmware sees the report after the OUT latency, in write order.
    int64_t due = std::max(vx::platform::monotonicMicros() + timing_.outMicros, lastOutDue_);
    // Later writes are clamped to this time. If outMicros drops from 1000 to 0, a write at 5000 is
    // due at 6000 and one at 5200 waits until 6000 too.
    lastOutDue_ = due;
    std::string path = this->path();
    queue_.schedule(due, [this, path, due, report = std::move(report)] {
        // Lost when the device left the bus (or came back as a new device).
        if (!plugged() || this->path() != path) return;
        handlingDue_ = due;
        onOutputReport(report);
        handlingDue_ = -1;
    });
    // Counted after queuing: an unplug fault firing here takes this report with it, so the write
    // succeeds but the firmware never sees it.
    countReport();
    return true;
}

bool EmulatedInterface::hostGetFeature(uint8_t* buf, size_t len) {
    if (!plugged() || !buf || len == 0) return false;
    ++featureCalls_;
    if (takeFault(FaultKind::RefuseFeature, featureCalls_, nullptr)) {
        ++counters_.featuresRefused;
        return false;
    }
    uint8_t id = buf[0];
    received_.push_back({Transfer::Kind::GetFeature, {id}});
    if (received_.size() > kMaxReceived) received_.pop_front();
    // Comes after the fault check, so a call refused by a fault returns at once, while one the
    // firmware stalls has already waited.
    blockFor(timing_.outMicros + timing_.inMicros);
    std::vector<uint8_t> report;
    if (!onGetFeature(id, report) || report.empty()) {
        ++counters_.featuresRefused;
        return false;
    }
    // The host gets back the id it asked for, whatever the firmware put there. The empty check
    // above makes index 0 valid.
    report[0] = id;
    // The device sends its whole report; a shorter request gets the start of
    // it (as a control transfer with a smaller length), a longer one the
    // report followed by zeros.
    std::fill(buf, buf + len, 0);
    std::copy_n(report.begin(), std::min(len, report.size()), buf);
    ++counters_.featureGets;
    countReport();
    return true;
}

bool EmulatedInterface::hostSetFeature(const uint8_t* buf, size_t len) {
    if (!plugged() || !buf || len == 0) return false;
    ++featureCalls_;
    if (takeFault(FaultKind::RefuseFeature, featureCalls_, nullptr)) {
        ++counters_.featuresRefused;
        return false;
    }
    std::vector<uint8_t> report(buf, buf + len);
    received_.push_back({Transfer::Kind::SetFeature, report});
    if (received_.size() > kMaxReceived) received_.pop_front();
    blockFor(timing_.outMicros);
    // Runs at once, so the firmware can see this before an output report that was written earlier
    // and is still queued.
    if (!onSetFeature(report)) {
        ++counters_.featuresRefused;
        return false;
    }
    ++counters_.featureSets;
    countReport();
    return true;
}

bool EmulatedInterface::hostIndexedString(int index, std::u16string& out) {
    if (!plugged()) return false;
    // Also told about indexes that have no string, for which the call then fails.
    if (stringObserver_) stringObserver_(index);
    auto it = strings_.find(index);
    if (it == strings_.end()) return false;
    out = it->second;
    return true;
}

// --- device side ----------------------------------------------------------

void EmulatedInterface::sendReport(std::vector<uint8_t> report) {
    if (report.empty() || !plugged()) return;
    ++counters_.inputsSent;
    ++inputsProduced_;
    int64_t extra = 0;
    Fault f;
    // A dropped report still uses up its number, so a corrupt or delay fault armed for the same
    // one does not fire.
    if (takeFault(FaultKind::DropInput, inputsProduced_, nullptr)) {
        ++counters_.inputsDropped;
        return;
    }
    if (takeFault(FaultKind::CorruptInput, inputsProduced_, &f)) {
        ++counters_.inputsCorrupted;
        if (f.mutate) {
            f.mutate(report);
        } else {
            // Starts at 1 to keep the report id; a byte 0x03 becomes 0xFC.
            for (size_t i = 1; i < report.size(); ++i) report[i] = uint8_t(~report[i]);
        }
        if (report.empty()) return;
    }
    if (takeFault(FaultKind::DelayInput, inputsProduced_, &f)) extra = f.extraMicros;

    // If a report due at 6000 is handled late at 6700, its answer with inMicros 1000 is due at
    // 7000, not 7700.
    const int64_t start = handlingDue_ >= 0 ? handlingDue_ : vx::platform::monotonicMicros();
    int64_t due = std::max(start + timing_.inMicros + extra, lastInDue_);
    // Includes any delay fault, so later inputs queue up behind a delayed one instead of passing
    // it.
    lastInDue_ = due;
    std::string path = this->path();
    queue_.schedule(due, [this, path, report = std::move(report)]() mutable {
        if (!plugged() || this->path() != path) return;
        deliver(std::move(report));
    });
}

void EmulatedInterface::deliver(std::vector<uint8_t> report) {
    ++counters_.inputsDelivered;
    sendInput(report);
    // Counted after the handover, so an unplug fault set on this report lets it reach the host
    // side first.
    countReport();
}

}  // namespace vx::emu
