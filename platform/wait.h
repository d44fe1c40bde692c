// Waits that keep the Qt event loop running (HID input, timers and user
// input are processed while waiting) and wake as soon as any event arrives,
// so that a condition that becomes true 1 ms after the start ends the wait
// after about 1 ms. A waiting program sleeps in the event loop: no CPU.
#pragma once

#include <cstdint>
#include <functional>

namespace vx::platform {

// Milliseconds of a monotonic clock (the GetTickCount of this platform),
// wrapping at 2^32 like the original tick.
uint32_t tickCount();
// Microseconds of the same clock.
int64_t monotonicMicros();

// Processes pending events once without blocking.
void pumpMessages();

// Runs the event loop until `done` returns true or `timeoutMs` passed.
// Returns the last value of `done`. A negative timeout waits without limit.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);
// The same with a deadline in microseconds of MonotonicMicros().
bool waitUntilMicros(const std::function<bool()>& done, int64_t deadlineMicros);

}  // namespace vx::platform
