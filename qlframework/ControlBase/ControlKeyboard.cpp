// Keyboard input and focus: the key path from the focus holder through the
// siblings' local hot keys to the window and the global hot keys, Tab and
// Shift+Tab through tab orders, and taking, passing and losing the focus.
#include <ql/Control.h>

#include <ql/ApplicationServices.h>
#include <ql/KeyCode.h>
#include <ql/RootWindow.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace QL {

namespace {

bool IsTabKeyDown(uint32_t code)
{
    // Bit 31 is the no-key flag of key codes.
    return (code & KeyCode::kKeyDown) != 0 && (code & KeyCode::kNoKey) == 0 &&
           ((code & KeyCode::kVirtualKeyMask) >> 16) == 9;
}

const LControl* LastVisited(const RCPtr<LKeyParam>& key)
{
    const uint32_t n = key->Visited.GetCount();
    return n == 0 ? nullptr : dynamic_cast<const LControl*>(key->Visited.GetAt(n - 1).Get());
}

// The window's key bindings post their command into the window's queue;
// what they do not know goes to the application's global hot keys.
QLRESULT OfferToWindowAndGlobalKeys(const RCPtr<LRootWindow>& root, const RCPtr<LKeyParam>& key)
{
    if (root) {
        const WString command = root->GetKeyBindings().FindCommand(key->GetKeyCode());
        if (!command.IsEmpty()) {
            const RCPtr<LNotification> notification = LNotification::Create(command.c_str());
            if (notification)
                root->PostNotification(notification);
            return S_OK;
        }
    }
    return GetApplicationServices().ProcessGlobalHotKey(key->Code, key->SideModifiers);
}

} // namespace

QLRESULT LControl::SendNotification(const RCPtr<LNotificationReceiver>& receiver, const char16_t* id,
                                    const RCPtr<LRefCountedObject>& data)
{
    if (!receiver)
        return E_INVALIDARG;
    const RCPtr<LNotification> notification = LNotification::Create(id, data);
    if (!notification)
        return E_INVALIDARG;
    receiver->Receive(nullptr, notification);
    return S_OK;
}

bool LControl::IsNotFocusableInherited() const
{
    for (const LControl* c = this; c != nullptr; c = c->m_parent.Get()) {
        if (c->m_notFocusable)
            return true;
        if (c->m_focusBoundary)
            return false;
    }
    return false;
}

// --- Taking and losing the focus -----------------------------------------------------

QLRESULT LControl::SetFocus(bool first)
{
    const RCPtr<LControl> self(this);
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!m_hasFocus && root && root->GetFocusControl() && root->GetFocusControl().Get() != this &&
        !root->GetFocusControl()->CanReleaseFocus())
        return E_FAIL;
    if (m_hasFocus && IsFocusTarget())
        return S_OK;
    if (HasFocusableChildren()) {
        if (m_containsFocus) {
            const RCPtr<LControl> child = GetFocusedChild();
            if (!child)
                return E_FAIL;
            if (child->IsFocusTarget() || child->HasFocusableChildren())
                return child->SetFocus(first);
        }
        const RCPtr<LControl> next = first ? GetFirstFocusableChild() : GetLastFocusableChild();
        return next ? next->SetFocus(first) : E_FAIL;
    }
    if (IsFocusTarget()) {
        QLRESULT result = S_OK;
        if (m_containsFocus) {
            m_hasFocus = true;
            m_containsFocus = false;
            const RCPtr<LControl> child = GetFocusedChild();
            result = child ? child->KillFocus() : E_FAIL;
        } else {
            m_hasFocus = true;
            if (m_parent)
                result = m_parent->SetFocusPath(self);
        }
        if (const RCPtr<LRootWindow> now = GetRootWindow())
            now->SetFocusControl(self);
        UpdateConditions();
        return result;
    }
    // Nothing here can take the focus: hand it to the top, unless this is
    // the top (asking itself again would never end).
    const RCPtr<LControl> top = GetTopLevelControl();
    if (m_hasFocus || !top || top.Get() == this)
        return E_FAIL;
    if (top->m_hasFocus || top->m_containsFocus)
        return top->SetFocus(true);
    return S_FALSE;
}

QLRESULT LControl::SetFocusPath(const RCPtr<LControl>& child)
{
    const RCPtr<LControl> self(this);
    if (m_containsFocus) {
        for (uint32_t i = m_children.GetCount(); i-- > 0;) {
            if (i >= m_children.GetCount())
                continue;
            const RCPtr<LControl> other = m_children.GetAt(i, 0);
            if (other.Get() != child.Get() && (other->m_hasFocus || other->m_containsFocus))
                return Failed(other->KillFocus()) ? S_OK : S_FALSE;
        }
        return S_OK;
    }
    m_containsFocus = true;
    if (m_hasFocus) {
        m_hasFocus = false;
        UpdateConditions();
        return S_FALSE;
    }
    if (m_parent)
        m_parent->SetFocusPath(self);
    UpdateConditions();
    return S_FALSE;
}

QLRESULT LControl::KillFocus()
{
    const RCPtr<LControl> self(this);
    if (m_hasFocus) {
        m_hasFocus = false;
        UpdateConditions();
        if (const RCPtr<LRootWindow> root = GetRootWindow())
            if (root->GetFocusControl().Get() == this)
                root->ClearFocusControl();
        return S_FALSE;
    }
    if (m_containsFocus) {
        m_containsFocus = false;
        const RCPtr<LControl> child = GetFocusedChild();
        const QLRESULT result = child ? child->KillFocus() : E_FAIL;
        UpdateConditions();
        return Failed(result) ? S_OK : S_FALSE;
    }
    return S_OK;
}

