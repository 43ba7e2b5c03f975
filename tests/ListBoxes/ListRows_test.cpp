// The row arithmetic of the list boxes: rows with hidden items, scrolling to
// an item, the bound on item controls, sorting by exchanges and the
// selection range after a removal.
#include "TextHelpers.h"

#include <ql/ListRows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace rows = QL::ListRows;
using qltest::U8;
using qltest::W;

// "x" marks a hidden item: ".x.." is four items, the second hidden.
struct Items {
    explicit Items(const std::string& pattern) : marks(pattern) {}
    uint32_t Count() const { return static_cast<uint32_t>(marks.size()); }
    rows::HiddenTest Hidden() const
    {
        return [this](uint32_t i) { return marks.at(i) == 'x'; };
    }
    std::string marks;
};

TEST(ListRows, RowsSkipHiddenItemsAndRunPastTheEnd)
{
    const struct {
        const char* items;
        uint32_t first;
        std::vector<uint32_t> itemsOfRows;  // rows 0, 1, 2, ...
    } cases[] = {
        {"...", 0, {0, 1, 2, 3, 4}},  // rows past the end show indexes at or beyond the count
        {".x.", 0, {0, 2, 3}},        // the second row shows the third item
        {"xx..", 0, {2, 3, 4}},
        {"..x..", 1, {1, 3, 4, 5}},
        {"..", 5, {5, 6}},            // a first item past the end
        {"", 0, {0, 1}},
    };
    for (const auto& c : cases) {
        const Items items(c.items);
        for (uint32_t row = 0; row < c.itemsOfRows.size(); ++row) {
            const uint32_t item = c.itemsOfRows[row];
            EXPECT_EQ(rows::ItemOfRow(row, c.first, items.Count(), items.Hidden()), item) << c.items << " row " << row;
            EXPECT_EQ(rows::RowOfItem(item, c.first, items.Count(), 100, items.Hidden()), static_cast<int32_t>(row))
                << c.items << " item " << item;
        }
    }
    const Items items(".x..");
    EXPECT_EQ(rows::RowOfItem(1, 0, 4, 10, items.Hidden()), -1);  // hidden: no row
    EXPECT_EQ(rows::RowOfItem(0, 2, 4, 10, items.Hidden()), -1);  // above the first item
    EXPECT_EQ(rows::RowOfItem(3, 0, 4, 2, items.Hidden()), -1);   // beyond the rows there are
    EXPECT_EQ(rows::RowOfItem(99999, 0, 100000, 12, nullptr), -1);
}

TEST(ListRows, TheFirstItemForAScrolledRowCountsHiddenItems)
{
    const struct {
        const char* items;
        uint32_t row;
        uint32_t first;
    } cases[] = {
        {".....", 2, 2},
        {".x...", 1, 2},
        {".x...", 2, 3},
        {"x.x..", 0, 1},
        {"x.x..", 1, 3},
        {"....", 9, 3},   // past the end: the last item
        {"...x", 9, 2},   // the last item that is not hidden
        {"xxx", 1, 0},    // none shown: item 0
        {"", 3, 0},
    };
    for (const auto& c : cases) {
        const Items items(c.items);
        EXPECT_EQ(rows::FirstItemForRow(c.row, items.Count(), items.Hidden()), c.first) << c.items << " " << c.row;
    }
    EXPECT_EQ(rows::FirstItemForRow(99990, 100000, nullptr), 99990u);
}

