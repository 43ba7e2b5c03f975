#include <ql/D3D9Renderer.h>

namespace QL {

QLRESULT LD3D9Renderer::GetFontMetrics(const ConstRCPtr<LFont>&, int32_t*, int32_t*, int32_t*) const
{
    return S_OK;
}

RectF LD3D9Renderer::MeasureText(const WString&, const ConstRCPtr<LFont>&) const
{
    return RectF{};
}

QLRESULT LD3D9Renderer::InitRenderContextInfo(const RectL& viewport, WindowHandle window, int32_t offscreen,
                                              RCPtr<LRenderContextInfo>& context)
{
    context = RCPtr<LRenderContextInfo>(new LD3D9RenderContextInfo(window, offscreen, viewport));
    return context ? S_OK : E_FAIL;
}

QLRESULT LD3D9Renderer::RenderStart(const ConstRCPtr<LRenderContextInfo>&)
{
    return S_OK;
}

QLRESULT LD3D9Renderer::RenderFinish(const ConstRCPtr<LRenderContextInfo>&)
{
    return S_OK;
}

void LD3D9Renderer::DrawText(const WString&, const ConstRCPtr<LFont>&, const PointL&, const Color&) {}
void LD3D9Renderer::DrawRect(const RectL&, const Color&, float) {}
void LD3D9Renderer::FillRect(const RectL&, const Color&, bool) {}
void LD3D9Renderer::DrawFilledRect(const RectL&, const Color&, const Color&, float) {}
void LD3D9Renderer::FillColorRectList(const ColorRectListT<float>&, const PointD&, bool) {}
void LD3D9Renderer::DrawLine(const PointF&, const PointF&, const Color&, float) {}
void LD3D9Renderer::DrawLineSegments(const PolylineT<float>&, const Color&, const PointF&, const PointF&, bool) {}
void LD3D9Renderer::DrawPolyline(const PolylineT<float>&, const Color&, const PointF&, const PointF&, bool) {}
void LD3D9Renderer::DrawPolygon(const PolylineT<float>&, const Color&, const PointF&, const PointF&, bool) {}
void LD3D9Renderer::FillPolygon(const PolylineT<float>&, const Color&, const PointF&, const PointF&, bool) {}
void LD3D9Renderer::DrawBitmap(const ConstRCPtr<LBitmap>&, const RectL&, int32_t) {}

QLRESULT LD3D9Renderer::DrawRenderContextRect(const ConstRCPtr<LRenderContextInfo>&, const PointL&, const RectL&)
{
    return E_NOTIMPL;
}

QLRESULT LD3D9Renderer::DrawRenderContext(const ConstRCPtr<LRenderContextInfo>&, const PointL&)
{
    return E_NOTIMPL;
}

} // namespace QL
