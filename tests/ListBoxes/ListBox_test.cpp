// List boxes through the root window's routing: rows made from the
// template and reused when scrolled, clicks and keys that select, hidden
// items, sorting, removal, string-table items and drop-down lists.
#include "ListBoxTestSupport.h"

#include <ql/ListRows.h>

#include <stdexcept>

namespace list_test {
namespace {

using V = std::vector<std::string>;
using I = std::vector<uint32_t>;

// Rows are 20 pixels high, so the 70-pixel client area holds three full rows and part of a fourth.
// A change that makes one control per item, or new controls on each scroll, fails here because
// both the count and the control pointers are compared.
TEST_F(ListBoxTest, RowsComeFromTheTemplateAndAreReusedWhenScrolled)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetItemHeight(), kRowHeight);
    // The lookup by name has to fail because the template is no longer a child of the list once
    // its height is known. The rows carry names of their own, counted from 1.
    EXPECT_FALSE(list->FindChild(W("templateItem")));  // measured, then detached
    FillNumbered(*list, 1000);

    // 70 pixels: three full rows and one partly shown, never one per item.
    ASSERT_EQ(list->GetItemControlCount(), 4u);
    EXPECT_EQ(U8(list->GetItemControl(0)->GetName()), "ItemControl1");
    EXPECT_EQ(RowTexts(*list), (V{"item 0", "item 1", "item 2", "item 3"}));
    // The raw pointers are kept only to compare identity after the scroll. Equal pointers prove
    // that the same four controls were given new items instead of being replaced.
    std::vector<const QL::LControl*> controls;
    for (uint32_t row = 0; row < 4; ++row)
        controls.push_back(list->GetItemControl(row).Get());

    // Scrolling far down shows the item on the bottom full row, with the same controls.
    EXPECT_EQ(list->EnsureItemVisible(500), S_OK);
    // Item 500 lies below the view, so it goes to the third and last full row, and the first item
    // is 500 - 2 = 498. The partly shown fourth row does not count as visible.
    EXPECT_EQ(list->GetFirstItem(), 498u);
    EXPECT_EQ(list->GetScrollOffset().y, 498.0 * kRowHeight);
    EXPECT_EQ(RowTexts(*list), (V{"item 498", "item 499", "item 500", "item 501"}));
    EXPECT_EQ(list->GetItemControlCount(), 4u);
    for (uint32_t row = 0; row < 4; ++row)
        EXPECT_EQ(list->GetItemControl(row).Get(), controls[row]) << row;

    // Up again: the item goes to the top row; past the end: the last page.
    list->EnsureItemVisible(10);
    // Going up from item 498, the target lies above the view and takes the top row, so the first
    // item is the target itself. For 999 the last page applies: 1000 - 3 = 997.
    EXPECT_EQ(list->GetFirstItem(), 10u);
    list->EnsureItemVisible(999);
    EXPECT_EQ(list->GetFirstItem(), 997u);
    EXPECT_EQ(RowTexts(*list), (V{"item 997", "item 998", "item 999", ""}));
    // The row past the end shows nothing and cannot be used.
    EXPECT_FALSE(list->GetItemControl(3)->IsEnabled(false));
    // The control past the end still maps to an index, 997 + 3 = 1000, which equals the item
    // count. Code that takes an index from a control must therefore check it against the count
    // before using it.
    EXPECT_EQ(list->GetItemIndexOfControl(list->GetItemControl(3).Get()), 1000);
    // At y 65 the point falls in the fourth row, which spans 60 to 80 and has no item, so the
    // answer is -1. At y 45 it falls in the third row, 40 to 60, which shows item 999.
    EXPECT_EQ(list->HitTestItem(QL::PointL{30, 65}), -1);
    EXPECT_EQ(list->HitTestItem(QL::PointL{30, 45}), 999);
    EXPECT_EQ(list->GetContentHeight(), 1000 * kRowHeight);
}

TEST_F(ListBoxTest, AHundredThousandItemsScrollAndPaintWithTheRowsThatFit)
{
    const RCPtr<QL::LListBox> list =
        MakeList(ListSkin("Framework.ListBox", "Framework.ListBoxItem", kRowHeight, "", "", "label"));
    ASSERT_TRUE(list);
    // The count is set in one call and only the last ten items get data. The other items exist
    // without any, yet they still count towards the content height and the scroll range.
    EXPECT_EQ(list->SetItemCount(100000), 100000);
    for (uint32_t i = 99990; i < 100000; ++i)
        list->SetItemData(i, QL::LListBox::CreateTextData(W("item " + std::to_string(i))));
    EXPECT_EQ(list->GetContentHeight(), 100000 * kRowHeight);
    EXPECT_EQ(list->EnsureItemVisible(99999), S_OK);
    EXPECT_EQ(list->GetFirstItem(), 99997u);
    EXPECT_EQ(list->GetItemControlCount(), 4u);

    // Painted as the window paints: only the rows draw their texts.
    EXPECT_EQ(PaintedTexts(), (V{"item 99997", "item 99998", "item 99999", ""}));  // and the empty row past the end
    EXPECT_EQ(list->GetItemControlCount(), 4u);
}

