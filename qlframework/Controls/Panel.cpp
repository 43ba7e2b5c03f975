// The panel: keys and Tab travel up through nested panels until a container
// that is not a panel takes over; the panel's children hear the keys of the
// panel's siblings.
#include <ql/Panel.h>

#include <ql/ApplicationServices.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>

namespace QL {

namespace {

constexpr uint32_t kCtrlBit = 0x01000000;
constexpr uint32_t kShiftBit = 0x02000000;

RCPtr<LControl> LastVisited(const RCPtr<LKeyParam>& key)
{
    // Each panel adds itself to the list before it passes the key to its parent, so the last entry
    // is the child the key came from. The result is null for an empty list or an entry that is not
    // a control.
    const uint32_t n = key->Visited.GetCount();
    if (n == 0)
        return nullptr;
    return RCPtr<LControl>(const_cast<LControl*>(dynamic_cast<const LControl*>(key->Visited.GetAt(n - 1).Get())));
}

} // namespace

LPanel::~LPanel() = default;

RCPtr<LControl> LPanel::GetNextTabStop(const LControl* from, bool backwards)
{
    RCPtr<LControl> next = LScrollView::GetNextTabStop(from, backwards);
    if (!next || !GetParent())
        return next;
    // Inside another container the step past the last child leaves the panel.
    const int32_t at = GetChildIndex(next.Get(), 2);
    // A step that does not advance has wrapped round: going forward from index 4 to index 0 gives
    // 0 <= 4 and so null, which makes ProcessTabKey hand the key to the parent.
    const int32_t start = GetChildIndex(from, 2);
    if (backwards ? at >= start : at <= start)
        return nullptr;
    return next;
}

QLRESULT LPanel::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const QLRESULT result = SendSiblingKey(key);
    // S_FALSE means that no sibling took the key. Any other result, failures included, ends its
    // way here.
    if (result != S_FALSE)
        return result;
    const RCPtr<LControl> parent = GetParent();
    if (!parent)
        return GetApplicationServices().ProcessGlobalHotKey(key->Code, key->SideModifiers);
    key->Visited.AddItem(ConstRCPtr<LRefCountedObject>(self.Get()));
    return parent->ProcessKey(key);
}

QLRESULT LPanel::ProcessTabKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const bool backwards = (key->Code & kShiftBit) != 0;
    // With Ctrl held this panel does not move the focus itself and the key goes straight to the
    // parent.
    if ((key->Code & kCtrlBit) == 0) {
        RCPtr<LControl> from = LastVisited(key);
        RCPtr<LControl> next = GetNextTabStop(from.Get(), backwards);
        // Each child is looked at once at most.
        for (uint32_t steps = 0; next && next.Get() != from.Get() && steps <= GetChildren().GetCount(); ++steps) {
            if (next->IsFocusTarget() || next->HasFocusableChildren()) {
                // Going forward the focus enters a container at its first child, going backwards
                // at its last.
                next->SetFocus(!backwards);
                return S_OK;
            }
            // An unusable starting control may never come up again as a tab stop, so the first
            // candidate takes its place as the mark that ends the round.
            if (from && !from->IsUsable())
                from = next;
            next = GetNextTabStop(next.Get(), backwards);
        }
    }
    const RCPtr<LControl> parent = GetParent();
    if (!parent)
        return S_FALSE;
    key->Visited.AddItem(ConstRCPtr<LRefCountedObject>(self.Get()));
    return parent->ProcessTabKey(key);
}

QLRESULT LPanel::Initialize()
{
    const QLRESULT result = LScrollView::Initialize();
    // Without a parent there are no siblings to listen to.
    if (Failed(result) || !GetParent())
        return result;
    if (!m_panelHandler)
        m_panelHandler = LNotificationHandler<LPanel>::Create(this);
    if (Failed(m_panelHandler->AddHandler(&LPanel::OnSiblingKey, GetParent(), NID_SIBLING_KEY)))
        return E_FAIL;
    return result;
}

int32_t LPanel::OnSiblingKey(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    auto* sibling = dynamic_cast<LSiblingKeyParam*>(notification->GetData().Get());
    if (!sibling)
        return 1;
    const RCPtr<LControl> self(this);
    // The sibling's key is copied into a fresh parameter for this panel's own children.
    const RCPtr<LKeyParam> key = LKeyParam::Create(sibling->Code, sibling->SideModifiers, sibling->Flag, 1);
    // Only S_OK counts as taken and gives 0. S_FALSE and failures both give 1.
    sibling->Result = SendSiblingKey(key) == S_OK ? 0 : 1;
    return 1;
}

void LPanel::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    if (!OfferToOwnHandler(m_panelHandler, *this, sender, notification))
        LScrollView::Receive(sender, notification);
}

QLRESULT LPanel::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                           const char16_t* idText)
{
    ForgetOwnHandler(m_panelHandler, distributor, idText);
    return LScrollView::UnregisterForNotification(distributor, idText);
}

} // namespace QL
