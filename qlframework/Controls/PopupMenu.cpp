// The pop-up menu's set-up, its menu and owner, submenus, keys, activation
// and closing.
#include <ql/ApplicationServices.h>
#include <ql/ComboMenu.h>
#include <ql/ControlFactory.h>
#include <ql/DistributingReceiver.h>
#include <ql/DropDownControl.h>
#include <ql/InputParams.h>
#include <ql/MainMenu.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>
#include <ql/PopupMenu.h>
#include <ql/RootWindow.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

// PreProcessKey compares these with the whole key code, so a code with further bits set does not
// match.
constexpr uint32_t kKeyLeft = 0x20250000u, kKeyRight = 0x20270000u, kKeyEscape = 0x201B0000u,
                   kKeyReturn = 0x200D0000u;

uint32_t Now()
{
    return GetApplicationServices().GetTimeMilliseconds();
}

int32_t Trunc(double v)
{
    // Limited before the cast, because converting a double outside the range of int32_t is
    // undefined. The fraction is cut towards zero: -3.7 becomes -3.
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

} // namespace

// --- Activation parameter ----------------------------------------------------------

void* LMenuActivationParam::operator new(std::size_t size)
{
    // The memory comes from the pool that operator delete gives it back to. The two must stay a
    // pair.
    return GetAllocator().Allocate(size);
}

void LMenuActivationParam::operator delete(void* pointer) noexcept
{
    GetAllocator().Free(pointer);
}

ReuseAllocator<LMenuActivationParam, 4>& LMenuActivationParam::GetAllocator()
{
    // Lives as long as the process: a parameter released during exit still
    // finds its pool.
    static auto* allocator = new ReuseAllocator<LMenuActivationParam, 4>(true);
    return *allocator;
}

RCPtr<LMenuActivationParam> LMenuActivationParam::Create(const RCPtr<LMenuDescriptor>& menu, int32_t index)
{
    return RCPtr<LMenuActivationParam>(new LMenuActivationParam(menu, index));
}

// --- Set-up --------------------------------------------------------------------------

QLRESULT LPopupMenu::Initialize()
{
    // Made first: the rows the list makes while it sets itself up register
    // their hover with this table.
    if (!mHandler)
        mHandler = LNotificationHandler<LPopupMenu>::Create(this);
    if (Failed(LCheckedListBox::Initialize()))
        return E_FAIL;
    ApplySizeDefaults();
    // A menu takes the focus although the menu bar it hangs from does not.
    SetFocusBoundary(true);
    SetDropDownMode(true);
    SetIconMode(true);
    // Without a string table this returns S_FALSE, and the menu stays empty until SetMenu is
    // called.
    return LoadMenuFromStringTable();
}

QLRESULT LPopupMenu::LoadMenuFromStringTable()
{
    const ConstRCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return S_FALSE;
    LMenuDescriptor::Entries entries(table->GetEntries().begin(), table->GetEntries().end());
    return SetMenu(LMenuDescriptor::BuildFromEntries(entries));
}

QLRESULT LPopupMenu::OnDescriptorApplied()
{
    const QLRESULT result = LCheckedListBox::OnDescriptorApplied();
    // These override what the descriptor asked for, so they come after the base call. A submenu is
    // a child that lies beside its parent pop-up, and clipping would cut it off. The menu starts
    // hidden until Popup, OpenSubmenu or its user shows it.
    SetClipToParent(false);
    SetVisible(false);
    ApplySizeDefaults();
    return result;
}

void LPopupMenu::ApplySizeDefaults()
{
    for (int32_t axis = 0; axis < 2; ++axis) {
        const RCPtr<LLayoutDescriptor>& layout = GetLayout();
        LSizeLimit minimum = axis == 0 ? layout->XMinSize : layout->YMinSize;
        const LSizeLimit maximum = axis == 0 ? layout->XMaxSize : layout->YMaxSize;
        // An axis with both limits given is left as it is.
        if (minimum.Abs != 0 && maximum.Abs != 0)
            continue;
        if (minimum.Abs == 0) {
            if (axis == 0) {
                // Before its first layout the skin's own width stands for it.
                const bool sized = GetRect().width > 0;
                // A missing minimum width becomes the current width, cut to whole pixels: 180.6
                // gives 180. Before the first layout the absolute width counts only if the size
                // refers to the control itself, otherwise the minimum is 0.
                minimum.Abs = sized ? Trunc(GetRect().width)
                                    : layout->XSize.SizeToControl == RefSelf ? Trunc(layout->XSize.SizeAbs) : 0;
            } else {
                // The menu never gets lower than one row.
                minimum.Abs = mItemHeight;
                minimum.Rel = 0;
            }
        }
        SetAxisSizeLimits(axis, minimum, maximum);
    }
    // Measured again on the next rebuild.
    mItemPadding = -1;
}

