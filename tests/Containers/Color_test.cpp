#include <ql/Color.h>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The single-precision factor packed bytes are scaled by.
float Byte(uint32_t v)
{
    return static_cast<float>(v) * 0.003921569f;
}

const QL::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const QL::Color kFresh{};

struct HexCase {
    const char* text;
    QL::Color start;
    QL::Color result;
};

TEST(ColorHex, ParsesTheThreeLengthsAndIgnoresTheRest)
{
    const QL::Color seed{0.25f, 0.5f, 0.75f, 1.0f};
    const HexCase cases[] = {
        {"0xFFFFFFFF", kFresh, {Byte(255), Byte(255), Byte(255), Byte(255)}},
        {"FFFFFFFF", kFresh, {Byte(255), Byte(255), Byte(255), Byte(255)}},
        {"0X80402010", kFresh, {Byte(0x40), Byte(0x20), Byte(0x10), Byte(0x80)}},
        {"ff8000", kFresh, {Byte(255), Byte(128), 0.0f, 0.0f}},
        {"FF8000", seed, {Byte(255), Byte(128), 0.0f, 1.0f}},  // alpha kept
        {"80", kFresh, {0.0f, 0.0f, 0.0f, 128.0f / 255.0f}},  // alpha only, by division
        {"0x80", kWhite, {1.0f, 1.0f, 1.0f, 128.0f / 255.0f}},
        // Lengths other than 2, 6 and 8 change nothing.
        {"0x123", seed, seed},
        {"", seed, seed},
        {"0x", seed, seed},
        {"1", seed, seed},
        {"1234567", seed, seed},
        {"123456789", seed, seed},
        // Malformed text: the count still decides; reading stops at the first
        // character that is not a hexadecimal digit.
        {"12345G", kFresh, {Byte(0x01), Byte(0x23), Byte(0x45), 0.0f}},
        {"GGGGGG", seed, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"zz", seed, {0.25f, 0.5f, 0.75f, 0.0f}},
        {" 1FF00", kFresh, {0.0f, 0.0f, 0.0f, 0.0f}},  // no leading blanks skipped
        {"-1234567", kFresh, {0.0f, 0.0f, 0.0f, 0.0f}},  // no sign accepted
        {"0x0x1234", kFresh, {0.0f, 0.0f, 0.0f, 0.0f}},  // only one prefix
        {"x0FF00FF", seed, {0.0f, 0.0f, 0.0f, 0.0f}},     // eight characters, none read: value 0
    };
    for (const auto& c : cases) {
        QL::Color color = c.start;
        color.SetFromHexString(c.text);
        EXPECT_EQ(color, c.result) << '"' << c.text << '"';
    }
}

TEST(ColorHex, NullTextChangesNothing)
{
    QL::Color color{0.1f, 0.2f, 0.3f, 0.4f};
    color.SetFromHexString(nullptr);
    EXPECT_EQ(color, (QL::Color{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST(ColorHex, FreshOrangeIsTransparent)
{
    QL::Color color;
    color.SetFromHexString("FF8000");
    EXPECT_EQ(color.ToARGB(), 0x00FF8000u);
}

struct PackCase {
    float channel;
    uint32_t byte;
};

TEST(ColorPack, RoundsHalfAwayAndClamps)
{
    const PackCase cases[] = {
        {0.5f, 128},  // 127.5 rounds up
        {1.2f, 255},
        {-0.1f, 0},
        {-0.001f, 0},
        {0.0f, 0},
        {1.0f, 255},
        {0.2f, 51},
        {1e30f, 255},
        {-1e30f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((QL::Color{c.channel, 0, 0, 0}.ToARGB()), c.byte << 16) << c.channel;
        EXPECT_EQ((QL::Color{0, c.channel, 0, 0}.ToARGB()), c.byte << 8) << c.channel;
        EXPECT_EQ((QL::Color{0, 0, c.channel, 0}.ToARGB()), c.byte) << c.channel;
        EXPECT_EQ((QL::Color{0, 0, 0, c.channel}.ToARGB()), c.byte << 24) << c.channel;
    }
}

TEST(ColorPack, EveryByteSurvivesARoundTrip)
{
    for (uint32_t byte = 0; byte < 256; ++byte) {
        const uint32_t argb = (byte << 24) | ((255 - byte) << 16) | ((byte * 7 & 0xFF) << 8) | (byte ^ 0x5A);
        EXPECT_EQ(QL::Color::FromARGB(argb).ToARGB(), argb);
    }
    QL::Color color;
    color.SetARGB(0x80FF0040u);
    EXPECT_EQ(color, (QL::Color{Byte(0xFF), 0.0f, Byte(0x40), Byte(0x80)}));
}

TEST(ColorEquality, ExactPerChannel)
{
    EXPECT_EQ(QL::Color::FromARGB(0xFF112233u), QL::Color::FromARGB(0xFF112233u));
    EXPECT_NE(QL::Color::FromARGB(0xFF112233u), QL::Color::FromARGB(0xFE112233u));
    // Alpha from two digits is divided by 255, packed bytes are scaled by a
    // rounded factor; either way the byte packs back unchanged.
    QL::Color packed = QL::Color::FromARGB(0x00000000u);
    packed.a = Byte(128);
    QL::Color divided;
    divided.SetFromHexString("80");
    EXPECT_EQ(packed.ToARGB(), divided.ToARGB());
}

} // namespace
