// Which control may take the focus and where Tab goes next; moving the focus
// itself belongs to the keyboard code.
#include <ql/Control.h>

#include <ql/RootWindow.h>

#include <cstdlib>

namespace QL {

QLRESULT LControl::SetNotFocusable(bool notFocusable)
{
    int32_t& tabStop = m_layout->TabStop;
    if (m_notFocusable == notFocusable && (notFocusable ? tabStop < 0 : tabStop >= 0))
        return S_FALSE;
    m_notFocusable = notFocusable;
    if (notFocusable && tabStop >= 0)
        tabStop = tabStop == 0 ? -1 : -tabStop;
    else if (!notFocusable && tabStop < 0)
        tabStop = tabStop == INT32_MIN ? INT32_MAX : -tabStop;
    if (m_parent)
        m_parent->m_children.Changed();
    if ((IsFocusTarget() || HasFocusableChildren()) && IsParentFocused())
        SetFocus(true);
    else if (notFocusable && m_hasFocus && m_parent)
        m_parent->SetFocus(true);
    return S_OK;
}

bool LControl::IsFocusTarget() const
{
    if (!IsVisible(true) || !IsEnabled(false) || !IsParentEnabled() || HasFocusableChildren() || m_notFocusable)
        return false;
    if (!m_parent || m_focusBoundary)
        return true;
    for (const LControl* a = m_parent.Get(); a != nullptr; a = a->m_parent.Get()) {
        if (a->m_notFocusable)
            return false;
        if (a->m_focusBoundary)
            break;
    }
    return true;
}

bool LControl::HasFocusableChildren() const
{
    if (!IsVisible(true) || !IsEnabled(false) || !IsParentEnabled() || m_notFocusable)
        return false;
    for (uint32_t i = m_children.GetCount(); i-- > 0;) {
        const RCPtr<LControl>& child = m_children.GetAt(i, 0);
        if (child->IsFocusTarget() || child->HasFocusableChildren())
            return true;
    }
    return false;
}

RCPtr<LControl> LControl::GetFocusedChild() const
{
    for (uint32_t i = m_children.GetCount(); i-- > 0;) {
        const RCPtr<LControl>& child = m_children.GetAt(i, 0);
        if (child->m_hasFocus || child->m_containsFocus)
            return child;
    }
    return nullptr;
}

RCPtr<LControl> LControl::GetNextTabStop(const LControl* child, bool backwards)
{
    const int32_t start = m_children.IndexOf(child, 2);
    if (start < 0)
        return nullptr;
    const int32_t count = static_cast<int32_t>(m_children.GetCount());
    const auto qualifies = [](const LControl& c) { return c.IsVisible(true) && c.IsEnabled(true); };
    for (int32_t step = 1; step < count; ++step) {
        const int32_t at = backwards ? (start - step + count) % count : (start + step) % count;
        const RCPtr<LControl>& candidate = m_children.GetAt(static_cast<uint32_t>(at), 2);
        if (qualifies(*candidate))
            return candidate;
    }
    const RCPtr<LControl>& self = m_children.GetAt(static_cast<uint32_t>(start), 2);
    return qualifies(*self) ? self : nullptr;
}

RCPtr<LControl> LControl::GetFirstFocusableChild()
{
    if (m_children.GetCount() == 0)
        return nullptr;
    const RCPtr<LControl> first = m_children.GetAt(0, 2);
    RCPtr<LControl> c = first;
    do {
        if (c->IsFocusTarget() || c->HasFocusableChildren())
            return c;
        c = GetNextTabStop(c.Get(), false);
    } while (c && c.Get() != first.Get());
    return nullptr;
}

RCPtr<LControl> LControl::GetLastFocusableChild()
{
    if (m_children.GetCount() == 0)
        return nullptr;
    const RCPtr<LControl> last = m_children.GetAt(m_children.GetCount() - 1, 2);
    RCPtr<LControl> c = last;
    do {
        if (c->IsFocusTarget() || c->HasFocusableChildren())
            return c;
        c = GetNextTabStop(c.Get(), true);
    } while (c && c.Get() != last.Get());
    return nullptr;
}

namespace {

constexpr uint32_t kCtrlBit = 0x01000000;
constexpr uint32_t kShiftBit = 0x02000000;

} // namespace

QLRESULT LControl::ProcessTabKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const bool backwards = (key->Code & kShiftBit) != 0;
    // Leaves this container: the parent, or the window at the top, goes on.
    const auto passUp = [this, &self](const RCPtr<LKeyParam>& k) -> QLRESULT {
        k->Visited.AddItem(ConstRCPtr<LRefCountedObject>(self.Get()));
        if (m_parent)
            return m_parent->ProcessTabKey(k);
        const RCPtr<LRootWindow> root = GetRootWindow();
        if (root)
            root->ActivateNextWindow(k);
        return S_FALSE;
    };
    if ((key->Code & kCtrlBit) != 0) {
        // A re-issued key, not the window's: the parent climbs when it wraps
        // instead of cycling among its own children.
        const RCPtr<LKeyParam> plain = LKeyParam::Create(backwards ? (kShiftBit | 9u) : 9u, 0, 0, 0);
        for (uint32_t i = 0; i < key->Visited.GetCount(); ++i)
            plain->Visited.AddItem(key->Visited.GetAt(i));
        return passUp(plain);
    }

    const uint32_t pathLength = key->Visited.GetCount();
    RCPtr<LControl> start;
    if (pathLength > 0)
        start = RCPtr<LControl>(DynamicCast<LControl>(key->Visited.GetAt(pathLength - 1)));
    int32_t startIndex = start ? m_children.IndexOf(start.Get(), 2) : -1;
    RCPtr<LControl> candidate = GetNextTabStop(start.Get(), backwards);
    // Each child is looked at once at most: the walk cannot circle forever.
    for (uint32_t steps = 0; steps <= m_children.GetCount(); ++steps) {
        if (!key->FromWindow) {
            const int32_t at = candidate ? m_children.IndexOf(candidate.Get(), 2) : -1;
            const bool wrapped = backwards ? at >= startIndex : at <= startIndex;
            if (!candidate || candidate.Get() == start.Get() || wrapped)
                return passUp(key);
        } else if (!candidate || candidate.Get() == start.Get()) {
            return S_FALSE;
        }
        if (candidate->IsFocusTarget() || candidate->HasFocusableChildren())
            return candidate->SetFocus(!backwards);
        if (start && !(start->IsVisible(true) && start->IsEnabled(true))) {
            start = candidate;
            startIndex = m_children.IndexOf(start.Get(), 2);
        }
        candidate = GetNextTabStop(candidate.Get(), backwards);
    }
    return S_FALSE;
}

} // namespace QL
