#pragma once
// One off-screen drawing surface of the GDI+ renderer: a 32-bit ARGB canvas
// surface of the render context's size, with its own drawing state, made
// compatible with the window it will be shown in (its resolution).
#include <ql/Point.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RefCountedObject.h>
#include <ql/RenderContextInfo.h>

#include <memory>

namespace platform::canvas {
class Surface;
}

namespace QL {

class LGDIRendererOffscreenSurface : public virtual LRefCountedObject
{
public:
    static RCPtr<LGDIRendererOffscreenSurface> Create(const SizeL& size, WindowHandle window);
    ~LGDIRendererOffscreenSurface() override;

    // A new, fully transparent surface of the size (each side at least 1).
    // When the surface cannot be made (too large, no memory) there is none
    // afterwards, and everything drawn to it is dropped. Returns 0.
    QLRESULT Resize(const SizeL& size);
    // (0, 0) when there is no surface.
    SizeL GetSize() const;

    // The rectangle of this surface drawn over `target` at the position, in
    // whole pixels. False when nothing could be drawn.
    bool DrawTo(platform::canvas::Surface& target, const PointL& position, const RectL& source) const;

    // The bitmap and its graphics are one canvas surface here; null when
    // there is none.
    platform::canvas::Surface* GetBitmap() const { return m_surface.get(); }
    platform::canvas::Surface* GetGraphics() const { return m_surface.get(); }

private:
    explicit LGDIRendererOffscreenSurface(WindowHandle window);

    WindowHandle m_window;
    std::unique_ptr<platform::canvas::Surface> m_surface;
};

} // namespace QL
