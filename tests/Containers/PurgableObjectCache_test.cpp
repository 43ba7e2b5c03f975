#include <ql/PurgableObjectCache.h>

#include <gtest/gtest.h>

#include <vector>

namespace ContainersTest {

// A drawing object that counts how many are alive.
struct DisplayList : public virtual QL::LRefCountedObject {
    static inline int alive = 0;
    int key;
    explicit DisplayList(int k) : key(k) { ++alive; }
    ~DisplayList() override { --alive; }
};

} // namespace ContainersTest

namespace {

using ContainersTest::DisplayList;
using Base = QL::PurgableObjectCache<DisplayList, int32_t, int32_t, &QL::GetSelf<int32_t>, 8, &QL::GetBits<8, 4, int32_t>>;

// Reaches the states that only billions of uses would produce.
class Cache : public Base {
public:
    using Base::Base;
    using Base::EntryAt;
    using Base::SetUseCounter;

    // What an owner does: find the slot, build the object when it is empty.
    DisplayList* Draw(int32_t key)
    {
        QL::RCPtr<DisplayList>& slot = GetCachedObject(key, false);
        if (!slot)
            slot = QL::RCPtr<DisplayList>(new DisplayList(key));
        return slot.Get();
    }

    bool Holds(int32_t key) const
    {
        const Entry* entry = FindEntry(key);
        return entry && !entry->IsEmpty();
    }
};

// Keys 16 apart land in different buckets; keys 4096 apart share one.
constexpr int32_t P = 0x10, Q = 0x20, R = 0x30, S = 0x40;

class CacheTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(DisplayList::alive, 0); }
};

TEST_F(CacheTest, FirstUseGivesANullSlotThenTheStoredObject)
{
    Cache cache(4);
    QL::RCPtr<DisplayList>& slot = cache.GetCachedObject(P, false);
    EXPECT_FALSE(slot);
    slot = QL::RCPtr<DisplayList>(new DisplayList(P));
    const uint32_t firstStamp = cache.FindEntry(P)->stamp;

    QL::RCPtr<DisplayList>& again = cache.GetCachedObject(P, false);
    EXPECT_EQ(&again, &slot);
    EXPECT_EQ(again->key, P);
    EXPECT_EQ(cache.FindEntry(P)->useCount, 2u);
    EXPECT_GT(cache.FindEntry(P)->stamp, firstStamp);
    EXPECT_EQ(cache.GetUseCounter(), 2u);
}

TEST_F(CacheTest, ResetReleasesTheObjectAndKeepsTheKey)
{
    Cache cache(4);
    cache.Draw(P);
    EXPECT_EQ(DisplayList::alive, 1);
    EXPECT_FALSE(cache.GetCachedObject(P, true));
    EXPECT_EQ(DisplayList::alive, 0);
    EXPECT_EQ(cache.GetKeyCount(), 1u);
    EXPECT_EQ(cache.FindEntry(P)->useCount, 1u);  // counted afresh
}

TEST_F(CacheTest, EntriesAreTakenInArrayOrder)
{
    Cache cache(3);
    for (int32_t key : {Q, P, R})
        cache.Draw(key);
    EXPECT_EQ(cache.GetEntry(0).key, Q);
    EXPECT_EQ(cache.GetEntry(1).key, P);
    EXPECT_EQ(cache.GetEntry(2).key, R);
}

// Which key's entry a new key takes over, after a sequence of uses.
struct TakeoverCase {
    const char* name;
    std::vector<int32_t> draws;     // uses in order
    std::vector<int32_t> released;  // then released by key
    int32_t victim;                 // whose entry the new key S takes
};

