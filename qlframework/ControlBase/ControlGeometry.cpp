// Control geometry: rectangles, client areas, scroll offsets, visibility,
// clipping, coordinate conversions, size limits, invalidation and hit testing.
#include <ql/Control.h>

#include <ql/RootWindow.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

double ClampCoordinate(double v)
{
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

double RoundD(double v)
{
    return Geometry::RoundHalfAwayFromZero(v);
}

bool DockedOnBothAxes(const LControl& c)
{
    return c.GetLayout() && c.GetLayout()->XPosition.IsDocked && c.GetLayout()->YPosition.IsDocked;
}

bool DockedOnEitherAxis(const LControl& c)
{
    return c.GetLayout() && (c.GetLayout()->XPosition.IsDocked || c.GetLayout()->YPosition.IsDocked);
}

bool InHalfOpen(const PointL& p, const RectL& r)
{
    return int64_t{p.x} >= r.x && int64_t{p.x} < int64_t{r.x} + r.width && int64_t{p.y} >= r.y &&
           int64_t{p.y} < int64_t{r.y} + r.height;
}

// Where a child's own origin lies in its parent's own coordinates.
PointD OffsetInParent(const LControl& child, const LControl& parent)
{
    const RectD client = parent.GetClientRect(-1);
    return PointD{child.GetRect().x - parent.GetScrollOffset().x + client.x,
                  child.GetRect().y - parent.GetScrollOffset().y + client.y};
}

} // namespace

// --- Client area and scroll queries -----------------------------------------------

RectD LControl::GetClientRect(int32_t lookIndex) const
{
    int32_t index = lookIndex;
    if (index < 0 || static_cast<uint32_t>(index) >= m_looks.GetCount())
        index = GetActiveLookIndex();
    if (index >= 0 && m_looks[static_cast<uint32_t>(index)]) {
        const RectL r = m_looks[static_cast<uint32_t>(index)]->GetClientRect();
        return RectD{static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                     static_cast<double>(r.height)};
    }
    return RectD{0, 0, m_rect.width, m_rect.height};
}

RectD LControl::GetClientSize() const
{
    const RectD client = GetClientRect(-1);
    return RectD{0, 0, client.width, client.height};
}

RectD LControl::GetViewRect() const
{
    const RectD client = GetClientRect(-1);
    return RectD{m_scrollOffset.x, m_scrollOffset.y, client.width, client.height};
}

RectD LControl::GetScrollRange() const
{
    return RectD{0, 0, kCoordLimit, kCoordLimit};
}

void LControl::UpdateClientOffsets()
{
    m_savedClientRect = GetClientRect(-1);
    m_clientOffsetsSaved = true;
}

void LControl::CheckOffscreenSurfaceSize()
{
    m_clientOffsetsSaved = false;
    UpdateOffscreenSurface();
}

void LControl::ScrollOffscreenSurface(const PointD&, const PointD&)
{
    UpdateOffscreenSurface();
}

void LControl::SetOffscreenSurface(const RCPtr<LRenderContextInfo>& surface)
{
    m_offscreenSurface = surface;
    UpdateOffscreenSurface();
}

void LControl::UpdateOffscreenSurface()
{
    const RCPtr<LRenderContextInfo> surface = m_offscreenSurface;
    if (!surface)
        return;
    const RectD view = GetViewRect();
    const int32_t width = std::max(0, Geometry::DoubleToInt(view.width));
    const int32_t height = std::max(0, Geometry::DoubleToInt(view.height));
    surface->viewport = RectL{0, 0, width, height};
    // What the surface held belongs to the old view.
    surface->dirtyRegion.Clear();
    if (width > 0 && height > 0)
        surface->dirtyRegion.AddRect(0, 0, width, height);
}

// --- Rectangle -------------------------------------------------------------------------

QLRESULT LControl::RecalculateLayout(const RCPtr<LControl>& child)
{
    if (!m_reskinInProgress)
        UpdateLayout();
    return OnChildLayoutChanged(child);
}