// Rows are added to cover the client area, and a row without height brings that no closer. The
// fill has to notice the lack of progress, or the loop would have no end.
TEST_F(ListBoxTest, RowsOfNoHeightStopInsteadOfGrowingForEver)
{
    // A template without height measures as 14-pixel rows; its rows are laid
    // out with no height, so they can never cover the client area.
    const RCPtr<QL::LListBox> list = MakeList(ListSkin("Framework.ListBox", "Framework.ListBoxItem", 0));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetItemHeight(), 14);
    FillNumbered(*list, 50);
    // One row shows that rows add no height; more could never help.
    EXPECT_EQ(list->GetItemControlCount(), 1u);
    EXPECT_LE(list->GetItemControlCount(), QL::ListRows::MaxItemControls(70, 14));
}

TEST_F(ListBoxTest, ClicksSelectThroughTheWindow)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    Fill(*list, {"a", "b", "c"});
    const RCPtr<ItemListener> heard = ItemListener::Create();
    // Only the two listed notifications are recorded, so the exact comparisons below cannot be
    // disturbed by others that a click may raise, such as hover changes.
    heard->Listen(list, {kSelectionChange, kItemDoubleClicked});

    ClickRow(1);
    EXPECT_EQ(Selected(*list), (I{1}));
    EXPECT_EQ(list->GetAnchorIndex(), 1);
    EXPECT_EQ(list->GetCaretIndex(), 1);
    EXPECT_EQ(heard->Ids(), (V{"NID_SELECTION_CHANGE"}));
    EXPECT_TRUE(list->HasFocus());  // rows pass the focus on to the list
    // The row control's value mirrors the selection: 1.0 for a selected item and 0.0 once another
    // click has replaced it. Both the old and the new row must be updated when the selection
    // moves.
    EXPECT_EQ(list->GetItemControl(1)->GetValue(), 1.0);

    // The same item again changes nothing; another replaces it.
    ClickRow(1);
    EXPECT_EQ(heard->Ids().size(), 1u);
    ClickRow(2);
    EXPECT_EQ(Selected(*list), (I{2}));
    EXPECT_EQ(list->GetItemControl(1)->GetValue(), 0.0);

    // A double click reports itself after selecting.
    heard->heard.clear();
    const QL::PointL at = RowPoint(0);
    // The plain click selects item 0 and sends the selection change. The double press then finds
    // it already the only selected item, so it adds just the double-click notification, which
    // gives exactly two in this order.
    input.Click(at.x, at.y);
    input.DoublePress(1, at.x, at.y);
    input.Release(1, at.x, at.y);
    EXPECT_EQ(heard->Ids(), (V{"NID_SELECTION_CHANGE", "NID_ITEM_DOUBLE_CLICKED"}));

    // A row below the last item is empty and disabled: nothing happens.
    heard->heard.clear();
    ClickRow(3);
    // Item 0 stays selected from the double click. A click on an empty row neither clears the
    // selection nor selects an index beyond the end.
    EXPECT_EQ(Selected(*list), (I{0}));
    EXPECT_TRUE(heard->heard.empty());
}

// The anchor is the fixed end of a shift range and the caret the moving end. For example, clicks
// on 1, shift+2 and shift+0 select 0 and 1: the last range runs from anchor 1 to caret 0, and item
// 2 drops out.
TEST_F(ListBoxTest, MultipleSelectionRangesWithShiftAndCtrl)
{
    const struct {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> clicks;  // (row, modifiers)
        int32_t mode;
        I selected;
        // A value of -1 means that there is no anchor or no caret. In the two cases that toggle
        // item 0 off, both ends are expected on 2, the item still selected, and not on the item
        // clicked last.
        int32_t anchor, caret;
    } cases[] = {
        {"plain clicks replace", {{0, 0}, {2, 0}}, 1, {2}, 2, 2},
        {"shift extends from the anchor", {{0, 0}, {2, kShift}}, 1, {0, 1, 2}, 0, 2},
        {"shift backwards", {{2, 0}, {0, kShift}}, 1, {0, 1, 2}, 2, 0},
        {"shift again moves the caret, not the anchor", {{1, 0}, {2, kShift}, {0, kShift}}, 1, {0, 1}, 1, 0},
        {"shift without an anchor only moves the caret", {{1, kShift}}, 1, {}, -1, 1},
        {"ctrl adds", {{0, 0}, {2, kCtrl}}, 1, {0, 2}, 2, 2},
        {"ctrl toggles off", {{0, 0}, {2, kCtrl}, {0, kCtrl}}, 1, {2}, 2, 2},
        {"ctrl+shift adds one and moves both ends", {{0, 0}, {2, kCtrl | kShift}}, 1, {0, 2}, 2, 2},
        {"another mode toggles every click", {{0, 0}, {2, 0}, {0, 0}}, 2, {2}, 2, 2},
    };
    for (const auto& c : cases) {
        const RCPtr<QL::LListBox> list = MakeList(ListSkin());
        ASSERT_TRUE(list);
        FillNumbered(*list, 10);
        list->SetMultipleSelection(true);
        list->SetSelectionMode(c.mode);
        // The row number can stand for the item index because the cases click only the first three
        // rows, which are fully visible, so the list stays unscrolled between clicks.
        for (const auto& [row, modifiers] : c.clicks)
            ClickRow(row, modifiers);
        EXPECT_EQ(Selected(*list), c.selected) << c.what;
        EXPECT_EQ(list->GetSelectedCount(), static_cast<int32_t>(c.selected.size())) << c.what;
        EXPECT_EQ(list->GetAnchorIndex(), c.anchor) << c.what;
        EXPECT_EQ(list->GetCaretIndex(), c.caret) << c.what;
        // Each case builds its own control tree. The old one is detached and the fixture's
        // reference dropped, so that no selection, anchor or focus carries over into the next
        // case.
        top->Detach();
        top = nullptr;
    }
}

