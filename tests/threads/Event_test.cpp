#include "ThreadTestSupport.h"

#include <ql/Event.h>
#include <ql/Exception.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using ThreadTest::ElapsedMs;
using ThreadTest::kPatienceMs;
using ThreadTest::WaitUntil;

namespace {

// The four kinds of event behind one face, so every rule runs on each.
struct EventKind {
    const char* name;
    bool autoReset;
    std::function<std::shared_ptr<void>()> make;
    std::function<bool(void*)> set;
    std::function<bool(void*)> reset;
    std::function<uint32_t(void*, uint32_t)> wait;
};

template <class E>
EventKind KindOf(const char* name, bool autoReset, std::function<E*()> make)
{
    return EventKind{
        name,
        autoReset,
        [make] { return std::shared_ptr<void>(make(), [](void* e) { delete static_cast<E*>(e); }); },
        [](void* e) { return static_cast<E*>(e)->Set() != 0; },
        [](void* e) { return static_cast<E*>(e)->Reset() != 0; },
        [](void* e, uint32_t ms) { return static_cast<E*>(e)->Wait(ms); },
    };
}

// LEvent is shared: the holder stands in for the event.
struct SharedEvent {
    QL::ConstRCPtr<QL::LEvent> event = QL::LEvent::Create();
    bool Set() const { return event->Set(); }
    bool Reset() const { return event->Reset(); }
    uint32_t Wait(uint32_t ms) const { return event->Wait(ms); }
};

std::vector<EventKind> AllKinds()
{
    return {
        KindOf<QL::Event>("AutoResetEvent", true, [] { return new QL::Event(true); }),
        KindOf<QL::Event>("ManualResetEvent", false, [] { return new QL::Event(false); }),
        KindOf<QL::TrafficLight>("TrafficLight", false, [] { return new QL::TrafficLight(); }),
        KindOf<SharedEvent>("LEvent", true, [] { return new SharedEvent(); }),
    };
}

void PrintTo(const EventKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class EventRules : public ::testing::TestWithParam<EventKind>
{
};

} // namespace

TEST_P(EventRules, ASetReleasesOneWaitWhenAutoResetAndEveryWaitOtherwise)
{
    const EventKind& kind = GetParam();
    const auto event = kind.make();
    EXPECT_EQ(kind.wait(event.get(), 0), WAIT_TIMEOUT) << "created signalled";
    ASSERT_TRUE(kind.set(event.get()));
    ASSERT_TRUE(kind.set(event.get()));  // a second Set of a signalled event adds nothing
    EXPECT_EQ(kind.wait(event.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(kind.wait(event.get(), 0), kind.autoReset ? WAIT_TIMEOUT : WAIT_OBJECT_0);
    ASSERT_TRUE(kind.reset(event.get()));
    EXPECT_EQ(kind.wait(event.get(), 0), WAIT_TIMEOUT);
}

TEST_P(EventRules, WaitingThreadsAreReleasedOnePerSetOrAllTogether)
{
    const EventKind& kind = GetParam();
    const auto event = kind.make();
    constexpr int kWaiters = 4;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            if (kind.wait(event.get(), kPatienceMs) == WAIT_OBJECT_0)
                released.fetch_add(1);
        });

    kind.set(event.get());
    ASSERT_TRUE(WaitUntil([&] { return released.load() >= 1; }));
    if (kind.autoReset) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // room for a wrong second release
        EXPECT_EQ(released.load(), 1);
        // Sets of an event still signalled collapse into one, so each waits
        // for the release before it.
        for (int i = 1; i < kWaiters; ++i) {
            kind.set(event.get());
            ASSERT_TRUE(WaitUntil([&] { return released.load() == i + 1; }));
        }
    }
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), kWaiters);
}

TEST_P(EventRules, AWaitGivesUpAfterItsTime)
{
    const EventKind& kind = GetParam();
    const auto event = kind.make();
    uint32_t result = 0;
    const int64_t elapsed = ElapsedMs([&] { result = kind.wait(event.get(), 30); });
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_GE(elapsed, 30);
    EXPECT_LT(elapsed, kPatienceMs);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EventRules, ::testing::ValuesIn(AllKinds()),
                         [](const ::testing::TestParamInfo<EventKind>& info) { return info.param.name; });

