/*
 * Ties a list row to the check box inside it, so that the two act as one control. The box's hover
 * changes highlight the row, and looks selected for the row can be handed on to the box. The box
 * is found by name at each use and may be absent, in which case the row works without it.
 */
#include <ql/CheckedListBox.h>
#include <ql/OwnHandler.h>

namespace QL {

namespace {
constexpr char16_t kCheckBoxName[] = u"checkBox";
}

RCPtr<LButton> LCheckedListBoxItem::GetCheckBox() const
{
    return RCPtr<LButton>(dynamic_cast<LButton*>(FindChild(WString(kCheckBoxName)).Get()));
}

QLRESULT LCheckedListBoxItem::Initialize()
{
    const QLRESULT result = LListBoxItem::Initialize();
    // Must exist before the hover handler is added below; it is made once.
    if (!mItemHandler)
        mItemHandler = LNotificationHandler<LCheckedListBoxItem>::Create(this);
    if (const RCPtr<LControl> checkBox = FindChild(WString(kCheckBoxName))) {
        mItemHandler->AddHandler(&LCheckedListBoxItem::OnCheckBoxHover, RCPtr<LNotificationDistributor>(checkBox),
                                 nid::kHoverConditionChange);
        // The box refuses the focus and shows the row's tool tip, so the user meets one control
        // rather than two.
        checkBox->SetNotFocusable(true);
        checkBox->SetUseParentToolTip(true);
    }
    return result;
}

int32_t LCheckedListBoxItem::OnCheckBoxHover(const RCPtr<LNotificationDistributor>&,
                                             const RCPtr<LNotification>& notification)
{
    const auto* conditions =
        notification ? dynamic_cast<const LConditionsParam*>(notification->GetData().Get()) : nullptr;
    const bool entered = conditions && (conditions->CurrentConditions & kCondHover) != 0 &&
                         (conditions->PreviousConditions & kCondHover) == 0;
    // True only at the moment the pointer enters the box; any other hover notification, such as
    // leaving, clears the highlight.
    SetHighlighted(entered);
    return 1;
}

void LCheckedListBoxItem::Receive(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification)
{
    // The box's hover notification is handled from the row's own table; the rest goes to the base
    // row.
    if (!OfferToOwnHandler(mItemHandler, *this, sender, notification))
        LListBoxItem::Receive(sender, notification);
}

QLRESULT LCheckedListBoxItem::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                        const char16_t* idText)
{
    ForgetOwnHandler(mItemHandler, distributor, idText);
    return LListBoxItem::UnregisterForNotification(distributor, idText);
}

// The row's own look comes first, and if that fails the box is left alone. The box follows only in
// a skinned row with mCheckBoxFollowsLook on; its result does not affect the answer.
bool LCheckedListBoxItem::SelectLookWithCheckBox(int32_t look)
{
    if (Failed(SetLookWeight(look, 1.0f, true)))
        return false;
    if (IsSkinned() && mCheckBoxFollowsLook) {
        if (const RCPtr<LButton> checkBox = GetCheckBox())
            checkBox->SelectLook(look);
    }
    return true;
}

// Changes the box without the row, whatever mCheckBoxFollowsLook says; S_FALSE means the row has
// no skin or no check box.
QLRESULT LCheckedListBoxItem::SelectCheckBoxLook(int32_t look)
{
    const RCPtr<LButton> checkBox = IsSkinned() ? GetCheckBox() : RCPtr<LButton>();
    return checkBox ? checkBox->SelectLook(look) : S_FALSE;
}

} // namespace QL
