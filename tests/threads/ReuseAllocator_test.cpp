#include "ThreadTestSupport.h"

#include <ql/ReuseAllocator.h>
#include <ql/Thread.h>
#include <ql/ThreadPool.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

using QL::ReuseAllocator;

namespace {

// A pooled class as the framework writes them: virtual, with members that
// want the strictest alignment.
class Pooled
{
public:
    static ReuseAllocator<Pooled, 4>* pool;

    static void* operator new(std::size_t size) { return pool->Allocate(size); }
    static void operator delete(void* pointer) { pool->Free(pointer); }

    explicit Pooled(int value) : m_value(value) {}
    virtual ~Pooled() = default;
    virtual int Value() const { return m_value; }

private:
    long double m_wide = 1.0L;
    int m_value;
};
ReuseAllocator<Pooled, 4>* Pooled::pool = nullptr;

// Inherits the pool's operators but is bigger: its objects come from the heap.
class Bigger : public Pooled
{
public:
    Bigger() : Pooled(2) {}
    int Value() const override { return Pooled::Value() + static_cast<int>(m_more[0]); }

private:
    double m_more[4] = {};
};

bool IsMaxAligned(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignof(std::max_align_t) == 0;
}

class ReuseAllocatorTest : public ::testing::TestWithParam<bool>
{
protected:
    ReuseAllocator<Pooled, 4> m_pool{GetParam()};
};

} // namespace

TEST_P(ReuseAllocatorTest, BlocksAreNumberedInOrderAndTheLastFreedIsReusedFirst)
{
    EXPECT_EQ(m_pool.IsLocked(), GetParam());
    void* block0 = m_pool.Allocate(sizeof(Pooled));
    void* block1 = m_pool.Allocate(sizeof(Pooled));
    void* block2 = m_pool.Allocate(sizeof(Pooled));
    EXPECT_EQ(m_pool.GetBlockCount(), 3u);
    EXPECT_NE(block0, block1);
    EXPECT_NE(block1, block2);

    m_pool.Free(block1);
    m_pool.Free(block0);
    EXPECT_EQ(m_pool.GetFreeCount(), 2u);
    EXPECT_EQ(m_pool.Allocate(sizeof(Pooled)), block0);
    EXPECT_EQ(m_pool.Allocate(sizeof(Pooled)), block1);
    EXPECT_EQ(m_pool.GetBlockCount(), 3u) << "no new block while one was free";
    EXPECT_EQ(m_pool.GetFreeCount(), 0u);
    // The pool is destroyed with all three still handed out and gives them
    // back itself (the leak checker would report them otherwise).
}

TEST_P(ReuseAllocatorTest, PooledObjectsAreAlignedForAnyMember)
{
    Pooled::pool = &m_pool;
    std::vector<Pooled*> objects;
    for (int i = 0; i < 9; ++i) {
        objects.push_back(new Pooled(i));
        EXPECT_TRUE(IsMaxAligned(objects.back())) << "object " << i;
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(objects[i]->Value(), i);  // a virtual call through a misaligned object would trap
    for (Pooled* object : objects)
        delete object;
    EXPECT_EQ(m_pool.GetFreeCount(), 9u);
    Pooled::pool = nullptr;
}

TEST_P(ReuseAllocatorTest, OtherSizesComeFromTheHeapAndGoBackThereWithoutTouchingTheTables)
{
    Pooled::pool = &m_pool;
    delete new Pooled(1);  // one pooled block, now free
    auto* bigger = new Bigger;
    EXPECT_TRUE(IsMaxAligned(bigger));
    EXPECT_EQ(bigger->Value(), 2);
    EXPECT_EQ(m_pool.GetBlockCount(), 1u);
    EXPECT_EQ(m_pool.GetFreeCount(), 1u);
    delete bigger;  // the sanitizer checks that this reaches free() and nothing else
    EXPECT_EQ(m_pool.GetBlockCount(), 1u);
    EXPECT_EQ(m_pool.GetFreeCount(), 1u);

    void* odd = m_pool.Allocate(3);
    EXPECT_TRUE(IsMaxAligned(odd));
    m_pool.Free(odd);
    EXPECT_EQ(m_pool.GetBlockCount(), 1u);
    EXPECT_EQ(m_pool.GetFreeCount(), 1u);
    Pooled::pool = nullptr;
}

INSTANTIATE_TEST_SUITE_P(LockedAndUnlocked, ReuseAllocatorTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Locked" : "Unlocked"; });

TEST(ReuseAllocator, ALockedPoolNeverHandsOneBlockToTwoThreads)
{
    ReuseAllocator<uint64_t, 1> pool(true);
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                uint64_t* held[3];
                for (uint64_t*& block : held) {
                    block = static_cast<uint64_t*>(pool.Allocate(sizeof(uint64_t)));
                    *block = static_cast<uint64_t>(t) << 32 | static_cast<uint64_t>(round);
                }
                for (uint64_t* block : held) {
                    if (*block != (static_cast<uint64_t>(t) << 32 | static_cast<uint64_t>(round)))
                        clashes.fetch_add(1);
                    pool.Free(block);
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_LE(pool.GetBlockCount(), static_cast<uint32_t>(kThreads * 3));
    EXPECT_EQ(pool.GetFreeCount(), pool.GetBlockCount());
}

TEST(ReuseAllocator, ThreadPoolJobsReuseTheirRecords)
{
    auto& pool = QL::LThreadPool::LWorkerParams::GetAllocator();
    EXPECT_TRUE(pool.IsLocked());
    auto worker = ThreadTest::NewWorker();
    const uint32_t before = pool.GetBlockCount();
    for (int i = 0; i < 100; ++i) {
        auto job = QL::LThreadPool::LWorkerParams::Create(worker, nullptr, QL::Thread::THREAD_PRIORITY_NORMAL);
        EXPECT_TRUE(IsMaxAligned(job.Get()));
        EXPECT_EQ(job->GetWorker().Get(), worker.Get());
    }
    EXPECT_LE(pool.GetBlockCount(), before + 1) << "released jobs must be reused";
    EXPECT_EQ(worker->GetRefCount(), 1) << "a released job lets its worker go";
}
