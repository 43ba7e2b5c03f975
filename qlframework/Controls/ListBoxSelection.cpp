// The list box's selection, keys, clicks, activation and sorting.
#include <ql/DebugOutput.h>
#include <ql/InputParams.h>
#include <ql/ListBox.h>
#include <ql/ListRows.h>

#include <algorithm>
#include <exception>

namespace QL {

namespace {

// Keeps which items of a list box are selected and turns clicks, arrow keys and drags into changes
// of that selection. A selected item is one whose record value is at least 0.5, while an anchor
// and a caret index, -1 when unset, mark the two ends of the last range. Most changes go through
// SelectItems, DeselectItem or ClearSelection, which report through NotifySelectionChange. In
// drop-down mode items are picked by hover or drag and activated on button release, not by a
// press. Sorting reorders the records and moves the anchor and caret with the items they marked.
constexpr char16_t kSelectionChange[] = u"NID_SELECTION_CHANGE";
constexpr char16_t kItemActivated[] = u"NID_ITEM_ACTIVATED";
constexpr char16_t kItemDoubleClicked[] = u"NID_ITEM_DOUBLE_CLICKED";
constexpr char16_t kItemHoverChange[] = u"NID_ITEM_HOVER_CONDITION_CHANGE";
constexpr char16_t kItemLeftDragChange[] = u"NID_ITEM_LEFT_DRAG_CONDITION_CHANGE";

// Key codes, compared exactly (key-down, no modifiers but Shift where named).
constexpr uint32_t kKeyReturn = 0x200D0000u, kKeyPageUp = 0x20210000u, kKeyPageDown = 0x20220000u,
                   kKeyEnd = 0x20230000u, kKeyHome = 0x20240000u, kKeyLeft = 0x20250000u, kKeyUp = 0x20260000u,
                   kKeyRight = 0x20270000u, kKeyDown = 0x20280000u, kShift = 0x02000000u;
// Mouse modifiers.
constexpr uint32_t kModCtrl = 0x01, kModShift = 0x08;

// kLine and kPage move a bar relative to its current value; kEnds ignores that value and jumps to
// 0 or 1.
enum StepKind { kLine, kPage, kEnds };

void LogFailure(const LControl& control, const char* what, const std::exception& e)
{
    // The pointer from c_str() stays valid because the temporary UTF-8 string lives until the end
    // of the whole output statement.
    LDebugOutput::Get().Narrow() << "list box \"" << control.GetName().ToUTF8().c_str() << "\": " << what
                                 << " failed: " << e.what() << std::endl;
}

// The enabled item control a condition change came from, and the change;
// both empty for anything else.
struct ItemConditionChange
{
    RCPtr<LControl> control;
    // Borrowed from the notification's data, so it may be used only while that notification still
    // holds the data.
    const LConditionsParam* conditions = nullptr;
};

ItemConditionChange EnabledItemChange(const RCPtr<LNotificationDistributor>& sender,
                                      const RCPtr<LNotification>& notification)
{
    RCPtr<LControl> control(dynamic_cast<LControl*>(sender.Get()));
    const auto* conditions =
        notification ? dynamic_cast<const LConditionsParam*>(notification->GetData().Get()) : nullptr;
    // Either both members are filled or neither is, which lets the callers test conditions alone
    // and then dereference control.
    if (!control || !conditions || !control->IsEnabled(false))
        return {};
    return {control, conditions};
}

} // namespace

bool LListBox::IsItemSelected(uint32_t index) const
{
    // An index past the end counts as not selected, so callers can probe index + 1 without
    // checking the range first.
    return index < GetItemCount() && GetItemRecord(index).value >= 0.5;
}

// Selects from first to last in either direction and returns first, or the negative E_INVALIDARG.
// A negative last means just the one item. With exclusive set, everything outside the range is
// deselected. For example, first 5 and last 2 select items 2 to 5, with the anchor at 5 and the
// caret at 2.
int32_t LListBox::SelectItems(uint32_t first, int32_t last, bool exclusive)
{
    const uint32_t count = GetItemCount();
    // Also rejects each call on an empty list, so count - 1 below cannot wrap around.
    if (first >= count)
        return E_INVALIDARG;
    const uint32_t end = last < 0 ? first : std::min<uint32_t>(static_cast<uint32_t>(last), count - 1);
    // The selection is already as asked, so the item is only scrolled into view: the anchor and
    // caret stay put and nobody is notified.
    if (first == end && IsItemSelected(first) && (!exclusive || mSelectedCount == 1)) {
        EnsureItemVisible(first);
        return static_cast<int32_t>(first);
    }
    mAnchorIndex = static_cast<int32_t>(first);
    mCaretIndex = static_cast<int32_t>(end);
    bool changed = false;
    const uint32_t low = std::min(first, end), high = std::max(first, end);
    if (!exclusive) {
        for (uint32_t i = low; i <= high; ++i) {
            if (!IsItemSelected(i)) {
                SetItemValue(i, 1.0);
                changed = true;
            }
        }
    } else {
        // From the last item down; outside the range only while anything
        // selected may be left there.
        for (uint32_t i = count; i-- > 0;) {
            // With nothing selected any more above the range, the index jumps to high + 1 and the
            // loop's decrement lands on high. In a list of 1000 with range 2 to 4 and no
            // selection, the walk goes from 999 straight to 4. This depends on SetItemValue
            // keeping mSelectedCount current.
            const bool inside = i >= low && i <= high;
            if (!inside && mSelectedCount == 0 && i > high)
                i = high + 1;
            else if (inside != IsItemSelected(i)) {
                SetItemValue(i, inside ? 1.0 : 0.0);
                changed = true;
            }
        }
    }
    EnsureItemVisible(static_cast<uint32_t>(mCaretIndex));
    if (changed)
        NotifySelectionChange();
    return static_cast<int32_t>(first);
}

// OnSelectionChanged runs in both modes, but the outside notification is held back in drop-down
// mode.
void LListBox::NotifySelectionChange()
{
    OnSelectionChanged();
    if (!mDropDownMode)
        SendNotification(kSelectionChange);
}

// Deselects one item and, if it was the anchor or caret, moves that end to an item still selected
// where it can. S_FALSE means the item was out of range or not selected, and nothing changed.
QLRESULT LListBox::DeselectItem(uint32_t index)
{
    const uint32_t count = GetItemCount();
    if (!IsItemSelected(index))
        return S_FALSE;
    SetItemValue(index, 0.0);
    const int32_t item = static_cast<int32_t>(index);
    if (mSelectedCount == 0) {
        mAnchorIndex = mCaretIndex = -1;
    } else if (item == mCaretIndex) {
        // The caret tries the next item, then the previous one, then the anchor, and last the
        // highest selected item. With 2 to 5 selected, anchor 2 and caret 5, deselecting 5 finds 6
        // unselected and 4 selected, so the caret becomes 4 and the anchor stays at 2.
        const int32_t oldCaret = mCaretIndex;
        if (IsItemSelected(index + 1))
            mCaretIndex = item + 1;
        else if (index > 0 && IsItemSelected(index - 1))
            mCaretIndex = item - 1;
        else if (mAnchorIndex != item && mAnchorIndex < static_cast<int64_t>(count))
            mCaretIndex = mAnchorIndex;
        else {
            int32_t highest = -1;
            for (uint32_t i = count; i-- > 0 && highest < 0;)
                if (IsItemSelected(i))
                    highest = static_cast<int32_t>(i);
            mAnchorIndex = mCaretIndex = highest;
        }
        // If both ends sat on the deselected item, the anchor goes along to the caret's new place.
        if (mAnchorIndex == oldCaret)
            mAnchorIndex = mCaretIndex;
    } else if (item == mAnchorIndex) {
        // Only direct neighbours are tried here. Without a selected one the anchor becomes -1, and
        // Shift with an arrow key then selects a single item instead of extending a range.
        mAnchorIndex = IsItemSelected(index + 1) ? item + 1 : (index > 0 && IsItemSelected(index - 1)) ? item - 1 : -1;
    }
    NotifySelectionChange();
    return S_OK;
}

void LListBox::ClearSelection()
{
    bool changed = false;
    // Stops as soon as mSelectedCount reaches zero, so the items below the lowest selected one are
    // not visited.
    for (uint32_t i = GetItemCount(); i-- > 0 && mSelectedCount > 0;) {
        if (IsItemSelected(i)) {
            SetItemValue(i, 0.0);
            changed = true;
        }
    }
    // Both ends are reset even when nothing was selected, but listeners hear only of a real
    // change.
    mAnchorIndex = mCaretIndex = -1;
    if (changed)
        NotifySelectionChange();
}

// Returns a member that is refilled on each call, in ascending order. A reference kept from an
// earlier call therefore shows the newer contents, so copy the array before changing the selection
// in a loop over it.
const Array<unsigned int>& LListBox::GetSelectedIndexes()
{
    mSelectedIndexes.SetCount(0);
    for (uint32_t i = 0; i < GetItemCount(); ++i)
        if (IsItemSelected(i))
            mSelectedIndexes.AddItem(i);
    return mSelectedIndexes;
}

void LListBox::ActivateItem(uint32_t index)
{
    if (index >= GetItemCount() || !IsItemSelectable(index))
        return;
    // The activation handler or hiding the list may drop the last outside reference; this one
    // keeps the object alive for the calls that follow.
    const RCPtr<LControl> self(this);
    OnItemActivated(index);
    if (mDropDownMode)
        SetVisible(false);
    // Read only after the handler has run, since the handler may have detached the list from its
    // parent.
    if (GetParent())
        SendNotification(kItemActivated);
}

// Searches from the end, so among items with equal text the highest index wins. Records without
// data are passed over.
int32_t LListBox::FindItemByText(const WString& text, bool caseSensitive) const
{
    for (uint32_t i = GetItemCount(); i-- > 0;) {
        if (GetItemRecord(i).data && GetItemText(i).Compare(text, caseSensitive) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Searches forward from the item after start, wraps around and tries start itself last. With 5
// items and start 3 the order is 4, 0, 1, 2, 3. A start out of range becomes -1, which begins at
// item 0, and an empty list skips the loop and its modulo.
int32_t LListBox::FindAndSelectItem(const WString& text, int32_t start, bool caseSensitive)
{
    const int64_t count = GetItemCount();
    const int64_t from = (start < -1 || start >= count) ? -1 : start;
    for (int64_t k = 1; k <= count; ++k) {
        const uint32_t i = static_cast<uint32_t>((from + k) % count);
        if (GetItemRecord(i).data && GetItemText(i).Compare(text, caseSensitive) == 0)
            return SelectItems(i, -1, true);
    }
    return -1;
}

// --- Clicks and keys -------------------------------------------------------------------

void LListBox::ClickItem(uint32_t index, uint32_t modifiers)
{
    if (!mMultipleSelection) {
        SelectItems(index, static_cast<int32_t>(index), true);
        return;
    }
    // In any selection mode but 1 a plain click toggles the item; in mode 1 that takes Ctrl
    // without Shift.
    const bool toggle = mSelectionMode != 1 || (modifiers & (kModCtrl | kModShift)) == kModCtrl;
    if (toggle) {
        if (IsItemSelected(index))
            DeselectItem(index);
        else
            SelectItems(index, static_cast<int32_t>(index), false);
    } else if ((modifiers & (kModCtrl | kModShift)) == (kModCtrl | kModShift)) {
        // Ctrl and Shift together add this one item and make it both ends of the next range,
        // leaving the other selected items alone.
        mAnchorIndex = mCaretIndex = static_cast<int32_t>(index);
        if (!IsItemSelected(index)) {
            SetItemValue(index, 1.0);
            NotifySelectionChange();
        }
        EnsureItemVisible(index);
    } else if ((modifiers & kModShift) != 0) {
        // Shift selects exactly the range from the anchor to the clicked item. Without an anchor
        // only the caret moves and the selection stays as it is.
        mCaretIndex = static_cast<int32_t>(index);
        if (mAnchorIndex >= 0)
            SelectItems(static_cast<uint32_t>(mAnchorIndex), static_cast<int32_t>(index), true);
    } else {
        SelectItems(index, static_cast<int32_t>(index), true);
    }
}

int32_t LListBox::OnItemMouseDown(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification)
{
    // A handler may free the list (a click that closes its window): it
    // stays alive until the click is done, and nothing is thrown at the
    // control that sent the click.
    const RCPtr<LControl> self(this);
    try {
        const auto* press = notification ? dynamic_cast<const LMouseButtonParam*>(notification->GetData().Get()) : nullptr;
        // Presses in drop-down mode are left alone because OnLeftButtonUp activates the item
        // there.
        if (!press || press->Button != 1 || mDropDownMode)
            return 1;
        const int32_t index = GetItemIndexOfControl(dynamic_cast<const LControl*>(sender.Get()));
        if (index < 0 || static_cast<uint32_t>(index) >= GetItemCount())
            return 1;
        ClickItem(static_cast<uint32_t>(index), press->Modifiers);
        // Sent after ClickItem, so a listener finds the selection already updated by this click.
        if (press->IsDoubleClick)
            SendNotification(kItemDoubleClicked);
    } catch (const std::exception& e) {
        LogFailure(*this, "an item click", e);
    }
    return 1;
}

int32_t LListBox::OnItemHoverChange(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification)
{
    const auto [control, conditions] = EnabledItemChange(sender, notification);
    if (!conditions)
        return 1;
    const int32_t index = GetItemIndexOfControl(control.Get());
    // True only when the item goes from neither state to at least one, so a change between hovered
    // and highlighted does not select it again.
    const bool gained = (conditions->CurrentConditions & kCondHoverOrHighlighted) != 0 &&
                        (conditions->PreviousConditions & kCondHoverOrHighlighted) == 0;
    if (mDropDownMode && gained && index >= 0 && static_cast<uint32_t>(index) < GetItemCount())
        SelectItems(static_cast<uint32_t>(index), -1, true);
    SendItemConditions(kItemHoverChange, *control, index, *conditions);
    return 1;
}

int32_t LListBox::OnItemLeftDragChange(const RCPtr<LNotificationDistributor>& sender,
                                       const RCPtr<LNotification>& notification)
{
    const auto [control, conditions] = EnabledItemChange(sender, notification);
    if (!conditions)
        return 1;
    SendItemConditions(kItemLeftDragChange, *control, GetItemIndexOfControl(control.Get()), *conditions);
    return 1;
}

void LListBox::SendItemConditions(const char16_t* id, const LControl& control, int32_t index,
                                  const LConditionsParam& conditions)
{
    // The hover flag tests kCondHover alone, not the wider mask used for selecting; the full old
    // and new conditions travel along with it.
    SendNotification(id, RCPtr<LRefCountedObject>(LItemConditionsParam::Create(
                             index, control.GetActiveLookIndex(), (conditions.CurrentConditions & kCondHover) != 0,
                             conditions.PreviousConditions, conditions.CurrentConditions, conditions.Point)));
}

// Moves a bar whose values run from 0 to 1, with direction -1 or 1, and returns false when there
// is no bar. A value of 0.95 with a page step of 0.2 gives 1.15, which is clamped to 1.
bool LListBox::StepBar(const RCPtr<LScrollbar>& bar, int32_t kind, int32_t direction)
{
    if (!bar)
        return false;
    double value;
    if (kind == kEnds)
        value = direction < 0 ? 0.0 : 1.0;
    else
        value = bar->GetValue() + direction * (kind == kPage ? bar->GetPageStep() : bar->GetLineStep());
    bar->SetValue(std::clamp(value, 0.0, 1.0));
    return true;
}

// Returns S_OK for a key the list handles, even if nothing could move, and S_FALSE for the rest.
// Arrows up and down move the selection, while left, right, page, Home and End only move the
// scroll bars.
QLRESULT LListBox::PreProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return S_FALSE;
    const uint32_t code = key->Code;
    const uint32_t count = GetItemCount();
    const bool shift = code == (kKeyUp | kShift) || code == (kKeyDown | kShift);
    const uint32_t bare = code & ~kShift;
    if ((bare == kKeyUp || bare == kKeyDown) && (shift || code == bare)) {
        // The nearest selectable item before or after the caret; hidden
        // items count (the keys do not skip them).
        int64_t found = -1;
        if (bare == kKeyUp) {
            // Without a caret, Up finds nothing, while Down below starts at -1 + 1 and so tries
            // item 0.
            for (int64_t i = static_cast<int64_t>(mCaretIndex) - 1; mCaretIndex >= 0 && i >= 0 && found < 0; --i)
                if (IsItemSelectable(static_cast<uint32_t>(i)))
                    found = i;
        } else {
            for (int64_t i = static_cast<int64_t>(mCaretIndex) + 1; i < count && found < 0; ++i)
                if (IsItemSelectable(static_cast<uint32_t>(i)))
                    found = i;
        }
        if (found >= 0) {
            // Extending is not exclusive: the range from the anchor is added and items outside it
            // keep their state.
            if (shift && mMultipleSelection && mAnchorIndex >= 0)
                SelectItems(static_cast<uint32_t>(mAnchorIndex), static_cast<int32_t>(found), false);
            else
                SelectItems(static_cast<uint32_t>(found), -1, true);
        }
        return S_OK;
    }
    switch (code) {
    case kKeyLeft:
    case kKeyRight:
        StepBar(GetHorizontalBar(), kLine, code == kKeyLeft ? -1 : 1);
        return S_OK;
    case kKeyPageUp:
    case kKeyPageDown:
        StepBar(GetVerticalBar(), kPage, code == kKeyPageUp ? -1 : 1);
        return S_OK;
    case kKeyHome:
    case kKeyEnd:
        StepBar(GetHorizontalBar(), kEnds, code == kKeyHome ? -1 : 1);
        StepBar(GetVerticalBar(), kEnds, code == kKeyHome ? -1 : 1);
        return S_OK;
    case kKeyReturn:
        if (mCaretIndex >= 0)
            ActivateItem(static_cast<uint32_t>(mCaretIndex));
        return S_OK;
    default:
        return S_FALSE;
    }
}

// --- Drop-down mode ----------------------------------------------------------------------

void LListBox::OnPointerMove(const RCPtr<LPointWithModifiersParam>& param)
{
    LScrollView::OnPointerMove(param);
    if (!mDropDownMode || !param || !HasCapture() || !m_leftDrag)
        return;
    // Dragging off the items clears the selection, while passing over an item that cannot be
    // selected leaves it unchanged.
    const int32_t index = HitTestItem(PointL{param->X, param->Y});
    if (index < 0)
        ClearSelection();
    else if (IsItemSelectable(static_cast<uint32_t>(index)))
        SelectItems(static_cast<uint32_t>(index), -1, true);
}

void LListBox::OnLeftButtonUp(const RCPtr<LMouseButtonParam>& param)
{
    LScrollView::OnLeftButtonUp(param);
    if (!mDropDownMode || !param)
        return;
    const int32_t index = HitTestItem(PointL{param->X, param->Y});
    const RCPtr<LControl> parent = GetParent();
    if (index >= 0 && parent) {
        ActivateItem(static_cast<uint32_t>(index));
    } else if (index < 0 && parent && mHideOnReleaseOutsideParent) {
        // Converted into the parent's own coordinates, so the area to compare with starts at 0.
        // The right and bottom edges count as outside: with width 100, x = 99 is inside and x =
        // 100 is not.
        const PointL at = parent->ConvertPointFromControl(this, PointL{param->X, param->Y});
        const RectD& area = parent->GetRect();
        if (at.x < 0 || at.y < 0 || at.x >= area.width || at.y >= area.height)
            SetVisible(false);
    }
}

// --- Sorting -------------------------------------------------------------------------------

bool LListBox::SortAllItems()
{
    // Set after the sort because each swap clears the flag. An empty list gives S_FALSE, which is
    // not negative and so counts as in order.
    mItemsInOrder = SortItems(0, GetItemCount()) >= 0;
    return mItemsInOrder;
}

// Finds where an item with this data belongs by binary search, which needs the present items to be
// in order already. Among equal texts the asked index is kept if possible: with equals at 3 to 5,
// index 4 stays 4 and index 10 becomes 6.
std::optional<uint32_t> LListBox::SortedPlace(uint32_t index, const RCPtr<LTaggableObject>& data) const
{
    try {
        const WString text = data ? data->ToString() : WString();
        return ListRows::SortedPlace(GetItemCount(), index, text, [this](uint32_t i) { return GetItemText(i); });
    } catch (const std::exception&) {
        // Sorting everything again meets the same failure and reports it.
        return std::nullopt;
    }
}

void LListBox::FollowSortedInsert(uint32_t index, uint32_t place)
{
    // As sorting the whole list would leave them: the range ends follow the
    // items they held with the new item at the index asked for.
    mAnchorIndex = ListRows::FollowPlacement(mAnchorIndex, index, place);
    // For example, with index 5 and place 2, a caret at 5 goes to 2 and a caret at 3 moves up to
    // 4.
    mCaretIndex = ListRows::FollowPlacement(mCaretIndex, index, place);
    RefreshItemControls(mFirstItem);
    if (mCaretIndex >= 0)
        EnsureItemVisible(static_cast<uint32_t>(mCaretIndex));
}

QLRESULT LListBox::SortItems(uint32_t first, uint32_t count)
{
    if (count == 0)
        return S_FALSE;
    // Added in 64 bits, so a large first plus count cannot wrap around and pass the check.
    if (static_cast<uint64_t>(first) + count > GetItemCount())
        return E_INVALIDARG;
    try {
        std::vector<WString> texts;
        texts.reserve(count);
        for (uint32_t i = first; i < first + count; ++i)
            texts.push_back(GetItemText(i));
        // order[k] is the old offset of the item that belongs at offset k. Texts b, c, a give 2,
        // 0, 1. A failure up to here leaves the records and range ends untouched.
        const std::vector<uint32_t> order = ListRows::SortOrder(texts);
        // The range ends follow their items.
        int32_t anchor = mAnchorIndex, caret = mCaretIndex;
        // Compares with the members but writes to locals, so an end already moved is not matched
        // again in a later step. With first 10 and order 2, 0, 1, an anchor at 12 becomes 10.
        for (uint32_t k = 0; k < count; ++k) {
            const int64_t former = static_cast<int64_t>(first) + order[k];
            if (former == mAnchorIndex)
                anchor = static_cast<int32_t>(first + k);
            if (former == mCaretIndex)
                caret = static_cast<int32_t>(first + k);
        }
        mAnchorIndex = anchor;
        mCaretIndex = caret;
        // Works by pairwise swaps. For b, c, a from 10 on, swapping 10 with 12 gives a, c, b, and
        // swapping 11 with 12 gives a, b, c.
        ListRows::ApplyOrder(order, first, [this](uint32_t a, uint32_t b) { SwapItems(a, b); });
        RefreshItemControls(mFirstItem);
        if (mCaretIndex >= 0)
            EnsureItemVisible(static_cast<uint32_t>(mCaretIndex));
    } catch (const std::exception& e) {
        LogFailure(*this, "sorting", e);
        return E_FAIL;
    }
    return S_OK;
}

// Exchanges whole records, so an item's selected value travels with it. The indexes are not
// checked, and the anchor, caret and item controls are left for the caller to update, as SortItems
// does.
QLRESULT LListBox::SwapItems(uint32_t a, uint32_t b)
{
    std::swap(GetItemRecord(a), GetItemRecord(b));
    mItemsInOrder = false;
    return S_OK;
}

} // namespace QL
