#pragma once
// A main window's saved placement: the 44-byte record kept in the program's
// profile as "WP" (length, flags, show command, minimised and maximised
// positions, the normal rectangle as left, top, right, bottom; little-endian
// 32-bit fields). The normal rectangle is the client area on the screen.
#include <ql/Rect.h>

#include <cstdint>
#include <vector>

namespace QL {

struct WindowPlacement
{
    static constexpr uint32_t kSize = 44;
    static constexpr int32_t kShowNormal = 1;
    static constexpr int32_t kShowMaximized = 3;

    int32_t showCommand = kShowNormal;
    RectL normal;

    std::vector<uint8_t> Encode() const;
    // Only a record of exactly 44 bytes whose length field says 44, with a
    // normal or maximised show command and a size of 1 to 32767 on both axes,
    // is taken; anything else leaves `out` unchanged.
    static bool Decode(const std::vector<uint8_t>& data, WindowPlacement& out);
};

} // namespace QL
