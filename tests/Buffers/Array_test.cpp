// The array interface as every value array implements it: results and
// errors of each operation (which differ between the vector-based array and
// the others), positions, and copies between and within arrays.
#include <ql/Array.h>
#include <ql/ArrayBuffer.h>
#include <ql/SimpleFixedArray.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using QL::IArray;

// What distinguishes the array classes in these tests.
template <class A>
struct Kind;
// The generic Kind is only declared, so an array class added to the tests without its own
// specialization does not compile. The constants select the expected result where the classes
// disagree.
template <>
struct Kind<QL::ArrayBuffer<uint32_t>> {
    static constexpr bool vector = false;      // AddItem returns the count; bad indexes give codes
    static constexpr bool zeroesNew = true;    // grown and inserted elements read 0
    static constexpr uint32_t maxCount = 2147483647u;
};
// Inline storage changes none of these constants, so they are inherited as they are.
template <>
struct Kind<QL::ArrayBufferM<uint32_t, 4>> : Kind<QL::ArrayBuffer<uint32_t>> {
};
// AddItem and InsertItem return the index of the item here, so the first one added gives 0.
// RemoveItem and RemoveLastItem throw on a bad index instead of returning a code.
template <>
struct Kind<QL::Array<uint32_t>> {
    static constexpr bool vector = true;
    static constexpr bool zeroesNew = true;
    static constexpr uint32_t maxCount = 2147483647u;
};
// Shrinking the count leaves the old values in place, and growing it again shows them. The bound
// of 6 also limits the shared tests: none of them may need more elements.
template <>
struct Kind<QL::SimpleFixedArray<uint32_t, 6>> {
    static constexpr bool vector = false;
    static constexpr bool zeroesNew = false;
    static constexpr uint32_t maxCount = 6;
};

template <class A>
std::vector<uint32_t> Contents(const A& array)
{
    std::vector<uint32_t> items;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        items.push_back(array.GetAt(i));
    return items;
}

// AddItem passes when its result is not negative, since that is an index in one class and a count
// in the others, while error codes are negative. A failed ASSERT leaves only this helper; the
// calling test goes on.
template <class A>
void Fill(A& array, const std::vector<uint32_t>& items)
{
    ASSERT_EQ(array.SetCount(0), 0);
    for (uint32_t item : items)
        ASSERT_GE(array.AddItem(item), 0);
    ASSERT_EQ(Contents(array), items);
}

// GoogleTest builds a fresh fixture for each test, so the array starts empty. Tests write
// this->array and TestFixture::K because names from a dependent base class are not found
// unqualified.
template <class A>
class ValueArray : public ::testing::Test
{
protected:
    using K = Kind<A>;
    A array;
};

using ArrayKinds = ::testing::Types<QL::ArrayBuffer<uint32_t>, QL::ArrayBufferM<uint32_t, 4>, QL::Array<uint32_t>,
                                    QL::SimpleFixedArray<uint32_t, 6>>;
// Each TYPED_TEST below is compiled and run once per listed class. Counts of 5 and 6 push
// ArrayBufferM past its 4 inline elements while still fitting the fixed array.
TYPED_TEST_SUITE(ValueArray, ArrayKinds);

// The operation takes the interface, so one lambda serves all the array classes. Its int32_t
// result may be a count, an index or an HRESULT.
struct OperationCase {
    const char* name;
    std::function<int32_t(IArray<uint32_t>&)> operation;
    int32_t bufferResult;  // ArrayBuffer, ArrayBufferM, SimpleFixedArray
    int32_t vectorResult;  // Array
    std::vector<uint32_t> after;  // contents afterwards, from [7, 8, 9]
};

