#pragma once
// The empty renderer (kind 2): it makes contexts but never starts one, draws
// nothing and measures nothing. The state operations are the base's, which
// do nothing without a current context.
#include <ql/Renderer.h>

namespace QL {

class LD3D9RenderContextInfo : public LRenderContextInfo
{
public:
    using LRenderContextInfo::LRenderContextInfo;
    SizeL GetMaxViewportSize() const override { return {0, 0}; }
};

class LD3D9Renderer : public LRenderer
{
public:
    static RCPtr<LD3D9Renderer> Create() { return RCPtr<LD3D9Renderer>(new LD3D9Renderer()); }

    // Leaves the outputs unchanged.
    QLRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t* height, int32_t* ascent,
                            int32_t* descent) const override;
    RectF MeasureText(const WString& text, const ConstRCPtr<LFont>& font) const override;
    int32_t GetRendererType() const override { return Kind_Empty; }
    QLRESULT InitRenderContextInfo(const RectL& viewport, WindowHandle window, int32_t offscreen,
                                   RCPtr<LRenderContextInfo>& context) override;
    // Neither pushes nor pops a context.
    QLRESULT RenderStart(const ConstRCPtr<LRenderContextInfo>& context) override;
    QLRESULT RenderFinish(const ConstRCPtr<LRenderContextInfo>& context) override;
    void DrawText(const WString& text, const ConstRCPtr<LFont>& font, const PointL& position,
                  const Color& color) override;
    void DrawRect(const RectL& rect, const Color& color, float width) override;
    void FillRect(const RectL& rect, const Color& color, bool blend) override;
    void DrawFilledRect(const RectL& rect, const Color& fill, const Color& border, float width) override;
    void FillColorRectList(const ColorRectListT<float>& list, const PointD& offset, bool cache) override;
    void DrawLine(const PointF& from, const PointF& to, const Color& color, float width) override;
    void DrawLineSegments(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                          const PointF& scale, bool cache) override;
    void DrawPolyline(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                      const PointF& scale, bool cache) override;
    void DrawPolygon(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                     const PointF& scale, bool cache) override;
    void FillPolygon(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                     const PointF& scale, bool cache) override;
    void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectL& rect, int32_t resizeType) override;
    // E_NOTIMPL.
    QLRESULT DrawRenderContextRect(const ConstRCPtr<LRenderContextInfo>& source, const PointL& position,
                                   const RectL& sourceRect) override;
    QLRESULT DrawRenderContext(const ConstRCPtr<LRenderContextInfo>& source, const PointL& offset) override;

private:
    LD3D9Renderer() = default;
};

} // namespace QL
