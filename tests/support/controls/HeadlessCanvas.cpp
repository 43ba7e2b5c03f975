#include "HeadlessCanvas.h"

#include <ql/GDIRenderContextInfo.h>

#include <platform/canvas/Surface.h>

#include <cstdlib>

namespace qlharness {

HeadlessCanvas::HeadlessCanvas(int width, int height, uint32_t background, const QL::RCPtr<QL::LRenderer>& shared)
    : m_width(width), m_height(height), m_native(width, height, background)
{
    m_renderer = shared ? shared
                        : QL::LRenderer::Create(QL::LRenderer::Kind_GDIPlus, QL::RectL{0, 0, width, height},
                                                platform::window::ToHandle(&m_native));
    if (m_renderer && m_renderer->InitRenderContextInfo({0, 0, width, height}, platform::window::ToHandle(&m_native),
                                                        0, m_context) != S_OK)
        m_renderer = nullptr;
}

void HeadlessCanvas::Paint(const std::function<void()>& draw)
{
    QL::RectRegion whole;
    whole.AddRect(0, 0, m_width, m_height);
    Paint(whole, draw);
}

void HeadlessCanvas::Paint(const QL::RectRegion& dirty, const std::function<void()>& draw)
{
    if (!m_renderer)
        return;
    m_context->dirtyRegion.Clear();
    m_context->dirtyRegion.Append(dirty);
    m_renderer->RenderStart(m_context);
    draw();
    m_renderer->RenderFinish(m_context);
}

uint32_t HeadlessCanvas::Pixel(int x, int y) const
{
    if (!m_context)
        return 0;
    return dynamic_cast<QL::LGDIRenderContextInfo&>(*m_context).GetFrontGraphics()->GetPixel(x, y) | 0xFF000000u;
}

bool HeadlessCanvas::Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

} // namespace qlharness
