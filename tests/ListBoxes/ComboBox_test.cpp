// Combo boxes through the root window's routing: the list opened and
// closed by presses, keys, focus loss and releases outside, placed below
// or above within the window's margins, and the selection kept in step
// with the list and the text.
#include "ListBoxTestSupport.h"
#include "SkinPieces.h"

#include <ql/Button.h>
#include <ql/CheckedComboBox.h>
#include <ql/ComboBox.h>
#include <ql/FrameworkApp.h>
#include <ql/NotificationIds.h>
#include <ql/TextBox.h>

namespace list_test {
namespace {

// A bare CreateParam, so it has to stand inside a CreateParamList. It lets a control take the
// focus, on which the key tests and the focus-loss tests depend.
#define FOCUSABLE "<CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam>"
// A combo box whose list of 20-pixel rows is as wide as the combo box.
#define COMBO(cls, name, where, params)                                                                             \
    "<SubControl Class=\"" cls "\" Name=\"" name "\"" where ">" SKIN("button")                                     \
    "<CreateParamList>" FOCUSABLE params "</CreateParamList>"                                                       \
    "<SubControl Class=\"Framework.ListBox\" Name=\"listBox\" XSizeToControl=\"Self\" XSizeAbs=\"100\""             \
    " YSizeToControl=\"Self\" YSizeAbs=\"60\" IsVisible=\"False\" ClipToParent=\"False\" Z_Order=\"999\">"       \
    SKIN("white") "<CreateParamList>" FOCUSABLE "</CreateParamList>"                                                \
    "<SubControl Class=\"Framework.ListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\""   \
    " YSizeToControl=\"Self\" YSizeAbs=\"20\">" SKIN("label") "</SubControl></SubControl></SubControl>"

// The pieces are placed for a 400 x 300 window. "low" ends at y = 220, leaving too little height
// below it for a long list. "typed" keeps x from 80 to 100 free of its text box, so a press there
// reaches the combo box itself. "bare" has no list box at all, for the failure results. "other"
// exists to take the focus away.
const char* const kCombos = "<SubControl Class=\"Test.Probe\" Name=\"top\">" SKIN("grey")
    COMBO("Framework.ComboBox", "combo", AT(10, 10, 100, 20), "")
    COMBO("Framework.ComboBox", "low", AT(200, 200, 100, 20), "")
    COMBO("Framework.ComboBox", "preset", AT(200, 10, 100, 20), "<CreateParam ID=\"INITIAL_SELECTED_INDEX\">1</CreateParam>")
    "<SubControl Class=\"Framework.Button\" Name=\"other\"" AT(300, 100, 50, 20) ">" SKIN("button")
    "<CreateParamList>" FOCUSABLE "</CreateParamList></SubControl>"
    "<SubControl Class=\"Framework.ComboTextBox\" Name=\"typed\"" AT(10, 120, 100, 20) ">" SKIN("button")
    "<CreateParamList>" FOCUSABLE "</CreateParamList>"
    "<SubControl Class=\"Framework.TextBox\" Name=\"textBox\"" AT(0, 0, 80, 20) ">" SKIN("white")
    "<CreateParamList>" FOCUSABLE "</CreateParamList></SubControl>"
    "<SubControl Class=\"Framework.ListBox\" Name=\"listBox\"" AT(0, 20, 100, 60) " ClipToParent=\"False\">"
    SKIN("white") "<SubControl Class=\"Framework.ListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\""
    " XSizeRel=\"1\" YSizeToControl=\"Self\" YSizeAbs=\"20\">" SKIN("label") "</SubControl></SubControl></SubControl>"
    "<SubControl Class=\"Framework.ComboBox\" Name=\"bare\"" AT(10, 250, 60, 20) ">" SKIN("button") "</SubControl>"
    "</SubControl>";

// Built like the key codes in the support header, with the virtual key in bits 16 to 23: 0x1B is
// Escape, as 0x0D in kReturn is Return.
constexpr uint32_t kEscape = 0x201B0000u;

// A point at x, y in a control, in the window.
QL::PointL At(const RCPtr<QL::LControl>& c, int32_t x, int32_t y)
{
    // The origin is read at the time of the call. Take a point in a list after the list has
    // opened, since opening places it. For a combo box at (10, 10), the offset (5, 5) gives (15,
    // 15).
    const QL::PointD o = c->GetRootOrigin();
    return QL::PointL{static_cast<int32_t>(o.x) + x, static_cast<int32_t>(o.y) + y};
}

class ComboBoxTest : public ListBoxTest
{
protected:
    void SetUp() override
    {
        // "preset" gets its three rows from the string table, not from AddItem, so its initial
        // index of 1 has a row to name as soon as the skin is built.
        Build(kCombos, {{"Test.Probe|preset", {{"ITEM.0", "zero"}, {"ITEM.1", "one"}, {"ITEM.2", "two"}}}}, 400,
              300);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use combo
        // and list without checking them again.
        ASSERT_TRUE(top);
        combo = Find<QL::LComboBox>("combo");
        ASSERT_TRUE(combo && combo->GetListBox());
        list = combo->GetListBox();
        for (const char* text : {"alpha", "beta", "gamma"})
            combo->AddItem(W(text));
        // Listening starts after the rows are added, so the counts and sequences in the tests
        // begin at nothing and hold what the test itself causes.
        heard = qlharness::NotificationRecorder::Create();
        heard->Listen(combo, {QL::NID_SELECTION_CHANGE, QL::NID_DROPDOWN_OPENING});
    }
    void ClickOn(const RCPtr<QL::LControl>& c, int32_t x = 5, int32_t y = 5)
    {
        const QL::PointL p = At(c, x, y);
        input.Click(p.x, p.y);
    }
    // A point on the list's row r.
    QL::PointL Row(uint32_t r) const { return At(list, 30, static_cast<int32_t>(r) * 20 + 5); }

