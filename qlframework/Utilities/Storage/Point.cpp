#include <ql/Point.h>

#include <cmath>

namespace QL::Geometry {

namespace {

constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;
constexpr double kTwoPow52 = 4503599627370496.0;
constexpr double kTwoPow23 = 8388608.0;
constexpr double kTwoPow63 = 9223372036854775808.0;

// Half away from zero by adding or subtracting 0.5 and truncating; the caller
// has made sure the result fits.
int32_t RoundInRange(double v) noexcept
{
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

} // namespace

int32_t DoubleToInt(double v) noexcept
{
    if (!(v >= kInt32Min))  // also NaN
        return INT32_MIN;
    if (v > kInt32Max)
        return INT32_MAX;
    return RoundInRange(v);
}

int32_t FloatToInt(float v) noexcept
{
    if (!(v >= -2147483648.0f))  // also NaN
        return INT32_MIN;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    return RoundInRange(static_cast<double>(v));
}

double IntToDouble(int32_t v) noexcept
{
    const double d = static_cast<double>(v);
    return d < -kTwoPow52 ? -kTwoPow52 : (d > kTwoPow52 ? kTwoPow52 : d);
}

float DoubleToFloat(double v) noexcept
{
    if (!(v >= -kTwoPow23))  // also NaN
        return static_cast<float>(-kTwoPow23);
    if (v > kTwoPow23)
        return static_cast<float>(kTwoPow23);
    return static_cast<float>(v);
}

int64_t TruncateToInt64(double v) noexcept
{
    // A plain cast is undefined outside the 64-bit range and for NaN.
    if (!(v >= -kTwoPow63))
        return INT64_MIN;
    if (v >= kTwoPow63)
        return INT64_MAX;
    return static_cast<int64_t>(v);
}

double RoundHalfAwayFromZero(double v) noexcept
{
    return static_cast<double>(TruncateToInt64(std::signbit(v) ? v - 0.5 : v + 0.5));
}

} // namespace QL::Geometry
