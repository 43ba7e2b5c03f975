#pragma once
// A render context of the OpenGL renderer: a window's client area (or an
// off-screen context drawing over the same window), with the largest viewport
// the driver allows. Every context of one window shares that window's drawing
// target, as device contexts of one window do.
#include <ql/RenderContextInfo.h>

#include <platform/gl/Gl.h>

#include <GL/gl.h>

#include <memory>

namespace QL {

class LGLRenderContextInfo : public LRenderContextInfo
{
public:
    LGLRenderContextInfo(const RectL& viewport, WindowHandle window, int32_t offscreen,
                         platform::gl::IGLSystem& system, std::shared_ptr<platform::gl::DeviceContext> dc);

    SizeL GetMaxViewportSize() const override { return {m_maxViewportWidth, m_maxViewportHeight}; }
    void SetMaxViewportSize(int32_t width, int32_t height) noexcept
    {
        m_maxViewportWidth = width;
        m_maxViewportHeight = height;
    }

    // Binds the rendering context to this surface's drawing target.
    bool MakeCurrent(platform::gl::RenderingContext* context) const;
    // Shows the back buffer of a window's context; nothing for an off-screen one.
    void SwapBuffers() const;
    // The texture holding an off-screen surface: none is ever made.
    GLuint GetTextureName() const noexcept { return 0; }

    platform::gl::DeviceContext* GetDC() const noexcept { return m_dc.get(); }
    const std::shared_ptr<platform::gl::DeviceContext>& GetSharedDC() const noexcept { return m_dc; }
    platform::gl::IGLSystem& GetSystem() const noexcept { return m_system; }

private:
    int32_t m_maxViewportWidth = 0;
    int32_t m_maxViewportHeight = 0;
    platform::gl::IGLSystem& m_system;
    std::shared_ptr<platform::gl::DeviceContext> m_dc;
};

} // namespace QL