    RCPtr<QL::LComboBox> combo;
    RCPtr<QL::LListBox> list;
    RCPtr<qlharness::NotificationRecorder> heard;
};

TEST_F(ComboBoxTest, ClickingARowChoosesItAndClosesTheList)
{
    // A whole click: the press opens the list, and the release on the combo box leaves it open.
    // The pointer stays where it is, hence the hover look below.
    ClickOn(combo);
    ASSERT_TRUE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetActiveLookIndex(), QL::LComboBox::kLookOpenHover);
    EXPECT_EQ(list->GetRootOrigin().y, 30.0) << "below the combo box";
    EXPECT_EQ(list->GetRect().height, 60.0) << "as high as its rows";
    EXPECT_EQ(Selected(*list), (std::vector<uint32_t>{0})) << "nothing matches the empty text: row 0 is current";

    // Kept for the second round too: the list opens at the same place again, so the same point
    // still lies on row 1.
    const QL::PointL row = Row(1);
    input.Click(row.x, row.y);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(U8(combo->GetText()), "beta");
    EXPECT_EQ(heard->Ids(), (std::vector<std::string>{"NID_DROPDOWN_OPENING", "NID_SELECTION_CHANGE"}));

    // Opened again, the chosen row is current; choosing it again sends nothing.
    ClickOn(combo);
    ASSERT_TRUE(combo->IsDropDownOpen());
    EXPECT_EQ(Selected(*list), (std::vector<uint32_t>{1}));
    input.Click(row.x, row.y);
    EXPECT_FALSE(combo->IsDropDownOpen());
    // Two from the first round plus the second opening. Had choosing the current row sent a
    // selection change, there would be four.
    EXPECT_EQ(heard->Ids().size(), 3u);
}

TEST_F(ComboBoxTest, PressDragAndReleaseOnARowChoosesIt)
{
    const QL::PointL press = At(combo, 5, 5);
    // The button stays down until the release on the row, so opening, tracking and choosing happen
    // within one press.
    input.Press(1, press.x, press.y);
    ASSERT_TRUE(combo->IsDropDownOpen());
    const QL::PointL row = Row(2);
    // Row(2) is at y = 30 + 40 + 5 = 75. The first move, to y = 65, is still on row 1 (50 to 70),
    // and the second crosses into row 2, so the selection has to change during the drag and keep
    // just the last row.
    input.Move(row.x, row.y - 10);
    input.Move(row.x, row.y);
    EXPECT_EQ(Selected(*list), (std::vector<uint32_t>{2})) << "the list follows the pointer";
    input.Release(1, row.x, row.y);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(U8(combo->GetText()), "gamma");
}

TEST_F(ComboBoxTest, KeysOpenMoveChooseAndClose)
{
    // Opening by a click and closing with Escape gives the combo box the focus with its list
    // closed, which is the state the keys below start from.
    ClickOn(combo);
    input.Key(kEscape);
    EXPECT_FALSE(combo->IsDropDownOpen());
    // Either form will do: the focus may be on the combo box or on a control inside it. Without it
    // the keys would go elsewhere.
    ASSERT_TRUE(combo->HasFocus() || combo->ContainsFocus());
    input.Key(kDown);
    ASSERT_TRUE(combo->IsDropDownOpen()) << "Down opens the closed list";
    // The Down that opened the list did not move the selection. With no text row 0 is current, so
    // these two go from 0 to 1 to 2, and Return takes "gamma".
    input.Key(kDown);
    input.Key(kDown);
    input.Key(kReturn);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(U8(combo->GetText()), "gamma");
    input.Key(kReturn);
    EXPECT_TRUE(combo->IsDropDownOpen()) << "Return opens the closed list";
    EXPECT_EQ(Selected(*list), (std::vector<uint32_t>{2}));
    // Escape closes without choosing, so the index from the earlier Return has to survive.
    input.Key(kEscape);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
}

TEST_F(ComboBoxTest, PressAgainFocusLossAndReleaseOutsideClose)
{
    ClickOn(combo);
    ASSERT_TRUE(combo->IsDropDownOpen());
    // Both halves of the click matter. The press closes the list, and neither the focus change nor
    // the release that follows may open it again.
    ClickOn(combo);
    EXPECT_FALSE(combo->IsDropDownOpen()) << "a press on the open combo box closes it and is not reopened";
    ClickOn(combo);
    EXPECT_TRUE(combo->IsDropDownOpen()) << "the next press opens it";

    ClickOn(Find("other"));
    EXPECT_FALSE(combo->IsDropDownOpen()) << "losing the focus closes it";

    // The combo box lost the focus to "other", so this press has to take it back as well as open
    // the list.
    const QL::PointL press = At(combo, 5, 5);
    input.Press(1, press.x, press.y);
    ASSERT_TRUE(combo->IsDropDownOpen());
    // The combo box and its open list cover x from 10 to 110 and y from 10 to 90, so (250, 250) is
    // well outside both.
    input.Move(250, 250);
    input.Release(1, 250, 250);
    EXPECT_FALSE(combo->IsDropDownOpen()) << "a release outside the combo box and its rows closes it";
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    // The vector constructor makes three equal strings, for the three openings so far: the first
    // click, the click after closing and the held press. No selection change is among them, since
    // none of the ways of closing chose a row.
    EXPECT_EQ(heard->Ids(), (std::vector<std::string>(3, "NID_DROPDOWN_OPENING")));

    input.Press(1, press.x, press.y + 2);
    input.Release(1, press.x, press.y + 2);
    EXPECT_TRUE(combo->IsDropDownOpen()) << "a release on the combo box leaves it open";
}

TEST_F(ComboBoxTest, ValidatedTextInTheTextBoxSelectsItsRow)
{
    // "Framework.ComboTextBox" creates the same class as "Framework.ComboBox". What sets this one
    // apart is the child named "textBox", which GetTextBox returns.
    const RCPtr<QL::LComboBox> typed = Find<QL::LComboBox>("typed");
    ASSERT_TRUE(typed && typed->GetTextBox());
    for (const char* text : {"alpha", "beta", "gamma"})
        typed->AddItem(W(text));
    // One recorder takes both notifications, because their order relative to each other is what
    // the test checks.
    const RCPtr<qlharness::NotificationRecorder> passed = qlharness::NotificationRecorder::Create();
    passed->Listen(typed, {QL::NID_TEXTBOX_VALIDATED, QL::NID_SELECTION_CHANGE});

    // The text box covers x from 0 to 80, so x = 90 presses the combo box's own part and opens the
    // list. The default point (5, 5) would land in the text box.
    ClickOn(typed, 90, 5);
    ASSERT_TRUE(typed->IsDropDownOpen());
    ClickOn(typed->GetTextBox());
    EXPECT_FALSE(typed->IsDropDownOpen()) << "the text box taking the focus hides the list";
    ASSERT_TRUE(typed->GetTextBox()->HasFocus());
    // Setting the text is not enough here: Return in the focused text box validates it, and that
    // is what makes the combo box look for the row.
    typed->GetTextBox()->SetText(W("gamma"));
    input.Key(kReturn);
    EXPECT_EQ(typed->GetSelectedIndex(), 2);
    EXPECT_EQ(U8(typed->GetText()), "gamma");
    const std::vector<std::string> ids = passed->Ids();
    // Earlier steps may have been recorded too, so just the last two are compared. This has to be
    // fatal, because ids.end() - 2 is valid only with two or more entries.
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(ids.end() - 2, ids.end()),
              (std::vector<std::string>{"NID_SELECTION_CHANGE", "NID_TEXTBOX_VALIDATED"}))
        << "the selection follows the text, then the validation is passed on";

