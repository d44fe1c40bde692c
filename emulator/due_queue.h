// A queue of callbacks due at given times of the monotonic clock, run on the
// thread that owns the queue (the UI thread) from its event loop. One timerfd
// armed for the earliest entry wakes the loop exactly then: no polling tick,
// so a 1 ms latency costs about 1 ms.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace vx::emu {

class DueQueue : public QObject {
public:
    DueQueue();
    ~DueQueue() override;
    DueQueue(const DueQueue&) = delete;
    DueQueue& operator=(const DueQueue&) = delete;

    // Runs `fn` from the event loop once the monotonic clock
    // (vx::platform::MonotonicMicros) reaches `dueMicros`. A time in the past
    // runs at the next pass of the event loop, never inside this call.
    // Entries with the same due time run in the order they were added.
    void schedule(int64_t dueMicros, std::function<void()> fn);
    // Drops every pending entry.
    void clear();
    size_t pending() const { return items_.size(); }

private:
    void arm();
    void fire();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* fallback_ = nullptr;   // only when timerfd is unavailable
    std::multimap<int64_t, std::function<void()>> items_;
    int64_t armedFor_ = -1;
    std::shared_ptr<bool> alive_;
};

}  // namespace vx::emu
