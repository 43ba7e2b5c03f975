#pragma once
// A table: list boxes side by side, one per column ("listboxNoScroll1",
// "listboxNoScroll2", ...), each showing one cell of every row, with optional
// header buttons above them ("buttonColumnHeader1", ...). Row r of the table
// is item r of every column. The table keeps its columns in step (one
// vertical scroll position, one row selection and, in row mode, one
// highlighted row) and sorts every column by the texts of one column when
// that column's header is clicked, the direction switching on each click.
// The panel scrolls the table as a whole; the columns show no bars.
#include <ql/Button.h>
#include <ql/ListBox.h>
#include <ql/Panel.h>

#include <vector>

namespace QL {

class LMultiColumnListBox : public LPanel
{
public:
    static constexpr char16_t kClassName[] = u"Framework.listbox2ColumnSortable";

    LMultiColumnListBox(const RCPtr<LControl>& parent, const WString& name) : LPanel(parent, name) {}

    QLRESULT Initialize() override;
    QLRESULT OnDescriptorApplied() override;
    QLRESULT OnChildLayoutChanged(const RCPtr<LControl>& child) override;
    void ScrollOffscreenSurface(const PointD& oldOffset, const PointD& newOffset) override;
    RectD GetClientSize() const override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    // Sorts every column's rows by the texts of `column`, ascending or
    // descending as that column's next direction says, and turns that
    // direction round. Only the items' data moves; the alternate flags and
    // the selection follow their rows. Equal texts keep their order. S_OK;
    // E_INVALIDARG for no such column; E_FAIL (logged, nothing sorted) when
    // a column's registration is missing.
    QLRESULT PerformSort(uint32_t column);
    // The text of that column's item of that row; empty out of range.
    WString GetCellText(uint32_t column, uint32_t row) const;

    uint32_t GetColumnCount() const noexcept { return static_cast<uint32_t>(mColumns.size()); }
    RCPtr<LListBox> GetColumn(uint32_t column) const;
    RCPtr<LButton> GetHeader(uint32_t column) const;
    // Whether the next sort by the column goes ascending.
    bool IsNextSortAscending(uint32_t column) const;
    // 1: the columns share one row selection and highlight; 0: a selection
    // in one column clears the others.
    void SetRowMode(int32_t rowMode) noexcept { mRowMode = rowMode; }
    int32_t GetRowMode() const noexcept { return mRowMode; }
    int32_t GetHotRow() const noexcept { return mHotRow; }

protected:
    ~LMultiColumnListBox() override;

    int32_t OnColumnItemHover(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnColumnSelectionChange(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification);
    int32_t OnColumnPassOn(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnFirstColumnScroll(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);
    int32_t OnFirstColumnExtentChange(const RCPtr<LNotificationDistributor>& sender,
                                      const RCPtr<LNotification>& notification);
    int32_t OnHeaderClicked(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LMultiColumnListBox>> mColumnHandler;
    std::vector<RCPtr<LListBox>> mColumns;
    std::vector<RCPtr<LButton>> mHeaders;
    std::vector<bool> mSortAscending;
    int32_t mRowMode = 1;
    int32_t mHotRow = -1;

private:
    // Size limits of zero in a column's skin become "none" (width) or one
    // row (height).
    void ApplyColumnSizeLimits();
    // The extent of the whole table: to the last column's right edge, as
    // tall as the first column's content.
    void SetTableExtent();
    int32_t ColumnOf(const LNotificationDistributor* sender) const;
    // Runs `change` on a column with this table's selection registration
    // suspended, so that bringing it in step is not heard as the user's.
    template <class Change>
    void Quietly(const RCPtr<LListBox>& column, Change&& change);
};

} // namespace QL