    // The other direction: a selection made in code has to reach the text box, not just the combo
    // box's own text.
    typed->SetSelectedIndex(0);
    EXPECT_EQ(U8(typed->GetTextBox()->GetText()), "alpha") << "the text box shows the chosen row";
}

TEST_F(ComboBoxTest, ListWithoutRoomBelowOpensAboveCutToTheMargin)
{
    const RCPtr<QL::LComboBox> low = Find<QL::LComboBox>("low");
    for (int i = 0; i < 12; ++i)
        low->AddItem(W("item " + std::to_string(i)));
    // Below: 300 - 220 - 5 = 75; above: 200 - 5 = 195; the rows need 240.
    ClickOn(low);
    ASSERT_TRUE(low->IsDropDownOpen());
    const RCPtr<QL::LListBox> lowList = low->GetListBox();
    // The list takes the larger space and is cut to it. It runs from the margin at y = 5 to the
    // combo box's top at y = 200, which shows nine whole rows and part of a tenth.
    EXPECT_EQ(lowList->GetRect().height, 195.0);
    EXPECT_EQ(lowList->GetRootOrigin().y, 5.0);

    // Three rows fit below: they open there at full height.
    low->SetItemCount(3);
    // Changing the count of an open list measures and places it anew without closing it, so it can
    // move from above to below. Three rows need 60, within the 75 available.
    EXPECT_TRUE(low->IsDropDownOpen());
    EXPECT_EQ(lowList->GetRect().height, 60.0);
    EXPECT_EQ(lowList->GetRootOrigin().y, 220.0);

    // Four rows would reach the window's bottom edge, inside the margin
    // below: they open above.
    low->SetItemCount(4);
    EXPECT_TRUE(low->IsDropDownOpen());
    EXPECT_EQ(lowList->GetRect().height, 80.0);
    // Placed above, the list's bottom edge meets the combo box's top: 200 - 80 = 120. It is as
    // high as its rows and is not stretched to the margin.
    EXPECT_EQ(lowList->GetRootOrigin().y, 120.0);
}

