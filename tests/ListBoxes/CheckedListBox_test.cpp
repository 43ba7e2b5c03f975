// Checked list boxes through the root window's routing: check boxes that
// toggle themselves or only report clicks, the checked count, icons, and the
// rows past the last item.
#include "ListBoxTestSupport.h"
#include "ListTestResources.h"

#include <platform/resources/Resources.h>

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

namespace list_test {
namespace {

// A checked list of another class: the pop-up menu and the tree view derive
// from the checked list box and use look 3 for something else.
class DerivedCheckedList : public QL::LCheckedListBox
{
public:
    using QL::LCheckedListBox::LCheckedListBox;

protected:
    ~DerivedCheckedList() override = default;
};

// Two lists whose look 3 has two pictures as non-client parts, cut from the
// test's sprite sheet (a solid part between them has no picture).
std::string IconSkin()
{
    const std::string row = R"(<SubControl Class="Framework.CheckedListBoxItem" Name="templateItem" XSizeToControl="Client"
        XSizeRel="1" YSizeToControl="Self" YSizeAbs="20"><Skin Name="plain" LookList="plain14"/>
        <SubControl Class="Framework.Button" Name="checkBox" XSizeToControl="Self" XSizeAbs="12" YSizeToControl="Self"
          YSizeAbs="12"><Skin Name="plain" LookList="plain14"/></SubControl></SubControl>)";
    const auto list = [&](const std::string& cls, const std::string& name, int y) {
        return "<SubControl Class=\"" + cls + "\" Name=\"" + name + "\" YPositionAbs=\"" + std::to_string(y) +
               "\" XSizeToControl=\"Self\" XSizeAbs=\"100\" YSizeToControl=\"Self\" YSizeAbs=\"60\">"
               "<Skin Name=\"icons\" LookList=\"withIcons\"/>" + row + "</SubControl>";
    };
    std::string plain14 = "<LookList Name=\"plain14\" NumLooks=\"14\">";
    for (int i = 0; i < 14; ++i)
        plain14 += "<Look Name=\"plain\" Index=\"" + std::to_string(i) + "\"/>";
    plain14 += "</LookList>";
    return qlharness::SkinDocument(R"(<Colorizers>
  <Colorizer Name="plain" ColorType="SolidFill" Color="0xFFFFFFFF"/>
</Colorizers>
<Parts>
  <Part Name="plain" ColorizerName="plain" Width="1" Height="1" ResizeType="Stretch"/>
  <Part Name="icon1" ImageFile="::Sprites.png" ImageLocX="0" ImageLocY="0" Width="8" Height="8" ResizeType="Stretch"/>
  <Part Name="icon2" ImageFile="::Sprites.png" ImageLocX="8" ImageLocY="0" Width="8" Height="8" ResizeType="Stretch"/>
</Parts>
<Looks>
  <Look Name="plain"><ClientPart Name="plain" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
  <Look Name="icons"><ClientPart Name="plain" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>
    <NonClientPart Name="icon1" OffsetLeft="0" OffsetTop="0" Width="8" Height="8"/>
    <NonClientPart Name="plain" OffsetLeft="8" OffsetTop="0" Width="8" Height="8"/>
    <NonClientPart Name="icon2" OffsetLeft="16" OffsetTop="0" Width="8" Height="8"/></Look>
</Looks>
<LookLists>)" + plain14 + R"(
  <LookList Name="withIcons" NumLooks="4"><Look Name="plain" Index="0"/><Look Name="plain" Index="1"/>
    <Look Name="plain" Index="2"/><Look Name="icons" Index="3"/></LookList>
</LookLists>
<Skins><Skin Name="Main"><SubControl Class="Test.Probe" Name="top">)" +
                                   list("Framework.ListBoxWithIcons", "icons", 0) + list("Test.DerivedChecked", "derived", 70) +
                                   "</SubControl></Skin></Skins>");
}

TEST_F(ListBoxTest, IconsComeFromLookThreeOfTheCheckedListBoxItselfOnly)
{
    const platform::resources::Module* previous = platform::resources::RegisterProgramModule(&ListTestResources);
    struct Restore {
        const platform::resources::Module* module;
        ~Restore() { platform::resources::RegisterProgramModule(module); }
    } restore{previous};
    qlharness::RegisterFrameworkControls(*app.Factory());
    app.Factory()->RegisterControlCreateFunction(W("Test.DerivedChecked"), &QL::CreateControlOfType<DerivedCheckedList>);
    ASSERT_EQ(qlharness::LoadFixture(app, IconSkin()), S_OK) << U8(app.Factory()->GetParseErrorText());
    top = app.Factory()->CreateControlByName(W("top"), window);
    ASSERT_TRUE(top);
    window->SetRootControl(top);
    qlharness::PlaceWithRules(*top, 0, 0, 200, 200);

    const RCPtr<QL::LCheckedListBox> icons(dynamic_cast<QL::LCheckedListBox*>(Find("icons").Get()));
    ASSERT_TRUE(icons);
    Fill(*icons, {"a", "b", "c"});
    // Two pictures (the solid part between them has none): items 0, 1, 2 show icons 0, 1, 0.
    ASSERT_EQ(icons->GetSkinIconCount(), 2u);
    EXPECT_TRUE(icons->GetIconMode());
    EXPECT_EQ(icons->GetItemIcon(0).Get(), icons->GetItemIcon(2).Get());
    EXPECT_NE(icons->GetItemIcon(0).Get(), icons->GetItemIcon(1).Get());
    // The items' own icons are not shown while the skin has icons.
    icons->SetItemIcon(0, QL::ConstRCPtr<QL::LBitmap>(QL::LBitmap::CreateFilledBitmap({4, 4}, QL::Color(0, 1, 0, 1))));
    EXPECT_EQ(icons->GetItemIcon(0).Get(), icons->GetItemIcon(2).Get());
    EXPECT_TRUE(icons->GetCheckedItemControl(0)->GetCheckBox()->IsPassive());

    const RCPtr<QL::LCheckedListBox> derived(dynamic_cast<QL::LCheckedListBox*>(Find("derived").Get()));
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->GetSkinIconCount(), 0u);
    EXPECT_FALSE(derived->GetIconMode());
}

} // namespace
} // namespace list_test
