// The control object and its tree: construction, the child list and its
// orders, attachment, detachment, pending removals and the release of the
// tree's internal references.
#include <ql/Control.h>

#include <ql/ApplicationServices.h>
#include <ql/ArrayUtils.h>
#include <ql/ControlFactory.h>
#include <ql/Exception.h>
#include <ql/RootWindow.h>

#include <deque>

namespace QL {

namespace {

constexpr const char* kSourceText = "ControlBase\\Control";

// Keys of the two sorted orders; a child without a layout sorts as a clipped,
// undocked child at Z_Order and TabStop 0.
bool IsClipped(const LControl& c)
{
    return !c.GetLayout() || c.GetLayout()->ClipToParent;
}

int32_t DockedAxes(const LControl& c)
{
    if (!c.GetLayout())
        return 0;
    return (c.GetLayout()->XPosition.IsDocked ? 1 : 0) + (c.GetLayout()->YPosition.IsDocked ? 1 : 0);
}

int32_t ZOrderOf(const LControl& c)
{
    return c.GetLayout() ? c.GetLayout()->ZOrder : 0;
}

int32_t TabStopOf(const LControl& c)
{
    return c.GetLayout() ? c.GetLayout()->TabStop : 0;
}

} // namespace

// --- ChildControlList ----------------------------------------------------------

LControl::ChildControlList::~ChildControlList() = default;

void LControl::ChildControlList::SortIfStale() const
{
    if (m_changeCount == m_sortedAt)
        return;
    const uint32_t count = m_children.GetCount();
    const RCPtr<LControl>* children = m_children.GetData();
    ArrayUtils::SortIndecies(m_tabOrder, m_children, 0, count, [children](unsigned int a, unsigned int b) {
        return TabStopOf(*children[a]) < TabStopOf(*children[b]);
    });
    ArrayUtils::SortIndecies(m_paintOrder, m_children, 0, count, [children](unsigned int a, unsigned int b) {
        const LControl& x = *children[a];
        const LControl& y = *children[b];
        if (IsClipped(x) != IsClipped(y))
            return IsClipped(x);
        if (DockedAxes(x) != DockedAxes(y))
            return DockedAxes(x) < DockedAxes(y);
        return ZOrderOf(x) < ZOrderOf(y);
    });
    m_sortedAt = m_changeCount;
}

const RCPtr<LControl>& LControl::ChildControlList::GetAt(uint32_t index, int32_t order)
{
    if (index >= m_children.GetCount())
        ThrowException(ExceptionKind::Runtime, "", "QL::LControl::ChildControlList::GetAt", kSourceText, 3276);
    if (order == 0)
        return m_children[index];
    if (order != 1 && order != 2)
        ThrowException(ExceptionKind::Runtime, "", "QL::LControl::ChildControlList::GetAt", kSourceText, 3296);
    SortIfStale();
    return m_children[order == 1 ? m_paintOrder[index] : m_tabOrder[index]];
}

const RCPtr<LControl>& LControl::ChildControlList::GetAt(uint32_t index, int32_t order) const
{
    if (index >= m_children.GetCount())
        ThrowException(ExceptionKind::Runtime, "", "QL::LControl::ChildControlList::GetAt", kSourceText, 3304);
    if (order == 0)
        return m_children[index];
    if (order != 1 && order != 2)
        ThrowException(ExceptionKind::Runtime, "", "QL::LControl::ChildControlList::GetAt", kSourceText, 3324);
    SortIfStale();
    return m_children[order == 1 ? m_paintOrder[index] : m_tabOrder[index]];
}

int32_t LControl::ChildControlList::IndexOf(const LControl* child, int32_t order) const
{
    if (child == nullptr || order < 0 || order > 2)
        return -1;
    const uint32_t count = m_children.GetCount();
    if (order == 0) {
        // A layout pass asks for the children in turn: the one found last
        // and the one after it are tried before the whole list.
        for (const uint32_t i : {m_lastFound + 1, m_lastFound})
            if (i < count && m_children[i].Get() == child) {
                m_lastFound = i;
                return static_cast<int32_t>(i);
            }
    }
    for (uint32_t i = count; i-- > 0;)
        if (GetAt(i, order).Get() == child) {
            if (order == 0)
                m_lastFound = i;
            return static_cast<int32_t>(i);
        }
    return -1;
}

QLRESULT LControl::ChildControlList::Add(const RCPtr<LControl>& child)
{
    if (!child)
        return E_INVALIDARG;
    for (uint32_t i = m_children.GetCount(); i-- > 0;)
        if (m_children[i]->m_name == child->m_name)
            return E_FAIL;
    int32_t unclipped = child->m_unclippedDescendants;
    if (child->m_layout && !child->m_layout->ClipToParent)
        ++unclipped;
    m_owner->AddUnclippedCount(unclipped);
    if (child->m_parent && child->m_parent.Get() != m_owner) {
        // Never two lists: the previous parent gives the child up first.
        const RCPtr<LControl> previous = child->m_parent;
        previous->m_children.Remove(child);
    }
    if (child->m_parent.Get() != m_owner) {
        m_owner->AddInternalReferences(1);
        child->m_parent = RCPtr<LControl>(m_owner);
    }
    m_children.AddItem(child);
    ++m_changeCount;
    return S_OK;
}

int32_t LControl::ChildControlList::Remove(const RCPtr<LControl>& child)
{
    if (!child)
        return -1;
    uint32_t index = m_children.GetCount();
    while (index-- > 0 && m_children[index].Get() != child.Get()) {
    }
    if (index == UINT32_MAX)
        return -1;
    int32_t unclipped = child->m_unclippedDescendants;
    if (child->m_layout && !child->m_layout->ClipToParent)
        ++unclipped;
    m_owner->AddUnclippedCount(-unclipped);
    if (child->m_parent.Get() == m_owner) {
        m_owner->AddInternalReferences(-1);
        child->m_parent = nullptr;
    }
    const RCPtr<LControl> removed = child;
    RCPtr<LControl> out;
    m_children.RemoveItem(index, out);
    ++m_changeCount;
    m_owner->OnChildRemoved(removed, static_cast<int32_t>(index));
    return static_cast<int32_t>(index);
}

QLRESULT LControl::ChildControlList::RemoveAll()
{
    if (m_children.GetCount() == 0)
        return S_FALSE;
    while (m_children.GetCount() > 0) {
        const RCPtr<LControl> last = m_children[m_children.GetCount() - 1];
        Remove(last);
    }
    return S_OK;
}

// --- Construction and release ------------------------------------------------

LControl::LControl(const RCPtr<LControl>& parent, const WString& name)
    : m_name(name), m_layout(new LLayoutDescriptor()), m_conditionsParam(LConditionsParam::Create()), m_children(this)
{
    if (parent)
        SetParentInternal(parent, false);
    if (const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory())
        m_stringTable = factory->FindStringTable(parent.Get(), name);
}

LControl::~LControl() = default;

QLRESULT LControl::ReleaseInternalReferences()
{
    UnregisterAllClients();
    if (m_menuItemUpdater) {
        m_menuItemUpdater->ClearControl();
        AddInternalReferences(-1);
        m_menuItemUpdater = nullptr;
    }
    m_children.RemoveAll();
    UnregisterFromAllDistributors();
    return LRefCountedObject::ReleaseInternalReferences();
}

RCPtr<LMenuItemUpdater> LControl::GetMenuItemUpdater()
{
    if (!m_menuItemUpdater) {
        // The updater's reference back is internal: it must not keep the
        // control alive on its own.
        AddInternalReferences(1);
        m_menuItemUpdater = RCPtr<LMenuItemUpdater>(new LMenuItemUpdater(this));
    }
    return m_menuItemUpdater;
}

// --- Tree ----------------------------------------------------------------------

void LControl::AddUnclippedCount(int32_t delta)
{
    if (delta == 0)
        return;
    for (LControl* c = this; c != nullptr; c = c->m_parent.Get())
        c->m_unclippedDescendants += delta;
}

RCPtr<LRootWindow> LControl::GetRootWindow() const
{
    const LControl* c = this;
    while (c->m_parent)
        c = c->m_parent.Get();
    return c->m_rootWindow;
}

RCPtr<LControl> LControl::GetTopLevelControl()
{
    LControl* c = this;
    while (c->m_parent)
        c = c->m_parent.Get();
    return RCPtr<LControl>(c);
}

RCPtr<LControl> LControl::FindChild(const WString& name) const
{
    for (uint32_t i = m_children.GetCount(); i-- > 0;)
        if (m_children.GetAt(i, 0)->m_name == name)
            return m_children.GetAt(i, 0);
    return nullptr;
}

RCPtr<LControl> LControl::FindDescendant(const WString& name) const
{
    std::deque<const LControl*> level{this};
    while (!level.empty()) {
        const LControl* c = level.front();
        level.pop_front();
        for (uint32_t i = c->m_children.GetCount(); i-- > 0;) {
            const RCPtr<LControl>& child = c->m_children.GetAt(i, 0);
            if (child->m_name == name)
                return child;
            level.push_back(child.Get());
        }
    }
    return nullptr;
}

int32_t LControl::GetChildIndex(const LControl* child, int32_t order) const
{
    return m_children.IndexOf(child, order);
}

QLRESULT LControl::SetParent(const RCPtr<LControl>& parent)
{
    return SetParentInternal(parent, true);
}

QLRESULT LControl::SetParentInternal(const RCPtr<LControl>& parent, bool holdSelf)
{
    if (parent.Get() == m_parent.Get())
        return S_FALSE;
    // A control under construction has no holder yet: holding it here would
    // free it on the way out.
    RCPtr<LControl> self;
    if (holdSelf && GetRefCount() > 0)
        self = RCPtr<LControl>(this);
    const RCPtr<LRootWindow> oldRoot = GetRootWindow();
    const QLRESULT result = MoveToParent(parent);
    if (oldRoot && GetRootWindow().Get() != oldRoot.Get())
        LeaveRootWindow(oldRoot);
    return result;
}

QLRESULT LControl::MoveToParent(const RCPtr<LControl>& parent)
{
    if (m_parent) {
        // The old parent stays alive until its child list is consistent.
        const RCPtr<LControl> oldParent = m_parent;
        InvalidateRect(RectD{0, 0, m_rect.width, m_rect.height}, GetClipToParent());
        oldParent->m_children.Remove(RCPtr<LControl>(this));
    } else if (m_rootWindow) {
        m_rootWindow->AddInternalReferences(-1);
        m_rootWindow = nullptr;
    }
    if (!parent)
        return S_OK;
    parent->ProcessPendingRemovals();
    // Built only for a name that does not clash, so a refused control under
    // construction is never held (and freed) here.
    for (uint32_t i = parent->m_children.GetCount(); i-- > 0;)
        if (parent->m_children.GetAt(i, 0)->m_name == m_name)
            return E_FAIL;
    return parent->m_children.Add(RCPtr<LControl>(this));
}

QLRESULT LControl::SetRootWindow(const RCPtr<LRootWindow>& rootWindow)
{
    if (m_parent)
        return E_FAIL;
    if (rootWindow.Get() != m_rootWindow.Get()) {
        if (rootWindow)
            rootWindow->AddInternalReferences(1);
        const RCPtr<LRootWindow> old = m_rootWindow;
        m_rootWindow = rootWindow;
        if (old) {
            LeaveRootWindow(old);
            old->AddInternalReferences(-1);
        }
    }
    if (!rootWindow)
        return S_OK;
    rootWindow->SetTitle(m_labelText);
    ProcessRootWindowAquired();
    return S_OK;
}

QLRESULT LControl::AddChild(const RCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!child || !descriptor)
        return E_FAIL;
    const QLRESULT result = child->SetParent(RCPtr<LControl>(this));
    if (Succeeded(result))
        child->ApplyDescriptor(descriptor);
    return result;
}

