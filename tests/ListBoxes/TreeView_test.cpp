// Tree views through the root window's routing: expand boxes that collapse
// and expand subtrees, indentation, keys, removing and moving subtrees, the
// parents that are refused, idle passes, and a tree of 100,000 items.
#include "ListBoxTestSupport.h"

#include <algorithm>

#include <ql/ListRows.h>
#include <ql/TreeView.h>

namespace list_test {
namespace {

using V = std::vector<std::string>;
using I = std::vector<uint32_t>;

constexpr uint32_t kLeft = 0x20250000u, kRight = 0x20270000u;
// The expand box is 12 pixels wide; a row moves right by that per level.
constexpr int32_t kBoxWidth = 12;

class TreeViewTest : public ListBoxTest
{
protected:
    RCPtr<QL::LTreeView> MakeTree(const std::string& itemLooks = "button")
    {
        return MakeList<QL::LTreeView>(
            ListSkin("Framework.TreeView", "Framework.TreeViewItem", kRowHeight, "", "", itemLooks));
    }
    // root { a { a1, a2 }, b { b1 } }, nothing selected. (Giving a parent
    // with a row its first child expands it through its box, which selects it.)
    RCPtr<QL::LTreeView> MakeSample()
    {
        const RCPtr<QL::LTreeView> tree = MakeTree();
        if (!tree)
            return tree;
        Fill(*tree, {"root", "a", "a1", "a2", "b", "b1"});
        const std::pair<uint32_t, int32_t> links[] = {{1, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 4}};
        for (const auto& [item, parent] : links)
            EXPECT_EQ(tree->SetItemParent(item, parent), static_cast<int32_t>(item));
        tree->ClearSelection();
        return tree;
    }
    static std::vector<int32_t> Parents(const QL::LTreeView& tree)
    {
        std::vector<int32_t> parents;
        for (uint32_t i = 0; i < tree.GetItemCount(); ++i)
            parents.push_back(tree.GetParentIndex(i));
        return parents;
    }
    // The texts of the rows that show items.
    static std::vector<std::string> Shown(const QL::LTreeView& tree)
    {
        std::vector<std::string> shown;
        for (uint32_t i = 0; i < tree.GetItemCount(); ++i)
            if (!tree.IsItemHidden(i))
                shown.push_back(U8(tree.GetItemText(i)));
        return shown;
    }
    void ClickExpandBox(uint32_t row)
    {
        input.Click(kListX + 8 + ExpandBoxIndent(row), kListY + static_cast<int32_t>(row) * kRowHeight + 10);
    }
    int32_t ExpandBoxIndent(uint32_t row) const
    {
        const RCPtr<QL::LTreeView> tree = Find<QL::LTreeView>("list");
        const RCPtr<QL::LTreeViewItem> item = tree ? tree->GetTreeItemControl(row) : nullptr;
        return item ? static_cast<int32_t>(item->GetRect().x) : 0;
    }
};

TEST_F(TreeViewTest, ItemsKnowTheirParentsDepthsAndSubtrees)
{
    const RCPtr<QL::LTreeView> tree = MakeSample();
    ASSERT_TRUE(tree);
    EXPECT_EQ(Parents(*tree), (std::vector<int32_t>{-1, 0, 1, 1, 0, 4}));
    const std::vector<int32_t> depths = {0, 1, 2, 2, 1, 2};
    const std::vector<uint32_t> subtrees = {5, 2, 0, 0, 1, 0};
    for (uint32_t i = 0; i < tree->GetItemCount(); ++i) {
        EXPECT_EQ(tree->GetDepth(i), depths[i]) << i;
        EXPECT_EQ(tree->GetDescendantCount(i), subtrees[i]) << i;
    }
    EXPECT_TRUE(tree->IsAncestor(0, 5));
    EXPECT_FALSE(tree->IsAncestor(1, 5));
    EXPECT_FALSE(tree->IsAncestor(0, 99));
    EXPECT_EQ(tree->GetParentIndex(99), -1);
    EXPECT_EQ(tree->GetDepth(99), 0);
    // Giving children expanded their parents, so everything shows.
    EXPECT_EQ(Shown(*tree), (V{"root", "a", "a1", "a2", "b", "b1"}));
    EXPECT_EQ(RowTexts(*tree), (V{"root", "a", "a1", "a2"}));
    EXPECT_FALSE(tree->SortAllItems()) << "a tree keeps its own order";
}

TEST_F(TreeViewTest, RowsAreIndentedByDepthAndOnlyParentsHaveAnEnabledExpandBox)
{
    const RCPtr<QL::LTreeView> tree = MakeSample();
    ASSERT_TRUE(tree);
    for (uint32_t row = 0; row < 4; ++row) {
        const RCPtr<QL::LTreeViewItem> item = tree->GetTreeItemControl(row);
        ASSERT_TRUE(item && item->GetCheckBox());
        EXPECT_EQ(item->GetRect().x, tree->GetDepth(row) * kBoxWidth) << row;
        EXPECT_EQ(item->GetCheckBox()->IsEnabled(false), tree->GetDescendantCount(row) != 0) << row;
    }
    // A leaf's box becomes enabled as soon as the leaf gets a child.
    Fill(*tree, {"a1x"});
    EXPECT_FALSE(tree->GetTreeItemControl(2)->GetCheckBox()->IsEnabled(false));
    EXPECT_EQ(tree->SetItemParent(6, 2), 3);
    EXPECT_TRUE(tree->GetTreeItemControl(2)->GetCheckBox()->IsEnabled(false));
    EXPECT_EQ(tree->GetTreeItemControl(3)->GetRect().x, 3 * kBoxWidth);
    EXPECT_EQ(RowTexts(*tree), (V{"root", "a", "a1", "a1x"}));
}

TEST_F(TreeViewTest, ExpandBoxesCollapseAndExpandSubtreesThroughTheWindow)
{
    const RCPtr<QL::LTreeView> tree = MakeSample();
    ASSERT_TRUE(tree);
    const RCPtr<ItemListener> heard = ItemListener::Create();
    heard->Listen(tree, {kItemCheckChange, kSelectionChange});

    // Collapsing "a" hides its children and selects it.
    ClickExpandBox(1);
    ASSERT_EQ(heard->Ids(), (V{"NID_SELECTION_CHANGE", "NID_ITEM_CHECK_CHANGE"}));
    EXPECT_EQ(heard->heard[1].index, 1);
    EXPECT_EQ(heard->heard[1].value, 0.0);
    EXPECT_FALSE(tree->IsItemChecked(1));
    EXPECT_EQ(Shown(*tree), (V{"root", "a", "b", "b1"}));
    EXPECT_EQ(RowTexts(*tree), (V{"root", "a", "b", "b1"}));
    EXPECT_EQ(Selected(*tree), (I{1}));
    EXPECT_EQ(tree->GetContentHeight(), 4 * kRowHeight);

    // Collapsing the root hides everything below it.
    ClickExpandBox(0);
    EXPECT_EQ(Shown(*tree), (V{"root"}));
    EXPECT_EQ(Selected(*tree), (I{0}));

    // Expanding it again shows the children, and of the grandchildren only
    // those whose own parent is expanded.
    heard->heard.clear();
    ClickExpandBox(0);
    ASSERT_FALSE(heard->heard.empty());
    EXPECT_EQ(heard->heard.back().value, 1.0);
    EXPECT_EQ(Shown(*tree), (V{"root", "a", "b", "b1"}));
    EXPECT_EQ(tree->GetCheckedCount(), 2);

    // Expanding "a" again brings its children back under it.
    ClickExpandBox(1);
    EXPECT_EQ(RowTexts(*tree), (V{"root", "a", "a1", "a2"}));
    EXPECT_EQ(tree->GetCheckedCount(), 3);
}

TEST_F(TreeViewTest, KeysSkipHiddenItemsAndRightAndLeftExpandCollapseAndClimb)
{
    const RCPtr<QL::LTreeView> tree = MakeSample();
    ASSERT_TRUE(tree);
    tree->SetFocus(true);
    ClickRow(1);  // "a"
    ASSERT_EQ(Selected(*tree), (I{1}));

    input.Key(kLeft);  // collapses "a"
    EXPECT_FALSE(tree->IsItemChecked(1));
    EXPECT_EQ(Selected(*tree), (I{1}));
    input.Key(kDown);  // past the hidden a1 and a2
    EXPECT_EQ(Selected(*tree), (I{4}));
    input.Key(kUp);
    EXPECT_EQ(Selected(*tree), (I{1}));
    input.Key(kRight);  // expands "a"
    EXPECT_TRUE(tree->IsItemChecked(1));
    EXPECT_EQ(Shown(*tree), (V{"root", "a", "a1", "a2", "b", "b1"}));
    input.Key(kRight);  // to its first child
    EXPECT_EQ(Selected(*tree), (I{2}));
    input.Key(kRight);  // a leaf: nothing
    EXPECT_EQ(Selected(*tree), (I{2}));
    input.Key(kLeft);  // a leaf climbs to its parent
    EXPECT_EQ(Selected(*tree), (I{1}));
    input.Key(kLeft);
    input.Key(kLeft);  // collapsed: to the root
    EXPECT_EQ(Selected(*tree), (I{0}));
}

TEST_F(TreeViewTest, RemovingANodeRemovesItsSubtreeAndRenumbersLaterParents)
{
    const RCPtr<QL::LTreeView> tree = MakeSample();
    ASSERT_TRUE(tree);
    // "a2" selected and "a" collapsed: the counts of the list must follow.
    tree->SelectItems(3, -1, true);
    tree->SetItemExpanded(1, false);
    EXPECT_EQ(tree->GetContentHeight(), 4 * kRowHeight);
    EXPECT_EQ(tree->RemoveItem(1), 3);
    EXPECT_EQ(Texts(*tree), (V{"root", "b", "b1"}));
    EXPECT_EQ(Parents(*tree), (std::vector<int32_t>{-1, 0, 1}));
    EXPECT_EQ(tree->GetSelectedCount(), 0);
    EXPECT_EQ(tree->GetCheckedCount(), 2);
    EXPECT_EQ(tree->GetContentHeight(), 3 * kRowHeight);
    EXPECT_EQ(RowTexts(*tree), (V{"root", "b", "b1", ""}));
    EXPECT_EQ(tree->RemoveItem(7), E_INVALIDARG);
}

TEST_F(TreeViewTest, AnItemInsertedInsideABranchJoinsItAndHidesWithIt)
{
    const RCPtr<QL::LTreeView> tree = MakeSample();
    ASSERT_TRUE(tree);
    tree->SetItemExpanded(1, false);
    // In front of "a2": a child of "a", hidden while "a" is collapsed.
    EXPECT_EQ(tree->InsertItem(3, QL::LListBox::CreateTextData(W("a1b"))), 3);
    EXPECT_EQ(Parents(*tree), (std::vector<int32_t>{-1, 0, 1, 1, 1, 0, 5}));
    EXPECT_EQ(Shown(*tree), (V{"root", "a", "b", "b1"}));
    EXPECT_EQ(tree->GetContentHeight(), 4 * kRowHeight);
    tree->SetItemExpanded(1, true);
    EXPECT_EQ(Shown(*tree), (V{"root", "a", "a1", "a1b", "a2", "b", "b1"}));
    EXPECT_EQ(tree->GetContentHeight(), 7 * kRowHeight);
    // In front of "b": a child of the root, shown.
    EXPECT_EQ(tree->InsertItem(5, QL::LListBox::CreateTextData(W("ab"))), 5);
    EXPECT_EQ(Parents(*tree), (std::vector<int32_t>{-1, 0, 1, 1, 1, 0, 0, 6}));
    EXPECT_EQ(tree->GetContentHeight(), 8 * kRowHeight);
}

TEST_F(TreeViewTest, RefusedParentsChangeNothing)
{
    struct Case
    {
        const char* what;
        uint32_t index;
        int32_t parent;
    };
    const Case cases[] = {
        {"the first item", 0, 4},
        {"the parent it has", 2, 1},
        {"itself", 4, 4},
        {"its child: a cycle", 1, 2},
        {"its grandchild: a cycle", 0 + 1, 3},
        {"the root under its own descendant", 4, 5},
        {"a parent past the end", 5, 6},
        {"a parent far past the end", 2, 1000},
        {"a parent below -1", 2, -7},
        {"an index past the end", 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<QL::LTreeView> tree = MakeSample();
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->SetItemParent(c.index, c.parent), static_cast<int32_t>(c.index));
        EXPECT_EQ(Parents(*tree), (std::vector<int32_t>{-1, 0, 1, 1, 0, 4}));
        EXPECT_EQ(Texts(*tree), (V{"root", "a", "a1", "a2", "b", "b1"}));
        for (uint32_t i = 0; i < tree->GetItemCount(); ++i)
            EXPECT_LE(tree->GetDepth(i), 2);
        top->Detach();
        top = nullptr;
    }
}

TEST_F(TreeViewTest, AMovedItemTakesItsSubtreeAndKeepsTheOrder)
{
    const RCPtr<QL::LTreeView> tree = MakeSample();
    ASSERT_TRUE(tree);
    tree->SelectItems(2, -1, true);  // "a1" moves with its parent
    // "a" under "b", which lies below it: directly after "b".
    EXPECT_EQ(tree->SetItemParent(1, 4), 2);
    EXPECT_EQ(Texts(*tree), (V{"root", "b", "a", "a1", "a2", "b1"}));
    EXPECT_EQ(Parents(*tree), (std::vector<int32_t>{-1, 0, 1, 2, 2, 1}));
    EXPECT_EQ(Selected(*tree), (I{3}));
    EXPECT_EQ(tree->GetCaretIndex(), 3);
    // "b1" to the top level: to the end, where it is already.
    EXPECT_EQ(tree->SetItemParent(5, -1), 5);
    EXPECT_EQ(Parents(*tree), (std::vector<int32_t>{-1, 0, 1, 2, 2, -1}));
    // "b1" under "a2", which lies above it: after a2's (no) descendants.
    EXPECT_EQ(tree->SetItemParent(5, 4), 5);
    EXPECT_EQ(Parents(*tree), (std::vector<int32_t>{-1, 0, 1, 2, 2, 4}));
    EXPECT_EQ(tree->GetDepth(5), 4);
    // "a" to the top level takes its subtree to the end.
    EXPECT_EQ(tree->SetItemParent(2, -1), 2);
    EXPECT_EQ(Texts(*tree), (V{"root", "b", "a", "a1", "a2", "b1"}));
    EXPECT_EQ(Parents(*tree), (std::vector<int32_t>{-1, 0, -1, 2, 2, 4}));
    // "b" under "a", which lies below it: directly after "a".
    EXPECT_EQ(tree->SetItemParent(1, 2), 2);
    EXPECT_EQ(Texts(*tree), (V{"root", "a", "b", "a1", "a2", "b1"}));
    EXPECT_EQ(Parents(*tree), (std::vector<int32_t>{-1, -1, 1, 1, 1, 4}));
    // "a1" under "root", which lies above it: after the root's (no) descendants.
    EXPECT_EQ(tree->SetItemParent(3, 0), 1);
    EXPECT_EQ(Texts(*tree), (V{"root", "a1", "a", "b", "a2", "b1"}));
    EXPECT_EQ(Parents(*tree), (std::vector<int32_t>{-1, 0, -1, 2, 2, 4}));
    EXPECT_EQ(Selected(*tree), (I{1}));
}

TEST_F(TreeViewTest, AnIdlePassEndsOnlyTheTreesOwnIdleRequests)
{
    const RCPtr<QL::LTreeView> tree = MakeSample();
    ASSERT_TRUE(tree);
    // Someone else's request (timed scrolling, say) stays through idle passes.
    ASSERT_TRUE(QL::Succeeded(tree->StartIdleNotifications()));
    for (int i = 0; i < 3; ++i)
        input.Idle(10);
    EXPECT_EQ(tree->GetIdleRequestCount(), 1);
    tree->StopIdleNotifications();
    EXPECT_EQ(tree->GetIdleRequestCount(), 0);
}

TEST_F(TreeViewTest, AHundredThousandItemsExpandScrollAndPaintWithRecycledRows)
{
    const RCPtr<QL::LTreeView> tree = MakeTree("label");
    ASSERT_TRUE(tree);
    // 1,000 groups of a parent and 99 children.
    constexpr uint32_t kGroups = 1000, kGroup = 100, kItems = kGroups * kGroup;
    ASSERT_EQ(tree->SetItemCount(kItems), static_cast<int32_t>(kItems));
    for (uint32_t i = 0; i < kItems; ++i) {
        if (i % kGroup == 0 || i % kGroup == 99)
            tree->SetItemData(i, QL::LListBox::CreateTextData(W("item " + std::to_string(i))));
        if (i % kGroup != 0) {
            ASSERT_EQ(tree->SetItemParent(i, static_cast<int32_t>(i - i % kGroup)), static_cast<int32_t>(i));
        }
    }
    const uint32_t rows = tree->GetItemControlCount();
    EXPECT_LE(rows, QL::ListRows::MaxItemControls(70, kRowHeight));
    EXPECT_EQ(tree->GetContentHeight(), static_cast<int32_t>(kItems) * kRowHeight);

    for (uint32_t g = 0; g < kGroups; ++g)
        tree->SetItemExpanded(g * kGroup, false);
    EXPECT_EQ(tree->GetContentHeight(), static_cast<int32_t>(kGroups) * kRowHeight);
    // The last group opens from its box after scrolling there.
    EXPECT_EQ(tree->EnsureItemVisible(kItems - kGroup), S_OK);
    const int32_t row = tree->GetRowOfItem(kItems - kGroup);
    ASSERT_GE(row, 0);
    ClickExpandBox(static_cast<uint32_t>(row));
    EXPECT_TRUE(tree->IsItemChecked(kItems - kGroup));
    EXPECT_EQ(tree->GetContentHeight(), static_cast<int32_t>(kGroups + kGroup - 1) * kRowHeight);
    EXPECT_EQ(tree->EnsureItemVisible(kItems - 1), S_OK);
    EXPECT_EQ(tree->GetItemControlCount(), rows);

    // Painted as the window paints: the rows show the end of the last group.
    const std::vector<std::string> texts = PaintedTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "item 99999"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "item 99900"), texts.end());
    EXPECT_EQ(tree->GetTreeItemControl(static_cast<uint32_t>(tree->GetRowOfItem(kItems - 1)))->GetRect().x,
              kBoxWidth);
}

} // namespace
} // namespace list_test
