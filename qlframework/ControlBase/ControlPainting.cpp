// Painting of a control and its subtree: looks blended by weight, the
// content and overlay hooks, the three runs of children, the collection of
// unclipped controls for their own pass, and the looks' drawing regions.
#include <ql/Control.h>

#include <ql/AutoClip.h>
#include <ql/Bitmap.h>
#include <ql/DebugOutput.h>
#include <ql/RenderContextInfo.h>
#include <ql/Renderer.h>
#include <ql/VisualPart.h>

#include <exception>

namespace QL {

namespace {

bool IsEmptyD(const RectD& r)
{
    return r.width <= kEmptyEps || r.height <= kEmptyEps;
}

int DockedAxes(const LControl& c)
{
    const RCPtr<LLayoutDescriptor>& layout = c.GetLayout();
    if (!layout)
        return 0;
    return (layout->XPosition.IsDocked ? 1 : 0) + (layout->YPosition.IsDocked ? 1 : 0);
}

bool LayoutVisible(const LControl& c)
{
    return c.GetLayout() && c.GetLayout()->IsVisible && c.GetRect().width > 0 && c.GetRect().height > 0;
}

void MultiplyOpacity(LRenderer& renderer, float factor)
{
    if (LRenderContextInfo* context = renderer.GetCurrentContext())
        context->state.opacity *= factor;
}

// The unclipped controls of a subtree that is not painted now, for the pass
// of unclipped controls: on each branch only the first one, because that
// one collects its own unclipped descendants when its pass paints it; one
// listed here as well would be painted twice.
void CollectForUnclippedPass(const LControl& control, std::vector<RCPtr<LControl>>& unclipped)
{
    if (control.GetUnclippedDescendantCount() == 0)
        return;
    const auto& children = control.GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i) {
        const RCPtr<LControl>& child = children.GetAt(i, 1);
        if (!LayoutVisible(*child))
            continue;
        if (!child->GetClipToParent())
            unclipped.push_back(child);
        else
            CollectForUnclippedPass(*child, unclipped);
    }
}

} // namespace

QLRESULT LControl::Draw(const RCPtr<LRenderer>& renderer, const RectRegion& invalid,
                        std::vector<RCPtr<LControl>>& unclipped, int32_t pass)
{
    // One faulty control (a bad skin part, a hook that throws) must not end
    // the program from inside the window's paint: its state pushes unwind,
    // the fault is logged, and its siblings still paint.
    try {
        return DrawUnguarded(renderer, invalid, unclipped, pass);
    } catch (const std::exception& e) {
        LDebugOutput::Get().Narrow() << "Painting control \"" << m_name.ToUTF8().c_str() << "\" failed: " << e.what()
                                     << std::endl;
    }
    return E_FAIL;
}

