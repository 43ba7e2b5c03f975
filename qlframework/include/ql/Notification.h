#pragma once
// The one event record of the system: an interned wide-string id, an optional
// parameter object and the mark a queue sets while it holds the record.
// Records are recycled through a process-wide free pool while recycling is on,
// so a steady stream of notifications allocates nothing.
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringArrayT.h>
#include <ql/StringT.h>

#include <atomic>

namespace QL {

class Mutex;
class LNotificationQueue;

class LNotification : public virtual LRefCountedObject
{
public:
    // A notification holding the only reference, taken from the free pool when
    // recycling is on. Null when the id text is null or empty.
    static RCPtr<LNotification> Create(const char16_t* idText,
                                       const RCPtr<LRefCountedObject>& data = RCPtr<LRefCountedObject>());

    // The registry's pointer for the text (exact, case-sensitive match), added
    // when missing. Null for a null or empty text. An id passed back in is
    // returned unchanged without any text comparison.
    static const char16_t* InternId(const char16_t* text);

    // The text of an interned id, or the empty string for any other pointer.
    // A copy: it shares the registry's characters, and stays valid whatever
    // other threads intern meanwhile.
    static WString GetIdText(const char16_t* id);

    // Every id text interned so far, in order of first use. Entries are only
    // appended. Touch it only while holding GetNotificationMutex().
    static StringArrayT<char16_t, char>& GetIdRegistry();

    // On: released notifications wait in the free pool for reuse. Off: the
    // pool is emptied and notifications die with their last reference.
    static void SetRecycling(bool recycle);
    static bool IsRecycling() noexcept;

    // Notifications waiting in the free pool.
    static int32_t GetPoolCount();

    // Guards the id registry (the free pool has a small lock of its own).
    static Mutex& GetNotificationMutex();

    const char16_t* GetId() const noexcept { return m_id; }
    const RCPtr<LRefCountedObject>& GetData() const noexcept { return m_data; }
    bool IsPosted() const noexcept { return m_posted.load(); }

    // With recycling on, the last reference hands the notification to the pool.
    int32_t Release() const override;

protected:
    ~LNotification() override = default;

private:
    LNotification(const char16_t* id, const RCPtr<LRefCountedObject>& data);

    static RCPtr<LNotification> MakeNew(const char16_t* idText, const RCPtr<LRefCountedObject>& data);
    // Drops the data and the posted mark before the notification is pooled.
    void Reset() const;

    const char16_t* m_id;
    RCPtr<LRefCountedObject> m_data;
    // Set by a queue while the notification waits in it; read by any thread.
    mutable std::atomic<bool> m_posted{false};
    // Keeps the hand-over to the pool from running twice for one release.
    mutable std::atomic<bool> m_returning{false};

    // Queues set and clear the posted mark.
    friend class LNotificationQueue;
};

} // namespace QL
