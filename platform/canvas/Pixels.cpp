#include <platform/canvas/Pixels.h>

namespace platform::canvas {

namespace {

// round(c * a / 255) without a division.
inline uint32_t MulDiv255(uint32_t c, uint32_t a)
{
    const uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

} // namespace

uint32_t Premultiply(Argb straight)
{
    const uint32_t a = straight >> 24;
    if (a == 255)
        return straight;
    if (a == 0)
        return 0;
    const uint32_t r = MulDiv255((straight >> 16) & 0xFF, a);
    const uint32_t g = MulDiv255((straight >> 8) & 0xFF, a);
    const uint32_t b = MulDiv255(straight & 0xFF, a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

Argb Unpremultiply(uint32_t premultiplied)
{
    const uint32_t a = premultiplied >> 24;
    if (a == 255)
        return premultiplied;
    if (a == 0)
        return 0;
    auto channel = [a](uint32_t p) {
        const uint32_t c = (p * 255 + a / 2) / a;
        return c > 255 ? 255u : c;
    };
    return (a << 24) | (channel((premultiplied >> 16) & 0xFF) << 16) | (channel((premultiplied >> 8) & 0xFF) << 8) |
           channel(premultiplied & 0xFF);
}

} // namespace platform::canvas