QLRESULT LPopupMenu::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    const QLRESULT result = LCheckedListBox::ApplyDescriptor(descriptor);
    // A new descriptor can bring another skin, so the padding is measured and the rows are made
    // again. Without a menu there is nothing to rebuild.
    if (Succeeded(result) && mMenu && IsSkinned()) {
        mItemPadding = -1;
        RebuildRows();
    }
    return result;
}

QLRESULT LPopupMenu::ReleaseInternalReferences()
{
    // These are counted references. An owner that also holds this menu would otherwise keep both
    // alive.
    mSubmenu = nullptr;
    mSubmenuItem = nullptr;
    mOwner = nullptr;
    mMenuItemUpdater = nullptr;
    mMenu = nullptr;
    return LCheckedListBox::ReleaseInternalReferences();
}

void LPopupMenu::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    if (!OfferToOwnHandler(mHandler, *this, sender, notification))
        LCheckedListBox::Receive(sender, notification);
}

QLRESULT LPopupMenu::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                               const char16_t* idText)
{
    ForgetOwnHandler(mHandler, distributor, idText);
    return LCheckedListBox::UnregisterForNotification(distributor, idText);
}

// --- Menu and owner ---------------------------------------------------------------------

QLRESULT LPopupMenu::SetMenu(const RCPtr<LMenuDescriptor>& menu)
{
    if (!menu)
        return E_INVALIDARG;
    // The open submenu and its opener belong to the old menu, so they go before it is replaced.
    CloseSubmenu();
    // The menu works on its own copy, because ApplyItemState writes states and labels into the
    // items and the caller's descriptor must not change with them.
    mMenu = menu->Clone();
    ResolveKeyTexts(mMenu);
    return RebuildRows();
}

QLRESULT LPopupMenu::ShowItemsOf(const RCPtr<LMenuDescriptor>& menu)
{
    CloseSubmenu();
    // Shared rather than copied, unlike in SetMenu: a submenu shows the opener's own items, so
    // check marks and labels set while it is open are still there after it closes and opens again.
    mMenu = menu;
    ResolveKeyTexts(mMenu);
    return RebuildRows();
}

QLRESULT LPopupMenu::SetOwner(const RCPtr<LNotificationReceiver>& owner)
{
    if (!owner)
        return E_INVALIDARG;
    // The owner can be set only once. A second call fails and keeps the first.
    if (mOwner)
        return E_FAIL;
    mOwner = owner;
    if (mMenu) {
        // The key texts depend on the owner, so a menu set earlier needs them looked up again.
        ResolveKeyTexts(mMenu);
        RebuildRows();
    }
    return S_OK;
}

RCPtr<LNotificationReceiver> LPopupMenu::GetOwner() const
{
    if (mOwner)
        return mOwner;
    // Without an explicit owner the nearest ancestor that is not a pop-up menu serves. All
    // submenus of a chain therefore find the same owner as its first pop-up.
    for (RCPtr<LControl> c = GetParent(); c; c = c->GetParent()) {
        if (!dynamic_cast<LPopupMenu*>(c.Get()))
            return RCPtr<LNotificationReceiver>(c);
    }
    return nullptr;
}

RCPtr<LMenuItemUpdater> LPopupMenu::FindMenuItemUpdater()
{
    // Only a found updater is kept. As long as there is none, the next call looks again.
    if (!mMenuItemUpdater) {
        const RCPtr<LNotificationReceiver> owner = GetOwner();
        if (auto* control = dynamic_cast<LControl*>(owner.Get()))
            mMenuItemUpdater = control->GetMenuItemUpdater();
    }
    return mMenuItemUpdater;
}

