// The pop-up menu's rows: the menu's items as list items, row widths with
// the key column, and what each row control shows (key text, enabled state,
// separator, check mark).
#include <ql/ApplicationServices.h>
#include <ql/MeasurementRenderer.h>
#include <ql/NotificationIds.h>
#include <ql/PopupMenu.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

constexpr char16_t kCheckBoxName[] = u"checkBox";
constexpr char16_t kHotKeyLabelName[] = u"hotKeyLabel";
// Looks of the check mark: none, checked, checked under the pointer.
constexpr int32_t kCheckLookNone = 0, kCheckLookChecked = 7, kCheckLookCheckedHot = 8;
// Room beyond the check column and the key column.
constexpr int32_t kRowMargin = 20;

// The clamp comes before the cast because converting a double outside the int32_t range is
// undefined in C++. The fraction is cut toward zero, so 23.9 gives 23 and -23.9 gives -23.
int32_t Trunc(double v)
{
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Sets a flag for a scope and puts the old value back on leaving it.
class Batch
{
public:
    // The flag is held by reference, so it must outlive this object. Since the old value is put
    // back rather than false, an inner Batch on the same flag leaves it set for the outer one.
    explicit Batch(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    ~Batch() { m_flag = m_saved; }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

} // namespace

// Sizes the menu from one live row control, the last one, and then copies the descriptors into the
// list items. Without a menu nothing changes and the result is S_OK. Without a row control the
// result is S_FALSE, with the item count already set but no item filled.
QLRESULT LPopupMenu::RebuildRows()
{
    if (!mMenu)
        return S_OK;
    const RCPtr<LControl> self(this);
    const RCPtr<LMenuDescriptor> menu = mMenu;
    SetItemCount(menu->GetItemCount());
    const uint32_t rows = GetItemControlCount();
    const RCPtr<LCheckedListBoxItem> measuring = rows > 0 ? GetCheckedItemControl(rows - 1) : nullptr;
    if (!measuring)
        return S_FALSE;
    // A negative padding means "not measured yet", so later rebuilds reuse the first result. It is
    // the fixed part of a row's width: with a check box ending at 24 and a key label ending at 190
    // in a row 200 wide, it is 20 + 24 + 10 = 54.
    if (mItemPadding < 0) {
        // A template without either column child measures that column as 0.
        const RCPtr<LControl> checkBox = measuring->FindChild(WString(kCheckBoxName));
        const RCPtr<LControl> keyLabel = measuring->FindChild(WString(kHotKeyLabelName));
        const RectD& row = measuring->GetRect();
        int32_t padding = kRowMargin;
        if (checkBox)
            padding += Trunc(checkBox->GetRect().x + checkBox->GetRect().width);
        if (keyLabel)
            padding += Trunc(row.width - (keyLabel->GetRect().x + keyLabel->GetRect().width));
        mItemPadding = std::max(padding, 0);
    }
    // The separator height is found by turning the measuring row into an empty, blank row and
    // laying it out. Its text and blank state are saved here and put back afterwards, because the
    // same control also shows a real item.
    const WString savedText = measuring->GetText();
    const bool savedBlank = measuring->GetBlank();
    measuring->SetBlank(true);
    measuring->SetText(WString());
    measuring->UpdateLayout();
    mSeparatorHeight = Trunc(measuring->GetRect().height);
    measuring->SetBlank(savedBlank);
    measuring->SetText(savedText);
    mSeparatorCount = 0;
    int32_t widest = 0;
    {
        // The flag covers only the item writes. It has its old value again before the sizes are
        // set and the rows are refreshed.
        const Batch batch(mBatchUpdate);
        // Both counts are tested on each pass, so the loop ends at the shorter of the menu and the
        // list.
        for (uint32_t i = 0; i < menu->GetItemCount() && i < GetItemCount(); ++i) {
            const RCPtr<LMenuItemDescriptor>& item = menu->GetItem(i);
            SetItem(i, RCPtr<LTaggableObject>(item), 0.0, item->HasSubmenu(), item->mIsSeparator);
            SetItemChecked(i, item->mChecked);
            if (item->mIsSeparator)
                ++mSeparatorCount;
            widest = std::max(widest, MeasureMenuItemWidth(i));
        }
    }
    mMaxItemWidth = -1;
    SetMaxItemWidth(widest);
    // The height needs the separator height and the separator count, so it can only be set after
    // the measuring and the loop above.
    SetClientHeight(GetContentHeight());
    SetClientWidth(Trunc(GetBarThickness().x) + widest);
    RefreshItemControls(0);
    return S_OK;
}

// Adds the padding to the width of the item's own label and key text, each in the font of the
// first row control. With padding 54, a label of 80 and a key text of 30 the result is 164.
// Without a renderer or a row control only the padding is returned; an unknown row gives 0.
int32_t LPopupMenu::MeasureMenuItemWidth(uint32_t row) const
{
    const RCPtr<LMenuItemDescriptor> item = GetMenuItem(row);
    if (!item || row >= GetItemCount())
        return 0;
    const ConstRCPtr<LMeasurementRenderer> renderer = GetApplicationServices().GetMeasurementRenderer();
    const RCPtr<LListBoxItem> control = GetItemControlCount() > 0 ? GetItemControl(0) : nullptr;
    double texts = 0;
    if (renderer && control) {
        texts += renderer->MeasureText(item->mLabel, control->GetFont()).width;
        const RCPtr<LControl> keyLabel = control->FindChild(WString(kHotKeyLabelName));
        if (keyLabel && !item->mKeyText.IsEmpty())
            texts += renderer->MeasureText(item->mKeyText, keyLabel->GetFont()).width;
    }
    return std::max(mItemPadding, 0) + Geometry::DoubleToInt(texts);
}

int32_t LPopupMenu::GetContentHeight() const
{
    const int64_t items = GetItemCount();
    // The count dates from the last rebuild while the item count is current. The cap keeps the
    // number of ordinary rows from going negative. Six items with two separators of 8 and rows of
    // 22 give 16 + 88 = 104.
    const int64_t separators = std::min<int64_t>(mSeparatorCount, items);
    const int64_t height = separators * mSeparatorHeight + (items - separators) * mItemHeight;
    return static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT32_MAX));
}

