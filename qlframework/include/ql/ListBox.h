#pragma once
// A vertical list of items in a scroll view. Items are records (an object
// whose text is shown, a value, three flags), not controls: a few item
// controls, one per visible row and made from the skin's "templateItem",
// show whichever items the scroll position brings into view, so a list of
// any length costs one record per item and only as many controls as rows fit.
//
// The list keeps a selection (an anchor and a caret item, single or multiple
// selection), answers clicks, the arrow keys and Return, can sort its items
// by text and can act as a drop-down list that sizes itself to its items,
// selects the item under the pointer and hides itself when one is activated.
//
// Without a template the skin's fixed children "item1", "item2", ... are the
// rows and items. Entries "ITEM.<n>" of the list's string table fill a
// templated list at start-up.
#include <ql/ListBoxParams.h>
#include <ql/ScrollView.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace QL {

class LListBox;

// The control of one row. It selects its look from its value (selected at
// 0.5 and more), its pointer state and its alternate and blank flags.
class LListBoxItem : public LControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.ListBoxItem";
    static constexpr char16_t kOverlayClassName[] = u"Framework.OverlayButton";

    LListBoxItem(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    // The look for the current state (see the table in ListBoxItem.cpp).
    virtual int32_t GetLookIndex() const;

    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    // Rows never take the focus: the list does.
    QLRESULT OnDescriptorApplied() override;
    WString GetToolTipText() const override;
    // In a drop-down list the press is captured by the list instead, so the
    // list sees the moves and the release.
    QLRESULT BeginCapture(int32_t button, int32_t x, int32_t y) override;

    bool GetAlternate() const noexcept { return mAlternate; }
    bool GetBlank() const noexcept { return mBlank; }
    bool IsDropDownItem() const noexcept { return mDropDownItem; }
    // Each re-selects the look and repaints on a change; blank also empties
    // the text.
    void SetAlternate(bool alternate);
    void SetBlank(bool blank);
    void SetDropDownItem(bool dropDown) noexcept { mDropDownItem = dropDown; }

protected:
    ~LListBoxItem() override = default;

    void RefreshLook();

    bool mAlternate = false;
    bool mDropDownItem = false;
    bool mBlank = false;
};

class LListBox : public LScrollView
{
public:
    static constexpr char16_t kClassName[] = u"Framework.ListBox";
    static constexpr char16_t kNoScrollClassName[] = u"Framework.listboxNoScroll";

    struct ItemRecord
    {
        RCPtr<LTaggableObject> data;  // its ToString is the item's text; may be empty
        double value = 0;             // selected at 0.5 and more
        bool alternate = false;
        bool blank = false;
        bool hidden = false;
    };

    LListBox(const RCPtr<LControl>& parent, const WString& name);

    // --- Control and scroll-view overrides ------------------------------------
    QLRESULT Initialize() override;
    QLRESULT AddChild(const RCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor) override;
    QLRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    QLRESULT PreProcessKey(const RCPtr<LKeyParam>& key) override;
    void OnChildRemoved(const RCPtr<LControl>& child, int32_t index) override;
    void CheckOffscreenSurfaceSize() override;
    QLRESULT OnChildLayoutChanged(const RCPtr<LControl>& child) override;
    void ScrollOffscreenSurface(const PointD& oldOffset, const PointD& newOffset) override;
    void OnBarShownChanged(int32_t axis) override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    // --- Items -------------------------------------------------------------
    virtual uint32_t GetItemCount() const;
    // n, or minus the count reached when it differs from n.
    virtual int32_t SetItemCount(uint32_t n);
    // The new count, or E_INVALIDARG for an index not below the count.
    virtual int32_t RemoveItem(uint32_t index);
    // S_FALSE when already empty, E_FAIL when a removal failed, else S_OK.
    virtual QLRESULT RemoveAllItems();
    virtual bool SortAllItems();
    // The index, or E_INVALIDARG for an index above the count.
    int32_t InsertItem(uint32_t index, const RCPtr<LTaggableObject>& data);
    QLRESULT SetItemData(uint32_t index, const RCPtr<LTaggableObject>& data);
    QLRESULT SetItem(uint32_t index, const RCPtr<LTaggableObject>& data, double value, bool alternate, bool blank);
    QLRESULT SetItemValue(uint32_t index, double value);
    double GetItemValue(uint32_t index) const;
    bool GetItemAlternate(uint32_t index) const;
    bool SetItemAlternate(uint32_t index, bool alternate);
    bool SetItemBlank(uint32_t index, bool blank);
    virtual QLRESULT SetItemHidden(uint32_t index, bool hidden);
    bool IsItemHidden(uint32_t index) const;
    QLRESULT SetItemHighlighted(uint32_t index, bool highlighted);
    QLRESULT SelectItemLook(uint32_t index, int32_t look);
    // The item's text: its data's ToString, empty without data or out of range.
    WString GetItemText(uint32_t index) const;
    // Empty out of range.
    RCPtr<LTaggableObject> GetItemData(uint32_t index) const;
    static RCPtr<LTaggableObject> CreateTextData(const WString& text);
    // S_OK, or E_INVALIDARG for a null table.
    QLRESULT LoadItemsFromStringTable(const ConstRCPtr<LStringTable>& table);

