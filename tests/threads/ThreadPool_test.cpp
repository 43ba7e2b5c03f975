#include "ThreadTestSupport.h"

#include <ql/Event.h>
#include <ql/StringT.h>
#include <ql/Thread.h>
#include <ql/ThreadPool.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using QL::ConstRCPtr;
using QL::LThreadPool;
using QL::RCPtr;
using QL::Thread;
using ThreadTest::CountThreads;
using ThreadTest::ThreadsBackTo;
using ThreadTest::kPatienceMs;
using ThreadTest::Tracked;
using ThreadTest::WaitUntil;

namespace {

constexpr int kNormal = Thread::THREAD_PRIORITY_NORMAL;

// Jobs that record the order they ran in and the priority they ran at, and
// can be held open until the test releases them.
class Journal
{
public:
    struct Entry {
        std::string name;
        int priority;
    };

    class Job : public QL::LThreadWorker
    {
    public:
        Job(Journal& journal, std::string name, QL::TrafficLight* hold)
            : m_journal(journal), m_name(std::move(name)), m_hold(hold)
        {
        }
        QL::WString ToString() const override { return QL::WString(m_name.c_str()); }
        QLRESULT DoWork(RCPtr<QL::LRefCountedObject>&) override
        {
            m_journal.Record(m_name);
            if (m_hold)
                m_hold->Wait(kPatienceMs);
            m_journal.m_finished.fetch_add(1);  // the job's last use of anything the test owns
            return S_OK;
        }

    private:
        Journal& m_journal;
        std::string m_name;
        QL::TrafficLight* m_hold;
    };

    Journal() = default;
    // A job that has recorded itself still touches the journal on its way out,
    // and a released pool does not always wait for its jobs.
    ~Journal() { WaitUntil([this] { return m_finished.load() >= static_cast<int>(Count()); }); }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    RCPtr<QL::LThreadWorker> Make(const std::string& name, QL::TrafficLight* hold = nullptr)
    {
        return RCPtr<QL::LThreadWorker>(new Job(*this, name, hold));
    }

    void Record(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({name, Thread::GetCurrentThreadPriority()});
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }

    bool WaitForCount(size_t count) { return WaitUntil([&] { return Count() >= count; }); }
    // Jobs that have returned; a test waits for its held jobs before it ends.
    bool WaitForFinished(int count) { return WaitUntil([&] { return m_finished.load() >= count; }); }

    std::vector<std::string> Names()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> names;
        for (const Entry& entry : m_entries)
            names.push_back(entry.name);
        return names;
    }

    std::vector<Entry> Entries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::atomic<int> m_finished{0};
};

std::string Narrow(const QL::WString& text)
{
    const QL::NString narrow(text);
    return std::string(narrow.View());
}

} // namespace

TEST(LThreadPool, CreatesItsThreadsOnceAndNamesTheDispatcher)
{
    const int before = ThreadTest::ThreadBaseline();
    {
        Journal journal;  // outlives the pool, whose jobs write to it
        const auto pool = LThreadPool::Create(3, Thread::THREAD_PRIORITY_HIGHEST);
        EXPECT_EQ(CountThreads(), before + 4) << "three workers and a dispatcher";
        EXPECT_EQ(pool->GetWorkerCount(), 3);
        EXPECT_EQ(Narrow(pool->GetDispatcherName()), "LThreadPool::mQueueThreader");
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(pool->GetWorkerName(i).IsEmpty());
        for (int i = 0; i < 20; ++i)
            pool->QueueWorker(journal.Make("job"), nullptr, kNormal);
        EXPECT_TRUE(journal.WaitForCount(20));
        EXPECT_EQ(CountThreads(), before + 4) << "jobs create no threads";
    }
    EXPECT_TRUE(ThreadsBackTo(before));
}

TEST(LThreadPool, OneWorkerRunsJobsOfEqualPriorityInTheOrderOffered)
{
    Journal journal;
    const auto pool = LThreadPool::Create(1, Thread::THREAD_PRIORITY_HIGHEST);
    // Without a hold the worker keeps coming free while jobs are queued; a
    // new job must still never overtake a queued one.
    std::vector<std::string> offered;
    for (int i = 0; i < 300; ++i) {
        offered.push_back(std::to_string(i));
        pool->QueueWorker(journal.Make(offered.back()), nullptr, kNormal);
    }
    ASSERT_TRUE(journal.WaitForCount(offered.size()));
    EXPECT_EQ(journal.Names(), offered);
}

