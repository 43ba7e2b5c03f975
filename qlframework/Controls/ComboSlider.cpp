// The combo slider: the value mirrored between the field and the slider of
// its drop-down panel, the text of the mapped value, and the panel placed
// inside the top-level control when it opens.
#include <ql/ComboSlider.h>

#include <ql/DropDownPlacement.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>
#include <ql/Panel.h>
#include <ql/Slider.h>
#include <ql/ValueText.h>

namespace QL {

LComboSlider::LComboSlider(const RCPtr<LControl>& parent, const WString& name) : LDropDownControl(parent, name) {}

LComboSlider::~LComboSlider() = default;

RCPtr<LSlider> LComboSlider::GetSlider() const
{
    // The panel is looked up in Initialize; before that, or in a skin without one, there is no
    // slider either.
    if (!mDropDownPanel)
        return nullptr;
    return RCPtr<LSlider>(dynamic_cast<LSlider*>(mDropDownPanel->FindChild(WString(u"slider")).Get()));
}

QLRESULT LComboSlider::Initialize()
{
    if (LDropDownControl::Initialize() < 0)
        return E_FAIL;
    // A missing panel does not fail Initialize: the field still works as a value control, but
    // ShowDropDown then answers E_FAIL.
    mDropDownPanel = RCPtr<LPanel>(dynamic_cast<LPanel*>(FindChild(WString(u"dropDownPanel")).Get()));
    if (mDropDownPanel) {
        if (!mHandler)
            mHandler = LNotificationHandler<LComboSlider>::Create(this);
        if (const RCPtr<LSlider> slider = GetSlider())
            mHandler->AddHandler(&LComboSlider::OnSliderValueChange, RCPtr<LNotificationDistributor>(slider),
                                 NID_VALUE_CHANGE);
    }
    return S_OK;
}

// --- Value -----------------------------------------------------------------------------------

double LComboSlider::SetValue(double normalized)
{
    const RCPtr<LControl> self(this);
    // The slider moves first. If it reports the change, OnSliderValueChange stores its value
    // through the base class, which does not come back here; the base call below also covers a
    // control without a slider and supplies the return value.
    if (const RCPtr<LSlider> slider = GetSlider())
        slider->SetValue(normalized);
    return LDropDownControl::SetValue(normalized);
}

int32_t LComboSlider::OnSliderValueChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    // The base's: the override would set the slider again.
    if (const RCPtr<LSlider> slider = GetSlider())
        LDropDownControl::SetValue(slider->GetValue());
    return 1;
}

void LComboSlider::OnValueChanged()
{
    const RCPtr<LControl> self(this);
    // Brings the slider along when the value changed by a way other than SetValue.
    if (const RCPtr<LSlider> slider = GetSlider())
        slider->SetValue(GetValue());
    // The text shows the mapped value, not the normalized one: with a linear range of 0 to 200, a
    // stored 0.25 reads 50.
    SetText(WholeNumberText(NormalizedToValue(GetValue())));
}

// --- Drop-down ------------------------------------------------------------------------------------

bool LComboSlider::IsDropDownOpen() const
{
    return mDropDownPanel && mDropDownPanel->GetLayout() && mDropDownPanel->GetLayout()->IsVisible &&
           mDropDownPanel->GetRect().width > 0 && mDropDownPanel->GetRect().height > 0;
}

QLRESULT LComboSlider::ShowDropDown(bool open)
{
    // A local reference keeps the panel alive through the calls below.
    const RCPtr<LPanel> panel = mDropDownPanel;
    if (!panel)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // Where the skin places the panel, kept inside the top-level control.
    const ConstRCPtr<LControlDescriptor>& descriptor = panel->GetDescriptor();
    // The offset is read from the descriptor on each opening because the placement changes the
    // layout's own position. Closing leaves the position alone.
    if (open && descriptor && descriptor->Layout)
        PlaceDropDownAcross(*this, *panel, descriptor->Layout->XPosition.PositionAbs);
    panel->SetVisible(open);
    // After SetVisible, because FieldLookIndex asks whether the panel is open.
    UpdateLook();
    return S_OK;
}

QLRESULT LComboSlider::OnChildFocused(const RCPtr<LControl>& child)
{
    // Focus landing on the open panel itself is handled here; any other child, or a closed panel,
    // takes the base class's way.
    if (!child || child.Get() != static_cast<LControl*>(mDropDownPanel.Get()) || !IsDropDownOpen())
        return LDropDownControl::OnChildFocused(child);
    const RCPtr<LControl> self(this);
    // Calls LControl's SetFocus directly: the override in LDropDownControl closes an open part, so
    // the panel would vanish as soon as it got the focus.
    if (!HasFocus() && !IsNotFocusable())
        LControl::SetFocus(true);
    return S_OK;
}

// --- Looks --------------------------------------------------------------------------------------------

void LComboSlider::UpdateLook()
{
    // The looks follow the order of FieldLookIndex, 0 to 6.
    SelectLook(FieldLookIndex());
}

void LComboSlider::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    const RCPtr<LControl> self(this);
    // The base class goes first: a press may open the panel there, and the look must show the
    // state after that.
    LDropDownControl::OnConditionsChanged(param);
    UpdateLook();
}

// --- Notifications ---------------------------------------------------------------------------------------

void LComboSlider::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // Three levels in turn: this handler, then the one in LDropDownControl, then LControl.
    if (!OfferToOwnHandler(mHandler, *this, sender, notification))
        LDropDownControl::Receive(sender, notification);
}

QLRESULT LComboSlider::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                 const char16_t* idText)
{
    // Each level keeps separate registrations, so the base call is needed as well.
    ForgetOwnHandler(mHandler, distributor, idText);
    return LDropDownControl::UnregisterForNotification(distributor, idText);
}

} // namespace QL
