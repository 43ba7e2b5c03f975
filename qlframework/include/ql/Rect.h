#pragma once
// Rectangles (x, y, width, height) in the three coordinate forms of <ql/Point.h>.
// The right edge is x + width, the bottom edge y + height; a rectangle is empty
// when its width or height is not positive.
#include <ql/Point.h>

namespace QL {

namespace Geometry {

// In place: turns a negative width or height over, then floors all four edges
// with a tolerance of one part in 2^52 and recomputes width and height.
void NormalizeAndFloor(double& x, double& y, double& width, double& height) noexcept;

// Overlap of two rectangles, written to out in every case; true when out has
// width and height of at least 1. Computed in 64 bits, so edges beyond the
// 32-bit range saturate instead of overflowing.
bool Intersect(int32_t out[4], const int32_t a[4], const int32_t b[4]) noexcept;
// The same over floating values; true when both sizes exceed 2^-52.
bool Intersect(double out[4], const double a[4], const double b[4]) noexcept;

} // namespace Geometry

template <Coordinate T>
struct RectT
{
    T x = 0;
    T y = 0;
    T width = 0;
    T height = 0;

    T GetRight() const noexcept { return x + width; }
    T GetBottom() const noexcept { return y + height; }
    bool IsEmpty() const noexcept { return !(width > 0) || !(height > 0); }
    PointT<T> GetPosition() const noexcept { return {x, y}; }
    PointT<T> GetSize() const noexcept { return {width, height}; }

    // Conversion to another form: every field by the target's rule on its own,
    // so the converted right edge is not always the converted source right edge.
    template <Coordinate U>
        requires(!std::is_same_v<U, T>)
    operator RectT<U>() const noexcept
    {
        return RectT<U>{CoordinateCast<U>(x), CoordinateCast<U>(y), CoordinateCast<U>(width),
                        CoordinateCast<U>(height)};
    }

    // In place: makes width and height non-negative, then snaps the edges to
    // whole numbers (both the near and the far edge are floored).
    void NormalizeAndFloor() noexcept
        requires std::is_same_v<T, double>
    {
        Geometry::NormalizeAndFloor(x, y, width, height);
    }

    // out = the overlap of a and b, written even when there is none (a width
    // or height of zero or less). True when the overlap is not empty.
    static bool Intersect(RectT& out, const RectT& a, const RectT& b) noexcept
    {
        if constexpr (std::is_same_v<T, int32_t>) {
            int32_t o[4];
            const int32_t fa[4] = {a.x, a.y, a.width, a.height};
            const int32_t fb[4] = {b.x, b.y, b.width, b.height};
            const bool result = Geometry::Intersect(o, fa, fb);
            out = RectT{o[0], o[1], o[2], o[3]};
            return result;
        } else {
            double o[4];
            const double fa[4] = {a.x, a.y, a.width, a.height};
            const double fb[4] = {b.x, b.y, b.width, b.height};
            const bool result = Geometry::Intersect(o, fa, fb);
            out = RectT{static_cast<T>(o[0]), static_cast<T>(o[1]), static_cast<T>(o[2]), static_cast<T>(o[3])};
            return result;
        }
    }

    friend bool operator==(const RectT&, const RectT&) = default;
};

using RectL = RectT<int32_t>;
using RectF = RectT<float>;
using RectD = RectT<double>;

} // namespace QL
