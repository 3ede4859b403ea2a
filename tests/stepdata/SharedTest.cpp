/*
 * Exercises the store's process-wide parts: the shared 64-bit values by position, the counted
 * resources of ten units each, and the Mutex wrapper. requestResource takes a position and a
 * timeout in milliseconds, where 0 means no wait and -1 means no limit. Most resource tests first
 * take all ten units of a position so that the next request must wait or fail. Timing checks use
 * the steady clock and allow a few hundred milliseconds of lateness.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "Mutex.h"
#include "Resource.h"
#include "StepDataHub.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, truncated, measured on the steady clock so that changes to the wall clock
// cannot upset the timing checks.
long long msSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// An ASSERT that fails here only returns from this helper, so the calling test goes on and reports
// its own failures too.
void drain(int nPos)
{
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(StepDataHub::requestResource(nPos, 0));
}

} // namespace

TEST(SharedValues, PositionsAndFullRange)
{
    // Positions 0 and 255 are the ends of the valid range, and the extreme qint64 values come back
    // unchanged.
    StepDataHub::setInt64(255, -5);
    EXPECT_EQ(StepDataHub::getInt64(255), -5);
    StepDataHub::setInt64(0, std::numeric_limits<qint64>::min());
    EXPECT_EQ(StepDataHub::getInt64(0), std::numeric_limits<qint64>::min());
    StepDataHub::setInt64(1, std::numeric_limits<qint64>::max());
    EXPECT_EQ(StepDataHub::getInt64(1), std::numeric_limits<qint64>::max());
    EXPECT_EQ(StepDataHub::getInt64(2), 0);

    // Writes outside 0..255 are dropped and reads there give 0; the loop confirms that neither
    // write landed in a valid position.
    StepDataHub::setInt64(256, 77);
    StepDataHub::setInt64(-1, 77);
    EXPECT_EQ(StepDataHub::getInt64(256), 0);
    EXPECT_EQ(StepDataHub::getInt64(-1), 0);
    for (int i = 2; i < 255; ++i)
        EXPECT_EQ(StepDataHub::getInt64(i), 0) << i;
}

TEST(SharedValues, ReadersNeverSeeHalfAWrite)
{
    // The three values have different 32-bit halves, so any mix of halves matches none of them.
    // For example, b's high half with a's low half gives 0xFFFFFFFF00000000, which is counted as
    // torn.
    const qint64 a = 0;
    const qint64 b = -1; // every bit set
    const qint64 c = 0x00000000FFFFFFFFLL;
    std::atomic<bool> stop{false};
    std::atomic<long> torn{0};
    std::thread writer([&] {
        for (int i = 0; i < 200000; ++i)
            StepDataHub::setInt64(9, (i % 3 == 0) ? a : (i % 3 == 1) ? b : c);
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            const qint64 v = StepDataHub::getInt64(9);
            if (v != a && v != b && v != c)
                ++torn;
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(Resources, TenUnitsThenRefused)
{
    drain(3);
    const auto t0 = Clock::now();
    // With timeout 0 a refused request returns at once instead of blocking.
    EXPECT_FALSE(StepDataHub::requestResource(3, 0));
    EXPECT_LT(msSince(t0), 100);
    // releaseResource returns the number of free units before the release: here 0, after the
    // drain.
    EXPECT_EQ(StepDataHub::releaseResource(3), 0);
    EXPECT_TRUE(StepDataHub::requestResource(3, 0));
    EXPECT_FALSE(StepDataHub::requestResource(3, 0));
}

TEST(Resources, ReleaseOnAFullResourceStaysFull)
{
    // A release on a full position reports 10 and leaves it at 10, so extra releases never add an
    // eleventh unit.
    EXPECT_EQ(StepDataHub::releaseResource(3), 10);
    EXPECT_EQ(StepDataHub::releaseResource(3), 10);
    drain(3);
    EXPECT_FALSE(StepDataHub::requestResource(3, 0));
}

TEST(Resources, PositionsOutsideRangeAnswerAtOnce)
{
    const auto t0 = Clock::now();
    // Positions 10 and -1 fail at once even with a 1000 ms timeout, and releasing there reports
    // -1.
    EXPECT_FALSE(StepDataHub::requestResource(10, 1000));
    EXPECT_FALSE(StepDataHub::requestResource(-1, 1000));
    EXPECT_LT(msSince(t0), 100);
    EXPECT_EQ(StepDataHub::releaseResource(10), -1);
    EXPECT_EQ(StepDataHub::releaseResource(-1), -1);
}

TEST(Resources, AreIndependent)
{
    drain(2);
    EXPECT_FALSE(StepDataHub::requestResource(2, 0));
    EXPECT_TRUE(StepDataHub::requestResource(4, 0));
    // Position 4 went from 10 to 9 units, so the release reports 9, unaffected by the drained
    // position 2.
    EXPECT_EQ(StepDataHub::releaseResource(4), 9);
}

TEST(Resources, UnlimitedWaitEndsWithReleaseFromAnotherThread)
{
    drain(0);
    std::atomic<bool> got{false};
    // Timeout -1 waits without limit; after the 200 ms sleep the waiter must still be blocked
    // until the release gives it the unit.
    std::thread waiter([&] { got = StepDataHub::requestResource(0, -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(got.load());
    EXPECT_EQ(StepDataHub::releaseResource(0), 0);
    waiter.join();
    EXPECT_TRUE(got.load());
    EXPECT_FALSE(StepDataHub::requestResource(0, 0));
}

TEST(Resources, TimedWaitFailsAtItsDeadline)
{
    drain(0);
    // Every timeout must run in full, with up to 400 ms of lateness allowed; 1 ms checks the
    // shortest positive wait.
    for (int nTimeout : {1500, 250, 1}) {
        const auto t0 = Clock::now();
        EXPECT_FALSE(StepDataHub::requestResource(0, nTimeout));
        const long long ms = msSince(t0);
        EXPECT_GE(ms, nTimeout);
        EXPECT_LT(ms, nTimeout + 400);
    }
}

TEST(Resources, TimedWaitTakesAUnitReleasedBeforeItsDeadline)
{
    drain(1);
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        StepDataHub::releaseResource(1);
    });
    const auto t0 = Clock::now();
    // The unit comes back after about 150 ms, far before the 3000 ms deadline, so the wait must
    // end early with success.
    EXPECT_TRUE(StepDataHub::requestResource(1, 3000));
    EXPECT_LT(msSince(t0), 2000);
    releaser.join();
}

TEST(Resources, TimedWaitDoesNotFailEarlyWhenAUnitIsStolen)
{
    // A competitor releases and at once takes a unit back: a waiter woken for
    // nothing keeps waiting until its own deadline.
    Resource res(1);
    // The single unit is taken first, so the thief always begins by releasing it and then spins to
    // take it back.
    ASSERT_TRUE(res.request(0));
    std::atomic<bool> stop{false};
    std::thread thief([&] {
        while (!stop) {
            res.release();
            while (!stop && !res.request(0)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (int round = 0; round < 5; ++round) {
        const auto t0 = Clock::now();
        // Each round either wins the unit in the gap and hands it back, or must have waited the
        // full 300 ms.
        const bool bTaken = res.request(300);
        const long long ms = msSince(t0);
        if (bTaken) {
            res.release();
        } else {
            EXPECT_GE(ms, 300) << "a timed request gave up before its deadline";
        }
    }
    stop = true;
    thief.join();
}

TEST(Resources, ManyThreadsNeverHoldMoreThanTen)
{
    std::atomic<int> held{0};
    std::atomic<int> peak{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 24; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                ASSERT_TRUE(StepDataHub::requestResource(5, -1));
                const int now = ++held;
                int p = peak;
                // The peak is raised with compare-exchange, so a thread that saw a smaller count
                // can never lower a larger peak set by another thread.
                while (now > p && !peak.compare_exchange_weak(p, now)) {
                }
                // Held for a moment, so that holders overlap also where the
                // threads run one after another (a loaded or checking build).
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --held;
                StepDataHub::releaseResource(5);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_LE(peak.load(), 10);
    // At least two holders must have overlapped; otherwise the limit of ten would pass without
    // being tested.
    EXPECT_GE(peak.load(), 2);
    drain(5); // all ten units came back
}

TEST(MutexLock, ExcludesAndReportsPosixResult)
{
    // lock and unlock return the POSIX result, 0 on success, and the final total shows that no
    // increment was lost among the 8 threads.
    Mutex m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EXPECT_EQ(m.lock(), 0);
                ++counter;
                EXPECT_EQ(m.unlock(), 0);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 20000);
}
