// Notifications: interned ids, creation and the recycling pool.
#include "NotificationTestSupport.h"

#include <ql/Notification.h>
#include <ql/NotificationIds.h>
#include <ql/StringT.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace QL;
using QLTest::RecyclingScope;
using QLTest::TrackedData;

namespace {

// Widens each char to one UTF-16 unit, which is right for ASCII only. The tests use it for ids
// built at run time with std::to_string.
std::u16string Text(const char* ascii)
{
    return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii));
}

TEST(NotificationIds, EqualTextsFromDifferentBuffersGiveOneId)
{
    // Two buffers with equal contents but different addresses, so the equal pointers below can
    // only come from a lookup by text.
    std::u16string first = u"NID_IDLE";
    std::u16string second = u"NID_IDLE";
    const char16_t* id = LNotification::InternId(first.c_str());
    ASSERT_NE(id, nullptr);
    EXPECT_NE(id, first.c_str());  // the registry keeps a copy of its own
    EXPECT_EQ(LNotification::InternId(second.c_str()), id);
    // Interning an id that is already interned gives the same pointer, so callers need not know
    // whether theirs is.
    EXPECT_EQ(LNotification::InternId(id), id);
    EXPECT_EQ(LNotification::InternId(NID_IDLE), id);
    // Ids are exact: case matters.
    EXPECT_NE(LNotification::InternId(u"nid_idle"), id);
}

TEST(NotificationIds, NullAndEmptyTextsAreNotIds)
{
    // Null and empty text both give null, which Create in turn answers with a null notification.
    EXPECT_EQ(LNotification::InternId(nullptr), nullptr);
    EXPECT_EQ(LNotification::InternId(u""), nullptr);
}

TEST(NotificationIds, GetIdTextNamesInternedIdsOnly)
{
    const char16_t* id = LNotification::InternId(u"NID_APP_EXIT_REQ");
    EXPECT_TRUE(LNotification::GetIdText(id) == u"NID_APP_EXIT_REQ");
    // An equal text elsewhere is not the id.
    std::u16string other = u"NID_APP_EXIT_REQ";
    // The lookup goes by address and not by content, so a text that was never returned by InternId
    // has no name, even if an equal one is registered.
    EXPECT_TRUE(LNotification::GetIdText(other.c_str()).IsEmpty());
    EXPECT_TRUE(LNotification::GetIdText(nullptr).IsEmpty());
}

// The text of an id stays usable while other ids are interned (which moves
// the registry's entries around): it is a copy, not a reference into them.
TEST(NotificationIds, IdTextSurvivesLaterInterning)
{
    const char16_t* id = LNotification::InternId(u"NID_SURVIVOR");
    // Bound as callers bind it; a reference into the registry would dangle.
    const WString& text = LNotification::GetIdText(id);
    // Two hundred new texts make the registry grow while the text is held.
    for (int i = 0; i < 200; ++i)
        LNotification::InternId(Text(("NID_FILLER_" + std::to_string(i)).c_str()).c_str());
    EXPECT_TRUE(text == u"NID_SURVIVOR");
    // The copy shares its characters with the registry, so the id pointer itself stays valid
    // however many ids follow.
    EXPECT_EQ(text.c_str(), id);  // the characters never move
}

TEST(NotificationIds, InterningAndNamingOnManyThreads)
{
    const char16_t* known = LNotification::InternId(u"NID_SHARED");
    // Workers only ever set this to true, and it is read after they have all been joined.
    std::atomic<bool> mismatch{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it; the flag is
        // captured by reference and outlives the joined threads.
        threads.emplace_back([t, known, &mismatch] {
            for (int i = 0; i < 100; ++i) {
                // Each thread makes its own texts, such as NID_THREAD_2_17, giving 400 insertions
                // in all. The buffer dies with each pass, so the registry cannot rely on it.
                const std::u16string text = Text(("NID_THREAD_" + std::to_string(t) + "_" + std::to_string(i)).c_str());
                const char16_t* id = LNotification::InternId(text.c_str());
                if (LNotification::InternId(text.c_str()) != id || !(LNotification::GetIdText(id) == text.c_str()))
                    mismatch = true;
                // Reads one shared id while other threads are inserting, which is where an
                // unguarded lookup would go wrong.
                if (!(LNotification::GetIdText(known) == u"NID_SHARED"))
                    mismatch = true;
            }
        });
    }
    // A std::thread destroyed while still joinable ends the program, so all are joined before the
    // vector goes.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(mismatch);
}

