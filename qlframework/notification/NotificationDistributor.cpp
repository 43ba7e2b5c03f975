#include "KeepAlive.h"

#include <ql/Mutex.h>
#include <ql/NotificationDistributor.h>
#include <ql/NotificationQueue.h>

#include <utility>

namespace QL {

using NotificationDetail::KeepAlive;
using ClientPool = LNotificationDistributor::LNotificationClientPool;
using ClientInfo = LNotificationDistributor::LNotificationRegisteredClientInfo;

namespace {

// Every distributor that holds at least one registration, with one counted
// reference each. Never destroyed, so that distributors let go during process
// exit still find it.
RCPtrArray<LNotificationDistributor, 1, 0>& RegisteredDistributors()
{
    static auto* list = new RCPtrArray<LNotificationDistributor, 1, 0>;
    return *list;
}

// Posting threads read registrations and write the coalescing records under
// the queue mutex; every change to those lists is made under it too.
Mutex& ListMutex()
{
    return LNotificationQueue::GetQueueMutex();
}

int32_t Count(const IArray<RCPtr<ClientInfo>>& items)
{
    return static_cast<int32_t>(items.GetCount());
}

} // namespace

// ---------------------------------------------------------------------------
// Registrations

ClientInfo::LNotificationRegisteredClientInfo(const RCPtr<LNotificationReceiver>& client, uint32_t flags)
    : m_client(client), m_flags(flags)
{
}

// Members go in reverse order: the latest notification, then the client.
ClientInfo::~LNotificationRegisteredClientInfo() = default;

RCPtr<ClientInfo> ClientInfo::Create(const RCPtr<LNotificationReceiver>& client, uint32_t flags)
{
    return RCPtr<ClientInfo>(new ClientInfo(client, flags));
}

// ---------------------------------------------------------------------------
// Client pools

ClientPool::LNotificationClientPool(const char16_t* id) : m_id(id) {}

ClientPool::~LNotificationClientPool() = default;

RCPtr<ClientPool> ClientPool::Create(const char16_t* id)
{
    return RCPtr<ClientPool>(new ClientPool(id));
}

int32_t ClientPool::GetClientCount() const
{
    return Count(m_registrations);
}

RCPtr<ClientInfo> ClientPool::GetRegistration(int32_t index) const
{
    if (index < 0 || index >= GetClientCount())
        return RCPtr<ClientInfo>();
    return m_registrations.GetAt(static_cast<uint32_t>(index));
}

int32_t ClientPool::FindClient(const RCPtr<LNotificationReceiver>& client) const
{
    for (int32_t i = GetClientCount() - 1; i >= 0; --i) {
        if (m_registrations.GetAt(static_cast<uint32_t>(i))->m_client.Get() == client.Get())
            return i;
    }
    return -1;
}

QLRESULT ClientPool::AddClient(const RCPtr<LNotificationReceiver>& client, uint32_t flags)
{
    if (!client)
        return E_INVALIDARG;
    const int32_t index = FindClient(client);
    if (index >= 0) {
        ClientInfo& info = *m_registrations.GetAt(static_cast<uint32_t>(index));
        if (info.m_flags == flags)
            return S_OK;
        MutexLock lock(ListMutex());
        info.m_flags = flags;
        uint32_t summary = 0;
        for (int32_t i = 0; i < GetClientCount(); ++i)
            summary |= m_registrations.GetAt(static_cast<uint32_t>(i))->m_flags;
        m_flagsSummary = summary;
        return S_OK;
    }
    RCPtr<ClientInfo> info = ClientInfo::Create(client, flags);
    MutexLock lock(ListMutex());
    m_registrations.AddItem(info);
    m_flagsSummary |= flags;
    return S_OK;
}

QLRESULT ClientPool::RemoveClient(const RCPtr<LNotificationReceiver>& client)
{
    const int32_t index = FindClient(client);
    if (index < 0)
        return S_FALSE;
    // The record is let go after the lock: dropping the client may run its
    // own cycle breaking.
    RCPtr<ClientInfo> removed;
    // Room first, so that nothing can fail once the record is out.
    if (m_receiving > 0)
        m_removedWhileReceiving.emplace_back();
    {
        MutexLock lock(ListMutex());
        m_registrations.RemoveItem(static_cast<uint32_t>(index), removed);
    }
    if (m_receiving > 0)
        m_removedWhileReceiving.back() = std::move(removed);
    // A running delivery continues with the registration that moved down.
    if (index < m_deliveryIndex)
        --m_deliveryIndex;
    return S_OK;
}

void ClientPool::RecordLatest(const RCPtr<LNotification>& notification)
{
    if ((m_flagsSummary & kCoalescing) == 0)
        return;
    for (int32_t i = GetClientCount() - 1; i >= 0; --i) {
        ClientInfo& info = *m_registrations.GetAt(static_cast<uint32_t>(i));
        if (info.IsCoalescing())
            info.m_latest = notification;
    }
}

int32_t ClientPool::DeliverToClient(const RCPtr<LNotificationDistributor>& sender, int32_t index,
                                    const RCPtr<LNotification>& notification)
{
    if (!notification || index < 0 || index >= GetClientCount())
        return index;
    // The record holds its client; a record removed while a client receives
    // is kept until the last Receive on this pool returns.
    ClientInfo* const info = m_registrations.GetAt(static_cast<uint32_t>(index)).GetRaw();
    LNotificationReceiver* const client = info->m_client.GetRaw();
    if (info->IsCoalescing()) {
        // Served only by the newest notification a queue recorded for it.
        RCPtr<LNotification> recorded;
        {
            MutexLock lock(ListMutex());
            if (info->m_latest.Get() != notification.Get())
                return index;
            recorded = std::move(info->m_latest);
        }
    }
    m_deliveryIndex = index;
    struct Receiving
    {
        ClientPool& pool;
        explicit Receiving(ClientPool& p) : pool(p) { ++pool.m_receiving; }
        ~Receiving()
        {
            if (--pool.m_receiving > 0 || pool.m_removedWhileReceiving.empty())
                return;
            // Let go outside the member: dropping a client may unregister more.
            std::vector<RCPtr<ClientInfo>> removed;
            removed.swap(pool.m_removedWhileReceiving);
        }
    };
    {
        const Receiving receiving(*this);
        client->Receive(sender, notification);
    }
    // Read only once the records removed meanwhile are let go: a client
    // destroyed then may drop clients it owns (as a parent drops its
    // children), and their removal below lowers the index.
    return m_deliveryIndex;
}

QLRESULT ClientPool::DeliverNotification(const RCPtr<LNotificationDistributor>& sender,
                                         const RCPtr<LNotification>& notification)
{
    if (GetClientCount() == 0)
        return S_FALSE;
    // The newest registration first. Registrations added meanwhile lie above
    // the index and wait for the next delivery; removals below it lower the
    // delivery index, which DeliverToClient hands back.
    int32_t i = GetClientCount() - 1;
    while (i >= 0) {
        if (i >= GetClientCount()) {
            i = GetClientCount() - 1;
            continue;
        }
        i = DeliverToClient(sender, i, notification) - 1;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// Distributor

LNotificationDistributor::LNotificationDistributor() = default;

LNotificationDistributor::~LNotificationDistributor() = default;

RCPtr<ClientPool> LNotificationDistributor::FindClientPool(const char16_t* id) const
{
    for (int32_t i = static_cast<int32_t>(m_pools.GetCount()) - 1; i >= 0; --i) {
        const RCPtr<ClientPool>& pool = m_pools.GetAt(static_cast<uint32_t>(i));
        if (pool->m_id == id)
            return pool;
    }
    return RCPtr<ClientPool>();
}

QLRESULT LNotificationDistributor::RegisterClient(const RCPtr<LNotificationReceiver>& client, const char16_t* idText,
                                                  uint32_t flags)
{
    if (!client)
        return E_INVALIDARG;
    const char16_t* id = LNotification::InternId(idText);
    if (id == nullptr)
        return S_FALSE;
    RCPtr<ClientPool> pool = FindClientPool(id);
    const bool added = !pool || pool->FindClient(client) < 0;
    if (added) {
        // The client's link back to this distributor.
        AddRef();
        AddInternalReferences(1);
        if (++m_registrationCount == 1) {
            MutexLock lock(ListMutex());
            RegisteredDistributors().AddItem(RCPtr<LNotificationDistributor>(this));
            AddInternalReferences(1);
        }
    }
    if (!pool) {
        pool = ClientPool::Create(id);
        MutexLock lock(ListMutex());
        m_pools.AddItem(pool);
    }
    pool->AddClient(client, flags);
    return added ? S_OK : S_FALSE;
}

bool LNotificationDistributor::RemoveRegistration(ClientPool& pool, const RCPtr<LNotificationReceiver>& client)
{
    if (pool.RemoveClient(client) != S_OK)
        return false;
    if (--m_registrationCount == 0) {
        RCPtr<LNotificationDistributor> element;
        {
            MutexLock lock(ListMutex());
            RCPtrArray<LNotificationDistributor, 1, 0>& list = RegisteredDistributors();
            const int32_t index = list.IndexOf(this);
            if (index >= 0) {
                AddInternalReferences(-1);
                list.RemoveItem(static_cast<uint32_t>(index), element);
            }
        }
    }
    AddInternalReferences(-1);
    Release();
    return true;
}

QLRESULT LNotificationDistributor::UnregisterClient(const RCPtr<LNotificationReceiver>& client, const char16_t* idText)
{
    if (!client)
        return E_INVALIDARG;
    const char16_t* id = LNotification::InternId(idText);
    if (id == nullptr)
        return E_INVALIDARG;
    const RCPtr<ClientPool> pool = FindClientPool(id);
    if (!pool)
        return S_FALSE;
    // The references dropped below may be this distributor's last.
    const RCPtr<LNotificationDistributor> self = KeepAlive(this);
    return RemoveRegistration(*pool, client) ? S_OK : S_FALSE;
}

int32_t LNotificationDistributor::UnregisterClientFromAll(const RCPtr<LNotificationReceiver>& client)
{
    if (!client)
        return E_INVALIDARG;
    // The references dropped below may be this distributor's last; without
    // this one it would die in the middle of the loop.
    const RCPtr<LNotificationDistributor> self = KeepAlive(this);
    int32_t removed = 0;
    for (int32_t i = static_cast<int32_t>(m_pools.GetCount()) - 1; i >= 0; --i) {
        const RCPtr<ClientPool> pool = m_pools.GetAt(static_cast<uint32_t>(i));
        if (pool->m_id != nullptr && RemoveRegistration(*pool, client))
            ++removed;
    }
    return removed;
}

bool LNotificationDistributor::HasClient(const RCPtr<LNotificationReceiver>& client) const
{
    for (uint32_t i = 0; i < m_pools.GetCount(); ++i) {
        if (m_pools.GetAt(i)->FindClient(client) >= 0)
            return true;
    }
    return false;
}

QLRESULT LNotificationDistributor::GetRegistrationFlags(const RCPtr<LNotificationReceiver>& client,
                                                        const char16_t* idText, uint32_t& flags) const
{
    const char16_t* id = LNotification::InternId(idText);
    if (id == nullptr)
        return E_FAIL;
    const RCPtr<ClientPool> pool = FindClientPool(id);
    if (!pool)
        return E_FAIL;
    const int32_t index = pool->FindClient(client);
    if (index < 0)
        return E_FAIL;
    flags = pool->m_registrations.GetAt(static_cast<uint32_t>(index))->m_flags;
    return S_OK;
}

QLRESULT LNotificationDistributor::DistributeNotification(const RCPtr<LNotification>& notification)
{
    if (!notification)
        return E_INVALIDARG;
    // The pool and this distributor stay alive while clients run, whatever
    // they let go of.
    const RCPtr<ClientPool> pool = FindClientPool(notification->GetId());
    if (!pool || pool->GetClientCount() == 0)
        return S_FALSE;
    const RCPtr<LNotificationDistributor> self = KeepAlive(this);
    return pool->DeliverNotification(self, notification);
}

QLRESULT LNotificationDistributor::DistributeHeld(const RCPtr<LNotificationDistributor>& self,
                                                  const RCPtr<LNotification>& notification, const char16_t*& lastId,
                                                  RCPtr<ClientPool>& lastPool)
{
    if (!notification)
        return E_INVALIDARG;
    if (!lastPool || lastId != notification->GetId()) {
        lastPool = FindClientPool(notification->GetId());
        lastId = notification->GetId();
    }
    if (!lastPool || lastPool->GetClientCount() == 0) {
        lastPool = nullptr;  // registered later, it must be looked up again
        return S_FALSE;
    }
    // The caller's cache holds the pool for the delivery: only this function
    // changes it.
    return lastPool->DeliverNotification(self, notification);
}

LNotificationDistributor::LNotificationClientPool* LNotificationDistributor::FindClientPoolLocked(
    const char16_t* id) const
{
    for (int32_t i = static_cast<int32_t>(m_pools.GetCount()) - 1; i >= 0; --i) {
        LNotificationClientPool* const pool = m_pools.GetAt(static_cast<uint32_t>(i)).GetRaw();
        if (pool->m_id == id)
            return pool;
    }
    return nullptr;
}

QLRESULT LNotificationDistributor::UnregisterAllClients()
{
    const RCPtr<LNotificationDistributor> self = KeepAlive(this);
    for (int32_t p = static_cast<int32_t>(m_pools.GetCount()) - 1; p >= 0; --p) {
        const RCPtr<ClientPool> pool = m_pools.GetAt(static_cast<uint32_t>(p));
        for (int32_t i = pool->GetClientCount() - 1; i >= 0; --i) {
            // A client may drop more than its one registration.
            const RCPtr<ClientInfo> info = pool->GetRegistration(i);
            if (!info)
                continue;
            const RCPtr<LNotificationReceiver> client = info->m_client;
            client->UnregisterForNotification(self, pool->m_id);
        }
    }
    return S_OK;
}

bool LNotificationDistributor::IsInRegisteredList() const
{
    MutexLock lock(ListMutex());
    return RegisteredDistributors().IndexOf(this) >= 0;
}

} // namespace QL
