// Pointer input on a control: presses, the capture, moves and the drag
// threshold, releases and clicks, flick starts, the wheel's bubbling, and the
// pointer side of condition changes.
//
// Every operation holds a counted reference to the control and checks after
// each call out (hooks, listeners, focus moves) that the control is still in
// its tree: a listener may hide, detach or free it.
#include <ql/Control.h>

#include <ql/ApplicationServices.h>
#include <ql/CursorNames.h>
#include <ql/NotificationIds.h>
#include <ql/RootWindow.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace QL {

namespace {

bool ValidButton(uint32_t button)
{
    return button == 1 || button == 2 || button == 4;
}

// Id 0 stands for no cursor of the control's own: the window's arrow.
void* ShowCursorId(LRootWindow& root, int32_t id)
{
    return id != 0 ? root.SetNamedCursor(GetCursorName(id)) : root.SetCursor(nullptr);
}

uint32_t Now()
{
    return GetApplicationServices().GetTimeMilliseconds();
}

// Clears the hit-test exclusion of every control it marked, on every path.
class ExclusionScope
{
public:
    explicit ExclusionScope(const std::vector<RCPtr<LControl>>& controls) : m_controls(controls)
    {
        for (const RCPtr<LControl>& c : m_controls)
            c->SetHitTestExcluded(true);
    }
    ~ExclusionScope()
    {
        for (const RCPtr<LControl>& c : m_controls)
            c->SetHitTestExcluded(false);
    }
    ExclusionScope(const ExclusionScope&) = delete;
    ExclusionScope& operator=(const ExclusionScope&) = delete;

private:
    const std::vector<RCPtr<LControl>>& m_controls;
};

} // namespace

bool LControl::IsUsable() const
{
    return IsVisible(true) && IsEnabled(true);
}

bool LControl::StillAttachedTo(const LRootWindow* root) const
{
    return GetRootWindow().Get() == root;
}

QLRESULT LControl::SetDragMode(int32_t mode, int32_t axes)
{
    m_drag.mode = mode;
    m_drag.axes = axes;
    return S_OK;
}

QLRESULT LControl::SetDragThreshold(int32_t pixels)
{
    if (pixels < 0)
        return E_INVALIDARG;
    m_drag.threshold = pixels;
    return S_OK;
}

void LControl::SetCursor(int32_t cursorId)
{
    if (m_drag.cursorId == cursorId)
        return;
    const bool hadCursor = m_drag.cursorId != 0;
    m_drag.cursorId = cursorId;
    if (!m_hover)
        return;
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!root)
        return;
    void* replaced = ShowCursorId(*root, cursorId);
    // The window's own cursor was saved when the pointer came in only if the
    // control had a cursor then.
    if (!hadCursor)
        m_drag.savedCursor = replaced;
}

void LControl::SetCursor(const WString& cursorName)
{
    SetCursor(QL::GetCursorId(cursorName));
}

// --- Press and capture ------------------------------------------------------------

QLRESULT LControl::OnMouseDown(const RCPtr<LMouseButtonParam>& param)
{
    if (!param || !ValidButton(param->Button))
        return E_INVALIDARG;
    if (!m_capture && !IsUsable())
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!m_capture) {
        if (IsNotFocusableInherited()) {
            if (m_parent)
                m_parent->OnChildFocused(self);
        } else {
            SetFocus(true);
        }
        if (!StillAttachedTo(root.Get()))
            return S_OK;
    }
    switch (param->Button) {
    case 1:
        m_drag.lastLeftDown = param;
        OnLeftButtonDown(param);
        break;
    case 2:
        OnMiddleButtonDown(param);
        break;
    default:
        OnRightButtonDown(param);
        break;
    }
    if (!StillAttachedTo(root.Get()))
        return S_OK;
    SendNotification(NID_MOUSE_DOWN, RCPtr<LRefCountedObject>(param));
    if (!m_capture && StillAttachedTo(root.Get()))
        BeginCapture(static_cast<int32_t>(param->Button), param->X, param->Y);
    return S_OK;
}

