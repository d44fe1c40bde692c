/*
 * Waits for a condition while Qt events keep being dispatched, with time taken from the steady
 * clock, so changes of the system time do not matter. A timeout becomes an absolute deadline, and
 * a negative one means no limit. Event handlers run inside the wait, so a caller's state can
 * change before it returns.
 */
#include "platform/wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace vx::platform {

int64_t monotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint32_t tickCount() {
    return uint32_t(monotonicMicros() / 1000);
}

void pumpMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool waitUntilMicros(const std::function<bool()>& done, int64_t deadlineMicros) {
    if (done()) return true;
    // Without an application object there is no event loop to run, so the condition is tested once
    // more and nothing is waited for.
    if (!QCoreApplication::instance()) return done();
    // A single precise timer wakes the loop at the deadline; any other event
    // (an input report, a device change) wakes it earlier and the condition
    // is checked again.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool expired = false;
    QObject::connect(&timer, &QTimer::timeout, [&expired] { expired = true; });
    for (;;) {
        int64_t now = monotonicMicros();
        if (deadlineMicros >= 0 && now >= deadlineMicros) return done();
        if (deadlineMicros >= 0 && !timer.isActive()) {
            int64_t leftUs = deadlineMicros - now;
            // Rounded up to whole milliseconds: 1500 us left starts a 2 ms timer. Rounding down
            // could give 0 and make the loop spin.
            timer.start(int((leftUs + 999) / 1000));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (done()) return true;
        // If the timer fired before the deadline, the loop goes round and starts it again for the
        // rest.
        if (expired) {
            expired = false;
            if (monotonicMicros() >= deadlineMicros) return done();
        }
    }
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    int64_t deadline = timeoutMs < 0 ? -1 : monotonicMicros() + int64_t(timeoutMs) * 1000;
    return waitUntilMicros(done, deadline);
}

}  // namespace vx::platform
