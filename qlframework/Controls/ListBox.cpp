// The list box's set-up, its item list and its sizing.
#include <ql/ApplicationServices.h>
#include <ql/ControlFactory.h>
#include <ql/ListBox.h>
#include <ql/ListRows.h>
#include <ql/MeasurementRenderer.h>
#include <ql/OwnHandler.h>
#include <ql/WrapperStringable.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

// Marks the child that serves as a pattern for rows. Initialize, AddChild and ApplyDescriptor all
// look for it by this name, and such a child never becomes a row itself.
constexpr char16_t kTemplateName[] = u"templateItem";

// Restores a flag on leaving a scope, so nested batch operations end as the
// outer one began.
class FlagScope
{
public:
    // The old value is saved before the body writes the new one. When batches nest, the inner
    // scope saves true and restores true, so the flag falls back to false only when the outermost
    // scope ends.
    FlagScope(bool& flag, bool value) : m_flag(flag), m_saved(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_saved; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    // A reference to the caller's own flag, so the flag has to outlive this object.
    bool& m_flag;
    bool m_saved;
};

} // namespace

LListBox::LListBox(const RCPtr<LControl>& parent, const WString& name) : LScrollView(parent, name) {}

LListBox::~LListBox() = default;

// Sets the list up in one of two ways. With a child named templateItem, rows are later created
// from its descriptor as space needs them, and the items come from the string table if there is
// one. Without it, the children item1, item2 and so on become both the rows and the first items.
QLRESULT LListBox::Initialize()
{
    const QLRESULT result = LScrollView::Initialize();
    // Made before the base result is looked at and before any row exists: RegisterItemControl
    // returns without doing anything when there is no handler.
    if (!mListHandler)
        mListHandler = LNotificationHandler<LListBox>::Create(this);
    if (Failed(result))
        return result;
    SetAutoClientExtent(0, 0, 0);
    const RCPtr<LControl> templateItem = FindChild(WString(kTemplateName));
    if (!templateItem) {
        SetUpFixedItems();
        return result;
    }
    // Only the descriptor is kept. The control itself is measured and then detached, so it does
    // not stay in the list beside the real rows.
    mItemTemplate = templateItem->GetDescriptor();
    MeasureItemTemplate(templateItem);
    templateItem->Detach();
    // Needs the height found by MeasureItemTemplate, so it has to come after the measuring.
    SetVerticalItemStepping(true, mItemHeight);
    ConfigureBars();
    if (const ConstRCPtr<LStringTable> table = GetStringTable())
        LoadItemsFromStringTable(table);
    return result;
}

// Adopts the numbered children as rows, counting from 1 and stopping at the first number that is
// missing or is not a list box item. With item1, item2 and item4, only the first two become rows.
void LListBox::SetUpFixedItems()
{
    for (int32_t n = 1;; ++n) {
        const RCPtr<LListBoxItem> item(dynamic_cast<LListBoxItem*>(FindChild(WString::Format(u"item%d", n)).Get()));
        if (!item)
            break;
        // The first row is measured for all of them: its height becomes the height of every row.
        if (n == 1)
            MeasureItemTemplate(RCPtr<LControl>(item));
        // A row is kept as its place in the child list, not as a pointer. OnChildRemoved and
        // RebindRows correct these places when the children change.
        mItemControls.AddItem(static_cast<unsigned int>(GetChildIndex(item.Get(), 0)));
        // The record has to exist before the next line reaches for it by index.
        InsertItemRecord(static_cast<uint32_t>(n - 1));
        GetItemRecord(static_cast<uint32_t>(n - 1)).data = CreateTextData(item->GetText());
        mItemsInOrder = false;
        RegisterItemControl(RCPtr<LControl>(item));
        item->SetDropDownItem(mDropDownMode);
        item->SetDragThreshold(mItemDragThreshold);
    }
    if (mItemControls.GetCount() == 0)
        return;
    // Scrolling converts rows and offsets with the row height, fixed rows too.
    SetVerticalItemStepping(true, mItemHeight);
    RefreshItemControls(0);
    if (mDropDownMode)
        SetClientHeight(GetContentHeight());
    UpdateContentExtent();
    if (mSorted)
        SortAllItems();
}

