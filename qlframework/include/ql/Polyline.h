#pragma once
// A list of points with a line width, drawn by the renderers' line and polygon
// operations. The owner sets the changed flag when it edits the points; a
// renderer that caches what it built for the list clears it once it has seen
// the change. The list's address identifies it in such caches, so a list that
// is copied or moved into place always starts changed: its address may be that
// of a freed list whose built shape is still cached.
#include <ql/ArrayBuffer.h>
#include <ql/Point.h>

#include <cstdint>
#include <utility>

namespace QL {

template <Coordinate T>
class PolylineT : public ArrayBuffer<PointT<T>>
{
public:
    PolylineT() = default;
    PolylineT(const PolylineT& other) : ArrayBuffer<PointT<T>>(other), m_lineWidth(other.m_lineWidth) {}
    PolylineT(PolylineT&& other) : ArrayBuffer<PointT<T>>(std::move(other)), m_lineWidth(other.m_lineWidth) {}
    PolylineT& operator=(const PolylineT& other)
    {
        ArrayBuffer<PointT<T>>::operator=(other);
        m_lineWidth = other.m_lineWidth;
        m_changed = true;
        return *this;
    }
    PolylineT& operator=(PolylineT&& other)
    {
        ArrayBuffer<PointT<T>>::operator=(std::move(other));
        m_lineWidth = other.m_lineWidth;
        m_changed = true;
        return *this;
    }

    T GetLineWidth() const noexcept { return m_lineWidth; }
    void SetLineWidth(T width) noexcept { m_lineWidth = width; }

    bool IsChanged() const noexcept { return m_changed; }
    void SetChanged(bool changed) const noexcept { m_changed = changed; }

    uintptr_t GetHandle() const noexcept { return reinterpret_cast<uintptr_t>(this); }

private:
    T m_lineWidth = 1;
    // Cleared by renderers, which see the list read-only.
    mutable bool m_changed = true;
};

using PolylineF = PolylineT<float>;

} // namespace QL
