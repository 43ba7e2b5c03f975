#include <ql/DebugOutput.h>
#include <ql/InputParams.h>
#include <ql/ListRows.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>
#include <ql/TreeView.h>

#include <algorithm>
#include <exception>

namespace QL {

namespace {

constexpr uint32_t kKeyLeft = 0x20250000u, kKeyRight = 0x20270000u;

void LogFailure(const LControl& control, const char* what, const std::exception& e)
{
    LDebugOutput::Get().Narrow() << "tree view \"" << control.GetName().ToUTF8().c_str() << "\": " << what
                                 << " failed: " << e.what() << std::endl;
}

// Sets a flag for a scope, clearing it however the scope ends.
class UpdatingRow
{
public:
    explicit UpdatingRow(bool& flag) : m_flag(flag) { m_flag = true; }
    ~UpdatingRow() { m_flag = false; }
    UpdatingRow(const UpdatingRow&) = delete;
    UpdatingRow& operator=(const UpdatingRow&) = delete;

private:
    bool& m_flag;
};

} // namespace

// --- Rows -------------------------------------------------------------------------

void LTreeViewItem::SetIndentLevel(int32_t level)
{
    const RCPtr<LButton> box = GetCheckBox();
    const RCPtr<LLayoutDescriptor>& layout = GetLayout();
    if (!box || !layout)
        return;
    LPositionRules position = layout->XPosition;
    const double indent = std::max(level, 0) * box->GetRect().width;
    if (position.PositionAbs == indent)
        return;
    position.PositionAbs = indent;
    SetAxisPlacement(0, position, layout->XSize);
}

// --- Set-up and records ----------------------------------------------------------------

QLRESULT LTreeView::Initialize()
{
    // Rows made while the list sets itself up register their expand boxes
    // with this table.
    if (!mTreeHandler)
        mTreeHandler = LNotificationHandler<LTreeView>::Create(this);
    return LCheckedListBox::Initialize();
}

void LTreeView::OnIdle()
{
    // The tree opens no idle request of its own, so an idle pass ends none:
    // the requests that are open belong to the timed scrolling and the
    // pending removals, which end them themselves.
    LCheckedListBox::OnIdle();
}

LListBox::ItemRecord& LTreeView::GetItemRecord(uint32_t index)
{
    return mTreeRecords[index];
}

LTreeView::ItemRecord& LTreeView::GetCheckedItemRecord(uint32_t index)
{
    return mTreeRecords[index];
}

const LTreeView::ItemRecord* LTreeView::GetTreeItemRecord(uint32_t index) const
{
    return index < mTreeRecords.size() ? &mTreeRecords[index] : nullptr;
}

QLRESULT LTreeView::InsertItemRecord(uint32_t index)
{
    if (index > mTreeRecords.size())
        return E_INVALIDARG;
    // A new item starts at the top level; one put in front of another item
    // becomes that item's sibling instead, so that no subtree is split, and
    // is hidden as that item is when its parent's branch is closed.
    ItemRecord record;
    if (index < mTreeRecords.size()) {
        record.parent = mTreeRecords[index].parent;
        const uint32_t parent = static_cast<uint32_t>(record.parent);
        record.hidden = record.parent >= 0 && !(mTreeRecords[parent].checked && AncestorsExpanded(parent));
        // Parents at or after the new place move down with their items.
        for (ItemRecord& other : mTreeRecords)
            if (other.parent >= static_cast<int64_t>(index))
                ++other.parent;
    }
    mTreeRecords.insert(mTreeRecords.begin() + index, record);
    return S_OK;
}

QLRESULT LTreeView::EraseItemRecord(uint32_t index)
{
    if (index >= mTreeRecords.size())
        return E_INVALIDARG;
    // Depth-first order keeps the subtree directly after the item.
    const uint32_t removed = GetDescendantCount(index) + 1;
    for (uint32_t i = index; i < index + removed; ++i)
        mCheckedCount -= mTreeRecords[i].checked ? 1 : 0;
    mTreeRecords.erase(mTreeRecords.begin() + index, mTreeRecords.begin() + index + removed);
    for (ItemRecord& record : mTreeRecords)
        if (record.parent > static_cast<int64_t>(index))
            record.parent -= static_cast<int32_t>(removed);
    return S_OK;
}

QLRESULT LTreeView::SwapItems(uint32_t a, uint32_t b)
{
    if (a >= mTreeRecords.size() || b >= mTreeRecords.size())
        return E_INVALIDARG;
    std::swap(mTreeRecords[a], mTreeRecords[b]);
    return S_OK;
}

int32_t LTreeView::RemoveItem(uint32_t index)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    // The list box keeps its counts for the one item it removes: the
    // descendants leave unselected and shown so that the counts stay true.
    const uint32_t descendants = GetDescendantCount(index);
    for (uint32_t i = index + descendants; i > index; --i) {
        DeselectItem(i);
        SetItemHidden(i, false);
    }
    const int32_t result = LCheckedListBox::RemoveItem(index);
    for (uint32_t i = 0; i < descendants; ++i)
        ListRows::AdjustRangeForRemoval(index, mAnchorIndex, mCaretIndex);
    if (index > 0)
        RefreshItemControls(index - 1);
    return result;
}