TEST_F(ComboBoxTest, SelectionFollowsInsertsCountsAndText)
{
    EXPECT_EQ(combo->SetSelectedIndex(1), 1);
    EXPECT_EQ(U8(combo->GetText()), "beta");
    EXPECT_EQ(combo->SetSelectedIndex(1), 1);
    EXPECT_EQ(heard->Ids().size(), 1u) << "the same row again sends nothing";

    // The return value is the new item's row. The insert moves "beta" from row 1 to row 2, and the
    // selection has to move with it without a notification.
    EXPECT_EQ(combo->InsertItem(0, QL::LListBox::CreateTextData(W("first"))), 0);
    EXPECT_EQ(combo->GetSelectedIndex(), 2) << "the same item stays selected";
    EXPECT_EQ(U8(combo->GetText()), "beta");

    EXPECT_EQ(combo->SetText(W("gamma")), 0);
    // The rows are now "first", "alpha", "beta" and "gamma", so the matching text is at row 3.
    EXPECT_EQ(combo->GetSelectedIndex(), 3);
    EXPECT_EQ(combo->SetText(W("Gamma")), 0);
    EXPECT_EQ(combo->GetSelectedIndex(), -1) << "case counts";
    // One from choosing "beta" and one from the text "gamma". The text that matches no row drops
    // the selection silently.
    EXPECT_EQ(heard->Ids().size(), 2u) << "clearing the selection sends nothing";

    combo->SetSelectedIndex(3);
    // Leaves rows 0 to 2, which takes away the selected row 3.
    combo->SetItemCount(3);
    EXPECT_EQ(combo->GetSelectedIndex(), -1) << "the selected row is gone";
    EXPECT_EQ(combo->SetSelectedIndex(5), -1);
    // Null item data is refused and adds no row, which is why the next AddItem below still returns
    // 3.
    EXPECT_EQ(combo->InsertItem(0, RCPtr<QL::LTaggableObject>()), E_INVALIDARG);

    // A new item with the combo box's text becomes the selection.
    combo->SetText(W("delta"));
    EXPECT_EQ(combo->AddItem(W("delta")), 3);
    EXPECT_EQ(combo->GetSelectedIndex(), 3);

    const RCPtr<QL::LComboBox> preset = Find<QL::LComboBox>("preset");
    EXPECT_EQ(preset->GetListBox()->GetItemCount(), 3u);
    EXPECT_EQ(preset->GetSelectedIndex(), 1);
    EXPECT_EQ(U8(preset->GetText()), "one");

    const RCPtr<QL::LComboBox> bare = Find<QL::LComboBox>("bare");
    // Without a list box, the calls that return a result code fail, while SetSelectedIndex answers
    // with -1, the value for no selection.
    EXPECT_EQ(bare->ShowDropDown(true), E_FAIL);
    EXPECT_EQ(bare->AddItem(W("x")), E_FAIL);
    EXPECT_EQ(bare->SetItemCount(2), E_FAIL);
    EXPECT_EQ(bare->SetSelectedIndex(0), -1);
}

