#include "ThreadTestSupport.h"

#include <ql/EventPool.h>

#include <gtest/gtest.h>

#include <thread>

using ThreadTest::kPatienceMs;

TEST(EventPool, TheLowestSignalledEventIsReportedAndOnlyItIsReset)
{
    QL::EventPool pool(4);
    ASSERT_EQ(pool.GetCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(pool.GetEvent(i));
        EXPECT_EQ(pool.GetHandles()[i], pool.GetEvent(i)->GetHandle());
    }
    EXPECT_NE(pool.GetEvent(0).Get(), pool.GetEvent(1).Get());
    EXPECT_EQ(pool.WaitForAny(0), -1) << "created signalled";

    pool.GetEvent(3)->Set();
    pool.GetEvent(1)->Set();
    EXPECT_EQ(pool.WaitForAny(0), 1);
    EXPECT_EQ(pool.WaitForAny(0), 3);
    EXPECT_EQ(pool.WaitForAny(20), -1);
}

TEST(EventPool, AWaitEndsWhenAnotherThreadSetsAnEvent)
{
    QL::EventPool pool(3);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pool.GetEvent(2)->Set();
    });
    EXPECT_EQ(pool.WaitForAny(kPatienceMs), 2);
    setter.join();
}

TEST(EventPool, AnEmptyPoolHasNothingToWaitFor)
{
    QL::EventPool pool(0);
    EXPECT_EQ(pool.GetCount(), 0u);
    EXPECT_EQ(pool.WaitForAny(0), -1);
}
