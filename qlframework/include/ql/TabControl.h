#pragma once
// One page out of several, chosen by a row of tab buttons. A panel whose
// skin gives it two child panels: "buttonHolder", whose buttons are the
// tabs, and "pageHolder", whose children are the pages; tab i (insertion
// order) goes with page i. A tab is known by its button's name, and the
// selection is kept by that name. Selecting a tab shows its page, hides the
// others and sends "NID_TAB_SELECTED" with the page (none when the tab has
// no page).
//
// A page holder with fewer pages than tabs leaves the last tabs without a
// page: no lookup reaches past the page holder's children.
#include <ql/Panel.h>

#include <cstdint>

namespace QL {

class LTabControl : public LPanel
{
public:
    static constexpr char16_t kClassName[] = u"Framework.TabControl";

    LTabControl(const RCPtr<LControl>& parent, const WString& name) : LPanel(parent, name) {}

    // The number of tab buttons; 0 without a button holder.
    virtual int32_t GetTabCount() const;
    // The insertion index of the last tab button of that name; -1.
    virtual int32_t FindTab(const WString& name) const;
    virtual int32_t GetSelectedIndex() const;
    // The selected tab's page; null when it has none.
    virtual RCPtr<LControl> GetSelectedPage() const;
    virtual const WString& GetSelectedTabName() const;
    // The page of the tab; null when the tab or its page is missing.
    virtual RCPtr<LControl> GetPage(const WString& name) const;
    virtual RCPtr<LControl> GetPage(int32_t index) const;
    // The tab button (insertion order); null when missing.
    virtual RCPtr<LControl> GetTabButton(const WString& name) const;
    virtual RCPtr<LControl> GetTabButton(int32_t index) const;
    // Shows the tab's page and hides the others, also for a name no tab has
    // (every page hidden then). S_OK; E_FAIL without both holders.
    virtual QLRESULT SelectTab(const WString& name);
    // The tab at that place of the button holder's tab order. E_FAIL without
    // a button holder, past its children, or for a child that is no button.
    virtual QLRESULT SelectTabAt(int32_t index);

    // The panel's, the holders, the first tab in tab order selected, then
    // the tab buttons' clicks. E_FAIL (and no tab clicks) when the panel's
    // set-up or the selection fails.
    QLRESULT Initialize() override;
    // The scroll view's; a skin change selects the same tab (by name) again.
    QLRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    const RCPtr<LPanel>& GetButtonHolder() const noexcept { return m_buttonHolder; }
    const RCPtr<LPanel>& GetPageHolder() const noexcept { return m_pageHolder; }

protected:
    ~LTabControl() override;

    // Called while a tab is selected, after the other pages are hidden and
    // before its own page shows; the index is -1 for a name no tab has.
    virtual void OnTabSelected(int32_t /*index*/) {}

private:
    int32_t OnTabClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LTabControl>> m_handler;
    RCPtr<LPanel> m_buttonHolder;
    RCPtr<LPanel> m_pageHolder;
    WString m_selectedName;
};

} // namespace QL
