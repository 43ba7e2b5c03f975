// Polyline shapes of the GDI+ renderer, kept as paths per polyline object.
#include <ql/GDIRenderer.h>

#include <ql/Polyline.h>

#include <platform/canvas/Surface.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

constexpr double kOffsetLimit = 4503599627370496.0;  // 2^52
constexpr float kScaleTolerance = 1.1920929e-6f;

double ClampOffset(float v)
{
    const double d = static_cast<double>(v);
    if (std::isnan(d))
        return 0.0;
    return std::clamp(d, -kOffsetLimit, kOffsetLimit);
}

} // namespace

CacheHandle LGDIRenderer::PathKeyOf(const PolylineT<float>& polyline)
{
    return polyline.GetHandle();
}

void LGDIRenderer::DrawLineSegments(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                                    const PointF& scale, bool cache)
{
    DrawPath(PathKind::Segments, polyline, color, offset, scale, cache);
}

void LGDIRenderer::DrawPolyline(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                                const PointF& scale, bool cache)
{
    DrawPath(PathKind::Polyline, polyline, color, offset, scale, cache);
}

void LGDIRenderer::DrawPolygon(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                               const PointF& scale, bool cache)
{
    DrawPath(PathKind::Polygon, polyline, color, offset, scale, cache);
}

void LGDIRenderer::FillPolygon(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                               const PointF& scale, bool cache)
{
    DrawPath(PathKind::Fill, polyline, color, offset, scale, cache);
}

void LGDIRenderer::DrawPath(PathKind kind, const PolylineT<float>& polyline, const Color& color,
                            const PointF& offset, const PointF& scale, bool cache)
{
    if (Front() == nullptr)
        return;
    const CacheHandle key = PathKeyOf(polyline);
    RCPtr<LGraphicsPath>& entry = m_pathCache.GetCachedObject(key);
    if (polyline.IsChanged()) {
        polyline.SetChanged(false);
        entry = nullptr;
    }
    if (!entry) {
        entry = RCPtr<LGraphicsPath>(new LGraphicsPath());
        platform::canvas::Path& path = entry->path;
        const float* xy = reinterpret_cast<const float*>(polyline.GetData());
        const uint32_t count = polyline.GetCount();
        switch (kind) {
        case PathKind::Segments:
            for (uint32_t i = 0; i + 1 < count; i += 2) {
                path.StartFigure();
                path.AddLine(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3]);
            }
            break;
        case PathKind::Polyline:
            path.AddLines(xy, count);
            break;
        case PathKind::Polygon:
        case PathKind::Fill:
            path.AddPolygon(xy, count);
            break;
        }
    }
    // Keep the path alive through the drawing, whatever happens to the entry.
    const RCPtr<LGraphicsPath> path = entry;
    const PointD shift{ClampOffset(offset.x), ClampOffset(offset.y)};
    Translate(shift);
    platform::canvas::Surface* front = Front();
    const bool scaled = !(std::fabs(scale.x - 1.0f) < kScaleTolerance) || !(std::fabs(scale.y - 1.0f) < kScaleTolerance);
    const float sx = scaled ? scale.x : 1.0f, sy = scaled ? scale.y : 1.0f;
    if (kind == PathKind::Fill)
        front->FillPath(path->path, color.ToARGB(), sx, sy);
    else
        front->StrokePath(path->path, color.ToARGB(), polyline.GetLineWidth(), sx, sy);
    Translate({-shift.x, -shift.y});
    if (!cache)
        m_pathCache.ReleaseCachedObject(key);
}

} // namespace QL