TEST_F(ComboBoxTest, AnInsertBeforeAtOrAfterTheSelectedRowKeepsTheSelectedItem)
{
    // "beta" is selected at row 1; the new item goes in at each row.
    const struct
    {
        // Inserting at or before row 1 pushes "beta" down to 2; inserting after it leaves it at 1.
        // The last case, at = 3, equals the item count and appends.
        uint32_t at;
        int32_t selected;
    } cases[] = {{0, 2}, {1, 2}, {2, 1}, {3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        // Empties the list between cases, so that each starts from the same three rows and row 1
        // can be selected afresh.
        combo->SetItemCount(0);
        for (const char* text : {"alpha", "beta", "gamma"})
            combo->AddItem(W(text));
        ASSERT_EQ(combo->SetSelectedIndex(1), 1);
        EXPECT_EQ(combo->InsertItem(c.at, QL::LListBox::CreateTextData(W("new"))), static_cast<int32_t>(c.at));
        EXPECT_EQ(combo->GetSelectedIndex(), c.selected);
        EXPECT_EQ(U8(list->GetItemText(static_cast<uint32_t>(c.selected))), "beta");
        // The combo box's index and the list's own selection are read separately. A mark left on
        // the old row would show up here as a second index, or as a low value for the right row
        // below.
        EXPECT_EQ(list->GetSelectedIndexes().GetCount(), 1u);
        EXPECT_GE(list->GetItemValue(static_cast<uint32_t>(c.selected)), 0.5) << "the list shows the same row";
        EXPECT_EQ(U8(combo->GetText()), "beta");
    }
}

TEST_F(ComboBoxTest, RefillingTheListWhileItOpensDoesNotOpenItAgain)
{
    // Empties and refills the list from inside the opening notification, as a program that fills
    // its rows on demand would. The changes arrive while the list is halfway open, and must not
    // start another opening, which would call Receive again.
    struct Refill : QL::LNotificationClient
    {
        RCPtr<QL::LComboBox> combo;
        int openings = 0;
        void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>&) override
        {
            ++openings;
            combo->SetItemCount(0);
            for (const char* text : {"x", "y"})
                combo->AddItem(W(text));
        }
    };
    const RCPtr<Refill> refill(new Refill());
    refill->combo = combo;
    refill->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(combo), QL::NID_DROPDOWN_OPENING);
    ClickOn(combo);
    ASSERT_TRUE(combo->IsDropDownOpen());
    EXPECT_EQ(refill->openings, 1);
    // Two rows of 20, where the three rows from SetUp would need 60, so the height is worked out
    // after the listeners have run.
    EXPECT_EQ(list->GetRect().height, 40.0) << "placed for the new rows";
    // Ends the registration while the combo box and the client are both still held.
    refill->UnregisterForNotification(RCPtr<QL::LNotificationDistributor>(combo), QL::NID_DROPDOWN_OPENING);
}