QLRESULT LPopupMenu::ResolveKeyTexts(const RCPtr<LMenuDescriptor>& menu)
{
    const RCPtr<LNotificationReceiver> owner = GetOwner();
    const RCPtr<LRootWindow> root = GetRootWindow();
    // An explicit owner has to be compared with the window below, so the window must exist in that
    // case. An owner found through the parents does without it.
    if (!menu || !owner || (mOwner && !root))
        return E_FAIL;
    std::vector<const LKeyBindingMap*> maps;
    const auto* toWindow = dynamic_cast<const LDistributingReceiver*>(mOwner.Get());
    if (!mOwner) {
        // The owner control's own keys first, then its window's.
        const auto* control = dynamic_cast<const LControl*>(owner.Get());
        if (control) {
            maps.push_back(&control->GetLocalHotKeys());
            if (const RCPtr<LRootWindow> window = control->GetRootWindow())
                maps.push_back(&window->GetKeyBindings());
        }
    } else if (toWindow && toWindow->GetTarget().Get() == static_cast<const LNotificationDistributor*>(root.Get())) {
        maps.push_back(&root->GetKeyBindings());
    }
    maps.push_back(GetApplicationServices().GetGlobalKeyBindings());
    menu->ResolveKeyTexts(maps);
    return S_OK;
}

void LPopupMenu::RefreshKeyTexts()
{
    if (!mMenu)
        return;
    // Counts the items that show a key text. The rows are made again only if that number changes,
    // for example from 0 to 3 once the window's keys can be found.
    const auto shownKeys = [this] {
        uint32_t n = 0;
        for (uint32_t i = 0; i < mMenu->GetItemCount(); ++i)
            n += mMenu->GetItem(i)->mKeyText.IsEmpty() ? 0 : 1;
        return n;
    };
    const uint32_t before = shownKeys();
    ResolveKeyTexts(mMenu);
    if (shownKeys() != before)
        RebuildRows();
}

RCPtr<LMenuItemDescriptor> LPopupMenu::GetMenuItem(uint32_t row) const
{
    // Rows and items share their index, and a row past the end gives null.
    if (!mMenu || row >= mMenu->GetItemCount())
        return nullptr;
    return mMenu->GetItem(row);
}

RCPtr<LPopupMenu> LPopupMenu::GetParentPopup() const
{
    return RCPtr<LPopupMenu>(dynamic_cast<LPopupMenu*>(GetParent().Get()));
}

bool LPopupMenu::IsTopLevelPopup() const
{
    return !GetParentPopup();
}

RCPtr<LPopupMenu> LPopupMenu::GetTopLevelPopup()
{
    RCPtr<LPopupMenu> top(this);
    while (const RCPtr<LPopupMenu> parent = top->GetParentPopup())
        top = parent;
    return top;
}

// --- Item states ------------------------------------------------------------------------

QLRESULT LPopupMenu::UpdateMenuItems()
{
    const RCPtr<LMenuItemUpdater> updater = FindMenuItemUpdater();
    if (!updater || !mMenu)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    // Held: an answering control may change what this pop-up shows.
    const RCPtr<LMenuDescriptor> menu = mMenu;
    // The answering control may shorten this menu, so the index is tested again on each round. If
    // five items become two after row 4 was asked, rows 3 and 2 are skipped and rows 1 and 0 still
    // get their turn.
    for (uint32_t i = menu->GetItemCount(); i-- > 0;) {
        if (i >= menu->GetItemCount())
            continue;
        const RCPtr<LMenuItemDescriptor> item = menu->GetItem(i);
        if (!item || item->HasSubmenu() || item->mIsSeparator)
            continue;
        // Asked for again on every round, since an earlier answer may have made the control go
        // away.
        const RCPtr<LControl> control = updater->GetControl();
        if (!control)
            return E_FAIL;
        const ConstRCPtr<LHolder<LMenuItemState>> state = LHolder<LMenuItemState>::Create();
        // The state starts out as the item's present one, so a control that leaves it alone causes
        // no change: ApplyItemState then finds everything equal.
        menu->GetItemInfo(i, state->GetValue());
        control->UpdateMenuItem(RCPtr<LRefCountedObject>(menu), static_cast<int32_t>(i), item->mCommand.c_str(),
                                RCPtr<LRefCountedObject>(const_cast<LHolder<LMenuItemState>*>(state.Get())));
        // Once another menu is shown, the row index no longer belongs to this one.
        if (mMenu.Get() != menu.Get())
            break;
        ApplyItemState(i, state->GetValue());
    }
    return S_OK;
}