// The keys move from the caret, so the expected results depend on the starting item. With multiple
// selection, shift+down twice from 1 gives the range 1 to 3. Without it, shift is ignored and a
// single item moves.
TEST_F(ListBoxTest, KeysMoveTheSelection)
{
    const struct {
        const char* what;
        bool multiple;
        int32_t start;  // selected first; -1 none
        std::vector<uint32_t> keys;
        I selected;
        int32_t caret;
    } cases[] = {
        {"down from nothing selects the first", false, -1, {kDown}, {0}, 0},
        {"up from nothing does nothing", false, -1, {kUp}, {}, -1},
        {"down, down", false, 0, {kDown, kDown}, {2}, 2},
        {"down stops at the last", false, 4, {kDown}, {4}, 4},
        {"up stops at the first", false, 0, {kUp}, {0}, 0},
        {"shift+down without multiple selection moves", false, 1, {kDown | kShiftKey}, {2}, 2},
        {"shift+down extends", true, 1, {kDown | kShiftKey, kDown | kShiftKey}, {1, 2, 3}, 3},
        {"shift+up extends upwards", true, 2, {kUp | kShiftKey}, {1, 2}, 1},
        {"other keys do nothing", false, 1, {0x20410000u}, {1}, 1},
    };
    for (const auto& c : cases) {
        const RCPtr<QL::LListBox> list = MakeList(ListSkin());
        ASSERT_TRUE(list);
        Fill(*list, {"a", "b", "c", "d", "e"});
        list->SetMultipleSelection(c.multiple);
        list->SetFocus(true);
        // With a start of -1 nothing is selected and there is no caret. This is the state in which
        // down picks the first item but up has nowhere to go.
        if (c.start >= 0)
            list->SelectItems(static_cast<uint32_t>(c.start), -1, true);
        for (uint32_t key : c.keys)
            input.Key(key);
        EXPECT_EQ(Selected(*list), c.selected) << c.what;
        EXPECT_EQ(list->GetCaretIndex(), c.caret) << c.what;
        top->Detach();
        top = nullptr;
    }
}

TEST_F(ListBoxTest, ReturnActivatesTheCaretItem)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    Fill(*list, {"a", "b"});
    list->SetFocus(true);
    const RCPtr<ItemListener> heard = ItemListener::Create();
    heard->Listen(list, {kItemActivated});
    // Return works on the caret item, and the focus alone does not create a caret. The first press
    // must therefore send nothing, while the second comes after a selection has set the caret to
    // 1.
    input.Key(kReturn);
    EXPECT_TRUE(heard->heard.empty());  // no caret yet
    list->SelectItems(1, -1, true);
    input.Key(kReturn);
    EXPECT_EQ(heard->Ids(), (V{"NID_ITEM_ACTIVATED"}));
    EXPECT_TRUE(list->IsVisible(false));  // only a drop-down list hides
}