// InsertItem(1, 5) gives the new count 4 in the buffer classes and the index 1 in the vector-based
// one. They also differ on empty ranges: inserting 0 items at index 4, or removing 0 at index 3,
// is accepted by the former and refused by the latter. In the wrapping case 1 + 0xFFFFFFFF is 0 in
// 32 bits, so a check of that sum alone would let it through.
const std::vector<OperationCase>& Operations()
{
    static const std::vector<OperationCase> cases = {
        {"AddItem", [](IArray<uint32_t>& a) { return a.AddItem(5); }, 4, 3, {7, 8, 9, 5}},
        {"InsertItemFront", [](IArray<uint32_t>& a) { return a.InsertItem(0, 5); }, 4, 0, {5, 7, 8, 9}},
        {"InsertItemMiddle", [](IArray<uint32_t>& a) { return a.InsertItem(1, 5); }, 4, 1, {7, 5, 8, 9}},
        {"InsertItemAtEnd", [](IArray<uint32_t>& a) { return a.InsertItem(3, 5); }, 4, 3, {7, 8, 9, 5}},
        {"InsertItemPastEnd", [](IArray<uint32_t>& a) { return a.InsertItem(4, 5); }, E_INVALIDARG, E_INVALIDARG,
         {7, 8, 9}},
        {"InsertNothingAtEnd", [](IArray<uint32_t>& a) { return a.InsertItems(3, 0); }, 3, 3, {7, 8, 9}},
        {"InsertNothingPastEnd", [](IArray<uint32_t>& a) { return a.InsertItems(4, 0); }, 3, E_INVALIDARG,
         {7, 8, 9}},
        {"InsertPastEnd", [](IArray<uint32_t>& a) { return a.InsertItems(4, 1); }, E_INVALIDARG, E_INVALIDARG,
         {7, 8, 9}},
        {"RemoveNothingAtEnd", [](IArray<uint32_t>& a) { return a.RemoveItems(3, 0); }, 3, E_INVALIDARG,
         {7, 8, 9}},
        {"RemoveNothingInside", [](IArray<uint32_t>& a) { return a.RemoveItems(1, 0); }, 3, 3, {7, 8, 9}},
        {"RemoveRange", [](IArray<uint32_t>& a) { return a.RemoveItems(0, 2); }, 1, 1, {9}},
        {"RemoveRangePastEnd", [](IArray<uint32_t>& a) { return a.RemoveItems(2, 2); }, E_INVALIDARG,
         E_INVALIDARG, {7, 8, 9}},
        {"RemoveWrappingRange", [](IArray<uint32_t>& a) { return a.RemoveItems(1, 0xFFFFFFFFu); }, E_INVALIDARG,
         E_INVALIDARG, {7, 8, 9}},
        {"RemoveAll", [](IArray<uint32_t>& a) { return a.RemoveAll(); }, S_OK, S_OK, {}},
        {"SwapItems", [](IArray<uint32_t>& a) { return a.SwapItems(0, 2); }, S_OK, S_OK, {9, 8, 7}},
        {"SwapItemsSame", [](IArray<uint32_t>& a) { return a.SwapItems(1, 1); }, S_OK, S_OK, {7, 8, 9}},
        {"SwapItemsPastEnd", [](IArray<uint32_t>& a) { return a.SwapItems(0, 3); }, E_INVALIDARG, E_INVALIDARG,
         {7, 8, 9}},
        {"SetCountShrinks", [](IArray<uint32_t>& a) { return a.SetCount(2); }, 2, 2, {7, 8}},
    };
    return cases;
}

TYPED_TEST(ValueArray, OperationsGiveTheirResults)
{
    for (const OperationCase& c : Operations()) {
        SCOPED_TRACE(c.name);
        // Refilled for each row, so the rows do not depend on their order.
        Fill(this->array, {7, 8, 9});
        IArray<uint32_t>& view = this->array;
        EXPECT_EQ(c.operation(view), TestFixture::K::vector ? c.vectorResult : c.bufferResult);
        EXPECT_EQ(Contents(this->array), c.after);
    }
}

TYPED_TEST(ValueArray, AddItemToEmptyArray)
{
    EXPECT_EQ(this->array.AddItem(4), TestFixture::K::vector ? 0 : 1);
    EXPECT_EQ(Contents(this->array), std::vector<uint32_t>{4});
}

TYPED_TEST(ValueArray, MaxCount)
{
    EXPECT_EQ(this->array.GetMaxCount(), TestFixture::K::maxCount);
}