QLRESULT LControl::DrawUnguarded(const RCPtr<LRenderer>& renderer, const RectRegion& invalid,
                                 std::vector<RCPtr<LControl>>& unclipped, int32_t pass)
{
    // 1. Clipped controls paint in pass 0, unclipped ones in pass 1.
    if ((pass != 0) == GetClipToParent())
        return E_INVALIDARG;
    // 2.
    if (!LayoutVisible(*this) || !renderer)
        return S_OK;
    LRenderContextInfo* context = renderer->GetCurrentContext();
    if (!context)
        return S_OK;
    // 3.
    RectD rect = m_rect;
    if (pass == 0)
        RectD::Intersect(rect, rect, context->state.clip);
    // 4.
    if (IsEmptyD(rect)) {
        CollectForUnclippedPass(*this, unclipped);
        return S_OK;
    }
    // 5.
    const RectD area{Geometry::RoundHalfAwayFromZero(m_rect.x), Geometry::RoundHalfAwayFromZero(m_rect.y),
                     Geometry::RoundHalfAwayFromZero(m_rect.width), Geometry::RoundHalfAwayFromZero(m_rect.height)};
    CAutoClip clip(renderer, SClipRequest::ClipRect(area, rect));
    MultiplyOpacity(*renderer, m_opacity);
    // 6.
    const PointD origin = context->state.origin;
    if (!invalid.IntersectsRectAt(RectD{0, 0, m_rect.width, m_rect.height}, origin.x, origin.y)) {
        CollectForUnclippedPass(*this, unclipped);
        return S_OK;
    }

    const auto forEachWeightedLook = [this, &renderer](auto&& draw) {
        for (uint32_t i = 0; i < m_looks.GetCount(); ++i) {
            const float weight = GetLookWeight(i);
            if (!m_looks[i] || !(weight > 0.0f))
                continue;
            CAutoClip state(renderer, SClipRequest{});
            MultiplyOpacity(*renderer, weight);
            draw(i, *m_looks[i]);
        }
    };
    const auto forEachInvalidRect = [&](auto&& draw) {
        for (const RectRegion::Node* n = invalid.GetFirst(); n; n = n->next) {
            const PointD o = context->state.origin;
            RectD local{n->left - o.x, n->top - o.y, static_cast<double>(int64_t{n->right} - n->left),
                        static_cast<double>(int64_t{n->bottom} - n->top)};
            RectD::Intersect(local, local, context->state.clip);
            if (IsEmptyD(local))
                continue;
            CAutoClip state(renderer, SClipRequest::ClipRect(RectD{0, 0, area.width, area.height}, local));
            draw();
        }
    };

    // 7, 8.
    forEachWeightedLook([&](uint32_t, LLook& look) { look.DrawClientPart(renderer, invalid); });
    forEachWeightedLook([&](uint32_t, LLook& look) { look.DrawNonClientParts(renderer, invalid); });
    // 9.
    forEachInvalidRect([&] { DrawContent(renderer); });
    // 10. During a fade the children are painted once per weighted look.
    const PointD textOffset = m_labelScrolls ? m_scrollOffset : PointD{};
    forEachWeightedLook([&](uint32_t i, LLook& look) {
        look.DrawLabelText(renderer, invalid, textOffset);
        if (m_children.GetCount() > 0)
            PaintChildren(renderer, invalid, static_cast<int32_t>(i), unclipped);
    });
    // 11.
    forEachInvalidRect([&] { DrawOverlay(renderer); });
    // 12.
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        const RCPtr<LControl>& child = m_children.GetAt(i, 1);
        if (LayoutVisible(*child) && !child->GetClipToParent())
            unclipped.push_back(child);
    }
    return S_OK;
}

QLRESULT LControl::PaintChildren(const RCPtr<LRenderer>& renderer, const RectRegion& invalid, int32_t lookIndex,
                                 std::vector<RCPtr<LControl>>& unclipped)
{
    if (!renderer || !renderer->GetCurrentContext())
        return S_OK;
    const RectD client = GetClientRect(lookIndex);
    const PointD contentOrigin{client.x - m_scrollOffset.x, client.y - m_scrollOffset.y};
    const uint32_t count = m_children.GetCount();
    uint32_t index = 0;

    // Runs 1 and 2: clipped to the client area, in content coordinates.
    for (int axes = 0; axes <= 1; ++axes) {
        const uint32_t first = index;
        while (index < count) {
            const RCPtr<LControl>& child = m_children.GetAt(index, 1);
            if (!child->GetClipToParent() || DockedAxes(*child) != axes)
                break;
            ++index;
        }
        if (first == index)
            continue;
        RectD visible;
        RectD::Intersect(visible, client, renderer->GetCurrentContext()->state.clip);
        if (IsEmptyD(client) || IsEmptyD(visible)) {
            for (uint32_t i = first; i < index; ++i) {
                const RCPtr<LControl>& child = m_children.GetAt(i, 1);
                if (LayoutVisible(*child))
                    CollectForUnclippedPass(*child, unclipped);
            }
            continue;
        }
        // The client area clips; the content origin (client origin less the
        // scroll offset) places the children.
        CAutoClip clip(renderer, SClipRequest::ClipRect(client, client));
        CAutoClip scroll(renderer, SClipRequest::Translation(PointD{-m_scrollOffset.x, -m_scrollOffset.y}));
        for (uint32_t i = first; i < index; ++i) {
            const RCPtr<LControl> child = m_children.GetAt(i, 1);
            child->Draw(renderer, invalid, unclipped, 0);
        }
    }

    // Run 3: docked on both axes, only translated, so such children may
    // paint over the look's non-client parts.
    const uint32_t first = index;
    while (index < count) {
        const RCPtr<LControl>& child = m_children.GetAt(index, 1);
        if (!child->GetClipToParent() || DockedAxes(*child) != 2)
            break;
        ++index;
    }
    if (first < index) {
        CAutoClip translation(renderer, SClipRequest::Translation(contentOrigin));
        for (uint32_t i = first; i < index; ++i) {
            const RCPtr<LControl> child = m_children.GetAt(i, 1);
            child->Draw(renderer, invalid, unclipped, 0);
        }
    }
    return S_OK;
}

