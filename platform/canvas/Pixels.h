#pragma once
// Pixel formats shared by the canvas and its users.
//
// Colours handed to the canvas are straight (not premultiplied) 0xAARRGGBB.
// Pictures arrive as blocks of straight 0xAARRGGBB pixels owned by the caller;
// surfaces store premultiplied pixels, as cairo does.
#include <cstdint>

namespace platform::canvas {

using Argb = uint32_t;

// A caller-owned block of straight-alpha 0xAARRGGBB pixels, read in place.
struct PixelBlock
{
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one row to the next

    bool IsEmpty() const { return pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4; }
};

// A rectangle in source pixels; fractions allowed.
struct SourceRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Straight to premultiplied and back, rounding to nearest.
uint32_t Premultiply(Argb straight);
Argb Unpremultiply(uint32_t premultiplied);

} // namespace platform::canvas