QLRESULT LPopupMenu::ApplyItemState(uint32_t row, const LMenuItemState& state)
{
    const RCPtr<LMenuItemDescriptor> item = GetMenuItem(row);
    // The item must exist both in the menu and as a row of the list, as the two can differ while
    // the rows are being made.
    if (!item || row >= GetItemCount())
        return E_INVALIDARG;
    // Nothing is redrawn for an unchanged state, which is the usual answer each time the menu is
    // shown.
    if (state.enabled == item->mEnabled && state.checked == item->mChecked && state.label == item->mLabel)
        return S_FALSE;
    if (!item->mIsSeparator) {
        item->mEnabled = state.enabled;
        // Only plain items carry a check mark.
        if (!item->HasSubmenu()) {
            item->mChecked = state.checked;
            SetItemChecked(row, state.checked);
        }
    }
    if (state.label != item->mLabel) {
        // The label is stored before the rebuild, because the rows are made from the items.
        item->mLabel = state.label;
        RebuildRows();
    }
    int32_t shown;
    UpdateItemControl(row, shown);
    return S_OK;
}

// --- Hover and submenus -------------------------------------------------------------------

void LPopupMenu::StartHoverDelay()
{
    // Each call starts the delay afresh, but the idle notifications are started only once, so that
    // the single stop in DropPendingHover matches.
    mHoverStartTime = Now();
    if (!mHoverPending) {
        mHoverPending = true;
        StartIdleNotifications();
    }
}

void LPopupMenu::DropPendingHover()
{
    if (!mHoverPending)
        return;
    mHoverPending = false;
    StopIdleNotifications();
}

bool LPopupMenu::PointerInRow(uint32_t row) const
{
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!root)
        return false;
    // The cursor position is relative to the window and is turned into this menu's own coordinates
    // for the hit test.
    const PointL local = ConvertPointFromControl(nullptr, root->GetCursorPosition());
    return HitTestItem(local) == static_cast<int32_t>(row);
}

void LPopupMenu::SyncOpenerRow(const LPopupMenu& submenu)
{
    // Only the submenu that is open now may move the selection. One that CloseSubmenu has already
    // let go of is ignored.
    if (mSubmenu.Get() != &submenu || !mMenu || !mSubmenuItem)
        return;
    for (uint32_t i = 0; i < mMenu->GetItemCount(); ++i) {
        if (mMenu->GetItem(i).Get() == mSubmenuItem.Get()) {
            // On its way into the submenu the pointer may cross other rows of this menu and select
            // them. The opener's row is selected again, and the delay that would have closed the
            // submenu is dropped.
            if (GetCaretIndex() != static_cast<int32_t>(i))
                SelectItems(i, -1, true);
            break;
        }
    }
    DropPendingHover();
}

void LPopupMenu::OnSelectionChanged()
{
    LCheckedListBox::OnSelectionChanged();
    const RCPtr<LControl> self(this);
    // A selection in a submenu keeps the openers above it selected. The parent's own selection
    // change passes this on, level by level.
    if (const RCPtr<LPopupMenu> parent = GetParentPopup())
        parent->SyncOpenerRow(*this);
    const int32_t current = GetCaretIndex();
    const RCPtr<LMenuItemDescriptor> item = current >= 0 ? GetMenuItem(static_cast<uint32_t>(current)) : nullptr;
    if (!item)
        return;
    // There are three cases. An opener other than the open one starts the delay, but only under
    // the pointer. The row whose submenu is open cancels a running delay. A plain row starts the
    // delay only while a submenu is open, so that OnIdle closes it.
    if (item->HasSubmenu() && item.Get() != mSubmenuItem.Get()) {
        // Only the pointer resting on the row opens it: rows reached with
        // the keys never open a submenu by themselves.
        if (PointerInRow(static_cast<uint32_t>(current)))
            StartHoverDelay();
    } else if (item.Get() == mSubmenuItem.Get()) {
        DropPendingHover();
    } else if (mSubmenu) {
        StartHoverDelay();
    }
}

void LPopupMenu::OnIdle()
{
    LCheckedListBox::OnIdle();
    if (!mHoverPending || Now() - mHoverStartTime <= kHoverDelayMs)
        return;
    const RCPtr<LControl> self(this);
    // This also ends the pending hover, so the delay runs out only once. What opens next is
    // decided by the row selected now, not by the one that started the delay.
    CloseSubmenu();
    const int32_t current = GetCaretIndex();
    const RCPtr<LMenuItemDescriptor> item = current >= 0 ? GetMenuItem(static_cast<uint32_t>(current)) : nullptr;
    if (item && item->HasSubmenu())
        OpenSubmenu(static_cast<uint32_t>(current));
}

