// The tab control: tabs and pages paired by position, the selection kept
// by the tab button's name.
#include <ql/TabControl.h>

#include <ql/Button.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>

namespace QL {

namespace {

// A child of another type counts as missing and gives null.
RCPtr<LPanel> PanelChild(const LControl& control, const char16_t* name)
{
    return RCPtr<LPanel>(dynamic_cast<LPanel*>(control.FindChild(WString(name)).Get()));
}

// The holder's child at the index (insertion order); null past its children.
RCPtr<LControl> ChildAt(const RCPtr<LPanel>& holder, int32_t index)
{
    // The cast turns a negative index into a huge one, so the -1 of FindTab fails the same test as
    // an index past the end.
    if (!holder || static_cast<uint32_t>(index) >= holder->GetChildren().GetCount())
        return nullptr;
    return holder->GetChildren().GetAt(static_cast<uint32_t>(index), 0);
}

} // namespace

LTabControl::~LTabControl() = default;

int32_t LTabControl::GetTabCount() const
{
    return m_buttonHolder ? static_cast<int32_t>(m_buttonHolder->GetChildren().GetCount()) : 0;
}

// Searches from the last tab down, so of several tabs with the same name the last is found. Gives
// -1 for an unknown name or before the holder is set.
int32_t LTabControl::FindTab(const WString& name) const
{
    if (!m_buttonHolder)
        return -1;
    for (uint32_t i = m_buttonHolder->GetChildren().GetCount(); i-- > 0;)
        if (m_buttonHolder->GetChildren().GetAt(i, 0)->GetName() == name)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t LTabControl::GetSelectedIndex() const
{
    // Looked up by name on each call, so the index stays right when tabs are added or removed
    // before the selected one; -1 once that tab is gone.
    return FindTab(m_selectedName);
}

RCPtr<LControl> LTabControl::GetSelectedPage() const
{
    return ChildAt(m_pageHolder, GetSelectedIndex());
}

const WString& LTabControl::GetSelectedTabName() const
{
    return m_selectedName;
}

RCPtr<LControl> LTabControl::GetPage(const WString& name) const
{
    const int32_t index = FindTab(name);
    return index < 0 ? nullptr : GetPage(index);
}

RCPtr<LControl> LTabControl::GetPage(int32_t index) const
{
    // Checked against the tabs, not the pages, so a surplus page without a tab is not handed out.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(GetTabCount()))
        return nullptr;
    // A tab beyond the pages has none.
    return ChildAt(m_pageHolder, index);
}

RCPtr<LControl> LTabControl::GetTabButton(const WString& name) const
{
    const int32_t index = FindTab(name);
    return index < 0 ? nullptr : GetTabButton(index);
}

RCPtr<LControl> LTabControl::GetTabButton(int32_t index) const
{
    return ChildAt(m_buttonHolder, index);
}

// Hides the other pages, stores the name, calls OnTabSelected, shows the page and then notifies,
// so receivers find the new state in place. An unknown name gives index -1: all the tabs' pages
// are hidden, the name is stored all the same, and the notification carries no page.
QLRESULT LTabControl::SelectTab(const WString& name)
{
    if (!m_buttonHolder || !m_pageHolder)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // Copied: the name may be the selection itself, which changes below.
    const WString selected = name;
    const int32_t index = FindTab(selected);
    for (int32_t k = GetTabCount(); k-- > 0;)
        if (k != index)
            if (const RCPtr<LControl> page = GetPage(k))
                page->SetVisible(false);
    m_selectedName = selected;
    OnTabSelected(index);
    if (const RCPtr<LControl> page = GetPage(index))
        page->SetVisible(true);
    // Fetched again through the stored name: if a callback above selected another tab, that tab's
    // page is the one reported.
    const RCPtr<LControl> page = GetSelectedPage();
    SendNotification(NID_TAB_SELECTED, RCPtr<LRefCountedObject>(page.Get()));
    return S_OK;
}

QLRESULT LTabControl::SelectTabAt(int32_t index)
{
    if (!m_buttonHolder || static_cast<uint32_t>(index) >= m_buttonHolder->GetChildren().GetCount())
        return E_FAIL;
    const RCPtr<LControl> child = m_buttonHolder->GetChildren().GetAt(static_cast<uint32_t>(index), 2);
    if (!dynamic_cast<LButton*>(child.Get()))
        return E_FAIL;
    // The selection goes by name, so with duplicate names the last such tab is selected, not
    // necessarily the one at this index.
    return SelectTab(child->GetName());
}

QLRESULT LTabControl::Initialize()
{
    if (Failed(LPanel::Initialize()))
        return E_FAIL;
    m_buttonHolder = PanelChild(*this, u"buttonHolder");
    m_pageHolder = PanelChild(*this, u"pageHolder");
    // Fails without the holders or when the first child is no button, and then no click handlers
    // are added. Its success also means that m_buttonHolder is not null in the loop below.
    const QLRESULT result = SelectTabAt(0);
    if (Failed(result))
        return result;
    if (!m_handler)
        m_handler = LNotificationHandler<LTabControl>::Create(this);
    for (uint32_t i = 0; i < m_buttonHolder->GetChildren().GetCount(); ++i) {
        const RCPtr<LControl> child = m_buttonHolder->GetChildren().GetAt(i, 0);
        // Other children of the holder get no click handler, yet they still count as positions
        // when tabs are paired with pages.
        if (dynamic_cast<LButton*>(child.Get()))
            m_handler->AddHandler(&LTabControl::OnTabClick, child, NID_LEFT_CLICK);
    }
    return result;
}

int32_t LTabControl::OnTabClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    // The sender is the clicked button, and its name is the key to the tab.
    if (const auto* button = dynamic_cast<const LControl*>(sender.Get()))
        SelectTab(button->GetName());
    return 1;
}

QLRESULT LTabControl::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    // Read before the base applies the descriptor, to tell a later skin from the first. On a later
    // one the same tab is selected again, which sets the pages' visibility anew and sends
    // NID_TAB_SELECTED once more.
    const bool reskin = IsSkinned();
    const RCPtr<LControl> self(this);
    const QLRESULT result = LPanel::ApplyDescriptor(descriptor);
    if (reskin)
        SelectTab(m_selectedName);
    return result;
}

void LTabControl::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // The clicks registered in Initialize are taken by the own handler; the rest goes to the
    // panel.
    if (!OfferToOwnHandler(m_handler, *this, sender, notification))
        LPanel::Receive(sender, notification);
}

QLRESULT LTabControl::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                const char16_t* idText)
{
    ForgetOwnHandler(m_handler, distributor, idText);
    return LPanel::UnregisterForNotification(distributor, idText);
}

} // namespace QL
