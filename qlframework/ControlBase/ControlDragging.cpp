// Dragging a control (drag and drop, moving, resizing by its edges, flick
// scrolling of its content) and the timed scroll of a control's content that
// edge scrolling and flicks run on the idle notification.
#include <ql/Control.h>

#include <ql/ApplicationServices.h>
#include <ql/CursorNames.h>
#include <ql/RootWindow.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace QL {

namespace {

constexpr double kEdgeZone = 30.0;
constexpr double kEdgeSpeedPerPixel = 15.0;
constexpr double kKineticDeceleration = 1000.0;
constexpr uint32_t kKineticHoldMs = 1000;
constexpr double kVelocityWindow = 0.2;

double Round(double v)
{
    return Geometry::RoundHalfAwayFromZero(v);
}

// Clamps without the precondition of std::clamp (an empty range gives lo).
double Clamp(double v, double lo, double hi)
{
    return std::max(std::min(v, hi), lo);
}

double& At(PointD& p, int32_t axis)
{
    return axis == 0 ? p.x : p.y;
}

double At(const PointD& p, int32_t axis)
{
    return axis == 0 ? p.x : p.y;
}

class Excluded
{
public:
    explicit Excluded(std::vector<RCPtr<LControl>> controls) : m_controls(std::move(controls))
    {
        for (const RCPtr<LControl>& c : m_controls)
            c->SetHitTestExcluded(true);
    }
    ~Excluded()
    {
        for (const RCPtr<LControl>& c : m_controls)
            c->SetHitTestExcluded(false);
    }
    Excluded(const Excluded&) = delete;
    Excluded& operator=(const Excluded&) = delete;

private:
    std::vector<RCPtr<LControl>> m_controls;
};

struct EdgeFlags
{
    bool left = false, right = false, top = false, bottom = false;
    double amountX = 0, amountY = 0;
    bool Any() const { return left || right || top || bottom; }
};

} // namespace

QLRESULT LControl::BeginDrag()
{
    const RCPtr<LControl> self(this);
    if (m_leftDrag) {
        m_drag.startSize = PointD{m_rect.width, m_rect.height};
        m_drag.startParentScroll = m_parent ? m_parent->GetScrollOffset() : PointD{};
        if (m_drag.mode == 1) {
            m_drag.dropTarget = nullptr;
            m_drag.savedClip = GetClipToParent();
            SetClipToParent(false);
            for (int32_t axis = 0; axis < 2 && m_layout; ++axis) {
                LPositionRules position = axis == 0 ? m_layout->XPosition : m_layout->YPosition;
                const LSizeRules size = axis == 0 ? m_layout->XSize : m_layout->YSize;
                m_drag.savedDocked[axis] = position.IsDocked;
                if (!position.IsDocked) {
                    // Docked, the control stays where it shows while the
                    // parent scrolls under it.
                    position.IsDocked = true;
                    position.PositionAbs =
                        (axis == 0 ? m_rect.x : m_rect.y) - At(m_drag.startParentScroll, axis);
                    SetAxisPlacement(axis, position, size);
                }
            }
        }
    }
    if (m_layout) {
        m_drag.startRules[0] = m_layout->XPosition.PositionAbs;
        m_drag.startRules[1] = m_layout->YPosition.PositionAbs;
        m_drag.startRules[2] = m_layout->XSize.SizeAbs;
        m_drag.startRules[3] = m_layout->YSize.SizeAbs;
    }
    return S_OK;
}

QLRESULT LControl::RebaseDrag()
{
    m_pressPoint.x += m_drag.lastDelta.x;
    m_pressPoint.y += m_drag.lastDelta.y;
    m_drag.startSize = PointD{m_rect.width, m_rect.height};
    m_drag.startParentScroll = m_parent ? m_parent->GetScrollOffset() : PointD{};
    if (m_layout) {
        m_drag.startRules[0] = m_layout->XPosition.PositionAbs;
        m_drag.startRules[1] = m_layout->YPosition.PositionAbs;
        m_drag.startRules[2] = m_layout->XSize.SizeAbs;
        m_drag.startRules[3] = m_layout->YSize.SizeAbs;
    }
    return S_OK;
}

