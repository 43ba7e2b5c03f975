// The combo box: its list placed above or below when it opens, the
// selection kept in step with the list, the label and the text box, and
// the text box's notifications passed on.
#include <ql/ComboBox.h>

#include <ql/ListBox.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>
#include <ql/RootWindow.h>
#include <ql/StringTable.h>
#include <ql/TextBox.h>
#include <ql/TextValidationParams.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

constexpr uint32_t kKeyDown = 0x20280000u, kKeyEnter = 0x200D0000u, kKeyEscape = 0x201B0000u;

} // namespace

LComboBox::LComboBox(const RCPtr<LControl>& parent, const WString& name) : LDropDownControl(parent, name) {}

LComboBox::~LComboBox() = default;

RCPtr<LListBox> LComboBox::GetListBox() const
{
    return RCPtr<LListBox>(dynamic_cast<LListBox*>(FindChild(WString(u"listBox")).Get()));
}

RCPtr<LTextBox> LComboBox::GetTextBox() const
{
    return RCPtr<LTextBox>(dynamic_cast<LTextBox*>(FindChild(WString(u"textBox")).Get()));
}

WString LComboBox::RowText(int32_t row) const
{
    // Row -1, meaning no selection, and a missing list both give an empty text.
    return mListBox && row >= 0 ? mListBox->GetItemText(static_cast<uint32_t>(row)) : WString();
}

// --- Set-up ------------------------------------------------------------------------------------

QLRESULT LComboBox::ReadAttributes()
{
    const QLRESULT result = LDropDownControl::ReadAttributes();
    // Without the parameter the first item is selected at set-up. A negative parameter selects
    // nothing, since Initialize tests for it.
    mInitialSelectedIndex = 0;
    const ConstRCPtr<LStringTable> params = GetDescriptor() ? GetDescriptor()->CreateParams : ConstRCPtr<LStringTable>();
    WString text;
    if (params && params->GetString(WString(u"INITIAL_SELECTED_INDEX"), text))
        mInitialSelectedIndex = text.ToInt();
    return result;
}

QLRESULT LComboBox::Initialize()
{
    if (LDropDownControl::Initialize() < 0)
        return E_FAIL;
    mListBox = GetListBox();
    const RCPtr<LListBox> list = mListBox;
    // A combo box without a list is accepted; mListBox stays null and the other methods test for
    // it.
    if (!list)
        return S_OK;
    if (!mHandler)
        mHandler = LNotificationHandler<LComboBox>::Create(this);
    const RCPtr<LNotificationDistributor> listSender(list);
    // Registered before the list is hidden below, so the combo box hears of that change as well.
    mHandler->AddHandler(&LComboBox::OnListVisibilityChange, listSender, NID_VISIBLITY_CONDITION_CHANGE);
    mHandler->AddHandler(&LComboBox::OnListItemActivated, listSender, NID_ITEM_ACTIVATED);
    if (const RCPtr<LTextBox> textBox = GetTextBox()) {
        const RCPtr<LNotificationDistributor> textSender(textBox);
        // The text box's notifications are sent on as the combo box's own, so listeners need to
        // register with the combo box only.
        mHandler->AddHandler(&LComboBox::PassOn, textSender, NID_TEXTBOX_VALIDATING);
        mHandler->AddHandler(&LComboBox::OnTextBoxValidated, textSender, NID_TEXTBOX_VALIDATED);
        mHandler->AddHandler(&LComboBox::PassOn, textSender, NID_TEXTBOX_TEXT_CHANGE);
        mHandler->AddHandler(&LComboBox::OnTextBoxFocusChange, textSender, NID_HAS_FOCUS_CONDITION_CHANGE);
    }
    list->SetDropDownMode(true);
    list->SetHideOnReleaseOutsideParent(true);
    list->SetVisible(false);
    if (const ConstRCPtr<LStringTable> table = GetStringTable()) {
        list->LoadItemsFromStringTable(table);
        const int32_t initial = mInitialSelectedIndex;
        // An index past the last item is ignored, leaving nothing selected.
        if (initial >= 0 && static_cast<uint32_t>(initial) < list->GetItemCount() &&
            list->SelectItems(static_cast<uint32_t>(initial), -1, true) >= 0) {
            // The text and the index are written directly rather than through SetSelectedIndex, so
            // set-up sends no NID_SELECTION_CHANGE.
            LControl::SetText(RowText(initial));
            mSelectedIndex = initial;
        }
    }
    return S_OK;
}