QLRESULT LPopupMenu::OpenSubmenu(uint32_t row)
{
    const RCPtr<LMenuItemDescriptor> item = GetMenuItem(row);
    if (!item || !item->HasSubmenu())
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    // Only one submenu is open at a time.
    CloseSubmenu();
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    const ConstRCPtr<LControlDescriptor>& own = GetDescriptor();
    if (!factory || !own || !own->Layout)
        return E_FAIL;
    // The submenu is made from this menu's own descriptor and so looks the same. The layout is a
    // separate copy, because the submenu is given a position of its own further down.
    const RCPtr<LControlDescriptor> descriptor =
        factory->CloneControlDescriptor(own, own->Layout->Clone(), WString(u"submenu"));
    const RCPtr<LControl> made =
        descriptor ? factory->CreateControlFromDescriptor(descriptor, ConstRCPtr<LControl>(this)) : RCPtr<LControl>();
    const RCPtr<LPopupMenu> submenu(dynamic_cast<LPopupMenu*>(made.Get()));
    if (!submenu) {
        // The new control is already a child of this menu, so one of the wrong type has to be
        // taken out again.
        if (made)
            made->Detach();
        return E_FAIL;
    }
    mSubmenu = submenu;
    mSubmenuItem = item;
    // Copied directly, because SetOwner refuses null and null is normal here: the submenu then
    // finds its owner through its parents. This has to come before ShowItemsOf, which looks up the
    // key texts with it.
    submenu->mOwner = mOwner;
    submenu->mAutoClose = mAutoClose;
    submenu->mMenuItemUpdater = mMenuItemUpdater;
    // An item with a submenu is itself a menu descriptor, so the opener serves as the menu to
    // show.
    submenu->ShowItemsOf(RCPtr<LMenuDescriptor>(item));

    // Beside the row, inside the window: to the left when it would leave the
    // window on the right (unless that crosses the left edge), moved up when
    // it would leave it at the bottom.
    const RCPtr<LRootWindow> root = GetRootWindow();
    const PointL rootSize = root ? root->GetClientSize() : PointL{};
    const PointD here = GetPositionInRootWindow();
    const int32_t hereX = Trunc(here.x), hereY = Trunc(here.y);
    const RectD rowRect = GetItemRect(row);
    const RectD client = GetClientSize();
    const PointD& offset = GetScrollOffset();
    // A row never reaches past the pop-up's own right edge.
    const int32_t rowRight =
        std::min(Trunc(rowRect.x + rowRect.width + client.x - offset.x), Trunc(GetRect().width));
    const int32_t rowTop = Trunc(rowRect.y + client.y - offset.y);
    const int32_t width = Trunc(submenu->GetRect().width), height = Trunc(submenu->GetRect().height);
    // In a window 800 wide, with this menu at 600, the row ending at 150 and a submenu 120 wide,
    // 600 + 150 + 120 is 870. So x becomes -120 and the submenu covers 480 to 600. The sums use 64
    // bits so that they cannot overflow.
    int32_t x = rowRight;
    if (int64_t{hereX} + x + width > rootSize.x)
        x = -width;
    if (int64_t{hereX} + x < 0)
        x = rowRight;
    int32_t y = rowTop;
    // In a window 600 high, with this menu at 400, the row at 100 and a submenu 200 high, 700 is
    // too far down and y becomes 600 - 400 - 200 = 0. If that would cross the window's top, the
    // submenu starts level with this menu instead.
    if (int64_t{hereY} + y + height > rootSize.y)
        y = rootSize.y - hereY - height;
    if (int64_t{hereY} + y < 0)
        y = 0;
    for (int32_t axis = 0; axis < 2; ++axis) {
        LPositionRules position;
        LSizeRules size;
        submenu->GetLayout()->GetAxisPlacement(axis, position, size);
        // Both x and y are measured from this menu, which is the submenu's parent. The size rules
        // go back as they were read.
        position.PositionToControl = RefParent;
        position.PositionRel = 0;
        position.PlacementAnchor = 0;
        position.PositionAbs = axis == 0 ? x : y;
        submenu->SetAxisPlacement(axis, position, size);
    }
    // Shown only once it is in place. Becoming visible makes the submenu refresh its key texts and
    // item states.
    submenu->SetVisible(true);
    return S_OK;
}

QLRESULT LPopupMenu::CloseSubmenu()
{
    DropPendingHover();
    if (const RCPtr<LPopupMenu> submenu = mSubmenu) {
        mClosingSubmenu = true;
        // Cleared before the submenu is hidden, so that calls coming back from it in the meantime
        // no longer find it as the open one.
        mSubmenu = nullptr;
        submenu->CloseSubmenu();
        submenu->SetVisible(false);
        // The removal is queued because the submenu may itself be further up the call stack: its
        // Left key calls this method of its parent.
        QueueChildRemoval(RCPtr<LControl>(submenu));
    }
    mSubmenuItem = nullptr;
    return S_OK;
}

