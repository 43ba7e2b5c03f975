#include <ql/WindowPlacement.h>

#include <cstddef>

namespace QL {

namespace {
void Put(std::vector<uint8_t>& out, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}
int32_t Get(const std::vector<uint8_t>& data, std::size_t offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | data[offset + static_cast<std::size_t>(i)];
    return static_cast<int32_t>(v);
}
} // namespace

std::vector<uint8_t> WindowPlacement::Encode() const
{
    std::vector<uint8_t> out;
    out.reserve(kSize);
    Put(out, static_cast<int32_t>(kSize));
    Put(out, 0);  // flags
    Put(out, showCommand);
    for (int i = 0; i < 4; ++i)
        Put(out, -1);  // no minimised or maximised position of its own
    Put(out, normal.x);
    Put(out, normal.y);
    Put(out, normal.x + normal.width);
    Put(out, normal.y + normal.height);
    return out;
}

bool WindowPlacement::Decode(const std::vector<uint8_t>& data, WindowPlacement& out)
{
    if (data.size() != kSize || Get(data, 0) != static_cast<int32_t>(kSize))
        return false;
    const int32_t show = Get(data, 8);
    if (show != kShowNormal && show != kShowMaximized)
        return false;
    const int64_t left = Get(data, 28), top = Get(data, 32), right = Get(data, 36), bottom = Get(data, 40);
    const int64_t width = right - left, height = bottom - top;
    if (width < 1 || height < 1 || width > 32767 || height > 32767)
        return false;
    out.showCommand = show;
    out.normal = RectL{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
                       static_cast<int32_t>(height)};
    return true;
}

} // namespace QL