bool LTreeView::SortAllItems()
{
    return false;
}

// --- Structure ----------------------------------------------------------------------------

int32_t LTreeView::GetParentIndex(uint32_t index) const
{
    return index < mTreeRecords.size() ? mTreeRecords[index].parent : -1;
}

int32_t LTreeView::GetDepth(uint32_t index) const
{
    // Bounded by the count: a chain is never longer than the items.
    int32_t depth = 0;
    for (int32_t p = GetParentIndex(index); p >= 0 && depth < static_cast<int64_t>(mTreeRecords.size());
         p = GetParentIndex(static_cast<uint32_t>(p)))
        ++depth;
    return depth;
}

bool LTreeView::IsAncestor(uint32_t ancestor, uint32_t index) const
{
    if (ancestor >= mTreeRecords.size() || index >= mTreeRecords.size())
        return false;
    size_t steps = 0;
    for (int32_t p = mTreeRecords[index].parent; p >= 0 && steps++ < mTreeRecords.size();
         p = mTreeRecords[static_cast<uint32_t>(p)].parent)
        if (static_cast<uint32_t>(p) == ancestor)
            return true;
    return false;
}

bool LTreeView::HasChildren(uint32_t index) const
{
    // In depth-first order the first child comes directly after its parent.
    return index + 1 < mTreeRecords.size() && mTreeRecords[index + 1].parent == static_cast<int64_t>(index);
}

uint32_t LTreeView::GetDescendantCount(uint32_t index) const
{
    // A descendant's parent lies between the item and itself; the first item
    // whose parent lies before the item ends the subtree.
    uint32_t end = index + 1;
    while (index < mTreeRecords.size() && end < mTreeRecords.size() &&
           mTreeRecords[end].parent >= static_cast<int64_t>(index))
        ++end;
    return index < mTreeRecords.size() ? end - index - 1 : 0;
}

bool LTreeView::AncestorsExpanded(uint32_t index) const
{
    size_t steps = 0;
    for (int32_t p = GetParentIndex(index); p >= 0 && steps++ < mTreeRecords.size();
         p = GetParentIndex(static_cast<uint32_t>(p)))
        if (!mTreeRecords[static_cast<uint32_t>(p)].checked)
            return false;
    return true;
}

void LTreeView::UpdateSubtreeVisibility(uint32_t node)
{
    if (node < mTreeRecords.size())
        ApplyVisibility(node, GetDescendantCount(node) + 1, mTreeRecords[node].checked && AncestorsExpanded(node));
}

void LTreeView::ApplyVisibility(uint32_t first, uint32_t size, bool firstOpen)
{
    // open[k]: the item first + k and all its ancestors are expanded, so its
    // children are shown. Within a subtree a parent comes before its children.
    std::vector<char> open(size);
    open[0] = firstOpen;
    for (uint32_t k = 1; k < size; ++k) {
        const uint32_t item = first + k;
        const bool shown = open[static_cast<uint32_t>(mTreeRecords[item].parent) - first] != 0;
        open[k] = shown && mTreeRecords[item].checked;
        SetItemHidden(item, !shown);
    }
}