TEST(ListRows, ScrollingToAnItemMovesAsLittleAsPossible)
{
    const struct {
        const char* what;
        const char* items;
        uint32_t index, first, fullRows;
        uint32_t target;
    } cases[] = {
        {"in view", "..........", 3, 2, 3, 2},
        {"bottom row of the view", "..........", 4, 2, 3, 2},
        {"above: goes to the top row", "..........", 1, 4, 3, 1},
        {"below: goes to the bottom row", "..........", 7, 2, 3, 5},
        {"near the end: the last page", "..........", 9, 0, 3, 7},
        {"the first item can hold the last page only", "..........", 8, 0, 4, 6},
        {"hidden items take no row", ".x.x......", 5, 0, 3, 2},
        {"hidden items near the end", "......x.x.", 9, 0, 3, 5},
        {"fewer items than rows", "...", 2, 0, 5, 0},
        {"zero full rows count as one", ".....", 3, 0, 0, 3},
        {"a list scrolled past its end comes back", ".....", 1, 4, 3, 1},
    };
    for (const auto& c : cases) {
        const Items items(c.items);
        EXPECT_EQ(rows::FirstItemToShow(c.index, c.first, c.fullRows, items.Count(), items.Hidden()), c.target)
            << c.what;
    }
    EXPECT_EQ(rows::VisibleItemsBefore(5, 10, Items(".x.x......").Hidden()), 3u);
    EXPECT_EQ(rows::VisibleItemsBefore(5, 10, nullptr), 5u);
}

