#include "ThreadTestSupport.h"

#include <ql/Event.h>
#include <ql/RetriggerableThreader.h>
#include <ql/StringT.h>
#include <ql/Thread.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

using QL::RCPtr;
using QL::RetriggerableThreader;
using QL::Thread;
using ThreadTest::FunctionWorker;
using ThreadTest::kPatienceMs;
using ThreadTest::NewEvent;
using ThreadTest::NewWorker;
using ThreadTest::Tracked;
using ThreadTest::ThreadsBackTo;
using ThreadTest::WaitUntil;

namespace {

RCPtr<QL::LRefCountedObject> NewTracked(std::atomic<int>* destroyed = nullptr)
{
    return RCPtr<QL::LRefCountedObject>(new Tracked(destroyed));
}

// A worker that holds its job open until the test lets it go.
struct Gate {
    QL::TrafficLight entered;
    QL::TrafficLight open;

    FunctionWorker::Body Body()
    {
        return [this](RCPtr<QL::LRefCountedObject>&) {
            entered.Set();
            open.Wait(kPatienceMs);
            return S_OK;
        };
    }
};

} // namespace

TEST(RetriggerableThreader, RunsAJobWithItsParametersAtItsPriorityAndReleasesBoth)
{
    RetriggerableThreader threader(u"job thread");
    std::atomic<QL::LRefCountedObject*> seenParams{nullptr};
    std::atomic<int> seenPriority{99};
    std::atomic<int> destroyed{0};
    auto worker = NewWorker(
        [&](RCPtr<QL::LRefCountedObject>& params) {
            seenParams = params.Get();
            seenPriority = Thread::GetCurrentThreadPriority();
            return S_OK;
        },
        &destroyed);
    auto params = NewTracked(&destroyed);
    auto done = NewEvent();
    done->Set();  // Trigger resets it, so this signal must not count

    ASSERT_EQ(threader.Trigger(worker, params, done, Thread::THREAD_PRIORITY_BELOW_NORMAL), S_OK);
    ASSERT_EQ(done->Wait(kPatienceMs), WAIT_OBJECT_0);
    EXPECT_EQ(worker->GetRuns(), 1);
    EXPECT_EQ(seenParams.load(), params.Get());
    EXPECT_EQ(seenPriority.load(), Thread::THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(threader.GetPriority(), Thread::THREAD_PRIORITY_BELOW_NORMAL) << "the priority stays after the job";
    // By the time the done event is set the threader holds neither.
    EXPECT_EQ(worker->GetRefCount(), 1);
    EXPECT_EQ(params->GetRefCount(), 1);
    EXPECT_FALSE(threader.IsBusy());
    // The done event itself is let go just after its signal.
    EXPECT_TRUE(WaitUntil([&] { return done->GetRefCount() == 1; }));
}

TEST(RetriggerableThreader, ASecondTriggerWhileBusyIsRefusedAndTouchesNothing)
{
    RetriggerableThreader threader;
    Gate gate;
    auto first = NewWorker(gate.Body());
    auto second = NewWorker();
    auto firstDone = NewEvent();
    auto secondDone = NewEvent();
    secondDone->Set();

    ASSERT_EQ(threader.Trigger(first, nullptr, firstDone, Thread::THREAD_PRIORITY_NORMAL), S_OK);
    ASSERT_EQ(gate.entered.Wait(kPatienceMs), WAIT_OBJECT_0);
    EXPECT_TRUE(threader.IsBusy());
    EXPECT_EQ(threader.Trigger(second, nullptr, secondDone, Thread::THREAD_PRIORITY_IDLE), E_FAIL);
    EXPECT_EQ(threader.GetPriority(), Thread::THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(secondDone->Wait(0), WAIT_OBJECT_0) << "the refused job's done event was reset";

    gate.open.Set();
    ASSERT_EQ(firstDone->Wait(kPatienceMs), WAIT_OBJECT_0);
    EXPECT_EQ(first->GetRuns(), 1);
    EXPECT_EQ(second->GetRuns(), 0);
    EXPECT_EQ(second->GetRefCount(), 1) << "the refused worker was kept";
}

TEST(RetriggerableThreader, TheWaiterOnADoneEventCanTriggerTheNextJobAtOnce)
{
    RetriggerableThreader threader;
    auto worker = NewWorker();
    auto done = NewEvent();
    constexpr int kJobs = 300;
    for (int i = 0; i < kJobs; ++i) {
        ASSERT_EQ(threader.Trigger(worker, NewTracked(), done, Thread::THREAD_PRIORITY_NORMAL), S_OK) << "job " << i;
        ASSERT_EQ(done->Wait(kPatienceMs), WAIT_OBJECT_0) << "job " << i;
    }
    EXPECT_EQ(worker->GetRuns(), kJobs);
}

TEST(RetriggerableThreader, AJobWithoutAWorkerStillSignalsAndOneWithoutADoneEventIsRefused)
{
    RetriggerableThreader threader;
    std::atomic<int> destroyed{0};
    auto done = NewEvent();
    ASSERT_EQ(threader.Trigger(nullptr, NewTracked(&destroyed), done, Thread::THREAD_PRIORITY_NORMAL), S_OK);
    EXPECT_EQ(done->Wait(kPatienceMs), WAIT_OBJECT_0);
    EXPECT_EQ(destroyed.load(), 1);

    auto worker = NewWorker();
    EXPECT_EQ(threader.Trigger(worker, nullptr, nullptr, Thread::THREAD_PRIORITY_NORMAL), E_INVALIDARG);
    EXPECT_FALSE(threader.IsBusy());
    EXPECT_EQ(worker->GetRefCount(), 1);
}

TEST(RetriggerableThreader, AStoppedThreaderRefusesJobs)
{
    RetriggerableThreader threader;
    threader.Stop();
    auto worker = NewWorker();
    auto done = NewEvent();
    EXPECT_EQ(threader.Trigger(worker, nullptr, done, Thread::THREAD_PRIORITY_NORMAL), E_FAIL);
    EXPECT_FALSE(threader.IsBusy());
    EXPECT_EQ(worker->GetRuns(), 0);
}

TEST(RetriggerableThreader, DestroyingAnIdleThreaderEndsItsThreadWithoutCallingAWorker)
{
    const int before = ThreadTest::ThreadBaseline();
    {
        RetriggerableThreader threader(u"idle");
        EXPECT_EQ(ThreadTest::CountThreads(), before + 1);
    }
    EXPECT_TRUE(ThreadsBackTo(before));
}

TEST(RetriggerableThreader, TheNameIsGivenAndChangedByTheOwner)
{
    RetriggerableThreader threader(u"first");
    EXPECT_TRUE(threader.ToString() == u"first");
    threader.SetName(u"second");
    EXPECT_TRUE(threader.ToString() == u"second");
}

// A job handed over just as the threader stops (the thread pool stops its
// workers while other threads may still offer jobs) is run or dropped, but
// it is always released and signalled: nobody waits for it in vain.
TEST(RetriggerableThreader, AJobHandedOverAsItStopsIsAlwaysReleasedAndSignalled)
{
    for (int round = 0; round < 300; ++round) {
        RetriggerableThreader threader;
        // Right after a job's done event the thread is between two passes.
        auto first = NewEvent();
        ASSERT_EQ(threader.Trigger(NewWorker(), nullptr, first, Thread::THREAD_PRIORITY_NORMAL), S_OK);
        ASSERT_EQ(first->Wait(kPatienceMs), WAIT_OBJECT_0);

        std::atomic<int> released{0};
        auto done = NewEvent();
        std::thread stopper([&] { threader.Stop(); });
        const QLRESULT result =
            threader.Trigger(NewWorker(), NewTracked(&released), done, Thread::THREAD_PRIORITY_NORMAL);
        stopper.join();  // the thread has ended
        ASSERT_TRUE(result == S_OK || result == E_FAIL);
        EXPECT_EQ(released.load(), 1) << "round " << round;
        if (result == S_OK) {
            EXPECT_EQ(done->Wait(0), WAIT_OBJECT_0) << "round " << round;
        }
    }
}

// A stop that gives up while the job still runs must leave the job whatever
// it uses: it ends later, releases its worker and parameters and signals.
TEST(RetriggerableThreader, AJobOutlivingATimedOutStopFinishesSafely)
{
    const int before = ThreadTest::ThreadBaseline();
    Gate gate;
    std::atomic<int> destroyed{0};
    auto done = NewEvent();
    {
        auto threader = std::make_unique<RetriggerableThreader>();
        threader->SetStopTimeout(50);
        ASSERT_EQ(threader->Trigger(NewWorker(gate.Body(), &destroyed), NewTracked(&destroyed), done,
                                    Thread::THREAD_PRIORITY_NORMAL),
                  S_OK);
        ASSERT_EQ(gate.entered.Wait(kPatienceMs), WAIT_OBJECT_0);
        const int64_t elapsed = ThreadTest::ElapsedMs([&] { threader.reset(); });
        EXPECT_GE(elapsed, 50);
        EXPECT_LT(elapsed, kPatienceMs);
    }
    EXPECT_EQ(destroyed.load(), 0) << "released under the running job";
    gate.open.Set();
    ASSERT_EQ(done->Wait(kPatienceMs), WAIT_OBJECT_0);
    EXPECT_TRUE(WaitUntil([&] { return destroyed.load() == 2; }));
    EXPECT_TRUE(ThreadsBackTo(before));
}

// An owner whose last reference goes with its own job is destroyed on the
// threader's thread; its stop must not wait for itself.
TEST(RetriggerableThreader, AThreaderDestroyedByItsOwnJobDoesNotWaitForItself)
{
    struct Owner : Tracked {
        std::unique_ptr<RetriggerableThreader> threader = std::make_unique<RetriggerableThreader>();
    };
    const int before = ThreadTest::ThreadBaseline();
    std::atomic<int> workerGone{0};
    auto done = NewEvent();
    auto owner = new Owner;
    RCPtr<QL::LRefCountedObject> ownerRef(owner);
    auto worker = NewWorker(
        [](RCPtr<QL::LRefCountedObject>& params) {
            dynamic_cast<Owner*>(params.Get())->threader.reset();
            return S_OK;
        },
        &workerGone);
    const int64_t elapsed = ThreadTest::ElapsedMs([&] {
        ASSERT_EQ(owner->threader->Trigger(worker, ownerRef, done, Thread::THREAD_PRIORITY_NORMAL), S_OK);
        ownerRef = nullptr;
        worker = nullptr;
        ASSERT_EQ(done->Wait(kPatienceMs), WAIT_OBJECT_0);
    });
    EXPECT_LT(elapsed, kPatienceMs);
    EXPECT_TRUE(WaitUntil([&] { return workerGone.load() == 1; }));
    EXPECT_TRUE(ThreadsBackTo(before));
}

TEST(RetriggerableThreader, AFailedThreadOrEventCreationFailsTheConstruction)
{
    const int before = ThreadTest::ThreadBaseline();
    Thread::SimulateCreationFailures(1);
    EXPECT_THROW(RetriggerableThreader(u"no thread"), std::runtime_error);
    QL::Event::SimulateCreationFailures(1);
    EXPECT_THROW(RetriggerableThreader(u"no event"), std::runtime_error);
    EXPECT_TRUE(ThreadsBackTo(before));

    RetriggerableThreader threader;  // creation works again
    auto done = NewEvent();
    ASSERT_EQ(threader.Trigger(NewWorker(), nullptr, done, Thread::THREAD_PRIORITY_NORMAL), S_OK);
    EXPECT_EQ(done->Wait(kPatienceMs), WAIT_OBJECT_0);
}
