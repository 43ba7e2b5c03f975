#include <ql/Rect.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

// Rectangles and points are kept in byte buffers, moved as bytes.
static_assert(std::is_trivially_copyable_v<QL::RectL> && sizeof(QL::RectL) == 16 && sizeof(QL::RectF) == 16);
static_assert(std::is_trivially_copyable_v<QL::PointD> && sizeof(QL::PointD) == 16);

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct DoubleToIntCase {
    double in;
    int32_t out;
};

TEST(GeometryConversion, DoubleToIntRoundsHalfAwayAndSaturates)
{
    const DoubleToIntCase cases[] = {
        {0.0, 0},
        {0.5, 1},
        {-0.5, -1},
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {-2.4999, -2},
        {0.49999, 0},
        {1e10, 2147483647},
        {-1e10, -2147483647 - 1},
        {2147483647.0, 2147483647},
        {2147483647.4, 2147483647},
        {-2147483648.0, -2147483647 - 1},
        {-2147483648.4, -2147483647 - 1},  // below the bound: saturates, does not round
        {kNaN, -2147483647 - 1},
        {kInf, 2147483647},
        {-kInf, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        const QL::PointL q = QL::PointD{c.in, c.in};
        EXPECT_EQ(q, (QL::PointL{c.out, c.out})) << c.in;
        const QL::RectD r{c.in, c.in, c.in, c.in};
        const QL::RectL s = r;
        EXPECT_EQ(s, (QL::RectL{c.out, c.out, c.out, c.out})) << c.in;
    }
}

struct FloatToIntCase {
    float in;
    int32_t out;
};

TEST(GeometryConversion, FloatToIntComparesBoundsInFloat)
{
    const FloatToIntCase cases[] = {
        {1.5f, 2},
        {-1.5f, -2},
        {0.5f, 1},
        {2147483648.0f, 2147483647},   // 2^31: the first float out of range
        {2147483520.0f, 2147483520},   // the largest float below 2^31
        {-2147483648.0f, -2147483647 - 1},
        {-3e9f, -2147483647 - 1},
        {std::numeric_limits<float>::quiet_NaN(), -2147483647 - 1},
    };
    for (const auto& c : cases) {
        const QL::PointL p = QL::PointF{c.in, c.in};
        EXPECT_EQ(p, (QL::PointL{c.out, c.out})) << c.in;
        const QL::RectL r = QL::RectF{c.in, 0.0f, 0.0f, c.in};
        EXPECT_EQ(r, (QL::RectL{c.out, 0, 0, c.out})) << c.in;
    }
}

struct DoubleToFloatCase {
    double in;
    float out;
};

TEST(GeometryConversion, DoubleToFloatClampsToTwoPow23)
{
    const DoubleToFloatCase cases[] = {
        {1e9, 8388608.0f},
        {-1e9, -8388608.0f},
        {8388608.0, 8388608.0f},
        {8388609.0, 8388608.0f},
        {0.1, 0.1f},
        {-2.75, -2.75f},
        {kNaN, -8388608.0f},
    };
    for (const auto& c : cases) {
        const QL::PointF p = QL::PointD{c.in, c.in};
        EXPECT_EQ(p.x, c.out) << c.in;
        EXPECT_EQ(p.y, c.out) << c.in;
    }
}

TEST(GeometryConversion, IntegerToDoubleAndFloat)
{
    const int32_t values[] = {0, 1, -1, 2147483647, -2147483647 - 1, 8388609, -8388609};
    for (int32_t v : values) {
        const QL::RectD d = QL::RectL{v, v, v, v};
        EXPECT_EQ(d.x, static_cast<double>(v));  // exact: every 32-bit value is inside +-2^52
        EXPECT_EQ(d.height, static_cast<double>(v));
        const QL::PointF f = QL::PointL{v, v};
        const float expected = v > 8388608 ? 8388608.0f : (v < -8388608 ? -8388608.0f : static_cast<float>(v));
        EXPECT_EQ(f.x, expected) << v;
    }
}

TEST(GeometryConversion, RectFieldsConvertIndependently)
{
    // The right edge 0.4 + 0.4 = 0.8 would round to 1, but each field rounds to 0.
    const QL::RectL r = QL::RectD{0.4, 0.6, 0.4, 0.4};
    EXPECT_EQ(r, (QL::RectL{0, 1, 0, 0}));
}

struct RoundCase {
    double x, y;
    double rx, ry;
};

TEST(GeometryRound, HalvesAwayFromZero)
{
    const RoundCase cases[] = {
        {-1.5, 2.5, -2.0, 3.0},
        {-0.2, 0.2, 0.0, 0.0},
        {0.5, -0.5, 1.0, -1.0},
        {-0.0, 0.0, 0.0, 0.0},
        {1e300, -1e300, 9223372036854775807.0, -9223372036854775808.0},  // saturated, not undefined
    };
    for (const auto& c : cases) {
        QL::PointD p{c.x, c.y};
        p.Round();
        EXPECT_EQ(p.x, c.rx) << c.x;
        EXPECT_EQ(p.y, c.ry) << c.y;
    }
    QL::PointD nan{kNaN, 1.4};
    nan.Round();
    EXPECT_EQ(nan.x, -9223372036854775808.0);
    EXPECT_EQ(nan.y, 1.0);
}

struct FloorCase {
    QL::RectD in;
    QL::RectD out;
};

TEST(GeometryNormalizeAndFloor, TurnsOverAndFloorsBothEdges)
{
    const FloorCase cases[] = {
        {{10, 10, -4, -6}, {6, 4, 4, 6}},
        {{2.9999999999999996, 0, 1, 1}, {3, 0, 1, 1}},
        {{0.5, 0.5, 2.0, 2.0}, {0, 0, 2, 2}},
        {{0.2, 0, 0.6, 1}, {0, 0, 0, 1}},
        {{-0.5, -1.0, 1.0, 1.0}, {-1, -1, 1, 1}},
        {{-1.5, -2.25, 0.5, 0.25}, {-2, -3, 1, 1}},
        {{-2.9999999999999996, 0, 1, 1}, {-3, 0, 1, 1}},
        {{3, 3, 0, 0}, {3, 3, 0, 0}},
    };
    for (const auto& c : cases) {
        QL::RectD r = c.in;
        r.NormalizeAndFloor();
        EXPECT_EQ(r, c.out) << c.in.x << "," << c.in.y << "," << c.in.width << "," << c.in.height;
    }
}

TEST(GeometryNormalizeAndFloor, OutOfRangeValuesSaturate)
{
    QL::RectD r{kNaN, -1e300, 1e300, 1.0};
    r.NormalizeAndFloor();
    EXPECT_EQ(r.x, -9223372036854775808.0);
    EXPECT_EQ(r.y, -9223372036854775808.0);
}

template <class R>
struct IntersectCase {
    R a, b;
    R out;
    bool result;
};

TEST(GeometryIntersect, IntegerForm)
{
    const IntersectCase<QL::RectL> cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, true},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}, false},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {20, 20, -10, -10}, false},
        {{0, 0, 10, 10}, {9, 9, 5, 5}, {9, 9, 1, 1}, true},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, true},
        // Edges past the 32-bit range: computed wide, no overflow.
        {{2147483000, 0, 2147483647, 10}, {2147483600, 0, 2147483647, 10}, {2147483600, 0, 2147483047, 10}, true},
        {{-2147483647 - 1, 0, -5, 1}, {2147483647, 0, 1, 1}, {2147483647, 0, -2147483647 - 1, 1}, false},
    };
    for (const auto& c : cases) {
        QL::RectL out{-7, -7, -7, -7};
        EXPECT_EQ(QL::RectL::Intersect(out, c.a, c.b), c.result);
        EXPECT_EQ(out, c.out) << c.b.x << "," << c.b.y;
    }
    // The output may be one of the inputs.
    QL::RectL a{0, 0, 10, 10};
    EXPECT_TRUE(QL::RectL::Intersect(a, a, QL::RectL{5, 5, 10, 10}));
    EXPECT_EQ(a, (QL::RectL{5, 5, 5, 5}));
}

