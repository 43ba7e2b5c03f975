#pragma once
// A menu shown as a vertical list: plain items, separators, items with a
// check mark and items that open a submenu (a child pop-up made from this
// pop-up's own skin). It shows a clone of the menu it is given, asks the
// control that answers for the menu to enable, check or rename items just
// before it shows, fills each item's key column from the key bindings, and
// on activation sends the item's command as a notification to its owner.
//
// A right-click menu closes itself after a choice, on Escape, when it loses
// the focus and on a press outside it, and is removed from its parent then;
// a menu bar's pop-up (automatic closing off) is shown and hidden by its
// title, and hidden by a press outside it and its title.
//
// The rows are the checked list box's rows, made from the skin's
// "templateItem", whose children "checkBox" (the check mark) and
// "hotKeyLabel" (the key text) the menu uses by name.
#include <ql/CheckedListBox.h>
#include <ql/Holder.h>
#include <ql/MenuDescriptor.h>
#include <ql/ReuseAllocator.h>

#include <cstddef>
#include <cstdint>

namespace QL {

// A menu's row: a checked list box row the menu's skin names as its own.
class LMenuListBoxItem : public LCheckedListBoxItem
{
public:
    static constexpr char16_t kClassName[] = u"Framework.MenuItem";

    LMenuListBoxItem(const RCPtr<LControl>& parent, const WString& name) : LCheckedListBoxItem(parent, name) {}

protected:
    ~LMenuListBoxItem() override = default;
};

// The parameter of a command notification: the menu the chosen item belongs
// to and the item's row (-1 when no row was current).
class LMenuActivationParam : public virtual LRefCountedObject
{
public:
    static RCPtr<LMenuActivationParam> Create(const RCPtr<LMenuDescriptor>& menu, int32_t index);

    RCPtr<LMenuDescriptor> mMenu;
    int32_t mIndex = -1;

    // Pooled: one is made for every command.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer) noexcept;
    static ReuseAllocator<LMenuActivationParam, 4>& GetAllocator();

protected:
    LMenuActivationParam(const RCPtr<LMenuDescriptor>& menu, int32_t index) : mMenu(menu), mIndex(index) {}
    ~LMenuActivationParam() override = default;
};

class LPopupMenu : public LCheckedListBox
{
public:
    static constexpr char16_t kClassName[] = u"Framework.PopupMenu";
    // How long the pointer rests on a row before its submenu opens or the
    // open one closes (strictly more than this).
    static constexpr uint32_t kHoverDelayMs = 250;

    LPopupMenu(const RCPtr<LControl>& parent, const WString& name) : LCheckedListBox(parent, name) {}

    // --- Control and list overrides -------------------------------------------
    QLRESULT Initialize() override;
    QLRESULT OnDescriptorApplied() override;
    QLRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    QLRESULT SetFocus(bool first) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    QLRESULT PreProcessKey(const RCPtr<LKeyParam>& key) override;
    void OnIdle() override;
    int32_t GetContentHeight() const override;
    int32_t MeasureItemWidth(uint32_t index) const override { return MeasureMenuItemWidth(index); }
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;
    QLRESULT ReleaseInternalReferences() override;

    // Enabled and not a separator.
    bool IsItemSelectable(uint32_t index) const override;
    // The row's width: padding, label and key text.
    virtual int32_t MeasureMenuItemWidth(uint32_t row) const;

    // --- The menu ---------------------------------------------------------------
    // Shows a clone of the menu; E_INVALIDARG for null.
    QLRESULT SetMenu(const RCPtr<LMenuDescriptor>& menu);
    const RCPtr<LMenuDescriptor>& GetMenu() const noexcept { return mMenu; }
    // Shows the pop-up at the pointer, inside the window (right-click menus).
    QLRESULT Popup();
    // E_INVALIDARG for null, E_FAIL when an owner is set already.
    QLRESULT SetOwner(const RCPtr<LNotificationReceiver>& owner);
    // The owner set, else the nearest ancestor that is not a pop-up menu.
    RCPtr<LNotificationReceiver> GetOwner() const;
    // The updater set, else the owner control's (kept once found).
    RCPtr<LMenuItemUpdater> FindMenuItemUpdater();
    void SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater) { mMenuItemUpdater = updater; }
    void SetAutoClose(bool autoClose) noexcept { mAutoClose = autoClose; }
    bool GetAutoClose() const noexcept { return mAutoClose; }
    bool IsClosing() const noexcept { return mClosing; }
    bool IsHoverPending() const noexcept { return mHoverPending; }
    const RCPtr<LPopupMenu>& GetSubmenu() const noexcept { return mSubmenu; }
    const RCPtr<LMenuItemDescriptor>& GetSubmenuItem() const noexcept { return mSubmenuItem; }
    int32_t GetSeparatorHeight() const noexcept { return mSeparatorHeight; }
    // The menu item a row shows; null out of range or without a menu.
    RCPtr<LMenuItemDescriptor> GetMenuItem(uint32_t row) const;

