#pragma once
// A window's menu bar: a row of titles (combo menus), each dropping down a
// pop-up menu. The titles and their menus come from the bar's string table:
// "MENU_LABEL.<n>" entries give the titles in order, the "CONTEXT_MENU..."
// definitions the menus, one per title; a title looks like the skin's
// "templateMenu" child, which is taken out of the tree and kept as the
// pattern of new titles.
//
// The bar remembers the control that had the focus before it was used and
// gives the focus back when an item is chosen, and it forwards the menus'
// item-state questions to the control set as its updater.
#include <ql/ComboMenu.h>

namespace QL {

class LMainMenu : public LControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.MainMenu";
    // Title positions beyond this are ignored ("MENU_LABEL.<n>").
    static constexpr int32_t kMaxMenuCount = 256;

    LMainMenu(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    RCPtr<LControl> GetEditTarget() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    QLRESULT ProcessRootWindowAquired() override;
    QLRESULT UpdateMenuItem(const RCPtr<LRefCountedObject>& menu, int32_t row, const char16_t* command,
                            const RCPtr<LRefCountedObject>& itemState) override;
    QLRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    QLRESULT Initialize() override;
    QLRESULT AddChild(const RCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor) override;
    QLRESULT ReleaseInternalReferences() override;

    // true when it was the stored updater already. The bar's own updater is
    // refused (its questions would come back to it for ever): false, and
    // nothing is stored.
    bool SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater);
    const RCPtr<LMenuItemUpdater>& GetStoredMenuItemUpdater() const noexcept { return mMenuItemUpdater; }
    const RCPtr<LControl>& GetSavedFocus() const noexcept { return mSavedFocus; }

    // A title made from the template at the end; E_INVALIDARG when a child
    // has the name, E_FAIL without a template.
    QLRESULT AddMenu(const WString& name);
    // Positions count the titles added after the skin's own.
    QLRESULT InsertMenu(int32_t position, const WString& name, const WString& label,
                        const RCPtr<LMenuDescriptor>& menu);
    // The new title's position, or E_INVALIDARG.
    int32_t InsertMenuBefore(const WString& before, const WString& name, const WString& label,
                             const RCPtr<LMenuDescriptor>& menu);
    int32_t GetMenuCount() const;
    RCPtr<LComboMenu> GetMenuAt(int32_t n) const;
    WString GetMenuName(int32_t position) const;
    // The position among the added titles; -1 for a skin title or none.
    int32_t FindMenu(const WString& name) const;
    int32_t GetFixedMenuCount() const noexcept { return mFixedMenuCount; }
    bool HasTemplate() const noexcept { return mHasTemplate; }

protected:
    ~LMainMenu() override = default;

    RCPtr<LControl> mSavedFocus;
    ConstRCPtr<LControlDescriptor> mTemplate;
    RCPtr<LMenuItemUpdater> mMenuItemUpdater;
    int32_t mFixedMenuCount = 0;
    bool mHasTemplate = false;
    // Set while a question is forwarded: one coming back is refused.
    bool mForwarding = false;

private:
    // Every title's index among the children (order 0), in child order.
    std::vector<uint32_t> TitleIndexes() const;
    int32_t FindMenuIndex(const WString& name) const;
    // Focus boundary, the bar's updater and, in a window, the owner.
    void SetUpTitle(const RCPtr<LComboMenu>& title);
    void AddMenusFromStringTable();
};

} // namespace QL