// A null child with a templateItem descriptor stands for a template that has no control. The
// descriptor is kept, and a control is made from it just long enough to be measured. Any other
// null child is refused, and real children go to the base class.
QLRESULT LListBox::AddChild(const RCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!child) {
        if (!descriptor || descriptor->Name != kTemplateName)
            return E_FAIL;
        mItemTemplate = descriptor;
        const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
        const RCPtr<LControl> made =
            factory ? factory->CreateControlFromDescriptor(descriptor, ConstRCPtr<LControl>(this)) : RCPtr<LControl>();
        if (made) {
            MeasureItemTemplate(made);
            made->Detach();
        }
        return S_OK;
    }
    return LScrollView::AddChild(child, descriptor);
}

// The row a child stands for by its name: "item<N>" (fixed rows) and
// "ItemControl<N>" (template rows) are row N-1; -1 for any other name, and
// for N below 1.
int32_t LListBox::RowOfChildName(const WString& name)
{
    // A foreign name leaves n at 0, which the return turns into -1. "ItemControl3" loses its first
    // 11 letters, gives 3 and so row 2; "item1" loses 4 and gives row 0.
    const int32_t prefix = name.Left(11) == u"ItemControl" ? 11 : name.Left(4) == u"item" ? 4 : -1;
    const int32_t n = prefix < 0 ? 0 : name.Mid(prefix).ToInt();
    return n >= 1 ? n - 1 : -1;
}

void LListBox::RebindRows()
{
    // A skin change gives the children new places, and drops the rows made
    // from the old template: each row is found again by its name, up to the
    // first one missing.
    std::vector<int32_t> places;
    for (uint32_t i = 0; i < GetChildren().GetCount(); ++i) {
        const RCPtr<LControl>& child = GetChildren().GetAt(i, 0);
        const int32_t row = dynamic_cast<LListBoxItem*>(child.Get()) ? RowOfChildName(child->GetName()) : -1;
        // mItemControls still holds the old rows here, so its count is the limit: a child numbered
        // beyond them is not taken for a row.
        if (row < 0 || static_cast<uint32_t>(row) >= mItemControls.GetCount())
            continue;
        // Children may turn up in any order, so the places not yet found are filled with -1.
        if (places.size() <= static_cast<size_t>(row))
            places.resize(static_cast<size_t>(row) + 1, -1);
        places[static_cast<size_t>(row)] = static_cast<int32_t>(i);
    }
    mItemControls.SetCount(0);
    // Rows have to be without gaps, since a row's number is its position in mItemControls. Places
    // 4, -1, 6 keep only the first row.
    for (int32_t place : places) {
        if (place < 0)
            break;
        mItemControls.AddItem(static_cast<unsigned int>(place));
    }
}

// Applies a skin, and on a list that already had one also finds the rows again, reads the new
// template and fills the rows from the item records, which the change of skin leaves alone.
QLRESULT LListBox::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    // Asked before the base call, so that it tells the state from before this descriptor.
    const bool skinned = IsSkinned();
    QLRESULT result;
    {
        // While this is set EnsureItemControls returns at once, so layout changes during the swap
        // add no rows from a half-replaced template. The scope has to close before the
        // EnsureItemControls call below, which would otherwise do nothing.
        const FlagScope reskinning(mReskinning, true);
        mItemTemplate = nullptr;
        result = LScrollView::ApplyDescriptor(descriptor);
        if (skinned) {
            RebindRows();
            // The template has no control to hand back: it is read afresh.
            for (uint32_t i = 0; descriptor && i < descriptor->Children.GetCount(); ++i) {
                const ConstRCPtr<LControlDescriptor> child = descriptor->Children[i];
                if (child && child->Name == kTemplateName)
                    AddChild(RCPtr<LControl>(), child);
            }
        }
    }
    if (skinned) {
        // The new skin's looks start unselected.
        SelectListLook(GetConditions());
        EnsureItemControls();
        RefreshItemControls(mFirstItem);
        RecomputeMaxItemWidth();
    }
    return result;
}