TEST(ListRows, ItemControlsAreBoundedByTheClientHeight)
{
    const struct {
        double clientHeight;
        int32_t rowHeight;
        uint32_t most;
    } cases[] = {
        {70, 20, 5},     // three full rows, one partly shown, one spare
        {60, 20, 5},
        {0, 14, 2},
        {-5, 14, 2},
        {100, 0, 102},   // a row of height 0 counts as 1: the bound still holds
        {100, -3, 102},
        {1e300, 14, UINT32_MAX},
        {std::numeric_limits<double>::quiet_NaN(), 14, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows::MaxItemControls(c.clientHeight, c.rowHeight), c.most) << c.clientHeight << "/" << c.rowHeight;
}

std::vector<std::string> Sorted(std::vector<std::string> records, uint32_t first, uint32_t count)
{
    std::vector<QL::WString> texts;
    for (uint32_t i = first; i < first + count; ++i)
        texts.push_back(W(records[i]));
    rows::ApplyOrder(rows::SortOrder(texts), first, [&](uint32_t a, uint32_t b) { std::swap(records[a], records[b]); });
    return records;
}

TEST(ListRows, SortingPutsRecordsInOrderByExchanges)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Sorted({"b", "C", "a"}, 0, 3), (V{"a", "b", "C"}));
    EXPECT_EQ(Sorted({"b", "C", "a"}, 1, 2), (V{"b", "a", "C"}));  // only the last two
    EXPECT_EQ(Sorted({"d", "c", "b", "a", "e"}, 0, 5), (V{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(Sorted({"_x", "a", "Z"}, 0, 3), (V{"_x", "a", "Z"}));  // folded to lower case: "_" before letters
    EXPECT_EQ(Sorted({"", "b", ""}, 0, 3), (V{"", "", "b"}));
    EXPECT_EQ(Sorted({"x"}, 0, 0), (V{"x"}));

    // Equal texts keep their order.
    const std::vector<QL::WString> texts{W("B"), W("a"), W("b"), W("A")};
    EXPECT_EQ(rows::SortOrder(texts), (std::vector<uint32_t>{1, 3, 0, 2}));
}

TEST(ListRows, ExchangesPutAnyOrderInPlace)
{
    // Every permutation of five records, and one long one, offset by a
    // first record that stays: each record lands where the order puts it.
    std::vector<uint32_t> order{0, 1, 2, 3, 4};
    const auto check = [](const std::vector<uint32_t>& o) {
        std::vector<uint32_t> records(o.size() + 1);
        for (uint32_t i = 0; i < records.size(); ++i)
            records[i] = i;
        rows::ApplyOrder(o, 1, [&](uint32_t a, uint32_t b) { std::swap(records[a], records[b]); });
        ASSERT_EQ(records[0], 0u);
        for (uint32_t k = 0; k < o.size(); ++k)
            ASSERT_EQ(records[k + 1], o[k] + 1) << "position " << k << " of " << o.size();
    };
    do
        check(order);
    while (std::next_permutation(order.begin(), order.end()));
    std::vector<uint32_t> shuffled(1000);
    for (uint32_t i = 0; i < shuffled.size(); ++i)
        shuffled[i] = (i * 7919u) % 1000u;  // 7919 is prime to 1000: a permutation
    check(shuffled);
}

TEST(ListRows, ANewItemGoesWhereSortingTheListWouldPutIt)
{
    // Texts in order; "b", "B" and "b" compare equal.
    const std::vector<std::string> items{"a", "b", "B", "b", "d"};
    const rows::TextAt textAt = [&](uint32_t i) { return W(items.at(i)); };
    const struct {
        std::string text;
        uint32_t index, place;
    } cases[] = {
        {"c", 0, 4}, {"c", 5, 4},            // between the b's and d, wherever asked
        {"0", 3, 0}, {"z", 0, 5}, {"Z", 2, 5}, // before everything, after everything
        {"b", 0, 1}, {"b", 1, 1},             // asked before the equal texts: first of them
        {"B", 2, 2}, {"b", 3, 3},             // asked among them: stays there
        {"b", 4, 4}, {"b", 5, 4},             // asked after them: last of them
        {"A", 0, 0}, {"A", 1, 1}, {"A", 4, 1},
        {"", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.index));
        const uint32_t place = rows::SortedPlace(static_cast<uint32_t>(items.size()), c.index, W(c.text), textAt);
        EXPECT_EQ(place, c.place);
        // The same as a stable sort of the list with the item inserted where asked.
        std::vector<std::string> inserted = items;
        inserted.insert(inserted.begin() + c.index, "new");
        std::vector<QL::WString> texts;
        for (uint32_t i = 0; i < inserted.size(); ++i)
            texts.push_back(i == c.index ? W(c.text) : W(inserted[i]));
        const std::vector<uint32_t> order = rows::SortOrder(texts);
        EXPECT_EQ(order[place], c.index);
        // Every other item's end follows it as the sort moves it.
        for (uint32_t k = 0; k < order.size(); ++k)
            EXPECT_EQ(rows::FollowPlacement(static_cast<int32_t>(order[k]), c.index, place), static_cast<int32_t>(k));
    }
    EXPECT_EQ(rows::SortedPlace(0, 0, W("x"), textAt), 0u);
    EXPECT_EQ(rows::FollowPlacement(-1, 0, 3), -1);
}

TEST(ListRows, TheRangeFollowsARemoval)
{
    const struct {
        uint32_t removed;
        int32_t anchor, caret;
        int32_t newAnchor, newCaret;
    } cases[] = {
        {0, 2, 4, 1, 3},     // below both: both move down
        {5, 2, 4, 2, 4},     // above both: they stay
        {4, 2, 4, 2, 4},     // at the caret, above the anchor: stays (as the deselection left it)
        {3, 2, 4, -1, -1},   // between them
        {3, 4, 2, -1, -1},   // between them, backwards
        {2, 2, 4, -1, -1},   // at one end and below the other
        {0, -1, -1, -1, -1}, // nothing selected
    };
    for (const auto& c : cases) {
        int32_t anchor = c.anchor, caret = c.caret;
        rows::AdjustRangeForRemoval(c.removed, anchor, caret);
        EXPECT_EQ(anchor, c.newAnchor) << c.removed << " in " << c.anchor << ".." << c.caret;
        EXPECT_EQ(caret, c.newCaret) << c.removed << " in " << c.anchor << ".." << c.caret;
    }
}

TEST(ListRows, StringTableItemNumbersAreBounded)
{
    const struct {
        const char* key;
        int32_t number;
    } cases[] = {
        {"ITEM.0", 0},
        {"ITEM.12", 12},
        {"ITEM.007", 7},
        {"ITEM.65535", 65535},
        {"ITEM.65536", -1},          // would make a list of a size no table needs
        {"ITEM.99999999999999", -1},
        {"ITEM.-1", -1},             // would be written before the list
        {"ITEM.", 0},                // read as _wtoi reads it
        {"ITEM.x", 0},
        {"ITEM", -1},
        {"item.1", -1},
        {"LABEL", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows::TableItemNumber(W(c.key)), c.number) << c.key;
}

} // namespace
