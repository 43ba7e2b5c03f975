// Multi-column list boxes through the root window's routing: header clicks
// that sort every column by one (stable, both directions, by each column),
// the selection and alternate flags that follow their rows, rows selected
// and highlighted across the columns, scrolling kept in step, and a sort
// whose registration is missing.
#include "ListBoxTestSupport.h"
#include "SkinPieces.h"

#include <ql/MultiColumnListBox.h>
#include <ql/NotificationIds.h>

namespace list_test {
namespace {

using V = std::vector<std::string>;
using I = std::vector<uint32_t>;

// Three columns 60 wide under 16-pixel headers, rows 20 high, three rows in view.
constexpr int32_t kTableX = 10, kTableY = 10, kHeaderHeight = 16, kColumnWidth = 60;

std::string Column(int n)
{
    const std::string x = std::to_string((n - 1) * kColumnWidth);
    return "<SubControl Class=\"Framework.listboxNoScroll\" Name=\"listboxNoScroll" + std::to_string(n) +
           "\" XPositionAbs=\"" + x + "\" YPositionAbs=\"16\" XSizeToControl=\"Self\" XSizeAbs=\"60\" "
           "YSizeToControl=\"Self\" YSizeAbs=\"60\">" SKIN("white") +
           (n == 1 ? "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList>" : "") +
           "<SubControl Class=\"Framework.ListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\" "
           "YSizeToControl=\"Self\" YSizeAbs=\"20\">" SKIN("button") "</SubControl></SubControl>"
           "<SubControl Class=\"Framework.Button\" Name=\"buttonColumnHeader" + std::to_string(n) + "\" XPositionAbs=\"" +
           x + "\" YPositionAbs=\"0\" XSizeToControl=\"Self\" XSizeAbs=\"60\" YSizeToControl=\"Self\" YSizeAbs=\"16\">" SKIN("button") "</SubControl>";
}

std::string TableSkin()
{
    return R"(<SubControl Class="Test.Probe" Name="top">)" SKIN("grey")
           R"(<SubControl Class="Framework.listbox2ColumnSortable" Name="table")" AT(10, 10, 195, 76) ">" SKIN("white") +
           Column(1) + Column(2) + Column(3) + CORNER VBAR "</SubControl></SubControl>";
}

class MultiColumnListBoxTest : public ListBoxTest
{
protected:
    // The table with rows of (name, size, kind).
    RCPtr<QL::LMultiColumnListBox> MakeTable(const std::vector<V>& rows)
    {
        Build(TableSkin());
        RCPtr<QL::LMultiColumnListBox> table = Find<QL::LMultiColumnListBox>("table");
        EXPECT_TRUE(table);
        if (!table)
            return table;
        EXPECT_EQ(table->GetColumnCount(), 3u);
        for (const V& row : rows)
            for (uint32_t c = 0; c < 3 && c < row.size(); ++c)
                Fill(*table->GetColumn(c), {row[c]});
        return table;
    }
    static std::vector<V> Rows(const QL::LMultiColumnListBox& table)
    {
        std::vector<V> rows(table.GetColumn(0)->GetItemCount());
        for (uint32_t r = 0; r < rows.size(); ++r)
            for (uint32_t c = 0; c < table.GetColumnCount(); ++c)
                rows[r].push_back(U8(table.GetCellText(c, r)));
        return rows;
    }
    static std::vector<std::string> Column(const QL::LMultiColumnListBox& table, uint32_t c)
    {
        std::vector<std::string> texts;
        for (uint32_t r = 0; r < table.GetColumn(c)->GetItemCount(); ++r)
            texts.push_back(U8(table.GetCellText(c, r)));
        return texts;
    }
    void ClickHeader(uint32_t c)
    {
        input.Click(kTableX + static_cast<int32_t>(c) * kColumnWidth + 30, kTableY + 8);
    }
    QL::PointL CellPoint(uint32_t c, uint32_t row) const
    {
        return {kTableX + static_cast<int32_t>(c) * kColumnWidth + 30,
                kTableY + kHeaderHeight + static_cast<int32_t>(row) * kRowHeight + 10};
    }
    void ClickCell(uint32_t c, uint32_t row)
    {
        const QL::PointL at = CellPoint(c, row);
        input.Click(at.x, at.y);
    }
};

const std::vector<V> kFruit = {
    {"cherry", "30", "stone"}, {"apple", "12", "pome"}, {"Banana", "7", "berry"}, {"date", "5", "stone"},
    {"elder", "1", "berry"},
};

TEST_F(MultiColumnListBoxTest, HeaderClicksSortEveryColumnByOneInBothDirections)
{
    const RCPtr<QL::LMultiColumnListBox> table = MakeTable(kFruit);
    ASSERT_TRUE(table);
    struct Step
    {
        uint32_t header;
        V names;  // the first column afterwards; the rows stay whole
    };
    const Step steps[] = {
        {0, {"apple", "Banana", "cherry", "date", "elder"}},  // ascending, case ignored
        {0, {"elder", "date", "cherry", "Banana", "apple"}},  // the same header again: descending
        {1, {"elder", "apple", "cherry", "date", "Banana"}},  // another header: ascending by its texts
        // Ties keep the order they had, both ways.
        {2, {"elder", "Banana", "apple", "cherry", "date"}},
        {2, {"cherry", "date", "apple", "elder", "Banana"}},
        {1, {"Banana", "date", "cherry", "apple", "elder"}},  // that column's second sort: descending
    };
    for (const Step& step : steps) {
        ClickHeader(step.header);
        EXPECT_EQ(Column(*table, 0), step.names) << "after header " << step.header;
        for (const V& row : Rows(*table))
            EXPECT_NE(std::find(kFruit.begin(), kFruit.end(), row), kFruit.end()) << row[0] << " lost its cells";
    }
    EXPECT_EQ(table->PerformSort(3), E_INVALIDARG);
}

TEST_F(MultiColumnListBoxTest, SelectionAndAlternateFlagsFollowTheirRows)
{
    const RCPtr<QL::LMultiColumnListBox> table = MakeTable(kFruit);
    ASSERT_TRUE(table);
    for (uint32_t c = 0; c < 3; ++c)
        table->GetColumn(c)->SetItemAlternate(0, true);  // "cherry"
    ClickCell(1, 2);  // "Banana", clicked in the second column
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(Selected(*table->GetColumn(c)), (I{2})) << c;

    const RCPtr<ItemListener> heard = ItemListener::Create();
    heard->Listen(table, {kSelectionChange});
    ClickHeader(0);  // apple, Banana, cherry, date, elder
    EXPECT_TRUE(heard->heard.empty()) << "a sort sends nothing";
    for (uint32_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const RCPtr<QL::LListBox> column = table->GetColumn(c);
        EXPECT_EQ(Selected(*column), (I{1}));
        EXPECT_TRUE(column->GetItemAlternate(2));
        EXPECT_FALSE(column->GetItemAlternate(0));
    }
    ClickHeader(0);  // elder, date, cherry, Banana, apple
    for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(Selected(*table->GetColumn(c)), (I{3}));
        EXPECT_TRUE(table->GetColumn(c)->GetItemAlternate(2));
        EXPECT_FALSE(table->GetColumn(c)->GetItemAlternate(0));
    }
}

TEST_F(MultiColumnListBoxTest, RowsAreSelectedAndHighlightedAcrossTheColumns)
{
    const RCPtr<QL::LMultiColumnListBox> table = MakeTable(kFruit);
    ASSERT_TRUE(table);
    const RCPtr<ItemListener> heard = ItemListener::Create();
    heard->Listen(table, {kSelectionChange, kItemActivated});

    ClickCell(2, 1);
    EXPECT_EQ(heard->Ids(), (V{"NID_SELECTION_CHANGE"}));
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(Selected(*table->GetColumn(c)), (I{1})) << c;

    // Pointing at a cell highlights its whole row; leaving clears it.
    const QL::PointL at = CellPoint(0, 2);
    input.Move(at.x, at.y);
    EXPECT_EQ(table->GetHotRow(), 2);
    EXPECT_NE(table->GetColumn(2)->GetItemControl(2)->GetConditions() & QL::kCondHoverOrHighlighted, 0u);
    input.Move(300, 250);
    EXPECT_EQ(table->GetHotRow(), -1);
    EXPECT_EQ(table->GetColumn(2)->GetItemControl(2)->GetConditions() & QL::kCondHoverOrHighlighted, 0u);

    // Without row mode a selection in one column clears the others.
    table->SetRowMode(0);
    ClickCell(1, 0);
    EXPECT_EQ(Selected(*table->GetColumn(1)), (I{0}));
    EXPECT_EQ(Selected(*table->GetColumn(0)), I{});
    EXPECT_EQ(Selected(*table->GetColumn(2)), I{});

    // Return in the first column activates its row, passed on by the table.
    heard->heard.clear();
    table->GetColumn(0)->SetFocus(true);
    table->GetColumn(0)->SelectItems(4, -1, true);
    input.Key(kReturn);
    EXPECT_EQ(heard->Ids().back(), "NID_ITEM_ACTIVATED");
}

TEST_F(MultiColumnListBoxTest, TheColumnsScrollAsOneWithoutFeedingEachOther)
{
    std::vector<V> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({"n" + std::to_string(100 + i), "s" + std::to_string(i), "k"});
    const RCPtr<QL::LMultiColumnListBox> table = MakeTable(rows);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetClientExtent().y, 40 * kRowHeight);
    EXPECT_TRUE(table->IsBarShown(1));

