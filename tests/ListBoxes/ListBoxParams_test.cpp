// The list-box family's notification parameters.
#include <ql/ListBoxParams.h>

#include <gtest/gtest.h>

namespace {

using QL::LItemConditionsParam;

TEST(ListBoxParams, ItemConditionsComeFromAndGoBackToTheirOwnPool)
{
    auto& pool = LItemConditionsParam::GetAllocator();
    auto& basePool = QL::LConditionsParam::GetAllocator();
    // The pools outlive this test, so the counts are compared with readings taken here and not
    // with fixed numbers.
    const uint32_t baseBlocks = basePool.GetBlockCount();

    const void* first = nullptr;
    {
        // The inner braces end the parameter's life, which gives its block back before the counts
        // are read.
        const auto param = LItemConditionsParam::Create(7, 3, true, 0x400, 0x1404, QL::PointD{2, 5});
        EXPECT_EQ(param->mItemIndex, 7);
        EXPECT_EQ(param->mLookIndex, 3);
        EXPECT_TRUE(param->mHover);
        EXPECT_EQ(param->PreviousConditions, 0x400u);
        EXPECT_EQ(param->CurrentConditions, 0x1404u);
        EXPECT_EQ(param->Point.x, 2);
        EXPECT_EQ(param->Point.y, 5);
        // Kept as an address to compare, and not read through after the release.
        first = param.Get();
        EXPECT_GE(pool.GetBlockCount(), 1u);
    }
    // Freed into the pool it came from, and handed out again from there.
    const uint32_t freeAfter = pool.GetFreeCount();
    EXPECT_GE(freeAfter, 1u);
    const auto again = LItemConditionsParam::Create(0, -1, false, 0, 0, QL::PointD{});
    // The block freed last is handed out first, so the new parameter gets the same address and the
    // free count drops by one.
    EXPECT_EQ(static_cast<const void*>(again.Get()), first);
    EXPECT_EQ(pool.GetFreeCount(), freeAfter - 1);
    // The condition parameters' own pool is not involved.
    EXPECT_EQ(basePool.GetBlockCount(), baseBlocks);
}

TEST(ListBoxParams, IndexedDataWithValue)
{
    // Null data is accepted, and the index and value are kept beside it.
    const auto param = QL::LIndexedDataWithValueParam::Create(nullptr, 4, 1.0);
    EXPECT_FALSE(param->mData);
    EXPECT_EQ(param->mIndex, 4);
    EXPECT_EQ(param->mValue, 1.0);
}

} // namespace