QLRESULT LPopupMenu::CloseMenu()
{
    const RCPtr<LControl> self(this);
    // Set on every pop-up from this one up to the first, which does the actual closing. It keeps
    // the loss of focus that follows from closing the menu a second time.
    mClosing = true;
    if (const RCPtr<LPopupMenu> parent = GetParentPopup())
        return parent->CloseMenu();
    DropPendingHover();
    CloseSubmenu();
    const RCPtr<LControl> parent = GetParent();
    return parent ? parent->QueueChildRemoval(self) : S_FALSE;
}

QLRESULT LPopupMenu::SetFocus(bool first)
{
    // A press on a row hands the focus to the menu again: that must not
    // close it before the release chooses the row.
    mClosingSubmenu = false;
    return LCheckedListBox::SetFocus(first);
}

void LPopupMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LCheckedListBox::OnConditionsChanged(param);
    if (!param)
        return;
    const RCPtr<LControl> self(this);
    const uint32_t now = param->CurrentConditions;
    // The bits that differ between the two states are those that changed.
    const uint32_t changed = param->PreviousConditions ^ now;
    const uint32_t focus = kCondHasFocus | kCondContainsFocus;
    // The menu closes when the focus leaves it altogether. A focus in a submenu still counts as
    // contained, since submenus are children, so moving into one keeps the chain open.
    if ((changed & focus) != 0 && IsTopLevelPopup() && (now & focus) == 0 && IsVisible(false) &&
        GetRect().width > 0 && GetRect().height > 0 && mAutoClose && !mClosing)
        CloseMenu();
    if ((changed & kCondVisible) != 0) {
        if ((now & kCondVisible) != 0) {
            // Keys and item states may have changed while the menu was hidden, so both are brought
            // up to date on each showing.
            RefreshKeyTexts();
            UpdateMenuItems();
        }
        else if (IsTopLevelPopup())
            CloseSubmenu();
        // Only the first pop-up of a chain listens for presses in the window. OwnsPoint covers its
        // submenus as well.
        WatchWindowPresses((now & kCondVisible) != 0 && IsTopLevelPopup());
    }
}

void LPopupMenu::WatchWindowPresses(bool watch)
{
    const RCPtr<LNotificationDistributor> root(GetRootWindow());
    if (!root || !mHandler)
        return;
    if (watch)
        mHandler->AddHandler(&LPopupMenu::OnWindowPress, root, NID_MOUSE_DOWN);
    else if (mHandler->IsRegistered(root, NID_MOUSE_DOWN))
        UnregisterForNotification(root, NID_MOUSE_DOWN);
}

int32_t LPopupMenu::OnWindowPress(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    const RCPtr<LRootWindow> root = GetRootWindow();
    const auto* press = notification ? dynamic_cast<const LMouseButtonParam*>(notification->GetData().Get()) : nullptr;
    if (!root || !press || !IsVisible(true) || mClosing)
        return 0;
    const RCPtr<LControl> self(this);
    // Any press elsewhere closes the menu, also one on a spot that leaves
    // the focus with the menu.
    if (!OwnsPoint(PointL{press->X, press->Y})) {
        // A menu that does not close by itself is only hidden and can be shown again, while
        // CloseMenu has it removed from its parent.
        if (mAutoClose)
            CloseMenu();
        else
            SetVisible(false);
    }
    // Others hear the press too.
    return 0;
}

bool LPopupMenu::OwnsPoint(const PointL& inWindow) const
{
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!root)
        return false;
    // The menu, its submenus (its children) and the title it hangs from,
    // which opens and closes it itself.
    const RCPtr<LControl> parent = GetParent();
    const LControl* own = dynamic_cast<LDropDownControl*>(parent.Get()) ? parent.Get() : this;
    PointL local;
    // Climbing from the control under the point finds a press on a submenu too. A point that hits
    // no control belongs to nobody and gives false.
    for (RCPtr<LControl> c = root->HitTest(inWindow, local, false); c; c = c->GetParent())
        if (c.Get() == own)
            return true;
    return false;
}

void LPopupMenu::SelectFirstSelectableRow()
{
    for (uint32_t i = 0; i < GetItemCount(); ++i) {
        if (IsItemSelectable(i)) {
            SelectItems(i, -1, true);
            return;
        }
    }
}

