#include <ql/RectRegion.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using QL::RectRegion;

// Several threads build the pool at once and then take and give back more
// nodes than it holds between them, so the blocks and the heap are both in use.
TEST(RectRegionPoolThreads, ManyRegionsOnManyThreadsGiveEverythingBack)
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::atomic<int> holding{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &ready, &holding, &failed] {
            ++ready;
            while (ready.load() < kThreads) {
            }
            for (int round = 0; round < 40; ++round) {
                RectRegion region;
                for (int32_t i = 0; i < 100; ++i)
                    region.AddRect(i * 3, t, i * 3 + 2, t + 1);
                if (round == 0) {
                    // Everyone holds 100 nodes at once: more than the blocks.
                    ++holding;
                    while (holding.load() < kThreads) {
                    }
                }
                RectRegion cut(region);
                cut.SubtractRect(10, 0, 1000, 100);
                cut.Coalesce();
                // 0..10 keeps the pieces (0,2), (3,5), (6,8) and (9,10).
                if (cut.GetRectCount() != 4 || region.GetRectCount() != 100)
                    failed = true;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(failed.load());
    RectRegion::Pool& pool = RectRegion::Pool::Get();
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    EXPECT_EQ(pool.GetFreeBlockCount(), RectRegion::Pool::BlockCount);
    EXPECT_GT(pool.GetPeakUsedCount(), RectRegion::Pool::BlockCount);
}

} // namespace
