#include <ql/GLRenderContextInfo.h>

namespace QL {

LGLRenderContextInfo::LGLRenderContextInfo(const RectL& viewport, WindowHandle window, int32_t offscreen,
                                           platform::gl::IGLSystem& system,
                                           std::shared_ptr<platform::gl::DeviceContext> dc)
    : LRenderContextInfo(window, offscreen, viewport), m_system(system), m_dc(std::move(dc))
{
}

bool LGLRenderContextInfo::MakeCurrent(platform::gl::RenderingContext* context) const
{
    return m_dc && context && m_system.MakeCurrent(m_dc.get(), context);
}

void LGLRenderContextInfo::SwapBuffers() const
{
    if (offscreen == 0 && m_dc)
        m_system.SwapBuffers(*m_dc);
}

} // namespace QL