    // --- Selection and activation ---------------------------------------------
    // first, or E_INVALIDARG when first is not below the count; last < 0 means first.
    int32_t SelectItems(uint32_t first, int32_t last, bool exclusive);
    QLRESULT DeselectItem(uint32_t index);
    void ClearSelection();
    const Array<unsigned int>& GetSelectedIndexes();
    bool IsItemSelected(uint32_t index) const;
    int32_t GetSelectedCount() const noexcept { return mSelectedCount; }
    int32_t GetAnchorIndex() const noexcept { return mAnchorIndex; }
    int32_t GetCaretIndex() const noexcept { return mCaretIndex; }
    void ActivateItem(uint32_t index);
    void SetMultipleSelection(bool multiple) noexcept { mMultipleSelection = multiple; }
    bool GetMultipleSelection() const noexcept { return mMultipleSelection; }
    void SetSelectionMode(int32_t mode) noexcept { mSelectionMode = mode; }
    void SetSorted(bool sorted) noexcept { mSorted = sorted; }
    QLRESULT SetDropDownMode(bool dropDown);
    bool IsDropDownMode() const noexcept { return mDropDownMode; }
    // In drop-down mode, a release off every item and outside the parent
    // (the combo box or combo menu that owns the list) hides the list
    // without activation.
    void SetHideOnReleaseOutsideParent(bool hide) noexcept { mHideOnReleaseOutsideParent = hide; }
    bool GetHideOnReleaseOutsideParent() const noexcept { return mHideOnReleaseOutsideParent; }
    // The highest index whose text equals `text`, or -1.
    int32_t FindItemByText(const WString& text, bool caseSensitive) const;
    // Searches after `start`, wrapping; selects the first match: its index, or -1.
    int32_t FindAndSelectItem(const WString& text, int32_t start, bool caseSensitive);

    // --- Rows ------------------------------------------------------------------
    // S_OK, S_FALSE when no row can show it, E_INVALIDARG out of range.
    QLRESULT EnsureItemVisible(uint32_t index);
    // The item under a point in the list's own coordinates, or -1.
    int32_t HitTestItem(const PointL& point) const;
    RectD GetItemRect(uint32_t index) const;
    virtual int32_t GetItemIndexOfControl(const LControl* control) const;
    virtual int32_t GetRowOfItem(uint32_t index) const;
    RCPtr<LListBoxItem> GetItemControl(uint32_t row) const;
    uint32_t GetItemControlCount() const noexcept { return mItemControls.GetCount(); }
    uint32_t GetFirstItem() const noexcept { return mFirstItem; }
    int32_t GetItemHeight() const noexcept { return mItemHeight; }
    int32_t GetItemPadding() const noexcept { return mItemPadding; }
    int32_t GetMaxItemWidth() const noexcept { return mMaxItemWidth; }
    virtual int32_t MeasureItemWidth(uint32_t index) const;
    virtual int32_t GetContentHeight() const;
    QLRESULT RefreshItemControls(uint32_t from);
    QLRESULT RefreshItem(uint32_t index);
    QLRESULT EnsureItemControls();
    QLRESULT UpdateContentExtent();
    QLRESULT SetMaxItemWidth(int32_t width);
    QLRESULT RecomputeMaxItemWidth();
    QLRESULT SetClientWidth(double width);
    QLRESULT SetClientHeight(double height);
    void SnapHeightToRows();
    void SetItemDragThreshold(int32_t pixels) noexcept { mItemDragThreshold = pixels; }

    // --- Sorting ---------------------------------------------------------------
    virtual QLRESULT SortItems(uint32_t first, uint32_t count);
    virtual QLRESULT SwapItems(uint32_t a, uint32_t b);

protected:
    ~LListBox() override;

