/*
 * Keeps a check state and an icon for each list item and mirrors them in the check boxes of the
 * row controls. The records are the truth: setters change a record and then refresh its row, while
 * a user's click travels from the box through OnCheckBox into the record, the selection and a
 * notification to listeners. The number of checked records is kept alongside and must change with
 * them. Automatic checking decides whether a box's value change or its plain click is listened to,
 * so the row registrations have to follow that setting.
 */
#include <ql/AutoNotificationDisabler.h>
#include <ql/CheckedListBox.h>
#include <ql/OwnHandler.h>
#include <ql/DebugOutput.h>
#include <ql/VisualPart.h>
#include <ql/VisualPartDescriptor.h>

#include <exception>
#include <optional>
#include <typeinfo>

namespace QL {

namespace {

constexpr char16_t kItemCheckChange[] = u"NID_ITEM_CHECK_CHANGE";
constexpr char16_t kItemCheckBoxClicked[] = u"NID_ITEM_CHECKBOX_CLICKED";
// The look whose non-client parts are a "Framework.ListBoxWithIcons" skin's icons.
constexpr int32_t kIconLook = 3;

void LogFailure(const LControl& control, const char* what, const std::exception& e)
{
    LDebugOutput::Get().Narrow() << "checked list box \"" << control.GetName().ToUTF8().c_str() << "\": " << what
                                 << " failed: " << e.what() << std::endl;
}

} // namespace

QLRESULT LCheckedListBox::Initialize()
{
    // Made first: rows may be made while the list sets itself up, and each
    // row's check box is registered with this table.
    if (!mCheckHandler)
        mCheckHandler = LNotificationHandler<LCheckedListBox>::Create(this);
    const QLRESULT result = LListBox::Initialize();
    // Only the checked list box itself takes icons from its skin: the
    // pop-up menu and the tree view use look 3 for something else.
    if (typeid(*this) == typeid(LCheckedListBox) && GetLookCount() > static_cast<uint32_t>(kIconLook)) {
        if (const RCPtr<LLook> look = GetLook(kIconLook)) {
            // Parts without a bitmap are passed over and the numbering closes up: bitmap, none,
            // bitmap gives icons 0 and 1.
            for (uint32_t i = 0; i < look->GetNonClientCount(); ++i) {
                const ConstRCPtr<LVisualPart> part = look->GetNonClientPart(i);
                if (part && part->GetBitmap())
                    mIcons.push_back(part->GetBitmap());
            }
            // Also turned on when no part had a bitmap; GetItemIcon then falls back to the
            // records' own icons.
            SetIconMode(true);
        }
    }
    return result;
}

// Overrides the base's access to its records, so both classes work on the one vector kept here.
// The index is not checked, and the reference lasts only until a record is inserted or erased.
LListBox::ItemRecord& LCheckedListBox::GetItemRecord(uint32_t index)
{
    return mCheckedRecords[index];
}

LCheckedListBox::ItemRecord& LCheckedListBox::GetCheckedItemRecord(uint32_t index)
{
    return mCheckedRecords[index];
}

// An index equal to the number of records appends; a larger one is not allowed. Later records move
// up by one.
QLRESULT LCheckedListBox::InsertItemRecord(uint32_t index)
{
    mCheckedRecords.insert(mCheckedRecords.begin() + index, ItemRecord{});
    return S_OK;
}

// The flag has to be read before the erase, because afterwards the same index names the following
// record or none.
QLRESULT LCheckedListBox::EraseItemRecord(uint32_t index)
{
    // The count follows the records it counts.
    if (mCheckedRecords[index].checked)
        --mCheckedCount;
    mCheckedRecords.erase(mCheckedRecords.begin() + index);
    return S_OK;
}

// Whole records are exchanged, so check state and icon travel with the item and the checked count
// stays right. The list can no longer be taken as sorted.
QLRESULT LCheckedListBox::SwapItems(uint32_t a, uint32_t b)
{
    std::swap(mCheckedRecords[a], mCheckedRecords[b]);
    mItemsInOrder = false;
    return S_OK;
}

int32_t LCheckedListBox::SetItemCount(uint32_t n)
{
    const int32_t result = LListBox::SetItemCount(n);
    // Counted from scratch, so the total is right whichever way the base added or dropped records.
    RecountChecked();
    return result;
}

void LCheckedListBox::RecountChecked()
{
    mCheckedCount = 0;
    for (uint32_t i = 0; i < GetItemCount(); ++i)
        mCheckedCount += GetCheckedItemRecord(i).checked ? 1 : 0;
}

bool LCheckedListBox::IsItemChecked(uint32_t index) const
{
    // The range test must come first, since the record access does not check. The cast is needed
    // because that access is not const; the record is only read.
    return index < GetItemCount() && const_cast<LCheckedListBox*>(this)->GetCheckedItemRecord(index).checked;
}

void LCheckedListBox::SetItemChecked(uint32_t index, bool checked)
{
    // Leaving early on an equal state keeps the count right: checking an item twice adds 1 once.
    if (index >= GetItemCount() || GetCheckedItemRecord(index).checked == checked)
        return;
    GetCheckedItemRecord(index).checked = checked;
    mCheckedCount += checked ? 1 : -1;
    int32_t row;
    // Brings the box into step if the item has a row. The box is set quietly, so this does not
    // come back through OnCheckBox as a user's check.
    UpdateItemControl(index, row);
}

ConstRCPtr<LBitmap> LCheckedListBox::GetItemIcon(uint32_t index) const
{
    if (index >= GetItemCount())
        return ConstRCPtr<LBitmap>();
    // Skin icons go before the item's own and repeat down the list: with 3 icons, item 7 gets icon
    // 7 % 3 = 1.
    if (!mIcons.empty())
        return mIcons[index % mIcons.size()];
    return const_cast<LCheckedListBox*>(this)->GetCheckedItemRecord(index).icon;
}

void LCheckedListBox::SetItemIcon(uint32_t index, const ConstRCPtr<LBitmap>& icon)
{
    if (index >= GetItemCount())
        return;
    // Stored even while skin icons take precedence in GetItemIcon.
    GetCheckedItemRecord(index).icon = icon;
    int32_t row;
    UpdateItemControl(index, row);
}

RCPtr<LCheckedListBoxItem> LCheckedListBox::GetCheckedItemControl(uint32_t row) const
{
    return RCPtr<LCheckedListBoxItem>(dynamic_cast<LCheckedListBoxItem*>(GetItemControl(row).Get()));
}

// Listens to one of two notifications: the value change when the box checks itself, the click when
// the listener decides. mAutoCheck must have its final value before this is called.
void LCheckedListBox::RegisterCheckBox(const RCPtr<LButton>& checkBox)
{
    if (!mCheckHandler)
        return;
    const RCPtr<LNotificationDistributor> sender(checkBox);
    if (mAutoCheck)
        mCheckHandler->AddHandler(&LCheckedListBox::OnCheckBoxValueChange, sender, nid::kValueChange);
    else
        mCheckHandler->AddHandler(&LCheckedListBox::OnCheckBoxClicked, sender, nid::kLeftClick);
}

QLRESULT LCheckedListBox::AddItemControl()
{
    const QLRESULT result = LListBox::AddItemControl();
    if (Failed(result))
        return result;
    // The base has just appended the new row, so it is the last one. A row without a check box is
    // accepted and left as the base made it.
    const RCPtr<LCheckedListBoxItem> item = GetCheckedItemControl(GetItemControlCount() - 1);
    const RCPtr<LButton> checkBox = item ? item->GetCheckBox() : RCPtr<LButton>();
    if (!checkBox)
        return result;
    checkBox->SetPassive(mIconMode);
    item->SetCheckBoxFollowsLook(mCheckBoxFollowsLook);
    checkBox->SetAutoValueSet(mAutoCheck);
    RegisterCheckBox(checkBox);
    return result;
}

void LCheckedListBox::SetCheckBoxValue(const RCPtr<LButton>& checkBox, double value)
{
    // Setting the value from the record must not come back as the user's
    // change; the restored registration may fail, which is logged, never
    // thrown out of the row update.
    try {
        // Made only when the box is registered for value changes, and destroyed at the end of the
        // block, after SetValue, which restores the registration.
        std::optional<CAutoNotificationDisabler<LCheckedListBox>> quiet;
        const RCPtr<LNotificationDistributor> sender(checkBox);
        if (mAutoCheck && mCheckHandler && mCheckHandler->IsRegistered(sender, nid::kValueChange))
            quiet.emplace(ConstRCPtr<LNotificationHandler<LCheckedListBox>>(mCheckHandler),
                          ConstRCPtr<LNotificationDistributor>(sender), nid::kValueChange);
        checkBox->SetValue(value);
    } catch (const std::exception& e) {
        LogFailure(*this, "setting a check box", e);
    }
}

QLRESULT LCheckedListBox::UpdateItemControl(uint32_t index, int32_t& row)
{
    const QLRESULT result = LListBox::UpdateItemControl(index, row);
    // A negative row means the item has no row control at the moment; its record is enough until
    // it gets one.
    if (result != S_OK || row < 0)
        return result;
    const RCPtr<LCheckedListBoxItem> item = GetCheckedItemControl(static_cast<uint32_t>(row));
    const RCPtr<LButton> checkBox = item ? item->GetCheckBox() : RCPtr<LButton>();
    if (!checkBox)
        return result;
    // A row past the last item is emptied: its box is unchecked, given a null icon and hidden.
    const bool present = index < GetItemCount();
    SetCheckBoxValue(checkBox, present && GetCheckedItemRecord(index).checked ? 1.0 : 0.0);
    const ConstRCPtr<LBitmap> icon = present ? GetItemIcon(index) : ConstRCPtr<LBitmap>();
    for (uint32_t look = checkBox->GetLookCount(); look-- > 0;) {
        if (checkBox->GetLook(static_cast<int32_t>(look)))
            checkBox->SetLookBitmap(icon, LVisualPartDescriptor::ResizeStretch, static_cast<int32_t>(look), true);
    }
    checkBox->SetVisible(present);
    return result;
}

// Common path for both check-box notifications. The box's parent is the row, and the row gives the
// item index; a row that shows no item is ignored. The count flag tells whether the checked total
// may change.
int32_t LCheckedListBox::OnCheckBox(const RCPtr<LNotificationDistributor>& sender, const char16_t* id, bool count)
{
    const RCPtr<LControl> self(this);
    try {
        const auto* checkBox = dynamic_cast<const LControl*>(sender.Get());
        const int32_t index = checkBox ? GetItemIndexOfControl(checkBox->GetParent().Get()) : -1;
        if (index < 0 || static_cast<uint32_t>(index) >= GetItemCount())
            return 1;
        const double value = checkBox->GetValue();
        const RCPtr<LIndexedDataWithValueParam> param =
            LIndexedDataWithValueParam::Create(RCPtr<LRefCountedObject>(), index, value);
        ItemRecord& record = GetCheckedItemRecord(static_cast<uint32_t>(index));
        const bool checked = value >= 0.5;
        // Compared with the old record, so this must come before the assignment below: a record
        // going from unchecked to checked takes the total from 2 to 3, and a repeated value leaves
        // it alone.
        if (count && checked != record.checked)
            mCheckedCount += checked ? 1 : -1;
        record.checked = checked;
        // Record and count are settled by now, so listeners can read them; LCheckedComboBox relies
        // on the count. The record reference is not used past this point, as listeners may change
        // the items.
        SelectItems(static_cast<uint32_t>(index), index, !mMultipleSelection);
        SendNotification(id, RCPtr<LRefCountedObject>(param));
    } catch (const std::exception& e) {
        LogFailure(*this, "a check-box click", e);
    }
    return 1;
}

int32_t LCheckedListBox::OnCheckBoxValueChange(const RCPtr<LNotificationDistributor>& sender,
                                               const RCPtr<LNotification>&)
{
    return OnCheckBox(sender, kItemCheckChange, true);
}

int32_t LCheckedListBox::OnCheckBoxClicked(const RCPtr<LNotificationDistributor>& sender,
                                           const RCPtr<LNotification>&)
{
    // Without automatic checking the box still shows the record's state:
    // the listener decides and calls SetItemChecked.
    return OnCheckBox(sender, kItemCheckBoxClicked, false);
}

void LCheckedListBox::SetAutoCheck(bool autoCheck)
{
    if (autoCheck == mAutoCheck)
        return;
    // Set before the loop, because RegisterCheckBox reads it to choose the notification.
    mAutoCheck = autoCheck;
    for (uint32_t row = 0; row < GetItemControlCount(); ++row) {
        const RCPtr<LCheckedListBoxItem> item = GetCheckedItemControl(row);
        const RCPtr<LButton> checkBox = item ? item->GetCheckBox() : RCPtr<LButton>();
        if (!checkBox)
            continue;
        checkBox->SetAutoValueSet(autoCheck);
        const RCPtr<LNotificationDistributor> sender(checkBox);
        // Drops the registration of the former mode: turning automatic checking on removes the
        // click, turning it off removes the value change. Leaving it would send both notifications
        // to listeners.
        UnregisterForNotification(sender, autoCheck ? nid::kLeftClick : nid::kValueChange);
        RegisterCheckBox(checkBox);
    }
}

// Changes the rows that exist; AddItemControl applies the same setting to rows made later.
void LCheckedListBox::SetIconMode(bool iconMode)
{
    mIconMode = iconMode;
    for (uint32_t row = 0; row < GetItemControlCount(); ++row) {
        const RCPtr<LCheckedListBoxItem> item = GetCheckedItemControl(row);
        if (const RCPtr<LButton> checkBox = item ? item->GetCheckBox() : RCPtr<LButton>())
            checkBox->SetPassive(iconMode);
    }
}

void LCheckedListBox::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // Check-box notifications are in this class's table, which is asked before the base list.
    if (!OfferToOwnHandler(mCheckHandler, *this, sender, notification))
        LListBox::Receive(sender, notification);
}

QLRESULT LCheckedListBox::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                    const char16_t* idText)
{
    // SetAutoCheck depends on this to remove the old registration from the class's own table as
    // well as from the base.
    ForgetOwnHandler(mCheckHandler, distributor, idText);
    return LListBox::UnregisterForNotification(distributor, idText);
}

} // namespace QL