TYPED_TEST(ValueArray, InsertItemsOpensAGap)
{
    Fill(this->array, {7, 8, 9});
    // InsertItems returns the new count in all classes, unlike InsertItem. The values in the gap
    // are checked only where the class zeroes them.
    EXPECT_EQ(this->array.InsertItems(1, 2), 5);
    const std::vector<uint32_t> items = Contents(this->array);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], 7u);
    EXPECT_EQ(items[3], 8u);
    EXPECT_EQ(items[4], 9u);
    if (TestFixture::K::zeroesNew) {
        EXPECT_EQ(items[1], 0u);
        EXPECT_EQ(items[2], 0u);
    }
}

TYPED_TEST(ValueArray, GrownElementsAreZeroedOrKeepTheirOldValue)
{
    Fill(this->array, {1, 2, 3});
    // Going down to 1 and back to 3 passes over the old 2 and 3: they must read 0 where new
    // elements are zeroed, and reappear in the fixed array.
    EXPECT_EQ(this->array.SetCount(1), 1);
    EXPECT_EQ(this->array.SetCount(3), 3);
    const std::vector<uint32_t> expected =
        TestFixture::K::zeroesNew ? std::vector<uint32_t>{1, 0, 0} : std::vector<uint32_t>{1, 2, 3};
    EXPECT_EQ(Contents(this->array), expected);
}

TYPED_TEST(ValueArray, RemoveItemHandsTheElementOut)
{
    Fill(this->array, {7, 8, 9});
    uint32_t out = 0;
    // The result is the number of items left, whatever the class. Once the 8 is taken out, the
    // last item is the 9.
    EXPECT_EQ(this->array.RemoveItem(1, out), 2);
    EXPECT_EQ(out, 8u);
    EXPECT_EQ(this->array.RemoveLastItem(out), 1);
    EXPECT_EQ(out, 9u);
    EXPECT_EQ(Contents(this->array), std::vector<uint32_t>{7});
}

// Out-of-range indexes never reach memory outside the array: the vector
// array throws the standard text, the others give a code or the framework's
// out-of-range exception.
TYPED_TEST(ValueArray, BadIndexesAreCaught)
{
    Fill(this->array, {7, 8, 9});
    // The array does not hold 55, so finding it unchanged after the failed calls shows that they
    // wrote nothing to out.
    uint32_t out = 55;
    if (TestFixture::K::vector) {
        try {
            this->array.GetAt(3);
            FAIL() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
        }
        EXPECT_THROW(this->array.RemoveItem(3, out), std::out_of_range);
    } else {
        try {
            this->array.GetAt(3);
            FAIL() << "no exception";
        } catch (const std::out_of_range& e) {
            // With position 0, rfind can match only at the start, so this is a prefix test; the
            // text after QL:: is left open.
            EXPECT_EQ(std::string(e.what()).rfind("Out of Range : Index 3 beyond count 3 : QL::", 0), 0u)
                << e.what();
        }
        EXPECT_EQ(this->array.RemoveItem(3, out), E_INVALIDARG);
    }
    EXPECT_EQ(out, 55u);
    EXPECT_EQ(Contents(this->array), (std::vector<uint32_t>{7, 8, 9}));

    this->array.RemoveAll();
    if (TestFixture::K::vector)
        EXPECT_THROW(this->array.RemoveLastItem(out), std::out_of_range);
    else
        EXPECT_EQ(this->array.RemoveLastItem(out), E_INVALIDARG);
    EXPECT_EQ(out, 55u);
}

TYPED_TEST(ValueArray, EmptyArrayHasNullPositions)
{
    const IArray<uint32_t>& view = this->array;
    EXPECT_EQ(view.GetFirstPosition(), nullptr);
    EXPECT_EQ(view.GetEndPosition(), nullptr);
    // Null advances to null in either direction, and Begin and End both give null, so a walk over
    // an empty array ends before its first step.
    EXPECT_EQ(view.AdvancePosition(nullptr, 1), nullptr);
    EXPECT_EQ(view.AdvancePosition(nullptr, -1), nullptr);
    typename IArray<uint32_t>::Iterator it;
    EXPECT_EQ(view.Begin(it).position, nullptr);
    EXPECT_EQ(it.collection, &view);
    EXPECT_EQ(view.End(it).position, nullptr);
}

