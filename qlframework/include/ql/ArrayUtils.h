#pragma once
// In-place sorting of an array's elements, and sorting of an index array by
// the elements the indexes name.
#include <ql/Array.h>

#include <algorithm>
#include <cstdint>

namespace QL {

struct ArrayUtils {
    // Sorts elements start .. start + count - 1 in place; compare(a, b) tells
    // whether a orders before b. Equal elements end in no particular order.
    // Fewer than two elements: nothing, not even the range check.
    template <class T, class Compare>
    static void Sort(IArray<T>& array, uint32_t start, uint32_t count, Compare compare)
    {
        if (count < 2)
            return;
        if (uint64_t{start} + count > array.GetCount())
            ThrowSortOutOfRange();
        T* first = array.GetData() + start;
        std::sort(first, first + count, compare);
    }

    // Fills `indexes` with start .. start + count - 1 and sorts them;
    // compare(i, j) works on two indexes of `source`. Indexes that compare
    // equal keep ascending order, so the result is that of a stable sort.
    template <class Source, class Compare>
    static void SortIndecies(IArray<unsigned int>& indexes, const Source& source, uint32_t start, uint32_t count,
                             Compare compare)
    {
        if (uint64_t{start} + count > source.GetCount())
            ThrowSortIndeciesOutOfRange();
        PrepareIndexes(indexes, count);
        unsigned int* first = indexes.GetData();
        for (uint32_t i = 0; i < count; ++i)
            first[i] = start + i;
        if (count < 2)
            return;
        std::sort(first, first + count, [&compare](unsigned int a, unsigned int b) {
            if (compare(a, b))
                return true;
            if (compare(b, a))
                return false;
            return a < b;
        });
    }

    // The indexes 0 .. count - 1 of `items`, sorted stably by compare(item,
    // item) of the items they name.
    template <class T, class Compare>
    static void SortIndecies(const IArray<T>& items, IArray<unsigned int>& indexes, Compare compare)
    {
        const T* data = items.GetData();
        SortIndecies(indexes, items, 0, items.GetCount(),
                     [data, &compare](unsigned int a, unsigned int b) { return compare(data[a], data[b]); });
    }

private:
    [[noreturn]] static void ThrowSortOutOfRange();
    [[noreturn]] static void ThrowSortIndeciesOutOfRange();
    // Sets the index array's count, throwing when it cannot hold `count`.
    static void PrepareIndexes(IArray<unsigned int>& indexes, uint32_t count);
};

} // namespace QL