// Paging goes through the scroll bar, so its step and range must agree with the list's rows. The
// last position is 40 - 3 = 37, which leaves item 39 on the third row, the last full one.
TEST_F(ListBoxTest, PageAndEndKeysScrollThroughTheBar)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin("Framework.ListBox", "Framework.ListBoxItem", kRowHeight, VerticalBar()));
    ASSERT_TRUE(list);
    FillNumbered(*list, 40);
    ASSERT_TRUE(list->GetVerticalBar());
    EXPECT_TRUE(list->IsBarShown(1));
    list->SetFocus(true);
    const uint32_t page = list->GetFirstItem();
    EXPECT_EQ(page, 0u);
    input.Key(kPageDown);
    const uint32_t afterPage = list->GetFirstItem();
    EXPECT_GT(afterPage, 0u);
    // The exact page step is left open between one and four rows. The page-up check below reuses
    // the measured step, so it tests that both directions move by the same amount.
    EXPECT_LE(afterPage, 4u);
    input.Key(kEnd);
    EXPECT_EQ(list->GetFirstItem(), 37u);
    EXPECT_EQ(RowTexts(*list)[2], "item 39");
    input.Key(kPageUp);
    EXPECT_EQ(list->GetFirstItem(), 37u - afterPage);
    input.Key(kHome);
    EXPECT_EQ(list->GetFirstItem(), 0u);
    // The wheel scrolls by the bar's line step: one row.
    input.Wheel(kListX + 20, kListY + 20, 0);
    EXPECT_EQ(list->GetFirstItem(), 1u);
    EXPECT_EQ(list->GetItemControlCount(), 4u);
}

TEST_F(ListBoxTest, HiddenItemsTakeNoRowButTheKeysReachThem)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    Fill(*list, {"a", "b", "c"});
    EXPECT_EQ(list->SetItemHidden(1, true), S_OK);
    // The results tell three outcomes apart: S_OK when the state changed, S_FALSE when the item
    // was already hidden, and E_INVALIDARG for an index outside the list.
    EXPECT_EQ(list->SetItemHidden(1, true), S_FALSE);
    EXPECT_EQ(list->SetItemHidden(7, true), E_INVALIDARG);
    list->RefreshItemControls(0);
    EXPECT_EQ(RowTexts(*list), (V{"a", "c", "", ""}));
    EXPECT_EQ(list->GetContentHeight(), 2 * kRowHeight);
    // With item 1 hidden, row 1 shows item 2, so the click has to select index 2. Adding the row
    // number to the first item would give the wrong item here.
    ClickRow(1);
    EXPECT_EQ(Selected(*list), (I{2}));

    list->SelectItems(0, -1, true);
    // No focus call is needed before this key, because the click above already gave the focus to
    // the list. Keys step through the item indexes and not the rows, so down from 0 arrives at 1.
    input.Key(kDown);
    EXPECT_EQ(Selected(*list), (I{1}));  // the hidden item

    // Hiding the first shown item moves the rows on.
    list->SetItemHidden(1, false);
    list->SetItemHidden(0, true);
    // Item 0 was the first item and can no longer hold the top row, so the first index moves to 1,
    // the next item that is shown.
    EXPECT_EQ(list->GetFirstItem(), 1u);
    EXPECT_EQ(RowTexts(*list)[0], "b");
}

TEST_F(ListBoxTest, SelectionEdgeCases)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    FillNumbered(*list, 10);
    const RCPtr<ItemListener> heard = ItemListener::Create();
    heard->Listen(list, {kSelectionChange});

    EXPECT_EQ(list->SelectItems(8, -1, true), 8);
    // Putting item 8 on the bottom full row would give 8 - 2 = 6. Item 8 already belongs to the
    // last page of 7, 8 and 9, though, and in that case the view goes to the start of that page.
    EXPECT_EQ(list->GetFirstItem(), 7u);  // scrolled into view: the last full page
    heard->heard.clear();
    // This scrolls item 8 out of view. Without it, the next selection could not show that the
    // scroll still happens when the selection itself does not change.
    list->EnsureItemVisible(0);
    // The only selected item again: nothing changes or is sent, but it is scrolled to.
    EXPECT_EQ(list->SelectItems(8, -1, true), 8);
    EXPECT_TRUE(heard->heard.empty());
    EXPECT_EQ(list->GetFirstItem(), 7u);
    EXPECT_EQ(list->SelectItems(10, -1, true), E_INVALIDARG);

    // Removing the item before the selection moves the range down.
    list->SetMultipleSelection(true);
    list->SelectItems(4, 6, true);
    heard->heard.clear();
    // A removal returns the new item count. The range 4 to 6 becomes 3 to 5 because only the
    // indexes changed: the same items stay selected, so no notification is sent.
    EXPECT_EQ(list->RemoveItem(1), 9);
    EXPECT_EQ(list->GetAnchorIndex(), 3);
    EXPECT_EQ(list->GetCaretIndex(), 5);
    EXPECT_EQ(Selected(*list), (I{3, 4, 5}));
    EXPECT_TRUE(heard->heard.empty());
    // Removing one inside the range: the ends become -1; one notification.
    EXPECT_EQ(list->RemoveItem(4), 8);
    EXPECT_EQ(list->GetAnchorIndex(), -1);
    EXPECT_EQ(list->GetCaretIndex(), -1);
    EXPECT_EQ(heard->Ids(), (V{"NID_SELECTION_CHANGE"}));
    EXPECT_EQ(list->RemoveItem(8), E_INVALIDARG);

    // Deselecting the caret moves it to a selected neighbour.
    list->ClearSelection();
    list->SelectItems(2, 4, true);
    EXPECT_EQ(list->DeselectItem(4), S_OK);
    // Only the end that lost its item moves: the caret goes from 4 to 3, while the anchor stays on
    // 2. Deselecting the same item once more has nothing to do and returns S_FALSE.
    EXPECT_EQ(list->GetCaretIndex(), 3);
    EXPECT_EQ(list->GetAnchorIndex(), 2);
    EXPECT_EQ(list->DeselectItem(4), S_FALSE);
    list->ClearSelection();
    EXPECT_EQ(list->GetSelectedCount(), 0);
    EXPECT_EQ(list->GetAnchorIndex(), -1);
}