TYPED_TEST(ValueArray, PositionsAreElementAddressesClampedToTheArray)
{
    Fill(this->array, {10, 11, 12, 13, 14});
    IArray<uint32_t>& view = this->array;
    uint32_t* data = view.GetData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(view.GetFirstPosition(), data);
    EXPECT_EQ(view.GetEndPosition(), data + 5);
    // Index 1 - 3 is clamped to 0, and 100 steps stop at the end position, one past the last
    // element.
    EXPECT_EQ(view.AdvancePosition(data + 1, -3), data);
    EXPECT_EQ(view.AdvancePosition(data, 100), data + 5);
    EXPECT_EQ(view.AdvancePosition(data, 2), data + 2);
    EXPECT_EQ(view.AdvancePosition(data + 5, -1), data + 4);
    // Steps this large would overflow 32 bits once scaled to bytes; the result must still be the
    // end or the first element.
    EXPECT_EQ(view.AdvancePosition(data, INT32_MAX), data + 5);
    EXPECT_EQ(view.AdvancePosition(data + 4, INT32_MIN), data);
    EXPECT_EQ(view.GetAtPosition(data + 3), 13u);

    // A walk with positions visits every element once.
    std::vector<uint32_t> walked;
    typename IArray<uint32_t>::Iterator it, end;
    view.Begin(it);
    view.End(end);
    // Advancing from the last element gives the end position, which stops the loop before
    // GetAtPosition is called on it.
    for (auto at = it.position; at != end.position; at = view.AdvancePosition(at, 1))
        walked.push_back(view.GetAtPosition(at));
    EXPECT_EQ(walked, (std::vector<uint32_t>{10, 11, 12, 13, 14}));
}

TYPED_TEST(ValueArray, AddItemsAppendsAnotherArray)
{
    Fill(this->array, {1, 2});
    QL::Array<uint32_t> source;
    source.AddItem(3);
    source.AddItem(4);
    EXPECT_EQ(this->array.AddItems(source), 4);
    EXPECT_EQ(Contents(this->array), (std::vector<uint32_t>{1, 2, 3, 4}));
    QL::Array<uint32_t> empty;
    // An empty source is no error: the count of 4 comes back unchanged. SetItems replaces instead
    // of appending, hence 2.
    EXPECT_EQ(this->array.AddItems(empty), 4);
    EXPECT_EQ(this->array.SetItems(source), 2);
    EXPECT_EQ(Contents(this->array), (std::vector<uint32_t>{3, 4}));
}

// The array as its own source: the elements are copied before the array
// grows (growth may move them), so nothing is read from freed memory.
TYPED_TEST(ValueArray, AddItemsOfItselfDoublesTheContents)
{
    // Doubling 3 to 6 moves ArrayBufferM out of its inline storage and exactly fills the fixed
    // array.
    Fill(this->array, {1, 2, 3});
    EXPECT_EQ(this->array.AddItems(this->array), 6);
    EXPECT_EQ(Contents(this->array), (std::vector<uint32_t>{1, 2, 3, 1, 2, 3}));
    // Replacing the contents by themselves keeps them.
    EXPECT_EQ(this->array.SetItems(this->array), 6);
    EXPECT_EQ(Contents(this->array), (std::vector<uint32_t>{1, 2, 3, 1, 2, 3}));
}

// An element passed back into InsertItem survives the move of the storage.
TYPED_TEST(ValueArray, InsertItemOfAnOwnElement)
{
    Fill(this->array, {1, 2, 3, 4});
    // The argument refers to element 3 of the array being changed. If the items were shifted up in
    // place before it was read, index 3 would hold the 3 and not the 4.
    EXPECT_GE(this->array.InsertItem(0, this->array.GetAt(3)), 0);
    EXPECT_GE(this->array.AddItem(this->array.GetAt(0)), 0);
    EXPECT_EQ(Contents(this->array), (std::vector<uint32_t>{4, 1, 2, 3, 4, 4}));
}

TYPED_TEST(ValueArray, IndexOfFindsTheFirstEqualElement)
{
    EXPECT_EQ(this->array.IndexOf(1u), -1);
    Fill(this->array, {5, 6, 5});
    EXPECT_EQ(this->array.IndexOf(5u), 0);
    EXPECT_EQ(this->array.IndexOf(6u), 1);
    EXPECT_EQ(this->array.IndexOf(7u), -1);
}

