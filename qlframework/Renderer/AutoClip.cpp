#include <ql/AutoClip.h>

#include <ql/Exception.h>
#include <ql/Renderer.h>

namespace QL {

CAutoClip::CAutoClip(const RCPtr<LRenderer>& renderer, const SClipRequest& request)
{
    switch (request.flavor) {
    case SClipRequest::Flavor_State:
    case SClipRequest::Flavor_ClipRect:
    case SClipRequest::Flavor_Translation:
        break;
    default:
        ThrowException(ExceptionKind::Runtime, "Unknown PushClip flavor", "QL::CAutoClip::CAutoClip",
                       "Renderer\\Renderer", 404);
    }
    m_renderer = renderer;
    if (!m_renderer)
        return;
    switch (request.flavor) {
    case SClipRequest::Flavor_State:
        m_renderer->PushState();
        break;
    case SClipRequest::Flavor_ClipRect:
        m_renderer->PushClipRect(request.area, request.clip, request.stencil, request.relative);
        break;
    default:
        m_renderer->PushTranslation(request.offset);
        break;
    }
}

CAutoClip::~CAutoClip()
{
    if (m_renderer)
        m_renderer->PopState();
}

} // namespace QL