QLRESULT LComboBox::OnDescriptorApplied()
{
    const QLRESULT result = LDropDownControl::OnDescriptorApplied();
    // Looked up afresh instead of read from mListBox, so this does not depend on Initialize having
    // run.
    const RCPtr<LListBox> list = GetListBox();
    if (!list)
        return E_FAIL;
    list->SetVisible(false);
    const ConstRCPtr<LControlDescriptor>& descriptor = list->GetDescriptor();
    if (!descriptor || !descriptor->Layout)
        return result;
    const LLayoutDescriptor& skin = *descriptor->Layout;
    // Unlimited sizes default to the combo box's width and one row.
    if (skin.XMinSize.Abs == 0 || skin.XMaxSize.Abs == 0) {
        // The branch is also entered when just the maximum is 0; a minimum given by the skin is
        // then kept.
        LSizeLimit minimum = skin.XMinSize;
        if (minimum.Abs == 0) {
            minimum.Bound = true;
            // The fraction is cut off: a combo box 150.6 wide gives a minimum of 150.
            minimum.Abs = std::trunc(GetRect().width);
        }
        list->SetAxisSizeLimits(0, minimum, skin.XMaxSize);
    }
    if (skin.YMinSize.Abs == 0 || skin.YMaxSize.Abs == 0) {
        LSizeLimit minimum = skin.YMinSize;
        if (minimum.Abs == 0) {
            minimum.Bound = true;
            minimum.Rel = 0;
            // The list's row height is the smallest useful height, so at least one item shows.
            minimum.Abs = list->GetItemHeight();
        }
        list->SetAxisSizeLimits(1, minimum, skin.YMaxSize);
    }
    if (list->GetLayout() && list->GetLayout()->YMaxSize.Abs > 0)
        list->UpdateLayout();
    return result;
}

// --- Items and selection ------------------------------------------------------------------------

int32_t LComboBox::AddItem(const WString& text)
{
    // Appends by inserting at the current count. Without a list the 0 does not matter, as
    // InsertItem fails.
    return InsertItem(mListBox ? mListBox->GetItemCount() : 0, LListBox::CreateTextData(text));
}

int32_t LComboBox::InsertItem(uint32_t index, const RCPtr<LTaggableObject>& item)
{
    if (!item)
        return E_INVALIDARG;
    const RCPtr<LListBox> list = mListBox;
    if (!list)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // The list answers with the row the item got, and that row, not the requested index, is used
    // below.
    const int32_t row = list->InsertItem(index, item);
    if (row < 0)
        return row;
    // Keeps the same item selected as rows shift: with row 3 selected, an insert at 1 makes it 4
    // and an insert at 5 leaves it. No notification is sent, as the item has not changed. With
    // nothing selected, a new item whose text equals the field's becomes the selection.
    if (mSelectedIndex >= 0 && row <= mSelectedIndex)
        ++mSelectedIndex;
    else if (mSelectedIndex < 0 && item->ToString() == GetText())
        SetSelectedIndex(row);
    return row;
}

RCPtr<LTaggableObject> LComboBox::GetItem(uint32_t index) const
{
    return mListBox ? mListBox->GetItemData(index) : RCPtr<LTaggableObject>();
}

int32_t LComboBox::SetItemCount(uint32_t count)
{
    const RCPtr<LListBox> list = mListBox;
    if (!list)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    const int32_t result = list->SetItemCount(count);
    // Index 5 is gone once the count is 5, as the last row is then 4.
    if (mSelectedIndex >= 0 && static_cast<uint32_t>(mSelectedIndex) >= count)
        SetSelectedIndex(-1);
    // An open list is placed again for its new height. The mPlacing test stops a listener of
    // NID_DROPDOWN_OPENING that fills the list from starting a second placement inside the first.
    if (IsDropDownOpen() && !mPlacing)
        ShowDropDown(true);
    return result;
}

// Single path for changing the selection after set-up: it keeps the list, the index, the label and
// the text box in step and then tells listeners. Clearing, by a negative index or by the list
// refusing one, leaves the text as it is and sends nothing.
int32_t LComboBox::SetSelectedIndex(int32_t index)
{
    const RCPtr<LListBox> list = mListBox;
    if (!list) {
        mSelectedIndex = -1;
        return -1;
    }
    if (index < 0) {
        mSelectedIndex = -1;
        list->ClearSelection();
        return -1;
    }
    const RCPtr<LControl> self(this);
    const int32_t answer = list->SelectItems(static_cast<uint32_t>(index), -1, true);
    // Worked out before the field is overwritten; selecting the current item again refreshes the
    // texts but sends no notification.
    const bool changed = answer != mSelectedIndex;
    mSelectedIndex = answer < 0 ? -1 : answer;
    if (answer < 0)
        return -1;
    const WString text = RowText(answer);
    // The base version is called on purpose: this class's SetText would look the text up and come
    // back here.
    LControl::SetText(text);
    if (const RCPtr<LTextBox> textBox = GetTextBox())
        textBox->SetText(text);
    if (changed)
        SendNotification(NID_SELECTION_CHANGE);
    // Read again after the notification, since a listener may have selected something else
    // meanwhile.
    return mSelectedIndex;
}

