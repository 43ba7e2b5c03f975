#include "RecordingRenderer.h"

#include <ql/Font.h>

#include <sstream>

namespace QLTest {

namespace {

std::string Text(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

QLRESULT RecordingRenderer::SetStencil(const QL::RCPtr<QL::LStencil>& stencil)
{
    calls.push_back(stencil ? "SetStencil " + Text(stencil->GetWidth()) + "x" + Text(stencil->GetHeight())
                            : "SetStencil null");
    return LRenderer::SetStencil(stencil);
}

void RecordingRenderer::SetClipRect(const QL::RectD& clip)
{
    calls.push_back("SetClipRect " + Text(clip.x) + "," + Text(clip.y) + "," + Text(clip.width) + "," +
                    Text(clip.height));
    LRenderer::SetClipRect(clip);
}

void RecordingRenderer::Translate(const QL::PointD& delta)
{
    calls.push_back("Translate " + Text(delta.x) + "," + Text(delta.y));
    LRenderer::Translate(delta);
}

void RecordingRenderer::DrawRect(const QL::RectL&, const QL::Color& color, float width)
{
    calls.push_back("DrawRect " + Text(color.a) + " " + Text(width));
}

void RecordingRenderer::FillRect(const QL::RectL&, const QL::Color& color, bool blend)
{
    calls.push_back("FillRect " + Text(color.a) + (blend ? " blend" : " replace"));
}

float FixedWidthRenderer::WidthOf(const QL::WString& text)
{
    float width = 0;
    for (char16_t c : text.View())
        width += c == u'i' ? 4.0f : c == u'-' ? 6.0f : 10.0f;
    return width;
}

QLRESULT FixedWidthRenderer::GetFontMetrics(const QL::ConstRCPtr<QL::LFont>&, int32_t* height, int32_t* ascent,
                                            int32_t* descent) const
{
    ++metricCalls;
    if (answersMetrics) {
        *height = 20;
        *ascent = -16;
        *descent = 4;
    }
    return S_OK;
}

QL::RectF FixedWidthRenderer::MeasureText(const QL::WString& text, const QL::ConstRCPtr<QL::LFont>&) const
{
    ++measureCalls;
    if (text.IsEmpty())
        return {};
    return QL::RectF{bearing, -16.0f, WidthOf(text), 20.0f};
}

ScopedMeasurementRenderer::ScopedMeasurementRenderer(const QL::ConstRCPtr<QL::LMeasurementRenderer>& renderer)
    : m_renderer(renderer), m_previous(QL::SetApplicationServices(this))
{
}

ScopedMeasurementRenderer::~ScopedMeasurementRenderer()
{
    QL::SetApplicationServices(m_previous);
}

} // namespace QLTest