void LTreeView::SetItemExpanded(uint32_t index, bool expanded)
{
    if (index >= mTreeRecords.size() || mTreeRecords[index].checked == expanded)
        return;
    SetItemChecked(index, expanded);
    UpdateSubtreeVisibility(index);
    Reshow(index);
}

void LTreeView::ExpandItem(uint32_t index)
{
    const int32_t row = GetRowOfItem(index);
    const RCPtr<LTreeViewItem> control = row >= 0 ? GetTreeItemControl(static_cast<uint32_t>(row)) : nullptr;
    const RCPtr<LButton> box = control ? control->GetCheckBox() : RCPtr<LButton>();
    // Only an automatic box reports its own change; without one the record
    // is changed here.
    if (box && mAutoCheck && !IsItemChecked(index))
        box->SetValue(1.0);
    else
        SetItemExpanded(index, true);
}

void LTreeView::Reshow(uint32_t from)
{
    RefreshItemControls(from);
    UpdateContentExtent();
}

uint32_t LTreeView::MoveBlock(uint32_t first, uint32_t size, uint32_t to)
{
    const uint32_t count = static_cast<uint32_t>(mTreeRecords.size());
    // Where the record at old index i lies afterwards.
    const auto moved = [=](int64_t i) -> int64_t {
        if (i < 0)
            return i;
        if (i >= first && i < first + size)
            return to + (i - first);
        const int64_t rest = i < first ? i : i - size;
        return rest < to ? rest : rest + size;
    };
    if (to < first)
        std::rotate(mTreeRecords.begin() + to, mTreeRecords.begin() + first, mTreeRecords.begin() + first + size);
    else if (to > first)
        std::rotate(mTreeRecords.begin() + first, mTreeRecords.begin() + first + size,
                    mTreeRecords.begin() + to + size);
    for (uint32_t i = 0; i < count; ++i)
        mTreeRecords[i].parent = static_cast<int32_t>(moved(mTreeRecords[i].parent));
    mAnchorIndex = static_cast<int32_t>(moved(mAnchorIndex));
    mCaretIndex = static_cast<int32_t>(moved(mCaretIndex));
    return to;
}

int32_t LTreeView::SetItemParent(uint32_t index, int32_t parent)
{
    const uint32_t count = GetItemCount();
    const int32_t self = static_cast<int32_t>(index);
    if (index >= count || index == 0 || parent == self || parent >= static_cast<int64_t>(count) || parent < -1 ||
        mTreeRecords[index].parent == parent)
        return self;
    // A parent inside the item's own subtree would make the chain a cycle.
    if (parent >= 0 && IsAncestor(index, static_cast<uint32_t>(parent)))
        return self;

    const uint32_t size = GetDescendantCount(index) + 1;
    // The block's place and its parent's index, both counted in the list
    // without the block.
    uint32_t to = count - size;
    int32_t newParent = -1;
    if (parent >= 0) {
        const uint32_t p = static_cast<uint32_t>(parent);
        if (p > index) {
            newParent = parent - static_cast<int32_t>(size);
            to = static_cast<uint32_t>(newParent) + 1;
        } else {
            // After the parent's last descendant.
            const uint32_t end = p + GetDescendantCount(p) + 1;
            newParent = parent;
            to = end > index ? end - size : end;
        }
    }
    const uint32_t now = to == index ? index : MoveBlock(index, size, to);
    mTreeRecords[now].parent = newParent;

    // Only the moved items can change their visibility.
    bool shown = true;
    if (newParent >= 0) {
        const uint32_t p = static_cast<uint32_t>(newParent);
        if (!mTreeRecords[p].checked)
            ExpandItem(p);
        shown = mTreeRecords[p].checked && AncestorsExpanded(p);
    }
    SetItemHidden(now, !shown);
    ApplyVisibility(now, size, shown && mTreeRecords[now].checked);
    // The former parent may have lost its last child: every shown row again.
    Reshow(0);
    return static_cast<int32_t>(now);
}

// --- Item controls --------------------------------------------------------------------------

RCPtr<LTreeViewItem> LTreeView::GetTreeItemControl(uint32_t row) const
{
    return RCPtr<LTreeViewItem>(dynamic_cast<LTreeViewItem*>(GetItemControl(row).Get()));
}