bool LPopupMenu::ActivateOpener(uint32_t index)
{
    const RCPtr<LMenuItemDescriptor> item = GetMenuItem(index);
    if (!item || !item->HasSubmenu())
        return false;
    // The selection and the focus move only into a submenu opened just now. The result is true for
    // every opener, even if its submenu is already open or could not be made, so that callers do
    // not treat the row as a command.
    if (item.Get() != mSubmenuItem.Get() && Succeeded(OpenSubmenu(index)) && mSubmenu) {
        const RCPtr<LPopupMenu> submenu = mSubmenu;
        submenu->SelectFirstSelectableRow();
        submenu->SetFocus(true);
    }
    return true;
}

// --- Keys and the pointer ---------------------------------------------------------------

QLRESULT LPopupMenu::PreProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const int32_t current = GetCaretIndex();
    switch (key->Code) {
    case kKeyLeft:
        // Left closes one level only. In the first pop-up there is nothing to close, but the key
        // is used up all the same.
        if (const RCPtr<LPopupMenu> parent = GetParentPopup())
            parent->CloseSubmenu();
        return S_OK;
    case kKeyRight:
        if (current >= 0)
            ActivateOpener(static_cast<uint32_t>(current));
        return S_OK;
    case kKeyEscape:
        if (mAutoClose && !mClosing)
            CloseMenu();
        return S_OK;
    case kKeyReturn:
        // Return on an opener opens its submenu and the menu stays open.
        if (current >= 0 && ActivateOpener(static_cast<uint32_t>(current)))
            return S_OK;
        break;
    default:
        break;
    }
    return LCheckedListBox::PreProcessKey(key);
}

void LPopupMenu::OnLeftButtonUp(const RCPtr<LMouseButtonParam>& param)
{
    if (param && IsDropDownMode()) {
        const int32_t index = HitTestItem(PointL{param->X, param->Y});
        // A release on an opener opens its submenu instead of hiding the menu.
        if (index >= 0 && ActivateOpener(static_cast<uint32_t>(index)))
            return;
        // A press on a title dragged through a submenu and released off the
        // whole menu closes it, as a release off its first pop-up does.
        const RCPtr<LPopupMenu> first = GetTopLevelPopup();
        if (index < 0 && first.Get() != this && first->GetHideOnReleaseOutsideParent()) {
            const RCPtr<LControl> self(this);
            // Taken before the base class handles the release, which may hide or move this menu.
            // The release at (10, 5) in a menu at (200, 100) is tested as (210, 105) in the
            // window.
            const PointD origin = GetPositionInRootWindow();
            LCheckedListBox::OnLeftButtonUp(param);
            if (!first->OwnsPoint(PointL{param->X + Geometry::DoubleToInt(origin.x),
                                         param->Y + Geometry::DoubleToInt(origin.y)}))
                first->SetVisible(false);
            return;
        }
    }
    LCheckedListBox::OnLeftButtonUp(param);
}

void LPopupMenu::OnItemActivated(uint32_t index)
{
    if (ActivateOpener(index))
        return;
    if (const RCPtr<LMenuItemDescriptor> item = GetMenuItem(index))
        ActivateMenuItem(item);
}

bool LPopupMenu::InSameChain(const LPopupMenu* other) const
{
    // Looks down through the open submenus, starting with this menu itself, and then up through
    // the parents.
    for (const LPopupMenu* p = this; p != nullptr; p = p->mSubmenu.Get())
        if (p == other)
            return true;
    for (RCPtr<LPopupMenu> p = GetParentPopup(); p; p = p->GetParentPopup())
        if (p.Get() == other)
            return true;
    return false;
}

void LPopupMenu::OnPointerMove(const RCPtr<LPointWithModifiersParam>& param)
{
    LCheckedListBox::OnPointerMove(param);
    // Only a drag with the left button that this menu has captured can be handed on.
    if (!param || !HasCapture() || !m_leftDrag)
        return;
    // Inside its own rectangle the menu keeps the press.
    if (param->X >= 0 && param->Y >= 0 && param->X < GetRect().width && param->Y < GetRect().height)
        return;
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!root)
        return;
    PointL local;
    const RCPtr<LControl> under = root->HitTest(root->GetCursorPosition(), local, false);
    if (!under)
        return;
    const RCPtr<LControl> self(this);
    UITarget* target = nullptr;
    if (auto* title = dynamic_cast<LComboMenu*>(under.Get())) {
        target = title;
    } else {
        // The nearest pop-up around the control under the pointer is taken, provided it belongs to
        // this chain. Menus of other chains are passed over.
        for (RCPtr<LControl> c = under; c && !target; c = c->GetParent()) {
            auto* popup = dynamic_cast<LPopupMenu*>(c.Get());
            if (popup && popup != this && InSameChain(popup))
                target = popup;
        }
    }
    // The press goes on in the other menu: a press on a title, a drag across
    // the bar and the submenus and a release on an item choose that item.
    if (target)
        target->BeginCapture(1, 0, 0);
}