QLRESULT LComboBox::SetText(const WString& text)
{
    // Returns 1 when the text is already there and 0 when it was changed.
    if (text == GetText())
        return 1;
    LControl::SetText(text);
    // A text that matches no item gives -1, which clears the selection but keeps the new text in
    // the field.
    SetSelectedIndex(mListBox ? mListBox->FindItemByText(text, true) : -1);
    return 0;
}

// --- Drop-down -----------------------------------------------------------------------------------

bool LComboBox::IsDropDownOpen() const
{
    // A visible list with no width or no height counts as closed.
    return mListBox && mListBox->GetLayout() && mListBox->GetLayout()->IsVisible && mListBox->GetRect().width > 0 &&
           mListBox->GetRect().height > 0;
}

// Chooses the side of the combo box the list opens on, limits its height to the room there and
// moves it. Afterwards the row matching the field's text is selected and scrolled into view.
void LComboBox::PlaceList(LListBox& list)
{
    const RCPtr<LRootWindow> root = GetRootWindow();
    const double h = GetRect().height;
    const double y = GetRootOrigin().y;
    const double rootHeight = root ? root->GetClientSize().y : 0.0;
    const double content = static_cast<double>(list.GetItemHeight()) * list.GetItemCount();
    const ConstRCPtr<LControlDescriptor>& descriptor = list.GetDescriptor();
    const double skinMax = descriptor && descriptor->Layout ? descriptor->Layout->YMaxSize.Abs : 0.0;
    const double currentMax = list.GetLayout()->YMaxSize.Abs;
    const double above = y - kScreenMargin;
    const double below = rootHeight - (h + y) - kScreenMargin;
    // Take a root 600 high and a field 20 high at y = 500, margins aside: 500 above, 80 below. A
    // content of 180 does not fit below and there is more room above, so the list opens above.
    // With a skin maximum in force, a side that can hold it wins, below first.
    bool openBelow;
    if (currentMax != 0 && skinMax > 0 && (above >= skinMax || below >= skinMax))
        openBelow = below >= skinMax;
    else
        openBelow = below >= content || below >= above;
    // Near an edge the room can come out negative; it is then taken as 0.
    const double space = std::max(openBelow ? below : above, 0.0);

    LSizeLimit minimum = list.GetLayout()->YMinSize;
    LSizeLimit maximum = list.GetLayout()->YMaxSize;
    maximum.Bound = true;
    // Without a skin maximum the limit is set only when needed: content 180 in a space of 500
    // gives 0, meaning no limit, while content 900 gives 500.
    maximum.Abs = skinMax > 0 ? std::min(space, skinMax) : (content > space ? space : 0.0);
    list.SetAxisSizeLimits(1, minimum, maximum);

    LPositionRules position;
    LSizeRules size;
    list.GetLayout()->GetAxisPlacement(1, position, size);
    position.PositionToControl = RefParent;
    position.PositionControlName = WString();
    // Opening below puts the list's top (0) at the field's bottom (1); opening above puts the
    // list's bottom (1) at the field's top (0).
    position.PlacementAnchor = openBelow ? 0.0f : 1.0f;
    position.PositionRel = openBelow ? 1.0f : 0.0f;
    position.PositionAbs = 0;
    position.IsDocked = false;
    size.SizeAbs = std::min(content, space);
    list.SetAxisPlacement(1, position, size);
    list.UpdateLayout();

    const int32_t found = list.FindItemByText(GetText(), true);
    // A text that is not in the list falls back to the first row. This moves the list's selection
    // only; mSelectedIndex stays as it was.
    const uint32_t current = found >= 0 ? static_cast<uint32_t>(found) : 0;
    if (current < list.GetItemCount())
        list.SelectItems(current, -1, true);
    list.EnsureItemVisible(current);
}

QLRESULT LComboBox::ShowDropDown(bool open)
{
    const RCPtr<LListBox> list = mListBox;
    if (!list)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    if (open && GetParent() && !mPlacing) {
        mPlacing = true;
        // Sent before the placement, so that a listener may fill the list and PlaceList then
        // measures the final content.
        SendNotification(NID_DROPDOWN_OPENING);
        PlaceList(*list);
        mPlacing = false;
    }
    // Shown only after it is placed, so the list does not appear at its former position.
    list->SetVisible(open);
    if (open) {
        // The list takes the press over, at the press point in its own
        // coordinates now that it is placed.
        if (list->IsDropDownMode() && m_leftPressed) {
            // A press at (100, 10) in the field with the list placed at (0, 20) becomes (100, -10)
            // in the list's coordinates.
            const RectD& at = list->GetRect();
            list->BeginCapture(1, static_cast<int32_t>(std::round(mPressPoint.x - at.x)),
                               static_cast<int32_t>(std::round(mPressPoint.y - at.y)));
        }
        list->SetFocus(true);
    }
    UpdateLook();
    return S_OK;
}