QLRESULT LControl::BeginCapture(int32_t button, int32_t x, int32_t y)
{
    if (!IsUsable() || m_capture)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (button != 0) {
        if (!ValidButton(static_cast<uint32_t>(button)) || !root || (root->GetMouseButtons() & static_cast<uint32_t>(button)) == 0)
            return S_FALSE;
        m_pressPoint = PointD{std::clamp<double>(x, -kCoordLimit, kCoordLimit) + m_rect.x,
                              std::clamp<double>(y, -kCoordLimit, kCoordLimit) + m_rect.y};
        m_drag.lastDelta = PointD{};
    }
    for (int32_t axis = 0; axis < 2; ++axis)
        if (m_drag.scroll[axis].kinetic)
            StopAutoScroll(axis);
    m_capture = true;
    m_drag.pressTime = m_drag.previousMoveTime = Now();
    m_drag.velocity = PointD{};
    if (root)
        root->SetCaptureControl(self);
    if (button == 1) {
        m_leftPressed = true;
        m_drag.mode = 0;
    } else if (button == 2) {
        m_middlePressed = true;
    } else if (button == 4) {
        m_rightPressed = true;
    }
    UpdateConditions();
    if (button != 0 && m_drag.threshold == 0 && m_capture && StillAttachedTo(root.Get())) {
        bool& pressed = button == 1 ? m_leftPressed : button == 2 ? m_middlePressed : m_rightPressed;
        bool& drag = button == 1 ? m_leftDrag : button == 2 ? m_middleDrag : m_rightDrag;
        pressed = false;
        drag = true;
        UpdateConditions();
        if (button == 1 && m_drag.mode != 0 && StillAttachedTo(root.Get()))
            DragMove(LPointWithModifiersParam::Create(PointL{x, y}, 0, 0));
    }
    return S_OK;
}

QLRESULT LControl::OnCaptureLost()
{
    if (!m_capture)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    m_capture = false;
    m_leftPressed = m_middlePressed = m_rightPressed = false;
    m_leftDrag = m_middleDrag = m_rightDrag = false;
    if (const RCPtr<LRootWindow> root = GetRootWindow())
        if (root->GetCaptureControl().Get() == this)
            root->ReleaseCaptureControl();
    UpdateConditions();
    m_drag.lastLeftDown = nullptr;
    return S_OK;
}

// --- Moves ----------------------------------------------------------------------------

QLRESULT LControl::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const RCPtr<LRootWindow> root = GetRootWindow();
    m_drag.moveTime = Now();
    if ((m_leftPressed || m_middlePressed || m_rightPressed) && !m_drag.inSyntheticMove) {
        const int32_t pressX = static_cast<int32_t>(Geometry::RoundHalfAwayFromZero(m_pressPoint.x - m_rect.x));
        const int32_t pressY = static_cast<int32_t>(Geometry::RoundHalfAwayFromZero(m_pressPoint.y - m_rect.y));
        const int64_t dx = std::llabs(int64_t{param->X} - pressX);
        const int64_t dy = std::llabs(int64_t{param->Y} - pressY);
        if (std::max(dx, dy) >= m_drag.threshold) {
            // Listeners see the pointer at the press point before the drag
            // starts, so a drag is measured from where it began.
            m_drag.inSyntheticMove = true;
            UITarget& target = *this;
            target.OnMouseMove(LPointWithModifiersParam::Create(PointL{pressX, pressY}, param->Modifiers, 0));
            m_drag.inSyntheticMove = false;
            if (!StillAttachedTo(root.Get()))
                return S_OK;
            if (m_leftPressed)
                m_leftDrag = true;
            else if (m_middlePressed)
                m_middleDrag = true;
            else if (m_rightPressed)
                m_rightDrag = true;
            m_leftPressed = m_middlePressed = m_rightPressed = false;
            UpdateConditions();
            if (!StillAttachedTo(root.Get()))
                return S_OK;
        }
    }
    OnPointerMove(param);
    if (!StillAttachedTo(root.Get()))
        return S_OK;
    SendNotification(NID_MOUSE_MOVE, RCPtr<LRefCountedObject>(param));
    if (m_leftDrag && m_drag.mode != 0 && StillAttachedTo(root.Get()))
        DragMove(param);
    m_drag.previousMoveTime = m_drag.moveTime;
    return S_OK;
}

// --- Release and clicks -------------------------------------------------------------

QLRESULT LControl::OnMouseUp(const RCPtr<LMouseButtonParam>& param)
{
    if (!param || !ValidButton(param->Button))
        return E_INVALIDARG;
    if (!IsUsable() && !m_capture)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const RCPtr<LRootWindow> root = GetRootWindow();
    switch (param->Button) {
    case 1:
        OnLeftButtonUp(param);
        break;
    case 2:
        OnMiddleButtonUp(param);
        break;
    default:
        OnRightButtonUp(param);
        break;
    }
    if (!StillAttachedTo(root.Get()))
        return S_OK;
    const bool pressed = param->Button == 1 ? m_leftPressed : param->Button == 2 ? m_middlePressed : m_rightPressed;
    const bool dragging = param->Button == 1 ? m_leftDrag : param->Button == 2 ? m_middleDrag : m_rightDrag;
    const bool clickDue = (pressed || (dragging && m_drag.mode == 0)) && m_hover;

    if (param->Button == 1 && m_leftDrag && m_drag.mode == 6) {
        m_drag.releaseTime = Now();
        // Unsigned difference: right across the clock's wrap.
        if (m_drag.releaseTime - m_drag.previousMoveTime < 100u) {
            const RectD range = GetScrollRange();
            for (int32_t axis = 0; axis < 2; ++axis) {
                if ((m_drag.axes & (axis == 0 ? 1 : 2)) == 0)
                    continue;
                const double v = axis == 0 ? m_drag.velocity.x : m_drag.velocity.y;
                if (std::fabs(v) >= 1000.0) {
                    StartAutoScroll(axis, v, axis == 0 ? range.width : range.height, 0, nullptr);
                    m_drag.scroll[axis].kinetic = true;
                }
            }
        }
    }
    SendNotification(NID_MOUSE_UP, RCPtr<LRefCountedObject>(param));
    if (!StillAttachedTo(root.Get()))
        return S_OK;
    if (m_capture && param->Buttons == 0)
        OnCaptureLost();
    if (clickDue && IsEnabled(true) && StillAttachedTo(root.Get()))
        OnClick(param);
    return S_OK;
}