QLRESULT LControl::DragMove(const RCPtr<LPointWithModifiersParam>& pointer)
{
    if (!pointer)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> parent = m_parent;
    const RCPtr<LRootWindow> root = GetRootWindow();
    m_drag.inDragMove = true;
    const int32_t mode = m_drag.mode;
    const int32_t axes = m_drag.axes;
    const PointD p{Clamp(pointer->X, -kCoordLimit, kCoordLimit), Clamp(pointer->Y, -kCoordLimit, kCoordLimit)};
    const PointD origin = GetRootOrigin();
    const PointD rootPointer{origin.x + p.x, origin.y + p.y};
    PointD delta{m_rect.x + p.x - m_pressPoint.x, m_rect.y + p.y - m_pressPoint.y};
    EdgeFlags edges;

    if (mode >= 2 && mode <= 5 && parent) {
        const RectD client = parent->GetClientRect(-1);
        const PointD scroll = parent->GetScrollOffset();
        const RectD visible{scroll.x + client.x, scroll.y + client.y, client.width, client.height};
        RectD bounds = visible;
        AdjustDragBounds(bounds);
        double lo[2] = {bounds.x - m_pressPoint.x, bounds.y - m_pressPoint.y};
        double hi[2] = {bounds.x + bounds.width - m_pressPoint.x, bounds.y + bounds.height - m_pressPoint.y};
        if (mode == 4 || mode == 5) {
            if (axes & 4)
                lo[0] = std::max(lo[0], 1 - m_drag.startSize.x);
            if (axes & 8)
                hi[0] = std::min(hi[0], m_drag.startSize.x - 1);
            if (axes & 0x20)
                lo[1] = std::max(lo[1], 1 - m_drag.startSize.y);
            if (axes & 0x10)
                hi[1] = std::min(hi[1], m_drag.startSize.y - 1);
        }
        if (mode == 3 || mode == 5) {
            for (int32_t axis = 0; axis < 2; ++axis) {
                const double pointerAt = At(m_pressPoint, axis) + At(delta, axis);
                const double vStart = axis == 0 ? visible.x : visible.y;
                const double vExtent = axis == 0 ? visible.width : visible.height;
                const double bStart = axis == 0 ? bounds.x : bounds.y;
                const double bExtent = axis == 0 ? bounds.width : bounds.height;
                const int32_t axisBits = axis == 0 ? (1 | 4 | 8) : (2 | 0x10 | 0x20);
                if ((axes & axisBits) == 0)
                    continue;
                double& amount = axis == 0 ? edges.amountX : edges.amountY;
                if (pointerAt < vStart + vExtent / 2) {
                    const double zone = Clamp(kEdgeZone - std::floor(std::max(0.0, vStart - bStart)), 0, kEdgeZone);
                    if (pointerAt <= vStart + zone) {
                        amount = vStart + zone - pointerAt;
                        (axis == 0 ? edges.left : edges.top) = true;
                    }
                } else {
                    const double reach = (bStart + bExtent) - (vStart + vExtent);
                    const double zone = Clamp(kEdgeZone - std::floor(std::max(0.0, reach)), 0, kEdgeZone);
                    if (pointerAt >= vStart + vExtent - zone) {
                        amount = pointerAt - (vStart + vExtent - zone);
                        (axis == 0 ? edges.right : edges.bottom) = true;
                    }
                }
            }
        }
        for (int32_t axis = 0; axis < 2; ++axis) {
            const double clamped = Clamp(At(delta, axis), lo[axis], hi[axis]);
            if (clamped != At(delta, axis)) {
                At(delta, axis) = clamped;
                if (axis == 0)
                    edges.left = edges.right = false;
                else
                    edges.top = edges.bottom = false;
            }
        }
        m_drag.lastDelta = delta;
    }

    const PointD scrollChange = parent ? PointD{parent->GetScrollOffset().x - m_drag.startParentScroll.x,
                                                parent->GetScrollOffset().y - m_drag.startParentScroll.y}
                                       : PointD{};
    if (mode >= 1 && mode <= 3 && m_layout) {
        for (int32_t axis = 0; axis < 2; ++axis) {
            if ((axes & (axis == 0 ? 1 : 2)) == 0)
                continue;
            LPositionRules position = axis == 0 ? m_layout->XPosition : m_layout->YPosition;
            const LSizeRules size = axis == 0 ? m_layout->XSize : m_layout->YSize;
            position.PositionAbs = m_drag.startRules[axis] + At(delta, axis) -
                                   (position.IsDocked ? At(scrollChange, axis) : 0);
            SetAxisPlacement(axis, position, size);
        }
        if (mode == 1)
            m_drag.lastDelta = delta;
    } else if ((mode == 4 || mode == 5) && m_layout) {
        for (int32_t axis = 0; axis < 2; ++axis) {
            const int32_t nearBit = axis == 0 ? 8 : 0x10;
            const int32_t farBit = axis == 0 ? 4 : 0x20;
            if ((axes & (nearBit | farBit)) == 0)
                continue;
            LPositionRules position = axis == 0 ? m_layout->XPosition : m_layout->YPosition;
            LSizeRules size = axis == 0 ? m_layout->XSize : m_layout->YSize;
            const double d = At(delta, axis);
            if (axes & nearBit) {
                position.PositionAbs =
                    m_drag.startRules[axis] + d - (position.IsDocked ? At(scrollChange, axis) : 0);
                size.SizeAbs = m_drag.startRules[2 + axis] - d;
            }
            if (axes & farBit)
                size.SizeAbs = m_drag.startRules[2 + axis] + d;
            SetAxisPlacement(axis, position, size);
        }
    } else if (mode >= 6) {
        const double elapsed = static_cast<int32_t>(m_drag.moveTime - m_drag.previousMoveTime) / 1000.0;
        if (elapsed > 0) {
            // Own content scrolls against the pointer, inside its own range.
            const RectD range = GetScrollRange();
            PointD offset = m_scrollOffset;
            bool moved = false;
            for (int32_t axis = 0; axis < 2; ++axis) {
                const double d = At(m_drag.lastDelta, axis) - At(delta, axis);
                double& v = At(m_drag.velocity, axis);
                v = (v == 0 || elapsed >= kVelocityWindow) ? d / elapsed : 0.5 * d / elapsed + 0.5 * v;
                const bool enabled = axes == 3 || axes == (axis == 0 ? 1 : 2);
                if (enabled && d != 0) {
                    const double start = axis == 0 ? range.x : range.y;
                    const double size = axis == 0 ? range.width : range.height;
                    At(offset, axis) = Clamp(At(offset, axis) + d, start, start + size);
                    moved = true;
                }
            }
            if (moved)
                SetScrollOffset(offset);
            m_drag.lastDelta = delta;
        }
    }

    if (mode == 1 && root) {
        RCPtr<LControl> hit;
        {
            const Excluded excluded({self});
            PointL local;
            hit = root->HitTest(PointL{static_cast<int32_t>(Round(rootPointer.x)), static_cast<int32_t>(Round(rootPointer.y))},
                                local, false);
        }
        const PointL rootPoint{static_cast<int32_t>(Round(rootPointer.x)), static_cast<int32_t>(Round(rootPointer.y))};
        const RCPtr<LControl> target = hit ? hit->FindDropTarget(self, rootPoint) : nullptr;
        if (target.Get() == m_drag.dropTarget.Get()) {
            if (target)
                target->OnDragOver(self, rootPoint);
        } else {
            if (const RCPtr<LControl> old = m_drag.dropTarget) {
                old->StopAutoScroll(0);
                old->StopAutoScroll(1);
                old->OnDragLeave(self);
            }
            m_drag.dropTarget = target;
            root->SetNamedCursor(WString(target ? cursor::kDropAllowed : cursor::kNoDrop));
            if (target) {
                target->OnDragEnter(self);
                target->OnDragOver(self, rootPoint);
            }
        }
        const RCPtr<LControl> dropTarget = m_drag.dropTarget;
        const int32_t mask = dropTarget ? dropTarget->GetDropScrollEdges(self) : 0;
        if (dropTarget && mask != 0) {
            const PointD targetOrigin = dropTarget->GetRootOrigin();
            const RectD client = dropTarget->GetClientRect(-1);
            const PointD scroll = dropTarget->GetScrollOffset();
            const PointD content{rootPointer.x - targetOrigin.x - client.x + scroll.x,
                                 rootPointer.y - targetOrigin.y - client.y + scroll.y};
            const double right = scroll.x + client.width;
            const double bottom = scroll.y + client.height;
            if (content.x <= scroll.x + kEdgeZone) {
                edges.amountX = scroll.x + kEdgeZone - content.x;
                edges.left = (mask & 8) != 0;
            } else if (content.x >= right - kEdgeZone) {
                edges.amountX = content.x - (right - kEdgeZone);
                edges.right = (mask & 4) != 0;
            }
            if (content.y <= scroll.y + kEdgeZone) {
                edges.amountY = scroll.y + kEdgeZone - content.y;
                edges.top = (mask & 0x10) != 0;
            } else if (content.y >= bottom - kEdgeZone) {
                edges.amountY = content.y - (bottom - kEdgeZone);
                edges.bottom = (mask & 0x20) != 0;
            }
        }
    }

    if (mode == 1 || mode == 3 || mode == 5) {
        const RCPtr<LControl> scrolled = mode == 1 ? m_drag.dropTarget : parent;
        if (scrolled) {
            if (!edges.Any()) {
                scrolled->StopAutoScroll(0);
                scrolled->StopAutoScroll(1);
            } else {
                const RectD range = scrolled->GetScrollRange();
                for (int32_t axis = 0; axis < 2; ++axis) {
                    const bool nearEdge = axis == 0 ? edges.left : edges.top;
                    const bool farEdge = axis == 0 ? edges.right : edges.bottom;
                    if (!nearEdge && !farEdge) {
                        scrolled->StopAutoScroll(axis);
                        continue;
                    }
                    const double amount = axis == 0 ? edges.amountX : edges.amountY;
                    const double speed = (amount + 1) * kEdgeSpeedPerPixel * (nearEdge ? -1 : 1);
                    const double start = axis == 0 ? range.x : range.y;
                    const double size = axis == 0 ? range.width : range.height;
                    scrolled->StartAutoScroll(axis, speed, start + size, start, self);
                }
            }
        }
    }
    OnDragMoved(pointer);
    m_drag.inDragMove = false;
    return S_OK;
}