TEST_F(ListBoxTest, SortingByTextKeepsTheCaretOnItsItem)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    Fill(*list, {"b", "C", "a"});
    list->SelectItems(1, -1, true);  // "C"
    // The arguments are a first index and a count, so only "C" and "a" are sorted and "b" stays in
    // front. "C" moves from 1 to 2 and takes the caret and the selection with it.
    EXPECT_EQ(list->SortItems(1, 2), S_OK);
    EXPECT_EQ(RowTexts(*list), (V{"b", "a", "C", ""}));
    EXPECT_EQ(list->GetCaretIndex(), 2);
    EXPECT_EQ(Selected(*list), (I{2}));
    EXPECT_EQ(list->SortItems(0, 0), S_FALSE);
    // Two items starting at 2 would reach index 3, beyond the last of the three items, so the
    // range is refused. An empty range is valid and returns S_FALSE.
    EXPECT_EQ(list->SortItems(2, 2), E_INVALIDARG);
    EXPECT_TRUE(list->SortAllItems());
    EXPECT_EQ(RowTexts(*list), (V{"a", "b", "C", ""}));

    // A sorted list sorts each new item into place.
    list->SetSorted(true);
    Fill(*list, {"Ab"});
    EXPECT_EQ(Texts(*list), (V{"a", "Ab", "b", "C"}));
    // The last argument turns case matching on. The stored text is "Ab", so "ab" is found at 1
    // when case is ignored and not at all when it counts.
    EXPECT_EQ(list->FindItemByText(W("ab"), false), 1);
    EXPECT_EQ(list->FindItemByText(W("ab"), true), -1);
    EXPECT_EQ(list->FindAndSelectItem(W("c"), 3, false), 3);  // wraps round to find it
    EXPECT_EQ(Selected(*list), (I{3}));
}

// Inserting into a sorted list can find the place directly instead of sorting everything. The same
// steps run both ways and must agree after each insert, not only at the end, or the shortcut would
// change what users see.
TEST_F(ListBoxTest, ASortedListPlacesEachNewItemWhereSortingEverythingPutsIt)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    list->SetSorted(true);
    // Equal texts told apart by case, inserted before, among and after each
    // other, and a selection range whose ends follow their items.
    struct Step
    {
        std::string text;
        int32_t index;  // -1: the end
        int32_t selectFirst = -1, selectLast = -1;
    };
    const Step steps[] = {
        {"m", -1}, {"ab", 0}, {"AB", -1}, {"x", 1, 2, 3}, {"Ab", 0}, {"a", -1},
        {"aB", 2}, {"zz", 3, 6, 4}, {"", -1}, {"b", 5, 0, 0}, {"ab ", 9},
    };
    struct State
    {
        V texts, rows;
        int32_t anchor, caret;
        uint32_t firstItem;
        bool operator==(const State&) const = default;
    };
    // Both runs use the same list, so it is emptied first. One state is stored per step, which
    // lets the two results be compared index by index.
    const auto run = [&](bool sortEverything) {
        list->RemoveAllItems();
        std::vector<State> states;
        for (const Step& step : steps) {
            if (step.selectFirst >= 0)
                list->SelectItems(static_cast<uint32_t>(step.selectFirst), step.selectLast, true);
            // An item set again leaves the order unknown: the insert then sorts everything.
            if (sortEverything && list->GetItemCount() > 0)
                list->SetItemData(0, list->GetItemData(0));
            const uint32_t index = step.index < 0 ? list->GetItemCount() : static_cast<uint32_t>(step.index);
            // The return value is the index that was asked for, even when sorting puts the item
            // elsewhere. "AB", for example, is appended at index 2 but ends up at 1, before "m".
            EXPECT_EQ(list->InsertItem(index, QL::LListBox::CreateTextData(W(step.text))), static_cast<int32_t>(index));
            states.push_back({Texts(*list), RowTexts(*list), list->GetAnchorIndex(), list->GetCaretIndex(),
                              list->GetFirstItem()});
        }
        return states;
    };
    const std::vector<State> placed = run(false);
    const std::vector<State> sorted = run(true);
    ASSERT_EQ(placed.size(), sorted.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE("after inserting \"" + steps[i].text + "\"");
        EXPECT_EQ(placed[i].texts, sorted[i].texts);
        EXPECT_EQ(placed[i].rows, sorted[i].rows);
        EXPECT_EQ(placed[i].anchor, sorted[i].anchor);
        EXPECT_EQ(placed[i].caret, sorted[i].caret);
        EXPECT_EQ(placed[i].firstItem, sorted[i].firstItem);
    }
    // Texts that differ only in case keep the order their insert positions gave them. "Ab" was
    // asked for at 0 and goes before "ab"; "aB" was asked for at 2, between those two, and stays
    // there; "AB" was appended after "ab". The longer "ab " follows them all.
    EXPECT_EQ(placed.back().texts, (V{"", "a", "Ab", "aB", "ab", "AB", "ab ", "b", "m", "x", "zz"}));

    // A text set out of order is sorted with the next insert.
    list->SetItemData(0, QL::LListBox::CreateTextData(W("zzz")));
    Fill(*list, {"n"});
    EXPECT_EQ(Texts(*list), (V{"a", "Ab", "aB", "ab", "AB", "ab ", "b", "m", "n", "x", "zz", "zzz"}));
}

