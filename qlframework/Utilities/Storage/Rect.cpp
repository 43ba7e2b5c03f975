#include <ql/Rect.h>

#include <algorithm>

namespace QL::Geometry {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52

// Floor of v, except that a value less than one part in 2^52 below a whole
// number snaps to that number (so 2.9999999999999996 is 3).
int64_t Snap(double v) noexcept
{
    if (v >= 0)
        return TruncateToInt64(v + v * kEpsilon);
    return TruncateToInt64(v - (v * kEpsilon + 1));
}

int32_t Saturate(int64_t v) noexcept
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

void NormalizeAndFloor(double& x, double& y, double& width, double& height) noexcept
{
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    const int64_t left = Snap(x);
    const int64_t top = Snap(y);
    const int64_t right = Snap(x + width);
    const int64_t bottom = Snap(y + height);
    x = static_cast<double>(left);
    y = static_cast<double>(top);
    // The edges were saturated, so these differences cannot overflow in
    // practice; compute them in double to be safe at the extremes.
    width = static_cast<double>(right) - static_cast<double>(left);
    height = static_cast<double>(bottom) - static_cast<double>(top);
}

bool Intersect(int32_t out[4], const int32_t a[4], const int32_t b[4]) noexcept
{
    const int64_t left = std::max<int64_t>(a[0], b[0]);
    const int64_t top = std::max<int64_t>(a[1], b[1]);
    const int64_t right = std::min<int64_t>(int64_t{a[0]} + a[2], int64_t{b[0]} + b[2]);
    const int64_t bottom = std::min<int64_t>(int64_t{a[1]} + a[3], int64_t{b[1]} + b[3]);
    const int64_t width = right - left;
    const int64_t height = bottom - top;
    out[0] = Saturate(left);
    out[1] = Saturate(top);
    out[2] = Saturate(width);
    out[3] = Saturate(height);
    return width >= 1 && height >= 1;
}

bool Intersect(double out[4], const double a[4], const double b[4]) noexcept
{
    const double left = std::max(a[0], b[0]);
    const double top = std::max(a[1], b[1]);
    const double right = std::min(a[0] + a[2], b[0] + b[2]);
    const double bottom = std::min(a[1] + a[3], b[1] + b[3]);
    out[0] = left;
    out[1] = top;
    out[2] = right - left;
    out[3] = bottom - top;
    return out[2] > kEpsilon && out[3] > kEpsilon;
}

} // namespace QL::Geometry
