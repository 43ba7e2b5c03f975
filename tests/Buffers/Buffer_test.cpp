// The growable byte buffer: rounding to the granularity, giving memory back
// beyond the spare threshold, the fills, and allocation failures.
#include "TestAllocator.h"

#include <ql/Buffer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace {

using QL::BufferT;

// Builds a buffer, then sets each size in turn; returns the capacity after
// the construction and after every step.
template <class Buffer>
std::vector<uint32_t> Capacities(uint32_t size, uint32_t reserve, const std::vector<uint32_t>& sizes)
{
    Buffer buffer(size, reserve, true);
    std::vector<uint32_t> capacities{buffer.GetCapacity()};
    for (uint32_t n : sizes) {
        EXPECT_EQ(buffer.SetSize(n), n);
        EXPECT_EQ(buffer.GetSize(), n);
        EXPECT_EQ(buffer.GetCapacity() == 0, buffer.GetBytes() == nullptr) << "capacity 0 exactly when no block";
        capacities.push_back(buffer.GetCapacity());
    }
    return capacities;
}

struct SizeCase {
    const char* name;
    std::vector<uint32_t> (*run)(uint32_t, uint32_t, const std::vector<uint32_t>&);
    uint32_t size;
    uint32_t reserve;
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> capacities;  // after construction, then per step
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class BufferSizes : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(BufferSizes, CapacityFollowsGranularityAndSpare)
{
    const SizeCase& c = GetParam();
    EXPECT_EQ(c.run(c.size, c.reserve, c.sizes), c.capacities);
}

using G4K0 = BufferT<4, 0, 8, unsigned int*>;
using G1K128 = BufferT<1, 128, 8, char*>;
using G1024K1024 = BufferT<1024, 1024, 8, char*>;
using G16K64 = BufferT<16, 64, 8, char*>;

INSTANTIATE_TEST_SUITE_P(
    Table, BufferSizes,
    ::testing::Values(
        // One 4-byte element at a time: 4, 8, 12; shrinking by a whole element
        // reallocates, by less than the granularity keeps the block.
        SizeCase{"GrowByElement", &Capacities<G4K0>, 0, 0, {4, 8, 12, 8, 12, 11}, {0, 4, 8, 12, 8, 12, 12}},
        SizeCase{"GrowByByte", &Capacities<G4K0>, 0, 0, {1, 4, 5, 9, 7}, {0, 4, 4, 8, 12, 8}},
        // 128 spare bytes are kept, 129 are not.
        SizeCase{"SpareKept", &Capacities<G1K128>, 300, 0, {200, 172, 171}, {300, 300, 300, 171}},
        SizeCase{"ShrinkToZeroWithinSpare", &Capacities<G1K128>, 100, 0, {0, 50}, {100, 100, 100}},
        SizeCase{"ShrinkToZeroBeyondSpare", &Capacities<G4K0>, 12, 0, {0, 3}, {12, 0, 4}},
        // A reserve is taken exactly, not rounded, and kept while within the spare.
        SizeCase{"ReserveWithinSpare", &Capacities<G1024K1024>, 0, 1024, {1, 1025}, {1024, 1024, 2048}},
        SizeCase{"ReserveUnrounded", &Capacities<G16K64>, 10, 30, {30, 31}, {30, 30, 32}},
        SizeCase{"ReserveBeyondSpare", &Capacities<G4K0>, 0, 100, {}, {0}},
        SizeCase{"ReserveShrunkToSize", &Capacities<G4K0>, 5, 100, {}, {8}}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(Buffer, ConstructionZeroFillsTheSize)
{
    G1K128 buffer(40, 0, true);
    ASSERT_NE(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetData(), buffer.GetBytes());
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(buffer.GetData()[i], 0) << i;
}

TEST(Buffer, SetSizeKeepsContents)
{
    G4K0 buffer;
    buffer.SetSize(8);
    buffer.GetData()[0] = 11;
    buffer.GetData()[1] = 22;
    buffer.SetSize(400);
    EXPECT_EQ(buffer.GetData()[0], 11u);
    EXPECT_EQ(buffer.GetData()[1], 22u);
    buffer.SetSize(4);
    EXPECT_EQ(buffer.GetData()[0], 11u);
}

TEST(Buffer, AllocateZeroAlwaysGivesTheBlockBack)
{
    G1K128 buffer(100);
    EXPECT_EQ(buffer.Allocate(0), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetData(), nullptr);
}

TEST(Buffer, EmptyBufferHasNoStorage)
{
    G4K0 buffer;
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(static_cast<QL::IBuffer&>(buffer).GetData(), nullptr);
}

TEST(Buffer, SizeBeyondThirtyTwoBitsAfterRoundingIsRefused)
{
    G16K64 buffer(10);
    EXPECT_THROW(buffer.SetSize(UINT32_MAX), std::bad_alloc);
    EXPECT_EQ(buffer.GetSize(), 10u);
}

// ---- fills ---------------------------------------------------------------

struct FillCase {
    const char* name;
    bool words;
    uint32_t size;
    uint16_t value;
    uint32_t offset;
    int32_t count;
    QLRESULT result;
    std::vector<uint8_t> expected;  // whole buffer afterwards; it starts as 0xAA
};

void PrintTo(const FillCase& c, std::ostream* os)
{
    *os << c.name;
}

class BufferFills : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(BufferFills, WriteOnlyTheirRange)
{
    const FillCase& c = GetParam();
    G1K128 buffer(c.size);
    std::memset(buffer.GetData(), 0xAA, c.size);
    QL::IBuffer& view = buffer;
    const QLRESULT result = c.words ? view.FillWords(c.value, c.offset, c.count)
                                    : view.FillBytes(static_cast<uint8_t>(c.value), c.offset, c.count);
    EXPECT_EQ(result, c.result);
    const std::vector<uint8_t> actual(buffer.GetData(), buffer.GetData() + c.size);
    EXPECT_EQ(actual, c.expected);
}

constexpr uint8_t X = 0xAA;

INSTANTIATE_TEST_SUITE_P(
    Table, BufferFills,
    ::testing::Values(
        FillCase{"BytesToEnd", false, 4, 1, 1, -1, S_OK, {X, 1, 1, 1}},
        FillCase{"BytesCounted", false, 4, 2, 1, 2, S_OK, {X, 2, 2, X}},
        FillCase{"BytesAtEndNothing", false, 4, 1, 4, 0, S_OK, {X, X, X, X}},
        FillCase{"BytesAtEndToEnd", false, 4, 1, 4, -1, S_OK, {X, X, X, X}},
        FillCase{"BytesPastEnd", false, 4, 1, 2, 3, E_INVALIDARG, {X, X, X, X}},
        FillCase{"BytesOffsetPastEnd", false, 4, 1, 5, -1, E_INVALIDARG, {X, X, X, X}},
        FillCase{"BytesWrappingRange", false, 4, 1, 0xFFFFFFFFu, 2, E_INVALIDARG, {X, X, X, X}},
        // Words from an odd offset; -1 takes whole words only.
        FillCase{"WordsOddOffsetToEnd", true, 10, 0, 5, -1, S_OK, {X, X, X, X, X, 0, 0, 0, 0, X}},
        FillCase{"WordsValue", true, 6, 0x1234, 1, 2, S_OK, {X, 0x34, 0x12, 0x34, 0x12, X}},
        FillCase{"WordsPastEnd", true, 6, 0, 3, 2, E_INVALIDARG, {X, X, X, X, X, X}},
        FillCase{"WordsCountOverflow", true, 6, 0, 0, 0x7FFFFFFF, E_INVALIDARG, {X, X, X, X, X, X}},
        FillCase{"WordsOffsetPastEnd", true, 6, 0, 7, -1, E_INVALIDARG, {X, X, X, X, X, X}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// ---- the allocator -----------------------------------------------------

TEST(SystemAllocator, IsOneObjectThatServesBlocks)
{
    QL::IAllocator* allocator = QL::GetSystemAllocator();
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(allocator, QL::GetSystemAllocator());
    auto* zeroed = static_cast<unsigned char*>(allocator->AllocateZeroed(4, 8));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(zeroed[i], 0);
    zeroed[31] = 7;
    zeroed = static_cast<unsigned char*>(allocator->Reallocate(zeroed, 64));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed[31], 7);
    allocator->Free(zeroed);
}

using CountedG4K0 = BufferT<4, 0, 8, unsigned int*, &GetTestAllocator>;
using CountedG1K128 = BufferT<1, 128, 8, char*, &GetTestAllocator>;

using BufferAllocation = WithTestAllocator;

TEST_F(BufferAllocation, GrowthAndShrinkReallocateInPlaceOfNewBlocks)
{
    {
        CountedG1K128 buffer(300);
        EXPECT_EQ(allocator.allocations, 1);
        buffer.SetSize(172);
        EXPECT_EQ(allocator.reallocations, 0);
        buffer.SetSize(171);
        EXPECT_EQ(allocator.reallocations, 1);
        buffer.SetSize(1000);
        EXPECT_EQ(allocator.reallocations, 2);
        EXPECT_EQ(allocator.allocations, 1);
    }
    EXPECT_EQ(allocator.live, 0);
}

TEST_F(BufferAllocation, AllocateKeepsABlockOfTheSameRoundedSize)
{
    CountedG4K0 buffer(5);
    void* block = buffer.GetBytes();
    EXPECT_EQ(buffer.Allocate(7), 7u);
    EXPECT_EQ(buffer.GetBytes(), block);
    EXPECT_EQ(allocator.allocations, 1);
    EXPECT_EQ(buffer.Allocate(9), 9u);
    EXPECT_EQ(buffer.GetCapacity(), 12u);
    EXPECT_EQ(allocator.allocations, 2);
    EXPECT_EQ(allocator.live, 1);
}

// Allocator results are checked: a refusal throws the framework's
// bad_alloc and leaves the buffer exactly as it was.
TEST_F(BufferAllocation, RefusedGrowthThrowsAndKeepsTheBuffer)
{
    CountedG4K0 buffer(8);
    buffer.GetData()[1] = 42;
    unsigned int* data = buffer.GetData();
    allocator.failing = true;
    try {
        buffer.SetSize(100);
        FAIL() << "no exception";
    } catch (const QL::Exception<std::bad_alloc>& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    EXPECT_THROW(buffer.Allocate(100), std::bad_alloc);
    EXPECT_EQ(buffer.GetSize(), 8u);
    EXPECT_EQ(buffer.GetCapacity(), 8u);
    EXPECT_EQ(buffer.GetData(), data);
    EXPECT_EQ(buffer.GetData()[1], 42u);
    allocator.failing = false;
    EXPECT_EQ(buffer.SetSize(100), 100u);
    EXPECT_EQ(buffer.GetData()[1], 42u);
}

TEST_F(BufferAllocation, RefusedFirstBlockThrowsAndLeavesNoStorage)
{
    CountedG4K0 buffer;
    allocator.failing = true;
    EXPECT_THROW(buffer.SetSize(4), std::bad_alloc);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(buffer.GetData(), nullptr);
}

TEST_F(BufferAllocation, RefusedConstructionLeaksNothing)
{
    allocator.failing = true;
    EXPECT_THROW(CountedG1K128(10, 50), std::bad_alloc);
    EXPECT_THROW(CountedG1K128(10), std::bad_alloc);
    EXPECT_EQ(allocator.live, 0);
}

TEST_F(BufferAllocation, ShrinkToNothingFreesTheBlock)
{
    CountedG4K0 buffer(12);
    EXPECT_EQ(buffer.SetSize(0), 0u);
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(allocator.live, 0);
    EXPECT_EQ(allocator.reallocations, 0);
}

} // namespace