// Lays the control out twice. With empty text its width is what the row needs around any text;
// with a sample of tall and descending letters its height is the row height. The control's own
// text is put back afterwards.
QLRESULT LListBox::MeasureItemTemplate(const RCPtr<LControl>& item)
{
    if (!item)
        return E_INVALIDARG;
    const WString saved = item->GetText();
    item->SetText(WString());
    item->UpdateLayout();
    mItemPadding = Geometry::DoubleToInt(item->GetRect().width);
    item->SetText(WString(u"{WXyg|}"));
    item->UpdateLayout();
    mItemHeight = Geometry::DoubleToInt(item->GetRect().height);
    // A template without a height still gets one, so the row height is at least 1 once this has
    // run.
    if (mItemHeight < 1)
        mItemHeight = 14;
    item->SetText(saved);
    item->UpdateLayout();
    // An empty drop-down list keeps the height of one row: with rows 14 high, no items and one
    // item both give 14.
    if (mDropDownMode)
        SetClientHeight(static_cast<double>(mItemHeight) * std::max<uint32_t>(GetItemCount(), 1));
    // EnsureItemControls creates no rows until this is set, because it needs the row height.
    mTemplateMeasured = true;
    return S_OK;
}

// Connects a row's mouse down, left drag and hover notifications to the list's own methods.
// Receive passes what arrives to the same handler.
void LListBox::RegisterItemControl(const RCPtr<LControl>& control)
{
    if (!mListHandler || !control)
        return;
    const RCPtr<LNotificationDistributor> sender(control);
    mListHandler->AddHandler(&LListBox::OnItemMouseDown, sender, nid::kMouseDown);
    mListHandler->AddHandler(&LListBox::OnItemLeftDragChange, sender, nid::kLeftDragConditionChange);
    mListHandler->AddHandler(&LListBox::OnItemHoverChange, sender, nid::kHoverConditionChange);
}

// The list's own handler is asked first, and the base class sees only what that handler did not
// take.
void LListBox::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    if (!OfferToOwnHandler(mListHandler, *this, sender, notification))
        LScrollView::Receive(sender, notification);
}

// Both tables have to let go of the sender: the list's own handler and the one of the base class.
QLRESULT LListBox::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                             const char16_t* idText)
{
    ForgetOwnHandler(mListHandler, distributor, idText);
    return LScrollView::UnregisterForNotification(distributor, idText);
}

void LListBox::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LScrollView::OnConditionsChanged(param);
    // The exclusive or leaves just the bits that changed, so a change of hover alone does not
    // select the look again.
    if (!param || ((param->PreviousConditions ^ param->CurrentConditions) & (kCondEnabled | kCondHasFocus)) == 0)
        return;
    SelectListLook(param->CurrentConditions);
}

void LListBox::SelectListLook(uint32_t conditions)
{
    // Look 1 is disabled, 2 focused and 0 the rest; disabled wins over focused. A skin with only
    // two looks has no look 2, so a focused list falls back to 0.
    uint32_t look = (conditions & kCondEnabled) == 0 ? 1 : (conditions & kCondHasFocus) != 0 ? 2 : 0;
    if (look >= GetLookCount())
        look = 0;
    SelectLook(static_cast<int32_t>(look));
}

// --- Items ---------------------------------------------------------------------------

uint32_t LListBox::GetItemCount() const
{
    return static_cast<uint32_t>(mItemRecords.size());
}

// Does not check the index, so callers have to do it first.
LListBox::ItemRecord& LListBox::GetItemRecord(uint32_t index)
{
    return mItemRecords[index];
}

// The index may equal the count, which appends. Inserting or erasing can move the other records,
// so a reference from GetItemRecord must not be kept across either.
QLRESULT LListBox::InsertItemRecord(uint32_t index)
{
    mItemRecords.insert(mItemRecords.begin() + index, ItemRecord{});
    return S_OK;
}

QLRESULT LListBox::EraseItemRecord(uint32_t index)
{
    mItemRecords.erase(mItemRecords.begin() + index);
    return S_OK;
}

WString LListBox::GetItemText(uint32_t index) const
{
    if (index >= GetItemCount())
        return WString();
    const ItemRecord& record = GetItemRecord(index);
    return record.data ? record.data->ToString() : WString();
}