TYPED_TEST(ValueArray, ElementByIndex)
{
    Fill(this->array, {5, 6});
    this->array[1] = 9;
    const IArray<uint32_t>& view = this->array;
    EXPECT_EQ(view[1], 9u);
    EXPECT_EQ(view.GetData()[0], 5u);
}

// ---- the fixed array's bound -------------------------------------------

TEST(SimpleFixedArray, CountIsClampedAndInsertionsPastTheBoundRefused)
{
    QL::SimpleFixedArray<signed char, 6> array;
    EXPECT_EQ(array.GetCount(), 0u);
    // SetCount clamps 9 to the bound and returns the count it reached, not an error, so a caller
    // has to compare the result with what it asked for.
    EXPECT_EQ(array.SetCount(9), 6);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(array.GetAt(i), 0) << "storage starts zeroed";
    EXPECT_EQ(array.SetCount(5), 5);
    // Insertions are not clamped: 5 + 2 = 7 is over 6, so nothing is inserted, while 5 + 1 just
    // fits.
    EXPECT_EQ(array.InsertItems(2, 2), E_INVALIDARG);
    EXPECT_EQ(array.GetCount(), 5u);
    EXPECT_EQ(array.InsertItems(5, 1), 6);
    EXPECT_EQ(array.AddItem(1), E_INVALIDARG);
}

// An AddItems that does not fit fails and leaves the array as it was.
TEST(SimpleFixedArray, AddItemsBeyondTheBoundFailsWithoutChange)
{
    QL::SimpleFixedArray<uint32_t, 4> array;
    array.AddItem(1);
    array.AddItem(2);
    array.AddItem(3);
    QL::Array<uint32_t> source;
    source.AddItem(8);
    source.AddItem(9);
    // 3 + 2 and 3 + 3 both exceed 4, and neither may append just a part. With the 8 removed the
    // source has one item, and 3 + 1 fits.
    EXPECT_EQ(array.AddItems(source), E_FAIL);
    EXPECT_EQ(Contents(array), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(array.AddItems(array), E_FAIL);
    EXPECT_EQ(Contents(array), (std::vector<uint32_t>{1, 2, 3}));
    source.RemoveItems(0, 1);
    EXPECT_EQ(array.AddItems(source), 4);
}

// ---- the vector-based array with elements that have constructors -------

TEST(Array, HoldsElementsWithConstructors)
{
    QL::Array<std::string> names;
    EXPECT_EQ(names.GetData(), nullptr);
    EXPECT_EQ(names.AddItem("b"), 0);
    EXPECT_EQ(names.InsertItem(0, "a"), 0);
    // New elements are empty strings: a, b becomes a, b and two empty ones, and the insertion at 1
    // then pushes b to index 2.
    EXPECT_EQ(names.SetCount(4), 4);
    EXPECT_EQ(names.GetAt(3), "");
    EXPECT_EQ(names.InsertItems(1, 1), 5);
    EXPECT_EQ(names.GetAt(1), "");
    EXPECT_EQ(names.GetAt(2), "b");
    std::string out;
    EXPECT_EQ(names.RemoveItem(0, out), 4);
    EXPECT_EQ(out, "a");

    // Its own elements as the source, with a string long enough to live on
    // the heap: the copies must be taken before the vector grows.
    names.GetAt(1) = std::string(64, 'x');
    // Four items doubled give 8, and the long string at index 1 has its copy at 4 + 1 = 5.
    EXPECT_EQ(names.AddItems(names), 8);
    EXPECT_EQ(names.GetAt(5), std::string(64, 'x'));

    QL::Array<std::string> copy = names;
    EXPECT_EQ(copy.GetCount(), 8u);
    EXPECT_EQ(copy.GetAt(5), names.GetAt(5));
    EXPECT_NE(copy.GetData(), names.GetData());
}

TEST(Array, CountsBeyondTheMaximumAreRefused)
{
    QL::Array<uint32_t> array;
    // 0x80000000 is one more than the maximum 2147483647 and would turn negative in an int32_t
    // result.
    EXPECT_EQ(array.SetCount(0x80000000u), E_OUTOFMEMORY);
    EXPECT_EQ(array.GetCount(), 0u);
}

} // namespace
