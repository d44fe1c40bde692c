// The signals that end a program wait while a hold is in place and take
// effect when it ends; the file lock is exclusive between two opens.
#include "platform/file_lock.h"
#include "platform/signal_hold.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

using vx::platform::FileLock;
using vx::platform::SignalHold;

// Raised during a hold, a terminating signal is remembered and the program
// goes on; once the hold ends, the signal ends the program as it would have.
TEST(SignalHoldDeathTest, SignalWaitsForTheEndOfTheHold) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                {
                    SignalHold hold;
                    SignalHold inner;   // holds nest
                    std::raise(sig);
                    if (SignalHold::pendingSignal() != sig || !SignalHold::active()) _exit(3);
                }
                _exit(4);   // not reached: the signal ends the process here
            },
            ::testing::KilledBySignal(sig), "");
    }
}

// A signal the program ignores stays ignored through a hold.
TEST(SignalHoldDeathTest, IgnoredSignalStaysIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            {
                SignalHold hold;
                std::raise(SIGHUP);
            }
            _exit(SignalHold::active() ? 5 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FileLock, OneHolderAtATime) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("sub/devices.lock");
    FileLock a, b;
    EXPECT_FALSE(FileLock::heldByAnyone(path));
    EXPECT_EQ(a.acquire(path), FileLock::Result::Taken);
    EXPECT_TRUE(FileLock::heldByAnyone(path));
    EXPECT_EQ(b.acquire(path), FileLock::Result::HeldElsewhere);
    EXPECT_FALSE(b.held());
    a.release();
    EXPECT_FALSE(FileLock::heldByAnyone(path));
    EXPECT_EQ(b.acquire(path), FileLock::Result::Taken);
    FileLock c;
    EXPECT_EQ(c.acquire(QStringLiteral("/proc/no-such-folder/x.lock")), FileLock::Result::Unusable);
}

}  // namespace