RCPtr<LTaggableObject> LListBox::GetItemData(uint32_t index) const
{
    return index < GetItemCount() ? GetItemRecord(index).data : RCPtr<LTaggableObject>();
}

RCPtr<LTaggableObject> LListBox::CreateTextData(const WString& text)
{
    return RCPtr<LTaggableObject>(new LStringWrapper(text));
}

// Puts in a record, fills it, and then brings rows, extent and widest width up to date. The result
// is the index passed in, even when sorting placed the item elsewhere, or a negative error code;
// SetItemCount relies on that sign.
int32_t LListBox::InsertItem(uint32_t index, const RCPtr<LTaggableObject>& data)
{
    // Every caller appends at most at the end.
    if (index > GetItemCount())
        return E_INVALIDARG;
    // The sorted place can be searched for only while the items are known to be in order.
    // Otherwise the item goes in where asked and the whole list is sorted at the end.
    const std::optional<uint32_t> place = mSorted && mItemsInOrder ? SortedPlace(index, data) : std::nullopt;
    const uint32_t at = place.value_or(index);
    InsertItemRecord(at);
    // A derived list may start an item hidden (inside a closed branch).
    if (GetItemRecord(at).hidden)
        ++mHiddenCount;
    GetItemRecord(at).data = data;
    // Missing rows are made first, so that the refresh can fill them. It starts at the new item
    // because each item from there on has moved down by one.
    EnsureItemControls();
    RefreshItemControls(at);
    UpdateContentExtent();
    const int32_t width = MeasureItemWidth(at);
    if (width > mMaxItemWidth)
        SetMaxItemWidth(width);
    if (mDropDownMode)
        SetClientHeight(GetContentHeight());
    if (place)
        FollowSortedInsert(index, at);
    else if (mSorted)
        SortAllItems();
    else
        mItemsInOrder = false;
    return static_cast<int32_t>(index);
}

// Grows by appending items without data, or shrinks from the end. A failure is told by a negative
// count: asking for 10 and getting no further than 7 returns -7.
int32_t LListBox::SetItemCount(uint32_t n)
{
    if (n == GetItemCount())
        return static_cast<int32_t>(n);
    {
        const FlagScope batch(mBatchUpdate, true);
        while (GetItemCount() < n && InsertItem(GetItemCount(), RCPtr<LTaggableObject>()) >= 0) {
        }
        // Goes down from the last item, so the indexes still to be removed stay valid. From 5
        // items to 3, it removes 4 and then 3.
        for (uint32_t i = GetItemCount(); i-- > n;) {
            if (Failed(RemoveItem(i)))
                break;
        }
    }
    // The scope has closed, so these calls take effect now. Inside an outer batch they still
    // return at once, and the work is left to the end of that batch.
    UpdateContentExtent();
    RecomputeMaxItemWidth();
    if (mDropDownMode)
        SetClientHeight(GetContentHeight());
    const uint32_t reached = GetItemCount();
    return reached == n ? static_cast<int32_t>(n) : -static_cast<int32_t>(reached);
}

int32_t LListBox::RemoveItem(uint32_t index)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    // The text is gone once the record is erased, so the width is taken first. Deselecting also
    // comes before the erasing, while the index still names this item.
    const int32_t width = MeasureItemWidth(index);
    DeselectItem(index);
    if (GetItemRecord(index).hidden)
        --mHiddenCount;
    EraseItemRecord(index);
    ListRows::AdjustRangeForRemoval(index, mAnchorIndex, mCaretIndex);
    EnsureItemControls();
    RefreshItemControls(index);
    UpdateContentExtent();
    // Removing a narrower item cannot change the maximum, so the costly pass over all items is
    // kept for one that was as wide as the widest.
    if (width == mMaxItemWidth)
        RecomputeMaxItemWidth();
    if (mDropDownMode)
        SetClientHeight(GetContentHeight());
    const uint32_t count = GetItemCount();
    // The first item may now lie past the end. With 10 items and the last one on top, removing one
    // leaves 9, and index 8 is asked for instead of 9.
    if (count > 0)
        EnsureItemVisible(mFirstItem >= count - 1 ? count - 1 : mFirstItem);
    return static_cast<int32_t>(count);
}

