/*
 * Turns nested preview requests into further passes of one loop.
 */
#include "devices/preview_gate.h"

namespace vx::devices {

bool PreviewGate::request() {
    if (inFlight_) {
        again_ = true;
        ++folded_;
        return true;
    }
    inFlight_ = true;
    bool ok = true;
    do {
        // Cleared before send_(), so nested requests survive.
        again_ = false;
        ok = send_();
        ++sent_;
    } while (again_);
    inFlight_ = false;
    return ok;
}

}  // namespace vx::devices
