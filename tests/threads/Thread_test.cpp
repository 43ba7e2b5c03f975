/*
 * Drives a thread class through its life: suspended creation, resume, finish, loss of its owner,
 * priorities and failed creation. Each test hands a probe on its own stack to the routine, which
 * records what it sees, signals `ran`, then blocks on `go` until the test lets it return. A test
 * therefore waits for `ran` before it reads recorded values, and must not let the probe go while
 * the routine can still touch it. Tests that outlive or drop the owner compare the process's
 * thread count with a baseline.
 */
#include "ThreadTestSupport.h"

#include <ql/Event.h>
#include <ql/Thread.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

using QL::Thread;
using ThreadTest::kPatienceMs;
using ThreadTest::WaitUntil;

namespace {

// What a routine saw; the routine waits for `go` before it reports.
struct Probe {
    QL::Event go{false};
    QL::Event ran{false};
    QL::Event left{false};
    std::atomic<int> runs{0};
    // 99 lies outside the nice range of -20 to 19, so a value that was never stored fails the
    // comparison.
    std::atomic<int> priority{99};
    std::atomic<int> nice{99};

    static uint32_t Routine(void* argument)
    {
        auto* probe = static_cast<Probe*>(argument);
        probe->runs.fetch_add(1);
        probe->priority = Thread::GetCurrentThreadPriority();
        errno = 0;
        // On Linux the nice value belongs to each thread, so the thread id reads this thread's own
        // value. It is stored before `ran` is set, so a test woken by `ran` sees it.
        probe->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        probe->ran.Set();
        // The bound lets the routine end even if a test stops before it sets `go`.
        probe->go.Wait(kPatienceMs);
        probe->left.Set();  // the probe's last use: the test may end now
        return 7;
    }
};

} // namespace

TEST(Thread, RunsOnlyOnceResumed)
{
    Probe probe;
    Thread thread(&Probe::Routine, &probe);
    EXPECT_EQ(probe.ran.Wait(30), WAIT_TIMEOUT) << "a new thread is suspended";
    EXPECT_FALSE(thread.IsFinished());
    EXPECT_EQ(thread.Resume(), 1u);
    // Resume returns the suspend count from before the call: 1, then 0. The extra call must not
    // start a second run, which the final check of `runs` confirms.
    EXPECT_EQ(thread.Resume(), 0u);
    ASSERT_EQ(probe.ran.Wait(kPatienceMs), WAIT_OBJECT_0);
    EXPECT_FALSE(thread.WaitForFinish(20));
    probe.go.Set();
    EXPECT_TRUE(thread.WaitForFinish(kPatienceMs));
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(probe.runs.load(), 1);
}

TEST(Thread, ANeverResumedThreadEndsWithItsOwnerWithoutRunning)
{
    const int before = ThreadTest::ThreadBaseline();
    Probe probe;
    {
        Thread thread(&Probe::Routine, &probe);
        // A suspended thread already exists in the system, so it counts before any Resume.
        EXPECT_EQ(ThreadTest::CountThreads(), before + 1);
    }
    EXPECT_TRUE(ThreadTest::ThreadsBackTo(before));
    EXPECT_EQ(probe.runs.load(), 0);
}

TEST(Thread, DestroyingTheOwnerLeavesARunningThreadRunning)
{
    const int before = ThreadTest::ThreadBaseline();
    Probe probe;
    {
        Thread thread(&Probe::Routine, &probe);
        thread.Resume();
        // Ensures the routine has started before the owner is destroyed.
        ASSERT_EQ(probe.ran.Wait(kPatienceMs), WAIT_OBJECT_0);
    }
    // The routine is still waiting for `go`; it goes on without its owner.
    probe.go.Set();
    EXPECT_EQ(probe.left.Wait(kPatienceMs), WAIT_OBJECT_0);
    // `left` is set just before the routine returns, so the thread's actual end needs its own
    // wait.
    EXPECT_TRUE(ThreadTest::ThreadsBackTo(before));
}

TEST(Thread, PrioritiesAreRecordedAndLoweringOneReachesTheSystem)
{
    Probe probe;
    Thread thread(&Probe::Routine, &probe);
    // IDLE comes last, so it is the priority the routine starts with and reports below.
    for (int priority : {Thread::THREAD_PRIORITY_TIME_CRITICAL, Thread::THREAD_PRIORITY_HIGHEST,
                         Thread::THREAD_PRIORITY_ABOVE_NORMAL, Thread::THREAD_PRIORITY_NORMAL,
                         Thread::THREAD_PRIORITY_BELOW_NORMAL, Thread::THREAD_PRIORITY_LOWEST,
                         Thread::THREAD_PRIORITY_IDLE}) {
        EXPECT_TRUE(thread.SetPriority(priority)) << priority;
        EXPECT_EQ(thread.GetPriority(), priority);
    }
    EXPECT_FALSE(thread.SetPriority(3)) << "not one of the seven values";
    EXPECT_EQ(thread.GetPriority(), Thread::THREAD_PRIORITY_IDLE);

    EXPECT_TRUE(thread.IsPriorityBoostEnabled());
    EXPECT_TRUE(thread.SetPriorityBoost(false));
    EXPECT_FALSE(thread.IsPriorityBoostEnabled());

    thread.Resume();
    ASSERT_EQ(probe.ran.Wait(kPatienceMs), WAIT_OBJECT_0);
    EXPECT_EQ(probe.priority.load(), Thread::THREAD_PRIORITY_IDLE);
    // The lowest priority is the one any process may always take.
    EXPECT_EQ(probe.nice.load(), 19);
    probe.go.Set();
    EXPECT_TRUE(thread.WaitForFinish(kPatienceMs));
    EXPECT_EQ(Thread::GetCurrentThreadPriority(), Thread::THREAD_PRIORITY_NORMAL) << "not a QL thread";
}

TEST(Thread, AFailedCreationThrows)
{
    Probe probe;
    Thread::SimulateCreationFailures(1);
    EXPECT_THROW(Thread(&Probe::Routine, &probe), std::runtime_error);
    EXPECT_THROW(Thread(nullptr, &probe), std::invalid_argument);
    Thread thread(&Probe::Routine, &probe);  // the system works again
    thread.Resume();
    // `go` may be set before the routine waits on it; the event keeps the signal until then.
    probe.go.Set();
    EXPECT_TRUE(thread.WaitForFinish(kPatienceMs));
    EXPECT_EQ(probe.runs.load(), 1);
}