TEST_F(ListBoxTest, ItemsComeFromTheStringTable)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin(), {{"Test.Probe|list",
                                                            {{"ITEM.2", "two"},
                                                             {"ITEM.0", "zero"},
                                                             {"ITEM.-1", "before the list"},
                                                             {"ITEM.99999999", "far beyond"},
                                                             {"LABEL", "not an item"}}}});
    ASSERT_TRUE(list);
    // The highest accepted number sets the count: ITEM.2 gives three items, and item 1, which has
    // no entry, shows an empty text. A negative or very large number must not affect the size of
    // the list.
    ASSERT_EQ(list->GetItemCount(), 3u);
    EXPECT_EQ(RowTexts(*list), (V{"zero", "", "two", ""}));
    EXPECT_EQ(list->LoadItemsFromStringTable(QL::ConstRCPtr<QL::LStringTable>()), E_INVALIDARG);
}

TEST_F(ListBoxTest, HandlersMayThrowOrFreeTheListDuringAClick)
{
    RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    Fill(*list, {"a", "b"});
    const RCPtr<ItemListener> heard = ItemListener::Create();
    heard->Listen(list, {kSelectionChange});
    heard->react = [](const std::string&) { throw std::runtime_error("listener failed"); };
    EXPECT_NO_THROW(ClickRow(1));
    // The selection is changed before the listener is told, and an exception from the listener
    // does not undo it. The click completes and the error does not reach the input code.
    EXPECT_EQ(Selected(*list), (I{1}));

    // A listener that lets go of the whole tree while the click runs: the
    // list is freed only when the click is done with it.
    heard->react = [this, &heard](const std::string&) {
        heard->react = nullptr;
        window->SetRootControl(nullptr);
        top->Detach();
        top = nullptr;
    };
    // The test gives up its own reference here, so that the listener's release of the root and the
    // tree can really free the list. With the reference still held, the test would prove nothing
    // about its lifetime during the click.
    list = nullptr;
    ClickRow(0);
    EXPECT_EQ(heard->Ids(), (V{"NID_SELECTION_CHANGE", "NID_SELECTION_CHANGE"}));
}

TEST_F(ListBoxTest, HoverAndDragReportTheItemWithItsOwnParameter)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    Fill(*list, {"a", "b"});
    const RCPtr<ItemListener> heard = ItemListener::Create();
    heard->Listen(list, {kItemHover, kItemLeftDrag});
    const QL::PointL at = RowPoint(1);
    input.Move(at.x, at.y);
    ASSERT_FALSE(heard->heard.empty());
    EXPECT_EQ(heard->heard.back().id, "NID_ITEM_HOVER_CONDITION_CHANGE");
    EXPECT_EQ(heard->heard.back().index, 1);
    EXPECT_TRUE(heard->heard.back().hover);
    EXPECT_EQ(heard->heard.back().look, 1);  // hot, not selected
    heard->heard.clear();
    input.Drag({at, {at.x, at.y + 8}}, 20);
    bool dragged = false;
    // Hover changes are recorded too and may come before or after the drag notification, so the
    // whole record is searched and not just its last entry.
    for (const auto& h : heard->heard)
        dragged = dragged || (h.id == "NID_ITEM_LEFT_DRAG_CONDITION_CHANGE" && h.index == 1);
    EXPECT_TRUE(dragged);
}

