#pragma once
// A tree shown as an indented list: a checked list box whose items also know
// their parent. Items are kept in depth-first order (each follows its parent
// and comes before the next item outside its subtree). An item's check state
// is its expanded state and the row's check box ("checkBox") is its expand
// box, enabled only for items with children; an item is shown only while
// every ancestor is expanded. Each row is indented by its item's depth times
// the width of its expand box.
//
// A tree is built by inserting items (they start at the top level) and then
// giving each its parent with SetItemParent; an item moves with its whole
// subtree, and a parent that would make a cycle or lies out of range is
// refused. Up and Down skip the hidden items; Right expands the caret's item
// (or steps to its first child), Left collapses it (or steps to its parent).
#include <ql/CheckedListBox.h>

#include <vector>

namespace QL {

class LTreeViewItem : public LCheckedListBoxItem
{
public:
    static constexpr char16_t kClassName[] = u"Framework.TreeViewItem";

    LTreeViewItem(const RCPtr<LControl>& parent, const WString& name) : LCheckedListBoxItem(parent, name) {}

    // Moves the row right by `level` widths of its "checkBox" child; the
    // rest of its horizontal placement stays.
    void SetIndentLevel(int32_t level);

protected:
    ~LTreeViewItem() override = default;
};

class LTreeView : public LCheckedListBox
{
public:
    static constexpr char16_t kClassName[] = u"Framework.TreeView";

    struct ItemRecord : LCheckedListBox::ItemRecord
    {
        int32_t parent = -1;  // index of the parent item; -1 at the top level
    };

    LTreeView(const RCPtr<LControl>& parent, const WString& name) : LCheckedListBox(parent, name) {}

    QLRESULT Initialize() override;
    // Ends no idle request: those open are other parts' own.
    void OnIdle() override;
    uint32_t GetItemCount() const override { return static_cast<uint32_t>(mTreeRecords.size()); }
    // The list box's removal, taking the item's whole subtree with it.
    int32_t RemoveItem(uint32_t index) override;
    // A tree keeps its own order: never sorted (false).
    bool SortAllItems() override;
    QLRESULT SwapItems(uint32_t a, uint32_t b) override;
    ItemRecord& GetCheckedItemRecord(uint32_t index) override;
    QLRESULT PreProcessKey(const RCPtr<LKeyParam>& key) override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    // The item's new index. Nothing changes (the index is returned) for an
    // index out of range or 0, a parent out of range, the item itself or
    // one of its descendants, or the parent it already has. The item moves
    // with its subtree: directly after a parent that lay below it, else
    // after the parent's last descendant; to the end for the top level (-1).
    virtual int32_t SetItemParent(uint32_t index, int32_t parent);
    // -1 out of range.
    virtual int32_t GetParentIndex(uint32_t index) const;
    // The number of ancestors; 0 out of range.
    virtual int32_t GetDepth(uint32_t index) const;
    // The items directly after the index that are deeper: its subtree without itself.
    virtual uint32_t GetDescendantCount(uint32_t index) const;
    // Null out of range.
    virtual const ItemRecord* GetTreeItemRecord(uint32_t index) const;
    // Hides every descendant of `node` that has an ancestor not expanded and
    // shows the others.
    virtual void UpdateSubtreeVisibility(uint32_t node);
    bool IsAncestor(uint32_t ancestor, uint32_t index) const;
    bool HasChildren(uint32_t index) const;
    // Expands the item: through its row's expand box when it has one (which
    // reports as a click would), else directly.
    void ExpandItem(uint32_t index);
    // Collapses or expands directly, with no notification.
    void SetItemExpanded(uint32_t index, bool expanded);
    RCPtr<LTreeViewItem> GetTreeItemControl(uint32_t row) const;

protected:
    ~LTreeView() override = default;

    using LCheckedListBox::GetItemRecord;
    LListBox::ItemRecord& GetItemRecord(uint32_t index) override;
    QLRESULT InsertItemRecord(uint32_t index) override;
    // Erases the item and its subtree; parents after them move down.
    QLRESULT EraseItemRecord(uint32_t index) override;
    QLRESULT UpdateItemControl(uint32_t index, int32_t& row) override;
    bool IsItemSelectable(uint32_t index) const override { return !IsItemHidden(index); }
    void RegisterCheckBox(const RCPtr<LButton>& checkBox) override;

    int32_t OnExpandBoxValueChange(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification);
    int32_t OnExpandBoxClicked(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LTreeView>> mTreeHandler;
    std::vector<ItemRecord> mTreeRecords;
    bool mUpdatingRow = false;

private:
    int32_t OnExpandBox(const RCPtr<LNotificationDistributor>& sender, bool automatic);
    // Moves the records [first, first + size) so that they start at `to`
    // (an index in the list without them), renumbering every parent and the
    // selection's ends; the block's new first index.
    uint32_t MoveBlock(uint32_t first, uint32_t size, uint32_t to);
    // Shows the rows again from `from` and the content's height.
    void Reshow(uint32_t from);
    // Shows or hides the items after `first` in its subtree of `size` items
    // (itself included), `firstOpen` telling whether its children show.
    void ApplyVisibility(uint32_t first, uint32_t size, bool firstOpen);
    // Whether every ancestor of the item is expanded.
    bool AncestorsExpanded(uint32_t index) const;
};

} // namespace QL
