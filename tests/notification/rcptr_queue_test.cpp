// The ring queue of shared objects under the notification queues.
#include "NotificationTestSupport.h"

#include <ql/Exception.h>
#include <ql/Mutex.h>
#include <ql/Notification.h>
#include <ql/NotificationIds.h>
#include <ql/RCPtrQueue.h>

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <stdexcept>
#include <vector>

using namespace QL;
using QLTest::TrackedData;

namespace {

using NotificationRing = RCPtrQueue<LNotification, 256>;

std::vector<RCPtr<TrackedData>> MakeItems(int n)
{
    std::vector<RCPtr<TrackedData>> items;
    for (int i = 0; i < n; ++i)
        items.push_back(TrackedData::Make(i));
    return items;
}

TEST(RCPtrQueue, NewQueueIsEmptyWithNullSlots)
{
    Mutex mutex;
    NotificationRing ring(&mutex);
    EXPECT_EQ(ring.GetCount(), 0);
    ASSERT_EQ(ring.GetSlotCount(), 256u);
    for (uint32_t i = 0; i < ring.GetSlotCount(); ++i)
        EXPECT_FALSE(ring.GetAt(i)) << i;
}

TEST(RCPtrQueue, DequeueFromEmptyThrowsAndChangesNothing)
{
    NotificationRing ring;
    try {
        ring.Dequeue();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Runtime Error : QL::RCPtrQueue<class QL::LNotification,256>::Dequeue : "
                                   "qlframework\\utilities\\Storage/RCPtrQueue : Line 104");
        EXPECT_NE(dynamic_cast<const ExceptionBase*>(&error), nullptr);
    }
    EXPECT_EQ(ring.GetCount(), 0);
    EXPECT_EQ(ring.GetSlotCount(), 256u);
}

TEST(RCPtrQueue, FullAt255ThenGrowsOneSlotPerEnqueue)
{
    Mutex mutex;
    RCPtrQueue<TrackedData, 256> ring(&mutex);
    const std::vector<RCPtr<TrackedData>> items = MakeItems(257);
    for (int i = 0; i < 255; ++i)
        ring.Enqueue(items[i]);
    EXPECT_EQ(ring.GetCount(), 255);
    EXPECT_EQ(ring.GetSlotCount(), 256u);
    ring.Enqueue(items[255]);
    EXPECT_EQ(ring.GetSlotCount(), 257u);
    ring.Enqueue(items[256]);
    EXPECT_EQ(ring.GetSlotCount(), 258u);
    EXPECT_EQ(ring.GetCount(), 257);
    for (int i = 0; i < 257; ++i) {
        const RCPtr<TrackedData> item = ring.Dequeue();
        ASSERT_EQ(item.Get(), items[i].Get()) << i;
        EXPECT_EQ(item->GetRefCount(), 2);  // the test's and this one: the ring let go
    }
    EXPECT_EQ(ring.GetCount(), 0);
    EXPECT_EQ(ring.GetSlotCount(), 258u);  // never shrinks
}

// Growth while the ring is wrapped (tail below head) and while it is not.
struct WrapCase {
    const char* name;
    int dequeueFirst;  // how far head moves before the ring is filled
};

class RCPtrQueueWrap : public ::testing::TestWithParam<WrapCase>
{
};