    // E_INVALIDARG for a row without a submenu.
    QLRESULT OpenSubmenu(uint32_t row);
    QLRESULT CloseSubmenu();
    // Closes the whole chain from its top pop-up; that one is removed from
    // its parent at the next idle.
    QLRESULT CloseMenu();
    QLRESULT ActivateMenuItem(const RCPtr<LMenuItemDescriptor>& item);
    // Asks the updater's control for the state of every plain item.
    QLRESULT UpdateMenuItems();
    // S_FALSE when the state was the item's already, S_OK when the item
    // took it; E_INVALIDARG out of range.
    QLRESULT ApplyItemState(uint32_t row, const LMenuItemState& state);
    QLRESULT ResolveKeyTexts(const RCPtr<LMenuDescriptor>& menu);
    QLRESULT RebuildRows();

protected:
    ~LPopupMenu() override = default;

    void OnSelectionChanged() override;
    void OnItemActivated(uint32_t index) override;
    QLRESULT AddItemControl() override;
    QLRESULT UpdateItemControl(uint32_t index, int32_t& row) override;
    void OnPointerMove(const RCPtr<LPointWithModifiersParam>& param) override;
    void OnLeftButtonUp(const RCPtr<LMouseButtonParam>& param) override;

    int32_t OnRowHoverChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    // A press anywhere in the window (the root window announces each one).
    int32_t OnWindowPress(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LPopupMenu>> mHandler;
    RCPtr<LMenuDescriptor> mMenu;
    RCPtr<LPopupMenu> mSubmenu;
    RCPtr<LMenuItemDescriptor> mSubmenuItem;
    RCPtr<LNotificationReceiver> mOwner;
    RCPtr<LMenuItemUpdater> mMenuItemUpdater;
    bool mHoverPending = false;
    uint32_t mHoverStartTime = 0;
    bool mClosingSubmenu = false;
    bool mAutoClose = true;
    bool mClosing = false;
    int32_t mSeparatorHeight = 0;
    int32_t mSeparatorCount = 0;

private:
    bool IsTopLevelPopup() const;
    RCPtr<LPopupMenu> GetParentPopup() const;
    // The pop-up at the top of this one's chain (itself when it is one).
    RCPtr<LPopupMenu> GetTopLevelPopup();
    // A shown top-level pop-up hears every press in its window, so that a
    // press outside it closes it.
    void WatchWindowPresses(bool watch);
    // Whether a point of the window lies on this menu, one of its submenus
    // or the title it hangs from.
    bool OwnsPoint(const PointL& inWindow) const;
    void ApplySizeDefaults();
    QLRESULT LoadMenuFromStringTable();
    // Shows the menu's items without cloning them (a submenu shows its opener).
    QLRESULT ShowItemsOf(const RCPtr<LMenuDescriptor>& menu);
    // Keys bound since the menu was set (the window's bindings come with
    // its root control) fill the key column when the menu shows.
    void RefreshKeyTexts();
    // An opener row's activation opens its submenu and leaves the menu open;
    // true when the row opens a submenu.
    bool ActivateOpener(uint32_t index);
    void StartHoverDelay();
    void DropPendingHover();
    // The parent makes the row that opened this submenu current again.
    void SyncOpenerRow(const LPopupMenu& submenu);
    // Makes the first selectable row current.
    void SelectFirstSelectableRow();
    // Whether the pointer lies in the row (own coordinates, half-open).
    bool PointerInRow(uint32_t row) const;
    // Whether `other` is this pop-up, one of its open submenus or one of
    // its parents.
    bool InSameChain(const LPopupMenu* other) const;
};

} // namespace QL