// In these cases selection adds 7 to the look: plain 0 becomes 7 and alternate 3 becomes 10. Blank
// overrides both, since an item that is selected and alternate as well still gets 13.
TEST_F(ListBoxTest, RowLooksFollowTheItemsState)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    Fill(*list, {"a", "b", "c"});
    const struct {
        const char* what;
        double value;
        bool alternate, blank;
        int32_t look;
    } cases[] = {
        {"plain", 0, false, false, 0},
        {"selected", 1, false, false, 7},
        {"alternate", 0, true, false, 3},
        {"selected alternate", 1, true, false, 10},
        {"blank", 1, true, true, 13},
    };
    for (const auto& c : cases) {
        list->SetItem(0, QL::LListBox::CreateTextData(W("a")), c.value, c.alternate, c.blank);
        EXPECT_EQ(list->GetItemControl(0)->GetLookIndex(), c.look) << c.what;
        EXPECT_EQ(list->GetItemControl(0)->GetActiveLookIndex(), c.look) << c.what;
    }
    // This relies on the blank case being the last in the table: item 0 has the text "a" in its
    // data, and the row must still show nothing.
    EXPECT_TRUE(list->GetItemControl(0)->GetText().IsEmpty());  // blank rows show no text
    // The empty row past the end is disabled.
    EXPECT_EQ(list->GetItemControl(3)->GetLookIndex(), 6);
}

TEST_F(ListBoxTest, DropDownListsActivateOnReleaseAndHide)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    Fill(*list, {"a", "b", "c"});
    list->SetDropDownMode(true);
    const RCPtr<ItemListener> heard = ItemListener::Create();
    heard->Listen(list, {kItemActivated, kSelectionChange});

    // Hovering selects without a selection notification.
    const QL::PointL at = RowPoint(2);
    // Moving the pointer is enough to select in a drop-down list. The selection notification is
    // listened for as well, so the exact comparison below proves that neither the hover nor the
    // click sends one.
    input.Move(at.x, at.y);
    EXPECT_EQ(Selected(*list), (I{2}));
    input.Press(1, at.x, at.y);
    input.Release(1, at.x, at.y);
    ASSERT_EQ(heard->Ids(), (V{"NID_ITEM_ACTIVATED"}));
    // The listener records the list's visibility at the moment of the notification. A handler can
    // thus rely on the drop-down being closed already when it runs.
    EXPECT_FALSE(heard->heard[0].listVisible);  // hidden before it is sent
    EXPECT_FALSE(list->IsVisible(false));
}

TEST(ListBoxRegistrations, NamesCreateTheirClassesInRegistryOrder)
{
    const struct {
        int32_t line;
        const char* name;
    } rows[] = {
        {96, "Framework.OverlayButton"},     {98, "Framework.ListBox"},
        {99, "Framework.listboxNoScroll"},   {100, "Framework.ListBoxItem"},
        {101, "Framework.CheckedListBox"},   {102, "Framework.CheckedListBoxItem"},
        {103, "Framework.ListBoxWithIcons"},
    };
    const auto& types = QL::FrameworkControlTypes();
    for (const auto& r : rows) {
        bool found = false;
        for (const auto& type : types)
            found = found || (type.line == r.line && U8(QL::WString(type.name)) == r.name);
        EXPECT_TRUE(found) << r.name;
    }
    for (size_t i = 1; i < types.size(); ++i)
        EXPECT_LT(types[i - 1].line, types[i].line);
}

} // namespace
} // namespace list_test

namespace list_test {
namespace {

TEST_F(ListBoxTest, InsertingBeyondTheEndIsRefused)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    Fill(*list, {"a"});
    // With one item the highest valid insert position is 1, the end. Position 2 would leave a gap,
    // so the insert is refused and the count stays as it was.
    EXPECT_EQ(list->InsertItem(2, QL::LListBox::CreateTextData(W("far"))), E_INVALIDARG);
    EXPECT_EQ(list->GetItemCount(), 1u);
    EXPECT_EQ(list->InsertItem(0, QL::LListBox::CreateTextData(W("first"))), 0);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"first", "a"}));
}

TEST_F(ListBoxTest, TemplateRowsAreMadeAgainWhenTheSkinIsAppliedAgain)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    FillNumbered(*list, 10);
    list->SelectItems(5, -1, true);
    EXPECT_EQ(list->ApplyDescriptor(list->GetDescriptor()), S_OK);
    EXPECT_EQ(list->GetItemHeight(), kRowHeight);
    ASSERT_EQ(list->GetItemControlCount(), 4u);
    // The expected text is read through the current first item, so the check holds wherever the
    // list is scrolled after the skin is applied. What matters is that the new rows show the items
    // of that position and still take clicks.
    EXPECT_EQ(RowTexts(*list)[0], U8(list->GetItemText(list->GetFirstItem())));
    ClickRow(0);
    EXPECT_EQ(Selected(*list), (std::vector<uint32_t>{list->GetFirstItem()}));
}