QLRESULT LControl::OnChildLayoutChanged(const RCPtr<LControl>&)
{
    return S_OK;
}

QLRESULT LControl::SetRect(const PointD& position, const PointD& size)
{
    const RectD next{ClampCoordinate(position.x), ClampCoordinate(position.y), ClampCoordinate(size.x),
                     ClampCoordinate(size.y)};
    if (next == m_rect)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    UpdateClientOffsets();
    const bool sizeChanged =
        std::fabs(next.width - m_rect.width) >= kSizeEps || std::fabs(next.height - m_rect.height) >= kSizeEps;

    InvalidateWhole();
    if (m_unclippedDescendants > 0)
        InvalidateWithUnclippedDescendants();

    m_rect = next;
    const int32_t width = Geometry::DoubleToInt(m_rect.width);
    const int32_t height = Geometry::DoubleToInt(m_rect.height);
    for (uint32_t i = 0; i < m_looks.GetCount(); ++i)
        if (m_looks[i])
            m_looks[i]->SetSize(width, height);

    if (sizeChanged && !m_reskinInProgress) {
        m_reskinInProgress = true;
        for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
            const RCPtr<LControl> child = m_children.GetAt(i, 0);
            child->OnWindowResized(width, height);
        }
        UpdateLayout();
        m_reskinInProgress = false;
    }

    if (m_parent) {
        const RCPtr<LControl> parent = m_parent;
        const int32_t index = parent->m_children.IndexOf(this, 0);
        for (uint32_t i = static_cast<uint32_t>(index + 1); index >= 0 && i < parent->m_children.GetCount(); ++i) {
            const RCPtr<LControl> sibling = parent->m_children.GetAt(i, 0);
            if (sibling->UpdateLayout() != S_FALSE)
                break;
        }
        parent->RecalculateLayout(self);
    } else if (m_rootWindow) {
        m_rootWindow->ResizeClientArea(width, height);
    }

    if ((!(m_rect.width > 0) || !(m_rect.height > 0)) && (m_hasFocus || m_containsFocus) && m_parent)
        m_parent->SetFocus(true);

    InvalidateWhole();
    if (m_unclippedDescendants > 0)
        InvalidateWithUnclippedDescendants();
    CheckOffscreenSurfaceSize();
    return S_OK;
}

const PointD& LControl::SetScrollOffset(const PointD& offset)
{
    m_scrolling = true;
    const PointD next{RoundD(ClampCoordinate(offset.x)), RoundD(ClampCoordinate(offset.y))};
    if (!(next == m_scrollOffset) && std::isfinite(next.x) && std::isfinite(next.y)) {
        const RCPtr<LControl> self(this);
        if (m_unclippedDescendants > 0)
            InvalidateWithUnclippedDescendants();
        const PointD old = m_scrollOffset;
        m_scrollOffset = next;
        for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
            const RCPtr<LControl> child = m_children.GetAt(i, 0);
            m_childDocked = DockedOnEitherAxis(*child);
            child->OnParentScrolled(old, next);
            m_childDocked = false;
        }
        InvalidateWhole();
        // Unclipped descendants move with the content, also outside this
        // control's area: their new places need painting as well.
        if (m_unclippedDescendants > 0)
            InvalidateWithUnclippedDescendants();
        ScrollOffscreenSurface(old, next);
        SendNotification(nid::kScrollOffsetChange);
        // Hover follows the content under a pointer that did not move.
        if (const RCPtr<LRootWindow> root = GetRootWindow()) {
            const PointL cursor = root->GetCursorPosition();
            const PointD origin = GetRootOrigin();
            const PointL local{cursor.x - Geometry::DoubleToInt(origin.x), cursor.y - Geometry::DoubleToInt(origin.y)};
            if (ContainsPoint(local)) {
                PointL hitLocal;
                root->HitTest(cursor, hitLocal, true);
            }
        }
    }
    m_scrolling = false;
    return m_scrollOffset;
}

