/*
 * Keeps a menu as a tree of items, where an item is itself a menu and holds its submenu's items
 * directly. Inserting an item links it back to its menu, so menu and item refer to each other; the
 * back-link is a counted reference that is also marked internal on the parent. Clear undoes both
 * directions, which is what lets such a tree be freed. Clone copies a tree without its parent
 * link, and ResolveKeyTexts fills in shortcut texts from key-binding maps.
 */
#include <ql/KeyBindingMap.h>
#include <ql/KeyCode.h>
#include <ql/MenuDescriptor.h>

namespace QL {

RCPtr<LMenuDescriptor> LMenuDescriptor::Create()
{
    return RCPtr<LMenuDescriptor>(new LMenuDescriptor());
}

LMenuDescriptor::~LMenuDescriptor()
{
    // A menu still linked to a parent that does not hold it (a parent set by
    // hand) gives its internal reference back with the link.
    SetParent(nullptr);
}

int32_t LMenuDescriptor::InsertItem(uint32_t index, const RCPtr<LMenuItemDescriptor>& item)
{
    // The parent link is set only after the list has accepted the item, so a refused item keeps
    // the parent it had.
    const int32_t result = mItems.InsertItem(index, item);
    if (result < 0)
        return result;
    if (item)
        item->SetParent(RCPtr<LMenuDescriptor>(this));
    return result;
}

int32_t LMenuDescriptor::InsertItem(uint32_t index, const WString& label, const WString& command, bool enabled,
                                    bool checked)
{
    return InsertItem(index, LMenuItemDescriptor::Create(label, command, enabled, checked));
}

int32_t LMenuDescriptor::InsertSeparator(uint32_t index)
{
    return InsertItem(index, LMenuItemDescriptor::CreateSeparator());
}

QLRESULT LMenuDescriptor::GetItemInfo(uint32_t index, LMenuItemState& state) const
{
    // The state is reset first, so after a failure the caller holds default values and not those
    // of an earlier item. An empty slot fails like an index past the end.
    state = LMenuItemState{};
    if (index >= mItems.GetCount() || !mItems[index])
        return E_INVALIDARG;
    const LMenuItemDescriptor& item = *mItems[index];
    state.enabled = item.mEnabled;
    state.checked = item.mChecked;
    state.label = item.mLabel;
    return S_OK;
}

void LMenuDescriptor::SetParent(const RCPtr<LMenuDescriptor>& menu)
{
    // Setting the same parent again must change nothing, or the internal count would grow with no
    // second reference behind it.
    if (menu.Get() == mParent.Get())
        return;
    // The new link is counted before it is marked internal; the old one is
    // unmarked before it is released, so its release never mistakes an
    // outside reference for the last one.
    RCPtr<LMenuDescriptor> old = std::move(mParent);
    mParent = menu;
    if (mParent)
        mParent->AddInternalReferences(1);
    if (old) {
        old->AddInternalReferences(-1);
        old = nullptr;
    }
}

QLRESULT LMenuDescriptor::Clear()
{
    // Keeps this menu alive while its last back-links go.
    RCPtr<LMenuDescriptor> self(this);
    // Removing from the end keeps the remaining indexes valid. The local pointer holds the item
    // after it has left the list, so its parent link can still be cleared.
    for (uint32_t index = mItems.GetCount(); index-- > 0;) {
        RCPtr<LMenuItemDescriptor> item;
        mItems.RemoveItem(index, item);
        if (item)
            item->SetParent(nullptr);
    }
    // Clearing also cuts the link to this menu's own parent, so a submenu has to be filled before
    // it is inserted.
    SetParent(nullptr);
    return S_OK;
}

QLRESULT LMenuDescriptor::ReleaseInternalReferences()
{
    // The items' parent links keep this menu referenced; clearing breaks that cycle.
    return Clear();
}

void LMenuDescriptor::CloneItemsInto(LMenuDescriptor& target) const
{
    for (uint32_t index = 0; index < mItems.GetCount(); ++index) {
        // Empty slots are left out and copies are appended, so an item after an empty slot gets a
        // lower index in the copy.
        if (!mItems[index])
            continue;
        RCPtr<LMenuItemDescriptor> copy(mItems[index]->Clone());
        target.InsertItem(target.GetItemCount(), copy);
    }
}

RCPtr<LMenuDescriptor> LMenuDescriptor::Clone() const
{
    RCPtr<LMenuDescriptor> copy = Create();
    CloneItemsInto(*copy);
    return copy;
}

void LMenuDescriptor::ResolveKeyTexts(const std::vector<const LKeyBindingMap*>& maps)
{
    for (uint32_t index = 0; index < mItems.GetCount(); ++index) {
        LMenuItemDescriptor* item = mItems[index].Get();
        if (!item)
            continue;
        // An item with a submenu gets no key text of its own; its items are resolved instead.
        if (item->HasSubmenu()) {
            item->ResolveKeyTexts(maps);
            continue;
        }
        // A key text that is already set wins over the maps. Otherwise the maps are asked in
        // order, and the first one that has the command supplies its first key.
        if (!item->mKeyText.IsEmpty())
            continue;
        for (const LKeyBindingMap* map : maps) {
            if (map && map->HasCommand(item->mCommand)) {
                item->mKeyText = KeyCode::ToDisplayString(map->GetFirstKeyForCommand(item->mCommand));
                break;
            }
        }
    }
}

RCPtr<LMenuItemDescriptor> LMenuItemDescriptor::Create(const WString& label, const WString& command, bool enabled,
                                                       bool checked)
{
    RCPtr<LMenuItemDescriptor> item(new LMenuItemDescriptor());
    item->mLabel = label;
    item->mCommand = command;
    item->mEnabled = enabled;
    item->mChecked = checked;
    return item;
}

RCPtr<LMenuItemDescriptor> LMenuItemDescriptor::CreateSeparator()
{
    // Has no label or command, so only the separator flag tells it from an empty item.
    RCPtr<LMenuItemDescriptor> item = Create(WString(), WString(), true, false);
    item->mIsSeparator = true;
    return item;
}

RCPtr<LMenuDescriptor> LMenuItemDescriptor::Clone() const
{
    RCPtr<LMenuItemDescriptor> copy = Create(mLabel, mCommand, mEnabled, mChecked);
    copy->mIsSeparator = mIsSeparator;
    copy->mStatusText = mStatusText;
    copy->mKeyText = mKeyText;
    // Copies the submenu through the items' own Clone, level by level. The returned copy has no
    // parent until it is inserted somewhere.
    CloneItemsInto(*copy);
    return copy;
}

} // namespace QL
