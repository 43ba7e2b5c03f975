#pragma once
// The framework's colour: four float channels from 0 (none) to 1 (full), red,
// green, blue and alpha (1 is opaque). Skins give colours as hexadecimal text;
// drawing code needs the packed 0xAARRGGBB form.
#include <cstdint>

namespace QL {

class Color
{
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // Transparent black: what text is applied to.
    constexpr Color() noexcept = default;
    constexpr Color(float red, float green, float blue, float alpha) noexcept : r(red), g(green), b(blue), a(alpha) {}

    static Color FromARGB(uint32_t argb) noexcept
    {
        Color color;
        color.SetARGB(argb);
        return color;
    }

    // All four channels from 0xAARRGGBB.
    void SetARGB(uint32_t argb) noexcept;

    // Hexadecimal text, "0x" or "0X" optional: two digits set alpha only, six
    // set red, green and blue, eight set all four (alpha first). Any other
    // length, and a null text, change nothing. Reading stops at the first
    // character that is not a hexadecimal digit.
    void SetFromHexString(const char* text) noexcept;

    // 0xAARRGGBB, each channel scaled to 0..255, rounded half away from zero
    // and clamped.
    uint32_t ToARGB() const noexcept;

    // Exact channel-by-channel equality.
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace QL