TEST_F(CacheTest, ANewKeyTakesAReleasedOrTheOldestEntry)
{
    const TakeoverCase cases[] = {
        {"oldest goes", {P, Q}, {}, P},
        {"released wins over older", {P, Q}, {Q}, Q},
        {"first released wins", {P, Q, R}, {R, Q}, Q},
        {"recent use keeps an entry", {P, Q, R, P}, {}, Q},
    };
    for (const auto& c : cases) {
        {
            Cache cache(static_cast<uint32_t>(c.draws.size() > 3 ? 3 : c.draws.size()));
            for (int32_t key : c.draws)
                cache.Draw(key);
            for (int32_t key : c.released)
                EXPECT_EQ(cache.ReleaseCachedObject(key), 0);
            const Cache::Entry* before = cache.FindEntry(c.victim);
            cache.Draw(S);
            EXPECT_EQ(cache.FindEntry(S), before) << c.name;
            EXPECT_EQ(cache.FindEntry(c.victim), nullptr) << c.name;  // its key left the index
            EXPECT_EQ(cache.GetKeyCount(), cache.GetCapacity()) << c.name;
        }
        EXPECT_EQ(DisplayList::alive, 0) << c.name;
    }
}

TEST_F(CacheTest, EqualAgesGoToTheLeastUsedThenTheFirst)
{
    Cache cache(3);
    cache.Draw(P);
    cache.Draw(Q);
    cache.Draw(R);
    // Give P and Q the same last use and R a later one, P used more often.
    cache.EntryAt(0).stamp = 1;
    cache.EntryAt(0).useCount = 5;
    cache.EntryAt(1).stamp = 1;
    cache.EntryAt(1).useCount = 2;
    const Cache::Entry* q = cache.FindEntry(Q);
    cache.Draw(S);
    EXPECT_EQ(cache.FindEntry(S), q);

    // All equal: the first in array order.
    Cache tie(2);
    tie.Draw(P);
    tie.Draw(Q);
    for (uint32_t i = 0; i < 2; ++i) {
        tie.EntryAt(i).stamp = 7;
        tie.EntryAt(i).useCount = 0xFFFFFFFFu;
    }
    tie.SetUseCounter(7);  // age 0 and the largest use count still qualify
    const Cache::Entry* first = tie.FindEntry(P);
    tie.Draw(R);
    EXPECT_EQ(tie.FindEntry(R), first);
}

TEST_F(CacheTest, ReleaseOfAnUnknownKeyChangesNothing)
{
    Cache cache(2);
    cache.Draw(P);
    EXPECT_EQ(cache.ReleaseCachedObject(Q), 1);
    EXPECT_EQ(cache.GetKeyCount(), 1u);
    EXPECT_TRUE(cache.Holds(P));
    EXPECT_EQ(cache.ReleaseCachedObject(P), 0);
    EXPECT_FALSE(cache.Holds(P));
    EXPECT_NE(cache.FindEntry(P), nullptr);  // the key stays
    EXPECT_EQ(cache.ReleaseCachedObject(P), 0);
}

TEST_F(CacheTest, PurgeClearsExactlyTheEntriesUsedBeforeTheMark)
{
    Cache cache(8);
    cache.Draw(P);  // stamp 1
    cache.Draw(Q);  // stamp 2
    cache.Draw(R);  // stamp 3
    cache.Draw(P);  // stamp 4
    // Q (stamp 2), and the five untaken entries (stamp 0), which count too.
    EXPECT_EQ(cache.PurgeUnusedSince(3), 6u);
    EXPECT_TRUE(cache.Holds(P));
    EXPECT_FALSE(cache.Holds(Q));
    EXPECT_TRUE(cache.Holds(R));  // stamp equal to the mark survives
    EXPECT_EQ(cache.GetKeyCount(), 3u);
}

TEST_F(CacheTest, PurgeComparesAcrossACounterWrap)
{
    Cache cache(4);
    cache.SetUseCounter(0xFFFFFFFDu);
    cache.Draw(P);  // stamp 0xFFFFFFFE
    cache.Draw(Q);  // stamp 0xFFFFFFFF
    cache.Draw(R);  // stamp 0 (the counter wrapped)
    cache.Draw(S);  // stamp 1
    EXPECT_EQ(cache.PurgeUnusedSince(0xFFFFFFFFu), 1u);
    EXPECT_FALSE(cache.Holds(P));
    EXPECT_TRUE(cache.Holds(Q));
    EXPECT_TRUE(cache.Holds(R));
    EXPECT_TRUE(cache.Holds(S));
}