QLRESULT LControl::EndDrag()
{
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> parent = m_parent;
    if (m_drag.mode != 1) {
        if (parent) {
            parent->StopAutoScroll(0);
            parent->StopAutoScroll(1);
        }
        return S_OK;
    }
    // A control detached during the drag has no window to reset.
    if (const RCPtr<LRootWindow> root = GetRootWindow())
        root->SetNamedCursor(WString(cursor::kArrow));
    if (m_drag.savedClip)
        SetClipToParent(true);
    for (int32_t axis = 0; axis < 2 && m_layout; ++axis) {
        if (m_drag.savedDocked[axis])
            continue;
        LPositionRules position = axis == 0 ? m_layout->XPosition : m_layout->YPosition;
        const LSizeRules size = axis == 0 ? m_layout->XSize : m_layout->YSize;
        position.IsDocked = false;
        // A control detached during the drag has no parent scroll to add.
        position.PositionAbs += parent ? At(parent->GetScrollOffset(), axis) : 0;
        SetAxisPlacement(axis, position, size);
    }
    if (const RCPtr<LControl> target = m_drag.dropTarget) {
        target->StopAutoScroll(0);
        target->StopAutoScroll(1);
        target->AcceptDrop(self);
        target->OnDragLeave(self);
        m_drag.dropTarget = nullptr;
    }
    return S_OK;
}

