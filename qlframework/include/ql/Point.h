#pragma once
// Points in the framework's three coordinate forms: 32-bit integers for pixels,
// window and mouse positions, floats for the renderers and glyph metrics,
// doubles for layout. Every crossing between the forms rounds or saturates in
// one fixed way (see CoordinateCast), so that a value becomes the same pixel
// wherever it is converted.
#include <cstdint>
#include <type_traits>

namespace QL {

// The coordinate types a point or rectangle may hold. The integer form is the
// 32-bit Windows LONG; a 64-bit `long` is refused so that it cannot slip in.
template <class T>
concept Coordinate = std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, double>;

namespace Geometry {

// double -> integer: half away from zero; NaN and values below -2^31 give
// -2147483648, values above 2^31 - 1 give 2147483647.
int32_t DoubleToInt(double v) noexcept;
// float -> integer: the same, with the bounds compared in float.
int32_t FloatToInt(float v) noexcept;
// integer -> double: exact (clamped to +-2^52, which every 32-bit value lies within).
double IntToDouble(int32_t v) noexcept;
// double -> float: NaN and values below -2^23 give -8388608, values above 2^23
// give 8388608, others the nearest float.
float DoubleToFloat(double v) noexcept;
// A double truncated toward zero to 64 bits, saturating instead of overflowing
// (NaN gives the smallest value, as the double -> integer rule does).
int64_t TruncateToInt64(double v) noexcept;
// Nearest whole number, halves away from zero; -0.0 counts as negative.
double RoundHalfAwayFromZero(double v) noexcept;

} // namespace Geometry

// One coordinate converted by the rule of its target type.
template <Coordinate To, Coordinate From>
inline To CoordinateCast(From v) noexcept
{
    if constexpr (std::is_same_v<To, From>)
        return v;
    else if constexpr (std::is_same_v<To, int32_t>) {
        if constexpr (std::is_same_v<From, float>)
            return Geometry::FloatToInt(v);
        else
            return Geometry::DoubleToInt(v);
    } else if constexpr (std::is_same_v<To, double>) {
        if constexpr (std::is_same_v<From, int32_t>)
            return Geometry::IntToDouble(v);
        else
            return static_cast<double>(v);  // float widens exactly
    } else {  // To is float
        if constexpr (std::is_same_v<From, int32_t>)
            return Geometry::DoubleToFloat(Geometry::IntToDouble(v));
        else
            return Geometry::DoubleToFloat(v);
    }
}

template <Coordinate T>
struct PointT
{
    T x = 0;
    T y = 0;

    // Conversion to another form, each coordinate by the target's rule.
    template <Coordinate U>
        requires(!std::is_same_v<U, T>)
    operator PointT<U>() const noexcept
    {
        return PointT<U>{CoordinateCast<U>(x), CoordinateCast<U>(y)};
    }

    // In place: each coordinate to the nearest whole number, halves away from zero.
    void Round() noexcept
        requires std::is_same_v<T, double>
    {
        x = Geometry::RoundHalfAwayFromZero(x);
        y = Geometry::RoundHalfAwayFromZero(y);
    }

    friend constexpr bool operator==(const PointT&, const PointT&) = default;
};

using PointL = PointT<int32_t>;
using PointF = PointT<float>;
using PointD = PointT<double>;

} // namespace QL
