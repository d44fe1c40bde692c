#include "emulator/due_queue.h"

#include "platform/wait.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace vx::emu {

DueQueue::DueQueue() : alive_(std::make_shared<bool>(true)) {
    // The kernel may defer a sleeping thread's wake-up by its timer slack
    // (50 us by default) to batch wake-ups; the timing model wants the
    // latency it was given, so the owning thread asks for the minimum.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { fire(); });
    } else {
        fallback_ = new QTimer(this);
        fallback_->setSingleShot(true);
        fallback_->setTimerType(Qt::PreciseTimer);
        connect(fallback_, &QTimer::timeout, this, [this] { fire(); });
    }
}

DueQueue::~DueQueue() {
    *alive_ = false;
    if (notifier_) notifier_->setEnabled(false);
    if (fd_ >= 0) ::close(fd_);
}

void DueQueue::schedule(int64_t dueMicros, std::function<void()> fn) {
    // Inserted after every entry with the same key: FIFO among equal times.
    items_.emplace(dueMicros, std::move(fn));
    arm();
}

void DueQueue::clear() {
    items_.clear();
    arm();
}

void DueQueue::arm() {
    int64_t next = items_.empty() ? -1 : items_.begin()->first;
    if (next == armedFor_) return;
    armedFor_ = next;
    if (fd_ >= 0) {
        itimerspec when{};
        if (next >= 0) {
            // Absolute time on the same clock as MonotonicMicros (steady_clock
            // is CLOCK_MONOTONIC). A time already past expires at once; zero
            // would disarm, so the earliest value used is 1 ns.
            int64_t us = next > 0 ? next : 0;
            when.it_value.tv_sec = us / 1000000;
            when.it_value.tv_nsec = (us % 1000000) * 1000;
            if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
        }
        ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
    } else if (fallback_) {
        if (next < 0) {
            fallback_->stop();
        } else {
            int64_t left = next - vx::platform::monotonicMicros();
            fallback_->start(left <= 0 ? 0 : int((left + 999) / 1000));
        }
    }
}

void DueQueue::fire() {
    if (fd_ >= 0) {
        uint64_t expirations = 0;
        while (::read(fd_, &expirations, sizeof expirations) < 0 && errno == EINTR) {}
    }
    armedFor_ = -1;   // the timer is spent; arm() below sets it again
    std::weak_ptr<bool> alive = alive_;
    for (;;) {
        if (items_.empty()) break;
        auto it = items_.begin();
        if (it->first > vx::platform::monotonicMicros()) break;
        auto fn = std::move(it->second);
        items_.erase(it);
        fn();
        // A callback may have destroyed the device that owns this queue.
        auto a = alive.lock();
        if (!a || !*a) return;
    }
    arm();
}

}  // namespace vx::emu