QLRESULT LControl::OnClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    switch (param->Button) {
    case 1:
        return OnLeftClick(param);
    case 2:
        return OnMiddleClick(param);
    case 4:
        return OnRightClick(param);
    default:
        return E_INVALIDARG;
    }
}

QLRESULT LControl::OnLeftClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    PreLeftClick(param);
    SendNotification(NID_LEFT_CLICK, RCPtr<LRefCountedObject>(param));
    return S_OK;
}

QLRESULT LControl::OnMiddleClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    PreMiddleClick(param);
    SendNotification(NID_MIDDLE_CLICK, RCPtr<LRefCountedObject>(param));
    return S_OK;
}

QLRESULT LControl::OnRightClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    PreRightClick(param);
    SendNotification(NID_RIGHT_CLICK, RCPtr<LRefCountedObject>(param));
    if (const RCPtr<LRefCountedObject> menu = GetContextMenu())
        ShowContextMenu(menu);
    return S_OK;
}

// --- Wheel ---------------------------------------------------------------------------

QLRESULT LControl::OnMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    if (!param)
        return -1;
    const RCPtr<LRootWindow> root = GetRootWindow();
    std::vector<RCPtr<LControl>> tried;
    RCPtr<LControl> current(this);
    while (current) {
        const QLRESULT result =
            param->Direction < 2 ? current->HandleMouseWheel(param) : current->HandleMouseHWheel(param);
        if (result != S_FALSE)
            return result;
        if (current->GetClipToParent() && (!current->m_parent || current->m_parent->GetClipToParent())) {
            current = current->m_parent;
            continue;
        }
        if (!root)
            return S_FALSE;
        tried.push_back(current);
        PointL local;
        RCPtr<LControl> next;
        {
            const ExclusionScope excluded(tried);
            next = root->HitTest(param->GetPoint(), local, false);
        }
        // A control already offered the event never gets it again.
        for (const RCPtr<LControl>& t : tried)
            if (t.Get() == next.Get())
                next = nullptr;
        current = next;
    }
    return S_FALSE;
}

QLRESULT LControl::OnMouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    return LControl::OnMouseWheel(param);
}

// --- Conditions ------------------------------------------------------------------------

void LControl::ConditionsChangingForInput(uint32_t before, uint32_t after)
{
    if (m_drag.cursorId != 0) {
        const bool hover = (after & kCondHover) != 0;
        const bool capture = (after & kCondCapture) != 0;
        const bool hoverChanged = ((before ^ after) & kCondHover) != 0;
        const bool captureEnded = (before & kCondCapture) != 0 && !capture;
        // While the control holds the capture its cursor stays as it is: a
        // drag that leaves the control keeps showing it until the release.
        if (const RCPtr<LRootWindow> root = GetRootWindow()) {
            if (hoverChanged && hover && !capture)
                m_drag.savedCursor = ShowCursorId(*root, m_drag.cursorId);
            else if ((hoverChanged && !hover && !capture) || (captureEnded && !hover))
                root->SetCursor(m_drag.savedCursor);
        }
    }
    if (m_drag.mode != 0 && (before & kCondLeftDrag) != 0 && (after & kCondLeftDrag) == 0)
        EndDrag();
}

void LControl::ConditionsChangedForInput(uint32_t before, uint32_t after)
{
    if (m_drag.mode != 0 && (before & kCondLeftDrag) == 0 && (after & kCondLeftDrag) != 0)
        BeginDrag();
    const bool visibleChanged = ((before ^ after) & kCondVisible) != 0;
    const bool hiddenUnderPointer = m_hover && visibleChanged && (after & kCondVisible) == 0 && !m_capture;
    const bool releasedElsewhere = (before & kCondCapture) != 0 && (after & kCondCapture) == 0 && !m_hover;
    if (hiddenUnderPointer || releasedElsewhere) {
        if (const RCPtr<LRootWindow> root = GetRootWindow()) {
            PointL local;
            root->HitTest(root->GetCursorPosition(), local, true);
        }
    }
}

} // namespace QL
