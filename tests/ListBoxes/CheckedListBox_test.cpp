// Checked list boxes through the root window's routing: check boxes that
// toggle themselves or only report clicks, the checked count, icons, and the
// rows past the last item.
#include "ListBoxTestSupport.h"

namespace list_test {
namespace {

using V = std::vector<std::string>;
using I = std::vector<uint32_t>;

class CheckedListBoxTest : public ListBoxTest
{
protected:
    RCPtr<QL::LCheckedListBox> MakeChecked()
    {
        const RCPtr<QL::LCheckedListBox> list =
            MakeList<QL::LCheckedListBox>(ListSkin("Framework.CheckedListBox", "Framework.CheckedListBoxItem"));
        if (list)
            Fill(*list, {"a", "b", "c"});
        return list;
    }
    // The check box of row r, at its centre in the window.
    QL::PointL CheckBoxPoint(uint32_t row) const { return {kListX + 8, kListY + static_cast<int32_t>(row) * kRowHeight + 10}; }
    void ClickCheckBox(uint32_t row)
    {
        const QL::PointL at = CheckBoxPoint(row);
        input.Click(at.x, at.y);
    }
};

TEST_F(CheckedListBoxTest, AClickOnACheckBoxChecksTheItemAndSelectsIt)
{
    const RCPtr<QL::LCheckedListBox> list = MakeChecked();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->GetCheckedItemControl(0));
    ASSERT_TRUE(list->GetCheckedItemControl(0)->GetCheckBox());
    const RCPtr<ItemListener> heard = ItemListener::Create();
    heard->Listen(list, {kItemCheckChange, kItemCheckBoxClicked, kSelectionChange});

    ClickCheckBox(1);
    ASSERT_EQ(heard->Ids(), (V{"NID_SELECTION_CHANGE", "NID_ITEM_CHECK_CHANGE"}));
    EXPECT_EQ(heard->heard[1].index, 1);
    EXPECT_EQ(heard->heard[1].value, 1.0);
    EXPECT_TRUE(list->IsItemChecked(1));
    EXPECT_EQ(list->GetCheckedCount(), 1);
    EXPECT_EQ(Selected(*list), (I{1}));

    // Unchecking sends one more with 0.
    heard->heard.clear();
    ClickCheckBox(1);
    ASSERT_EQ(heard->Ids(), (V{"NID_ITEM_CHECK_CHANGE"}));
    EXPECT_EQ(heard->heard[0].value, 0.0);
    EXPECT_FALSE(list->IsItemChecked(1));
    EXPECT_EQ(list->GetCheckedCount(), 0);

