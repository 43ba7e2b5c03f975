// Sorting array elements in place, and sorting index arrays by the elements
// they name with ties kept in index order.
#include <ql/Array.h>
#include <ql/ArrayBuffer.h>
#include <ql/ArrayUtils.h>
#include <ql/SimpleFixedArray.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using QL::ArrayUtils;

// Dereferencing GetData gives a reference, which a vector cannot hold, so remove_cvref_t strips it
// to the plain element type.
template <class A>
std::vector<typename std::remove_cvref_t<decltype(*std::declval<A&>().GetData())>> Contents(const A& array)
{
    return {array.GetData(), array.GetData() + array.GetCount()};
}

template <class A, class V>
void Fill(A& array, const std::vector<V>& items)
{
    array.SetCount(0);
    for (const V& item : items)
        array.AddItem(item);
}

// Compares plain uint32_t values: elements when given to Sort, but indexes when given to the
// SortIndecies that takes a range.
const auto Less = [](uint32_t a, uint32_t b) { return a < b; };

TEST(ArrayUtilsSort, SortsTheRangeOnly)
{
    QL::ArrayBuffer<uint32_t> array;
    Fill(array, std::vector<uint32_t>{9, 5, 3, 8, 1, 0});
    // The arguments are start and count: 5, 3, 8, 1 are sorted between the untouched 9 and 0.
    // Taken as an end index, the 4 would leave the 1 out.
    ArrayUtils::Sort(array, 1, 4, Less);
    EXPECT_EQ(Contents(array), (std::vector<uint32_t>{9, 1, 3, 5, 8, 0}));
    ArrayUtils::Sort(array, 0, 6, [](uint32_t a, uint32_t b) { return a > b; });
    EXPECT_EQ(Contents(array), (std::vector<uint32_t>{9, 8, 5, 3, 1, 0}));
}

TEST(ArrayUtilsSort, SortsElementsWithConstructors)
{
    QL::Array<std::string> names;
    Fill(names, std::vector<std::string>{"pear", "apple", std::string(40, 'z'), "fig"});
    ArrayUtils::Sort(names, 0, 4, [](const std::string& a, const std::string& b) { return a < b; });
    EXPECT_EQ(Contents(names), (std::vector<std::string>{"apple", "fig", "pear", std::string(40, 'z')}));
}

TEST(ArrayUtilsSort, FewerThanTwoElementsIsNothingNotEvenARangeCheck)
{
    QL::ArrayBuffer<uint32_t> array;
    Fill(array, std::vector<uint32_t>{2, 1});
    // Start 10 lies past both elements, but a count below two returns before the range is checked.
    ArrayUtils::Sort(array, 10, 1, Less);
    ArrayUtils::Sort(array, 10, 0, Less);
    EXPECT_EQ(Contents(array), (std::vector<uint32_t>{2, 1}));
}

TEST(ArrayUtilsSort, RangePastTheEndThrows)
{
    // Start 1 and count 2 end at 3, past the two elements. 0xFFFFFFFF + 2 is 1 in 32 bits, which a
    // plain comparison with the count would accept. Both calls must throw before an element moves.
    QL::ArrayBuffer<uint32_t> array;
    Fill(array, std::vector<uint32_t>{2, 1});
    try {
        ArrayUtils::Sort(array, 1, 2, Less);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Out of Range : QL::ArrayUtils::Sort : Utilities\\Storage\\ArrayUtils : Line 254");
    }
    // start + count must not wrap round to a small value.
    EXPECT_THROW(ArrayUtils::Sort(array, 0xFFFFFFFFu, 2, Less), std::out_of_range);
    EXPECT_EQ(Contents(array), (std::vector<uint32_t>{2, 1}));
}

