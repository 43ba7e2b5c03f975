#pragma once
// A render context of the GDI+ renderer: a front and a back off-screen surface
// of the viewport's size. A frame draws into the front surface; at its end a
// window's context shows the dirty rectangles of the front surface in the
// window. The window handle of such a context is the platform window
// (platform::window::IWindow*), or null.
#include <ql/GDIRendererOffscreenSurface.h>
#include <ql/RenderContextInfo.h>

namespace QL {

class LGDIRenderContextInfo : public LRenderContextInfo
{
public:
    static constexpr int32_t kMaxViewportSide = 4096;

    LGDIRenderContextInfo(const RectL& viewport, WindowHandle window, int32_t offscreen);

    SizeL GetMaxViewportSize() const override { return {kMaxViewportSide, kMaxViewportSide}; }

    // Both surfaces are made anew (transparent) at the viewport's size when the
    // front one has another size, or when the dirty region is the one whole
    // viewport; otherwise the frame draws over the previous one.
    void BeginFrame();
    // Completes the front surface's drawing; a window's context then shows the
    // dirty rectangles in the window, last to first. The dirty region stays.
    void EndFrame();
    void SwapSurfaces();

    const RCPtr<LGDIRendererOffscreenSurface>& GetFrontSurface() const { return m_front; }
    const RCPtr<LGDIRendererOffscreenSurface>& GetBackSurface() const { return m_back; }
    // Null when the front surface could not be made.
    platform::canvas::Surface* GetFrontGraphics() const { return m_front->GetGraphics(); }

private:
    RCPtr<LGDIRendererOffscreenSurface> m_front;
    RCPtr<LGDIRendererOffscreenSurface> m_back;
};

} // namespace QL