QLRESULT LControl::OnChildFocused(const RCPtr<LControl>&)
{
    const RCPtr<LControl> self(this);
    if (!m_notFocusable && (!m_parent || m_focusBoundary || !m_parent->IsNotFocusableInherited()))
        SetFocus(true);
    else if (m_parent)
        m_parent->OnChildFocused(self);
    return S_OK;
}

// --- Keys ------------------------------------------------------------------------------

QLRESULT LControl::OnKey(const RCPtr<LKeyParam>& key)
{
    if (!key || !IsUsable())
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const RCPtr<LRootWindow> root = GetRootWindow();
    const RCPtr<LSiblingKeyParam> sibling = LSiblingKeyParam::Create(key->Code, key->SideModifiers, key->WasDown, self);
    SendNotification(RCPtr<LNotificationReceiver>(self), nid::kSiblingKey, RCPtr<LRefCountedObject>(sibling));
    if (sibling->Result == 0)
        return S_OK;
    if (PreProcessKey(key) != S_FALSE)
        return S_OK;
    key->Visited.AddItem(ConstRCPtr<LRefCountedObject>(self));
    if (IsTabKeyDown(key->Code)) {
        if (m_wantsTab)
            return S_OK;
        if (m_parent)
            return m_parent->ProcessTabKey(key);
        if (root)
            root->ActivateNextWindow(key);
        return S_FALSE;
    }
    if (m_parent)
        return m_parent->ProcessKey(key);
    return OfferToWindowAndGlobalKeys(root, key);
}

QLRESULT LControl::PreProcessKey(const RCPtr<LKeyParam>&)
{
    return S_FALSE;
}

QLRESULT LControl::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const QLRESULT result = SendSiblingKey(key);
    if (result != S_FALSE)
        return result;
    return OfferToWindowAndGlobalKeys(GetRootWindow(), key);
}

std::vector<RCPtr<LNotificationReceiver>> LControl::OrderSiblingKeyReceivers(const LControl* from)
{
    struct Entry
    {
        int64_t key;
        RCPtr<LNotificationReceiver> receiver;
        bool focusable;
    };
    std::vector<Entry> entries;
    const RCPtr<LNotificationClientPool> pool = FindClientPool(LNotification::InternId(nid::kSiblingKey));
    int64_t counter = INT32_MIN;
    for (int32_t i = 0; pool && i < pool->GetClientCount(); ++i) {
        const RCPtr<LNotificationReceiver> receiver = pool->GetRegistration(i)->GetClient();
        const auto* control = dynamic_cast<const LControl*>(receiver.Get());
        Entry e{0, receiver, false};
        if (control && control->m_parent.Get() == this)
            e.key = m_children.IndexOf(control, 2);
        else
            e.key = counter++;
        e.focusable = control && !control->m_notFocusable;
        entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    const int64_t fromIndex = from ? m_children.IndexOf(from, 2) : -1;
    size_t firstFocusable = 0;
    while (firstFocusable < entries.size() && !entries[firstFocusable].focusable)
        ++firstFocusable;
    size_t split = firstFocusable;
    while (split < entries.size() && entries[split].key <= fromIndex)
        ++split;
    std::vector<RCPtr<LNotificationReceiver>> order;
    for (size_t i = 0; i < firstFocusable; ++i)
        order.push_back(entries[i].receiver);
    for (size_t i = split; i < entries.size(); ++i)
        order.push_back(entries[i].receiver);
    for (size_t i = firstFocusable; i < split; ++i)
        order.push_back(entries[i].receiver);
    return order;
}

QLRESULT LControl::SendSiblingKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const LControl* from = LastVisited(key);
    const std::vector<RCPtr<LNotificationReceiver>> order = OrderSiblingKeyReceivers(from);
    if (order.empty())
        return S_FALSE;
    const RCPtr<LSiblingKeyParam> sibling = LSiblingKeyParam::Create(
        key->Code, key->SideModifiers, key->WasDown, RCPtr<LControl>(const_cast<LControl*>(from)));
    const RCPtr<LNotification> notification =
        LNotification::Create(nid::kSiblingKey, RCPtr<LRefCountedObject>(sibling));
    for (size_t i = order.size(); i-- > 0;) {
        if (static_cast<const LRefCountedObject*>(order[i].Get()) == static_cast<const LRefCountedObject*>(from))
            continue;
        order[i]->Receive(RCPtr<LNotificationDistributor>(self), notification);
        if (sibling->Result == 0)
            return S_OK;
    }
    return S_FALSE;
}

// --- Local hot keys -------------------------------------------------------------------

// A control with local hot keys hears its siblings' keys (from the parent)
// and its own (handed in directly); a bound key becomes the command.
int32_t LControl::OnSiblingKeyNotification(const RCPtr<LNotificationDistributor>&,
                                           const RCPtr<LNotification>& notification)
{
    auto* sibling = dynamic_cast<LSiblingKeyParam*>(notification->GetData().Get());
    if (!sibling || !IsUsable())
        return 1;
    const WString command = m_localHotKeys.FindCommand(KeyCode::FromWords(sibling->Code, sibling->SideModifiers, 0));
    if (!command.IsEmpty()) {
        sibling->Result = 0;
        const RCPtr<LControl> self(this);
        SendNotification(RCPtr<LNotificationReceiver>(self), command.c_str(), RCPtr<LRefCountedObject>(sibling));
    }
    return 1;
}

} // namespace QL