QLRESULT LControl::ProcessRootWindowAquired()
{
    if (m_idleRequests > 0) {
        const RCPtr<LRootWindow> root = GetRootWindow();
        if (root && m_handler) {
            if (Failed(m_handler->AddHandler(&LControl::OnIdleNotification, root, nid::kIdle)))
                m_idleRequests = 0;
        } else if (root) {
            m_idleRequests = 0;
        }
    }
    for (uint32_t i = m_children.GetCount(); i-- > 0;) {
        const RCPtr<LControl> child = m_children.GetAt(i, 0);
        child->ProcessRootWindowAquired();
    }
    return S_OK;
}

void LControl::LeaveRootWindow(const RCPtr<LRootWindow>& root)
{
    // The requests stay counted: attached again, the tree registers anew.
    if (m_idleRequests > 0 && m_handler && m_handler->RemoveHandler(root, nid::kIdle))
        RemoveNotificationRegistration(root, nid::kIdle);
    for (uint32_t i = m_children.GetCount(); i-- > 0;) {
        const RCPtr<LControl> child = m_children.GetAt(i, 0);
        child->LeaveRootWindow(root);
    }
}

void LControl::OnChildRemoved(const RCPtr<LControl>&, int32_t) {}

QLRESULT LControl::Detach()
{
    RCPtr<LControl> self;
    if (GetRefCount() > 0)
        self = RCPtr<LControl>(this);
    SetVisible(false);
    SetClipToParent(true);
    EndCaptureInSubtree();
    // Floored count: the loop always ends.
    while (m_idleRequests > 0)
        StopIdleNotifications();
    if (m_parent)
        return SetParent(nullptr);
    return SetRootWindow(nullptr);
}

