// The buffer-backed value arrays: growth in elements, zeroing through the
// buffer fills, the inline storage of ArrayBufferM, and allocation failures.
#include "TestAllocator.h"

#include <ql/ArrayBuffer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// GetCapacity counts bytes, so it is divided by the element size: 32 bytes of 8-byte pointers give
// 4. The operand of sizeof is not evaluated, so GetData may be null here.
template <class A>
uint32_t CapacityInElements(const A& array)
{
    return array.GetCapacity() / sizeof(*array.GetData());
}

// Granularity and slack are counted in elements whatever the element size
// (here 8-byte pointers).
TEST(ArrayBuffer, GrowthAndSlackAreInElements)
{
    QL::ArrayBuffer<void*, 4, 8> array;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 9; ++i) {
        array.AddItem(nullptr);
        capacities.push_back(CapacityInElements(array));
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 4, 4, 4, 8, 8, 8, 8, 12}));

    array.SetCount(20);
    EXPECT_EQ(CapacityInElements(array), 20u);
    array.SetCount(12);  // 8 spare elements are kept
    EXPECT_EQ(CapacityInElements(array), 20u);
    array.SetCount(11);  // 9 are not: back to the next multiple of 4
    EXPECT_EQ(CapacityInElements(array), 12u);
}

// With the default granularity and slack the block matches the count on the way down as well as
// up: going from 5 to 3 gives two elements back, and a count of 0 leaves no block at all.
TEST(ArrayBuffer, SmallListsKeepExactCapacity)
{
    QL::ArrayBuffer<float> array;
    for (uint32_t n : {1u, 2u, 5u, 3u, 0u}) {
        array.SetCount(n);
        EXPECT_EQ(CapacityInElements(array), n);
    }
    EXPECT_EQ(array.GetData(), nullptr);
}

// Elements of even size are zeroed by words, single bytes by bytes; both
// must clear exactly the new elements.
template <class T>
void ExpectZeroedGap()
{
    QL::ArrayBuffer<T> array;
    const T one = static_cast<T>(1);
    // Nonzero items around the gap expose a fill that starts early or runs too far: three ones
    // become 1 0 0 1 1 after the insertion and 1 0 0 1 1 0 0 after the growth. With one-byte types
    // the gap starts at an odd offset.
    for (int i = 0; i < 3; ++i)
        array.AddItem(one);
    EXPECT_EQ(array.InsertItems(1, 2), 5);
    EXPECT_EQ(array.SetCount(7), 7);
    const std::vector<T> expected{one, T(), T(), one, one, T(), T()};
    EXPECT_EQ(std::vector<T>(array.GetData(), array.GetData() + 7), expected);
}

TEST(ArrayBuffer, NewElementsAreZeroedForEveryElementSize)
{
    ExpectZeroedGap<bool>();
    ExpectZeroedGap<signed char>();
    ExpectZeroedGap<uint16_t>();
    ExpectZeroedGap<uint32_t>();
    ExpectZeroedGap<double>();
}

TEST(ArrayBuffer, CopyIsElementByElement)
{
    QL::ArrayBuffer<uint32_t> array;
    array.AddItem(4);
    array.AddItem(5);
    QL::ArrayBuffer<uint32_t> copy(array);
    EXPECT_NE(copy.GetData(), array.GetData());
    copy.GetAt(0) = 9;
    EXPECT_EQ(array.GetAt(0), 4u);
    copy = array;
    EXPECT_EQ(copy.GetAt(0), 4u);
    EXPECT_EQ(copy.GetCount(), 2u);
}

TEST(ArrayBuffer, AddItemsBetweenArrayKinds)
{
    QL::ArrayBuffer<uint32_t> numbers;
    numbers.AddItem(1);
    QL::Array<uint32_t> more;
    more.AddItem(2);
    more.AddItem(3);
    EXPECT_EQ(numbers.AddItems(more), 3);
    EXPECT_EQ(more.AddItems(numbers), 5);
    EXPECT_EQ(std::vector<uint32_t>(more.GetData(), more.GetData() + 5), (std::vector<uint32_t>{2, 3, 1, 2, 3}));
}

// ---- allocation failures ------------------------------------------------

using CountedArray = QL::ArrayBuffer<uint32_t, 1, 0, 1, 8, &GetTestAllocator>;
using ArrayAllocation = WithTestAllocator;

// Granularity 1 and slack 0 leave no spare room, so one more item already needs the allocator.
// Calls that grow the array directly report E_OUTOFMEMORY, but AddItems turns the same refusal
// into E_FAIL.
TEST_F(ArrayAllocation, RefusedGrowthIsOutOfMemoryAndChangesNothing)
{
    {
        CountedArray array;
        array.AddItem(1);
        array.AddItem(2);
        allocator.failing = true;
        EXPECT_EQ(array.SetCount(10), E_OUTOFMEMORY);
        EXPECT_EQ(array.AddItem(3), E_OUTOFMEMORY);
        EXPECT_EQ(array.InsertItems(0, 1), E_OUTOFMEMORY);
        EXPECT_EQ(array.InsertItem(1, 7), E_OUTOFMEMORY);
        CountedArray other;
        EXPECT_EQ(other.AddItems(array), E_FAIL);
        EXPECT_EQ(other.GetCount(), 0u);
        EXPECT_EQ(array.GetCount(), 2u);
        EXPECT_EQ(array.GetAt(0), 1u);
        EXPECT_EQ(array.GetAt(1), 2u);
        allocator.failing = false;
        EXPECT_EQ(array.AddItem(3), 3);
    }
    // Checked after the inner scope, because the arrays release their blocks when they are
    // destroyed.
    EXPECT_EQ(allocator.live, 0);
}

