#include <ql/GDIRendererOffscreenSurface.h>

#include <platform/canvas/Surface.h>
#include <platform/window/Screen.h>
#include <platform/window/Window.h>

#include <algorithm>

namespace QL {

namespace {

// The resolution of the window's screen: the surface is made to match it, as
// a bitmap compatible with the window's graphics would be.
float ResolutionFor(WindowHandle window)
{
    if (window != nullptr)
        return static_cast<float>(platform::window::FromHandle(window)->GetLogicalDpi());
    return static_cast<float>(platform::window::GetScreenLogicalDpi());
}

} // namespace

RCPtr<LGDIRendererOffscreenSurface> LGDIRendererOffscreenSurface::Create(const SizeL& size, WindowHandle window)
{
    RCPtr<LGDIRendererOffscreenSurface> surface(new LGDIRendererOffscreenSurface(window));
    surface->Resize(size);
    return surface;
}

LGDIRendererOffscreenSurface::LGDIRendererOffscreenSurface(WindowHandle window) : m_window(window) {}

LGDIRendererOffscreenSurface::~LGDIRendererOffscreenSurface() = default;

QLRESULT LGDIRendererOffscreenSurface::Resize(const SizeL& size)
{
    const int32_t width = std::max<int32_t>(size.first, 1);
    const int32_t height = std::max<int32_t>(size.second, 1);
    // A surface of the same size is as good as new once reset, and saves
    // allocating and clearing fresh memory on every whole-window frame.
    if (m_surface && m_surface->Width() == width && m_surface->Height() == height) {
        m_surface->Reset();
        return S_OK;
    }
    m_surface.reset();
    m_surface = platform::canvas::Surface::Create(width, height, ResolutionFor(m_window));
    return S_OK;
}

SizeL LGDIRendererOffscreenSurface::GetSize() const
{
    if (!m_surface)
        return {0, 0};
    return {m_surface->Width(), m_surface->Height()};
}

bool LGDIRendererOffscreenSurface::DrawTo(platform::canvas::Surface& target, const PointL& position,
                                          const RectL& source) const
{
    if (!m_surface)
        return false;
    return target.DrawSurface(*m_surface, position.x, position.y, source.x, source.y, source.width, source.height);
}

} // namespace QL
