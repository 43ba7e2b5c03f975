#include <platform/canvas/Pixels.h>

#include <gtest/gtest.h>

namespace {

using platform::canvas::Premultiply;
using platform::canvas::Unpremultiply;

struct PremultiplyCase
{
    uint32_t straight;
    uint32_t premultiplied;
};

TEST(CanvasPixels, PremultipliesWithRounding)
{
    const PremultiplyCase cases[] = {
        {0xFFFF8000, 0xFFFF8000},  // opaque: unchanged
        {0x00FFFFFF, 0x00000000},  // transparent: all zero
        {0x80FF8000, 0x80804000},  // half: 255 -> 128, 128 -> 64
        {0x01FFFFFF, 0x01010101},
        {0x7F102030, 0x7F081018},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Premultiply(c.straight), c.premultiplied) << std::hex << c.straight;
}

TEST(CanvasPixels, UnpremultiplyInvertsWhereAlphaKeepsPrecision)
{
    const uint32_t colours[] = {0xFFFF8000, 0x80FF8000, 0x80000000, 0xC0FFFFFF, 0x00000000};
    for (uint32_t c : colours)
        EXPECT_EQ(Unpremultiply(Premultiply(c)), c) << std::hex << c;
    // Alpha 0 loses the colour; never a division by zero.
    EXPECT_EQ(Unpremultiply(0x00FFFFFF), 0u);
    // A damaged premultiplied value (channel above alpha) saturates.
    EXPECT_EQ(Unpremultiply(0x10FF0000) & 0x00FF0000, 0x00FF0000u);
}

} // namespace
