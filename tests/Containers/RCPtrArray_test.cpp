#include <ql/RCPtrArray.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContainersTest {

// A counted object that logs its destruction, so tests can see which
// reference went when.
struct Item : public virtual QL::LRefCountedObject {
    static inline std::vector<int> destroyed;
    static inline int alive = 0;
    int id;
    explicit Item(int i) : id(i) { ++alive; }
    ~Item() override
    {
        --alive;
        destroyed.push_back(id);
    }
};

struct Special : Item {
    using Item::Item;
};

} // namespace ContainersTest

namespace {

using ContainersTest::Item;
using Ptr = QL::RCPtr<Item>;
using CPtr = QL::ConstRCPtr<Item>;
using Array = QL::RCPtrArray<Item, 1, 0>;

class RCPtrArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Item::destroyed.clear();
        Item::alive = 0;
    }
    void TearDown() override { EXPECT_EQ(Item::alive, 0); }

    static std::vector<int> Ids(const QL::IArray<Ptr>& array)
    {
        std::vector<int> ids;
        for (uint32_t i = 0; i < array.GetCount(); ++i)
            ids.push_back(array.GetAt(i) ? array.GetAt(i)->id : 0);
        return ids;
    }

    // Fills an array with fresh items 1..n, held by the array only.
    static void Fill(Array& array, int n)
    {
        for (int i = 1; i <= n; ++i)
            array.AddItem(Ptr(new Item(i)));
    }
};

TEST_F(RCPtrArrayTest, NewArrayIsEmpty)
{
    Array array;
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.GetFirstPosition(), nullptr);
    EXPECT_EQ(array.GetEndPosition(), nullptr);
    EXPECT_EQ(array.GetMaxCount(), 2147483647u);

    Ptr out(new Item(9));
    EXPECT_EQ(array.RemoveLastItem(out), E_FAIL);
    EXPECT_FALSE(out);
    EXPECT_EQ(Item::destroyed, std::vector<int>{9});
}

TEST_F(RCPtrArrayTest, ConstructedSlotsAreNull)
{
    QL::RCPtrArray<Item, 256, 256> ring(256, 256);
    EXPECT_EQ(ring.GetCount(), 256u);
    EXPECT_EQ(ring.GetCapacity(), 256 * sizeof(void*));
    for (uint32_t i = 0; i < ring.GetCount(); ++i)
        EXPECT_FALSE(ring[i]);

    Array exact(3, 10);  // reserved, then shrunk to the count by the rule
    EXPECT_EQ(exact.GetCount(), 3u);
    EXPECT_EQ(exact.GetCapacity(), 3 * sizeof(void*));
}

// Capacity, in elements, after each SetCount of a sequence.
template <unsigned G, unsigned K>
std::vector<uint32_t> CapacityTrace(const std::vector<uint32_t>& counts)
{
    QL::RCPtrArray<Item, G, K> array;
    std::vector<uint32_t> capacities;
    for (uint32_t n : counts) {
        EXPECT_EQ(array.SetCount(n), static_cast<int32_t>(n));
        capacities.push_back(array.GetCapacity() / static_cast<uint32_t>(sizeof(void*)));
    }
    return capacities;
}

TEST_F(RCPtrArrayTest, GrowthIsCountedInElements)
{
    // G = 1, K = 0: the capacity always equals the count.
    EXPECT_EQ((CapacityTrace<1, 0>({1, 2, 3, 2, 0})), (std::vector<uint32_t>{1, 2, 3, 2, 0}));
    // G = K = 16: multiples of 16, given back only past 16 idle elements.
    EXPECT_EQ((CapacityTrace<16, 16>({1, 16, 17, 16, 15, 1, 0})), (std::vector<uint32_t>{16, 16, 32, 32, 16, 16, 16}));
    // G = K = 256: the notification ring.
    EXPECT_EQ((CapacityTrace<256, 256>({1, 257, 256, 1, 0})), (std::vector<uint32_t>{256, 512, 512, 256, 256}));
    // G = 4, K = 0: slack of G - 1 elements.
    EXPECT_EQ((CapacityTrace<4, 0>({1, 5, 4, 1, 0})), (std::vector<uint32_t>{4, 8, 4, 4, 0}));
}

