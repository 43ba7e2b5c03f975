// The checked combo box: the check box mirrors the selected item, the looks
// tell whether anything is checked, and the list's check changes are
// passed on.
#include <ql/CheckedComboBox.h>

#include <ql/Button.h>
#include <ql/CheckedListBox.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>
#include <ql/VisualPartDescriptor.h>

namespace QL {

LCheckedComboBox::LCheckedComboBox(const RCPtr<LControl>& parent, const WString& name) : LComboBox(parent, name) {}

LCheckedComboBox::~LCheckedComboBox() = default;

// Null when there is no child of that name or it is not a button; callers test for this, so the
// check box is optional.
RCPtr<LButton> LCheckedComboBox::GetCheckBox() const
{
    return RCPtr<LButton>(dynamic_cast<LButton*>(FindChild(WString(u"checkBox")).Get()));
}

QLRESULT LCheckedComboBox::Initialize()
{
    // Fetched before the base sets itself up, because UpdateLook reads this field and may run when
    // the base hides the list.
    mCheckedListBox = RCPtr<LCheckedListBox>(dynamic_cast<LCheckedListBox*>(GetListBox().Get()));
    // LComboBox accepts a missing list, but here a list that is absent or not a checked one makes
    // set-up fail.
    if (Failed(LComboBox::Initialize()) || !mCheckedListBox)
        return E_FAIL;
    if (const RCPtr<LButton> checkBox = GetCheckBox())
        checkBox->SetUseParentToolTip(true);
    mCheckedListBox->SetDropDownMode(true);
    // With icons from the skin the box serves as a picture: a passive button contains no point, so
    // the mouse passes it by.
    if (mCheckedListBox->GetSkinIconCount() > 0)
        SetCheckBoxIgnoresMouse(true);
    if (!mHandler)
        mHandler = LNotificationHandler<LCheckedComboBox>::Create(this);
    // Added after the base's set-up, so check changes made during that set-up are not passed on.
    mHandler->AddHandler(&LCheckedComboBox::OnItemCheckChange, RCPtr<LNotificationDistributor>(mCheckedListBox),
                         NID_ITEM_CHECK_CHANGE);
    return S_OK;
}

void LCheckedComboBox::SetCheckBoxIgnoresMouse(bool ignores)
{
    mCheckBoxIgnoresMouse = ignores;
    if (const RCPtr<LButton> checkBox = GetCheckBox())
        checkBox->SetPassive(ignores);
}

void LCheckedComboBox::ShowItemImage(int32_t index)
{
    const RCPtr<LButton> checkBox = GetCheckBox();
    if (!checkBox)
        return;
    const bool valid = mCheckedListBox && index >= 0 && static_cast<uint32_t>(index) < mCheckedListBox->GetItemCount();
    // An index of -1 or past the end gives a null bitmap, which replaces the previous item's
    // picture in the looks.
    const ConstRCPtr<LBitmap> image =
        valid ? mCheckedListBox->GetItemIcon(static_cast<uint32_t>(index)) : ConstRCPtr<LBitmap>();
    for (uint32_t look = checkBox->GetLookCount(); look-- > 0;)
        checkBox->SetLookBitmap(image, LVisualPartDescriptor::ResizeStretch, static_cast<int32_t>(look), true);
}

// The check box is brought into step before the base call, because the base sends
// NID_SELECTION_CHANGE and its listeners should find the box matching the new item. An invalid
// index changes the picture but leaves the box's value alone.
int32_t LCheckedComboBox::SetSelectedIndex(int32_t index)
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LButton> checkBox = GetCheckBox()) {
        const bool valid =
            mCheckedListBox && index >= 0 && static_cast<uint32_t>(index) < mCheckedListBox->GetItemCount();
        if (valid)
            checkBox->SetValue(mCheckedListBox->IsItemChecked(static_cast<uint32_t>(index)) ? 1.0 : 0.0);
        ShowItemImage(valid ? index : -1);
    }
    return LComboBox::SetSelectedIndex(index);
}

QLRESULT LCheckedComboBox::OnDescriptorApplied()
{
    ShowItemImage(GetSelectedIndex());
    return LComboBox::OnDescriptorApplied();
}

void LCheckedComboBox::UpdateLook()
{
    // One checked item or ten give the same offset: field look 2 becomes 2 +
    // kLookSomethingChecked, and returns to 2 when the count is 0.
    const int32_t look =
        FieldLookIndex() + (mCheckedListBox && mCheckedListBox->GetCheckedCount() > 0 ? kLookSomethingChecked : 0);
    SelectLook(look);
    if (mMirrorLookToCheckBox)
        if (const RCPtr<LButton> checkBox = GetCheckBox())
            checkBox->SelectLook(look);
}

// The list has already updated its count when this arrives. Going from 0 to 1 or from 1 to 0
// updates the look; 2 to 1 does too, but selects the same look again; 2 to 3 is skipped.
int32_t LCheckedComboBox::OnItemCheckChange(const RCPtr<LNotificationDistributor>&,
                                            const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    // Only the first check and the last uncheck change the looks.
    if (mCheckedListBox && mCheckedListBox->GetCheckedCount() <= 1)
        UpdateLook();
    // The data goes on unchanged, so listeners of the combo box get the item's index and value
    // just as the list sent them.
    SendNotification(NID_ITEM_CHECK_CHANGE, notification->GetData());
    return 1;
}

void LCheckedComboBox::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // The check-change table is asked first, then LComboBox, which has a table of its own for the
    // list and the text box.
    if (!OfferToOwnHandler(mHandler, *this, sender, notification))
        LComboBox::Receive(sender, notification);
}

QLRESULT LCheckedComboBox::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                     const char16_t* idText)
{
    // Dropped from this class's table and then from the base's, since both may hold registrations
    // for the same list.
    ForgetOwnHandler(mHandler, distributor, idText);
    return LComboBox::UnregisterForNotification(distributor, idText);
}

} // namespace QL
