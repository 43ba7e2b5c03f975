#pragma once
// Renderers for the renderer tests: one that records the virtual calls the
// base makes (and what a drawing call was asked for), one that measures with
// fixed, known glyph widths, and a scoped installation of a measurement
// renderer as the application's.
#include <ql/ApplicationServices.h>
#include <ql/Renderer.h>

#include <string>
#include <vector>

namespace QLTest {

class TestRenderContext : public QL::LRenderContextInfo
{
public:
    using QL::LRenderContextInfo::LRenderContextInfo;
    QL::SizeL GetMaxViewportSize() const override { return {100, 100}; }

    static QL::RCPtr<TestRenderContext> Create()
    {
        return QL::RCPtr<TestRenderContext>(new TestRenderContext(nullptr, 0, QL::RectL{0, 0, 640, 480}));
    }
};

// Every call the base makes through the virtual operations, as text, plus
// the drawing calls.
class RecordingRenderer : public QL::LRenderer
{
public:
    static QL::RCPtr<RecordingRenderer> Create() { return QL::RCPtr<RecordingRenderer>(new RecordingRenderer()); }

    std::vector<std::string> calls;

    QLRESULT GetFontMetrics(const QL::ConstRCPtr<QL::LFont>&, int32_t*, int32_t*, int32_t*) const override
    {
        return S_OK;
    }
    QL::RectF MeasureText(const QL::WString&, const QL::ConstRCPtr<QL::LFont>&) const override { return {}; }
    int32_t GetRendererType() const override { return 99; }
    QLRESULT InitRenderContextInfo(const QL::RectL& viewport, QL::WindowHandle window, int32_t offscreen,
                                   QL::RCPtr<QL::LRenderContextInfo>& context) override
    {
        context = QL::RCPtr<QL::LRenderContextInfo>(new TestRenderContext(window, offscreen, viewport));
        return S_OK;
    }
    QLRESULT SetStencil(const QL::RCPtr<QL::LStencil>& stencil) override;
    void SetClipRect(const QL::RectD& clip) override;
    void Translate(const QL::PointD& delta) override;

    void DrawText(const QL::WString&, const QL::ConstRCPtr<QL::LFont>&, const QL::PointL&,
                  const QL::Color&) override
    {
        calls.push_back("DrawText");
    }
    void DrawRect(const QL::RectL& rect, const QL::Color& color, float width) override;
    void FillRect(const QL::RectL& rect, const QL::Color& color, bool blend) override;
    void FillColorRectList(const QL::ColorRectListT<float>&, const QL::PointD&, bool) override {}
    void DrawLine(const QL::PointF&, const QL::PointF&, const QL::Color&, float) override {}
    void DrawLineSegments(const QL::PolylineT<float>&, const QL::Color&, const QL::PointF&, const QL::PointF&,
                          bool) override
    {
    }
    void DrawPolyline(const QL::PolylineT<float>&, const QL::Color&, const QL::PointF&, const QL::PointF&,
                      bool) override
    {
    }
    void DrawPolygon(const QL::PolylineT<float>&, const QL::Color&, const QL::PointF&, const QL::PointF&,
                     bool) override
    {
    }
    void FillPolygon(const QL::PolylineT<float>&, const QL::Color&, const QL::PointF&, const QL::PointF&,
                     bool) override
    {
    }
    void DrawBitmap(const QL::ConstRCPtr<QL::LBitmap>&, const QL::RectL&, int32_t) override {}
    QLRESULT DrawRenderContextRect(const QL::ConstRCPtr<QL::LRenderContextInfo>&, const QL::PointL&,
                                   const QL::RectL&) override
    {
        return E_INVALIDARG;
    }
    QLRESULT DrawRenderContext(const QL::ConstRCPtr<QL::LRenderContextInfo>&, const QL::PointL&) override
    {
        return E_INVALIDARG;
    }

private:
    RecordingRenderer() = default;
};

// Every character is 10 pixels wide except 'i' (4) and '-' (6); lines are 20
// pixels high with ascent -16 and descent 4. MeasureText reports the box
// starting `bearing` pixels right of the baseline start.
class FixedWidthRenderer : public QL::LMeasurementRenderer
{
public:
    static QL::RCPtr<FixedWidthRenderer> Create() { return QL::RCPtr<FixedWidthRenderer>(new FixedWidthRenderer()); }

    static float WidthOf(const QL::WString& text);

    float bearing = 0.0f;
    mutable int metricCalls = 0;
    mutable int measureCalls = 0;
    // false: GetFontMetrics leaves its outputs unchanged.
    bool answersMetrics = true;

    QLRESULT GetFontMetrics(const QL::ConstRCPtr<QL::LFont>& font, int32_t* height, int32_t* ascent,
                            int32_t* descent) const override;
    QL::RectF MeasureText(const QL::WString& text, const QL::ConstRCPtr<QL::LFont>& font) const override;

private:
    FixedWidthRenderer() = default;
};

// Installs a measurement renderer as the application's for its lifetime.
class ScopedMeasurementRenderer final : public QL::IApplicationServices
{
public:
    explicit ScopedMeasurementRenderer(const QL::ConstRCPtr<QL::LMeasurementRenderer>& renderer);
    ~ScopedMeasurementRenderer();
    ScopedMeasurementRenderer(const ScopedMeasurementRenderer&) = delete;
    ScopedMeasurementRenderer& operator=(const ScopedMeasurementRenderer&) = delete;

    QL::ConstRCPtr<QL::LMeasurementRenderer> GetMeasurementRenderer() const override { return m_renderer; }

private:
    QL::ConstRCPtr<QL::LMeasurementRenderer> m_renderer;
    const QL::IApplicationServices* m_previous;
};

} // namespace QLTest