TEST_F(RCPtrArrayTest, InsertItemsOpensNullSlots)
{
    Array array;
    Fill(array, 3);
    EXPECT_EQ(array.InsertItems(3, 3), 6);  // appended
    EXPECT_EQ(Ids(array), (std::vector<int>{1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(array.InsertItems(7, 1), E_INVALIDARG);
    EXPECT_EQ(array.InsertItems(1, 0), 6);
    EXPECT_EQ(array.InsertItems(1, 2), 8);  // in the middle: one block move
    EXPECT_EQ(Ids(array), (std::vector<int>{1, 0, 0, 2, 3, 0, 0, 0}));
    EXPECT_EQ(array.InsertItem(9, Ptr(new Item(4))), E_INVALIDARG);
    EXPECT_EQ(array.GetCount(), 8u);
    EXPECT_EQ(Item::destroyed, std::vector<int>{4});  // the refused item was not kept
}

TEST_F(RCPtrArrayTest, CountsBeyondAddressableStorageAreRefused)
{
    Array array;
    Fill(array, 1);
    // More pointers than a 32-bit byte size can hold: refused before allocating.
    EXPECT_EQ(array.SetCount(0x20000000u), E_OUTOFMEMORY);
    EXPECT_EQ(array.InsertItems(0, 0x7FFFFFFFu), E_OUTOFMEMORY);
    EXPECT_EQ(array.InsertItems(1, 0xFFFFFFFFu), E_OUTOFMEMORY);
    EXPECT_EQ(Ids(array), std::vector<int>{1});
    EXPECT_THROW(Array(0x20000000u), std::bad_alloc);
}

TEST_F(RCPtrArrayTest, InsertItemReturnsTheIndexAndTakesOneReference)
{
    Array array;
    Fill(array, 2);
    Ptr x(new Item(7));
    EXPECT_EQ(array.InsertItem(0, x), 0);
    EXPECT_EQ(Ids(array), (std::vector<int>{7, 1, 2}));
    EXPECT_EQ(x->GetRefCount(), 2);

    CPtr c(x);  // through the read-only view
    EXPECT_EQ(array.InsertItem(3, c), 3);
    EXPECT_EQ(x->GetRefCount(), 4);

    // An element of the array itself, which the insertion moves.
    EXPECT_EQ(array.InsertItem(0, array[2]), 0);
    EXPECT_EQ(Ids(array), (std::vector<int>{2, 7, 1, 2, 7}));
    EXPECT_EQ(array[0]->GetRefCount(), 2);
}

TEST_F(RCPtrArrayTest, AddItemAcceptsEveryPointerForm)
{
    Array array;
    EXPECT_EQ(array.AddItem(new Item(1)), 0);
    EXPECT_EQ(array.AddItem(QL::RCPtr<ContainersTest::Special>(new ContainersTest::Special(2))), 1);
    EXPECT_EQ(array.AddItem(nullptr), 2);
    EXPECT_EQ(array.AddItem(CPtr(new Item(3))), 3);
    EXPECT_EQ(Ids(array), (std::vector<int>{1, 2, 0, 3}));
    for (uint32_t i : {0u, 1u, 3u})
        EXPECT_EQ(array[i]->GetRefCount(), 1);
}

TEST_F(RCPtrArrayTest, RemoveItemMovesTheReferenceIntoOut)
{
    Array array;
    Fill(array, 3);
    Item* y = array[1].Get();
    Ptr out(new Item(9));
    EXPECT_EQ(array.RemoveItem(1, out), 2);
    EXPECT_EQ(Ids(array), (std::vector<int>{1, 3}));
    EXPECT_EQ(out.Get(), y);
    EXPECT_EQ(y->GetRefCount(), 1);
    EXPECT_EQ(Item::destroyed, std::vector<int>{9});

    CPtr constOut;
    EXPECT_EQ(array.RemoveItem(0, constOut), 1);  // the read-only view
    EXPECT_EQ(constOut->id, 1);
    EXPECT_EQ(array.RemoveLastItem(out), 0);
    EXPECT_EQ(out->id, 3);
    EXPECT_EQ(Item::destroyed, (std::vector<int>{9, 2}));
}

// The whole out-of-range text of one view's RemoveItem.
std::string RemoveItemText(const char* view, int line)
{
    return std::string("Out of Range : QL::") + view + "<class ContainersTest::Item,1,0>::RemoveItem : " +
           "qlframework\\utilities\\Storage/" + view + " : Line " + std::to_string(line);
}

TEST_F(RCPtrArrayTest, RemoveItemOutOfRangeThrowsPerView)
{
    Array array;
    Fill(array, 2);
    struct Case {
        uint32_t index;
        bool writable;
        std::string text;
    } cases[] = {
        {2, false, RemoveItemText("ConstRCPtrArray", 216)},
        {2, true, RemoveItemText("RCPtrArray", 175)},
        {0xFFFFFFFFu, true, RemoveItemText("RCPtrArray", 175)},  // a negative index
        {0xFFFFFFFFu, false, RemoveItemText("ConstRCPtrArray", 216)},
    };
    for (const auto& c : cases) {
        Ptr out(new Item(5));
        CPtr constOut(out);
        try {
            if (c.writable)
                array.RemoveItem(c.index, out);
            else
                array.RemoveItem(c.index, constOut);
            ADD_FAILURE() << "no exception for " << c.index;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(e.what(), c.text);
        }
        EXPECT_EQ(out->id, 5);  // out untouched
        EXPECT_EQ(constOut->id, 5);
        EXPECT_EQ(Ids(array), (std::vector<int>{1, 2}));
    }

    // The read-only array on its own spells the same text.
    QL::ConstRCPtrArray<Item, 16, 16> plain;
    CPtr out;
    try {
        plain.RemoveItem(0, out);
        ADD_FAILURE() << "no exception";
    } catch (const QL::Exception<std::out_of_range>& e) {
        EXPECT_NE(std::string(e.what()).find("QL::ConstRCPtrArray<class ContainersTest::Item,16,16>::RemoveItem"),
                  std::string::npos);
    }
}

TEST_F(RCPtrArrayTest, RemoveItemsPastTheEndRemovesThenThrows)
{
    Array array;
    Fill(array, 3);
    try {
        array.RemoveItems(1, 5);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(e.what(), RemoveItemText("ConstRCPtrArray", 216));
    }
    EXPECT_EQ(Ids(array), std::vector<int>{1});
    EXPECT_EQ(Item::destroyed, (std::vector<int>{2, 3}));
}

TEST_F(RCPtrArrayTest, SetCountReleasesInIndexOrderAndPadsWithNull)
{
    Array array;
    Fill(array, 3);
    EXPECT_EQ(array.SetCount(1), 1);
    EXPECT_EQ(Item::destroyed, (std::vector<int>{2, 3}));
    EXPECT_EQ(array.SetCount(4), 4);
    EXPECT_EQ(Ids(array), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(array.RemoveAll(), S_OK);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(Item::destroyed, (std::vector<int>{2, 3, 1}));
}

TEST_F(RCPtrArrayTest, DestructionReleasesLowestIndexFirst)
{
    {
        Array array;
        Fill(array, 4);
    }
    EXPECT_EQ(Item::destroyed, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(RCPtrArrayTest, SwapKeepsCountsAndChecksRanges)
{
    Array array;
    Fill(array, 3);
    EXPECT_EQ(array.SwapItems(0, 3), E_INVALIDARG);  // writable view
    EXPECT_EQ(array.SwapItems(0, 2), S_OK);
    EXPECT_EQ(Ids(array), (std::vector<int>{3, 2, 1}));
    QL::ConstRCPtrArray<Item, 1, 0>& readOnly = array;
    EXPECT_EQ(readOnly.SwapItems(1, 0), S_OK);
    EXPECT_EQ(readOnly.SwapItems(3, 0), E_INVALIDARG);  // never touches memory past the end
    EXPECT_EQ(Ids(array), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(array.SwapItems(1, 1), S_OK);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(array[i]->GetRefCount(), 1);
}

TEST_F(RCPtrArrayTest, IndexOfFindsTheFirstIdenticalPointer)
{
    Array array;
    EXPECT_EQ(array.IndexOf(Ptr()), -1);
    Fill(array, 2);
    Ptr twin(new Item(2));  // equal in content, another object
    array.AddItem(array[0]);
    EXPECT_EQ(array.IndexOf(array[0]), 0);
    EXPECT_EQ(array.IndexOf(array[1]), 1);
    EXPECT_EQ(array.IndexOf(twin), -1);
}

TEST_F(RCPtrArrayTest, AddItemsAndSetItemsCopyReferences)
{
    Array a;
    Fill(a, 2);
    EXPECT_EQ(a.AddItems(a), 4);  // from itself
    EXPECT_EQ(Ids(a), (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(a[0]->GetRefCount(), 2);

    QL::ConstRCPtrArray<Item, 1, 0> b;
    EXPECT_EQ(b.SetItems(a), 4);
    EXPECT_EQ(a[0]->GetRefCount(), 4);
    EXPECT_EQ(a.SetItems(a), 4);
    EXPECT_EQ(b.SetCount(0), 0);
    EXPECT_EQ(a[0]->GetRefCount(), 2);
}

TEST_F(RCPtrArrayTest, PositionsWalkBothViews)
{
    Array array;
    Fill(array, 3);
    const QL::IArray<CPtr>& readOnly = array;
    auto position = readOnly.GetFirstPosition();
    EXPECT_EQ(readOnly.GetAtPosition(position)->id, 1);
    position = readOnly.AdvancePosition(position, 2);
    EXPECT_EQ(readOnly.GetAtPosition(position)->id, 3);
    EXPECT_EQ(readOnly.AdvancePosition(position, 100), readOnly.GetEndPosition());
    EXPECT_EQ(array.GetAtPosition(array.AdvancePosition(position, -5))->id, 1);

    QL::IIterable<Ptr>::Iterator writable;
    QL::IIterable<CPtr>::Iterator readable;
    EXPECT_EQ(array.Begin(writable).position, array.GetData());
    EXPECT_EQ(array.End(readable).position, array.GetData() + 3);
}

// An object whose end removes the last element of an array: a release that
// runs while the array is being changed must find it consistent.
struct Remover : Item {
    Array* array;
    Remover(int i, Array* a) : Item(i), array(a) {}
    ~Remover() override
    {
        Ptr dropped;
        array->RemoveLastItem(dropped);
    }
};

TEST_F(RCPtrArrayTest, ReleasingOutMayChangeTheArray)
{
    Array array;
    Fill(array, 2);
    Ptr out(new Remover(9, &array));  // its only reference
    EXPECT_EQ(array.RemoveItem(1, out), 0);
    EXPECT_EQ(out->id, 2);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(Item::destroyed, (std::vector<int>{1, 9}));
}

TEST_F(RCPtrArrayTest, CountedArrayIsSharedAndTaggable)
{
    using Looks = QL::LRCPtrArray<Item, 1, 0>;
    QL::RCPtr<Looks> looks = Looks::Create(3);
    EXPECT_EQ(looks->GetCount(), 3u);
    EXPECT_FALSE(looks->GetAt(2));
    looks->GetAt(0) = Ptr(new Item(1));
    looks->SetTag(QL::ConstRCPtr<QL::LRefCountedObject>(new Item(2)));
    QL::ConstRCPtr<QL::LTaggableObject> asTaggable = looks;
    EXPECT_EQ(looks->GetRefCount(), 2);
    looks = nullptr;
    EXPECT_EQ(Item::alive, 2);
    asTaggable = nullptr;
    EXPECT_EQ(Item::alive, 0);
}

} // namespace

namespace {

// An item that records, as it goes, how many slots the array still had.
struct Witness : public virtual QL::LRefCountedObject {
    static inline const QL::IArray<QL::RCPtr<Witness>>* watched = nullptr;
    static inline std::vector<uint32_t> countsSeen;
    ~Witness() override { countsSeen.push_back(watched ? watched->GetCount() : 0u); }
};

// Emptying and destroying take one pass: the removed range leaves the array
// at once (one block move, one storage change), and only then are its
// elements released. Stepwise removal moved every later slot once per
// removed element and made emptying large arrays quadratic.
TEST(RCPtrArrayRemoval, TheRemovedRangeLeavesTheArrayBeforeAnyRelease)
{
    struct Case {
        uint32_t count, index, n;
    };
    for (const Case c : {Case{6, 0, 6}, Case{6, 1, 3}, Case{6, 4, 2}, Case{1000, 10, 900}}) {
        QL::RCPtrArray<Witness, 1, 0> array;
        Witness::watched = &array;
        Witness::countsSeen.clear();
        for (uint32_t i = 0; i < c.count; ++i)
            array.AddItem(QL::RCPtr<Witness>(new Witness()));
        array.RemoveItems(c.index, c.n);
        EXPECT_EQ(std::vector<uint32_t>(c.n, c.count - c.n), Witness::countsSeen) << c.count << "/" << c.index;
        Witness::watched = nullptr;
    }
}

// Whatever way a range goes, the storage ends as removing its elements one
// by one leaves it, for every granularity and slack.
template <unsigned G, unsigned K>
void ExpectStorageAsStepwiseRemoval()
{
    struct Case {
        uint32_t count, index, n;
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{20, 0, 20}, Case{20, 3, 9}, Case{37, 36, 1},
                         Case{300, 0, 299}, Case{300, 150, 100}, Case{513, 1, 512}}) {
        QL::RCPtrArray<Item, G, K> whole, stepwise;
        for (uint32_t i = 0; i < c.count; ++i) {
            const Ptr item(new Item(static_cast<int>(i)));
            whole.AddItem(item);
            stepwise.AddItem(item);
        }
        whole.RemoveItems(c.index, c.n);
        Ptr removed;
        for (uint32_t i = 0; i < c.n; ++i)
            stepwise.RemoveItem(c.index, removed);
        removed = nullptr;
        ASSERT_EQ(stepwise.GetCount(), whole.GetCount());
        EXPECT_EQ(stepwise.GetCapacity(), whole.GetCapacity()) << G << "," << K << ": " << c.count << "/" << c.index;
        for (uint32_t i = 0; i < whole.GetCount(); ++i)
            EXPECT_EQ(stepwise.GetAt(i).Get(), whole.GetAt(i).Get());
        for (uint32_t i = 0; i < whole.GetCount(); ++i)
            EXPECT_EQ(2, whole.GetAt(i)->GetRefCount());
    }
}

TEST(RCPtrArrayRemoval, StorageEndsAsStepwiseRemovalLeavesIt)
{
    ExpectStorageAsStepwiseRemoval<1, 0>();
    ExpectStorageAsStepwiseRemoval<1, 5>();
    ExpectStorageAsStepwiseRemoval<4, 0>();
    ExpectStorageAsStepwiseRemoval<16, 3>();
    ExpectStorageAsStepwiseRemoval<256, 256>();
    EXPECT_EQ(0, Item::alive);
}

} // namespace
