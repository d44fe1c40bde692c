// The device side of one emulated USB HID interface: identity, report
// descriptor and string descriptors, a USB timing model, fault injection and
// counters. Firmware classes derive from it and handle the reports.
//
// Timing: every output report reaches the firmware `outMicros` after the
// host wrote it, and every input report the firmware sends reaches the host
// `inMicros` later (1 ms each by default, like a full-speed interrupt
// endpoint polled every millisecond). Each direction is a FIFO: a report
// never overtakes an earlier one. With 0 the report is handled at the next
// pass of the event loop, never inside the host's call. Feature reports are
// control transfers: the host's call blocks for `outMicros` (set) or
// `outMicros + inMicros` (get) when `featureCallsBlock` is on.
#pragma once

#include "emulator/due_queue.h"
#include "platform/hid_virtual.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vx::emu {

struct TimingModel {
    int64_t outMicros = 1000;   // host → device
    int64_t inMicros = 1000;    // device → host
    bool featureCallsBlock = true;

    static TimingModel instant() { return {0, 0, false}; }
};

// Totals since the interface was made or resetCounters() was called.
struct TransferCounters {
    int writes = 0;            // output reports accepted from the host
    int writesRefused = 0;
    int featureGets = 0;       // get-feature calls answered
    int featureSets = 0;       // set-feature calls accepted
    int featuresRefused = 0;   // refused by a fault or by the firmware
    int inputsSent = 0;        // input reports produced by the firmware
    int inputsDropped = 0;
    int inputsCorrupted = 0;
    int inputsDelivered = 0;   // handed to the host side
    // Every report that crossed the bus: writes, feature calls, delivered
    // inputs. This is what unplugAfterReports counts.
    int reports = 0;
};

// One transfer as the device received it (report id first).
struct Transfer {
    enum class Kind { Output, SetFeature, GetFeature };
    Kind kind = Kind::Output;
    std::vector<uint8_t> bytes;   // for GetFeature only the report id
};

class EmulatedInterface : public vx::hid::VirtualEndpoint {
public:
    EmulatedInterface();
    ~EmulatedInterface() override;

    // --- identity --------------------------------------------------------
    vx::hid::DeviceInfo identity() const override { return info_; }
    std::vector<uint8_t> reportDescriptor() const override { return descriptor_; }
    void setIdentity(const vx::hid::DeviceInfo& info) { info_ = info; }
    const vx::hid::DeviceInfo& info() const { return info_; }
    // The values below are read by the host when the interface is plugged in;
    // changes take effect at the next plug.
    void setVersion(uint16_t v) { info_.versionNumber = v; }
    void setBusNumber(uint32_t bus) { info_.busNumber = bus; }
    void setReportDescriptor(std::vector<uint8_t> d) { descriptor_ = std::move(d); }
    // USB string descriptors by index (index 0, the language list, is not
    // served: the host never asks for it by index).
    void setString(int index, std::u16string text) { strings_[index] = std::move(text); }
    void removeString(int index) { strings_.erase(index); }
    // Called for every string the host asks for, before it is answered
    // (firmware may treat a sequence of reads as a request).
    void setStringObserver(std::function<void(int index)> fn) { stringObserver_ = std::move(fn); }

    // --- timing ----------------------------------------------------------
    void setTiming(const TimingModel& t) { timing_ = t; }
    const TimingModel& timing() const { return timing_; }

    // --- faults ----------------------------------------------------------
    // n counts from the moment the fault is armed: n = 1 is the next one.
    void dropInput(int n);
    void delayInput(int n, int64_t extraMicros);
    // `mutate` changes the report (report id first); by default every byte
    // after the report id is inverted, so the answer code no longer matches.
    void corruptInput(int n, std::function<void(std::vector<uint8_t>&)> mutate = {});
    void refuseWrite(int n);
    void refuseFeature(int n);   // get or set, counted together
    // Unplug (the whole device) right after the n-th report from now that
    // crosses the bus in either direction (see TransferCounters::reports).
    void unplugAfterReports(int n);
    void clearFaults();

    // --- observation -----------------------------------------------------
    const TransferCounters& counters() const { return counters_; }
    void resetCounters() { counters_ = {}; }
    // What the host sent, oldest first (the last 20000 transfers).
    const std::deque<Transfer>& received() const { return received_; }
    void clearReceived() { received_.clear(); }
    bool openedByHost() const { return opened_; }
    // Reports waiting in the timing model (either direction).
    size_t reportsInFlight() const { return queue_.pending(); }

    // Firmware side: one input report (report id first) from the device to
    // the host, through the faults and the timing model. Dropped while
    // unplugged.
    void sendReport(std::vector<uint8_t> report);

    // Set by the owning device: unplugs the whole device.
    void setUnplugHandler(std::function<void()> fn) { unplugHandler_ = std::move(fn); }
    // Called by the owning device when it leaves the bus: reports still in
    // flight are lost, like on a real cable pull.
    void discardInFlight();

    // --- VirtualEndpoint (host side; not for firmware code) --------------
    bool hostWrite(const uint8_t* data, size_t len) final;
    bool hostGetFeature(uint8_t* buf, size_t len) final;
    bool hostSetFeature(const uint8_t* buf, size_t len) final;
    bool hostIndexedString(int index, std::u16string& out) final;
    void hostOpened() final { opened_ = true; }
    void hostClosed() final { opened_ = false; }

protected:
    // Firmware side. An output report, report id first, after the latency.
    virtual void onOutputReport(const std::vector<uint8_t>& report) { (void)report; }
    // Fill `report` (report id first, its whole declared length) and return
    // true, or return false to stall the request.
    virtual bool onGetFeature(uint8_t reportId, std::vector<uint8_t>& report) {
        (void)reportId; (void)report; return false;
    }
    virtual bool onSetFeature(const std::vector<uint8_t>& report) { (void)report; return false; }

private:
    enum class FaultKind { DropInput, DelayInput, CorruptInput, RefuseWrite, RefuseFeature, UnplugAfter };
    struct Fault {
        FaultKind kind;
        int at;   // value of the matching counter that triggers it
        int64_t extraMicros = 0;
        std::function<void(std::vector<uint8_t>&)> mutate;
    };
    bool takeFault(FaultKind kind, int count, Fault* out);
    void countReport();
    void deliver(std::vector<uint8_t> report);
    void blockFor(int64_t micros);

    vx::hid::DeviceInfo info_;
    std::vector<uint8_t> descriptor_;
    std::map<int, std::u16string> strings_;
    std::function<void(int)> stringObserver_;
    TimingModel timing_;
    TransferCounters counters_;
    std::deque<Transfer> received_;
    std::vector<Fault> faults_;
    // Running totals that faults count against (resetCounters leaves them).
    int inputsProduced_ = 0;
    int writeAttempts_ = 0;
    int featureCalls_ = 0;   // get + set, refused ones included
    int reportsTotal_ = 0;
    std::function<void()> unplugHandler_;
    bool opened_ = false;
    DueQueue queue_;
    int64_t lastOutDue_ = 0;
    int64_t lastInDue_ = 0;
    // Due time of the output report the firmware is handling now (-1: none).
    // Its answers are timed from then, so a late wake-up of the event loop
    // does not add to the next hop.
    int64_t handlingDue_ = -1;
};

}  // namespace vx::emu