TEST(ArrayUtilsSortIndecies, FillsFromStartBeforeSorting)
{
    QL::Array<uint32_t> source;
    Fill(source, std::vector<uint32_t>{50, 40, 30, 20, 10});
    QL::ArrayBuffer<unsigned int> indexes;
    Fill(indexes, std::vector<unsigned int>{7, 7, 7, 7, 7, 7, 7});
    // A comparison that finds nothing smaller keeps the filled order, so the initial indexes 2, 3,
    // 4 become visible and the seven old entries are seen to be gone.
    ArrayUtils::SortIndecies(indexes, source, 2, 3, [](unsigned int, unsigned int) { return false; });
    EXPECT_EQ(Contents(indexes), (std::vector<unsigned int>{2, 3, 4}));

    // The comparison receives indexes into the source and looks the elements up itself: 1, 2, 3
    // name 40, 30, 20, so ascending order is 3, 2, 1.
    ArrayUtils::SortIndecies(indexes, source, 1, 3,
                             [&source](unsigned int a, unsigned int b) { return source.GetAt(a) < source.GetAt(b); });
    EXPECT_EQ(Contents(indexes), (std::vector<unsigned int>{3, 2, 1}));

    ArrayUtils::SortIndecies(indexes, source, 5, 0, Less);
    EXPECT_EQ(indexes.GetCount(), 0u);
}

TEST(ArrayUtilsSortIndecies, RangePastTheSourceThrows)
{
    QL::Array<uint32_t> source;
    Fill(source, std::vector<uint32_t>{1, 2, 3});
    QL::ArrayBuffer<unsigned int> indexes;
    indexes.AddItem(9);
    try {
        // 2 + 2 = 4 is past the 3 source elements. The 9 survives the exception, so the check
        // comes before the index array is refilled.
        ArrayUtils::SortIndecies(indexes, source, 2, 2, Less);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "Out of Range : QL::ArrayUtils::SortIndecies : Utilities\\Storage\\ArrayUtils : Line 266");
    }
    EXPECT_EQ(Contents(indexes), (std::vector<unsigned int>{9}));
}

TEST(ArrayUtilsSortIndecies, IndexArrayTooSmallThrows)
{
    QL::Array<uint32_t> source;
    Fill(source, std::vector<uint32_t>{3, 2, 1, 0});
    // The source range is valid here; it is the index array, bound to 3 entries, that cannot take
    // 4.
    QL::SimpleFixedArray<unsigned int, 3> indexes;
    EXPECT_THROW(ArrayUtils::SortIndecies(indexes, source, 0, 4, Less), std::out_of_range);
}

// Equal items keep index order, small and large (past the sort's insertion
// threshold), and the result is that of a stable sort.
TEST(ArrayUtilsSortIndecies, TiesKeepIndexOrder)
{
    QL::Array<int> keys;
    Fill(keys, std::vector<int>{3, 1, 3, 1, 2, 3});
    QL::ArrayBuffer<unsigned int> order;
    // This overload passes elements, not indexes, to the comparison. The ones sit at 1 and 3, the
    // two at 4, the threes at 0, 2 and 5.
    ArrayUtils::SortIndecies(keys, order, [](int a, int b) { return a < b; });
    EXPECT_EQ(Contents(order), (std::vector<unsigned int>{1, 3, 4, 0, 2, 5}));

    // The fixed seed gives the same keys on each run, and just four possible values among 500 keys
    // force many ties.
    std::mt19937 random(7);
    std::vector<int> many(500);
    for (int& k : many)
        k = static_cast<int>(random() % 4);
    Fill(keys, many);
    ArrayUtils::SortIndecies(keys, order, [](int a, int b) { return a > b; });
    std::vector<unsigned int> stable(many.size());
    std::iota(stable.begin(), stable.end(), 0u);
    std::stable_sort(stable.begin(), stable.end(), [&many](unsigned a, unsigned b) { return many[a] > many[b]; });
    EXPECT_EQ(Contents(order), stable);
}

TEST(ArrayUtilsSortIndecies, EmptyItemsGiveNoIndexes)
{
    QL::Array<int> keys;
    QL::Array<unsigned int> order;
    // A leftover entry shows that the index array is emptied even when there is nothing to sort.
    order.AddItem(4);
    ArrayUtils::SortIndecies(keys, order, [](int a, int b) { return a < b; });
    EXPECT_EQ(order.GetCount(), 0u);
}

} // namespace