void LComboBox::HideList()
{
    // The look needs no call here: the list's visibility notification leads to UpdateLook.
    if (mListBox)
        mListBox->SetVisible(false);
}

// --- Input and looks ------------------------------------------------------------------------------

void LComboBox::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    const RCPtr<LControl> self(this);
    if (param && (param->CurrentConditions & kCondLeftPressed) != 0 &&
        (param->PreviousConditions & kCondLeftPressed) == 0) {
        // Kept in this control's coordinates (the parameter's point is in
        // its parent's): the list is placed only when it opens.
        mPressPoint = PointD{param->Point.x - GetRect().x, param->Point.y - GetRect().y};
    }
    // Called after the press point is stored, because the base may open the list in answer to the
    // press and ShowDropDown reads that point.
    LDropDownControl::OnConditionsChanged(param);
    UpdateLook();
}

QLRESULT LComboBox::PreProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return S_FALSE;
    const bool open = IsDropDownOpen();
    // Down and Enter open a closed list. With the list open they are answered with S_FALSE, so
    // they remain for others to handle.
    if (!open && (key->Code == kKeyDown || key->Code == kKeyEnter)) {
        ShowDropDown(true);
        return S_OK;
    }
    if (open && key->Code == kKeyEscape) {
        HideList();
        return S_OK;
    }
    return S_FALSE;
}

QLRESULT LComboBox::ProcessKey(const RCPtr<LKeyParam>& key)
{
    // Escape hides the list but is not used up: the base still gets the key.
    if (key && key->Code == kKeyEscape)
        HideList();
    return LDropDownControl::ProcessKey(key);
}

void LComboBox::UpdateLook()
{
    SelectLook(FieldLookIndex());
}

WString LComboBox::GetToolTipText() const
{
    // When the label is cut off, the full text is shown in place of the usual tool tip.
    return IsLabelTextClipped() ? GetText() : LDropDownControl::GetToolTipText();
}

// --- Notifications ----------------------------------------------------------------------------------

int32_t LComboBox::OnListVisibilityChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    UpdateLook();
    return 0;
}

// Makes the list's caret row the selection. A caret that is out of range clears the selection
// instead.
int32_t LComboBox::OnListItemActivated(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> self(this);
    const int32_t current = mListBox ? mListBox->GetCaretIndex() : -1;
    SetSelectedIndex(mListBox && current >= 0 && static_cast<uint32_t>(current) < mListBox->GetItemCount() ? current
                                                                                                           : -1);
    return 1;
}

int32_t LComboBox::OnTextBoxValidated(const RCPtr<LNotificationDistributor>& sender,
                                      const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    const auto* params = dynamic_cast<const LTextValidationParams*>(notification->GetData().Get());
    const WString text = params ? params->Text : WString();
    // The selection is settled before the notification goes on, so its listeners find the index
    // that belongs to the entered text, or -1 if no item matches. Missing parameters count as an
    // empty text.
    SetSelectedIndex(mListBox ? mListBox->FindItemByText(text, true) : -1);
    return PassOn(sender, notification);
}

// Sends the same id and data again with the combo box as the sender.
int32_t LComboBox::PassOn(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    SendNotification(notification->GetId(), notification->GetData());
    return 0;
}

int32_t LComboBox::OnTextBoxFocusChange(const RCPtr<LNotificationDistributor>&,
                                        const RCPtr<LNotification>& notification)
{
    const auto* conditions = dynamic_cast<const LConditionsParam*>(notification->GetData().Get());
    // Acts only when the focus arrives in the text box: typing and an open list exclude each
    // other. Other condition changes leave the list alone.
    if (conditions && (conditions->CurrentConditions & kCondHasFocus) != 0 &&
        (conditions->PreviousConditions & kCondHasFocus) == 0)
        HideList();
    return 0;
}

void LComboBox::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // Notifications of the list and the text box are in this class's table; what it does not take
    // goes to the base.
    if (!OfferToOwnHandler(mHandler, *this, sender, notification))
        LDropDownControl::Receive(sender, notification);
}

QLRESULT LComboBox::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                              const char16_t* idText)
{
    // Clears the entry in the combo box's own table before the base drops its registration.
    ForgetOwnHandler(mHandler, distributor, idText);
    return LDropDownControl::UnregisterForNotification(distributor, idText);
}

} // namespace QL