QLRESULT LControl::OnParentScrolled(const PointD&, const PointD&)
{
    if (DockedOnEitherAxis(*this))
        UpdateLayout();
    return S_OK;
}

// --- Visibility and clipping ---------------------------------------------------------

bool LControl::IsVisible(bool withAncestors) const
{
    for (const LControl* c = this; c != nullptr; c = c->m_parent.Get()) {
        if (!(c->m_layout && c->m_layout->IsVisible && c->m_rect.width > 0 && c->m_rect.height > 0))
            return false;
        if (!withAncestors)
            break;
    }
    return true;
}

bool LControl::SetVisible(bool visible)
{
    if (m_layout && m_layout->IsVisible != visible) {
        const RCPtr<LControl> self(this);
        if (!visible) {
            InvalidateWhole();
            InvalidateWithUnclippedDescendants();
        }
        m_layout->IsVisible = visible;
        if (visible) {
            if ((IsFocusTarget() || HasFocusableChildren()) && IsParentFocused())
                SetFocus(true);
            InvalidateWhole();
            InvalidateWithUnclippedDescendants();
        } else if ((m_hasFocus || m_containsFocus) && m_parent) {
            m_parent->SetFocus(true);
        }
        UpdateConditions();
    }
    return IsVisible(true);
}

bool LControl::GetClipToParent() const noexcept
{
    return !m_layout || m_layout->ClipToParent;
}

bool LControl::SetClipToParent(bool clip)
{
    if (!m_layout || m_layout->ClipToParent == clip)
        return GetClipToParent();
    if (clip)
        InvalidateRect(RectD{0, 0, m_rect.width, m_rect.height}, false);
    m_layout->ClipToParent = clip;
    if (m_parent) {
        m_parent->m_children.Changed();
        m_parent->AddUnclippedCount(clip ? -1 : 1);
    }
    if (!clip)
        InvalidateRect(RectD{0, 0, m_rect.width, m_rect.height}, false);
    // Its unclipped descendants now paint in another pass, so in another
    // order among the other unclipped controls.
    if (m_unclippedDescendants > 0)
        InvalidateWithUnclippedDescendants();
    return clip;
}

// --- Size limits --------------------------------------------------------------------------

// GetMinSize runs the layout rules, so it lives with them (LayoutRules.cpp).

PointD LControl::GetMaxSize()
{
    PointD size;
    if (m_layout) {
        size.x = m_layout->XMaxSize.Bound ? 0.0 : m_layout->XMaxSize.Abs;
        size.y = m_layout->YMaxSize.Bound ? 0.0 : m_layout->YMaxSize.Abs;
    }
    return size;
}

// --- Coordinates --------------------------------------------------------------------------

PointD LControl::GetPositionInRootWindow() const
{
    PointD origin{m_rect.x, m_rect.y};
    for (const LControl* c = this; c->m_parent; c = c->m_parent.Get()) {
        const PointD offset = OffsetInParent(*c, *c->m_parent);
        origin.x += offset.x - c->m_rect.x + c->m_parent->m_rect.x;
        origin.y += offset.y - c->m_rect.y + c->m_parent->m_rect.y;
    }
    return origin;
}

PointD LControl::GetRootOrigin() const
{
    if (!m_parent)
        return PointD{m_rect.x, m_rect.y};
    const PointD parentOrigin = m_parent->GetRootOrigin();
    const PointD offset = OffsetInParent(*this, *m_parent);
    return PointD{parentOrigin.x + offset.x, parentOrigin.y + offset.y};
}

PointD LControl::GetRootOffset() const
{
    const PointD origin = GetRootOrigin();
    return PointD{-origin.x, -origin.y};
}

PointL LControl::ConvertPointFromControl(const LControl* other, const PointL& point) const
{
    const PointD from = other ? other->GetRootOrigin() : PointD{};
    const PointD to = GetRootOrigin();
    return PointL{point.x + Geometry::DoubleToInt(from.x) - Geometry::DoubleToInt(to.x),
                  point.y + Geometry::DoubleToInt(from.y) - Geometry::DoubleToInt(to.y)};
}