RCPtr<LControl> LControl::FindDropTarget(const RCPtr<LControl>& dragged, const PointL& rootPoint)
{
    const RCPtr<LRootWindow> root = GetRootWindow();
    std::vector<RCPtr<LControl>> lookedThrough;
    RCPtr<LControl> candidate(this);
    while (candidate && !candidate->CanAcceptDrop(dragged)) {
        if (candidate->GetClipToParent()) {
            candidate = candidate->m_parent;
            continue;
        }
        if (!root)
            return nullptr;
        lookedThrough.push_back(candidate);
        std::vector<RCPtr<LControl>> excluded = lookedThrough;
        if (dragged)
            excluded.push_back(dragged);
        PointL local;
        {
            const Excluded scope(std::move(excluded));
            candidate = root->HitTest(rootPoint, local, false);
        }
        for (const RCPtr<LControl>& c : lookedThrough)
            if (c.Get() == candidate.Get())
                return nullptr;
    }
    return candidate;
}

// --- Timed scrolling ----------------------------------------------------------------

QLRESULT LControl::StartAutoScroll(int32_t axis, double speed, double maximum, double minimum,
                                   const RCPtr<LControl>& dragged)
{
    if (axis != 0 && axis != 1)
        return E_INVALIDARG;
    AxisScroll& s = m_drag.scroll[axis];
    s.speed = speed;
    s.maximum = maximum;
    s.minimum = minimum;
    s.dragged = dragged;
    if (!s.active) {
        s.active = true;
        s.startTime = GetApplicationServices().GetElapsedSeconds();
        StartIdleNotifications();
    }
    return S_OK;
}

