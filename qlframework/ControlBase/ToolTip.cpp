#include <ql/ToolTip.h>

#include <ql/ApplicationServices.h>
#include <ql/ControlFactory.h>
#include <ql/RootWindow.h>

#include <algorithm>

namespace QL {

namespace {

// When a visible tip was last hidden, shared by every tip. "Never" is kept
// apart from any clock value: a clock near 0 (or one that wrapped) must not
// make the first tip skip its wait.
struct LastHide
{
    bool known = false;
    uint32_t time = 0;
};

LastHide& LastHideTime()
{
    static LastHide last;
    return last;
}

uint32_t Now()
{
    return GetApplicationServices().GetTimeMilliseconds();
}

} // namespace

void LToolTip::ResetLastHideTime() noexcept
{
    LastHideTime() = LastHide{};
}

QLRESULT LControl::ShowToolTip(bool show)
{
    const RCPtr<LControl> self(this);
    if (!show) {
        const RCPtr<LControl> child = FindChild(WString(u"toolTip"));
        if (auto* tip = dynamic_cast<LToolTip*>(child.Get()))
            tip->Hide();
        return S_OK;
    }
    const WString text = GetToolTipText();
    if (text.IsEmpty())
        return S_FALSE;
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    const ConstRCPtr<LControlDescriptor> descriptor =
        factory ? factory->FindControlDescriptor(WString(u"toolTip")) : ConstRCPtr<LControlDescriptor>();
    if (!descriptor)
        return S_FALSE;
    // The previous tip may still wait for removal under the same name.
    ProcessPendingRemovals();
    const RCPtr<LControl> created = factory->CreateControlFromDescriptor(descriptor, ConstRCPtr<LControl>(self));
    const RCPtr<LToolTip> tip(dynamic_cast<LToolTip*>(created.Get()));
    if (!tip) {
        if (created)
            created->Detach();
        return S_FALSE;
    }
    tip->SetText(text);
    tip->Arm();
    return S_OK;
}

QLRESULT LToolTip::ReadAttributes()
{
    SetNotFocusable(true);
    return S_OK;
}

QLRESULT LToolTip::OnDescriptorApplied()
{
    const QLRESULT result = LControl::OnDescriptorApplied();
    SetVisible(false);
    return result;
}

void LToolTip::Arm()
{
    const RCPtr<LControl> self(this);
    const RCPtr<LRootWindow> root = GetRootWindow();
    // At least 1: an unbound maximum of 0 would mean "no limit at all".
    const int32_t clientWidth = root ? root->GetClientSize().x : 0;
    LSizeLimit maximum;
    maximum.Bound = false;
    maximum.Abs = std::max(1, clientWidth - kWindowMargin);
    const LSizeLimit minimum = GetLayout() ? GetLayout()->XMinSize : LSizeLimit{};
    SetAxisSizeLimits(0, minimum, maximum);

    const uint32_t now = Now();
    m_stateTime = now;
    const LastHide& last = LastHideTime();
    if (last.known && now - last.time < kQuickShowMs) {
        m_state = Showing;
        Place();
        SetVisible(true);
    } else {
        m_state = Waiting;
    }
    StartIdleNotifications();
}

void LToolTip::OnIdle()
{
    const RCPtr<LControl> self(this);
    const uint32_t now = Now();
    if (m_state == Waiting && now - m_stateTime > kShowDelayMs) {
        m_state = Showing;
        m_stateTime = now;
        Place();
        SetVisible(true);
    } else if (m_state == Showing && now - m_stateTime > kShowTimeMs) {
        Hide();
    }
}

void LToolTip::Place()
{
    const RCPtr<LControl> parent = GetParent();
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!parent || !root || !GetLayout())
        return;
    const RCPtr<LControl> self(this);
    const PointL pointer = root->GetCursorPosition();
    const PointL client = root->GetClientSize();
    const PointD parentOrigin = parent->GetRootOrigin();
    const PointD scroll = parent->GetScrollOffset();
    for (int32_t axis = 0; axis < 2; ++axis) {
        const double size = axis == 0 ? GetRect().width : GetRect().height;
        double p = axis == 0 ? pointer.x : pointer.y + kPointerOffset;
        const double limit = axis == 0 ? client.x : client.y;
        if (p + size > limit)
            p = limit - size;
        if (p < 0)
            p = 0;
        LPositionRules position;
        position.PlacementAnchor = 0;
        position.PositionToControl = RefParent;
        position.PositionRel = 0;
        position.PositionAbs = p - ((axis == 0 ? parentOrigin.x : parentOrigin.y) - (axis == 0 ? scroll.x : scroll.y));
        const LSizeRules size_ = axis == 0 ? GetLayout()->XSize : GetLayout()->YSize;
        SetAxisPlacement(axis, position, size_);
    }
}

void LToolTip::Hide()
{
    const RCPtr<LControl> self(this);
    if (m_state != Idle) {
        m_state = Idle;
        StopIdleNotifications();
    }
    if (IsVisible(false)) {
        LastHideTime().known = true;
        LastHideTime().time = Now();
    }
    if (const RCPtr<LControl> parent = GetParent())
        parent->QueueChildRemoval(self);
}

} // namespace QL