TEST(ArrayBuffer, CountsBeyondThirtyTwoBitsOfBytesAreRefused)
{
    // 0x20000000 doubles take 2^32 bytes, which is 0 in 32 bits, so an unchecked product would ask
    // for an empty block. The insertion makes 1 + 0x7FFFFFFF = 0x80000000 elements, whose byte
    // size wraps to 0 as well.
    QL::ArrayBuffer<double> array;
    array.AddItem(1.5);
    EXPECT_EQ(array.SetCount(0x20000000u), E_OUTOFMEMORY);
    EXPECT_EQ(array.InsertItems(0, 0x7FFFFFFFu), E_OUTOFMEMORY);
    EXPECT_EQ(array.GetCount(), 1u);
    EXPECT_EQ(array.GetAt(0), 1.5);
}

// ---- inline storage -----------------------------------------------------

using Message = QL::ArrayBufferM<signed char, 4, 1, 0, 1, 8, &GetTestAllocator>;
using InlineArray = WithTestAllocator;

std::vector<signed char> Contents(const Message& message)
{
    const signed char* data = message.GetData();
    return std::vector<signed char>(data, data + message.GetCount());
}

TEST_F(InlineArray, MovesBetweenInlineStorageAndTheBufferKeepingItsContents)
{
    Message message;
    for (signed char b : {1, 2, 3})
        message.AddItem(b);
    EXPECT_EQ(message.GetCapacity(), 0u) << "three bytes stay inline";
    EXPECT_EQ(allocator.allocations, 0);

    // The fifth element no longer fits inline, so the old three are copied to an allocated block
    // and the two new ones are zeroed.
    EXPECT_EQ(message.SetCount(5), 5);
    EXPECT_EQ(Contents(message), (std::vector<signed char>{1, 2, 3, 0, 0}));
    EXPECT_EQ(message.GetCapacity(), 5u);
    EXPECT_EQ(message.GetData(), reinterpret_cast<signed char*>(message.GetBytes()));

    // A nonzero fourth byte shows that the move back inline copies four elements and not just the
    // first three.
    message.GetAt(3) = 4;
    EXPECT_EQ(message.SetCount(4), 4);
    EXPECT_EQ(Contents(message), (std::vector<signed char>{1, 2, 3, 4}));
    EXPECT_EQ(message.GetCapacity(), 0u) << "back inline, block given back";
    EXPECT_EQ(allocator.live, 0);

    EXPECT_EQ(message.SetCount(0), 0);
    EXPECT_EQ(message.GetCount(), 0u);
    EXPECT_EQ(message.GetCapacity(), 0u);
    // Without elements the position is null, even though the inline storage still has an address.
    EXPECT_EQ(message.GetFirstPosition(), nullptr);
}

TEST_F(InlineArray, InsertAndRemoveAcrossTheBoundary)
{
    Message message;
    for (signed char b : {1, 2, 3, 4})
        message.AddItem(b);
    // Going from 4 to 5 elements opens the gap at index 1 while the contents move to the block;
    // removing two brings the remaining 3 back inline.
    EXPECT_EQ(message.InsertItem(1, 9), 5);
    EXPECT_EQ(Contents(message), (std::vector<signed char>{1, 9, 2, 3, 4}));
    EXPECT_EQ(message.RemoveItems(0, 2), 3);
    EXPECT_EQ(Contents(message), (std::vector<signed char>{2, 3, 4}));
    EXPECT_EQ(message.GetCapacity(), 0u);
    // The source is the array itself, and 3 + 3 = 6 leaves the inline storage, so the items must
    // be read before that storage is given up.
    EXPECT_EQ(message.AddItems(message), 6);
    EXPECT_EQ(Contents(message), (std::vector<signed char>{2, 3, 4, 2, 3, 4}));
    Message copy(message);
    EXPECT_EQ(Contents(copy), Contents(message));
}

TEST_F(InlineArray, FillsOfInlineElementsAreBoundedByTheCount)
{
    Message message;
    message.AddItem(5);
    message.AddItem(6);
    QL::IBuffer& bytes = message;
    EXPECT_EQ(bytes.FillBytes(7, 0, -1), S_OK);
    EXPECT_EQ(Contents(message), (std::vector<signed char>{7, 7}));
    // Offset 1 plus 2 bytes ends at 3, past the count of 2. Two words would fit the 4 inline bytes
    // but not the 2 in use, so they are refused too; one word covers exactly those 2.
    EXPECT_EQ(bytes.FillBytes(1, 1, 2), E_INVALIDARG);
    EXPECT_EQ(bytes.FillWords(0, 0, 2), E_INVALIDARG);
    EXPECT_EQ(bytes.FillWords(0, 0, 1), S_OK);
    EXPECT_EQ(Contents(message), (std::vector<signed char>{0, 0}));
}

// The block must be obtained before the inline elements are touched, so that a refusal still finds
// 1 and 2 in place.
TEST_F(InlineArray, RefusedMoveToTheBufferKeepsTheInlineElements)
{
    Message message;
    message.AddItem(1);
    message.AddItem(2);
    allocator.failing = true;
    EXPECT_EQ(message.SetCount(8), E_OUTOFMEMORY);
    EXPECT_EQ(Contents(message), (std::vector<signed char>{1, 2}));
    EXPECT_EQ(message.SetCount(4), 4) << "inline growth needs no memory";
}

} // namespace
