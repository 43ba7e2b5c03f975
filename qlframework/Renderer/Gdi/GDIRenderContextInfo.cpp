#include <ql/GDIRenderContextInfo.h>

#include <ql/ArrayBuffer.h>

#include <platform/canvas/Surface.h>
#include <platform/window/Window.h>

#include <vector>

namespace QL {

LGDIRenderContextInfo::LGDIRenderContextInfo(const RectL& viewport, WindowHandle window, int32_t offscreen)
    : LRenderContextInfo(window, offscreen, viewport),
      m_front(LGDIRendererOffscreenSurface::Create({viewport.width, viewport.height}, window)),
      m_back(LGDIRendererOffscreenSurface::Create({viewport.width, viewport.height}, window))
{
}

void LGDIRenderContextInfo::BeginFrame()
{
    const SizeL size{viewport.width, viewport.height};
    bool remake = m_front->GetSize() != size;
    if (!remake && dirtyRegion.GetRectCount() == 1) {
        ArrayBuffer<RectL> rects;
        dirtyRegion.GetRects(rects);
        remake = rects.GetData()[0] == viewport;
    }
    if (remake) {
        m_front->Resize(size);
        m_back->Resize(size);
    }
}

void LGDIRenderContextInfo::EndFrame()
{
    platform::canvas::Surface* front = GetFrontGraphics();
    if (front == nullptr)
        return;
    front->Flush();
    if (offscreen != 0 || window == nullptr)
        return;
    ArrayBuffer<RectL> rects;
    dirtyRegion.GetRects(rects);
    std::vector<platform::window::PresentRect> present;
    present.reserve(rects.GetCount());
    for (uint32_t i = rects.GetCount(); i-- > 0;) {
        const RectL& r = rects.GetData()[i];
        present.push_back({r.x, r.y, r.width, r.height});
    }
    if (!present.empty())
        platform::window::FromHandle(window)->Present(*front, present);
}

void LGDIRenderContextInfo::SwapSurfaces()
{
    std::swap(m_front, m_back);
}

} // namespace QL
