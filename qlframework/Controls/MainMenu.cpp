/*
 * Runs a menu bar whose titles are combo-menu children, numbered by their order among the
 * children. The titles already there at Initialize come first and are counted in mFixedMenuCount;
 * titles added later stand after them, and the public positions count from the first added one.
 * AddMenu makes a title by cloning the template descriptor, so a template must have been found in
 * AddChild or Initialize before a menu can be added. Inserting in the middle appends a title and
 * then moves names, labels and menus along the row. The bar also remembers the control that had
 * the focus before it and forwards item-state queries to an outside updater.
 */
#include <ql/ApplicationServices.h>
#include <ql/ControlFactory.h>
#include <ql/DistributingReceiver.h>
#include <ql/MainMenu.h>
#include <ql/RootWindow.h>

namespace QL {

namespace {

constexpr char16_t kTemplateName[] = u"templateMenu";
constexpr char16_t kLabelPrefix[] = u"MENU_LABEL.";

// Walks up the parent chain. A control counts as within itself, and a null control is within
// nothing.
bool IsWithin(const LControl* control, const LControl* ancestor)
{
    for (const LControl* c = control; c != nullptr; c = c->GetParent().Get())
        if (c == ancestor)
            return true;
    return false;
}

// Forwarding through updaters that lead back here would never end.
class ForwardGuard
{
public:
    // m_entered takes the opposite of the flag before the flag is set. A nested guard finds the
    // flag already true, so it reports not entered and its destructor leaves the flag alone; the
    // outermost guard alone clears it.
    explicit ForwardGuard(bool& busy) : m_busy(busy), m_entered(!busy) { m_busy = true; }
    ~ForwardGuard()
    {
        if (m_entered)
            m_busy = false;
    }
    ForwardGuard(const ForwardGuard&) = delete;
    ForwardGuard& operator=(const ForwardGuard&) = delete;
    bool Entered() const noexcept { return m_entered; }

private:
    bool& m_busy;
    bool m_entered;
};

} // namespace

// --- Titles --------------------------------------------------------------------------

std::vector<uint32_t> LMainMenu::TitleIndexes() const
{
    // The list is rebuilt on each call, so title numbers stay right after children come and go.
    // Children of other types are skipped: if children 0 and 2 are titles, title 1 is child 2.
    std::vector<uint32_t> titles;
    for (uint32_t i = 0; i < GetChildren().GetCount(); ++i)
        if (dynamic_cast<const LComboMenu*>(GetChildren().GetAt(i, 0).Get()))
            titles.push_back(i);
    return titles;
}

int32_t LMainMenu::GetMenuCount() const
{
    return static_cast<int32_t>(TitleIndexes().size());
}

RCPtr<LComboMenu> LMainMenu::GetMenuAt(int32_t n) const
{
    const std::vector<uint32_t> titles = TitleIndexes();
    // Takes a number that counts the fixed titles too; outside the range the result is null.
    if (n < 0 || static_cast<size_t>(n) >= titles.size())
        return nullptr;
    return RCPtr<LComboMenu>(dynamic_cast<LComboMenu*>(GetChildren().GetAt(titles[static_cast<size_t>(n)], 0).Get()));
}

WString LMainMenu::GetMenuName(int32_t position) const
{
    // The negative check has to come before the shift: with two fixed titles, position -1 would
    // otherwise become 1 and name a fixed title.
    const RCPtr<LComboMenu> title = position < 0 ? nullptr : GetMenuAt(position + mFixedMenuCount);
    return title ? title->GetName() : WString();
}

int32_t LMainMenu::FindMenuIndex(const WString& name) const
{
    // Returns the number among all titles, fixed ones included, whereas FindMenu returns a
    // position among the added ones.
    for (int32_t n = GetMenuCount(); n-- > 0;)
        if (GetMenuAt(n)->GetName() == name)
            return n;
    return -1;
}

int32_t LMainMenu::FindMenu(const WString& name) const
{
    const int32_t n = FindMenuIndex(name);
    // One test covers both misses: not found is -1, which is below a fixed count of 0 as well, and
    // a fixed title is reported as not found. With two fixed titles, title 3 has position 1 and
    // title 1 gives -1.
    return n < mFixedMenuCount ? -1 : n - mFixedMenuCount;
}

void LMainMenu::SetUpTitle(const RCPtr<LComboMenu>& title)
{
    title->SetFocusBoundary(true);
    const RCPtr<LPopupMenu> popup = title->GetPopupMenu();
    if (!popup)
        return;
    // Item states are asked of the bar, which forwards them.
    popup->SetMenuItemUpdater(GetMenuItemUpdater());
    // A bar that has no root window yet leaves the owner unset here; ProcessRootWindowAquired sets
    // it once there is one.
    if (const RCPtr<LRootWindow> root = GetRootWindow())
        popup->SetOwner(RCPtr<LNotificationReceiver>(LDistributingReceiver::Create(RCPtr<LNotificationDistributor>(root))));
}

QLRESULT LMainMenu::AddMenu(const WString& name)
{
    // Names must be unique among all children, not just titles, because titles are found, placed
    // and renamed by name.
    if (FindChild(name))
        return E_INVALIDARG;
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (!mTemplate || !factory)
        return E_FAIL;
    const int32_t count = GetMenuCount();
    // The layout is a clone because the placement below is written into it; writing to the
    // template's own layout would change the titles made from it later.
    RCPtr<LLayoutDescriptor> layout =
        mTemplate->Layout ? mTemplate->Layout->Clone() : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    // Each title stands right of the one before; the first title made from
    // the skin's template keeps the template's place.
    if (count > 0 && !(count == mFixedMenuCount && mHasTemplate)) {
        layout->XPosition.PositionToControl = RefPositionNamed;
        layout->XPosition.PositionControlName = GetMenuAt(count - 1)->GetName();
        layout->XPosition.PositionRel = 1.0f;
        layout->XPosition.PositionAbs = 0;
        layout->XPosition.PlacementAnchor = 0;
    }
    const RCPtr<LControlDescriptor> descriptor = factory->CloneControlDescriptor(mTemplate, layout, name);
    const RCPtr<LControl> made =
        descriptor ? factory->CreateControlFromDescriptor(descriptor, ConstRCPtr<LControl>(this)) : RCPtr<LControl>();
    const RCPtr<LComboMenu> title(dynamic_cast<LComboMenu*>(made.Get()));
    if (!title) {
        // The factory was given the bar as parent, so a control that is not a combo menu is
        // detached again rather than left among the children.
        if (made)
            made->Detach();
        return E_FAIL;
    }
    SetUpTitle(title);
    return S_OK;
}

QLRESULT LMainMenu::InsertMenu(int32_t position, const WString& name, const WString& label,
                               const RCPtr<LMenuDescriptor>& menu)
{
    // A position equal to the number of added titles is allowed and means append: the empty name
    // passed on tells InsertMenuBefore to use the end.
    const int32_t added = GetMenuCount() - mFixedMenuCount;
    if (position < 0 || position > added)
        return E_INVALIDARG;
    const WString before = position < added ? GetMenuName(position) : WString();
    const int32_t result = InsertMenuBefore(before, name, label, menu);
    // InsertMenuBefore returns a position on success and a negative code on failure, so a positive
    // position is turned into S_OK here.
    return result < 0 ? result : S_OK;
}

int32_t LMainMenu::InsertMenuBefore(const WString& before, const WString& name, const WString& label,
                                    const RCPtr<LMenuDescriptor>& menu)
{
    // Counted before AddMenu runs, so for an append the target is the number the new title will
    // get and the moving loop below does nothing.
    int32_t target = GetMenuCount();
    if (!before.IsEmpty()) {
        const int32_t found = FindMenu(before);
        if (found < 0)
            return E_INVALIDARG;
        target = found + mFixedMenuCount;
    }
    const QLRESULT added = AddMenu(name);
    if (Failed(added))
        return added;
    // The titles from the target on move one place right: names, labels
    // and menus; the title at the target becomes the new one.
    for (int32_t k = GetMenuCount() - 1; k > target; --k) {
        // Goes from the last title down, so a title is copied to the right before it is
        // overwritten. Inserting View before Edit in File, Edit first gives File, Edit, View; then
        // the third title becomes Edit, the second is called "Edit_" for the moment, and after the
        // loop it is renamed View.
        const RCPtr<LComboMenu> a = GetMenuAt(k - 1), b = GetMenuAt(k);
        const RCPtr<LPopupMenu> from = a->GetPopupMenu(), to = b->GetPopupMenu();
        if (from && to && from->GetMenu())
            to->SetMenu(from->GetMenu());
        b->SetText(a->GetText());
        const WString aName = a->GetName();
        // The left title gives up its name before the right one takes it, so two children never
        // hold the same name at once.
        RenameChild(RCPtr<LControl>(a), aName + u"_");
        RenameChild(RCPtr<LControl>(b), aName);
    }
    const RCPtr<LComboMenu> title = GetMenuAt(target);
    title->SetText(label);
    if (const RCPtr<LPopupMenu> popup = title->GetPopupMenu(); popup && menu)
        popup->SetMenu(menu);
    RenameChild(RCPtr<LControl>(title), name);
    return target - mFixedMenuCount;
}

// --- Set-up ----------------------------------------------------------------------------

QLRESULT LMainMenu::Initialize()
{
    const QLRESULT result = LControl::Initialize();
    SetNotFocusable(true);
    // Goes backwards because Detach takes children out of the list while it is being walked; the
    // check inside skips an index that no longer exists if more than one child has gone.
    for (uint32_t i = GetChildren().GetCount(); i-- > 0;) {
        if (i >= GetChildren().GetCount())
            continue;
        const RCPtr<LComboMenu> title(dynamic_cast<LComboMenu*>(GetChildren().GetAt(i, 0).Get()));
        if (!title)
            continue;
        // The template title only supplies its descriptor: it leaves the bar and is not counted as
        // fixed. It replaces a template taken from an ordinary title, whichever was met first.
        if (title->GetName() == kTemplateName) {
            mTemplate = title->GetDescriptor();
            title->Detach();
            mHasTemplate = true;
            continue;
        }
        SetUpTitle(title);
        ++mFixedMenuCount;
        if (!mTemplate)
            mTemplate = title->GetDescriptor();
    }
    // Must follow the loop, since inserting needs both the template and the final number of fixed
    // titles.
    AddMenusFromStringTable();
    return result;
}

void LMainMenu::AddMenusFromStringTable()
{
    const ConstRCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return;
    std::vector<StringPair> entries;
    const WString prefix(kLabelPrefix);
    // A key such as "MENU_LABEL.2" puts its text at position 2, so the order of the table entries
    // does not matter.
    table->GetEntriesWithPrefix(prefix, entries);
    std::vector<WString> labels;
    for (const StringPair& entry : entries) {
        // A negative or very large position would write before the list or
        // grow it without bound: such a label is ignored.
        const int32_t position = entry.first.Mid(prefix.GetLength()).ToInt();
        if (position < 0 || position >= kMaxMenuCount)
            continue;
        if (labels.size() <= static_cast<size_t>(position))
            labels.resize(static_cast<size_t>(position) + 1);
        labels[static_cast<size_t>(position)] = entry.second;
    }
    std::vector<RCPtr<LMenuDescriptor>> menus;
    // Labels and menus are paired by index, so unequal counts add nothing at all. A gap counts as
    // an empty label: positions 0 and 2 alone make three labels and need three menus.
    if (GetContextMenuDescriptor(menus) < 0 || menus.empty() || menus.size() != labels.size())
        return;
    for (size_t i = 0; i < labels.size(); ++i)
        InsertMenu(static_cast<int32_t>(i), labels[i], labels[i], menus[i]);
}

QLRESULT LMainMenu::AddChild(const RCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor)
{
    // A template descriptor that comes without a control is only kept for AddMenu; no child is
    // added for it.
    if (!child && descriptor && descriptor->Name == kTemplateName) {
        mTemplate = descriptor;
        return S_OK;
    }
    if (!descriptor)
        return S_OK;
    const QLRESULT result = LControl::AddChild(child, descriptor);
    // Without a template so far, the first combo menu added serves as the model for later titles.
    if (!mTemplate && dynamic_cast<LComboMenu*>(child.Get()))
        mTemplate = child->GetDescriptor();
    return result;
}

QLRESULT LMainMenu::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!IsSkinned())
        return LControl::ApplyDescriptor(descriptor);
    struct Added
    {
        WString name;
        WString label;
        RCPtr<LMenuDescriptor> menu;
    };
    std::vector<Added> added;
    // Added titles are noted before the base class applies the new descriptor and are made again
    // afterwards from whatever template is then in force. Fixed titles are not noted, and a title
    // that AddMenu refuses is skipped without stopping the others.
    for (int32_t n = mFixedMenuCount; n < GetMenuCount(); ++n) {
        const RCPtr<LComboMenu> title = GetMenuAt(n);
        added.push_back({title->GetName(), title->GetText(), title->GetMenu()});
    }
    const QLRESULT result = LControl::ApplyDescriptor(descriptor);
    for (const Added& a : added) {
        if (Failed(AddMenu(a.name)))
            continue;
        const RCPtr<LComboMenu> title = GetMenuAt(GetMenuCount() - 1);
        title->SetText(a.label);
        if (const RCPtr<LPopupMenu> popup = title->GetPopupMenu(); popup && a.menu)
            popup->SetMenu(a.menu);
    }
    return result;
}

