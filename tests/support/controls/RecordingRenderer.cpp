#include "RecordingRenderer.h"

#include <ql/RenderContextInfo.h>

namespace qlharness {

namespace {

class RecordingContext : public QL::LRenderContextInfo
{
public:
    using QL::LRenderContextInfo::LRenderContextInfo;
    QL::SizeL GetMaxViewportSize() const override { return {1 << 15, 1 << 15}; }
};

QL::RectD ToD(const QL::RectL& r)
{
    return QL::RectD{static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                     static_cast<double>(r.height)};
}

} // namespace

QL::RCPtr<RecordingRenderer> RecordingRenderer::Create()
{
    return QL::RCPtr<RecordingRenderer>(new RecordingRenderer());
}

void RecordingRenderer::BeginFrame(int32_t width, int32_t height)
{
    InitRenderContextInfo(QL::RectL{0, 0, width, height}, nullptr, 0, m_context);
    RenderStart(m_context);
}

void RecordingRenderer::EndFrame()
{
    if (m_context)
        RenderFinish(m_context);
}

QLRESULT RecordingRenderer::GetFontMetrics(const QL::ConstRCPtr<QL::LFont>& font, int32_t* height, int32_t* ascent,
                                           int32_t* descent) const
{
    return FixedMetrics::GetFontMetrics(font, height, ascent, descent);
}

QL::RectF RecordingRenderer::MeasureText(const QL::WString& text, const QL::ConstRCPtr<QL::LFont>& font) const
{
    return FixedMetrics::MeasureText(text, font);
}

QLRESULT RecordingRenderer::InitRenderContextInfo(const QL::RectL& viewport, QL::WindowHandle window,
                                                  int32_t offscreen, QL::RCPtr<QL::LRenderContextInfo>& context)
{
    context = QL::RCPtr<QL::LRenderContextInfo>(new RecordingContext(window, offscreen, viewport));
    return S_OK;
}

void RecordingRenderer::Record(DrawOp::Kind kind, const QL::RectD& rect, uint32_t argb, std::string text,
                               int32_t resizeType)
{
    const QL::LRenderContextInfo* context = GetCurrentContext();
    if (!context)
        return;
    const QL::RenderState& s = context->state;
    DrawOp op;
    op.kind = kind;
    op.rect = QL::RectD{rect.x + s.origin.x, rect.y + s.origin.y, rect.width, rect.height};
    op.clip = QL::RectD{s.clip.x + s.origin.x, s.clip.y + s.origin.y, s.clip.width, s.clip.height};
    op.origin = s.origin;
    op.opacity = s.opacity;
    op.argb = argb;
    op.text = std::move(text);
    op.resizeType = resizeType;
    m_ops.push_back(std::move(op));
}

void RecordingRenderer::DrawText(const QL::WString& text, const QL::ConstRCPtr<QL::LFont>& font,
                                 const QL::PointL& position, const QL::Color& color)
{
    const QL::RectF box = FixedMetrics::MeasureText(text, font);
    Record(DrawOp::DrawText,
           QL::RectD{static_cast<double>(position.x), static_cast<double>(position.y), box.width, box.height},
           color.ToARGB(), std::string(text.ToUTF8().c_str()));
}

void RecordingRenderer::DrawRect(const QL::RectL& rect, const QL::Color& color, float)
{
    Record(DrawOp::DrawRect, ToD(rect), color.ToARGB());
}

void RecordingRenderer::FillRect(const QL::RectL& rect, const QL::Color& color, bool)
{
    Record(DrawOp::FillRect, ToD(rect), color.ToARGB());
}

void RecordingRenderer::FillColorRectList(const QL::ColorRectListT<float>&, const QL::PointD&, bool)
{
    Record(DrawOp::Other, QL::RectD{}, 0);
}

void RecordingRenderer::DrawLine(const QL::PointF& from, const QL::PointF& to, const QL::Color& color, float)
{
    // The end point is recorded in width/height, moved like the start.
    const QL::LRenderContextInfo* context = GetCurrentContext();
    const double ox = context ? context->state.origin.x : 0.0;
    const double oy = context ? context->state.origin.y : 0.0;
    Record(DrawOp::DrawLine, QL::RectD{from.x, from.y, to.x + ox, to.y + oy}, color.ToARGB());
}

void RecordingRenderer::DrawLineSegments(const QL::PolylineT<float>&, const QL::Color& color, const QL::PointF&,
                                         const QL::PointF&, bool)
{
    Record(DrawOp::Other, QL::RectD{}, color.ToARGB());
}

void RecordingRenderer::DrawPolyline(const QL::PolylineT<float>&, const QL::Color& color, const QL::PointF&,
                                     const QL::PointF&, bool)
{
    Record(DrawOp::Other, QL::RectD{}, color.ToARGB());
}

void RecordingRenderer::DrawPolygon(const QL::PolylineT<float>&, const QL::Color& color, const QL::PointF&,
                                    const QL::PointF&, bool)
{
    Record(DrawOp::Other, QL::RectD{}, color.ToARGB());
}

void RecordingRenderer::FillPolygon(const QL::PolylineT<float>&, const QL::Color& color, const QL::PointF&,
                                    const QL::PointF&, bool)
{
    Record(DrawOp::Other, QL::RectD{}, color.ToARGB());
}

void RecordingRenderer::DrawBitmap(const QL::ConstRCPtr<QL::LBitmap>&, const QL::RectL& rect, int32_t resizeType)
{
    Record(DrawOp::DrawBitmap, ToD(rect), 0, {}, resizeType);
}

QLRESULT RecordingRenderer::DrawRenderContextRect(const QL::ConstRCPtr<QL::LRenderContextInfo>&,
                                                  const QL::PointL&, const QL::RectL&)
{
    return E_NOTIMPL;
}

QLRESULT RecordingRenderer::DrawRenderContext(const QL::ConstRCPtr<QL::LRenderContextInfo>&, const QL::PointL&)
{
    return E_NOTIMPL;
}

} // namespace qlharness
