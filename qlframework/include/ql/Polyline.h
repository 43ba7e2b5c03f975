#pragma once
// A list of points with a line width, drawn by the renderers' line and polygon
// operations. The owner sets the changed flag when it edits the points; a
// renderer that caches what it built for the list clears it once it has seen
// the change. The list's address identifies it in such caches.
#include <ql/ArrayBuffer.h>
#include <ql/Point.h>

#include <cstdint>

namespace QL {

template <Coordinate T>
class PolylineT : public ArrayBuffer<PointT<T>>
{
public:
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