    virtual QLRESULT MeasureItemTemplate(const RCPtr<LControl>& item);
    virtual void OnSelectionChanged() {}
    virtual void OnItemActivated(uint32_t /*index*/) {}
    virtual QLRESULT AddItemControl();
    // S_OK with the row that shows the item, S_FALSE (row -1) when none does.
    virtual QLRESULT UpdateItemControl(uint32_t index, int32_t& row);
    virtual bool IsItemSelectable(uint32_t /*index*/) const { return true; }
    // The only access to the record storage: a derived list with larger
    // records keeps them itself and overrides these.
    virtual ItemRecord& GetItemRecord(uint32_t index);
    const ItemRecord& GetItemRecord(uint32_t index) const { return const_cast<LListBox*>(this)->GetItemRecord(index); }
    virtual QLRESULT InsertItemRecord(uint32_t index);
    virtual QLRESULT EraseItemRecord(uint32_t index);

    void OnPointerMove(const RCPtr<LPointWithModifiersParam>& param) override;
    void OnLeftButtonUp(const RCPtr<LMouseButtonParam>& param) override;

    // The three notifications every row's control is heard for.
    void RegisterItemControl(const RCPtr<LControl>& control);
    void NotifySelectionChange();
    // Selected state of an item changed by value, keeping the count.
    void StoreItemValue(uint32_t index, double value);
    int32_t OnItemMouseDown(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnItemHoverChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnItemLeftDragChange(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LListBox>> mListHandler;
    int32_t mItemPadding = 0;
    int32_t mMaxItemWidth = 0;
    std::vector<ItemRecord> mItemRecords;
    Array<unsigned int> mItemControls;
    ConstRCPtr<LControlDescriptor> mItemTemplate;
    int32_t mAnchorIndex = -1;
    int32_t mCaretIndex = -1;
    bool mMultipleSelection = false;
    int32_t mSelectionMode = 1;
    bool mDropDownMode = false;
    bool mSorted = false;
    // The items are known to be in sorted order (set by sorting them all,
    // cleared by whatever may put an item out of place), so a sorted list
    // places a new item by a binary search instead of sorting again.
    // An item whose data changes its own text is not seen: set it again.
    bool mItemsInOrder = false;
    int32_t mItemHeight = 14;
    Array<unsigned int> mSelectedIndexes;
    int32_t mSelectedCount = 0;
    int32_t mItemDragThreshold = 1;
    uint32_t mFirstItem = 0;
    bool mAddingControls = false;
    bool mReskinning = false;
    bool mTemplateMeasured = false;
    bool mBatchUpdate = false;

private:
    // A sorted list's new item: its place among items in order, none when a
    // text cannot be read; then the range ends follow as a sort moves them.
    std::optional<uint32_t> SortedPlace(uint32_t index, const RCPtr<LTaggableObject>& data) const;
    void FollowSortedInsert(uint32_t index, uint32_t place);

    // Hidden items, counted so that lists without any never walk their
    // records to find rows.
    uint32_t mHiddenCount = 0;
    bool mHideOnReleaseOutsideParent = false;

    // The hidden test of the row arithmetic; empty while nothing is hidden.
    std::function<bool(uint32_t)> HiddenTest() const;
    // Rows whose control lies wholly in the visible client area (at least 1).
    uint32_t FullyVisibleRows() const;
    // The visible client area in the list's content coordinates.
    RectD VisibleClientArea() const;
    bool TemplateExpandsText() const;
    // The selection a click on item i makes, by the modifiers.
    void ClickItem(uint32_t index, uint32_t modifiers);
    // Moves the vertical offset so that `rows` rows lie above the top row.
    void ScrollToRow(uint32_t rows);
    // A key handed to a bar: line, page or end steps.
    bool StepBar(const RCPtr<LScrollbar>& bar, int32_t kind, int32_t direction);
    void SetUpFixedItems();
    static int32_t RowOfChildName(const WString& name);
    void RebindRows();
    // Look 1 disabled, 2 focused, else 0 (0 when the skin has no such look).
    void SelectListLook(uint32_t conditions);
    bool SetItemFlag(uint32_t index, bool ItemRecord::*flag, bool value);
    // Sends an item notification for a row's condition change.
    void SendItemConditions(const char16_t* id, const LControl& control, int32_t index,
                            const LConditionsParam& conditions);
};

} // namespace QL
