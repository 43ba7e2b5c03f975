/*
 * Gives a control its opening and closing behaviour, leaving ShowDropDown and IsDropDownOpen to
 * derived classes. A new left press opens the part and losing the focus closes it. A press that
 * brings the focus while the part is open must only close it: SetFocus notes this, the mouse-down
 * handler turns the note into a swallow flag, and OnConditionsChanged uses that flag up. This
 * relies on those three calls coming in that order.
 */
#include <ql/DropDownControl.h>
#include <ql/OwnHandler.h>

namespace QL {

QLRESULT LDropDownControl::Initialize()
{
    const QLRESULT result = LControl::Initialize();
    if (!mDropDownHandler)
        mDropDownHandler = LNotificationHandler<LDropDownControl>::Create(this);
    // The control listens to its own mouse-down notification, which comes back through Receive.
    mDropDownHandler->AddHandler(&LDropDownControl::OnOwnMouseDown, RCPtr<LNotificationDistributor>(this),
                                 nid::kMouseDown);
    return result;
}

QLRESULT LDropDownControl::SetFocus(bool first)
{
    const RCPtr<LControl> self(this);
    const QLRESULT result = LControl::SetFocus(first);
    // The press that brought the focus here while the part was open closes
    // it; the swallow flag keeps the same press from opening it again.
    if (IsDropDownOpen()) {
        ShowDropDown(false);
        mWasOpenAtFocus = true;
    } else {
        mWasOpenAtFocus = false;
    }
    return result;
}

int32_t LDropDownControl::OnOwnMouseDown(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (mWasOpenAtFocus)
        mSwallowPress = true;
    return 0;
}

void LDropDownControl::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
    if (!param)
        return;
    // Just the change from released to pressed counts; a held button does not open the part again.
    const bool pressed = (param->CurrentConditions & kCondLeftPressed) != 0 &&
                         (param->PreviousConditions & kCondLeftPressed) == 0;
    if (!pressed)
        return;
    if (mSwallowPress)
        mSwallowPress = false;
    else
        ShowDropDown(true);
}

int32_t LDropDownControl::FieldLookIndex() const
{
    // Closed looks add 2 for hover and 1 for focus, so hovered with focus gives 3. Open gives 4 or
    // 5, disabled 6.
    if (!IsEnabled(true))
        return 6;
    if (IsDropDownOpen())
        return IsHovered() ? 5 : 4;
    return (IsHovered() ? 2 : 0) + (HasFocus() || ContainsFocus() ? 1 : 0);
}

QLRESULT LDropDownControl::KillFocus()
{
    const RCPtr<LControl> self(this);
    ShowDropDown(false);
    return LControl::KillFocus();
}

void LDropDownControl::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    if (!OfferToOwnHandler(mDropDownHandler, *this, sender, notification))
        LControl::Receive(sender, notification);
}

QLRESULT LDropDownControl::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                     const char16_t* idText)
{
    ForgetOwnHandler(mDropDownHandler, distributor, idText);
    return LControl::UnregisterForNotification(distributor, idText);
}

} // namespace QL