TEST_P(RCPtrQueueWrap, KeepsFirstInFirstOutThroughGrowth)
{
    RCPtrQueue<TrackedData, 4> ring;
    std::deque<const TrackedData*> model;
    const std::vector<RCPtr<TrackedData>> items = MakeItems(40);
    int next = 0;
    auto enqueue = [&] {
        ring.Enqueue(items[next]);
        model.push_back(items[next].Get());
        ++next;
    };
    auto dequeue = [&] {
        ASSERT_FALSE(model.empty());
        EXPECT_EQ(ring.Dequeue().Get(), model.front());
        model.pop_front();
    };
    for (int i = 0; i < GetParam().dequeueFirst; ++i) {
        enqueue();
        dequeue();
    }
    // Fill past full: every further enqueue grows the ring.
    for (int i = 0; i < 6; ++i)
        enqueue();
    EXPECT_EQ(ring.GetSlotCount(), 7u);
    // Mixed traffic across the wrap point.
    for (int i = 0; i < 10; ++i) {
        enqueue();
        dequeue();
        dequeue();
        enqueue();
        enqueue();
    }
    EXPECT_EQ(ring.GetCount(), static_cast<int32_t>(model.size()));
    while (!model.empty())
        dequeue();
    // The ring holds exactly one reference per queued element: none now.
    for (const RCPtr<TrackedData>& item : items)
        EXPECT_EQ(item->GetRefCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RCPtrQueueWrap,
                         ::testing::Values(WrapCase{"HeadAtZero", 0}, WrapCase{"Wrapped", 3},
                                           WrapCase{"HeadInTheMiddle", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RCPtrQueue, RandomTrafficMatchesAModel)
{
    RCPtrQueue<TrackedData, 4> ring;
    std::deque<RCPtr<TrackedData>> model;
    std::mt19937 random(12345);
    for (int step = 0; step < 2000; ++step) {
        if (model.empty() || random() % 3 != 0) {
            const RCPtr<TrackedData> item = TrackedData::Make(step);
            ring.Enqueue(item);
            model.push_back(item);
        } else {
            ASSERT_EQ(ring.Dequeue().Get(), model.front().Get()) << step;
            model.pop_front();
        }
        ASSERT_EQ(ring.GetCount(), static_cast<int32_t>(model.size()));
    }
}

TEST(RCPtrQueue, DequeuedSlotIsEmptied)
{
    RCPtrQueue<TrackedData, 4> ring;
    const RCPtr<TrackedData> item = TrackedData::Make();
    ring.Enqueue(item);
    EXPECT_EQ(item->GetRefCount(), 2);
    ring.Dequeue();
    EXPECT_EQ(item->GetRefCount(), 1);
    EXPECT_FALSE(ring.GetAt(0));
}

// A ring cut down through the base array's operations (to no slot, or to a
// single slot, which can hold nothing) starts again from two slots, and loses
// nothing it is given from then on.
class RCPtrQueueCutDown : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(RCPtrQueueCutDown, RestartsWithTwoSlots)
{
    RCPtrQueue<TrackedData, 4> ring;
    ring.SetCount(GetParam());
    EXPECT_EQ(ring.GetCount(), 0);
    const std::vector<RCPtr<TrackedData>> items = MakeItems(3);
    ring.Enqueue(items[0]);
    EXPECT_EQ(ring.GetSlotCount(), 2u);
    EXPECT_EQ(ring.GetCount(), 1);
    ring.Enqueue(items[1]);
    ring.Enqueue(items[2]);
    EXPECT_EQ(ring.GetSlotCount(), 4u);
    EXPECT_EQ(ring.GetCount(), 3);
    for (const RCPtr<TrackedData>& item : items)
        EXPECT_EQ(ring.Dequeue().Get(), item.Get());
    for (const RCPtr<TrackedData>& item : items)
        EXPECT_EQ(item->GetRefCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Slots, RCPtrQueueCutDown, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? std::string("NoSlot") : std::string("OneSlot"); });

TEST(RCPtrQueue, DestructionReleasesQueuedElements)
{
    const RCPtr<TrackedData> item = TrackedData::Make();
    {
        RCPtrQueue<TrackedData, 4> ring;
        ring.Enqueue(item);
        ring.Enqueue(item);
        EXPECT_EQ(item->GetRefCount(), 3);
    }
    EXPECT_EQ(item->GetRefCount(), 1);
}

// Seen as const (as through a const queue or the array interface) the
// count is still that of the queued elements, not of the slots.
TEST(RCPtrQueue, TheCountOfAConstQueueIsItsElements)
{
    RCPtrQueue<TrackedData, 256> ring;
    const RCPtrQueue<TrackedData, 256>& constRing = ring;
    const IArray<RCPtr<TrackedData>>& array = ring;
    EXPECT_EQ(0u, constRing.GetCount());
    EXPECT_EQ(0u, array.GetCount());
    const std::vector<RCPtr<TrackedData>> items = MakeItems(300);
    for (const RCPtr<TrackedData>& item : items)
        ring.Enqueue(item);
    ring.Dequeue();
    EXPECT_EQ(299u, constRing.GetCount());
    EXPECT_EQ(299u, array.GetCount());
    EXPECT_EQ(301u, constRing.GetSlotCount());
}

// A burst into a ring that has not wrapped adds its slots at the end: what
// was stored stays where it is, rather than the whole ring moving up one slot
// for every enqueue past full (which made a burst quadratic, under the queue
// mutex every poster shares). A wrapped ring is turned once and then does the
// same. Order and slot counts are as ever.
TEST(RCPtrQueue, ABurstPastFullLeavesStoredElementsInPlace)
{
    for (const int dequeuedFirst : {0, 3}) {
        RCPtrQueue<TrackedData, 4> ring;
        const std::vector<RCPtr<TrackedData>> items = MakeItems(2000);
        std::deque<const TrackedData*> model;
        int next = 0;
        for (; next < dequeuedFirst; ++next) {
            ring.Enqueue(items[next]);
            ring.Dequeue();
        }
        ring.Enqueue(items[next]);
        model.push_back(items[next++].Get());
        ring.Enqueue(items[next]);
        model.push_back(items[next++].Get());
        ring.Enqueue(items[next]);
        model.push_back(items[next++].Get());  // full: three in four slots
        // The first growth may turn a wrapped ring; from then on every stored
        // element keeps its slot.
        ring.Enqueue(items[next]);
        model.push_back(items[next++].Get());
        std::vector<const TrackedData*> layout;
        for (uint32_t i = 0; i < ring.GetSlotCount(); ++i)
            layout.push_back(ring.GetAt(i).Get());
        for (; next < 2000; ++next) {
            ring.Enqueue(items[next]);
            model.push_back(items[next].Get());
        }
        EXPECT_EQ(static_cast<uint32_t>(model.size()) + 1, ring.GetSlotCount());
        for (uint32_t i = 0; i < layout.size(); ++i) {
            if (layout[i] != nullptr) {
                EXPECT_EQ(layout[i], ring.GetAt(i).Get()) << "slot " << i << " after " << dequeuedFirst;
            }
        }
        for (const TrackedData* expected : model)
            ASSERT_EQ(expected, ring.Dequeue().Get());
    }
}

} // namespace