// ---------------------------------------------------------------------------

class NotificationCreate : public ::testing::TestWithParam<bool>
{
protected:
    // Built before the test body runs, so each test in this group sees recycling already set to
    // its parameter.
    RecyclingScope recycling{GetParam()};
};

TEST_P(NotificationCreate, NullOrEmptyIdGivesNull)
{
    // With a notification waiting in the pool too, when recycling.
    LNotification::Create(u"NID_VALUE_CHANGE");
    // The notification above was released at the end of its statement, so this is 1 with recycling
    // and 0 without.
    const int32_t pooled = LNotification::GetPoolCount();
    EXPECT_FALSE(LNotification::Create(nullptr));
    EXPECT_FALSE(LNotification::Create(u"", TrackedData::Make()));
    // A refused id must not take an object out of the pool.
    EXPECT_EQ(LNotification::GetPoolCount(), pooled);
}

TEST_P(NotificationCreate, NewNotificationHoldsInternedIdAndData)
{
    const RCPtr<TrackedData> data = TrackedData::Make(7);
    std::u16string text = u"NID_VALUE_CHANGE";
    const RCPtr<LNotification> notification = LNotification::Create(text.c_str(), data);
    ASSERT_TRUE(notification);
    // The id was passed in a local buffer, so equal pointers show that Create interned it rather
    // than keeping the caller's address.
    EXPECT_EQ(notification->GetId(), LNotification::InternId(NID_VALUE_CHANGE));
    EXPECT_EQ(notification->GetData().Get(), static_cast<const LRefCountedObject*>(data.Get()));
    EXPECT_FALSE(notification->IsPosted());
    EXPECT_EQ(notification->GetRefCount(), 1);
    // One reference is held by this test and one by the notification.
    EXPECT_EQ(data->GetRefCount(), 2);
}

TEST_P(NotificationCreate, ReleasingAnotherThanTheLastReferenceKeepsTheNotification)
{
    const RCPtr<TrackedData> data = TrackedData::Make();
    const RCPtr<LNotification> notification = LNotification::Create(NID_MOUSE_MOVE, data);
    // Counted after Create, which may itself have taken an object from the pool.
    const int32_t pooled = LNotification::GetPoolCount();
    {
        const RCPtr<LNotification> second = notification;
        EXPECT_EQ(notification->GetRefCount(), 2);
    }
    // Dropping from 2 to 1 neither clears the data nor moves the object to the pool; only the last
    // release does that.
    EXPECT_EQ(notification->GetRefCount(), 1);
    EXPECT_EQ(notification->GetData().Get(), static_cast<const LRefCountedObject*>(data.Get()));
    EXPECT_EQ(LNotification::GetPoolCount(), pooled);
}

