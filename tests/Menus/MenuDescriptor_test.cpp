// Menu descriptors as trees: inserting, item states, parent links, clones,
// the release of a tree held by its back-links, and key texts.
#include "MenuTestSupport.h"

#include <ql/KeyBindingMap.h>
#include <ql/KeyCode.h>
#include <ql/MenuDescriptor.h>

#include <gtest/gtest.h>

namespace {

using menu_test::Dump;
using qltest::U8;
using qltest::W;
using QL::LMenuDescriptor;
using QL::LMenuItemDescriptor;
using QL::RCPtr;

// Sets a flag when freed: hung on a menu as its tag to see the menu go.
class FreeWitness : public QL::LRefCountedObject
{
public:
    // The flag is held by reference and is written when the witness dies, so it must outlive the
    // menu that carries the witness. The constructor does not reset it; callers start it at false.
    explicit FreeWitness(bool& freed) : m_freed(freed) {}
    ~FreeWitness() override { m_freed = true; }

private:
    bool& m_freed;
};

// No other reference to the witness is kept here, so it goes when the menu releases its tag.
// Giving the menu another tag would set the flag too. Items can be watched in the same way, since
// they are menus.
void Watch(LMenuDescriptor& menu, bool& freed)
{
    menu.SetTag(QL::ConstRCPtr<QL::LRefCountedObject>(new FreeWitness(freed)));
}

TEST(MenuDescriptor, ItemsAreBuiltWithTheirDefaults)
{
    // The last two arguments are enabled and checked. They are given opposite values, both unlike
    // those of a separator, so a swap or an ignored argument would show.
    const RCPtr<LMenuItemDescriptor> item = LMenuItemDescriptor::Create(W("Open"), W("NID_A"), false, true);
    EXPECT_EQ(U8(item->mLabel), "Open");
    EXPECT_EQ(U8(item->mCommand), "NID_A");
    EXPECT_FALSE(item->mEnabled);
    EXPECT_TRUE(item->mChecked);
    EXPECT_FALSE(item->mIsSeparator);
    EXPECT_TRUE(item->mKeyText.IsEmpty());
    EXPECT_TRUE(item->mStatusText.IsEmpty());
    EXPECT_EQ(U8(item->ToString()), "Open");

    const RCPtr<LMenuItemDescriptor> separator = LMenuItemDescriptor::CreateSeparator();
    EXPECT_TRUE(separator->mIsSeparator);
    EXPECT_TRUE(separator->mEnabled);
    EXPECT_FALSE(separator->mChecked);
    EXPECT_TRUE(separator->mLabel.IsEmpty() && separator->mCommand.IsEmpty());

    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    EXPECT_EQ(menu->GetItemCount(), 0u);
    EXPECT_FALSE(menu->GetParent());
    // A plain menu refuses CreateCopy by throwing; copies of menus are made with Clone.
    EXPECT_ANY_THROW(menu->CreateCopy());
}

TEST(MenuDescriptor, InsertLinksItemsToTheirMenu)
{
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    // InsertItem returns the index it used. The second insert at 0 pushes "b" to index 1, and the
    // separator at 2 equals the count at that point, which is still valid and appends.
    EXPECT_EQ(menu->InsertItem(0, W("b"), W("NID_B"), true, false), 0);
    EXPECT_EQ(menu->InsertItem(0, W("a"), W("NID_A"), true, false), 0);
    EXPECT_EQ(menu->InsertSeparator(2), 2);
    EXPECT_EQ(Dump(*menu), "a=NID_A, b=NID_B, -");
    for (uint32_t i = 0; i < menu->GetItemCount(); ++i)
        EXPECT_EQ(menu->GetItem(i)->GetParent().Get(), menu.Get());

    // An index beyond the count fails and the item keeps no parent.
    const RCPtr<LMenuItemDescriptor> stray = LMenuItemDescriptor::Create(W("x"), W("NID_X"), true, false);
    EXPECT_LT(menu->InsertItem(5, stray), 0);
    EXPECT_FALSE(stray->GetParent());
    EXPECT_EQ(menu->GetItemCount(), 3u);
}

TEST(MenuDescriptor, GetItemInfoResetsTheStateAndChecksTheIndex)
{
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    menu->InsertItem(0, W("Save"), W("NID_SAVE"), false, true);

    QL::LMenuItemState state;
    ASSERT_EQ(menu->GetItemInfo(0, state), S_OK);
    EXPECT_FALSE(state.enabled);
    EXPECT_TRUE(state.checked);
    EXPECT_EQ(U8(state.label), "Save");

    // The state is filled with values that differ from the reset ones, so a failed call that left
    // it untouched would be noticed. With one item in the menu, 1 is the first index out of range.
    state = {true, true, W("stale")};
    EXPECT_EQ(menu->GetItemInfo(1, state), E_INVALIDARG);
    EXPECT_FALSE(state.enabled);
    EXPECT_FALSE(state.checked);
    EXPECT_TRUE(state.label.IsEmpty());
}

TEST(MenuDescriptor, CloneIsDeepAndParentsPointIntoTheCopy)
{
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::BuildFromEntries(menu_test::Entries(
        {{"00.NID_A", "Open|status"}, {"01.-", ""}, {"02.SUB.", "More"}, {"SUB.00.NID_B", "Inner"}}));
    // This is the menu's own item, not a copy, so the changes below reach the tree that is cloned.
    // Dump shows neither key text nor check mark, which is why both are compared separately.
    RCPtr<LMenuItemDescriptor> open = menu->GetItem(0);
    open->mKeyText = W("Ctrl+O");
    open->mChecked = true;

    const RCPtr<LMenuDescriptor> copy = menu->Clone();
    EXPECT_EQ(Dump(*copy), Dump(*menu));
    EXPECT_FALSE(copy->GetParent());
    EXPECT_EQ(U8(copy->GetItem(0)->mKeyText), "Ctrl+O");
    EXPECT_TRUE(copy->GetItem(0)->mChecked);
    EXPECT_TRUE(copy->GetItem(1)->mIsSeparator);

    // Equal dumps would not reveal items shared between the two trees, so pointers are compared at
    // both levels.
    const RCPtr<LMenuItemDescriptor> sub = copy->GetItem(2);
    EXPECT_NE(sub.Get(), menu->GetItem(2).Get());
    EXPECT_EQ(sub->GetParent().Get(), copy.Get());
    // A submenu has no object of its own: the item is the menu, so the inner item's parent is the
    // item that opens it.
    EXPECT_EQ(sub->GetItem(0)->GetParent().Get(), sub.Get());
    EXPECT_NE(sub->GetItem(0).Get(), menu->GetItem(2)->GetItem(0).Get());

    // Changing the copy leaves the original alone.
    sub->GetItem(0)->mLabel = W("changed");
    EXPECT_EQ(U8(menu->GetItem(2)->GetItem(0)->mLabel), "Inner");

    // An item clones as an item, children and all.
    const RCPtr<LMenuItemDescriptor> itemCopy(menu->GetItem(2)->Clone());
    ASSERT_TRUE(itemCopy);
    // Dump writes the items inside the menu it is given, not that menu's own label, so "More" does
    // not appear.
    EXPECT_EQ(Dump(*itemCopy), "Inner=NID_B");
    EXPECT_FALSE(itemCopy->GetParent());
}

TEST(MenuDescriptor, ATreeHeldOnlyByItsBackLinksIsFreed)
{
    // The flags live outside the block because the witnesses write to them while the block is
    // being left.
    bool menuFreed = false, subFreed = false, leafFreed = false;
    {
        RCPtr<LMenuDescriptor> menu = LMenuDescriptor::BuildFromEntries(
            menu_test::Entries({{"00.SUB.", "More"}, {"01.NID_A", "a"}, {"SUB.00.NID_B", "Inner"}}));
        Watch(*menu, menuFreed);
        Watch(*menu->GetItem(0), subFreed);
        Watch(*menu->GetItem(0)->GetItem(0), leafFreed);
        // The menu is held by the caller and by two back-links.
        EXPECT_EQ(menu->GetRefCount(), 3);
        // The difference between the two counts is the number of outside holders, here 3 - 2 = 1.
        // When the caller's pointer goes, both counts are 2: only the menu's own items still hold
        // it, and the tree can be freed despite the cycle of owning pointers and back-links.
        EXPECT_EQ(menu->GetInternalRefCount(), 2);
    }
    EXPECT_TRUE(menuFreed);
    EXPECT_TRUE(subFreed);
    EXPECT_TRUE(leafFreed);
}

TEST(MenuDescriptor, AnItemHeldOutsideSurvivesItsMenuWithoutALink)
{
    bool menuFreed = false;
    RCPtr<LMenuItemDescriptor> kept;
    {
        RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
        Watch(*menu, menuFreed);
        menu->InsertItem(0, W("a"), W("NID_A"), true, false);
        menu->InsertItem(1, W("b"), W("NID_B"), true, false);
        // This holds the item, not the menu. Its back-link counts as internal, so it does not keep
        // the menu alive after the block.
        kept = menu->GetItem(1);
    }
    EXPECT_TRUE(menuFreed);
    // The link has to be cleared when the menu goes, or the surviving item would point to a freed
    // parent.
    EXPECT_FALSE(kept->GetParent());
    EXPECT_EQ(U8(kept->mLabel), "b");
}

TEST(MenuDescriptor, ClearEmptiesAndUnlinksButAnOutsideHolderKeepsTheMenu)
{
    bool freed = false;
    const RCPtr<LMenuDescriptor> menu =
        LMenuDescriptor::BuildFromEntries(menu_test::Entries({{"00.NID_A", "a"}, {"01.NID_B", "b"}}));
    Watch(*menu, freed);
    // Holding the first item keeps it available after Clear, so that its parent link can be
    // checked and the item used again below.
    const RCPtr<LMenuItemDescriptor> first = menu->GetItem(0);
    EXPECT_EQ(menu->Clear(), S_OK);
    EXPECT_FALSE(freed);
    EXPECT_EQ(menu->GetItemCount(), 0u);
    EXPECT_FALSE(first->GetParent());
    // Before Clear the count was 3, the caller and two back-links; with the items unlinked only
    // the caller is left.
    EXPECT_EQ(menu->GetRefCount(), 1);
    EXPECT_EQ(menu->GetInternalRefCount(), 0);

    // Moving an item between menus moves its internal reference too.
    const RCPtr<LMenuDescriptor> other = LMenuDescriptor::Create();
    menu->InsertItem(0, first);
    // The internal counts follow the back-link: `menu` falls from 1 to 0 while `other` rises from
    // 0 to 1, and a null parent then gives up that reference as well.
    first->SetParent(other);
    EXPECT_EQ(menu->GetInternalRefCount(), 0);
    EXPECT_EQ(other->GetInternalRefCount(), 1);
    first->SetParent(nullptr);
    EXPECT_EQ(other->GetInternalRefCount(), 0);
}

TEST(MenuDescriptor, KeyTextsComeFromTheFirstMapThatBindsTheCommand)
{
    // Both maps bind NID_OPEN, but to different keys, so the resulting text tells which map was
    // used.
    QL::LKeyBindingMap local, global;
    ASSERT_EQ(local.AddBinding(QL::KeyCode::FromShortcutText(W("CTRL+VKEY_O")), W("NID_OPEN")), S_OK);
    ASSERT_EQ(global.AddBinding(QL::KeyCode::FromShortcutText(W("CTRL+VKEY_P")), W("NID_OPEN")), S_OK);
    ASSERT_EQ(global.AddBinding(QL::KeyCode::FromShortcutText(W("ALT+VKEY_F4")), W("NID_EXIT")), S_OK);

    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::BuildFromEntries(menu_test::Entries(
        {{"00.NID_OPEN", "Open"}, {"01.NID_NONE", "Unbound"}, {"02.SUB.", "More"}, {"03.NID_KEEP", "Kept"},
         {"SUB.00.NID_EXIT", "Exit"}}));
    // The text must be set before ResolveKeyTexts runs. Neither map binds NID_KEEP, so this checks
    // that an item without a binding is not blanked.
    menu->GetItem(3)->mKeyText = W("Own");
    // The order of the list is the order of precedence, and a null map in it is skipped: NID_EXIT
    // is still found in the global map behind it.
    menu->ResolveKeyTexts({&local, nullptr, &global});

    const struct {
        // The indexes lead down from the top menu: {2, 0} is the first item inside the submenu of
        // item 2.
        std::vector<uint32_t> path;
        const char* keyText;
    } cases[] = {
        {{0}, "Ctrl+O"},  // the local map comes first
        {{1}, ""},        // no binding: stays empty
        {{2}, ""},        // an opener gets none
        {{2, 0}, "Alt+F4"},  // submenus are walked
        {{3}, "Own"},     // a key text already set is kept
    };
    for (const auto& c : cases) {
        const LMenuDescriptor* at = menu.Get();
        for (uint32_t index : c.path)
            at = at->GetItem(index).Get();
        // The cast is valid because each path has at least one index, so `at` has moved from the
        // top menu, which is no item, to an item.
        EXPECT_EQ(U8(static_cast<const LMenuItemDescriptor*>(at)->mKeyText), c.keyText) << c.path.size();
    }
}

} // namespace
