#pragma once
// A renderer that draws nothing and records every drawing operation with the
// state in force when it was made: the rectangle and the clip in surface
// (root-window) coordinates, the origin and the opacity. Clip, translation
// and state pushes are the framework's own (LRenderer), so a test sees
// exactly what a real renderer would be asked to draw. Text is measured with
// the fixed metrics.
#include "FixedMetrics.h"

#include <ql/Renderer.h>

#include <string>
#include <vector>

namespace qlharness {

struct DrawOp
{
    enum Kind { FillRect, DrawRect, DrawText, DrawLine, DrawBitmap, Other };
    Kind kind = Other;
    QL::RectD rect;     // surface coordinates (a line: from, to as x, y, width = to.x, height = to.y)
    QL::RectD clip;     // surface coordinates
    QL::PointD origin;  // the translation in force
    float opacity = 1.0f;
    uint32_t argb = 0;
    std::string text;   // UTF-8, for DrawText
    int32_t resizeType = -1;
};

class RecordingRenderer : public QL::LRenderer
{
public:
    static QL::RCPtr<RecordingRenderer> Create();

    // Starts a frame on a surface of that size; EndFrame finishes it.
    void BeginFrame(int32_t width, int32_t height);
    void EndFrame();
    const QL::RCPtr<QL::LRenderContextInfo>& GetContext() const noexcept { return m_context; }

    const std::vector<DrawOp>& GetOps() const noexcept { return m_ops; }
    void ClearOps() { m_ops.clear(); }

    QLRESULT GetFontMetrics(const QL::ConstRCPtr<QL::LFont>& font, int32_t* height, int32_t* ascent,
                            int32_t* descent) const override;
    QL::RectF MeasureText(const QL::WString& text, const QL::ConstRCPtr<QL::LFont>& font) const override;
    int32_t GetRendererType() const override { return Kind_Empty; }
    QLRESULT InitRenderContextInfo(const QL::RectL& viewport, QL::WindowHandle window, int32_t offscreen,
                                   QL::RCPtr<QL::LRenderContextInfo>& context) override;
    void DrawText(const QL::WString& text, const QL::ConstRCPtr<QL::LFont>& font, const QL::PointL& position,
                  const QL::Color& color) override;
    void DrawRect(const QL::RectL& rect, const QL::Color& color, float width) override;
    void FillRect(const QL::RectL& rect, const QL::Color& color, bool blend) override;
    void FillColorRectList(const QL::ColorRectListT<float>& list, const QL::PointD& offset, bool cache) override;
    void DrawLine(const QL::PointF& from, const QL::PointF& to, const QL::Color& color, float width) override;
    void DrawLineSegments(const QL::PolylineT<float>& polyline, const QL::Color& color, const QL::PointF& offset,
                          const QL::PointF& scale, bool cache) override;
    void DrawPolyline(const QL::PolylineT<float>& polyline, const QL::Color& color, const QL::PointF& offset,
                      const QL::PointF& scale, bool cache) override;
    void DrawPolygon(const QL::PolylineT<float>& polyline, const QL::Color& color, const QL::PointF& offset,
                     const QL::PointF& scale, bool cache) override;
    void FillPolygon(const QL::PolylineT<float>& polyline, const QL::Color& color, const QL::PointF& offset,
                     const QL::PointF& scale, bool cache) override;
    void DrawBitmap(const QL::ConstRCPtr<QL::LBitmap>& bitmap, const QL::RectL& rect, int32_t resizeType) override;
    QLRESULT DrawRenderContextRect(const QL::ConstRCPtr<QL::LRenderContextInfo>& source, const QL::PointL& position,
                                   const QL::RectL& sourceRect) override;
    QLRESULT DrawRenderContext(const QL::ConstRCPtr<QL::LRenderContextInfo>& source,
                               const QL::PointL& offset) override;

private:
    RecordingRenderer() = default;
    // A record of the current state; nothing outside a frame.
    void Record(DrawOp::Kind kind, const QL::RectD& rect, uint32_t argb, std::string text = {},
                int32_t resizeType = -1);

    QL::RCPtr<QL::LRenderContextInfo> m_context;
    std::vector<DrawOp> m_ops;
};

} // namespace qlharness