// Removes from the last item down and stops at the first failure. An empty list returns S_FALSE
// and nothing is touched.
QLRESULT LListBox::RemoveAllItems()
{
    if (GetItemCount() == 0)
        return S_FALSE;
    QLRESULT result = S_OK;
    {
        // One width and extent computation at the end, not one per item.
        const FlagScope batch(mBatchUpdate, true);
        for (uint32_t i = GetItemCount(); i-- > 0;) {
            if (Failed(RemoveItem(i))) {
                result = E_FAIL;
                break;
            }
        }
    }
    mAnchorIndex = mCaretIndex = -1;
    UpdateContentExtent();
    RecomputeMaxItemWidth();
    return result;
}

// An index past the end is accepted and has no effect.
QLRESULT LListBox::SetItemData(uint32_t index, const RCPtr<LTaggableObject>& data)
{
    if (index >= GetItemCount())
        return S_OK;
    const int32_t oldWidth = MeasureItemWidth(index);
    GetItemRecord(index).data = data;
    // The new data may belong elsewhere in the order, so the next insertion into a sorted list has
    // to sort it all rather than search for a place.
    mItemsInOrder = false;
    RefreshItem(index);
    const int32_t width = MeasureItemWidth(index);
    // Only an item that was the widest and became narrower needs every
    // item measured again.
    if (oldWidth == mMaxItemWidth && width < oldWidth)
        RecomputeMaxItemWidth();
    else if (width > mMaxItemWidth)
        SetMaxItemWidth(width);
    return S_OK;
}

QLRESULT LListBox::SetItem(uint32_t index, const RCPtr<LTaggableObject>& data, double value, bool alternate,
                           bool blank)
{
    if (index < GetItemCount()) {
        ItemRecord& record = GetItemRecord(index);
        record.data = data;
        record.value = value;
        record.alternate = alternate;
        record.blank = blank;
        mItemsInOrder = false;
        RefreshItem(index);
    }
    return S_OK;
}

// Keeps mSelectedCount in step with the value. An item counts as selected from 0.5 up, the same
// limit the row's look uses, and the count moves only when that limit is crossed: 0 to 1 adds one,
// 1 to 0.7 adds nothing. The index is not checked here.
void LListBox::StoreItemValue(uint32_t index, double value)
{
    ItemRecord& record = GetItemRecord(index);
    const bool was = record.value >= 0.5, now = value >= 0.5;
    if (was != now)
        mSelectedCount += now ? 1 : -1;
    record.value = value;
}

QLRESULT LListBox::SetItemValue(uint32_t index, double value)
{
    if (index < GetItemCount()) {
        StoreItemValue(index, value);
        int32_t row;
        UpdateItemControl(index, row);
    }
    return S_OK;
}

double LListBox::GetItemValue(uint32_t index) const
{
    return index < GetItemCount() ? GetItemRecord(index).value : 0.0;
}

bool LListBox::GetItemAlternate(uint32_t index) const
{
    return index < GetItemCount() && GetItemRecord(index).alternate;
}

// The pointer to member lets one method serve both the alternate and the blank flag. The hidden
// flag must not be set this way, because mHiddenCount has to change with it.
bool LListBox::SetItemFlag(uint32_t index, bool ItemRecord::*flag, bool value)
{
    if (index >= GetItemCount())
        return false;
    GetItemRecord(index).*flag = value;
    int32_t row;
    UpdateItemControl(index, row);
    return true;
}

bool LListBox::SetItemAlternate(uint32_t index, bool alternate)
{
    return SetItemFlag(index, &ItemRecord::alternate, alternate);
}

bool LListBox::SetItemBlank(uint32_t index, bool blank)
{
    return SetItemFlag(index, &ItemRecord::blank, blank);
}

bool LListBox::IsItemHidden(uint32_t index) const
{
    return index < GetItemCount() && GetItemRecord(index).hidden;
}