    // The first column scrolled by its keys: the table and the others follow.
    table->GetColumn(0)->SetFocus(true);
    ClickCell(0, 0);
    for (int i = 0; i < 5; ++i)
        input.Key(kDown);
    EXPECT_EQ(Selected(*table->GetColumn(2)), (I{5}));
    const double y = table->GetColumn(0)->GetScrollOffset().y;
    EXPECT_EQ(y, 3.0 * kRowHeight);
    ASSERT_GT(y, 0);
    EXPECT_EQ(table->GetScrollOffset().y, y);
    for (uint32_t c = 1; c < 3; ++c)
        EXPECT_EQ(table->GetColumn(c)->GetScrollOffset().y, y) << c;

    // The table scrolled: every column to the same row.
    table->SetScrollOffset(QL::PointD{0, 10.0 * kRowHeight});
    for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(table->GetColumn(c)->GetScrollOffset().y, 10.0 * kRowHeight) << c;
        EXPECT_EQ(table->GetColumn(c)->GetFirstItem(), 10u) << c;
    }
    EXPECT_EQ(U8(table->GetColumn(2)->GetItemControl(0)->GetText()), "k");
    EXPECT_EQ(U8(table->GetColumn(1)->GetItemControl(0)->GetText()), "s10");
}

TEST_F(MultiColumnListBoxTest, ASortWithAMissingRegistrationStopsWithoutThrowing)
{
    const RCPtr<QL::LMultiColumnListBox> table = MakeTable(kFruit);
    ASSERT_TRUE(table);
    table->UnregisterForNotification(RCPtr<QL::LNotificationDistributor>(table->GetColumn(1)), QL::NID_SELECTION_CHANGE);
    EXPECT_NO_THROW(ClickHeader(0));
    EXPECT_EQ(Column(*table, 0), (V{"cherry", "apple", "Banana", "date", "elder"})) << "nothing sorted";
    EXPECT_EQ(table->PerformSort(0), E_FAIL);
    EXPECT_TRUE(table->IsNextSortAscending(0));
    // The columns that were registered still are.
    ClickCell(0, 2);
    EXPECT_EQ(Selected(*table->GetColumn(2)), (I{2}));
}

} // namespace
} // namespace list_test