TEST_F(CacheTest, UseCountStopsAtItsLargestValue)
{
    Cache cache(1);
    cache.Draw(P);
    cache.EntryAt(0).useCount = 0xFFFFFFFEu;
    cache.Draw(P);
    cache.Draw(P);
    EXPECT_EQ(cache.FindEntry(P)->useCount, 0xFFFFFFFFu);
}

// The renderers' protocol on a virtual millisecond clock: once more than
// 300000 ms have passed, release what was not drawn since the previous purge.
TEST_F(CacheTest, ObjectsNotDrawnGoAtTheSecondPurgeAfterTheirLastUse)
{
    Cache cache(16);
    uint32_t now = 0xFFFF0000u;  // the millisecond clock wraps during the test
    QL::PurgeSchedule schedule(now);
    std::vector<uint32_t> purgesAt;
    auto frame = [&](std::initializer_list<int32_t> keys) {
        for (int32_t key : keys)
            cache.Draw(key);
        if (schedule.IsDue(now)) {
            cache.Purge();
            purgesAt.push_back(now);
        }
        now += 1000;
    };

    for (int i = 0; i < 100; ++i)
        frame({P, Q});  // both drawn for 100 s
    for (int i = 0; i < 250; ++i)
        frame({P});  // Q no longer drawn
    ASSERT_EQ(purgesAt.size(), 1u);  // at 301 s; Q was drawn after the start mark
    EXPECT_TRUE(cache.Holds(Q));
    for (int i = 0; i < 300; ++i)
        frame({P});
    ASSERT_EQ(purgesAt.size(), 2u);  // at 602 s
    EXPECT_EQ(purgesAt[1] - purgesAt[0], 301000u);
    EXPECT_FALSE(cache.Holds(Q));
    EXPECT_TRUE(cache.Holds(P));
}

TEST_F(CacheTest, HandleKeysUseTheFullAddressWidth)
{
    using HandleCache = QL::PurgableObjectCache<DisplayList, QL::CacheHandle, QL::CacheHandle,
                                                &QL::GetSelf<QL::CacheHandle>, 8, &QL::GetBits<8, 4, QL::CacheHandle>>;
    HandleCache cache(4);
    // Two handles with the same low 32 bits: one bucket, two keys.
    const QL::CacheHandle low = 0x10000ABC0u;
    const QL::CacheHandle high = (QL::CacheHandle{1} << 40) | 0xABC0u;
    ASSERT_EQ(static_cast<uint32_t>(low), static_cast<uint32_t>(high));
    cache.GetCachedObject(low) = QL::RCPtr<DisplayList>(new DisplayList(1));
    cache.GetCachedObject(high) = QL::RCPtr<DisplayList>(new DisplayList(2));
    EXPECT_EQ(cache.GetKeyCount(), 2u);
    EXPECT_EQ(cache.GetCachedObject(low)->key, 1);
    EXPECT_EQ(cache.GetCachedObject(high)->key, 2);
}

TEST(PurgeSchedule, DueOnlyAfterMoreThanThePeriod)
{
    struct Step {
        uint32_t now;
        bool due;
    } steps[] = {{0, false}, {300000, false}, {300001, true}, {300002, false}, {600001, false}, {600002, true}};
    QL::PurgeSchedule schedule(0);
    for (const auto& s : steps)
        EXPECT_EQ(schedule.IsDue(s.now), s.due) << s.now;
    EXPECT_EQ(schedule.GetLastPurgeMs(), 600002u);
}

TEST(PurgableObjectCacheSetup, ACacheNeedsAnEntry)
{
    EXPECT_THROW(Cache(0), std::invalid_argument);
}

} // namespace