// The rows here are children written in the skin, not copies of a template. The number in the name
// decides which row a child is, so two usable rows give two items, with texts from each row's own
// LABEL entry.
TEST_F(ListBoxTest, FixedRowsKeepTheirPlacesWhenTheSkinIsAppliedAgain)
{
    const char* const skin = R"(<SubControl Class="Test.Probe" Name="top"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.ListBox" Name="list" XPositionAbs="10" YPositionAbs="10" XSizeToControl="Self" XSizeAbs="120"
      YSizeToControl="Self" YSizeAbs="70"><Skin Name="white" LookList="white"/>
    <SubControl Class="Framework.ListBoxItem" Name="item1" YSizeToControl="Self" YSizeAbs="20" XSizeToControl="Self" XSizeAbs="100"><Skin Name="label" LookList="button"/></SubControl>
    <SubControl Class="Framework.ListBoxItem" Name="item2" YPositionAbs="20" YSizeToControl="Self" YSizeAbs="20" XSizeToControl="Self" XSizeAbs="100"><Skin Name="label" LookList="button"/></SubControl>
    <SubControl Class="Framework.ListBoxItem" Name="item0" YPositionAbs="40" YSizeToControl="Self" YSizeAbs="20" XSizeToControl="Self" XSizeAbs="100"><Skin Name="label" LookList="button"/></SubControl>
  </SubControl>
</SubControl>)";
    const RCPtr<QL::LListBox> list =
        MakeList(skin, {{"Framework.ListBox|item1", {{"LABEL", "one"}}}, {"Framework.ListBox|item2", {{"LABEL", "two"}}}});
    ASSERT_TRUE(list);
    // "item0" is no row: rows count from 1.
    ASSERT_EQ(list->GetItemControlCount(), 2u);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(list->GetItemHeight(), 20);

    // A skin change hands every child in again, "item0" too.
    EXPECT_EQ(list->ApplyDescriptor(list->GetDescriptor()), S_OK);
    // The children are handed in again while the list already knows its rows. They must be matched
    // to their places and not appended, and "item0" must not push "item1" out of the first row.
    ASSERT_EQ(list->GetItemControlCount(), 2u);
    EXPECT_EQ(U8(list->GetItemControl(0)->GetName()), "item1");
    EXPECT_EQ(U8(list->GetItemControl(1)->GetName()), "item2");
    ClickRow(1);
    EXPECT_EQ(Selected(*list), (std::vector<uint32_t>{1}));
}

} // namespace
} // namespace list_test

namespace list_test {
namespace {

// Item data whose text fails once armed.
class FailingText : public QL::LTaggableObject
{
public:
    // The flag is kept by reference, so the test can switch the failure on and off after the list
    // has taken the item.
    explicit FailingText(bool& armed) : m_armed(armed) {}
    QL::WString ToString() const override
    {
        if (m_armed)
            throw std::runtime_error("no text");
        return W("text");
    }

private:
    bool& m_armed;
};

TEST_F(ListBoxTest, SortingAndClicksNeverThrowOutOfTheList)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    bool armed = false;
    Fill(*list, {"b"});
    list->InsertItem(1, RCPtr<QL::LTaggableObject>(new FailingText(armed)));
    Fill(*list, {"a"});
    armed = true;
    // It starts as true so that the false checked below can only come from the call. If the sort
    // threw, the assignment would not take place and the second check would fail too.
    bool sorted = true;
    EXPECT_NO_THROW(sorted = list->SortAllItems());
    EXPECT_FALSE(sorted);
    // Row 1 shows the failing item itself, so the click runs on exactly the item whose text cannot
    // be read.
    EXPECT_NO_THROW(ClickRow(1));
    // The flag is cleared before the texts are read back, because reading item 1 would otherwise
    // throw in the test itself. The unchanged order shows that the failed sort moved nothing.
    armed = false;
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"b", "text", "a"}));  // left as it was
}

} // namespace
} // namespace list_test

namespace list_test {
namespace {

TEST_F(ListBoxTest, HeightsSnapToWholeRows)
{
    const RCPtr<QL::LListBox> list = MakeList(ListSkin());
    ASSERT_TRUE(list);
    QL::LSizeLimit minimum, maximum;
    minimum.Abs = 45;
    maximum.Abs = 131;
    // Axis 1 is the vertical one, as the Y limits checked below show. All values round down to
    // whole rows: 45 to 40, 131 to 120, and the height of 70 to 60.
    list->SetAxisSizeLimits(1, minimum, maximum);
    list->SnapHeightToRows();
    // 70 high: three rows of 20; the limits to two and six rows.
    EXPECT_EQ(list->GetLayout()->YSize.SizeAbs, 60);
    EXPECT_EQ(list->GetLayout()->YMinSize.Abs, 40);
    EXPECT_EQ(list->GetLayout()->YMaxSize.Abs, 120);
    EXPECT_EQ(list->GetRect().height, 60);

    // Never less than one row.
    minimum.Abs = 5;
    list->SetAxisSizeLimits(1, minimum, maximum);
    list->SnapHeightToRows();
    // Rounding 5 down would give 0 and let the list shrink to nothing, so the minimum is raised to
    // one row of 20.
    EXPECT_EQ(list->GetLayout()->YMinSize.Abs, 20);
}

} // namespace
} // namespace list_test
