// The button: automatic value, radio groups, auto-repeat, the simulated
// click and the choice of look by state.
#include <ql/Button.h>

#include <ql/ApplicationServices.h>
#include <ql/Label.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>
#include <ql/RootWindow.h>

namespace QL {

namespace {

// The elapsed-time clock is a sum of doubles: a delay that has run to within
// a nanosecond has run, or a repeat would wait a whole idle pass more.
constexpr double kTimeEps = 1e-9;

} // namespace

// Press times, repeat times and simulated-click times are all read here, so their differences are
// seconds of one clock.
double LButton::Now()
{
    return GetApplicationServices().GetElapsedSeconds();
}

QLRESULT LButton::Initialize()
{
    const QLRESULT result = LControl::Initialize();
    if (Failed(result))
        return result;
    // The handler is made once, so a repeated set-up keeps the registrations already in it.
    if (!m_handler)
        m_handler = LNotificationHandler<LButton>::Create(this);
    // Local hot keys hand their command to the control directly.
    if (Failed(m_handler->RegisterDirectHandler(&LButton::OnSimulateClickNotification, NID_SIMULATE_CLICK)))
        return E_FAIL;
    // A parameter that is not present leaves the corresponding setting as it was, rather than
    // forcing it to false.
    const ConstRCPtr<LStringTable> params = GetDescriptor() ? GetDescriptor()->CreateParams : ConstRCPtr<LStringTable>();
    bool present = false;
    const bool autoValue = ReadsTrue(params, u"AUTO_VALUE_SET", present);
    if (present)
        SetAutoValueSet(autoValue);
    const bool radio = ReadsTrue(params, u"IS_RADIO", present);
    if (present)
        SetIsRadio(radio);
    return result;
}

QLRESULT LButton::SetAutoValueSet(bool on)
{
    m_autoValueSet = on;
    return S_OK;
}

QLRESULT LButton::SetIsRadio(bool on)
{
    m_isRadio = on;
    return S_OK;
}

// Returns the state read back after SetValue, not the one asked for.
bool LButton::SetChecked(bool checked)
{
    SetValue(checked ? 1.0 : 0.0);
    return IsChecked();
}

WString LButton::GetToolTipText() const
{
    return ClippedLabelToolTip(*this);
}

bool LButton::ContainsPoint(const PointL& point) const
{
    return !m_passive && LControl::ContainsPoint(point);
}

QLRESULT LButton::SetEnabled(bool enabled)
{
    // Keeps the button alive across the base call, so UpdateLookState still has an object to work
    // on.
    const RCPtr<LControl> self(this);
    const QLRESULT result = LControl::SetEnabled(enabled);
    UpdateLookState();
    return result;
}

void LButton::PreLeftClick(const RCPtr<LMouseButtonParam>&)
{
    // A plain button toggles, 0 to 1 and 1 to 0. A radio button is set to 1 even when it is
    // checked already, so clicking it again cannot leave its group empty.
    if (m_autoValueSet)
        SetValue(!m_isRadio && IsChecked() ? 0.0 : 1.0);
}

// Checking a radio button sets the other radio buttons under the same parent to 0. If that brings
// a sibling into this method, its IsChecked is false, so the clearing does not spread back.
void LButton::OnValueChanged()
{
    const RCPtr<LControl> self(this);
    if (m_isRadio && IsChecked()) {
        if (const RCPtr<LControl> parent = GetParent()) {
            // Each sibling's change is heard by its listeners, who may change
            // the list: it is read afresh at every step.
            for (uint32_t i = parent->GetChildren().GetCount(); i-- > 0;) {
                // With 5 children, a listener that removes two while child 4 is handled leaves 3,
                // so the next index, 3, is past the end and is skipped.
                if (i >= parent->GetChildren().GetCount())
                    continue;
                const RCPtr<LControl> sibling = parent->GetChildren().GetAt(i, 0);
                auto* button = dynamic_cast<LButton*>(sibling.Get());
                if (button && button != this && button->m_isRadio)
                    button->SetValue(0.0);
            }
        }
    }
    UpdateLookState();
}

void LButton::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    const RCPtr<LControl> self(this);
    const uint32_t before = param ? param->PreviousConditions : 0;
    // Without a parameter the previous conditions count as 0, so each condition that holds now is
    // taken as having just come on.
    const uint32_t after = param ? param->CurrentConditions : GetConditions();
    const auto cameOn = [before, after](uint32_t bit) { return (before & bit) == 0 && (after & bit) != 0; };
    if (m_autoRepeat) {
        // A press sends one repeat notification at once. OnIdle sends the next after m_repeatDelay
        // and later ones after m_repeatInterval.
        if (cameOn(kCondLeftPressed) && IsEnabled(true) && !m_repeating) {
            m_repeating = true;
            HoldIdle();
            m_lastRepeatTime = Now();
            m_timeToNextRepeat = m_repeatDelay;
            SendNotification(NID_BUTTON_AUTOREPEAT);
        }
        // Time spent outside the button does not count.
        if (cameOn(kCondHoverOrHighlighted))
            m_lastRepeatTime = Now();
        // Losing the capture ends the repeat. Leaving the button with the pointer does not, so the
        // repeat resumes on return.
        if ((before & kCondCapture) != 0 && (after & kCondCapture) == 0) {
            m_repeating = false;
            ReleaseIdleIfDone();
        }
    }
    UpdateLookState();
}