    // Showing a checked item from its record sends nothing.
    heard->heard.clear();
    list->SetItemChecked(2, true);
    EXPECT_EQ(list->GetCheckedItemControl(2)->GetCheckBox()->GetValue(), 1.0);
    list->RefreshItemControls(0);
    EXPECT_TRUE(heard->heard.empty());
}

TEST_F(CheckedListBoxTest, WithoutAutomaticCheckingTheListenerDecides)
{
    const RCPtr<QL::LCheckedListBox> list = MakeChecked();
    ASSERT_TRUE(list);
    list->SetAutoCheck(false);
    const RCPtr<ItemListener> heard = ItemListener::Create();
    heard->Listen(list, {kItemCheckChange, kItemCheckBoxClicked});
    heard->react = [&list](const std::string& id) {
        if (id == "NID_ITEM_CHECKBOX_CLICKED")
            list->SetItemChecked(0, true);
    };
    ClickCheckBox(0);
    ASSERT_EQ(heard->Ids(), (V{"NID_ITEM_CHECKBOX_CLICKED"}));
    EXPECT_EQ(heard->heard[0].index, 0);
    EXPECT_EQ(heard->heard[0].value, 0.0);  // the box did not toggle itself
    EXPECT_TRUE(list->IsItemChecked(0));    // the listener checked it
    EXPECT_EQ(list->GetCheckedCount(), 1);
    EXPECT_EQ(list->GetCheckedItemControl(0)->GetCheckBox()->GetValue(), 1.0);

    // Back to automatic: the registration moves with it.
    list->SetAutoCheck(true);
    heard->react = nullptr;
    heard->heard.clear();
    ClickCheckBox(2);
    EXPECT_EQ(heard->Ids(), (V{"NID_ITEM_CHECK_CHANGE"}));
}

TEST_F(CheckedListBoxTest, TheCheckedCountFollowsTheRecords)
{
    const RCPtr<QL::LCheckedListBox> list = MakeChecked();
    ASSERT_TRUE(list);
    list->SetItemChecked(1, true);
    list->SetItemChecked(1, true);
    EXPECT_EQ(list->GetCheckedCount(), 1);
    list->SetItemChecked(9, true);
    EXPECT_FALSE(list->IsItemChecked(9));
    list->SetItemChecked(2, true);
    EXPECT_EQ(list->GetCheckedCount(), 2);
    // Removing a checked item and shrinking the list keep the count true.
    list->RemoveItem(1);
    EXPECT_EQ(list->GetCheckedCount(), 1);
    EXPECT_EQ(list->SetItemCount(1), 1);
    EXPECT_EQ(list->GetCheckedCount(), 0);
    // Sorting carries the check with its item.
    Fill(*list, {"c", "b"});
    list->SetItemChecked(1, true);
    list->SortAllItems();
    EXPECT_EQ(Texts(*list), (V{"a", "b", "c"}));
    EXPECT_TRUE(list->IsItemChecked(2));
    EXPECT_FALSE(list->IsItemChecked(1));
}

TEST_F(CheckedListBoxTest, RowsPastTheLastItemShowAHiddenUncheckedBox)
{
    const RCPtr<QL::LCheckedListBox> list = MakeChecked();
    ASSERT_TRUE(list);
    list->SetItemChecked(2, true);
    list->RemoveItem(2);
    const RCPtr<QL::LButton> box = list->GetCheckedItemControl(2)->GetCheckBox();
    EXPECT_EQ(box->GetValue(), 0.0);
    EXPECT_FALSE(box->IsVisible(false));
    EXPECT_TRUE(list->GetCheckedItemControl(1)->GetCheckBox()->IsVisible(false));
}

TEST_F(CheckedListBoxTest, IconsAndIconMode)
{
    const RCPtr<QL::LCheckedListBox> list = MakeChecked();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetSkinIconCount(), 0u);  // no look 3 in this skin
    EXPECT_FALSE(list->GetIconMode());
    const QL::ConstRCPtr<QL::LBitmap> icon(QL::LBitmap::CreateFilledBitmap({4, 4}, QL::Color(0, 1, 0, 1)));
    list->SetItemIcon(1, icon);
    EXPECT_EQ(list->GetItemIcon(1).Get(), icon.Get());
    EXPECT_FALSE(list->GetItemIcon(0));
    EXPECT_FALSE(list->GetItemIcon(7));

    // In icon mode a click on the box reaches the row instead: no check.
    list->SetIconMode(true);
    EXPECT_TRUE(list->GetCheckedItemControl(0)->GetCheckBox()->IsPassive());
    const RCPtr<ItemListener> heard = ItemListener::Create();
    heard->Listen(list, {kItemCheckChange, kSelectionChange});
    ClickCheckBox(0);
    EXPECT_EQ(heard->Ids(), (V{"NID_SELECTION_CHANGE"}));
    EXPECT_FALSE(list->IsItemChecked(0));
}

TEST_F(CheckedListBoxTest, TheRowStaysHighlightedWhileThePointerIsOverItsBox)
{
    const RCPtr<QL::LCheckedListBox> list = MakeChecked();
    ASSERT_TRUE(list);
    const RCPtr<QL::LCheckedListBoxItem> row = list->GetCheckedItemControl(1);
    const QL::PointL box = CheckBoxPoint(1);
    input.Move(box.x, box.y);
    EXPECT_TRUE((row->GetConditions() & QL::kCondHoverOrHighlighted) != 0);
    EXPECT_EQ(row->GetLookIndex(), 1);
    EXPECT_TRUE(row->GetCheckBox()->IsNotFocusable());
    input.Move(300, 200);
    EXPECT_TRUE((row->GetConditions() & QL::kCondHoverOrHighlighted) == 0);
}

} // namespace
} // namespace list_test
