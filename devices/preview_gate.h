// PreviewGate: at most one live-preview exchange in flight per device.
//
// Every exchange with a device waits in the event loop, so a slider that
// moves while a preview is on its way asks for the next one from inside the
// wait. Sending it there would stack exchanges (and a drag would queue up
// one preview per value); instead the request is noted, and when the
// exchange in flight ends one more is sent. Each exchange is built from the
// profile when it starts, so the newest value always wins and the last
// value always reaches the device.
#pragma once

#include <functional>

namespace vx::devices {

class PreviewGate {
public:
    // `send` runs one preview exchange; false when it failed.
    explicit PreviewGate(std::function<bool()> send) : send_(std::move(send)) {}

    // Sends now, or, while an exchange is in flight, once more when it
    // ends. Returns the result of the last exchange this call ran (true
    // for a request folded into the one in flight).
    bool request();

    bool inFlight() const { return inFlight_; }
    // Counters for tests and benchmarks: exchanges run, requests folded.
    int sent() const { return sent_; }
    int folded() const { return folded_; }
    void resetCounters() { sent_ = folded_ = 0; }

private:
    std::function<bool()> send_;
    bool inFlight_ = false;
    bool again_ = false;
    int sent_ = 0;
    int folded_ = 0;
};

}  // namespace vx::devices
