#include <ql/ListRows.h>
#include <ql/WideCRT.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace QL::ListRows {

namespace {

// Without a test nothing is hidden: long lists without hidden items never
// walk their records.
bool IsHidden(const HiddenTest& hidden, uint32_t index)
{
    return hidden && hidden(index);
}

uint32_t FirstShownItem(uint32_t count, const HiddenTest& hidden)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsHidden(hidden, i))
            return i;
    }
    return 0;
}

} // namespace

uint32_t FirstItemForRow(uint32_t row, uint32_t count, const HiddenTest& hidden)
{
    uint64_t index = row;
    if (hidden) {
        for (uint32_t i = 0; i <= index && i < count; ++i) {
            if (hidden(i))
                ++index;
        }
    }
    if (index < count)
        return static_cast<uint32_t>(index);
    for (uint32_t i = count; i-- > 0;) {
        if (!IsHidden(hidden, i))
            return i;
    }
    return 0;
}

int32_t RowOfItem(uint32_t index, uint32_t first, uint32_t count, uint32_t rows, const HiddenTest& hidden)
{
    if (index < first || (index < count && IsHidden(hidden, index)))
        return -1;
    uint64_t row = 0;
    uint32_t i = first;
    if (hidden) {
        for (; i < index && i < count && row < rows; ++i) {
            if (!hidden(i))
                ++row;
        }
    }
    row += index - std::min(std::max(i, first), index);
    return row < rows ? static_cast<int32_t>(row) : -1;
}

uint32_t ItemOfRow(uint32_t row, uint32_t first, uint32_t count, const HiddenTest& hidden)
{
    if (!hidden)
        return first + row;
    uint32_t shown = 0;
    uint32_t i = first;
    for (; i < count; ++i) {
        if (!hidden(i)) {
            if (shown == row)
                return i;
            ++shown;
        }
    }
    return i + (row - shown);
}

uint32_t VisibleItemsBefore(uint32_t index, uint32_t count, const HiddenTest& hidden)
{
    if (!hidden)
        return index;
    uint32_t shown = 0;
    for (uint32_t i = 0; i < index && i < count; ++i) {
        if (!hidden(i))
            ++shown;
    }
    return shown;
}

uint32_t FirstItemToShow(uint32_t index, uint32_t first, uint32_t fullRows, uint32_t count, const HiddenTest& hidden)
{
    const uint32_t rows = std::max<uint32_t>(fullRows, 1);
    // The item V-1 shown items before `from`, or the first shown item when
    // there are not that many.
    const auto back = [&](uint32_t from) {
        uint32_t need = rows - 1;
        uint32_t i = from;
        while (need > 0 && i > 0) {
            --i;
            if (!IsHidden(hidden, i))
                --need;
        }
        return need == 0 ? i : FirstShownItem(count, hidden);
    };
    // The first item that shows the list's last items at the bottom.
    uint32_t last = FirstShownItem(count, hidden);
    for (uint32_t i = count, seen = 0; i-- > 0;) {
        if (!IsHidden(hidden, i) && ++seen == rows) {
            last = i;
            break;
        }
    }
    if (index > last)
        return last;
    if (index < first)
        return index;
    if (index <= ItemOfRow(rows - 1, first, count, hidden))
        return first;
    return back(index);
}

uint32_t MaxItemControls(double clientHeight, int32_t rowHeight)
{
    const double height = std::max(rowHeight, 1);
    const double rows = std::isfinite(clientHeight) && clientHeight > 0 ? std::floor(clientHeight / height) : 0;
    return rows >= UINT32_MAX - 2 ? UINT32_MAX : static_cast<uint32_t>(rows) + 2;
}

std::vector<uint32_t> SortOrder(const std::vector<WString>& texts, bool descending)
{
    // Each text folded to lower case once, up to its first NUL as StrICmp
    // reads it, into one buffer: the sort then compares plain code units
    // lying close together instead of folding both texts at every step.
    std::u16string folded;
    std::vector<std::pair<size_t, size_t>> keys;  // start and length in `folded`
    keys.reserve(texts.size());
    for (const WString& text : texts) {
        const size_t start = folded.size();
        for (const char16_t* c = text.c_str(); *c != 0; ++c)
            folded.push_back(ToLowerChar(*c));
        keys.emplace_back(start, folded.size() - start);
    }
    const auto key = [&](uint32_t i) { return std::u16string_view(folded).substr(keys[i].first, keys[i].second); };
    std::vector<uint32_t> order(texts.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return descending ? key(b) < key(a) : key(a) < key(b);
    });
    return order;
}

void ApplyOrder(std::vector<uint32_t> order, uint32_t first, const std::function<void(uint32_t, uint32_t)>& swap)
{
    // order[j] is where the record that belongs at j lies now; entryAt[p] is
    // the entry whose record lies at p, so the entry to change after an
    // exchange is found at once instead of by a search.
    std::vector<uint32_t> entryAt(order.size());
    for (uint32_t j = 0; j < order.size(); ++j)
        entryAt[order[j]] = j;
    for (uint32_t k = 0; k < order.size(); ++k) {
        const uint32_t from = order[k];
        if (from == k)
            continue;
        swap(first + k, first + from);
        // The record that was at k now lies where this one came from.
        const uint32_t moved = entryAt[k];
        order[moved] = from;
        entryAt[from] = moved;
    }
}

uint32_t SortedPlace(uint32_t count, uint32_t index, const WString& text, const TextAt& textAt)
{
    // The first item not below the text, then the first one above it.
    const auto firstWhere = [&](uint32_t low, auto&& beyond) {
        uint32_t high = count;
        while (low < high) {
            const uint32_t mid = low + (high - low) / 2;
            if (beyond(StrICmp(textAt(mid).c_str(), text.c_str())))
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    };
    const uint32_t equalFrom = firstWhere(0, [](int cmp) { return cmp >= 0; });
    const uint32_t equalTo = firstWhere(equalFrom, [](int cmp) { return cmp > 0; });
    return std::clamp(index, equalFrom, equalTo);
}

int32_t FollowPlacement(int32_t end, uint32_t index, uint32_t place)
{
    if (end < 0)
        return end;
    const int64_t at = end;
    if (at == index)
        return static_cast<int32_t>(place);
    // Its place among the other items, which keep their order around the new one.
    const int64_t among = at < index ? at : at - 1;
    return static_cast<int32_t>(among < place ? among : among + 1);
}

void AdjustRangeForRemoval(uint32_t removed, int32_t& anchor, int32_t& caret)
{
    const int64_t index = removed;
    const bool belowAnchor = index < anchor, belowCaret = index < caret;
    if (belowAnchor && belowCaret) {
        --anchor;
        --caret;
    } else if (belowAnchor != belowCaret) {
        anchor = caret = -1;
    }
}

int32_t TableItemNumber(const WString& key)
{
    static const WString kPrefix(u"ITEM.");
    if (key.GetLength() < kPrefix.GetLength() || key.Left(kPrefix.GetLength()) != kPrefix)
        return -1;
    const int32_t number = key.Mid(kPrefix.GetLength()).ToInt();
    return number < 0 || number > kMaxTableItem ? -1 : number;
}

} // namespace QL::ListRows