TEST(LThreadPool, QueuedJobsRunByPriorityAndAtTheirPriority)
{
    Journal journal;
    QL::TrafficLight hold;
    const auto pool = LThreadPool::Create(1, Thread::THREAD_PRIORITY_HIGHEST);
    pool->QueueWorker(journal.Make("first", &hold), nullptr, kNormal);
    ASSERT_TRUE(journal.WaitForCount(1));

    const struct {
        const char* name;
        int priority;
    } offers[] = {
        {"low1", Thread::THREAD_PRIORITY_LOWEST},        {"normal1", kNormal},
        {"high1", Thread::THREAD_PRIORITY_HIGHEST},      {"low2", Thread::THREAD_PRIORITY_LOWEST},
        {"high2", Thread::THREAD_PRIORITY_HIGHEST},      {"idle", Thread::THREAD_PRIORITY_IDLE},
        {"above", Thread::THREAD_PRIORITY_ABOVE_NORMAL},
    };
    for (const auto& offer : offers)
        pool->QueueWorker(journal.Make(offer.name), nullptr, offer.priority);
    EXPECT_EQ(pool->GetQueuedCount(), std::size(offers));
    hold.Set();

    ASSERT_TRUE(journal.WaitForCount(1 + std::size(offers)));
    const std::vector<std::string> expected = {"first", "high1", "high2", "above", "normal1", "low1", "low2", "idle"};
    EXPECT_EQ(journal.Names(), expected);
    for (const Journal::Entry& entry : journal.Entries()) {
        for (const auto& offer : offers) {
            if (entry.name == offer.name) {
                EXPECT_EQ(entry.priority, offer.priority) << entry.name;
            }
        }
    }
}