RectD LControl::GetClipBounds() const
{
    if (m_parent) {
        const PointD offset = OffsetInParent(*this, *m_parent);
        return RectD{-offset.x, -offset.y, m_parent->m_rect.width, m_parent->m_rect.height};
    }
    if (m_rootWindow) {
        const PointL client = m_rootWindow->GetClientSize();
        return RectD{0, 0, static_cast<double>(client.x), static_cast<double>(client.y)};
    }
    return RectD{0, 0, m_rect.width, m_rect.height};
}

// --- Hit testing ------------------------------------------------------------------------------

bool LControl::ContainsPoint(const PointL& point) const
{
    const double px = static_cast<double>(point.x) + RoundD(m_rect.x);
    const double py = static_cast<double>(point.y) + RoundD(m_rect.y);
    return px >= m_rect.x && px < m_rect.x + m_rect.width && py >= m_rect.y && py < m_rect.y + m_rect.height;
}

bool LControl::IsTransparentAtPoint(const PointL& point) const
{
    for (uint32_t i = 0; i < m_looks.GetCount(); ++i) {
        if (!(GetLookWeight(i) > 0.0f))
            continue;
        if ((GetColorAtPoint(point, static_cast<int32_t>(i)) >> 24) != 0)
            return false;
    }
    return true;
}

int32_t LControl::GetHitDepth() const
{
    int32_t depth = kNoHitDepth;
    for (const LControl* c = this; c != nullptr; c = c->m_parent.Get())
        depth = std::max(depth, c->GetClipToParent() ? kNoHitDepth : c->m_layout->ZOrder);
    return depth;
}

RCPtr<LControl> LControl::GetControlAtPoint(const PointL& point, bool inside, PointL& resultPoint, int32_t& depth)
{
    // An excluded control is left out with its subtree: the wheel and the
    // drop search look behind what they tried, never back into its children.
    if (m_hitTestExcluded)
        return nullptr;
    const bool pointInside = ContainsPoint(point);
    if (!IsVisible(false) || (!pointInside && m_unclippedDescendants == 0))
        return nullptr;

    const int32_t ownDepth = GetHitDepth();
    RCPtr<LControl> result;
    int32_t resultDepth = kNoHitDepth;
    PointL resultLocal;
    for (uint32_t look = 0; look < m_looks.GetCount(); ++look) {
        if (!m_looks[look] || !(GetLookWeight(look) > 0.0f))
            continue;
        const RectL client = m_looks[look]->GetClientRect();
        const bool inClient = InHalfOpen(point, client);
        const PointL content{point.x - client.x + Geometry::DoubleToInt(m_scrollOffset.x),
                             point.y - client.y + Geometry::DoubleToInt(m_scrollOffset.y)};
        for (uint32_t i = m_children.GetCount(); i-- > 0;) {
            const RCPtr<LControl> child = m_children.GetAt(i, 1);
            const bool reachable =
                !result && ((pointInside && inside && (inClient || DockedOnBothAxes(*child))) || ownDepth > kNoHitDepth);
            if (!(reachable || !child->GetClipToParent() || child->m_unclippedDescendants > 0))
                continue;
            const PointL childPoint{content.x - Geometry::DoubleToInt(child->m_rect.x),
                                    content.y - Geometry::DoubleToInt(child->m_rect.y)};
            PointL childLocal;
            int32_t childDepth = depth;
            const RCPtr<LControl> found =
                child->GetControlAtPoint(childPoint, inside && pointInside, childLocal, childDepth);
            if (found && (!result || found->GetHitDepth() > resultDepth)) {
                result = found;
                resultDepth = found->GetHitDepth();
                resultLocal = childLocal;
            }
        }
    }
    if (result) {
        depth = resultDepth;
        resultPoint = resultLocal;
        return result;
    }

    bool outsideParent = false;
    if (m_parent && GetClipToParent() && !DockedOnBothAxes(*this)) {
        const PointD offset = OffsetInParent(*this, *m_parent);
        const PointL inParent{point.x + Geometry::DoubleToInt(offset.x), point.y + Geometry::DoubleToInt(offset.y)};
        const RectD client = m_parent->GetClientRect(-1);
        outsideParent = !InHalfOpen(inParent, RectL{Geometry::DoubleToInt(client.x), Geometry::DoubleToInt(client.y),
                                                    Geometry::DoubleToInt(client.width),
                                                    Geometry::DoubleToInt(client.height)});
    }
    if (!IsTransparentAtPoint(point) && pointInside && !outsideParent &&
        ((ownDepth == kNoHitDepth && inside) || ownDepth > depth)) {
        resultPoint = point;
        depth = ownDepth;
        return RCPtr<LControl>(this);
    }
    return nullptr;
}

