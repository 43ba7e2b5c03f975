#pragma once
// The deferred half of the notification system. Any thread may post a
// notification to a queue; the queue's owner drains it on its own thread
// (the user-interface thread, at idle), handing each notification to the
// queue's distributor, which delivers it to its registered clients.
//
// A queue counts its posting receiver's reference back to it as an internal
// reference until it is closed. An owner that is its queue's distributor (a
// center, a root window) sets itself right after construction, counts that
// reference as internal too, and closes the queue from its own
// ReleaseInternalReferences; any other owner closes the queue when done.
//
// All queues share one mutex. It guards the rings, the posted marks, the
// queue's distributor and posting receiver as posting threads see them, and
// the registrations posting threads read (see LNotificationDistributor).
// Handlers never run under it.
#include <ql/Mutex.h>
#include <ql/Notification.h>
#include <ql/NotificationDistributor.h>
#include <ql/NotificationReceiver.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RCPtrQueue.h>
#include <ql/RefCountedObject.h>

#include <cstdint>

namespace QL {

class LNotificationQueue : public virtual LRefCountedObject
{
public:
    // Turns a Receive into a posting: a copy of what it receives (same id,
    // same data object) is posted to its queue. Its holders deliver to it
    // directly; it refuses to be unregistered, so it is not meant to be
    // registered with a distributor.
    class LPostingReceiver : public LNotificationReceiver
    {
    public:
        explicit LPostingReceiver(const RCPtr<LNotificationQueue>& queue);

        // Posts a copy; the sender is not passed on. Does nothing once the
        // queue is closed.
        void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
        // Always E_FAIL: a posting receiver stays registered.
        QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                           const char16_t* idText) override;

    private:
        ~LPostingReceiver() override;

        // Null once the queue is closed. Cut on the owner's thread, read by
        // posting threads, so both under the queue mutex.
        RCPtr<LNotificationQueue> m_queue;

        friend class LNotificationQueue;
    };

    LNotificationQueue();

    // Any thread. E_INVALIDARG for a null notification or one already posted
    // (to this queue or another); E_FAIL when the queue has no distributor
    // (never set, or closed); S_OK when queued.
    QLRESULT PostNotification(const RCPtr<LNotification>& notification);

    // Owner's thread. Delivers the notifications queued when it starts (not
    // those posted meanwhile), unless a drain of this queue is already running
    // further up the stack; then, when idle is true, "NID_IDLE". true when
    // notifications are left in the ring.
    bool ProcessNotifications(bool idle);

    // Drops the queued notifications without delivering them. true when
    // notifications are left (posted meanwhile by other threads).
    bool Flush();

    // E_FAIL when a distributor is set already or the queue is closed.
    QLRESULT SetDistributor(const RCPtr<LNotificationDistributor>& distributor);

    // The receiver that posts to this queue; null once closed.
    RCPtr<LNotificationReceiver> GetPostingReceiver() const;

    // Flushes, drops the distributor and cuts the posting receiver loose.
    // Posting fails from then on. Closing again only flushes.
    void Close();

    bool IsClosed() const;
    // The number of queued notifications.
    int32_t GetQueuedCount();

    // The one mutex of every queue.
    static Mutex& GetQueueMutex();

protected:
    ~LNotificationQueue() override;

private:
    RCPtr<LNotificationDistributor> GetDistributor() const;
    void Drain();

    bool m_draining = false;  // owner's thread only
    // Counts flushes, so that a drain notices a flush made by a handler.
    uint32_t m_flushes = 0;
    RCPtrQueue<LNotification, 256> m_ring;
    RCPtr<LNotificationDistributor> m_distributor;
    RCPtr<LPostingReceiver> m_postingReceiver;
    RCPtr<LNotification> m_idle;
};

} // namespace QL