// Runs every test of the group twice, for false and true, with NoRecycling or Recycling in the
// test name.
INSTANTIATE_TEST_SUITE_P(RecyclingOffAndOn, NotificationCreate, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Recycling" : "NoRecycling"; });

TEST(NotificationRecycling, OffDestroysAtOnceWithItsData)
{
    RecyclingScope recycling(false);
    // The counter is shared by all tests, so checks compare against this starting value and not
    // against zero.
    const int liveBefore = TrackedData::live;
    // The temporary pointer to the data ends with this statement, leaving the notification as its
    // only holder.
    RCPtr<LNotification> notification = LNotification::Create(NID_MOUSE_MOVE, TrackedData::Make());
    EXPECT_EQ(TrackedData::live, liveBefore + 1);
    notification = nullptr;
    EXPECT_EQ(TrackedData::live, liveBefore);
    EXPECT_EQ(LNotification::GetPoolCount(), 0);
}

TEST(NotificationRecycling, ReleasedNotificationIsReusedWithNewIdAndData)
{
    RecyclingScope recycling(true);
    const int liveBefore = TrackedData::live;
    RCPtr<LNotification> first = LNotification::Create(NID_VALUE_CHANGE, TrackedData::Make(1));
    // A raw pointer, so that it does not hold back the last release. The object stays allocated in
    // the pool, which makes the address worth comparing later.
    const LNotification* address = first.Get();
    first = nullptr;
    // Pooled: the data is let go, the id kept.
    EXPECT_EQ(LNotification::GetPoolCount(), 1);
    EXPECT_EQ(TrackedData::live, liveBefore);

    const RCPtr<TrackedData> data = TrackedData::Make(2);
    const RCPtr<LNotification> second = LNotification::Create(NID_MOUSE_UP, data);
    // The same object comes back with the new id and data and a count of 1, and the pool goes from
    // 1 to 0.
    EXPECT_EQ(second.Get(), address);
    EXPECT_EQ(second->GetId(), LNotification::InternId(NID_MOUSE_UP));
    EXPECT_EQ(second->GetData().Get(), static_cast<const LRefCountedObject*>(data.Get()));
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(LNotification::GetPoolCount(), 0);
}

TEST(NotificationRecycling, PoolIsLastInFirstOut)
{
    RecyclingScope recycling(true);
    RCPtr<LNotification> a = LNotification::Create(NID_LEFT_CLICK);
    RCPtr<LNotification> b = LNotification::Create(NID_LEFT_CLICK);
    const LNotification* addressA = a.Get();
    const LNotification* addressB = b.Get();
    // The order of release matters: a goes in first and b ends up on top.
    a = nullptr;
    b = nullptr;
    EXPECT_EQ(LNotification::Create(NID_RIGHT_CLICK).Get(), addressB);
    // The one just made went back to the pool on the line above.
    const RCPtr<LNotification> again = LNotification::Create(NID_RIGHT_CLICK);
    // The pool's top is still held by the line above, so this one gets a. The ids differ from
    // those first used, so reuse does not depend on the id.
    const RCPtr<LNotification> last = LNotification::Create(NID_RIGHT_CLICK);
    EXPECT_EQ(again.Get(), addressB);
    EXPECT_EQ(last.Get(), addressA);
}

TEST(NotificationRecycling, SwitchingOffEmptiesThePool)
{
    RecyclingScope recycling(true);
    RCPtr<LNotification> a = LNotification::Create(NID_IDLE);
    // Both exist at the same time. Had a been released first, b would have reused it and the pool
    // would hold 1 instead of 2.
    RCPtr<LNotification> b = LNotification::Create(NID_IDLE);
    a = nullptr;
    b = nullptr;
    EXPECT_EQ(LNotification::GetPoolCount(), 2);
    LNotification::SetRecycling(false);
    EXPECT_EQ(LNotification::GetPoolCount(), 0);
    EXPECT_FALSE(LNotification::IsRecycling());
}

// Notifications made and let go on several threads at once share one pool.
TEST(NotificationRecycling, ManyThreadsCreateAndRelease)
{
    RecyclingScope recycling(true);
    const int liveBefore = TrackedData::live;
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 500; ++i) {
                // Values are unique across threads because i stays below 10000: thread 3 at pass
                // 42 uses 30042. Data mixed up between threads would show.
                const RCPtr<TrackedData> data = TrackedData::Make(t * 10000 + i);
                RCPtr<LNotification> n = LNotification::Create(t % 2 ? NID_MOUSE_MOVE : NID_VALUE_CHANGE, data);
                const auto* held = dynamic_cast<const TrackedData*>(n->GetData().Get());
                // A count other than 1 would mean that two threads were given the same pooled
                // object; the posted flag has to be clear on reuse as well.
                if (!held || held->value != t * 10000 + i || n->GetRefCount() != 1 || n->IsPosted())
                    wrong = true;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(wrong);
    // Pooled notifications hold no data, so all of it is gone although some notifications remain.
    EXPECT_EQ(TrackedData::live, liveBefore);
    EXPECT_GE(LNotification::GetPoolCount(), 1);
    // Each thread holds one notification at a time and returns it before the next pass, so four
    // threads never need more than four.
    EXPECT_LE(LNotification::GetPoolCount(), 4);
}

} // namespace