TEST(WaitForMultipleEvents, TheLowestSignalledIndexWinsAndOnlyItIsReset)
{
    QL::Event autoA(true), manualB(false), autoC(true);
    const QL::EventHandle handles[] = {autoA.GetHandle(), manualB.GetHandle(), autoC.GetHandle()};

    autoC.Set();
    autoA.Set();
    EXPECT_EQ(QL::WaitForMultipleEvents(handles, 3, 0), WAIT_OBJECT_0 + 0);
    EXPECT_EQ(QL::WaitForMultipleEvents(handles, 3, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(QL::WaitForMultipleEvents(handles, 3, 0), WAIT_TIMEOUT);

    manualB.Set();
    autoC.Set();
    EXPECT_EQ(QL::WaitForMultipleEvents(handles, 3, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(QL::WaitForMultipleEvents(handles, 3, 0), WAIT_OBJECT_0 + 1) << "a manual-reset event stays set";
    EXPECT_EQ(autoC.Wait(0), WAIT_OBJECT_0) << "a lower index won, so this one was not reset";
}

TEST(WaitForMultipleEvents, AnEventSetDuringTheWaitEndsIt)
{
    QL::Event first(true), second(true);
    const QL::EventHandle handles[] = {first.GetHandle(), second.GetHandle()};
    std::atomic<uint32_t> result{0xDEAD};
    std::thread waiter([&] { result = QL::WaitForMultipleEvents(handles, 2, kPatienceMs); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // usually inside the wait by now
    second.Set();
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(second.Wait(0), WAIT_TIMEOUT) << "the wait took the signal";
}

TEST(WaitForMultipleEvents, TimesOutAndRefusesBadArguments)
{
    QL::Event event(true);
    const QL::EventHandle handles[] = {event.GetHandle()};
    const QL::EventHandle withNull[] = {event.GetHandle(), nullptr};
    uint32_t result = 0;
    const int64_t elapsed = ElapsedMs([&] { result = QL::WaitForMultipleEvents(handles, 1, 30); });
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_GE(elapsed, 30);
    EXPECT_EQ(QL::WaitForMultipleEvents(handles, 0, 0), WAIT_FAILED);
    EXPECT_EQ(QL::WaitForMultipleEvents(nullptr, 1, 0), WAIT_FAILED);
    EXPECT_EQ(QL::WaitForMultipleEvents(withNull, 2, 0), WAIT_FAILED);
}

TEST(WaitForMultipleEvents, ManySettersAndOneWaiterLoseNoSignal)
{
    constexpr int kEvents = 4;
    constexpr int kSetsPerEvent = 200;
    std::vector<std::unique_ptr<QL::Event>> events;
    std::vector<QL::EventHandle> handles;
    for (int i = 0; i < kEvents; ++i) {
        events.push_back(std::make_unique<QL::Event>(true));
        handles.push_back(events.back()->GetHandle());
    }
    // Each setter waits for its own signal to be taken before setting again,
    // so every Set must be seen by exactly one wait.
    std::vector<std::unique_ptr<QL::Event>> taken;
    for (int i = 0; i < kEvents; ++i)
        taken.push_back(std::make_unique<QL::Event>(true));
    std::vector<std::thread> setters;
    for (int i = 0; i < kEvents; ++i)
        setters.emplace_back([&, i] {
            for (int n = 0; n < kSetsPerEvent; ++n) {
                events[i]->Set();
                if (taken[i]->Wait(kPatienceMs) != WAIT_OBJECT_0)
                    return;
            }
        });
    int seen[kEvents] = {};
    for (int n = 0; n < kEvents * kSetsPerEvent; ++n) {
        const uint32_t result = QL::WaitForMultipleEvents(handles.data(), kEvents, kPatienceMs);
        ASSERT_LT(result, static_cast<uint32_t>(kEvents)) << "a signal was lost";
        ++seen[result];
        taken[result]->Set();
    }
    for (std::thread& setter : setters)
        setter.join();
    for (int i = 0; i < kEvents; ++i)
        EXPECT_EQ(seen[i], kSetsPerEvent);
}

TEST(Event, AFailedCreationThrowsSoNobodyCanWaitOnAMissingEvent)
{
    QL::Event::SimulateCreationFailures(2);
    EXPECT_THROW(QL::Event(true), std::runtime_error);
    EXPECT_THROW(QL::LEvent::Create(), std::runtime_error);
    QL::Event event(true);  // the system works again
    event.Set();
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
}
