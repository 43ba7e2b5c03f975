#pragma once
// Coloured rectangles filled in one call (FillColorRectList): the rectangles
// in the array itself, one packed 0xAARRGGBB colour per rectangle beside them,
// and a horizontal and a vertical factor applied to every rectangle. The
// changed flag and the address serve renderer caches as for polylines, so a
// list copied or moved into place starts changed as a polyline does.
#include <ql/ArrayBuffer.h>
#include <ql/Rect.h>

#include <cstdint>
#include <utility>

namespace QL {

template <Coordinate T>
class ColorRectListT : public ArrayBuffer<RectT<T>>
{
public:
    ColorRectListT() = default;
    ColorRectListT(const ColorRectListT& other)
        : ArrayBuffer<RectT<T>>(other), m_colors(other.m_colors), m_scaleX(other.m_scaleX), m_scaleY(other.m_scaleY)
    {
    }
    ColorRectListT(ColorRectListT&& other)
        : ArrayBuffer<RectT<T>>(std::move(other)), m_colors(std::move(other.m_colors)), m_scaleX(other.m_scaleX),
          m_scaleY(other.m_scaleY)
    {
    }
    ColorRectListT& operator=(const ColorRectListT& other)
    {
        ArrayBuffer<RectT<T>>::operator=(other);
        m_colors = other.m_colors;
        m_scaleX = other.m_scaleX;
        m_scaleY = other.m_scaleY;
        m_changed = true;
        return *this;
    }
    ColorRectListT& operator=(ColorRectListT&& other)
    {
        ArrayBuffer<RectT<T>>::operator=(std::move(other));
        m_colors = std::move(other.m_colors);
        m_scaleX = other.m_scaleX;
        m_scaleY = other.m_scaleY;
        m_changed = true;
        return *this;
    }

    // Appends a rectangle with its colour; the new count or a failure code.
    int32_t AddRect(const RectT<T>& rect, uint32_t argb)
    {
        const int32_t result = m_colors.AddItem(argb);
        if (result < 0)
            return result;
        const int32_t added = this->AddItem(rect);
        if (added < 0)
            m_colors.SetCount(m_colors.GetCount() - 1);
        return added;
    }
    void Clear()
    {
        this->RemoveAll();
        m_colors.RemoveAll();
    }

    // The colour of rectangle `index` (0 beyond the colours given).
    uint32_t GetColor(uint32_t index) const noexcept
    {
        return index < m_colors.GetCount() ? m_colors.GetData()[index] : 0u;
    }
    const ArrayBuffer<uint32_t>& GetColors() const noexcept { return m_colors; }

    T GetScaleX() const noexcept { return m_scaleX; }
    T GetScaleY() const noexcept { return m_scaleY; }
    void SetScale(T x, T y) noexcept
    {
        m_scaleX = x;
        m_scaleY = y;
    }

    bool IsChanged() const noexcept { return m_changed; }
    void SetChanged(bool changed) const noexcept { m_changed = changed; }

    uintptr_t GetHandle() const noexcept { return reinterpret_cast<uintptr_t>(this); }

private:
    ArrayBuffer<uint32_t> m_colors;
    T m_scaleX = 1;
    T m_scaleY = 1;
    mutable bool m_changed = true;
};

using ColorRectListF = ColorRectListT<float>;

} // namespace QL
