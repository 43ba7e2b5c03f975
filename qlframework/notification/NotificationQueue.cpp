#include <ql/NotificationIds.h>
#include <ql/NotificationQueue.h>

#include <utility>

namespace QL {

Mutex& LNotificationQueue::GetQueueMutex()
{
    // Never destroyed: queues let go during process exit still need it.
    static Mutex* mutex = new Mutex;
    return *mutex;
}

// ---------------------------------------------------------------------------
// Posting receiver

LNotificationQueue::LPostingReceiver::LPostingReceiver(const RCPtr<LNotificationQueue>& queue) : m_queue(queue) {}

LNotificationQueue::LPostingReceiver::~LPostingReceiver() = default;

void LNotificationQueue::LPostingReceiver::Receive(const RCPtr<LNotificationDistributor>&,
                                                    const RCPtr<LNotification>& notification)
{
    if (!notification)
        return;
    RCPtr<LNotificationQueue> queue;
    {
        MutexLock lock(GetQueueMutex());
        queue = m_queue;
    }
    if (!queue)
        return;
    // A copy of its own, so that the received notification stays free to be
    // sent or posted elsewhere. A refusal (the queue closed meanwhile) drops it.
    const RCPtr<LNotification> copy = LNotification::Create(notification->GetId(), notification->GetData());
    if (copy)
        queue->PostNotification(copy);
}

QLRESULT LNotificationQueue::LPostingReceiver::UnregisterForNotification(const RCPtr<LNotificationDistributor>&,
                                                                         const char16_t*)
{
    return E_FAIL;
}

// ---------------------------------------------------------------------------
// Queue

LNotificationQueue::LNotificationQueue() : m_ring(&GetQueueMutex())
{
    m_idle = LNotification::Create(NID_IDLE);
    // The receiver's reference back to this queue is a cycle of its own.
    m_postingReceiver = RCPtr<LPostingReceiver>(new LPostingReceiver(RCPtr<LNotificationQueue>(this)));
    AddInternalReferences(1);
}

LNotificationQueue::~LNotificationQueue()
{
    Flush();
    m_idle = nullptr;
    m_postingReceiver = nullptr;
    m_distributor = nullptr;
}

RCPtr<LNotificationDistributor> LNotificationQueue::GetDistributor() const
{
    MutexLock lock(GetQueueMutex());
    return m_distributor;
}

QLRESULT LNotificationQueue::PostNotification(const RCPtr<LNotification>& notification)
{
    if (!notification)
        return E_INVALIDARG;
    // One lock for the whole step: two threads posting one notification
    // cannot both see it unposted, and the distributor cannot be dropped by
    // Close while its registrations are read here.
    MutexLock lock(GetQueueMutex());
    if (notification->m_posted.load())
        return E_INVALIDARG;
    if (!m_distributor)
        return E_FAIL;
    // Queued first: a ring that cannot grow leaves the notification unposted.
    const QLRESULT queued = m_ring.EnqueueHeld(notification);
    if (Failed(queued))
        return queued;
    if (LNotificationDistributor::LNotificationClientPool* const pool =
            m_distributor->FindClientPoolLocked(notification->GetId()))
        pool->RecordLatest(notification);
    notification->m_posted.store(true, std::memory_order_release);
    return S_OK;
}

void LNotificationQueue::Drain()
{
    // Cleared however the drain ends: a handler that throws must not leave
    // the queue unable to drain again.
    struct DrainingMark {
        bool& draining;
        explicit DrainingMark(bool& flag) : draining(flag) { draining = true; }
        ~DrainingMark() { draining = false; }
    } mark(m_draining);

    // Unposted once delivered, or when its handler throws.
    struct PostedMark {
        const RCPtr<LNotification>& notification;
        ~PostedMark() { notification->m_posted.store(false, std::memory_order_release); }
    };

    // A handler that flushes or closes the queue ends the drain: what it
    // flushed is gone, and what was posted since is not this drain's.
    const uint32_t flushes = m_flushes;
    const RCPtr<LNotificationDistributor> distributor = GetDistributor();
    const char16_t* lastId = nullptr;
    RCPtr<LNotificationDistributor::LNotificationClientPool> lastPool;
    // Only what is queued now: notifications posted by the handlers or by
    // other threads meanwhile wait for the next drain.
    for (int32_t n = m_ring.GetCount(); n > 0 && flushes == m_flushes; --n) {
        const RCPtr<LNotification> notification = m_ring.Dequeue();
        const PostedMark unmark{notification};
        if (distributor)
            distributor->DistributeHeld(distributor, notification, lastId, lastPool);  // held for the whole drain
    }
}

bool LNotificationQueue::ProcessNotifications(bool idle)
{
    if (!m_draining)
        Drain();
    if (idle) {
        if (const RCPtr<LNotificationDistributor> distributor = GetDistributor())
            distributor->DistributeNotification(m_idle);
    }
    return m_ring.GetCount() > 0;
}

bool LNotificationQueue::Flush()
{
    ++m_flushes;
    for (int32_t n = m_ring.GetCount(); n > 0; --n) {
        const RCPtr<LNotification> notification = m_ring.Dequeue();
        notification->m_posted.store(false);
    }
    return m_ring.GetCount() > 0;
}

int32_t LNotificationQueue::GetQueuedCount()
{
    return m_ring.GetCount();
}

QLRESULT LNotificationQueue::SetDistributor(const RCPtr<LNotificationDistributor>& distributor)
{
    MutexLock lock(GetQueueMutex());
    if (m_distributor || !m_postingReceiver)
        return E_FAIL;
    m_distributor = distributor;
    return S_OK;
}

RCPtr<LNotificationReceiver> LNotificationQueue::GetPostingReceiver() const
{
    MutexLock lock(GetQueueMutex());
    return m_postingReceiver;
}

bool LNotificationQueue::IsClosed() const
{
    MutexLock lock(GetQueueMutex());
    return !m_postingReceiver;
}

void LNotificationQueue::Close()
{
    Flush();
    RCPtr<LNotificationDistributor> distributor;
    RCPtr<LPostingReceiver> receiver;
    RCPtr<LNotificationQueue> backReference;
    {
        MutexLock lock(GetQueueMutex());
        distributor = std::move(m_distributor);
        receiver = std::move(m_postingReceiver);
        if (receiver)
            backReference = std::move(receiver->m_queue);
    }
    if (!receiver)
        return;
    // The internal reference goes before the receiver's reference itself, so
    // that letting that go is never taken for the last outside reference.
    AddInternalReferences(-1);
    // Let go outside the lock, in this order: whatever they release may post.
    distributor = nullptr;
    backReference = nullptr;
    receiver = nullptr;
}

} // namespace QL