QLRESULT LListBox::SetItemHidden(uint32_t index, bool hidden)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    ItemRecord& record = GetItemRecord(index);
    // An unchanged flag must not reach the counter below, or mHiddenCount would drift from the
    // number of hidden records, and with it the content height.
    if (record.hidden == hidden)
        return S_FALSE;
    record.hidden = hidden;
    if (!hidden) {
        --mHiddenCount;
        return S_OK;
    }
    ++mHiddenCount;
    DeselectItem(index);
    if (index == mFirstItem) {
        // The count is no item's index, so whichever item EnsureItemVisible chooses as the first
        // differs from it. That forces the scroll, which fills the rows again even if the offset
        // stays the same.
        mFirstItem = GetItemCount();
        EnsureItemVisible(index);
    }
    return S_OK;
}

// Replaces all items by the table's ITEM. entries. The number in the key decides the place, not
// the order of the entries, and a gap becomes an item with empty text: numbers 0 and 2 give three
// items, the middle one empty. If a number occurs twice, the later entry stays.
QLRESULT LListBox::LoadItemsFromStringTable(const ConstRCPtr<LStringTable>& table)
{
    if (!table)
        return E_INVALIDARG;
    RemoveAllItems();
    std::vector<StringPair> entries;
    table->GetEntriesWithPrefix(WString(u"ITEM."), entries);
    std::vector<WString> texts;
    for (const StringPair& entry : entries) {
        const int32_t n = ListRows::TableItemNumber(entry.first);
        if (n < 0)
            continue;
        if (texts.size() <= static_cast<size_t>(n))
            texts.resize(static_cast<size_t>(n) + 1);
        texts[static_cast<size_t>(n)] = entry.second;
    }
    {
        // Covers the nested batch of SetItemCount as well, so the extent and widths are worked out
        // once, after the last text is in.
        const FlagScope batch(mBatchUpdate, true);
        SetItemCount(static_cast<uint32_t>(texts.size()));
        for (uint32_t i = 0; i < texts.size(); ++i)
            SetItemData(i, CreateTextData(texts[i]));
    }
    UpdateContentExtent();
    RecomputeMaxItemWidth();
    if (mDropDownMode)
        SetClientHeight(GetContentHeight());
    return S_OK;
}

// --- Sizing --------------------------------------------------------------------------

int32_t LListBox::MeasureItemWidth(uint32_t index) const
{
    // The font is taken from the first row, so without rows there is nothing to measure with and
    // the width is 0.
    if (index >= GetItemCount() || mItemControls.GetCount() == 0)
        return 0;
    const RCPtr<LListBoxItem> first = GetItemControl(0);
    const ConstRCPtr<LMeasurementRenderer> renderer = GetApplicationServices().GetMeasurementRenderer();
    const double text = renderer && first ? renderer->MeasureText(GetItemText(index), first->GetFont()).width : 0.0;
    // Halves go up.
    return Geometry::DoubleToInt(std::floor(mItemPadding + text + 0.5));
}

int32_t LListBox::GetContentHeight() const
{
    // Hidden items take no height. The product is formed in 64 bits and then capped: 200 million
    // items of 14 would make 2,800,000,000, more than an int32_t holds.
    const int64_t height = static_cast<int64_t>(GetItemCount() - mHiddenCount) * mItemHeight;
    return static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
}

bool LListBox::TemplateExpandsText() const
{
    return mItemTemplate && mItemTemplate->Layout && mItemTemplate->Layout->TextOverflowXType == OverflowExpand;
}

QLRESULT LListBox::UpdateContentExtent()
{
    if (mBatchUpdate)
        return S_FALSE;
    // The items decide the content width when there is no template layout or the template sizes
    // itself. Otherwise the rows follow the template's own rule, and a content width of 0 is
    // passed on.
    const bool widthFromItems =
        !mItemTemplate || !mItemTemplate->Layout || mItemTemplate->Layout->XSize.SizeToControl == RefSelf;
    const double width = widthFromItems ? mMaxItemWidth : 0;
    if (widthFromItems) {
        // Rows centred and as wide as the widest item.
        LPositionRules position;
        position.PlacementAnchor = 0.5f;
        position.PositionToControl = RefClient;
        position.PositionRel = 0.5f;
        LSizeRules size;
        size.SizeToControl = RefSelf;
        size.SizeAbs = width;
        for (uint32_t row = 0; row < mItemControls.GetCount(); ++row) {
            if (const RCPtr<LListBoxItem> control = GetItemControl(row))
                control->SetAxisPlacement(0, position, size);
        }
    }
    return SetClientExtent(PointD{width, static_cast<double>(GetContentHeight())});
}

