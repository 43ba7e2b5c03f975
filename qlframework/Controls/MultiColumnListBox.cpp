/*
 * Shows several list boxes side by side as one table, where a row is the same item index in all
 * the columns. Initialize finds the columns and header buttons by numbered child names and
 * registers for their notifications through mColumnHandler. Scrolling, selection and hover
 * reported by one column are then carried over to the others. While the code changes a column
 * itself, it suspends the matching registration, since the column's report would otherwise start
 * the same work again. A header click sorts by moving the item data in all the columns in the same
 * order.
 */
#include <ql/AutoNotificationDisabler.h>
#include <ql/DebugOutput.h>
#include <ql/Exception.h>
#include <ql/ListRows.h>
#include <ql/MultiColumnListBox.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>

#include <exception>
#include <memory>
#include <string>

namespace QL {

namespace {

// The same id is used to register, to suspend and to send. Suspending works on the registration
// made in Initialize, so these uses have to agree.
constexpr const char16_t* kSelectionChange = NID_SELECTION_CHANGE;

using Disabler = CAutoNotificationDisabler<LMultiColumnListBox>;

void Log(const std::string& text)
{
    LDebugOutput::Get().Narrow() << text << std::endl;
}

void LogFailure(const LControl& control, const char* what, const std::exception& e)
{
    Log("multi-column list box \"" + std::string(control.GetName().ToUTF8().c_str()) + "\": " + what +
        " failed: " + e.what());
}

WString Numbered(const char* prefix, uint32_t n)
{
    // For example, "listboxNoScroll" and 2 give "listboxNoScroll2".
    const std::string text = prefix + std::to_string(n);
    WString name;
    name.AssignUTF8(text.c_str(), static_cast<int32_t>(text.size()));
    return name;
}

// The child named `name` as T, or empty.
template <class T>
RCPtr<T> ChildAs(const LControl& parent, const WString& name)
{
    // A child of another type gives an empty pointer just like a missing one, so it also ends the
    // numbering in Initialize.
    return RCPtr<T>(dynamic_cast<T*>(parent.FindChild(name).Get()));
}

// Columns and headers stay put vertically while the table scrolls: each
// column scrolls its own rows.
void DockVertically(LControl& control)
{
    if (const RCPtr<LLayoutDescriptor>& layout = control.GetLayout()) {
        // Works on a copy of the position rules, changes only the docked flag and hands the
        // vertical size back unchanged.
        LPositionRules position = layout->YPosition;
        position.IsDocked = true;
        control.SetAxisPlacement(1, position, layout->YSize);
    }
}

} // namespace

LMultiColumnListBox::~LMultiColumnListBox() = default;

QLRESULT LMultiColumnListBox::Initialize()
{
    const QLRESULT result = LPanel::Initialize();
    // Made once and kept if Initialize runs again, while the lists of columns and headers are
    // built afresh.
    if (!mColumnHandler)
        mColumnHandler = LNotificationHandler<LMultiColumnListBox>::Create(this);
    mColumns.clear();
    mHeaders.clear();
    // Numbering starts at 1 and stops at the first gap: with list boxes 1, 2 and 4 the table has
    // two columns.
    for (uint32_t n = 1;; ++n) {
        const RCPtr<LListBox> column = ChildAs<LListBox>(*this, Numbered("listboxNoScroll", n));
        if (!column)
            break;
        const RCPtr<LNotificationDistributor> sender(column);
        mColumnHandler->AddHandler(&LMultiColumnListBox::OnColumnItemHover, sender, NID_ITEM_HOVER_CONDITION_CHANGE);
        mColumnHandler->AddHandler(&LMultiColumnListBox::OnColumnSelectionChange, sender, kSelectionChange);
        mColumnHandler->AddHandler(&LMultiColumnListBox::OnColumnPassOn, sender, NID_ITEM_ACTIVATED);
        mColumnHandler->AddHandler(&LMultiColumnListBox::OnColumnPassOn, sender, NID_ITEM_DOUBLE_CLICKED);
        // Only the first column reports its scroll offset and extent. It leads the vertical
        // scrolling, and the other columns follow through ScrollOffscreenSurface.
        if (n == 1) {
            mColumnHandler->AddHandler(&LMultiColumnListBox::OnFirstColumnScroll, sender, nid::kScrollOffsetChange);
            mColumnHandler->AddHandler(&LMultiColumnListBox::OnFirstColumnExtentChange, sender, NID_CLIENT_EXTENT_CHANGE);
        }
        DockVertically(*column);
        mColumns.push_back(column);
    }
    for (uint32_t n = 1;; ++n) {
        const RCPtr<LButton> header = ChildAs<LButton>(*this, Numbered("buttonColumnHeader", n));
        if (!header)
            break;
        mColumnHandler->AddHandler(&LMultiColumnListBox::OnHeaderClicked, RCPtr<LNotificationDistributor>(header),
                                   nid::kLeftClick);
        DockVertically(*header);
        mHeaders.push_back(header);
    }
    // A table without headers is normal, and unequal counts are only logged: OnHeaderClicked looks
    // at no more pairs than the smaller count allows.
    if (!mHeaders.empty() && mHeaders.size() != mColumns.size())
        Log("multi-column list box \"" + std::string(GetName().ToUTF8().c_str()) + "\": " +
            std::to_string(mHeaders.size()) + " headers for " + std::to_string(mColumns.size()) + " columns");
    // Holds the direction of the next sort for each column, so the first sort of a column is
    // ascending.
    mSortAscending.assign(mColumns.size(), true);
    SetAutoClientExtent(0, 0, 0);
    SetVerticalItemStepping(true, mColumns.empty() ? 0 : mColumns.front()->GetItemHeight());
    return result;
}

QLRESULT LMultiColumnListBox::OnDescriptorApplied()
{
    const QLRESULT result = LPanel::OnDescriptorApplied();
    if (mColumns.empty())
        return result;
    // Only the first column takes the keyboard.
    for (size_t c = 1; c < mColumns.size(); ++c)
        mColumns[c]->SetNotFocusable(true);
    SetVerticalItemStepping(true, mColumns.front()->GetItemHeight());
    ConfigureBars();
    ApplyColumnSizeLimits();
    SetTableExtent();
    return result;
}

// Fills in size limits that the skin leaves at 0, so that a column can grow without a bound and is
// at least one item high. Limits the skin does set are kept.
void LMultiColumnListBox::ApplyColumnSizeLimits()
{
    for (const RCPtr<LListBox>& column : mColumns) {
        const ConstRCPtr<LControlDescriptor>& descriptor = column->GetDescriptor();
        // The skin's layout decides whether a limit counts as unset; the values to keep come from
        // the column's current layout.
        const LLayoutDescriptor* skin = descriptor ? descriptor->Layout.GetRaw() : nullptr;
        const RCPtr<LLayoutDescriptor>& now = column->GetLayout();
        if (!skin || !now)
            continue;
        const LSizeLimit unbound{true, WString(), 0, 0};
        if (skin->XMaxSize.Abs == 0)
            column->SetAxisSizeLimits(0, now->XMinSize, unbound);
        // Minimum and maximum height are set in a single call, so if one is missing the other is
        // read and passed back as it was.
        if (skin->YMinSize.Abs == 0 || skin->YMaxSize.Abs == 0) {
            LSizeLimit minimum = now->YMinSize, maximum = now->YMaxSize;
            if (minimum.Abs == 0)
                minimum = LSizeLimit{true, WString(), 0, static_cast<double>(column->GetItemHeight())};
            if (maximum.Abs == 0)
                maximum = unbound;
            column->SetAxisSizeLimits(1, minimum, maximum);
        }
    }
}

void LMultiColumnListBox::SetTableExtent()
{
    if (mColumns.empty())
        return;
    const RectD& last = mColumns.back()->GetRect();
    // The width runs to the right edge of the last column: at x 200 with width 80 the table is 280
    // wide. The height is the first column's whole content, not just its visible part.
    SetClientExtent(PointD{last.x + last.width, mColumns.front()->GetClientExtent().y});
}

QLRESULT LMultiColumnListBox::OnChildLayoutChanged(const RCPtr<LControl>& child)
{
    const QLRESULT result = LPanel::OnChildLayoutChanged(child);
    // The table's width depends on the last column's right edge, so a layout change of another
    // child does not need a new extent here.
    if (!mColumns.empty() && child.Get() == mColumns.back().Get())
        SetTableExtent();
    return result;
}

RectD LMultiColumnListBox::GetClientSize() const
{
    if (mColumns.empty())
        return RectD{};
    const RectD client = GetClientRect(-1);
    const RectD& first = mColumns.front()->GetRect();
    // The area starts at the first column's corner. Its width leaves out the bar and never goes
    // below zero: 300 with a bar of 16 gives 284, and 10 gives 0.
    return RectD{first.x, first.y, std::max(0.0, client.width - GetBarThickness().x), client.height};
}

RCPtr<LListBox> LMultiColumnListBox::GetColumn(uint32_t column) const
{
    return column < mColumns.size() ? mColumns[column] : RCPtr<LListBox>();
}

RCPtr<LButton> LMultiColumnListBox::GetHeader(uint32_t column) const
{
    return column < mHeaders.size() ? mHeaders[column] : RCPtr<LButton>();
}

bool LMultiColumnListBox::IsNextSortAscending(uint32_t column) const
{
    // A column out of range gives false, the same answer as a column whose next sort is
    // descending.
    return column < mSortAscending.size() && mSortAscending[column];
}

WString LMultiColumnListBox::GetCellText(uint32_t column, uint32_t row) const
{
    // The row is checked against the count of the asked column itself, and anything out of range
    // gives an empty text.
    if (column >= mColumns.size() || row >= mColumns[column]->GetItemCount())
        return WString();
    return mColumns[column]->GetItemText(row);
}

int32_t LMultiColumnListBox::ColumnOf(const LNotificationDistributor* sender) const
{
    // Both sides are compared as distributor pointers, because a base-class pointer may differ in
    // address from the list box it belongs to. The result is -1 for a sender that is not a column.
    for (size_t c = mColumns.size(); c-- > 0;)
        if (static_cast<const LNotificationDistributor*>(mColumns[c].Get()) == sender)
            return static_cast<int32_t>(c);
    return -1;
}

// Changes one column while its selection report to this control is suspended, so the change does
// not re-enter OnColumnSelectionChange. A standard exception is logged and goes no further, and
// the caller carries on with the next column or row.
template <class Change>
void LMultiColumnListBox::Quietly(const RCPtr<LListBox>& column, Change&& change)
{
    try {
        const Disabler quiet(ConstRCPtr<LNotificationHandler<LMultiColumnListBox>>(mColumnHandler),
                             ConstRCPtr<LNotificationDistributor>(column.Get()), kSelectionChange);
        change(*column);
    } catch (const std::exception& e) {
        LogFailure(*this, "keeping the columns in step", e);
    }
}

// --- Scrolling --------------------------------------------------------------------------

int32_t LMultiColumnListBox::OnFirstColumnScroll(const RCPtr<LNotificationDistributor>&,
                                                 const RCPtr<LNotification>&)
{
    // Only the vertical offset follows the column; the horizontal one belongs to the table and is
    // kept.
    if (!mColumns.empty())
        SetScrollOffset(PointD{GetScrollOffset().x, mColumns.front()->GetScrollOffset().y});
    return 1;
}

int32_t LMultiColumnListBox::OnFirstColumnExtentChange(const RCPtr<LNotificationDistributor>&,
                                                       const RCPtr<LNotification>&)
{
    if (mColumns.empty())
        return 1;
    // The step and the extent both derive from the first column, so they are taken again when its
    // content changes size.
    SetVerticalItemStepping(true, mColumns.front()->GetItemHeight());
    ConfigureBars();
    SetTableExtent();
    return 1;
}

void LMultiColumnListBox::ScrollOffscreenSurface(const PointD& oldOffset, const PointD& newOffset)
{
    if (!mColumns.empty()) {
        // The first column's report of the offset it is given must not come
        // back here.
        try {
            const Disabler quiet(ConstRCPtr<LNotificationHandler<LMultiColumnListBox>>(mColumnHandler),
                                 ConstRCPtr<LNotificationDistributor>(mColumns.front().Get()), nid::kScrollOffsetChange);
            // Only the vertical offset is shared; a column keeps its own horizontal one.
            for (const RCPtr<LListBox>& column : mColumns)
                column->SetScrollOffset(PointD{column->GetScrollOffset().x, newOffset.y});
        } catch (const std::exception& e) {
            LogFailure(*this, "scrolling the columns", e);
        }
    }
    // Runs after a logged failure too, so the table's own surface still scrolls.
    LPanel::ScrollOffscreenSurface(oldOffset, newOffset);
}

// --- Selection and row highlight -----------------------------------------------------------

int32_t LMultiColumnListBox::OnColumnSelectionChange(const RCPtr<LNotificationDistributor>& sender,
                                                     const RCPtr<LNotification>&)
{
    // Holds a reference for the whole handler, since a receiver of the notification sent at the
    // end could release the last outside one.
    const RCPtr<LControl> self(this);
    const int32_t c = ColumnOf(sender.Get());
    if (c < 0)
        return 1;
    const RCPtr<LListBox> source = mColumns[static_cast<size_t>(c)];
    for (size_t j = 0; j < mColumns.size(); ++j) {
        if (static_cast<int32_t>(j) == c)
            continue;
        const RCPtr<LListBox>& other = mColumns[j];
        // Outside row mode the selection lives in one column at a time, so the other columns are
        // simply cleared.
        if (!mRowMode) {
            Quietly(other, [](LListBox& column) { column.ClearSelection(); });
            continue;
        }
        const bool exclusive = !mColumns.front()->GetMultipleSelection();
        // Only rows that differ are touched. If the source has row 2 selected and the other column
        // row 5, the loop deselects 5 and then selects 2.
        for (uint32_t i = other->GetItemCount(); i-- > 0;) {
            const bool selected = source->IsItemSelected(i);
            if (other->IsItemSelected(i) == selected)
                continue;
            Quietly(other, [&](LListBox& column) {
                if (!selected)
                    column.DeselectItem(i);
                else
                    column.SelectItems(i, -1, exclusive);
            });
        }
    }
    // Sent once, after all the columns have been brought in step, so a receiver that reads the
    // selection does not meet a half-updated row.
    SendNotification(kSelectionChange);
    return 1;
}

int32_t LMultiColumnListBox::OnColumnItemHover(const RCPtr<LNotificationDistributor>& sender,
                                               const RCPtr<LNotification>& notification)
{
    const int32_t c = ColumnOf(sender.Get());
    const auto* param =
        notification ? dynamic_cast<const LItemConditionsParam*>(notification->GetData().Get()) : nullptr;
    // Rows are lit across the table only in row mode; a report without item data or with a
    // negative index is ignored.
    if (!mRowMode || c < 0 || !param || param->mItemIndex < 0)
        return 1;
    const uint32_t row = static_cast<uint32_t>(param->mItemIndex);
    const bool had = (param->PreviousConditions & kCondHoverOrHighlighted) != 0;
    const bool has = (param->CurrentConditions & kCondHoverOrHighlighted) != 0;
    for (size_t j = 0; j < mColumns.size(); ++j) {
        if (static_cast<int32_t>(j) == c)
            continue;
        // Three cases: the row gains the hover and is lit in the other columns, it loses the hover
        // or highlight and is unlit, or neither, and then the others just take over the look the
        // sender reports. The sending column is skipped because it already shows its own state.
        if (has && !had && param->mHover)
            mColumns[j]->SetItemHighlighted(row, true);
        else if (had && !has)
            mColumns[j]->SetItemHighlighted(row, false);
        else
            mColumns[j]->SelectItemLook(row, param->mLookIndex);
    }
    // Follows the same two cases as the loop: the index of the row just lit, or -1 once a row has
    // lost its highlight.
    if (has && !had && param->mHover)
        mHotRow = param->mItemIndex;
    else if (had && !has)
        mHotRow = -1;
    return 1;
}

int32_t LMultiColumnListBox::OnColumnPassOn(const RCPtr<LNotificationDistributor>&,
                                            const RCPtr<LNotification>& notification)
{
    // The table sends a notification of its own with the same id. The item data of the original is
    // not passed along.
    if (notification)
        SendNotification(LNotification::GetIdText(notification->GetId()));
    return 1;
}

// --- Sorting ---------------------------------------------------------------------------------

int32_t LMultiColumnListBox::OnHeaderClicked(const RCPtr<LNotificationDistributor>& sender,
                                             const RCPtr<LNotification>&)
{
    const RCPtr<LControl> self(this);
    for (size_t c = std::min(mColumns.size(), mHeaders.size()); c-- > 0;) {
        if (static_cast<const LNotificationDistributor*>(mHeaders[c].Get()) == sender.Get()) {
            PerformSort(static_cast<uint32_t>(c));
            break;
        }
    }
    return 1;
}

// Notes texts, alternate flags and selection, silences all the columns, then moves the item data
// and puts flags and selection back by the new order. The sort direction flips each time the order
// has been worked out.
QLRESULT LMultiColumnListBox::PerformSort(uint32_t column)
{
    if (column >= mColumns.size())
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const RCPtr<LListBox>& first = mColumns.front();
    const uint32_t n = first->GetItemCount();
    std::vector<WString> texts(n);
    std::vector<bool> alternate(n), selected(n);
    // Has to be read before anything changes, since clearing the selection and moving the data
    // below would destroy it. Row count, flags and selection are those of the first column.
    for (uint32_t r = 0; r < n; ++r) {
        texts[r] = mColumns[column]->GetItemText(r);
        alternate[r] = first->GetItemAlternate(r);
        selected[r] = first->IsItemSelected(r);
    }
    // A click handler must never throw: a column whose registration is
    // missing stops the sort before anything changed, and a failed
    // restore is logged by the suspension itself.
    try {
        // The suspensions are kept together so that all of them last until the try block is left,
        // whether normally, by the early return or by an exception.
        std::vector<std::unique_ptr<Disabler>> quiet;
        for (size_t c = mColumns.size(); c-- > 0;) {
            const RCPtr<LNotificationDistributor> sender(mColumns[c]);
            if (!mColumnHandler || !mColumnHandler->IsRegistered(sender, kSelectionChange)) {
                Log(ComposeExceptionText(ExceptionKind::FailedResult, ResultToString(E_FAIL),
                                         "QL::LMultiColumnListBox::PerformSort", "Controls\\MultiColumnListBox", 708));
                return E_FAIL;
            }
            quiet.push_back(std::make_unique<Disabler>(
                ConstRCPtr<LNotificationHandler<LMultiColumnListBox>>(mColumnHandler),
                ConstRCPtr<LNotificationDistributor>(sender.Get()), kSelectionChange));
        }
        for (const RCPtr<LListBox>& each : mColumns)
            each->ClearSelection();
        // order[r] is the old row that moves to row r. Sorting the texts b, c, a upwards gives 2,
        // 0, 1, so row 0 receives old row 2. The second argument asks for descending order, hence
        // the negation.
        const std::vector<uint32_t> order = ListRows::SortOrder(texts, !mSortAscending[column]);
        mSortAscending[column] = !mSortAscending[column];
        for (size_t c = mColumns.size(); c-- > 0;) {
            LListBox& each = *mColumns[c];
            // All data is read before any is written, because writing in place would overwrite
            // rows that are still to be moved. A column with fewer rows leaves the remaining
            // entries empty.
            std::vector<RCPtr<LTaggableObject>> data(n);
            for (uint32_t r = 0; r < n && r < each.GetItemCount(); ++r)
                data[r] = each.GetItemData(r);
            for (uint32_t r = n; r-- > 0;)
                each.SetItemData(r, data[order[r]]);
        }
        // Flags and selection travel with their rows through the same order. Rows are added to the
        // selection one by one, so several selected rows survive the sort.
        for (uint32_t r = n; r-- > 0;) {
            for (const RCPtr<LListBox>& each : mColumns) {
                each->SetItemAlternate(r, alternate[order[r]]);
                if (selected[order[r]])
                    each->SelectItems(r, -1, false);
            }
        }
    } catch (const std::exception& e) {
        LogFailure(*this, "sorting", e);
        return E_FAIL;
    }
    return S_OK;
}

// --- Notifications ---------------------------------------------------------------------------

void LMultiColumnListBox::Receive(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification)
{
    // The control's own handler is offered the notification first, and the base class sees only
    // what it does not take.
    if (!OfferToOwnHandler(mColumnHandler, *this, sender, notification))
        LPanel::Receive(sender, notification);
}

QLRESULT LMultiColumnListBox::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                        const char16_t* idText)
{
    // Registrations can sit in the own handler as well as in the base class, so both are told to
    // drop the distributor.
    ForgetOwnHandler(mColumnHandler, distributor, idText);
    return LPanel::UnregisterForNotification(distributor, idText);
}

} // namespace QL
