// Layout rules: where a control sits and how big it is, per axis, from its
// own rules measured against its parent, named siblings, its children and
// (at the top) the screen, the window and the cursor.
#include <ql/Control.h>

#include <ql/ApplicationServices.h>
#include <ql/DebugOutput.h>
#include <ql/FontText.h>
#include <ql/RootWindow.h>
#include <ql/WindowOSServices.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>

namespace QL {

namespace {

double Round(double v)
{
    return Geometry::RoundHalfAwayFromZero(v);
}

double Axis(const PointD& p, int32_t axis)
{
    return axis == 0 ? p.x : p.y;
}

double& Axis(PointD& p, int32_t axis)
{
    return axis == 0 ? p.x : p.y;
}

double Origin(const RectD& r, int32_t axis)
{
    return axis == 0 ? r.x : r.y;
}

double Extent(const RectD& r, int32_t axis)
{
    return axis == 0 ? r.width : r.height;
}

const LPositionRules& PositionOf(const LLayoutDescriptor& l, int32_t axis)
{
    return axis == 0 ? l.XPosition : l.YPosition;
}

const LSizeRules& SizeOf(const LLayoutDescriptor& l, int32_t axis)
{
    return axis == 0 ? l.XSize : l.YSize;
}

bool DockedOn(const LControl& c, int32_t axis)
{
    return c.GetLayout() && PositionOf(*c.GetLayout(), axis).IsDocked;
}

struct Frame
{
    double origin = 0;
    double extent = 0;
};

// What the rules of one axis measure against (kind 0, 1 or a name).
struct FrameSource
{
    const LControl* parent;
    RectD screen;
    PointD clientSize;
    PointD cursor;

