/*
 * While at least one SignalHold object exists, the held signals run a handler that only notes
 * their number. The outermost constructor saves the old handling and installs this one; the last
 * destructor puts the old handling back and raises the noted signal. Depth, saved handling and
 * noted signal are shared by all holds.
 */
#include "platform/signal_hold.h"

#include <array>
#include <csignal>

namespace vx::platform {

namespace {

constexpr std::array<int, 3> kHeldSignals{SIGINT, SIGTERM, SIGHUP};

int g_depth = 0;                         // nested holds (UI thread only)
// Of several signals only the last is kept.
volatile std::sig_atomic_t g_pending = 0;
struct sigaction g_previous[kHeldSignals.size()];

extern "C" void rememberSignal(int signal) { g_pending = signal; }

}  // namespace

SignalHold::SignalHold() {
    if (g_depth++ > 0) return;
    g_pending = 0;
    struct sigaction action {};
    action.sa_handler = rememberSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kHeldSignals.size(); ++i) {
        sigaction(kHeldSignals[i], nullptr, &g_previous[i]);
        // A signal the program ignores stays ignored.
        if (g_previous[i].sa_handler != SIG_IGN) sigaction(kHeldSignals[i], &action, nullptr);
    }
}

SignalHold::~SignalHold() {
    if (--g_depth > 0) return;
    // Restored before the raise; otherwise the raised signal would merely be noted again.
    for (size_t i = 0; i < kHeldSignals.size(); ++i) sigaction(kHeldSignals[i], &g_previous[i], nullptr);
    const int pending = g_pending;
    g_pending = 0;
    if (pending != 0) std::raise(pending);
}

bool SignalHold::active() { return g_depth > 0; }

int SignalHold::pendingSignal() { return g_pending; }

}  // namespace vx::platform