QLRESULT LControl::StopAutoScroll(int32_t axis)
{
    if (axis != 0 && axis != 1)
        return E_INVALIDARG;
    AxisScroll& s = m_drag.scroll[axis];
    s.dragged = nullptr;
    if (!s.active)
        return S_FALSE;
    s.active = false;
    s.kinetic = false;
    StopIdleNotifications();
    return S_OK;
}

void LControl::AdvanceAutoScroll()
{
    const RCPtr<LControl> self(this);
    for (int32_t axis = 0; axis < 2; ++axis) {
        AxisScroll& s = m_drag.scroll[axis];
        double stepSeconds = 0;
        if (s.active) {
            const double now = GetApplicationServices().GetElapsedSeconds();
            stepSeconds = now - s.startTime;
            const double step = Round(s.speed * stepSeconds);
            s.startTime = now;
            if (step != 0) {
                PointD offset = m_scrollOffset;
                At(offset, axis) = Clamp(At(offset, axis) + step, s.minimum, s.maximum);
                SetScrollOffset(offset);
            }
            if (const RCPtr<LControl> dragged = s.dragged) {
                if (const RCPtr<LRootWindow> root = dragged->GetRootWindow()) {
                    const PointL cursor = root->GetCursorPosition();
                    const PointD origin = dragged->GetRootOrigin();
                    const PointL local{static_cast<int32_t>(Round(cursor.x - origin.x)),
                                       static_cast<int32_t>(Round(cursor.y - origin.y))};
                    dragged->DragMove(LPointWithModifiersParam::Create(local, 0, 0));
                }
            }
        }
        if (s.kinetic && GetApplicationServices().GetTimeMilliseconds() - m_drag.releaseTime > kKineticHoldMs) {
            const double deceleration = Round(kKineticDeceleration * stepSeconds);
            if (s.speed > deceleration)
                s.speed -= deceleration;
            else if (s.speed < -deceleration)
                s.speed += deceleration;
            else
                StopAutoScroll(axis);
        }
    }
}

} // namespace QL