QLRESULT LListBox::SetMaxItemWidth(int32_t width)
{
    // During a batch the maximum stays as it was, so whoever ends the batch has to call
    // RecomputeMaxItemWidth.
    if (mBatchUpdate || width == mMaxItemWidth)
        return S_FALSE;
    mMaxItemWidth = width;
    UpdateContentExtent();
    // A list whose template expands with its text grows with its widest item. The bar's thickness
    // is added so that it does not take room from the text: a width of 100 beside a bar of 16 asks
    // for 116.
    if (TemplateExpandsText())
        SetClientWidth(GetBarThickness().x + width);
    return S_OK;
}

// Measures every item's text, so it is worth avoiding on a long list; the callers that change a
// single item first check whether the maximum can have dropped.
QLRESULT LListBox::RecomputeMaxItemWidth()
{
    if (mBatchUpdate)
        return S_FALSE;
    int32_t widest = 0;
    for (uint32_t i = 0; i < GetItemCount(); ++i)
        widest = std::max(widest, MeasureItemWidth(i));
    return SetMaxItemWidth(widest);
}

void LListBox::OnBarShownChanged(int32_t axis)
{
    LScrollView::OnBarShownChanged(axis);
    // Axis 1 is the vertical one. Its bar takes width from the rows, so the list is made wider or
    // narrower as the bar comes and goes.
    if (axis == 1 && TemplateExpandsText())
        SetClientWidth(GetBarThickness().x + mMaxItemWidth);
}

QLRESULT LListBox::SetClientWidth(double width)
{
    LPositionRules position;
    LSizeRules size;
    GetLayout()->GetAxisPlacement(0, position, size);
    size.SizeToControl = RefSelf;
    size.SizeRel = 0;
    // The difference between the whole and the client area is what borders and bars take. With 104
    // outside and 100 inside, a client width of 150 makes the control 154 wide.
    size.SizeAbs = Geometry::RoundHalfAwayFromZero(GetRect().width - GetClientSize().width + width);
    SetAxisPlacement(0, position, size);
    return S_OK;
}

QLRESULT LListBox::SetClientHeight(double height)
{
    // Nothing happens during a batch, so adding or removing many items does not resize the list
    // for each one.
    if (mBatchUpdate)
        return S_FALSE;
    LPositionRules position;
    LSizeRules size;
    GetLayout()->GetAxisPlacement(1, position, size);
    size.SizeToControl = RefSelf;
    size.SizeRel = 0;
    size.SizeAbs = Geometry::RoundHalfAwayFromZero(GetRect().height - GetClientSize().height + height);
    SetAxisPlacement(1, position, size);
    return S_OK;
}

void LListBox::SnapHeightToRows()
{
    const double nonClient = std::trunc(GetRect().height - GetClientRect(-1).height);
    const double row = std::max(mItemHeight, 1);
    // Cuts a height down to whole rows plus the non-client part, and never below one row. With
    // rows of 14 and a non-client part of 4, 100 becomes 6 * 14 + 4 = 88, and 10 becomes 18.
    const auto snap = [&](double size) { return std::max(std::floor((size - nonClient) / row) * row + nonClient, row + nonClient); };
    LSizeLimit minimum = GetLayout()->YMinSize, maximum = GetLayout()->YMaxSize;
    bool limits = false;
    // A limit that leaves no room for rows, such as 0, is left as it is rather than raised to one
    // row.
    if (minimum.Abs > nonClient) {
        minimum.Abs = snap(minimum.Abs);
        limits = true;
    }
    if (maximum.Abs > nonClient) {
        maximum.Abs = snap(maximum.Abs);
        limits = true;
    }
    if (limits && (minimum.Abs > 0 || maximum.Abs > 0))
        SetAxisSizeLimits(1, minimum, maximum);
    LPositionRules position;
    LSizeRules size;
    GetLayout()->GetAxisPlacement(1, position, size);
    if (size.SizeAbs > 0) {
        size.SizeAbs = std::max(std::floor(size.SizeAbs / row) * row + nonClient, row + nonClient);
        SetAxisPlacement(1, position, size);
    }
}

} // namespace QL
