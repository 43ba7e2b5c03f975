// Conditions, notifications sent and received, idle requests, enabling and
// the entry points of the root window's input.
#include <ql/Control.h>

#include <ql/RootWindow.h>

namespace QL {

// --- Notifications ----------------------------------------------------------------

QLRESULT LControl::SendNotification(const char16_t* id, const RCPtr<LRefCountedObject>& data)
{
    const RCPtr<LNotification> notification = LNotification::Create(id, data);
    if (!notification)
        return E_INVALIDARG;
    return DistributeNotification(notification);
}

void LControl::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // Nothing reaches a control before its set-up has finished.
    if (m_handler && m_skinned)
        m_handler->HandleNotification(sender, notification);
}

QLRESULT LControl::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                             const char16_t* idText)
{
    if (m_handler)
        m_handler->RemoveHandler(distributor, idText);
    return RemoveNotificationRegistration(distributor, idText);
}

// --- Conditions -------------------------------------------------------------------

uint32_t LControl::GetConditions() const
{
    uint32_t bits = 0;
    if (m_hasFocus)
        bits |= kCondHasFocus;
    if (m_containsFocus)
        bits |= kCondContainsFocus;
    if (m_hover)
        bits |= kCondHover;
    if (m_hover || m_highlighted)
        bits |= kCondHoverOrHighlighted;
    if (m_capture)
        bits |= kCondCapture;
    if (m_leftPressed)
        bits |= kCondLeftPressed;
    if (m_middlePressed)
        bits |= kCondMiddlePressed;
    if (m_rightPressed)
        bits |= kCondRightPressed;
    if (m_leftDrag)
        bits |= kCondLeftDrag;
    if (m_middleDrag)
        bits |= kCondMiddleDrag;
    if (m_rightDrag)
        bits |= kCondRightDrag;
    if (IsEnabled(false) && IsParentEnabled())
        bits |= kCondEnabled;
    if (IsVisible(true))
        bits |= kCondVisible;
    return bits;
}

void LControl::OnConditionsChanged(const RCPtr<LConditionsParam>&) {}

void LControl::UpdateConditions()
{
    const uint32_t now = GetConditions();
    const uint32_t before = m_conditionsParam->CurrentConditions;
    if (now == before)
        return;
    // Listeners may let go of this control while it notifies.
    const RCPtr<LControl> self(this);
    m_conditionsParam->PreviousConditions = before;
    m_conditionsParam->CurrentConditions = now;
    m_conditionsParam->Point = m_pressPoint;
    ConditionsChangingForInput(before, now);
    OnConditionsChanged(m_conditionsParam);
    SendConditionNotifications(before, now);
    ConditionsChangedForInput(before, now);
    if (((before ^ now) & (kCondEnabled | kCondVisible)) != 0)
        for (uint32_t i = m_children.GetCount(); i-- > 0;) {
            if (i >= m_children.GetCount())
                continue;
            const RCPtr<LControl> child = m_children.GetAt(i, 0);
            child->UpdateConditions();
        }
}

void LControl::SendConditionNotifications(uint32_t before, uint32_t after)
{
    struct Group {
        uint32_t bits;
        const char16_t* id;
    };
    static constexpr Group kGroups[] = {
        {kCondHasFocus, nid::kHasFocusConditionChange},
        {kCondContainsFocus, nid::kContainsFocusConditionChange},
        {kCondHoverOrHighlighted, nid::kHoverConditionChange},
        {kCondCapture, nid::kCaptureConditionChange},
        {kCondLeftPressed | kCondLeftDrag, nid::kLeftDragConditionChange},
        {kCondMiddlePressed | kCondMiddleDrag, nid::kMiddleDragConditionChange},
        {kCondRightPressed | kCondRightDrag, nid::kRightDragConditionChange},
        {kCondEnabled, nid::kEnabledConditionChange},
        {kCondVisible, nid::kVisibilityConditionChange},
    };
    const RCPtr<LRefCountedObject> param(m_conditionsParam);
    SendNotification(nid::kConditionChange, param);
    for (const Group& g : kGroups)
        if (((before ^ after) & g.bits) != 0)
            SendNotification(g.id, param);
}

void LControl::SetHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    UpdateConditions();
}

bool LControl::IsEnabled(bool withAncestors) const
{
    for (const LControl* c = this; c != nullptr; c = c->m_parent.Get()) {
        if (!(c->m_layout && c->m_layout->IsEnabled))
            return false;
        if (!withAncestors)
            break;
    }
    return true;
}

bool LControl::IsParentEnabled() const
{
    return !m_parent || m_parent->IsEnabled(true);
}

bool LControl::IsParentFocused() const
{
    return m_parent && m_parent->m_hasFocus;
}

QLRESULT LControl::SetEnabled(bool enabled)
{
    if (!m_layout || m_layout->IsEnabled == enabled)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    m_layout->IsEnabled = enabled;
    if (!enabled && (m_hasFocus || m_containsFocus) && m_parent)
        m_parent->SetFocus(true);
    if ((IsFocusTarget() || HasFocusableChildren()) && IsParentFocused())
        SetFocus(true);
    UpdateConditions();
    InvalidateWhole();
    InvalidateWithUnclippedDescendants();
    return S_OK;
}

// --- Idle requests ----------------------------------------------------------------

QLRESULT LControl::StartIdleNotifications()
{
    if (m_idleRequests++ > 0)
        return S_OK;
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!root)
        return S_OK;
    const QLRESULT result =
        m_handler ? m_handler->AddHandler(&LControl::OnIdleNotification, root, nid::kIdle) : E_FAIL;
    if (Failed(result))
        m_idleRequests = 0;
    return result;
}

QLRESULT LControl::StopIdleNotifications()
{
    // An unmatched stop changes nothing: the count never goes below 0, so a
    // later start registers again and Detach's loop ends.
    if (m_idleRequests <= 0)
        return S_FALSE;
    if (--m_idleRequests > 0)
        return S_OK;
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!root)
        return S_OK;
    const bool hadEntry = m_handler && m_handler->RemoveHandler(root, nid::kIdle);
    const QLRESULT result = RemoveNotificationRegistration(root, nid::kIdle);
    return hadEntry ? result : E_FAIL;
}

// --- Input entry points --------------------------------------------------------------
// Hover is kept here; presses, captures, drags, wheel and keys are in the
// pointer and keyboard sources.

QLRESULT LControl::OnMouseEnter()
{
    m_hover = true;
    UpdateConditions();
    return S_OK;
}

QLRESULT LControl::OnMouseLeave()
{
    m_hover = false;
    UpdateConditions();
    return S_OK;
}

QLRESULT LControl::OnWindowResized(int32_t, int32_t)
{
    UpdateLayout();
    return S_OK;
}

} // namespace QL