TEST(LThreadPool, ANewJobGoesToTheLowestNumberedFreeWorkerAndCarriesItsName)
{
    Journal journal;
    QL::TrafficLight hold;
    QL::TrafficLight holdOne;
    const auto pool = LThreadPool::Create(3, Thread::THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(pool->StartOnFreeWorker(journal.Make("zero", &hold), nullptr, kNormal), 0);
    EXPECT_EQ(pool->StartOnFreeWorker(journal.Make("one", &holdOne), nullptr, kNormal), 1);
    EXPECT_EQ(pool->StartOnFreeWorker(journal.Make("two", &hold), nullptr, kNormal), 2);
    EXPECT_EQ(pool->StartOnFreeWorker(journal.Make("none"), nullptr, kNormal), -1) << "all three are busy";
    ASSERT_TRUE(journal.WaitForCount(3));
    EXPECT_EQ(Narrow(pool->GetWorkerName(0)), "zero") << "while it runs";
    // Only worker 1 is let go; workers 0 and 2 stay busy, so a start can land nowhere else.
    holdOne.Set();
    ASSERT_TRUE(WaitUntil([&] {
        const int32_t index = pool->StartOnFreeWorker(journal.Make("again", &hold), nullptr, kNormal);
        EXPECT_TRUE(index == -1 || index == 1) << index;
        return index == 1;
    }));
    ASSERT_TRUE(journal.WaitForCount(4));
    EXPECT_EQ(Narrow(pool->GetWorkerName(1)), "again");
    EXPECT_EQ(Narrow(pool->GetWorkerName(2)), "two");
    hold.Set();
    // A worker's default name is its class name, whatever text that is.
    auto plain = ThreadTest::NewWorker();
    ASSERT_TRUE(WaitUntil([&] { return pool->StartOnFreeWorker(plain, nullptr, kNormal) == 0; }));
    EXPECT_TRUE(pool->GetWorkerName(0) == plain->ToString()) << "after it ran";
    EXPECT_EQ(Narrow(pool->GetDispatcherName()), "LThreadPool::mQueueThreader");
}

TEST(LThreadPool, SeveralWorkersRunJobsAtTheSameTime)
{
    Journal journal;
    QL::TrafficLight hold;
    const auto pool = LThreadPool::Create(3, Thread::THREAD_PRIORITY_HIGHEST);
    for (const char* name : {"a", "b", "c"})
        pool->QueueWorker(journal.Make(name, &hold), nullptr, kNormal);
    EXPECT_TRUE(journal.WaitForCount(3)) << "all three run before any is released";
    EXPECT_EQ(pool->GetQueuedCount(), 0u);
    hold.Set();
}

// Only the first job into an empty queue starts the dispatcher; starting it
// again while it runs would wait, under the pool's lock, for a run that
// needs that lock.
TEST(LThreadPool, JobsQueuedBehindOthersDoNotRestartTheDispatcher)
{
    Journal journal;
    QL::TrafficLight hold;
    const auto pool = LThreadPool::Create(1, Thread::THREAD_PRIORITY_HIGHEST);
    pool->QueueWorker(journal.Make("first", &hold), nullptr, kNormal);
    ASSERT_TRUE(journal.WaitForCount(1));
    std::thread offerer([&] {
        for (int i = 0; i < 50; ++i)
            pool->QueueWorker(journal.Make("queued"), nullptr, kNormal);
    });
    const bool allQueued = WaitUntil([&] { return pool->GetQueuedCount() == 50; });
    hold.Set();
    offerer.join();
    EXPECT_TRUE(allQueued);
    EXPECT_TRUE(journal.WaitForCount(51));
}

TEST(LThreadPool, AfterShutdownJobsAreDroppedAndQueuedOnesReleasedUnrun)
{
    const int before = ThreadTest::ThreadBaseline();
    Journal journal;
    QL::TrafficLight hold;
    const auto pool = LThreadPool::Create(1, Thread::THREAD_PRIORITY_HIGHEST);
    std::atomic<int> released{0};
    pool->QueueWorker(journal.Make("running", &hold), nullptr, kNormal);
    ASSERT_TRUE(journal.WaitForCount(1));
    for (int i = 0; i < 3; ++i)
        pool->QueueWorker(journal.Make("queued"), RCPtr<QL::LRefCountedObject>(new Tracked(&released)), kNormal);
    ASSERT_EQ(pool->GetQueuedCount(), 3u);

    // The stop waits for the running job, so it runs beside the test.
    std::thread stopper([&] { pool->Shutdown(); });
    EXPECT_TRUE(WaitUntil([&] { return released.load() == 3; })) << "queued jobs are released without running";
    EXPECT_EQ(pool->GetWorkerCount(), 0);
    hold.Set();
    stopper.join();
    EXPECT_EQ(journal.Names(), std::vector<std::string>{"running"});
    EXPECT_TRUE(ThreadsBackTo(before)) << "every thread of the pool has ended";

    auto late = journal.Make("late");
    pool->QueueWorker(late, RCPtr<QL::LRefCountedObject>(new Tracked(&released)), kNormal);
    EXPECT_EQ(pool->StartOnFreeWorker(late, nullptr, kNormal), -1);
    EXPECT_EQ(pool->GetQueuedCount(), 0u);
    EXPECT_EQ(released.load(), 4);
    EXPECT_EQ(late->GetRefCount(), 1) << "the pool keeps nothing of a dropped job";
    EXPECT_EQ(journal.Count(), 1u);
}

// Jobs offered while the pool shuts down must neither hang their callers nor
// stay queued.
TEST(LThreadPool, JobsOfferedDuringShutdownNeverHangAndNeverStayQueued)
{
    for (int round = 0; round < 30; ++round) {
        Journal journal;
        const auto pool = LThreadPool::Create(1, Thread::THREAD_PRIORITY_HIGHEST);
        std::atomic<int> released{0};
        std::atomic<int> offered{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> offerers;
        for (int t = 0; t < 3; ++t)
            offerers.emplace_back([&] {
                while (!stop.load()) {
                    pool->QueueWorker(journal.Make("job"), RCPtr<QL::LRefCountedObject>(new Tracked(&released)),
                                      kNormal);
                    offered.fetch_add(1);
                }
            });
        WaitUntil([&] { return offered.load() > 20 * (round % 5 + 1); });
        std::atomic<bool> shutDown{false};
        std::thread stopper([&] {
            pool->Shutdown();
            shutDown = true;
        });
        const bool finished = WaitUntil([&] { return shutDown.load(); });
        stop = true;
        if (!finished) {
            ADD_FAILURE() << "Shutdown hung in round " << round;
            std::abort();  // the threads cannot be joined
        }
        stopper.join();
        for (std::thread& offerer : offerers)
            offerer.join();
        EXPECT_EQ(pool->GetQueuedCount(), 0u);
        EXPECT_TRUE(WaitUntil([&] { return released.load() == offered.load(); }))
            << "every job was run or released: " << released.load() << " of " << offered.load();
    }
}

// The dispatcher holds its pool while it runs; when those are the last
// references the pool ends on the dispatcher's own thread. Its shutdown may
// catch the job just handed over before it starts (such a job is dropped,
// as at any shutdown), but nothing may hang or be left behind.
TEST(LThreadPool, APoolReleasedByItsOwnDispatcherEndsWithoutWaitingForItself)
{
    const int before = ThreadTest::ThreadBaseline();
    Journal journal;
    QL::TrafficLight hold;
    std::atomic<int> queuedGone{0};
    {
        auto pool = LThreadPool::Create(1, Thread::THREAD_PRIORITY_HIGHEST);
        pool->QueueWorker(journal.Make("running", &hold), nullptr, kNormal);
        ASSERT_TRUE(journal.WaitForCount(1));
        pool->QueueWorker(ThreadTest::NewWorker({}, &queuedGone), nullptr, kNormal);  // starts a dispatcher run
        ASSERT_EQ(pool->GetQueuedCount(), 1u);
    }
    const int64_t elapsed = ThreadTest::ElapsedMs([&] {
        hold.Set();
        EXPECT_TRUE(journal.WaitForFinished(1));
        EXPECT_TRUE(ThreadsBackTo(before)) << "the pool and all its threads have ended";
        EXPECT_TRUE(WaitUntil([&] { return queuedGone.load() == 1; })) << "the queued job was let go";
    });
    EXPECT_LT(elapsed, kPatienceMs);
}

TEST(LThreadPool, APoolReleasedByItsOwnWorkerEndsWithoutWaitingForItself)
{
    const int before = ThreadTest::ThreadBaseline();
    Journal journal;
    {
        auto pool = LThreadPool::Create(2, Thread::THREAD_PRIORITY_HIGHEST);
        // The job's parameter is the only other reference to the pool.
        pool->QueueWorker(journal.Make("holder"), RCPtr<QL::LRefCountedObject>(pool.GetRaw()), kNormal);
    }
    EXPECT_TRUE(journal.WaitForFinished(1));
    EXPECT_TRUE(ThreadsBackTo(before));
}

// A worker stuck in its job must not keep the dispatcher: the stop ends the
// dispatcher's run at once, and only the stuck worker's stop times out.
TEST(LThreadPool, AStuckWorkerDelaysOnlyItsOwnStop)
{
    const int before = ThreadTest::ThreadBaseline();
    Journal journal;
    QL::TrafficLight hold;
    {
        auto pool = LThreadPool::Create(1, Thread::THREAD_PRIORITY_HIGHEST);
        pool->SetStopTimeout(50);
        pool->QueueWorker(journal.Make("stuck", &hold), nullptr, kNormal);
        ASSERT_TRUE(journal.WaitForCount(1));
        pool->QueueWorker(journal.Make("never"), nullptr, kNormal);  // the dispatcher now waits for the worker
        pool->Shutdown();
        EXPECT_TRUE(WaitUntil([&] { return CountThreads() == before + 1; })) << "only the stuck worker is left";
    }
    hold.Set();  // the stuck job ends after its pool is gone
    EXPECT_TRUE(journal.WaitForFinished(1));
    EXPECT_TRUE(ThreadsBackTo(before));
    EXPECT_EQ(journal.Names(), std::vector<std::string>{"stuck"});
}

TEST(LThreadPool, AFailedThreadCreationFailsTheCreationAndLeavesNoThreads)
{
    const int before = ThreadTest::ThreadBaseline();
    Thread::SimulateCreationFailures(1, 2);  // the dispatcher and worker 0 are made, worker 1 is not
    EXPECT_THROW(LThreadPool::Create(3, Thread::THREAD_PRIORITY_HIGHEST), std::runtime_error);
    EXPECT_TRUE(ThreadsBackTo(before));
    QL::Event::SimulateCreationFailures(1, 3);
    EXPECT_THROW(LThreadPool::Create(3, Thread::THREAD_PRIORITY_HIGHEST), std::runtime_error);
    EXPECT_TRUE(ThreadsBackTo(before));
}