QLRESULT LMainMenu::ProcessRootWindowAquired()
{
    if (const RCPtr<LRootWindow> root = GetRootWindow()) {
        for (int32_t n = GetMenuCount(); n-- > 0;) {
            if (const RCPtr<LPopupMenu> popup = GetMenuAt(n)->GetPopupMenu())
                popup->SetOwner(
                    RCPtr<LNotificationReceiver>(LDistributingReceiver::Create(RCPtr<LNotificationDistributor>(root))));
        }
    }
    return LControl::ProcessRootWindowAquired();
}

QLRESULT LMainMenu::ReleaseInternalReferences()
{
    mSavedFocus = nullptr;
    mMenuItemUpdater = nullptr;
    mTemplate = nullptr;
    return LControl::ReleaseInternalReferences();
}

// --- Focus and item states -----------------------------------------------------------

RCPtr<LControl> LMainMenu::GetEditTarget()
{
    // An editable control that had the focus before the bar is the target of edit commands;
    // otherwise the question goes up to the parent, and without a parent the result is null.
    if (mSavedFocus && mSavedFocus->IsEditable())
        return mSavedFocus;
    return GetParent() ? GetParent()->GetEditTarget() : nullptr;
}

void LMainMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
    // Acts only at the moment the focus enters the bar, not while it moves about inside it.
    if (!param || (param->CurrentConditions & kCondContainsFocus) == 0 ||
        (param->PreviousConditions & kCondContainsFocus) != 0)
        return;
    // The control that lost the focus to the bar gets it back after a choice.
    const RCPtr<LRootWindow> root = GetRootWindow();
    const RCPtr<LControl> remembered = root ? root->GetRememberedFocusControl() : nullptr;
    // A remembered control inside the bar itself is not taken, so the control saved earlier is
    // kept.
    if (!IsWithin(remembered.Get(), this))
        mSavedFocus = remembered;
}

bool LMainMenu::SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater)
{
    // An updater that leads straight back to the bar is refused here; longer loops are stopped by
    // the guard in UpdateMenuItem.
    if (updater && updater->GetControl().Get() == this)
        return false;
    // Compared before the assignment: the result says whether this updater was already the one in
    // use, not whether the call succeeded.
    const bool same = updater.Get() == mMenuItemUpdater.Get();
    mMenuItemUpdater = updater;
    return same;
}

QLRESULT LMainMenu::UpdateMenuItem(const RCPtr<LRefCountedObject>& menu, int32_t row, const char16_t* command,
                                   const RCPtr<LRefCountedObject>& itemState)
{
    if (!mMenuItemUpdater)
        return S_FALSE;
    const RCPtr<LControl> control = mMenuItemUpdater->GetControl();
    if (!control)
        return E_FAIL;
    // If the forwarded call comes back to this bar through other updaters, the inner call fails
    // with E_FAIL here instead of recursing.
    const ForwardGuard guard(mForwarding);
    if (!guard.Entered())
        return E_FAIL;
    return control->UpdateMenuItem(menu, row, command, itemState);
}

} // namespace QL
