// The reference-counted byte buffer: creation, copies, resized copies, and
// copy-on-write through the smart pointers.
#include "TestAllocator.h"

#include <ql/Buffer.h>
#include <ql/RCPtr.h>

#include <gtest/gtest.h>

#include <new>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace {

using StringBuffer = QL::LBufferT<1, 128, 8, char*>;
using PixelStore = QL::LBufferT<1, 0, 8, char*>;

std::vector<uint8_t> Bytes(const QL::ConstRCPtr<QL::LIBuffer>& buffer)
{
    const char* data = buffer->GetData();
    return std::vector<uint8_t>(data, data + buffer->GetSize());
}

// A buffer holding 1, 2, ..., size.
QL::ConstRCPtr<QL::LIBuffer> Counting(uint32_t size)
{
    QL::ConstRCPtr<QL::LIBuffer> buffer = StringBuffer::Create(size);
    std::iota(buffer->GetData(), buffer->GetData() + size, 1);
    return buffer;
}

TEST(LBuffer, CreateGivesOneReferenceToZeroedBytes)
{
    QL::ConstRCPtr<QL::LIBuffer> buffer = StringBuffer::Create(10);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_TRUE(buffer->IsShareable());
    EXPECT_EQ(Bytes(buffer), std::vector<uint8_t>(10, 0));
    EXPECT_EQ(buffer->GetCapacity(), 10u);
}

TEST(LBuffer, KeepsItsSpareLikeAnyBuffer)
{
    QL::ConstRCPtr<QL::LIBuffer> strings = StringBuffer::Create(300);
    QL::ConstRCPtr<QL::LIBuffer> pixels = PixelStore::Create(300);
    strings.GetRaw()->SetSize(200);
    pixels.GetRaw()->SetSize(200);
    EXPECT_EQ(strings->GetCapacity(), 300u);
    EXPECT_EQ(pixels->GetCapacity(), 200u);
}

TEST(LBuffer, CreateCopyIsANewBufferOfTheSameBytes)
{
    QL::ConstRCPtr<QL::LIBuffer> original = Counting(6);
    original.GetRaw()->SetSize(4);  // the block keeps its spare
    QL::ConstRCPtr<QL::LRefCountedObject> copy = original->CreateCopy();
    QL::ConstRCPtr<QL::LIBuffer> buffer = QL::DynamicCast<QL::LIBuffer>(copy);
    ASSERT_TRUE(buffer);
    EXPECT_NE(buffer.Get(), original.Get());
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(buffer->GetCapacity(), 4u);
    EXPECT_EQ(copy->GetRefCount(), 2);
    EXPECT_EQ(original->GetRefCount(), 1);
}

struct ResizeCase {
    uint32_t newSize;
    uint32_t offset;
    std::vector<uint8_t> expected;
};

void PrintTo(const ResizeCase& c, std::ostream* os)
{
    *os << "new size " << c.newSize << ", offset " << c.offset;
}

class LBufferResizedCopy : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P(LBufferResizedCopy, CopiesWhatFitsFromTheOffsetAndZeroesTheRest)
{
    const ResizeCase& c = GetParam();
    QL::ConstRCPtr<QL::LIBuffer> original = Counting(8);
    QL::ConstRCPtr<QL::LIBuffer> copy = original->CreateResizedCopy(c.newSize, c.offset);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), original.Get());
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(Bytes(copy), c.expected);
    EXPECT_EQ(Bytes(original), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

INSTANTIATE_TEST_SUITE_P(Table, LBufferResizedCopy,
                         ::testing::Values(ResizeCase{4, 0, {1, 2, 3, 4}},
                                           ResizeCase{10, 0, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0}},
                                           ResizeCase{4, 6, {7, 8, 0, 0}},
                                           ResizeCase{3, 2, {3, 4, 5}},
                                           ResizeCase{4, 8, {0, 0, 0, 0}},
                                           ResizeCase{4, 10, {0, 0, 0, 0}},
                                           ResizeCase{0, 0, {}}));

// A string marks its buffer unshareable while it writes into it; a second
// holder that appears meanwhile must get its own copy.
TEST(LBuffer, UnshareableBufferIsCopiedForASecondHolder)
{
    QL::ConstRCPtr<QL::LIBuffer> writer = Counting(5);
    writer->SetUnshareable(true);
    QL::ConstRCPtr<QL::LIBuffer> reader = writer;
    ASSERT_TRUE(reader);
    EXPECT_NE(reader.Get(), writer.Get());
    EXPECT_EQ(writer->GetRefCount(), 1);
    EXPECT_EQ(reader->GetRefCount(), 1);
    EXPECT_TRUE(reader->IsShareable());
    EXPECT_EQ(Bytes(reader), Bytes(writer));

    writer->GetData()[0] = 99;
    EXPECT_EQ(reader->GetData()[0], 1);

    // The copy shares as usual.
    QL::ConstRCPtr<QL::LIBuffer> third = reader;
    EXPECT_EQ(third.Get(), reader.Get());
    EXPECT_EQ(reader->GetRefCount(), 2);

    // Shareable again, the writer's buffer is shared without a copy.
    writer->SetUnshareable(false);
    QL::ConstRCPtr<QL::LIBuffer> fourth = writer;
    EXPECT_EQ(fourth.Get(), writer.Get());
}

TEST(LBuffer, SharedBufferCannotBeMarkedUnshareable)
{
    QL::ConstRCPtr<QL::LIBuffer> first = Counting(3);
    QL::ConstRCPtr<QL::LIBuffer> second = first;
    EXPECT_THROW(first->SetUnshareable(true), std::runtime_error);
    EXPECT_TRUE(first->IsShareable());
}

TEST(LBuffer, UnshareGivesAPrivateCopyOnlyWhenShared)
{
    QL::ConstRCPtr<QL::LIBuffer> only = Counting(3);
    const QL::LIBuffer* before = only.Get();
    only.Unshare();
    EXPECT_EQ(only.Get(), before);

    QL::ConstRCPtr<QL::LIBuffer> other = only;
    other.Unshare();
    EXPECT_NE(other.Get(), only.Get());
    EXPECT_EQ(Bytes(other), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(only->GetRefCount(), 1);
}

using CountedStore = QL::LBufferT<1, 0, 8, char*, &GetTestAllocator>;
using LBufferAllocation = WithTestAllocator;

TEST_F(LBufferAllocation, RefusedStoreThrowsAndLeaksNothing)
{
    allocator.failing = true;
    EXPECT_THROW(CountedStore::Create(16), std::bad_alloc);
    allocator.failing = false;
    {
        QL::ConstRCPtr<QL::LIBuffer> buffer = CountedStore::Create(16);
        allocator.failing = true;
        EXPECT_THROW(buffer->CreateResizedCopy(32, 0), std::bad_alloc);
        EXPECT_THROW(buffer->CreateCopy(), std::bad_alloc);
        allocator.failing = false;
    }
    EXPECT_EQ(allocator.live, 0);
}

} // namespace