// --- Activation -----------------------------------------------------------------------------

QLRESULT LPopupMenu::ActivateMenuItem(const RCPtr<LMenuItemDescriptor>& item)
{
    // A handler of the command may free the menu, its window or the whole tree.
    const RCPtr<LControl> self(this);
    // Held for the parameter further down: listeners called before that may give this pop-up
    // another menu.
    const RCPtr<LMenuDescriptor> menu = mMenu;
    for (RCPtr<LControl> c = GetParent(); c; c = c->GetParent()) {
        if (auto* mainMenu = dynamic_cast<LMainMenu*>(c.Get())) {
            // The focus returns to the control that had it before the menu bar, so that the
            // command already finds it there. A control no longer in a window is left alone.
            const RCPtr<LControl> saved = mainMenu->GetSavedFocus();
            if (saved && saved->GetRootWindow())
                saved->SetFocus(true);
            break;
        }
    }
    // The menu disappears before the command runs, and its removal follows afterwards. If giving
    // back the focus has already closed it, mClosing is set and both steps are skipped.
    if (mAutoClose && !mClosing)
        SetVisible(false);
    const RCPtr<LNotificationReceiver> owner = GetOwner();
    if (owner && item) {
        const int32_t current = GetCaretIndex();
        // A selection outside the rows is reported as -1.
        const int32_t index = current >= 0 && static_cast<uint32_t>(current) < GetItemCount() ? current : -1;
        SendNotification(NID_ITEM_ACTIVATED);
        // Whoever shows the menu (a menu bar's title) listens to the top of
        // the chain only: a choice in a submenu is announced from there too.
        if (const RCPtr<LPopupMenu> first = GetTopLevelPopup(); first.Get() != this)
            first->SendNotification(NID_ITEM_ACTIVATED);
        // Openers and separators carry no command: nothing to send.
        if (!item->mCommand.IsEmpty()) {
            // The item's command text is itself the notification's id. The parameter tells the
            // receiver which menu and row it came from.
            const RCPtr<LNotification> command = LNotification::Create(
                item->mCommand.c_str(), RCPtr<LRefCountedObject>(LMenuActivationParam::Create(menu, index)));
            if (command)
                owner->Receive(nullptr, command);
        }
    }
    if (mAutoClose && !mClosing)
        CloseMenu();
    return S_OK;
}

QLRESULT LPopupMenu::Popup()
{
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!root)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    const PointL mouse = root->GetCursorPosition();
    const PointL rootSize = root->GetClientSize();
    for (int32_t axis = 0; axis < 2; ++axis) {
        const double extent = axis == 0 ? GetRect().width : GetRect().height;
        double wanted = axis == 0 ? mouse.x : mouse.y;
        const double limit = axis == 0 ? rootSize.x : rootSize.y;
        // With the pointer at 700, a menu 200 wide and a window of 800, 900 is too far and the
        // menu starts at 600. One larger than the window would get a negative start and is put at
        // 0, so its beginning stays visible.
        if (wanted + extent > limit)
            wanted = limit - extent;
        if (wanted < 0)
            wanted = 0;
        LPositionRules position;
        LSizeRules size;
        GetLayout()->GetAxisPlacement(axis, position, size);
        position.PositionRel = 0;
        position.IsDocked = true;
        // The rules are applied once just to see where the menu lands, then again with the
        // difference added: if it lands at 40 and 100 is wanted, 60 is added.
        SetAxisPlacement(axis, position, size);
        // The rule's frame is the parent's: move by what is still missing.
        const double now = axis == 0 ? GetRootOrigin().x : GetRootOrigin().y;
        position.PositionAbs += std::round(wanted - now);
        SetAxisPlacement(axis, position, size);
    }
    // Shown before it takes the focus, with its final position already set.
    SetVisible(true);
    if (!HasFocus())
        SetFocus(true);
    return S_OK;
}

} // namespace QL
