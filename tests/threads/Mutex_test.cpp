#include "ThreadTestSupport.h"

#include <ql/Mutex.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Mutex, TheHolderMayEnterAgainAndOthersWaitUntilItHasLeftAsOften)
{
    QL::Mutex mutex;
    mutex.Lock();
    {
        QL::MutexLock again(mutex);  // a second entry on the same thread
    }
    bool otherGotIn = true;
    std::thread([&] { otherGotIn = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIn) << "one Unlock of two entries must not free the mutex";
    mutex.Unlock();
    std::thread([&] {
        otherGotIn = mutex.TryLock();
        if (otherGotIn)
            mutex.Unlock();
    }).join();
    EXPECT_TRUE(otherGotIn);
}

TEST(Mutex, ScopedLocksKeepACounterExact)
{
    QL::Mutex mutex;
    int counter = 0;  // plain on purpose: the lock alone protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                QL::MutexLock lock(mutex);
                ++counter;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
}