QLRESULT LControl::DrawContent(const RCPtr<LRenderer>&)
{
    return S_OK;
}

QLRESULT LControl::DrawOverlay(const RCPtr<LRenderer>&)
{
    return S_OK;
}

// --- Look drawing regions and overlays ------------------------------------------------

QLRESULT LControl::SetLookClipRegion(int32_t lookIndex, const RectRegion& region)
{
    if (lookIndex < 0 || static_cast<uint32_t>(lookIndex) >= m_looks.GetCount() || !m_looks[static_cast<uint32_t>(lookIndex)])
        return E_INVALIDARG;
    m_looks[static_cast<uint32_t>(lookIndex)]->GetDrawingRegion() = region;
    InvalidateWhole();
    return S_OK;
}

QLRESULT LControl::ClearLookClipRegion(int32_t lookIndex)
{
    if (lookIndex < 0 || static_cast<uint32_t>(lookIndex) >= m_looks.GetCount() || !m_looks[static_cast<uint32_t>(lookIndex)])
        return E_INVALIDARG;
    m_looks[static_cast<uint32_t>(lookIndex)]->GetDrawingRegion().Clear();
    return S_OK;
}

void LControl::ClearLookClipRegions()
{
    for (uint32_t i = 0; i < m_looks.GetCount(); ++i)
        if (m_looks[i])
            m_looks[i]->GetDrawingRegion().Clear();
}

QLRESULT LControl::SetLookClipRegionComplement(int32_t lookA, int32_t lookB)
{
    const auto valid = [this](int32_t i) {
        return i >= 0 && static_cast<uint32_t>(i) < m_looks.GetCount() && m_looks[static_cast<uint32_t>(i)];
    };
    if (!valid(lookA) || !valid(lookB))
        return E_INVALIDARG;
    RectRegion complement;
    complement.AddRect(RectD{0, 0, m_rect.width, m_rect.height});
    complement.SubtractRegion(m_looks[static_cast<uint32_t>(lookB)]->GetDrawingRegion());
    m_looks[static_cast<uint32_t>(lookA)]->GetDrawingRegion() = complement;
    InvalidateRect(RectD{0, 0, m_rect.width, m_rect.height}, GetClipToParent());
    return S_OK;
}

QLRESULT LControl::SetLookBitmap(const ConstRCPtr<LBitmap>& bitmap, int32_t resizeType, int32_t lookIndex,
                                 bool replace)
{
    if (lookIndex < 0 || static_cast<uint32_t>(lookIndex) >= m_looks.GetCount() || !m_looks[static_cast<uint32_t>(lookIndex)])
        return E_FAIL;
    if (m_looks[static_cast<uint32_t>(lookIndex)]->SetOverlayBitmap(bitmap, resizeType, replace) != S_OK)
        return S_FALSE;
    if (lookIndex == GetActiveLookIndex())
        InvalidateWhole();
    return S_OK;
}

QLRESULT LControl::SetLookTextPart(const ConstRCPtr<LVisualPart>& part, int32_t lookIndex)
{
    if (lookIndex < 0 || static_cast<uint32_t>(lookIndex) >= m_looks.GetCount() || !m_looks[static_cast<uint32_t>(lookIndex)])
        return E_FAIL;
    if (!part)
        return E_INVALIDARG;
    m_looks[static_cast<uint32_t>(lookIndex)]->SetTextPart(part);
    return S_OK;
}

bool LControl::IsLabelTextClipped() const
{
    const RCPtr<LLook> look = GetLook(-1);
    if (!look)
        return false;
    float boxWidth = 0.0f;
    if (const LLookDescriptor* d = look->GetDescriptor().Get(); d && d->HasTextProperties) {
        const float w = static_cast<float>(m_rect.width);
        boxWidth = (d->TextRightRel * w + static_cast<float>(d->TextRightAbs)) -
                   (d->TextLeftRel * w + static_cast<float>(d->TextLeftAbs));
    }
    float needed = 0.0f;
    if (const RCPtr<LFontText>& text = look->GetFontText()) {
        if (text->GetLineCount() > 0)
            needed = text->GetLineRect(0).width;
    } else if (!m_labelText.IsEmpty()) {
        return true;
    }
    return boxWidth < needed;
}

} // namespace QL
