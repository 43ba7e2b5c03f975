// Frames, state and the plain drawing operations of the GDI+ renderer.
#include <ql/GDIRenderer.h>

#include <ql/ApplicationServices.h>
#include <ql/ColorRectList.h>

#include <platform/canvas/Surface.h>

namespace QL {

platform::canvas::Surface* LGDIRenderer::Front() const
{
    return m_current ? m_current->GetFrontGraphics() : nullptr;
}

QLRESULT LGDIRenderer::InitRenderContextInfo(const RectL& viewport, WindowHandle window, int32_t offscreen,
                                             RCPtr<LRenderContextInfo>& context)
{
    context = RCPtr<LRenderContextInfo>(new LGDIRenderContextInfo(viewport, window, offscreen));
    return context ? S_OK : E_FAIL;
}

QLRESULT LGDIRenderer::RenderStart(const ConstRCPtr<LRenderContextInfo>& context)
{
    LRenderer::RenderStart(context);
    ++m_depth;
    m_current = RCPtr<LGDIRenderContextInfo>(DynamicCast<LGDIRenderContextInfo>(context));
    if (!m_current)
        return S_OK;  // another renderer's context: nothing to draw into
    m_current->BeginFrame();
    platform::canvas::Surface* front = m_current->GetFrontGraphics();
    if (front == nullptr)
        return S_OK;
    m_textScale = 96.0f / front->Dpi();
    // Drawing modes (no smoothing, nearest-neighbour pictures, whole-pixel
    // centres, blending over) are the canvas's own and need no setting.
    const PointD& origin = m_current->state.origin;
    if (m_depth == 1 && (origin.x != 0.0 || origin.y != 0.0))
        front->AppendTranslation(origin.x, origin.y);
    return S_OK;
}

QLRESULT LGDIRenderer::RenderFinish(const ConstRCPtr<LRenderContextInfo>& context)
{
    if (m_current)
        m_current->EndFrame();
    m_current = nullptr;
    LRenderer::RenderFinish(context);
    --m_depth;
    if (LRenderContextInfo* innermost = GetCurrentContext())
        m_current = RCPtr<LGDIRenderContextInfo>(DynamicCast<LGDIRenderContextInfo>(ConstRCPtr<LRenderContextInfo>(innermost)));
    if (m_purge.IsDue(GetApplicationServices().GetTimeMilliseconds()))
        PurgeBitmaps();
    return S_OK;
}

void LGDIRenderer::DrawRect(const RectL& rect, const Color& color, float width)
{
    if (platform::canvas::Surface* front = Front())
        front->StrokeRect(rect.x, rect.y, rect.width, rect.height, color.ToARGB(), width);
}

void LGDIRenderer::FillRect(const RectL& rect, const Color& color, bool blend)
{
    platform::canvas::Surface* front = Front();
    if (front == nullptr)
        return;
    if (blend)
        front->FillRect(rect.x, rect.y, rect.width, rect.height, color.ToARGB());
    else
        front->SetPixels(rect.x, rect.y, rect.width, rect.height, color.ToARGB());  // cut to the surface
}

void LGDIRenderer::FillColorRectList(const ColorRectListT<float>& list, const PointD& offset, bool cache)
{
    (void)cache;  // nothing is built for the list
    if (Front() == nullptr)
        return;
    Translate(offset);
    const float sx = list.GetScaleX(), sy = list.GetScaleY();
    auto whole = [](float v) { return Geometry::DoubleToInt(Geometry::RoundHalfAwayFromZero(v)); };
    for (uint32_t i = list.GetCount(); i-- > 0;) {
        const RectF& r = list.GetData()[i];
        const RectL scaled{whole(r.x * sx), whole(r.y * sy), whole(r.width * sx), whole(r.height * sy)};
        FillRect(scaled, Color::FromARGB(list.GetColor(i)), true);
    }
    Translate({-offset.x, -offset.y});
}

void LGDIRenderer::DrawLine(const PointF& from, const PointF& to, const Color& color, float width)
{
    if (platform::canvas::Surface* front = Front())
        front->DrawLine(from.x, from.y, to.x, to.y, color.ToARGB(), width);
}

QLRESULT LGDIRenderer::DrawRenderContextRect(const ConstRCPtr<LRenderContextInfo>& source, const PointL& position,
                                             const RectL& sourceRect)
{
    const auto* gdi = dynamic_cast<const LGDIRenderContextInfo*>(source.Get());
    if (gdi == nullptr || gdi->offscreen == 0)
        return E_INVALIDARG;
    platform::canvas::Surface* front = Front();
    if (front == nullptr)
        return S_OK;
    return gdi->GetFrontSurface()->DrawTo(*front, position, sourceRect) ? S_OK : E_FAIL;
}

QLRESULT LGDIRenderer::DrawRenderContext(const ConstRCPtr<LRenderContextInfo>& source, const PointL& offset)
{
    auto* gdi = dynamic_cast<LGDIRenderContextInfo*>(source.GetRaw());
    if (gdi == nullptr || gdi->offscreen == 0)
        return E_INVALIDARG;
    const RCPtr<LGDIRendererOffscreenSurface> previous = gdi->GetFrontSurface();
    gdi->SwapSurfaces();
    platform::canvas::Surface* front = gdi->GetFrontGraphics();
    if (front == nullptr || previous->GetBitmap() == nullptr)
        return E_FAIL;
    front->Clear(0);
    const SizeL size = previous->GetSize();
    return previous->DrawTo(*front, offset, {0, 0, size.first, size.second}) ? S_OK : E_FAIL;
}

void LGDIRenderer::SetClipRect(const RectD& clip)
{
    LRenderer::SetClipRect(clip);
    if (platform::canvas::Surface* front = Front())
        front->SetClip(clip.x, clip.y, clip.width, clip.height);
}

void LGDIRenderer::Translate(const PointD& delta)
{
    LRenderer::Translate(delta);
    platform::canvas::Surface* front = Front();
    if (front == nullptr)
        return;
    const PointD& origin = m_current->state.origin;
    // The world transform takes single-precision values.
    front->SetTranslation(static_cast<float>(origin.x), static_cast<float>(origin.y));
}

} // namespace QL