void LControl::EndCaptureInSubtree()
{
    if (m_capture)
        OnCaptureLost();
    // A capture held further down goes with the subtree too: the window
    // would otherwise send every press to a control it no longer holds.
    const RCPtr<LRootWindow> root = GetRootWindow();
    const RCPtr<LControl> holder = root ? root->GetCaptureControl() : RCPtr<LControl>();
    for (const LControl* c = holder.Get(); c != nullptr; c = c->m_parent.Get()) {
        if (c != this)
            continue;
        holder->OnCaptureLost();
        if (root->GetCaptureControl().Get() == holder.Get())
            root->ReleaseCaptureControl();
        return;
    }
}

QLRESULT LControl::QueueChildRemoval(const RCPtr<LControl>& child)
{
    if (!child || child->m_parent.Get() != this)
        return E_INVALIDARG;
    for (uint32_t i = 0; i < m_pendingRemovals.GetCount(); ++i)
        if (m_pendingRemovals[i].Get() == child.Get())
            return S_OK;
    child->EndCaptureInSubtree();
    child->SetVisible(false);
    m_pendingRemovals.AddItem(child);
    if (m_pendingRemovals.GetCount() == 1)
        StartIdleNotifications();
    return S_OK;
}

void LControl::ProcessPendingRemovals()
{
    if (m_pendingRemovals.GetCount() == 0)
        return;
    while (m_pendingRemovals.GetCount() > 0) {
        RCPtr<LControl> child;
        m_pendingRemovals.RemoveItem(0, child);
        child->Detach();
    }
    StopIdleNotifications();
}

int32_t LControl::OnIdleNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> self(this);
    AdvanceAutoScroll();
    ProcessPendingRemovals();
    OnIdle();
    return 1;
}

// --- Editing and menus -----------------------------------------------------------

RCPtr<LControl> LControl::GetEditTarget()
{
    if (IsEditable())
        return RCPtr<LControl>(this);
    return m_parent ? m_parent->GetEditTarget() : nullptr;
}

bool LControl::CanPerformEdit(int32_t) const
{
    return false;
}

QLRESULT LControl::PerformEdit(int32_t)
{
    ThrowException(ExceptionKind::Logic, "LControl::PerformEdit must be overridden", "QL::LControl::PerformEdit",
                   kSourceText, 580);
}

QLRESULT LControl::UpdateMenuItem(const RCPtr<LRefCountedObject>&, int32_t, const char16_t*,
                                  const RCPtr<LRefCountedObject>&)
{
    return S_FALSE;
}

} // namespace QL
