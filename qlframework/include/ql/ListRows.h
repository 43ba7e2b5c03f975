#pragma once
// The arithmetic of a list box's rows: which item each row shows when some
// items are hidden, where the list must scroll to show an item, how many
// item controls may exist, how sorting puts records in order and how the
// selection range follows a removal. Items are counted by index; `hidden`
// answers for an index below `count`.
#include <ql/StringT.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace QL::ListRows {

using HiddenTest = std::function<bool(uint32_t index)>;

// The first item for a scroll offset of `row` whole rows: the row number
// plus one for every hidden item met on the way; past the end, the last item
// that is not hidden (0 when there is none).
uint32_t FirstItemForRow(uint32_t row, uint32_t count, const HiddenTest& hidden);

// The row that shows `index` with `first` in the top row: the items from
// `first` up to the index that take a row (hidden ones do not; indexes at or
// beyond the count are empty rows and do). -1 for an index above `first`'s
// rows or hidden, or when the row is not below `rows`.
int32_t RowOfItem(uint32_t index, uint32_t first, uint32_t count, uint32_t rows, const HiddenTest& hidden);

// The item a row shows with `first` in the top row (at or beyond the count
// for an empty row).
uint32_t ItemOfRow(uint32_t row, uint32_t first, uint32_t count, const HiddenTest& hidden);

// Items that are not hidden before `index`: the row number an item has in
// the whole list, and so its scroll offset in rows.
uint32_t VisibleItemsBefore(uint32_t index, uint32_t count, const HiddenTest& hidden);

// The first item that shows `index` with `fullRows` (at least 1) rows
// entirely in view, moving as little as possible from `first`; `index` is
// below the count and not hidden. An index already in view keeps `first`.
uint32_t FirstItemToShow(uint32_t index, uint32_t first, uint32_t fullRows, uint32_t count, const HiddenTest& hidden);

// The most item controls a client area may need: the rows that fit, one
// partly shown and one more for a fraction lost to rounding. A row height
// below 1 counts as 1.
uint32_t MaxItemControls(double clientHeight, int32_t rowHeight);

// The order of `texts` sorted without regard to ASCII case (as _wcsicmp),
// equal texts keeping their order: result[k] is the former index of the
// text at position k. Descending puts the greater texts first.
std::vector<uint32_t> SortOrder(const std::vector<WString>& texts, bool descending = false);

// Puts records in `order` (as SortOrder gives it, offset by `first`) with
// exchanges: for k = 0 .. n-1, swap(first + k, where the record that belongs
// there lies now).
void ApplyOrder(std::vector<uint32_t> order, uint32_t first, const std::function<void(uint32_t, uint32_t)>& swap);

using TextAt = std::function<WString(uint32_t index)>;

// Where a new item with `text`, asked for at `index` (at most `count`), goes
// among `count` items already in SortOrder's order: after the lesser texts,
// before the greater ones, and among equal texts where `index` puts it. That
// is the place sorting the list with the item inserted at `index` gives it,
// found with a binary search.
uint32_t SortedPlace(uint32_t count, uint32_t index, const WString& text, const TextAt& textAt);

// Where a selection range end follows its item when the new item inserted at
// `index` is moved to `place`: the end held the item at `end` of the list
// with the new item at `index` (-1 stays -1).
int32_t FollowPlacement(int32_t end, uint32_t index, uint32_t place);

// The selection range's ends after the item at `removed` was erased: both
// move down when it lay below both, stay when it lay at or above both, and
// both become -1 when it lay between them.
void AdjustRangeForRemoval(uint32_t removed, int32_t& anchor, int32_t& caret);

// The item number of a string-table key "ITEM.<n>": read as _wtoi reads
// it; -1 for another key, a negative number or one above kMaxTableItem.
inline constexpr int32_t kMaxTableItem = 65535;
int32_t TableItemNumber(const WString& key);

} // namespace QL::ListRows
