#pragma once
// Menus as data: a menu is an ordered list of items, and every item is itself
// a menu whose items form its submenu. Descriptors draw nothing and know no
// control; the pop-up menus show clones of them.
//
// A menu owns its items. Each item points back to its menu with a counted
// reference that is also counted as internal, so a tree held only by its own
// back-links is cleared and freed when its last outside reference goes.
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/StringTable.h>
#include <ql/StringT.h>
#include <ql/TaggableObject.h>

#include <cstdint>
#include <set>
#include <vector>

namespace QL {

class LKeyBindingMap;
class LMenuItemDescriptor;

// The state of one item as the control that answers for a menu adjusts it
// just before the menu shows.
struct LMenuItemState {
    bool enabled = false;
    bool checked = false;
    WString label;
};

class LMenuDescriptor : public LTaggableObject
{
public:
    using ItemArray = RCPtrArray<LMenuItemDescriptor, 1, 0>;
    // The (key, text) pairs of one menu definition, in key order.
    using Entries = std::vector<StringPair>;

    // A new, empty menu without a parent.
    static RCPtr<LMenuDescriptor> Create();

    // Inserts the item at the index and makes this menu its parent; the
    // array's negative result (an index beyond the count) leaves both as
    // they were. The index, or that result.
    int32_t InsertItem(uint32_t index, const RCPtr<LMenuItemDescriptor>& item);
    int32_t InsertItem(uint32_t index, const WString& label, const WString& command, bool enabled, bool checked);
    int32_t InsertSeparator(uint32_t index);

    // Resets the state, then copies the item's flags and label into it;
    // E_INVALIDARG (state reset) for an index at or beyond the count.
    QLRESULT GetItemInfo(uint32_t index, LMenuItemState& state) const;

    uint32_t GetItemCount() const { return mItems.GetCount(); }
    // No range check; the caller keeps the index below GetItemCount.
    const RCPtr<LMenuItemDescriptor>& GetItem(uint32_t index) const { return mItems[index]; }
    const RCPtr<LMenuDescriptor>& GetParent() const noexcept { return mParent; }

    // Replaces the back-link to the containing menu (null clears it).
    void SetParent(const RCPtr<LMenuDescriptor>& menu);

    // Removes every item, last first, cutting its back-link, then this menu's
    // own back-link. S_OK.
    QLRESULT Clear();

    // A deep copy without a parent; every copied item's parent is the copy
    // that holds it.
    virtual RCPtr<LMenuDescriptor> Clone() const;

    // Clears the tree so that the back-links no longer keep it alive.
    QLRESULT ReleaseInternalReferences() override;

    // Fills the empty key text of every item without children, in the whole
    // tree, with the first key bound to its command in the first map that
    // binds it (the maps in the order given; null maps are skipped). Items
    // with a key text keep it.
    void ResolveKeyTexts(const std::vector<const LKeyBindingMap*>& maps);

    // Builds a menu tree from definition entries (keys in UTF-16 order, the
    // string table's order). Entries that cannot be placed are skipped; a
    // submenu opener whose group is already being built above it is dropped,
    // so groups that refer to one another cannot recurse without end. Groups
    // that open other groups several times still multiply: one definition
    // builds at most kMaxDefinitionItems items, and the items past that are
    // left out with a log line naming the group where the limit was met.
    // Never null: without any usable entry the menu is empty.
    static RCPtr<LMenuDescriptor> BuildFromEntries(const Entries& entries);
    // Far above any real menu (a full menu bar has a few hundred items).
    static constexpr uint32_t kMaxDefinitionItems = 10000;
    // Submenus nest at most this deep (openers below are dropped, logged):
    // building, walking and freeing a tree goes down it on the stack.
    static constexpr uint32_t kMaxDefinitionDepth = 32;

    // The right-click menu definitions of a string table: its "CONTEXT_MENU."
    // entries as one menu when there are any, otherwise one menu per distinct
    // "CONTEXT_MENU<name>." prefix in ascending order of the names. Each
    // menu's keys have their prefix and its dot removed.
    static std::vector<Entries> GetContextMenuEntries(const LStringTable& table);

protected:
    LMenuDescriptor() = default;
    ~LMenuDescriptor() override;

    // Clones of this menu's items, appended to `target`.
    void CloneItemsInto(LMenuDescriptor& target) const;

    ItemArray mItems;
    RCPtr<LMenuDescriptor> mParent;

private:
    struct Definition;
    struct Building;
    // Fills `menu` (cleared first) from one list of the definition, that of
    // `group` (empty: the top-level menu); `building` holds the groups being
    // built on the way down to this menu and the items built so far.
    static void BuildItems(const Entries& list, const WString& group, const Definition& definition,
                           LMenuDescriptor& menu, Building& building);
};

class LMenuItemDescriptor : public LMenuDescriptor
{
public:
    // A plain item: empty key and status texts, no children, not a separator.
    static RCPtr<LMenuItemDescriptor> Create(const WString& label, const WString& command, bool enabled,
                                             bool checked);
    // Empty label and command, enabled, not checked.
    static RCPtr<LMenuItemDescriptor> CreateSeparator();

    // The label.
    WString ToString() const override { return mLabel; }
    RCPtr<LMenuDescriptor> Clone() const override;

    bool HasSubmenu() const { return GetItemCount() > 0; }

    WString mLabel;
    WString mKeyText;
    WString mStatusText;
    WString mCommand;
    bool mEnabled = true;
    bool mChecked = false;
    bool mIsSeparator = false;

protected:
    LMenuItemDescriptor() = default;
    ~LMenuItemDescriptor() override = default;
};

} // namespace QL