bool LPopupMenu::IsItemSelectable(uint32_t index) const
{
    const RCPtr<LMenuItemDescriptor> item = GetMenuItem(index);
    return item && item->mEnabled && !item->mIsSeparator;
}

QLRESULT LPopupMenu::AddItemControl()
{
    const QLRESULT result = LCheckedListBox::AddItemControl();
    if (Failed(result) || !mHandler)
        return result;
    // The base class has just added the control, so it is the last one. Registering here gives
    // each added row control its own hover handler, whichever item it shows later.
    if (const RCPtr<LListBoxItem> row = GetItemControl(GetItemControlCount() - 1))
        mHandler->AddHandler(&LPopupMenu::OnRowHoverChange, RCPtr<LNotificationDistributor>(row),
                             NID_HOVER_CONDITION_CHANGE);
    return result;
}

// The base class fills the row first and reports through row which control shows the item. The
// menu's own parts are then set on that control; any result but S_OK, or a negative row, ends the
// work early.
QLRESULT LPopupMenu::UpdateItemControl(uint32_t index, int32_t& row)
{
    const QLRESULT result = LCheckedListBox::UpdateItemControl(index, row);
    if (result != S_OK || row < 0)
        return result;
    const RCPtr<LCheckedListBoxItem> control = GetCheckedItemControl(static_cast<uint32_t>(row));
    if (!control)
        return result;
    // A control can stand for an index past the last item. It then gets an empty key text, no
    // check mark and the disabled state, so nothing stays from an item it showed before.
    const RCPtr<LMenuItemDescriptor> item = index < GetItemCount() ? GetMenuItem(index) : nullptr;
    const RCPtr<LControl> keyLabel = control->FindChild(WString(kHotKeyLabelName));
    if (keyLabel)
        keyLabel->SetText(item ? item->mKeyText : WString());
    control->SetBlank(item && item->mIsSeparator);
    control->SetEnabled(item && item->mEnabled);
    int32_t checkLook = kCheckLookNone;
    if (item && item->mChecked)
        checkLook = control->IsHovered() ? kCheckLookCheckedHot : kCheckLookChecked;
    control->SelectCheckBoxLook(checkLook);
    // The key text is drawn with the row's current text colour.
    const RCPtr<LLook> look = control->GetLook(control->GetActiveLookIndex());
    // The look was fetched after the enabled state was set, so if the active look follows that
    // state, the key text takes the new colour.
    if (keyLabel && look && look->GetTextPart())
        keyLabel->SetLookTextPart(look->GetTextPart(), keyLabel->GetActiveLookIndex());
    return result;
}

int32_t LPopupMenu::OnRowHoverChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    // The check mark shows whether the row is under the pointer. The list's
    // own handler of the same notification goes on (result 0).
    const int32_t index = GetItemIndexOfControl(dynamic_cast<const LControl*>(sender.Get()));
    // A negative index means the control shows no item at present, so there is nothing to redraw.
    if (index >= 0) {
        int32_t row;
        UpdateItemControl(static_cast<uint32_t>(index), row);
    }
    return 0;
}

} // namespace QL