TEST(GeometryIntersect, DoubleFormNeedsSizesAboveTwoPowMinus52)
{
    const double eps = 2.220446049250313e-16;
    const IntersectCase<QL::RectD> cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, true},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}, false},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {20, 20, -10, -10}, false},
        {{0, 0, 0.5, 0.5}, {0.25, 0.25, 1, 1}, {0.25, 0.25, 0.25, 0.25}, true},
        {{0, 0, eps, 1}, {0, 0, 1, 1}, {0, 0, eps, 1}, false},
        {{0, 0, 2 * eps, 1}, {0, 0, 1, 1}, {0, 0, 2 * eps, 1}, true},
    };
    for (const auto& c : cases) {
        QL::RectD out;
        EXPECT_EQ(QL::RectD::Intersect(out, c.a, c.b), c.result);
        EXPECT_EQ(out, c.out);
    }
}

TEST(GeometryRect, EdgesAndEmptiness)
{
    const QL::RectL r{2, 3, 4, 5};
    EXPECT_EQ(r.GetRight(), 6);
    EXPECT_EQ(r.GetBottom(), 8);
    EXPECT_FALSE(r.IsEmpty());
    EXPECT_TRUE((QL::RectL{0, 0, 0, 5}.IsEmpty()));
    EXPECT_TRUE((QL::RectD{0, 0, 5, -1}.IsEmpty()));
    EXPECT_TRUE((QL::RectD{0, 0, kNaN, 1}.IsEmpty()));
}

} // namespace
