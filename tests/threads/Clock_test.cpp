#include "ThreadTestSupport.h"

#include <platform/clock/Clock.h>
#include <platform/clock/sim/VirtualClock.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace clk = platform::clock;
using ThreadTest::ElapsedMs;

TEST(Clock, RealClockIsMonotonicAndSleepsAtLeastTheTimeAsked)
{
    uint32_t before = clk::NowMs();
    for (int i = 0; i < 1000; ++i) {
        const uint32_t now = clk::NowMs();
        ASSERT_LT(now - before, 1000u) << "the clock went backwards or jumped";
        before = now;
    }
    const uint32_t start = clk::NowMs();
    const int64_t realMs = ElapsedMs([] { clk::SleepMs(20); });
    const uint32_t clockMs = clk::NowMs() - start;
    EXPECT_GE(realMs, 20);
    EXPECT_GE(clockMs, 19u);  // both readings are truncated to whole milliseconds
    EXPECT_LT(clockMs, 5000u);
}

TEST(Clock, VirtualSleepsAdvanceTimeAtOnceAndTheRealClockComesBack)
{
    clk::VirtualClock virtualClock(1000);
    {
        clk::ScopedClock scope(virtualClock);
        EXPECT_EQ(clk::NowMs(), 1000u);
        const int64_t realMs = ElapsedMs([] {
            for (int i = 0; i < 20; ++i)
                clk::SleepMs(500);  // ten seconds of virtual time
        });
        EXPECT_LT(realMs, 2000);
        EXPECT_EQ(clk::NowMs(), 11000u);
        EXPECT_EQ(virtualClock.GetSleepCount(), 20u);
        EXPECT_EQ(virtualClock.GetSleptMs(), 10000u);
        virtualClock.Advance(5);
        EXPECT_EQ(clk::NowMs(), 11005u);
    }
    const uint32_t real = clk::RealClock().NowMs();
    EXPECT_LT(clk::NowMs() - real, 1000u);
}

TEST(Clock, VirtualTimeWrapsLikeA32BitTimerAndIntervalsSurvive)
{
    clk::VirtualClock virtualClock(0xFFFFFF00u);
    clk::ScopedClock scope(virtualClock);
    const uint32_t start = clk::NowMs();
    clk::SleepMs(0x200);
    EXPECT_EQ(clk::NowMs(), 0x100u);
    EXPECT_EQ(clk::NowMs() - start, 0x200u);
}

TEST(Clock, ScopedClocksNestAndRestoreInOrder)
{
    clk::VirtualClock outer(100);
    clk::VirtualClock inner(7);
    clk::ScopedClock outerScope(outer);
    {
        clk::ScopedClock innerScope(inner);
        EXPECT_EQ(clk::NowMs(), 7u);
    }
    EXPECT_EQ(clk::NowMs(), 100u);
}

TEST(Clock, VirtualClockCountsSleepsFromManyThreads)
{
    clk::VirtualClock virtualClock(0);
    clk::ScopedClock scope(virtualClock);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                clk::SleepMs(3);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(clk::NowMs(), 1200u);
    EXPECT_EQ(virtualClock.GetSleepCount(), 400u);
}
