#include <ql/Renderer.h>

#include <ql/D3D9Renderer.h>
#include <ql/GLRenderer.h>
#include <ql/GDIRenderer.h>
#include <ql/Exception.h>

#include <algorithm>

namespace QL {

namespace {

// The file part of the renderer's exception texts.
constexpr const char* kSourceText = "Renderer\\Renderer";

} // namespace

RCPtr<LRenderer> LRenderer::Create(int32_t type, const RectL& rectangle, WindowHandle window)
{
    (void)rectangle;  // no renderer uses the client rectangle
    switch (type) {
    case Kind_GDIPlus:
        return LGDIRenderer::Create(window);
    case Kind_OpenGL:
        return LGLRenderer::Create(window);
    case Kind_Empty:
        return LD3D9Renderer::Create();
    default:
        ThrowException(ExceptionKind::Domain, "", "QL::LRenderer::Create", kSourceText, 116);
    }
}

QLRESULT LRenderer::SetViewport(const RectL& viewport)
{
    if (LRenderContextInfo* context = GetCurrentContext())
        context->viewport = viewport;
    return S_OK;
}

QLRESULT LRenderer::SetStencil(const RCPtr<LStencil>& stencil)
{
    if (LRenderContextInfo* context = GetCurrentContext())
        context->state.stencil = stencil;  // the same object is left as it is
    return S_OK;
}

QLRESULT LRenderer::RenderStart(const ConstRCPtr<LRenderContextInfo>& context)
{
    if (!context)
        ThrowException(ExceptionKind::Runtime, "Render context is NULL", "QL::LRenderer::RenderStart", kSourceText,
                       231);
    const bool started = std::any_of(m_contexts.begin(), m_contexts.end(),
                                     [&](const ConstRCPtr<LRenderContextInfo>& c) { return c.Get() == context.Get(); });
    if (started)
        ThrowException(ExceptionKind::Runtime, "Render context reentered.", "QL::LRenderer::RenderStart", kSourceText,
                       237);
    m_contexts.push_back(context);
    return S_OK;
}

QLRESULT LRenderer::RenderFinish(const ConstRCPtr<LRenderContextInfo>& context)
{
    if (m_contexts.empty() || m_contexts.back().Get() != context.Get())
        ThrowException(ExceptionKind::Runtime, "RenderFinish context does not match RenderStart context",
                       "QL::LRenderer::RenderFinish", kSourceText, 250);
    m_contexts.pop_back();
    return S_OK;
}

void LRenderer::DrawFilledRect(const RectL& rect, const Color& fill, const Color& border, float width)
{
    if (fill.a > 0.0f)
        FillRect(rect, fill, true);
    if (border.a > 0.0f)
        DrawRect(rect, border, width);
}

void LRenderer::PushTranslation(const PointD& offset)
{
    LRenderContextInfo* context = GetCurrentContext();
    if (!context || context->savedStates.empty())
        return;
    PushState();
    PointD rounded = offset;
    rounded.Round();
    Translate(rounded);
    context->state.clip.x -= rounded.x;
    context->state.clip.y -= rounded.y;
}

void LRenderer::PushClipRect(const RectD& area, const RectD& clip, const RCPtr<LStencil>& stencil, bool relative)
{
    LRenderContextInfo* context = GetCurrentContext();
    if (!context)
        return;
    PointD t{area.x, area.y};
    if (!relative) {
        t.x -= context->state.origin.x;
        t.y -= context->state.origin.y;
    }
    t.Round();
    PushState();
    RectD rect = clip;
    if (relative) {
        const bool overlapArea = RectD::Intersect(rect, rect, area);
        const bool overlapClip = RectD::Intersect(rect, rect, context->state.clip);
        // Rectangles that do not overlap leave nothing to draw in. Turning the
        // negative size over would clip to the gap between them instead.
        if (!overlapArea || !overlapClip) {
            rect.width = 0;
            rect.height = 0;
        }
    }
    rect.NormalizeAndFloor();
    SetClipRect(rect);
    Translate(t);
    if (relative) {
        context->state.clip.x -= t.x;
        context->state.clip.y -= t.y;
    }
    if (stencil) {
        if (context->state.stencilActive) {
            SetStencil(LStencil::Create({stencil->GetWidth(), stencil->GetHeight()}));
        } else {
            SetStencil(stencil);
            context->state.stencilActive = true;
        }
    }
}

void LRenderer::PushState()
{
    if (LRenderContextInfo* context = GetCurrentContext())
        context->savedStates.push_back(context->state);
}

void LRenderer::PopState()
{
    LRenderContextInfo* context = GetCurrentContext();
    if (!context || context->savedStates.empty())
        return;
    const RenderState saved = std::move(context->savedStates.back());
    context->savedStates.pop_back();
    Translate({saved.origin.x - context->state.origin.x, saved.origin.y - context->state.origin.y});
    context->state.opacity = saved.opacity;
    SetClipRect(saved.clip);
    SetStencil(saved.stencil);
    context->state.stencilActive = saved.stencilActive;
}

void LRenderer::SetClipRect(const RectD& clip)
{
    if (LRenderContextInfo* context = GetCurrentContext())
        context->state.clip = clip;
}

void LRenderer::Translate(const PointD& delta)
{
    if (LRenderContextInfo* context = GetCurrentContext()) {
        context->state.origin.x += delta.x;
        context->state.origin.y += delta.y;
    }
}

} // namespace QL