// A checked combo box: its check box at the left, a checked list whose rows
// carry a self-checking box at 2, 4 (12 x 12).
const char* const kChecked = "<SubControl Class=\"Test.Probe\" Name=\"top\">" SKIN("grey")
    "<SubControl Class=\"Framework.CheckedComboBox\" Name=\"checked\"" AT(10, 10, 100, 20) ">" SKIN("button")
    "<CreateParamList>" FOCUSABLE "</CreateParamList>"
    "<SubControl Class=\"Framework.Button\" Name=\"checkBox\"" AT(2, 4, 12, 12) ">" SKIN("button") "</SubControl>"
    "<SubControl Class=\"Framework.CheckedListBox\" Name=\"listBox\" XSizeToControl=\"Self\" XSizeAbs=\"100\""
    " YSizeToControl=\"Self\" YSizeAbs=\"60\" IsVisible=\"False\" ClipToParent=\"False\" Z_Order=\"999\">"
    SKIN("white") "<CreateParamList>" FOCUSABLE "</CreateParamList>"
    "<SubControl Class=\"Framework.CheckedListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\""
    " XSizeRel=\"1\" YSizeToControl=\"Self\" YSizeAbs=\"20\">" SKIN("label")
    "<SubControl Class=\"Framework.Button\" Name=\"checkBox\"" AT(2, 4, 12, 12) ">" SKIN("button")
    "<CreateParamList><CreateParam ID=\"AUTO_VALUE_SET\">true</CreateParam></CreateParamList></SubControl>"
    "</SubControl></SubControl></SubControl>"
    "<SubControl Class=\"Framework.CheckedComboBox\" Name=\"plainList\"" AT(10, 100, 100, 20) ">" SKIN("button")
    "<SubControl Class=\"Framework.ListBox\" Name=\"listBox\"" AT(0, 20, 100, 60) ">" SKIN("white") "</SubControl>"
    "</SubControl></SubControl>";

class CheckedComboBoxTest : public ListBoxTest
{
protected:
    void SetUp() override
    {
        Build(kChecked, {}, 400, 300);
        ASSERT_TRUE(top);
        combo = Find<QL::LCheckedComboBox>("checked");
        // Asks for both parts, because the tests click the check box and read the list's checks
        // without testing the pointers again.
        ASSERT_TRUE(combo && combo->GetCheckedListBox() && combo->GetCheckBox());
        list = combo->GetCheckedListBox();
        for (const char* text : {"alpha", "beta", "gamma"})
            combo->AddItem(W(text));
    }
    void Click(const QL::PointL& p) { input.Click(p.x, p.y); }

    RCPtr<QL::LCheckedComboBox> combo;
    RCPtr<QL::LCheckedListBox> list;
};

