#include <ql/Color.h>

#include <cmath>
#include <cstring>

namespace QL {

namespace {

// The single-precision factor packed channels are scaled by (not exactly 1/255).
constexpr float kByteToChannel = 0.003921569f;

float ByteToChannel(uint32_t value, int shift) noexcept
{
    return static_cast<float>((value >> shift) & 0xFF) * kByteToChannel;
}

uint32_t ChannelToByte(float channel) noexcept
{
    const float scaled = channel * 255.0f;
    if (std::isnan(scaled))
        return 0;  // converting NaN to an integer would be undefined
    const double rounded = scaled < 0 ? double{scaled} - 0.5 : double{scaled} + 0.5;
    if (rounded <= 0.0)
        return 0;
    if (rounded >= 255.0)
        return 255;
    return static_cast<uint32_t>(rounded);
}

int HexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void Color::SetARGB(uint32_t argb) noexcept
{
    a = ByteToChannel(argb, 24);
    r = ByteToChannel(argb, 16);
    g = ByteToChannel(argb, 8);
    b = ByteToChannel(argb, 0);
}

void Color::SetFromHexString(const char* text) noexcept
{
    if (!text)
        return;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    const size_t count = std::strlen(text);

    // At most eight digits, stopping at the first character that is not one.
    uint32_t value = 0;
    for (size_t i = 0; i < 8 && i < count; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            break;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }

    switch (count) {
    case 2:
        a = static_cast<float>(value & 0xFF) / 255.0f;
        break;
    case 6:
        r = ByteToChannel(value, 16);
        g = ByteToChannel(value, 8);
        b = ByteToChannel(value, 0);
        break;
    case 8:
        SetARGB(value);
        break;
    default:
        break;
    }
}

uint32_t Color::ToARGB() const noexcept
{
    return (ChannelToByte(a) << 24) | (ChannelToByte(r) << 16) | (ChannelToByte(g) << 8) | ChannelToByte(b);
}

} // namespace QL
