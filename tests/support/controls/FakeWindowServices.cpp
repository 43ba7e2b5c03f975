#include "FakeWindowServices.h"

namespace qlharness {

QL::RectRegion FakeWindowServices::GetInvalidatedRegion() const
{
    QL::RectRegion region;
    for (const QL::RectL& r : m_invalidated) {
        QL::RectRegion one;
        one.AddRect(r.x, r.y, r.x + r.width, r.y + r.height);
        region.SubtractRegion(one);
        region.Append(one);
    }
    return region;
}

QLRESULT FakeWindowServices::SetTitle(const QL::WString& text)
{
    m_titles.emplace_back(QL::ToUTF8String(text));
    return S_OK;
}

QLRESULT FakeWindowServices::InvalidateAll()
{
    m_invalidated.push_back(QL::RectL{0, 0, m_width, m_height});
    return S_OK;
}

QLRESULT FakeWindowServices::InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_invalidated.push_back(QL::RectL{x, y, width, height});
    return S_OK;
}

QLRESULT FakeWindowServices::GetClientRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    x = 0;
    y = 0;
    width = m_width;
    height = m_height;
    return S_OK;
}

QL::PointL FakeWindowServices::ScreenToClient(const QL::PointL& point)
{
    return QL::PointL{point.x - m_screen.x, point.y - m_screen.y};
}

QL::PointL FakeWindowServices::ClientToScreen(const QL::PointL& point)
{
    return QL::PointL{point.x + m_screen.x, point.y + m_screen.y};
}

QLRESULT FakeWindowServices::SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_clientRects.push_back(QL::RectL{x, y, width, height});
    m_screen = QL::PointL{x, y};
    m_width = width;
    m_height = height;
    return S_OK;
}

bool FakeWindowServices::Show(int32_t showCommand)
{
    const bool was = m_visible;
    m_visible = showCommand != 0;
    return was;
}

QLRESULT FakeWindowServices::Close(int32_t result)
{
    m_closes.push_back(result);
    return S_OK;
}

void* FakeWindowServices::SetCursor(void* cursor)
{
    void* previous = m_cursor;
    m_cursor = cursor;
    m_cursorLog.push_back(cursor);
    return previous;
}

} // namespace qlharness
