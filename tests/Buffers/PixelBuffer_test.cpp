// The pixel store of the glyph bitmaps: stride rounding, the store's bytes,
// and pixel addresses that never leave the store.
#include <ql/PixelBuffer.h>

#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Pixels = QL::LPixelBuffer<unsigned char>;

TEST(PixelBuffer, WithoutDataRoundsAZeroStrideAndZeroesTheStore)
{
    QL::ConstRCPtr<Pixels> pixels = Pixels::Create(10, 3, 0, nullptr);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->GetWidth(), 10);
    EXPECT_EQ(pixels->GetHeight(), 3);
    EXPECT_EQ(pixels->GetStride(), 16);
    const QL::ConstRCPtr<QL::LIBuffer>& store = pixels->GetStore();
    ASSERT_EQ(store->GetSize(), 48u);
    for (uint32_t i = 0; i < 48; ++i)
        EXPECT_EQ(store->GetData()[i], 0) << i;
}

TEST(PixelBuffer, GivenStrideIsKept)
{
    QL::ConstRCPtr<Pixels> pixels = Pixels::Create(10, 2, 12);
    EXPECT_EQ(pixels->GetStride(), 12);
    EXPECT_EQ(pixels->GetStore()->GetSize(), 24u);
}

TEST(PixelBuffer, WithDataCopiesEveryByte)
{
    std::vector<unsigned char> rows(10);
    std::iota(rows.begin(), rows.end(), 1);
    QL::ConstRCPtr<Pixels> pixels = Pixels::Create(4, 2, 5, rows.data());
    EXPECT_EQ(pixels->GetStride(), 5);
    ASSERT_EQ(pixels->GetStore()->GetSize(), 10u);
    EXPECT_EQ(*pixels->GetPixelAddress(0, 0), 1);
    EXPECT_EQ(*pixels->GetPixelAddress(4, 1), 10);
    rows[0] = 77;  // the store is a copy
    EXPECT_EQ(*pixels->GetPixelAddress(0, 0), 1);
}

struct AddressCase {
    int32_t x;
    int32_t y;
    int32_t offset;  // -1: no address
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << "(" << c.x << ", " << c.y << ")";
}

class PixelAddress : public ::testing::TestWithParam<AddressCase>
{
};

// A 10 x 3 store with stride 16 (48 bytes).
TEST_P(PixelAddress, IsInsideTheStoreOrNull)
{
    const AddressCase& c = GetParam();
    QL::RCPtr<Pixels> pixels(Pixels::Create(10, 3, 0));
    unsigned char* base = reinterpret_cast<unsigned char*>(pixels->GetStore()->GetData());
    unsigned char* address = pixels->GetPixelAddress(c.x, c.y);
    const Pixels& constant = *pixels;
    EXPECT_EQ(constant.GetPixelAddress(c.x, c.y), address);
    if (c.offset < 0)
        EXPECT_EQ(address, nullptr);
    else
        EXPECT_EQ(address, base + c.offset);
}

INSTANTIATE_TEST_SUITE_P(Table, PixelAddress,
                         ::testing::Values(AddressCase{0, 0, 0}, AddressCase{3, 1, 19},
                                           AddressCase{15, 2, 47},  // the last byte
                                           AddressCase{0, 3, -1}, AddressCase{16, 2, -1},
                                           // Negative coordinates never address memory,
                                           // not even when the sum lands inside the store.
                                           AddressCase{-1, 0, -1}, AddressCase{0, -1, -1},
                                           AddressCase{-1, 1, -1}, AddressCase{INT_MIN, INT_MIN, -1},
                                           AddressCase{INT_MAX, INT_MAX, -1}));

TEST(PixelBuffer, NegativeDimensionsAreRefused)
{
    EXPECT_THROW(Pixels::Create(-1, 3, 0), std::invalid_argument);
    EXPECT_THROW(Pixels::Create(3, -1, 0), std::invalid_argument);
    EXPECT_THROW(Pixels::Create(3, 3, -16), std::invalid_argument);
}

TEST(PixelBuffer, StoreBeyondThirtyTwoBitsIsRefused)
{
    EXPECT_THROW(Pixels::Create(65536, 65536, 65536), std::bad_alloc);
}

TEST(PixelBuffer, EmptyStoreHasNoPixels)
{
    QL::RCPtr<Pixels> pixels(Pixels::Create(0, 0, 0));
    EXPECT_EQ(pixels->GetPixelAddress(0, 0), nullptr);
}

// A pixel buffer cannot copy itself: a second holder of an unshareable one
// meets the object base's logic error.
TEST(PixelBuffer, CopyOnWriteIsALogicError)
{
    QL::ConstRCPtr<Pixels> pixels = Pixels::Create(2, 2, 0);
    pixels->SetUnshareable(true);
    try {
        QL::ConstRCPtr<Pixels> second = pixels;
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("CreateCopy() not implemented for RefCountedObject"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(pixels->GetRefCount(), 1);
}

} // namespace