void LTreeView::RegisterCheckBox(const RCPtr<LButton>& checkBox)
{
    if (!mTreeHandler)
        return;
    const RCPtr<LNotificationDistributor> sender(checkBox);
    if (mAutoCheck)
        mTreeHandler->AddHandler(&LTreeView::OnExpandBoxValueChange, sender, nid::kValueChange);
    else
        mTreeHandler->AddHandler(&LTreeView::OnExpandBoxClicked, sender, nid::kLeftClick);
}

QLRESULT LTreeView::UpdateItemControl(uint32_t index, int32_t& row)
{
    const UpdatingRow updating(mUpdatingRow);
    const QLRESULT result = LCheckedListBox::UpdateItemControl(index, row);
    if (row < 0)
        return result;
    if (const RCPtr<LTreeViewItem> item = GetTreeItemControl(static_cast<uint32_t>(row))) {
        if (const RCPtr<LButton> box = item->GetCheckBox())
            box->SetEnabled(HasChildren(index));
        item->SetIndentLevel(GetDepth(index));
    }
    return result;
}

int32_t LTreeView::OnExpandBox(const RCPtr<LNotificationDistributor>& sender, bool automatic)
{
    if (mUpdatingRow)
        return 1;
    const RCPtr<LControl> self(this);
    try {
        const auto* box = dynamic_cast<const LControl*>(sender.Get());
        const int32_t index = box ? GetItemIndexOfControl(box->GetParent().Get()) : -1;
        if (index < 0 || static_cast<uint32_t>(index) >= GetItemCount())
            return 1;
        const uint32_t item = static_cast<uint32_t>(index);
        const double value = box->GetValue();
        const RCPtr<LIndexedDataWithValueParam> param =
            LIndexedDataWithValueParam::Create(RCPtr<LRefCountedObject>(), index, value);
        const bool expanded = value >= 0.5;
        if (automatic && expanded != mTreeRecords[item].checked)
            mCheckedCount += expanded ? 1 : -1;
        mTreeRecords[item].checked = expanded;
        UpdateSubtreeVisibility(item);
        Reshow(item);
        SelectItems(item, index, !mMultipleSelection);
        SendNotification(automatic ? NID_ITEM_CHECK_CHANGE : NID_ITEM_CHECKBOX_CLICKED, RCPtr<LRefCountedObject>(param));
    } catch (const std::exception& e) {
        LogFailure(*this, "an expand-box click", e);
    }
    return 1;
}

int32_t LTreeView::OnExpandBoxValueChange(const RCPtr<LNotificationDistributor>& sender,
                                          const RCPtr<LNotification>&)
{
    return OnExpandBox(sender, true);
}

int32_t LTreeView::OnExpandBoxClicked(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    return OnExpandBox(sender, false);
}

// --- Keys and notifications ----------------------------------------------------------------

QLRESULT LTreeView::PreProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key || (key->Code != kKeyLeft && key->Code != kKeyRight) || mCaretIndex < 0 ||
        static_cast<uint32_t>(mCaretIndex) >= GetItemCount())
        return LCheckedListBox::PreProcessKey(key);
    const uint32_t caret = static_cast<uint32_t>(mCaretIndex);
    const bool expanded = mTreeRecords[caret].checked;
    if (key->Code == kKeyRight) {
        if (HasChildren(caret) && !expanded)
            ExpandItem(caret);
        else if (HasChildren(caret))
            SelectItems(caret + 1, -1, true);
    } else if (HasChildren(caret) && expanded) {
        SetItemExpanded(caret, false);
    } else if (mTreeRecords[caret].parent >= 0) {
        SelectItems(static_cast<uint32_t>(mTreeRecords[caret].parent), -1, true);
    }
    return S_OK;
}

void LTreeView::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    if (!OfferToOwnHandler(mTreeHandler, *this, sender, notification))
        LCheckedListBox::Receive(sender, notification);
}

QLRESULT LTreeView::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                              const char16_t* idText)
{
    ForgetOwnHandler(mTreeHandler, distributor, idText);
    return LCheckedListBox::UnregisterForNotification(distributor, idText);
}

} // namespace QL
