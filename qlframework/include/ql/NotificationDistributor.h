#pragma once
// A source of notifications. Receivers register with it per notification id;
// a notification is delivered at once, on the caller's thread, to the receivers
// registered for its id, the most recently registered first.
//
// Registrations form reference cycles (the distributor holds its clients, each
// client stands for a link back to its distributors). Every reference that
// belongs to such a cycle is counted as an internal reference, so that an
// object held only by its cycles breaks them when its last outside reference
// goes:
//  - each registration adds one reference and one internal reference to the
//    distributor, and one internal reference to a client that keeps its own
//    list of distributors (LNotificationClient);
//  - while it has any registration, the distributor is also held by the
//    process-wide list of registered distributors (one more of each).
//
// Registrations are made and removed on the thread that owns the distributor.
// Queues posting from other threads read the registrations under the queue
// mutex, so changes to the lists are made under that mutex as well.
#include <ql/Notification.h>
#include <ql/NotificationReceiver.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/RefCountedObject.h>

#include <cstdint>
#include <vector>

namespace QL {

class LNotificationQueue;

class LNotificationDistributor : public virtual LRefCountedObject
{
public:
    // Registration flag: serve only the newest of the notifications of the id
    // that a queue holds for this distributor.
    static constexpr uint32_t kCoalescing = 1;

    // One receiver's registration for one id.
    class LNotificationRegisteredClientInfo : public LRefCountedObject
    {
    public:
        static RCPtr<LNotificationRegisteredClientInfo> Create(const RCPtr<LNotificationReceiver>& client,
                                                               uint32_t flags);

        const RCPtr<LNotificationReceiver>& GetClient() const noexcept { return m_client; }
        uint32_t GetFlags() const noexcept { return m_flags; }
        bool IsCoalescing() const noexcept { return (m_flags & kCoalescing) != 0; }

    private:
        LNotificationRegisteredClientInfo(const RCPtr<LNotificationReceiver>& client, uint32_t flags);
        ~LNotificationRegisteredClientInfo() override;

        RCPtr<LNotificationReceiver> m_client;
        // The newest notification a queue posted for a coalescing registration;
        // written by posting threads, read and cleared by the delivering
        // thread, always under the queue mutex.
        RCPtr<LNotification> m_latest;
        uint32_t m_flags;

        friend class LNotificationDistributor;
    };

    // The registrations for one id, in order of registration.
    class LNotificationClientPool : public LRefCountedObject
    {
    public:
        static RCPtr<LNotificationClientPool> Create(const char16_t* id);

        // S_OK; E_INVALIDARG for a null client. An existing registration of the
        // client only has its flags replaced.
        QLRESULT AddClient(const RCPtr<LNotificationReceiver>& client, uint32_t flags);
        // S_OK when removed, S_FALSE when the client has no registration here.
        QLRESULT RemoveClient(const RCPtr<LNotificationReceiver>& client);
        // Index of the client's registration, searched from the last; -1 if none.
        int32_t FindClient(const RCPtr<LNotificationReceiver>& client) const;
        // Offers the notification to every registration, last first. S_FALSE
        // when the pool is empty.
        QLRESULT DeliverNotification(const RCPtr<LNotificationDistributor>& sender,
                                     const RCPtr<LNotification>& notification);
        // One step of the delivery, for the registration at index (which must
        // exist). Returns the index the caller continues below.
        int32_t DeliverToClient(const RCPtr<LNotificationDistributor>& sender, int32_t index,
                                const RCPtr<LNotification>& notification);

        const char16_t* GetId() const noexcept { return m_id; }
        uint32_t GetFlagsSummary() const noexcept { return m_flagsSummary; }
        int32_t GetClientCount() const;
        RCPtr<LNotificationRegisteredClientInfo> GetRegistration(int32_t index) const;

    private:
        explicit LNotificationClientPool(const char16_t* id);
        ~LNotificationClientPool() override;

        // Makes the notification the latest of every coalescing registration.
        // Called by a posting queue, under the queue mutex.
        void RecordLatest(const RCPtr<LNotification>& notification);

        uint32_t m_flagsSummary = 0;
        const char16_t* m_id;
        RCPtrArray<LNotificationRegisteredClientInfo, 1, 0> m_registrations;
        int32_t m_deliveryIndex = 0;
        // Receive calls running on this pool (nested ones included), and the
        // registrations removed meanwhile: their clients may be the ones
        // receiving, so they are let go when the last of those calls returns
        // (a delivery then need not hold each registration it offers to).
        int32_t m_receiving = 0;
        std::vector<RCPtr<LNotificationRegisteredClientInfo>> m_removedWhileReceiving;

        friend class LNotificationDistributor;
        friend class LNotificationQueue;
    };

    LNotificationDistributor();

    // S_OK for a new registration; S_FALSE when the id text is null or empty
    // (nothing registered) or the client was registered already (its flags are
    // replaced); E_INVALIDARG for a null client.
    QLRESULT RegisterClient(const RCPtr<LNotificationReceiver>& client, const char16_t* idText, uint32_t flags);
    // S_OK when removed; S_FALSE when there was no such registration;
    // E_INVALIDARG for a null client or an id text that cannot be interned.
    QLRESULT UnregisterClient(const RCPtr<LNotificationReceiver>& client, const char16_t* idText);
    // The number of registrations removed; E_INVALIDARG for a null client.
    int32_t UnregisterClientFromAll(const RCPtr<LNotificationReceiver>& client);
    bool HasClient(const RCPtr<LNotificationReceiver>& client) const;
    // S_OK with the flags written; E_FAIL when there is no such registration.
    QLRESULT GetRegistrationFlags(const RCPtr<LNotificationReceiver>& client, const char16_t* idText,
                                  uint32_t& flags) const;
    // The pool of an interned id, or null.
    RCPtr<LNotificationClientPool> FindClientPool(const char16_t* id) const;
    // S_OK once every registered client was offered the notification; S_FALSE
    // when nobody is registered for its id; E_INVALIDARG for null.
    QLRESULT DistributeNotification(const RCPtr<LNotification>& notification);
    // Asks every registered client, last first, to drop its registration.
    // A receiver that refuses stays registered.
    QLRESULT UnregisterAllClients();

    int32_t GetRegistrationCount() const noexcept { return m_registrationCount; }
    // Whether the process-wide list of registered distributors holds this one.
    bool IsInRegisteredList() const;

protected:
    ~LNotificationDistributor() override;

private:
    // DistributeNotification for a caller that already holds `self`, this
    // distributor, for the whole delivery (a queue's drain). Pools are never
    // taken out of a living distributor, so the caller may keep the pool of
    // the last id between calls (`lastId`, `lastPool`).
    QLRESULT DistributeHeld(const RCPtr<LNotificationDistributor>& self, const RCPtr<LNotification>& notification,
                            const char16_t*& lastId, RCPtr<LNotificationClientPool>& lastPool);
    // FindClientPool without a counted reference: for callers holding the
    // list mutex (posting), under which the pool list does not change.
    LNotificationClientPool* FindClientPoolLocked(const char16_t* id) const;

    // Removes the client's registration from one pool and drops the references
    // that stood for it. true when there was one.
    bool RemoveRegistration(LNotificationClientPool& pool, const RCPtr<LNotificationReceiver>& client);

    RCPtrArray<LNotificationClientPool, 1, 0> m_pools;
    int32_t m_registrationCount = 0;

    friend class LNotificationQueue;
};

} // namespace QL