QLRESULT LButton::PreProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key || key->Code != kEnterKeyCode)
        return S_FALSE;
    SimulateClick();
    return S_OK;
}

// Shows the pressed look and gives the click later: OnIdle calls FinishSimulatedClick once
// m_simulatedClickHold seconds have passed.
void LButton::SimulateClick()
{
    const RCPtr<LControl> self(this);
    // A second request during the hold delivers the pending click first, so it is not lost when
    // the hold starts afresh.
    if (m_simulatedClick) {
        m_simulatedClick = false;
        ClickNow();
    }
    // Set before the focus moves, because UpdateLookState does nothing while the flag is on and so
    // cannot replace the pressed look.
    m_simulatedClick = true;
    SetFocus(true);
    HoldIdle();
    m_simulatedClickStart = Now();
    SelectLook(IsChecked() ? kLookChecked + kLookPressed : kLookPressed);
    InvalidateWhole();
}

void LButton::FinishSimulatedClick()
{
    // The flag must go first: ReleaseIdleIfDone and UpdateLookState both return early while it is
    // set. The click comes last, when listeners find the button's state settled and may start
    // another simulated click.
    m_simulatedClick = false;
    ReleaseIdleIfDone();
    m_simulatedClickStart = 0;
    UpdateLookState();
    ClickNow();
}

void LButton::ClickNow()
{
    const RCPtr<LControl> self(this);
    if (m_autoRepeat)
        SendNotification(NID_BUTTON_AUTOREPEAT);
    // A button outside any window has no held buttons to report.
    const RCPtr<LRootWindow> root = GetRootWindow();
    const uint32_t held = root ? root->GetMouseButtons() : 0;
    OnLeftClick(LMouseButtonParam::Create(1, PointL{0, 0}, 0, false, held, 0));
}

void LButton::OnIdle()
{
    const RCPtr<LControl> self(this);
    const double now = Now();
    if (m_simulatedClick && now - m_simulatedClickStart >= m_simulatedClickHold - kTimeEps)
        FinishSimulatedClick();
    if (m_repeating && m_hover && IsEnabled(true)) {
        // With 0.5 s to go and 0.2 s since the last stamp, 0.3 s remain. Passes with the pointer
        // away skip this block and leave the stamp old, which is why the return of the pointer
        // renews it.
        m_timeToNextRepeat -= now - m_lastRepeatTime;
        m_lastRepeatTime = now;
        if (m_timeToNextRepeat <= kTimeEps) {
            // The wait restarts in full and the overshoot is dropped, so one late idle pass sends
            // one notification and not a burst.
            m_timeToNextRepeat = m_repeatInterval;
            SendNotification(NID_BUTTON_AUTOREPEAT);
        }
    }
}

// The repeat and the simulated click share one idle subscription. m_idleHeld pairs a single start
// with a single stop even when both ask for it.
void LButton::HoldIdle()
{
    if (m_idleHeld)
        return;
    m_idleHeld = true;
    StartIdleNotifications();
}

// Callers clear their own flag before calling; idle notifications go on while the other use still
// needs them.
void LButton::ReleaseIdleIfDone()
{
    if (!m_idleHeld || m_repeating || m_simulatedClick)
        return;
    m_idleHeld = false;
    StopIdleNotifications();
}

// Look indices are sums: a checked, focused button under the pointer gives kLookHover +
// kLookFocused + kLookChecked. A disabled button ignores pointer and focus.
int32_t LButton::GetStateLookIndex() const
{
    const bool checked = IsChecked();
    if (!IsEnabled(true))
        return checked ? kLookCheckedDisabled : kLookDisabled;
    int32_t index = kLookNormal;
    // While captured with the pointer away, the button shows the normal look unless
    // m_pressedWhenAway keeps it pressed.
    if (m_capture && m_leftDrag && (m_hover || m_pressedWhenAway))
        index = kLookPressed;
    else if (m_hover && !m_capture)
        index = kLookHover;
    if (m_hasFocus)
        index += kLookFocused;
    if (checked)
        index += kLookChecked;
    return index;
}

void LButton::UpdateLookState()
{
    // A passive button keeps the look its owner selects, and a simulated click keeps the pressed
    // look until it finishes.
    if (m_passive || m_simulatedClick)
        return;
    SelectLook(GetStateLookIndex());
}

int32_t LButton::OnSimulateClickNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (IsEnabled(true))
        SimulateClick();
    return 1;
}

void LButton::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // The button's own table is asked first; what it does not take goes to the base class.
    if (!OfferToOwnHandler(m_handler, *this, sender, notification))
        LControl::Receive(sender, notification);
}

QLRESULT LButton::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                            const char16_t* idText)
{
    // A registration may sit in the button's own table or in the base class, so both are told. The
    // result is the base's.
    ForgetOwnHandler(m_handler, distributor, idText);
    return LControl::UnregisterForNotification(distributor, idText);
}

} // namespace QL