TEST_F(CheckedComboBoxTest, ChecksInTheListShowInTheLooksAndTheCheckBox)
{
    const RCPtr<qlharness::NotificationRecorder> heard = qlharness::NotificationRecorder::Create();
    heard->Listen(combo, {QL::NID_ITEM_CHECK_CHANGE, QL::NID_SELECTION_CHANGE});
    // At x = 50 the press is clear of the check box, which covers x from 2 to 14 and would take
    // it.
    Click(At(combo, 50, 5));
    ASSERT_TRUE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetActiveLookIndex(), QL::LComboBox::kLookOpenHover) << "nothing checked: looks 0 to 6";

    // The box of row 1 checks its item and leaves the list open.
    Click(At(list, 8, 20 + 10));
    // The point (8, 30) is the middle of row 1's box: the row starts at y = 20, and the box covers
    // 4 to 16 within it.
    EXPECT_TRUE(list->IsItemChecked(1));
    EXPECT_TRUE(combo->IsDropDownOpen());
    ASSERT_EQ(heard->Ids(), (std::vector<std::string>{"NID_ITEM_CHECK_CHANGE"}));
    // With one or more items checked the looks come from a second group, 7 higher. The pointer has
    // moved to the list, so the base is kLookOpen and not kLookOpenHover.
    EXPECT_EQ(combo->GetActiveLookIndex(), QL::LComboBox::kLookOpen + 7) << "open, the pointer on the list";

    // Choosing the checked row shows its text and its check.
    Click(At(list, 50, 20 + 10));
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(U8(combo->GetText()), "beta");
    // The combo box's check box shows the check of the selected item, not whether something is
    // checked: it turns to 0 with "gamma", while "beta" stays checked.
    EXPECT_EQ(combo->GetCheckBox()->GetValue(), 1.0);
    combo->SetSelectedIndex(2);
    EXPECT_EQ(combo->GetCheckBox()->GetValue(), 0.0);
    EXPECT_EQ(U8(combo->GetText()), "gamma");

    // The last uncheck brings the looks back to 0 to 6.
    input.Move(300, 250);
    Click(At(combo, 50, 5));
    Click(At(list, 8, 20 + 10));
    EXPECT_FALSE(list->IsItemChecked(1));
    EXPECT_EQ(list->GetCheckedCount(), 0);
    EXPECT_EQ(combo->GetActiveLookIndex(), QL::LComboBox::kLookOpen);
    // The check, the choice of "beta", the choice of "gamma" in code and the uncheck. Opening the
    // list is not among the notifications listened for.
    EXPECT_EQ(heard->Ids().size(), 4u);
}

TEST_F(CheckedComboBoxTest, ACheckBoxThatIgnoresTheMouseLetsThePressOpenTheList)
{
    // The same point serves both clicks, so the one thing that differs between them is
    // SetCheckBoxIgnoresMouse.
    const QL::PointL box = At(combo->GetCheckBox(), 5, 5);
    Click(box);
    EXPECT_FALSE(combo->IsDropDownOpen()) << "the check box takes the press";
    combo->SetCheckBoxIgnoresMouse(true);
    Click(box);
    EXPECT_TRUE(combo->IsDropDownOpen());

    EXPECT_FALSE(Find<QL::LCheckedComboBox>("plainList")->GetCheckedListBox()) << "a plain list is no checked list";
}

TEST(ComboBoxRegistrations, NamesCreateTheirClassesInRegistryOrder)
{
    // The first two names create the plain combo box and the last two the checked one, which is
    // why 109 divides them in the comparison below.
    const struct {
        int32_t line;
        const char* name;
    } rows[] = {
        {107, "Framework.ComboBox"},
        {108, "Framework.ComboTextBox"},
        {109, "Framework.CheckedComboBox"},
        {110, "Framework.ComboBoxWithIcons"},
    };
    const auto& types = QL::FrameworkControlTypes();
    for (const auto& r : rows) {
        // One entry has to match in its line value, name and create function together; matches
        // spread over several entries do not count.
        bool found = false;
        for (const auto& type : types)
            found = found || (type.line == r.line && U8(QL::WString(type.name)) == r.name &&
                              type.create == (r.line < 109 ? &QL::CreateControlOfType<QL::LComboBox>
                                                           : &QL::CreateControlOfType<QL::LCheckedComboBox>));
        EXPECT_TRUE(found) << r.name;
    }
}

} // namespace
} // namespace list_test
