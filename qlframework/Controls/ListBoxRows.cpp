// The list box's rows: the item controls, which item each one shows, and
// scrolling by whole rows.
#include <ql/ApplicationServices.h>
#include <ql/ControlFactory.h>
#include <ql/ListBox.h>
#include <ql/ListRows.h>
#include <ql/RootWindow.h>

#include <algorithm>
#include <cmath>

namespace QL {

// An empty function means that nothing is hidden, which spares the test for each item. Otherwise
// the test reads the records as they are when it is called, and does not check the index.
std::function<bool(uint32_t)> LListBox::HiddenTest() const
{
    if (mHiddenCount == 0)
        return {};
    return [this](uint32_t index) { return GetItemRecord(index).hidden; };
}

// Looks the row up in the child list on each call. The result is null for a row out of range, a
// place past the children or a child of another type, so callers have to test it.
RCPtr<LListBoxItem> LListBox::GetItemControl(uint32_t row) const
{
    if (row >= mItemControls.GetCount())
        return RCPtr<LListBoxItem>();
    const uint32_t child = mItemControls.GetAt(row);
    if (child >= GetChildren().GetCount())
        return RCPtr<LListBoxItem>();
    return RCPtr<LListBoxItem>(dynamic_cast<LListBoxItem*>(GetChildren().GetAt(child, 0).Get()));
}

// Searches the rows for the control and gives -1 if it is none of them. The item index is not
// checked against the item count here, which matters for rows below the last item.
int32_t LListBox::GetItemIndexOfControl(const LControl* control) const
{
    for (uint32_t row = 0; control && row < mItemControls.GetCount(); ++row) {
        if (GetItemControl(row).Get() == control)
            return static_cast<int32_t>(ListRows::ItemOfRow(row, mFirstItem, GetItemCount(), HiddenTest()));
    }
    return -1;
}

int32_t LListBox::GetRowOfItem(uint32_t index) const
{
    return ListRows::RowOfItem(index, mFirstItem, GetItemCount(), mItemControls.GetCount(), HiddenTest());
}

RectD LListBox::VisibleClientArea() const
{
    // Content coordinates: the client area's origin is 0, moved by the offset.
    const RectD client = GetClientSize();
    const PointD& offset = GetScrollOffset();
    return RectD{offset.x, offset.y, client.width, client.height};
}

uint32_t LListBox::FullyVisibleRows() const
{
    const RectD area = VisibleClientArea();
    uint32_t rows = 0;
    for (uint32_t row = 0; row < mItemControls.GetCount(); ++row) {
        const RCPtr<LListBoxItem> control = GetItemControl(row);
        if (!control)
            continue;
        const RectD& r = control->GetRect();
        // A row cut off at either edge does not count. In an area 100 high with rows of 14, the
        // seventh ends at 98 and counts, the eighth ends at 112 and does not.
        if (r.y >= area.y && r.y + r.height <= area.y + area.height)
            ++rows;
    }
    // At least 1, so that EnsureItemVisible has a row to work with even in an area lower than one
    // row.
    return std::max<uint32_t>(rows, 1);
}

// Makes one more row from the template, places it below the last one and fills it with its item.
// It fails if there is no template or factory, or if the new control does not turn up among the
// children.
QLRESULT LListBox::AddItemControl()
{
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (!mItemTemplate || !factory)
        return E_FAIL;
    const uint32_t rows = mItemControls.GetCount();
    // The layout is cloned because each row gets its own position; the template has to stay
    // unchanged for the rows that follow.
    RCPtr<LLayoutDescriptor> layout =
        mItemTemplate->Layout ? mItemTemplate->Layout->Clone() : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    // Each row hangs from the bottom edge of the one above; the first from
    // the top of the client area.
    layout->YPosition.IsDocked = true;
    layout->YPosition.PlacementAnchor = 0;
    layout->YPosition.PositionAbs = 0;
    // Text longer than the row is cut off instead of widening it. TemplateExpandsText reads the
    // template and not this clone, so it still sees the original setting.
    layout->TextOverflowXType = OverflowClip;
    const RCPtr<LListBoxItem> previous = rows > 0 ? GetItemControl(rows - 1) : RCPtr<LListBoxItem>();
    if (previous) {
        layout->YPosition.PositionToControl = RefPositionNamed;
        layout->YPosition.PositionControlName = previous->GetName();
        layout->YPosition.PositionRel = 1.0f;
    } else {
        layout->YPosition.PositionToControl = RefClient;
        layout->YPosition.PositionRel = 0;
    }
    // The name carries the row number: with two rows present the new one is ItemControl3. The next
    // row is positioned by this name, and RowOfChildName finds row 2 from it after a change of
    // skin.
    const RCPtr<LControlDescriptor> descriptor = factory->CloneControlDescriptor(
        mItemTemplate, layout, WString::Format(u"ItemControl%d", static_cast<int32_t>(rows + 1)));
    const RCPtr<LControl> control =
        descriptor ? factory->CreateControlFromDescriptor(descriptor, ConstRCPtr<LControl>(this)) : RCPtr<LControl>();
    const int32_t childIndex = control ? GetChildIndex(control.Get(), 0) : -1;
    if (childIndex < 0)
        return E_FAIL;
    RegisterItemControl(control);
    if (auto* item = dynamic_cast<LListBoxItem*>(control.Get()))
        item->SetDropDownItem(mDropDownMode);
    control->SetUseParentToolTip(true);
    control->SetDragThreshold(mItemDragThreshold);
    // The row has to be entered before UpdateItemControl, which finds its control through this
    // array.
    mItemControls.AddItem(static_cast<unsigned int>(childIndex));
    int32_t row;
    UpdateItemControl(ListRows::ItemOfRow(rows, mFirstItem, GetItemCount(), HiddenTest()), row);
    return S_OK;
}

// Adds rows until the last one reaches the bottom of the visible area. With 100 to cover and rows
// of 14, seven end at 98, so an eighth is made. Rows that are no longer needed are not removed
// here.
QLRESULT LListBox::EnsureItemControls()
{
    // Adding a row can change the layout and so lead back here through OnChildLayoutChanged;
    // mAddingControls stops that second entry. A list with fixed rows has no template and also
    // leaves here.
    if (mAddingControls || mReskinning || !mTemplateMeasured || !mItemTemplate)
        return S_FALSE;
    mAddingControls = true;
    const RectD area = VisibleClientArea();
    const double bottom = area.y + area.height;
    // Rows the area can need at most: rows laid out with no height (a skin
    // without sizes) would otherwise never cover it.
    const uint32_t most = ListRows::MaxItemControls(area.height, mItemHeight);
    // The last row's rectangle; empty without rows.
    const auto lastRow = [this]() {
        const uint32_t rows = mItemControls.GetCount();
        const RCPtr<LListBoxItem> last = rows > 0 ? GetItemControl(rows - 1) : RCPtr<LListBoxItem>();
        return last ? last->GetRect() : RectD{};
    };
    QLRESULT result = S_FALSE;
    for (RectD last = lastRow(); last.y + last.height < bottom && mItemControls.GetCount() < most; last = lastRow()) {
        // A row without height moves the bottom nowhere: no later row can.
        if (mItemControls.GetCount() > 0 && !(last.height > 0))
            break;
        if (Failed(AddItemControl())) {
            result = E_FAIL;
            break;
        }
        result = S_OK;
    }
    mAddingControls = false;
    return result;
}

// Writes an item's record into the row that shows it. An item without a row gives S_FALSE and a
// row of -1, which is no failure, so callers that walk through many items go on.
QLRESULT LListBox::UpdateItemControl(uint32_t index, int32_t& row)
{
    row = -1;
    const uint32_t count = GetItemCount();
    const int32_t r = GetRowOfItem(index);
    const RCPtr<LListBoxItem> control = r >= 0 ? GetItemControl(static_cast<uint32_t>(r)) : RCPtr<LListBoxItem>();
    if (!control)
        return S_FALSE;
    // An index past the last item can still have a row below the list's end. That row gets empty
    // text and the values of a fresh record, and is disabled.
    const bool present = index < count;
    const ItemRecord empty;
    const ItemRecord& record = present ? GetItemRecord(index) : empty;
    control->SetText(present ? GetItemText(index) : WString());
    control->SetValue(record.value);
    control->SetAlternate(record.alternate);
    control->SetEnabled(present);
    // Has to follow SetText, since a blank row wipes its text.
    control->SetBlank(record.blank);
    row = r;
    return S_OK;
}

QLRESULT LListBox::RefreshItemControls(uint32_t from)
{
    const uint32_t rows = mItemControls.GetCount();
    if (rows == 0)
        return S_FALSE;
    const uint32_t last = ListRows::ItemOfRow(rows - 1, mFirstItem, GetItemCount(), HiddenTest());
    // Items above the first shown one have no row, so the walk starts no earlier than there. It
    // runs to the item of the last row, even past the end of the list, so that rows left over
    // after a removal are emptied.
    for (uint32_t index = std::max(from, mFirstItem); index <= last; ++index) {
        int32_t row;
        if (Failed(UpdateItemControl(index, row)))
            return E_FAIL;
    }
    return S_OK;
}

QLRESULT LListBox::RefreshItem(uint32_t index)
{
    if (GetRowOfItem(index) >= 0) {
        if (const RCPtr<LListBoxItem> control = GetItemControl(static_cast<uint32_t>(GetRowOfItem(index))))
            control->SetText(GetItemText(index));
        int32_t row;
        UpdateItemControl(index, row);
    }
    // A drop-down list takes its height from its items, so its size is worked out again with each
    // refreshed item.
    if (mDropDownMode) {
        UpdateContentExtent();
        SetClientHeight(GetContentHeight());
    }
    return S_OK;
}

QLRESULT LListBox::SetItemHighlighted(uint32_t index, bool highlighted)
{
    const int32_t row = GetRowOfItem(index);
    const RCPtr<LListBoxItem> control = row >= 0 ? GetItemControl(static_cast<uint32_t>(row)) : RCPtr<LListBoxItem>();
    if (!control)
        return S_FALSE;
    // The highlight is set on the row's control and not in the item's record, and
    // UpdateItemControl does not touch it, so it does not move along when the rows show other
    // items.
    control->SetHighlighted(highlighted);
    return S_OK;
}

QLRESULT LListBox::SelectItemLook(uint32_t index, int32_t look)
{
    const int32_t row = GetRowOfItem(index);
    const RCPtr<LListBoxItem> control = row >= 0 ? GetItemControl(static_cast<uint32_t>(row)) : RCPtr<LListBoxItem>();
    if (!control || look < 0 || static_cast<uint32_t>(look) >= control->GetLookCount())
        return S_FALSE;
    // Lasts until the row next chooses its own look, for example when its value or conditions
    // change.
    return control->SelectLook(look);
}

QLRESULT LListBox::SetDropDownMode(bool dropDown)
{
    // Remembered for the rows still to be made, which AddItemControl sets up from it; the loop
    // takes care of those that exist.
    mDropDownMode = dropDown;
    for (uint32_t row = 0; row < mItemControls.GetCount(); ++row) {
        if (const RCPtr<LListBoxItem> control = GetItemControl(row))
            control->SetDropDownItem(dropDown);
    }
    return S_OK;
}

void LListBox::OnChildRemoved(const RCPtr<LControl>& child, int32_t index)
{
    // Rows are found by their place in the child list: places after the
    // removed child move up, and a removed row is no row any more.
    if (index >= 0) {
        // Goes backwards so that taking a row out does not shift the ones still to be visited.
        // Rows at places 2, 3 and 4 become 2 and 3 when child 3 goes.
        for (uint32_t row = mItemControls.GetCount(); row-- > 0;) {
            unsigned int& at = mItemControls.GetAt(row);
            if (at == static_cast<unsigned int>(index) && dynamic_cast<LListBoxItem*>(child.Get()))
                mItemControls.RemoveItems(row, 1);
            else if (at > static_cast<unsigned int>(index))
                --at;
        }
    }
    LScrollView::OnChildRemoved(child, index);
}

void LListBox::CheckOffscreenSurfaceSize()
{
    LScrollView::CheckOffscreenSurfaceSize();
    // A larger area may need more rows, and they have to exist before the number of fully visible
    // ones is counted for the scroll below.
    EnsureItemControls();
    if (GetItemCount() > 0)
        EnsureItemVisible(std::min(mFirstItem, GetItemCount() - 1));
}

QLRESULT LListBox::OnChildLayoutChanged(const RCPtr<LControl>& child)
{
    const QLRESULT result = LScrollView::OnChildLayoutChanged(child);
    // A row that became lower may leave room at the bottom for another.
    EnsureItemControls();
    return result;
}

// --- Scrolling -----------------------------------------------------------------------

void LListBox::ScrollOffscreenSurface(const PointD& oldOffset, const PointD& newOffset)
{
    if (newOffset.y != oldOffset.y) {
        // The offset is turned into whole rows: 45 with rows of 14 gives row 3. The lower limit of
        // 1 keeps the division from being one by zero.
        const double rows = std::trunc(newOffset.y / std::max(mItemHeight, 1));
        // Converting a double outside the range of uint32_t is undefined, so both ends are caught
        // before the cast.
        const uint32_t row = rows <= 0 ? 0 : rows >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(rows);
        // Hidden items take no row, so the row number and the item index can differ.
        const uint32_t first = ListRows::FirstItemForRow(row, GetItemCount(), HiddenTest());
        if (first != mFirstItem) {
            mFirstItem = first;
            RefreshItemControls(mFirstItem);
            // The row under the pointer now shows another item: hiding and
            // showing it again makes the window look at its hover anew.
            const RCPtr<LRootWindow> root = GetRootWindow();
            const RCPtr<LControl> over = root ? root->GetMouseOverControl() : RCPtr<LControl>();
            if (over && over->GetParent().Get() == this && GetItemIndexOfControl(over.Get()) >= 0) {
                over->SetVisible(false);
                over->SetVisible(true);
            }
        }
    }
    LScrollView::ScrollOffscreenSurface(oldOffset, newOffset);
}

// Scrolls so that the given number of rows lies above the area. Three rows of 14 set the offset to
// 42, which ScrollOffscreenSurface turns back into row 3 to choose the first item.
void LListBox::ScrollToRow(uint32_t rows)
{
    const PointD& offset = GetScrollOffset();
    const double y = static_cast<double>(rows) * mItemHeight;
    if (y != offset.y) {
        SetScrollOffset(PointD{offset.x, y});
        return;
    }
    // The offset stays; the first item may not (an item above was hidden).
    const uint32_t first = ListRows::FirstItemForRow(rows, GetItemCount(), HiddenTest());
    if (first != mFirstItem) {
        mFirstItem = first;
        RefreshItemControls(mFirstItem);
    }
}

// Scrolls only if the item is not among the fully visible rows. For a hidden item a shown
// neighbour takes its place, and if all items are hidden nothing moves.
QLRESULT LListBox::EnsureItemVisible(uint32_t index)
{
    const uint32_t count = GetItemCount();
    if (index >= count)
        return E_INVALIDARG;
    uint32_t target = index;
    if (GetItemRecord(index).hidden) {
        // The nearest shown item before it, else after it.
        uint32_t found = count;
        // A found equal to count means none yet, which also ends either search at its first hit.
        // The second loop runs only if nothing is shown before the item.
        for (uint32_t i = index; i-- > 0 && found == count;)
            if (!GetItemRecord(i).hidden)
                found = i;
        for (uint32_t i = index + 1; i < count && found == count; ++i)
            if (!GetItemRecord(i).hidden)
                found = i;
        if (found == count)
            return S_FALSE;
        target = found;
    }
    if (mItemControls.GetCount() == 0)
        return S_FALSE;
    const auto hidden = HiddenTest();
    const uint32_t first = ListRows::FirstItemToShow(target, mFirstItem, FullyVisibleRows(), count, hidden);
    // An item index is no row number: with first at 5 and two hidden items before it, the list
    // scrolls to row 3.
    if (first != mFirstItem)
        ScrollToRow(ListRows::VisibleItemsBefore(first, count, hidden));
    return S_OK;
}

// Takes a point in the coordinates of the client rectangle and gives the item under it, or -1.
int32_t LListBox::HitTestItem(const PointL& point) const
{
    const RectD client = GetClientSize();
    const double x = point.x, y = point.y;
    // The left and top edges belong to the area, the right and bottom ones do not. The rows below
    // are tested the same way, so a point on the line between two rows belongs to the lower one.
    if (x < client.x || y < client.y || x >= client.x + client.width || y >= client.y + client.height)
        return -1;
    // Rows lie in content coordinates: the point moves by the scroll offset.
    const PointD& offset = GetScrollOffset();
    // With the client area starting at y 2 and an offset of 42, a point at y 12 is tested at 52.
    const double cx = x - client.x + offset.x, cy = y - client.y + offset.y;
    for (uint32_t row = mItemControls.GetCount(); row-- > 0;) {
        const RCPtr<LListBoxItem> control = GetItemControl(row);
        if (!control)
            continue;
        const RectD& r = control->GetRect();
        if (cx >= r.x && cx < r.x + r.width && cy >= r.y && cy < r.y + r.height) {
            const uint32_t item = ListRows::ItemOfRow(row, mFirstItem, GetItemCount(), HiddenTest());
            // A row below the last item can be hit too, but it shows nothing and so counts as no
            // item.
            return item < GetItemCount() ? static_cast<int32_t>(item) : -1;
        }
    }
    return -1;
}

// The rectangle is in content coordinates, so the scroll offset is not taken off. An item without
// a row gives an empty one.
RectD LListBox::GetItemRect(uint32_t index) const
{
    const int32_t row = index < GetItemCount() ? GetRowOfItem(index) : -1;
    const RCPtr<LListBoxItem> control = row >= 0 ? GetItemControl(static_cast<uint32_t>(row)) : RCPtr<LListBoxItem>();
    return control ? control->GetRect() : RectD{};
}

} // namespace QL