// --- Invalidation -----------------------------------------------------------------------------

QLRESULT LControl::InvalidateRect(const RectD& rect, bool clip)
{
    const PointD origin = GetRootOrigin();
    return InvalidateRootRect(RectD{rect.x + origin.x, rect.y + origin.y, rect.width, rect.height}, clip, rect);
}

QLRESULT LControl::InvalidateRootRect(const RectD& rootRect, bool clip, const RectD& localRect)
{
    if (!IsVisible(false))
        return S_FALSE;
    RectD local = localRect;
    if (clip && GetClipToParent()) {
        if (!RectD::Intersect(local, local, GetClipBounds()) || local.width <= kEmptyEps || local.height <= kEmptyEps)
            return S_FALSE;
    } else {
        clip = false;
    }
    if (m_parent) {
        const PointD offset = OffsetInParent(*this, *m_parent);
        return m_parent->InvalidateRootRect(rootRect, clip,
                                            RectD{local.x + offset.x, local.y + offset.y, local.width, local.height});
    }
    if (m_rootWindow) {
        RectD area = rootRect;
        if (clip && !RectD::Intersect(area, area, local))
            return S_OK;
        const int32_t left = Geometry::DoubleToInt(area.x);
        const int32_t top = Geometry::DoubleToInt(area.y);
        const int32_t right = Geometry::DoubleToInt(area.x + area.width);
        const int32_t bottom = Geometry::DoubleToInt(area.y + area.height);
        m_rootWindow->InvalidateRect(left, top, right - left, bottom - top);
    }
    return S_OK;
}

void LControl::InvalidateWhole()
{
    InvalidateRect(RectD{0, 0, m_rect.width, m_rect.height}, GetClipToParent());
}

void LControl::InvalidateWithUnclippedDescendants()
{
    if (m_unclippedDescendants == 0) {
        if (!GetClipToParent())
            InvalidateRect(RectD{0, 0, m_rect.width, m_rect.height}, false);
        return;
    }
    std::vector<RCPtr<LControl>> list;
    CollectUnclippedDescendants(list, true, true);
    for (const RCPtr<LControl>& c : list)
        c->InvalidateRect(RectD{0, 0, c->m_rect.width, c->m_rect.height}, c->GetClipToParent());
}

int32_t LControl::CollectUnclippedDescendants(std::vector<RCPtr<LControl>>& list, bool skipInvisible,
                                              bool includeSelf)
{
    if (skipInvisible && !IsVisible(false))
        return 0;
    const size_t before = list.size();
    if (includeSelf && !GetClipToParent())
        list.emplace_back(this);
    if (m_unclippedDescendants > 0)
        for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
            const RCPtr<LControl>& child = m_children.GetAt(i, 1);
            if (!child->GetClipToParent() || child->m_unclippedDescendants > 0)
                child->CollectUnclippedDescendants(list, skipInvisible, true);
        }
    return static_cast<int32_t>(list.size() - before);
}

} // namespace QL