    Frame Get(int32_t kind, const WString& name, bool named, int32_t axis) const
    {
        if (parent) {
            const RectD client = parent->GetClientRect(-1);
            if (!named && kind == RefParent)
                return Frame{-Origin(client, axis), Extent(parent->GetRect(), axis)};
            if (!named)
                return Frame{0, Extent(client, axis)};
            const RCPtr<LControl> other = parent->FindChild(name);
            if (!other)
                return Frame{};
            double origin = Origin(other->GetRect(), axis);
            if (DockedOn(*other, axis))
                origin -= Axis(parent->GetScrollOffset(), axis);
            return Frame{origin, Extent(other->GetRect(), axis)};
        }
        if (!named && kind == RefParent)
            return Frame{Origin(screen, axis), Extent(screen, axis)};
        if (!named)
            return Frame{0, Axis(clientSize, axis)};
        return Frame{Axis(cursor, axis), 0};
    }
};

// Counts one layout pass of a control while it runs.
class PassScope
{
public:
    explicit PassScope(int32_t& passes) : m_passes(passes) { ++m_passes; }
    ~PassScope() { --m_passes; }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    int32_t& m_passes;
};

// A child's rectangle in the coordinates of its parent's parent, the parent
// being laid out at `position`.
RectD ChildInGrandparentSpace(const LControl& control, const LControl& child, const PointD& position)
{
    const RectD client = control.GetClientRect(-1);
    const RectD& r = child.GetRect();
    RectD out = r;
    for (int32_t axis = 0; axis < 2; ++axis) {
        double v = Origin(r, axis) - Axis(control.GetScrollOffset(), axis) + Origin(client, axis) +
                   Axis(position, axis);
        if (DockedOn(child, axis))
            v -= Axis(control.GetScrollOffset(), axis);
        (axis == 0 ? out.x : out.y) = v;
    }
    return out;
}

// The control's border on one axis: its size less its current look's
// client area.
double NonClientExtent(const LControl& control, int32_t axis)
{
    return Extent(control.GetRect(), axis) - Extent(control.GetClientRect(-1), axis);
}

void Grow(RectD& box, const RectD& r)
{
    const double left = std::min(box.x, r.x);
    const double top = std::min(box.y, r.y);
    const double right = std::max(box.x + box.width, r.x + r.width);
    const double bottom = std::max(box.y + box.height, r.y + r.height);
    box = RectD{left, top, right - left, bottom - top};
}

} // namespace

QLRESULT LControl::CalculateLayoutRect(const ConstRCPtr<LLayoutDescriptor>& layout, const LControl* parent,
                                       const RectD& screen, const PointD& clientSize, const PointD& cursor,
                                       RectD& out) const
{
    if (!layout)
        return E_INVALIDARG;
    const FrameSource frames{parent, screen, clientSize, cursor};
    double edge[2] = {0, 0};
    double extent[2] = {0, 0};
    for (int32_t axis = 0; axis < 2; ++axis) {
        const LPositionRules& pr = PositionOf(*layout, axis);
        const LSizeRules& sr = SizeOf(*layout, axis);
        const Frame pf = frames.Get(pr.PositionToControl, pr.PositionControlName,
                                    pr.PositionToControl == RefPositionNamed, axis);
        const double p = Round(static_cast<double>(pr.PositionRel) * pf.extent) + pf.origin + pr.PositionAbs;
        const double anchor = pr.PlacementAnchor;
        double s = 0;
        if (sr.SizeToControl == RefSelf) {
            s = sr.SizeAbs > 0 ? sr.SizeAbs : 0;
        } else {
            const Frame sf =
                frames.Get(sr.SizeToControl, sr.SizeControlName, sr.SizeToControl == RefSizeNamed, axis);
            const double e = Round(static_cast<double>(sr.SizeRel) * sf.extent) + sf.origin + sr.SizeAbs;
            const double d = e - p;
            if (d > 0 && anchor >= 0 && anchor < 1)
                s = d / (1 - anchor);
            else if (d < 0 && anchor > 0 && anchor <= 1)
                s = -d / anchor;
        }
        double left = p - anchor * s;
        if (pr.IsDocked && parent)
            left += Axis(parent->GetScrollOffset(), axis);
        edge[axis] = left;
        extent[axis] = s;
    }
    const double right = Round(edge[0] + extent[0]);
    const double bottom = Round(edge[1] + extent[1]);
    out.x = Round(edge[0]);
    out.y = Round(edge[1]);
    out.width = right - out.x;
    out.height = bottom - out.y;
    return S_OK;
}

QLRESULT LControl::ApplyMinSize(PointD& position, PointD& size)
{
    return MinSizeStep(position, size, true);
}

QLRESULT LControl::MinSizeStep(PointD& position, PointD& size, bool commit)
{
    if (!m_layout)
        return 0;
    QLRESULT result = 0;
    bool changed = false;
    // The wrap the X step settles on is the one the Y step measures with.
    std::optional<bool> wrap;
    for (int32_t axis = 0; axis < 2; ++axis) {
        const LSizeLimit& limit = axis == 0 ? m_layout->XMinSize : m_layout->YMinSize;
        const double anchor = PositionOf(*m_layout, axis).PlacementAnchor;
        double& p = Axis(position, axis);
        double& s = Axis(size, axis);
        if (!limit.Bound) {
            double minimum = limit.Abs;
            const int32_t overflow = axis == 0 ? m_layout->TextOverflowXType : m_layout->TextOverflowYType;
            const RCPtr<LLook> look = GetLook(-1);
            if (overflow == OverflowExpand && look && look->GetDescriptor() &&
                look->GetDescriptor()->HasTextProperties && !m_labelText.IsEmpty()) {
                const LLookDescriptor& d = *look->GetDescriptor();
                const ConstRCPtr<LFont> font = look->GetFont() ? look->GetFont() : m_font;
                const RCPtr<LFontText> text = LFontText::Create(m_labelText, font);
                const double w = size.x;
                const double h = size.y;
                const double boxWidth = (d.TextRightRel * w + d.TextRightAbs) - (d.TextLeftRel * w + d.TextLeftAbs);
                double missing = 0;
                double span = 0;
                if (axis == 0) {
                    missing = std::ceil(text->GetUnwrappedWidth() - boxWidth);
                    span = static_cast<double>(d.TextRightRel) - d.TextLeftRel;
                } else {
                    const double boxHeight =
                        (d.TextBottomRel * h + d.TextBottomAbs) - (d.TextTopRel * h + d.TextTopAbs);
                    const int32_t wrapWidth = boxWidth > 0 ? Geometry::DoubleToInt(boxWidth) : 0;
                    text->SetWrap(wrap.value_or(look->GetWrap()));
                    missing = std::ceil(text->GetHeightForWidth(wrapWidth) - boxHeight);
                    span = static_cast<double>(d.TextBottomRel) - d.TextTopRel;
                }
                if (missing > 0 && span > 0) {
                    minimum = std::max(minimum, s + std::ceil(missing / span));
                } else if (missing > 0) {
                    // Text edges fixed to the control's edges by absolute
                    // offsets only: growing the control does not widen the
                    // box, so no size would let the text fit.
                    LDebugOutput::Get().Narrow() << "layout: text box of a look cannot grow with its control; "
                                                    "text-driven minimum skipped"
                                                 << std::endl;
                }
                if (axis == 0) {
                    // The text keeps to one line unless the maximum caps the
                    // width; then it wraps (and may grow on Y instead).
                    const LSizeLimit& maximum = m_layout->XMaxSize;
                    const bool capped = !maximum.Bound && maximum.Abs > 0 && maximum.Abs < minimum;
                    if (capped)
                        minimum = maximum.Abs;
                    wrap = capped;
                    if (commit && look->SetWrap(capped))
                        InvalidateWhole();
                }
            }
            if (s < minimum) {
                p -= Round(anchor * (minimum - s));
                s = minimum;
                changed = true;
            }
            continue;
        }
        if (m_children.GetCount() == 0)
            continue;
        RectD frame;
        const RCPtr<LControl> named = FindChild(limit.ControlName);
        const bool children = !named && limit.ControlName == u"Children";
        if (named) {
            frame = ChildInGrandparentSpace(*this, *named, position);
        } else if (children) {
            RectD box = ChildInGrandparentSpace(*this, *m_children.GetAt(0, 0), position);
            for (uint32_t i = 1; i < m_children.GetCount(); ++i) {
                const RCPtr<LControl>& c = m_children.GetAt(i, 0);
                if (c->GetClipToParent())
                    Grow(box, ChildInGrandparentSpace(*this, *c, position));
            }
            frame = box;
            const double boxExtent = Extent(box, axis);
            (axis == 0 ? frame.x : frame.y) = p - anchor * boxExtent;
        } else {
            continue;
        }
        const double frameExtent = Extent(frame, axis);
        // The children's box is in client terms: it limits the size less the
        // border, and the border goes back on top. Adding the border to a size
        // that already fits would grow the control by it on every pass.
        const double border = children ? NonClientExtent(*this, axis) : 0;
        s -= border;
        if (frameExtent > 0) {
            const double l = static_cast<double>(limit.Rel) * frameExtent + Origin(frame, axis) + limit.Abs;
            if (p + s < l) {
                if (anchor >= 0 && anchor < 1) {
                    p -= Round(anchor * (l - (p + s)) / (1 - anchor));
                    s = Round(l) - p;
                    changed = true;
                } else {
                    result = E_FAIL;
                }
            } else if (p > l) {
                if (anchor > 0 && anchor <= 1) {
                    s += Round((p - l) / anchor);
                    p = l;
                    changed = true;
                } else {
                    result = E_FAIL;
                }
            }
        }
        s += border;
    }
    if (Failed(result))
        return result;
    return changed ? 1 : 0;
}

QLRESULT LControl::ApplyMaxSize(PointD& position, PointD& size)
{
    if (!m_layout)
        return 0;
    bool changed = false;
    for (int32_t axis = 0; axis < 2; ++axis) {
        const LSizeLimit& limit = axis == 0 ? m_layout->XMaxSize : m_layout->YMaxSize;
        const double anchor = PositionOf(*m_layout, axis).PlacementAnchor;
        double& p = Axis(position, axis);
        double& s = Axis(size, axis);
        if (!limit.Bound) {
            if (limit.Abs != 0 && s > limit.Abs) {
                p += Round(anchor * (s - limit.Abs));
                s = limit.Abs;
                changed = true;
            }
            continue;
        }
        if (m_children.GetCount() == 0)
            continue;
        RectD frame;
        const RCPtr<LControl> named = FindChild(limit.ControlName);
        const bool children = !named && limit.ControlName == u"Children";
        if (named) {
            frame = ChildInGrandparentSpace(*this, *named, position);
        } else if (children) {
            const RCPtr<LControl>& first = m_children.GetAt(0, 0);
            if (DockedOn(*first, 0) && DockedOn(*first, 1))
                continue;
            RectD box = ChildInGrandparentSpace(*this, *first, position);
            for (uint32_t i = 1; i < m_children.GetCount(); ++i)
                Grow(box, ChildInGrandparentSpace(*this, *m_children.GetAt(i, 0), position));
            frame = box;
            (axis == 0 ? frame.x : frame.y) = p - anchor * Extent(box, axis);
        } else {
            continue;
        }
        // As for the minimum: the box limits the size less the border.
        const double border = children ? NonClientExtent(*this, axis) : 0;
        s -= border;
        if (frame.width > kEmptyEps && frame.height > kEmptyEps) {
            const double l = static_cast<double>(limit.Rel) * Extent(frame, axis) + Origin(frame, axis) + limit.Abs;
            if (p < l && l < p + s) {
                p -= Round(anchor * (l - (p + s)));
                s = Round(l) - p;
                changed = true;
            }
        }
        s += border;
    }
    return changed ? 1 : 0;
}

QLRESULT LControl::UpdateLayout()
{
    if (!m_layout)
        return E_FAIL;
    if (m_layoutPasses >= kMaxLayoutReentry) {
        LDebugOutput::Get().Narrow() << "layout: rules refer to each other through \"" << ToUTF8String(m_name)
                                     << "\"; pass refused" << std::endl;
        return E_FAIL;
    }
    const PassScope pass(m_layoutPasses);
    const RCPtr<LControl> self(this);
    RectD rect;
    if (Failed(CalculateOwnLayoutRect(m_layout, rect)))
        return E_FAIL;
    PointD position{rect.x, rect.y};
    PointD size{rect.width, rect.height};
    ApplyMinSize(position, size);
    ApplyMaxSize(position, size);
    RectD final{position.x, position.y, size.x, size.y};
    final.NormalizeAndFloor();
    return SetRect(PointD{final.x, final.y}, PointD{final.width, final.height});
}

QLRESULT LControl::CalculateOwnLayoutRect(const ConstRCPtr<LLayoutDescriptor>& layout, RectD& rect) const
{
    if (m_parent) {
        CalculateLayoutRect(layout, m_parent.Get(), RectD{}, PointD{}, PointD{}, rect);
    } else {
        const RCPtr<LRootWindow> root = GetRootWindow();
        if (!root) {
            CalculateLayoutRect(layout, nullptr, RectD{}, PointD{}, PointD{}, rect);
            return E_FAIL;
        }
        const RectL work = GetApplicationServices().GetDesktopWorkArea();
        RectD screen{0, 0, static_cast<double>(work.width), static_cast<double>(work.height)};
        if (IWindowOSServices* services = root->GetWindowServices()) {
            const PointL origin = services->ScreenToClient(PointL{0, 0});
            screen.x = origin.x;
            screen.y = origin.y;
        }
        const PointL client = root->GetClientSize();
        const PointL cursor = root->GetCursorPosition();
        CalculateLayoutRect(layout, nullptr, screen, PointD{static_cast<double>(client.x), static_cast<double>(client.y)},
                            PointD{static_cast<double>(cursor.x), static_cast<double>(cursor.y)}, rect);
    }
    return S_OK;
}

PointD LControl::GetMinSize()
{
    // The layout run once more per axis with a size rule of nothing, so that
    // only the minimum rules (the label text, the children, a named child)
    // give the size. Run on a copy of the rules and without committing: a
    // real pass would move the focus, notify listeners and resize the window.
    PointD result;
    if (!m_layout)
        return result;
    for (int32_t axis = 0; axis < 2; ++axis) {
        const RCPtr<LLayoutDescriptor> trial(new LLayoutDescriptor(*m_layout));
        // An own size of 0. A size measured to the parent's edge with nothing
        // added would still be the distance to that edge whenever the anchor
        // lies past 0, and the minimum would follow where the control sits.
        (axis == 0 ? trial->XSize : trial->YSize) = LSizeRules{RefSelf, WString(), 0, 0};
        RectD rect;
        CalculateOwnLayoutRect(trial, rect);
        PointD position{rect.x, rect.y};
        PointD size{rect.width, rect.height};
        MinSizeStep(position, size, false);
        ApplyMaxSize(position, size);
        RectD final{position.x, position.y, size.x, size.y};
        final.NormalizeAndFloor();
        Axis(result, axis) = Extent(final, axis);
    }
    return result;
}

// --- Rule setters -----------------------------------------------------------------

bool LControl::SetPlacement(const LPositionRules& xPosition, const LSizeRules& xSize,
                            const LPositionRules& yPosition, const LSizeRules& ySize)
{
    if (!m_layout)
        return true;
    const bool dockingChanged =
        m_layout->XPosition.IsDocked != xPosition.IsDocked || m_layout->YPosition.IsDocked != yPosition.IsDocked;
    m_layout->XPosition = xPosition;
    m_layout->XSize = xSize;
    m_layout->YPosition = yPosition;
    m_layout->YSize = ySize;
    if (dockingChanged && m_parent)
        m_parent->m_children.Changed();
    UpdateLayout();
    return !(m_layout && m_layout->XPosition == xPosition && m_layout->XSize == xSize &&
             m_layout->YPosition == yPosition && m_layout->YSize == ySize);
}

bool LControl::SetAxisPlacement(int32_t axis, const LPositionRules& position, const LSizeRules& size)
{
    if (!m_layout || (axis != 0 && axis != 1))
        return true;
    LPositionRules& pr = axis == 0 ? m_layout->XPosition : m_layout->YPosition;
    LSizeRules& sr = axis == 0 ? m_layout->XSize : m_layout->YSize;
    const bool dockingChanged = pr.IsDocked != position.IsDocked;
    pr = position;
    sr = size;
    if (dockingChanged && m_parent)
        m_parent->m_children.Changed();
    UpdateLayout();
    return !(m_layout && (axis == 0 ? m_layout->XPosition : m_layout->YPosition) == position &&
             (axis == 0 ? m_layout->XSize : m_layout->YSize) == size);
}

bool LControl::SetAxisSizeLimits(int32_t axis, const LSizeLimit& minimum, const LSizeLimit& maximum)
{
    if (!m_layout || (axis != 0 && axis != 1))
        return true;
    (axis == 0 ? m_layout->XMinSize : m_layout->YMinSize) = minimum;
    (axis == 0 ? m_layout->XMaxSize : m_layout->YMaxSize) = maximum;
    UpdateLayout();
    return !(m_layout && (axis == 0 ? m_layout->XMinSize : m_layout->YMinSize) == minimum &&
             (axis == 0 ? m_layout->XMaxSize : m_layout->YMaxSize) == maximum);
}

QLRESULT LControl::RenameChild(const RCPtr<LControl>& child, const WString& name)
{
    const int32_t index = child ? m_children.IndexOf(child.Get(), 0) : -1;
    if (index < 0)
        return E_INVALIDARG;
    if (child->m_name == name)
        return S_FALSE;
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        if (m_children.GetAt(i, 0).Get() != child.Get() && m_children.GetAt(i, 0)->m_name == name)
            return E_FAIL;
    const WString old = child->m_name;
    child->m_name = name;
    for (uint32_t i = static_cast<uint32_t>(index) + 1; i < m_children.GetCount(); ++i) {
        const RCPtr<LLayoutDescriptor>& l = m_children.GetAt(i, 0)->m_layout;
        if (!l)
            continue;
        for (LPositionRules* pr : {&l->XPosition, &l->YPosition})
            if (pr->PositionToControl == RefPositionNamed && pr->PositionControlName == old)
                pr->PositionControlName = name;
        for (LSizeRules* sr : {&l->XSize, &l->YSize})
            if (sr->SizeToControl == RefSizeNamed && sr->SizeControlName == old)
                sr->SizeControlName = name;
    }
    return S_OK;
}

} // namespace QL
