#pragma once
// A first-in, first-out queue of shared objects kept in a ring of slots that
// grows by one slot whenever it is full and never shrinks. One slot always
// stays empty, so head == tail means empty: N slots hold N - 1 elements.
//
// With a mutex every operation runs under it; any thread may enqueue while one
// thread (the owner) dequeues. The mutex must let its holder enter again.
#include <ql/Exception.h>
#include <ql/Mutex.h>
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/TypeName.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace QL {

template <class T, unsigned int N>
class RCPtrQueue : public RCPtrArray<T, N, N>
{
    static_assert(N >= 2, "a ring needs room for one element and the empty slot");
    using Base = RCPtrArray<T, N, N>;

public:
    // N null slots; the queue does not own the mutex, which may be null.
    explicit RCPtrQueue(Mutex* mutex = nullptr) : Base(N, N), m_mutex(mutex) {}

    // Queues a reference of its own to item. S_OK; only when memory for a
    // larger ring runs out, that failure, with the ring unchanged.
    QLRESULT Enqueue(const RCPtr<T>& item)
    {
        MutexLock lock(m_mutex);
        return EnqueueHeld(item);
    }

    // Enqueue for a caller that holds the queue's mutex already (or has
    // none): a post that checks and queues under one lock takes it once.
    QLRESULT EnqueueHeld(const RCPtr<T>& item)
    {
        // A single slot can hold nothing (it is the one that stays empty), and
        // growing it by one would leave head == tail around the new element:
        // it starts again from two slots, as an emptied ring does.
        if (GetSlotCount() < 2) {
            const int32_t result = Base::SetCount(2);
            if (result < 0)
                return result;
            m_head = m_tail = 0;
        }
        if (GetSlotCount() == QueuedCount() + 1) {
            const int32_t result = Grow();
            if (result < 0)
                return result;
        }
        const uint32_t slot = m_tail;
        m_tail = (m_tail + 1) % GetSlotCount();
        this->GetAt(slot) = item;
        return S_OK;
    }

    // Takes out the oldest element; its reference passes to the result.
    // Throws a runtime error, changing nothing, when the queue is empty.
    RCPtr<T> Dequeue()
    {
        // One lock for the test and the take.
        MutexLock lock(m_mutex);
        if (QueuedCount() < 1) {
            const std::string method = "QL::RCPtrQueue<" + TypeName<T>() + "," + std::to_string(N) + ">::Dequeue";
            throw Exception<std::runtime_error>(ComposeExceptionText(
                ExceptionKind::Runtime, "", method, "qlframework\\utilities\\Storage/RCPtrQueue", 104));
        }
        RCPtr<T> result = std::move(this->GetAt(m_head));
        m_head = (m_head + 1) % GetSlotCount();
        return result;
    }

    // The number of queued elements, whether the queue is seen as const (also
    // through the array interface) or not. The slots are GetSlotCount; the
    // base array's own operations count slots.
    uint32_t GetCount() const override
    {
        MutexLock lock(m_mutex);
        return QueuedCount();
    }
    int32_t GetCount() { return static_cast<int32_t>(std::as_const(*this).GetCount()); }

    // The number of slots in the ring, empty ones included.
    uint32_t GetSlotCount() const { return this->SlotCount(); }

private:
    uint32_t QueuedCount() const
    {
        const uint32_t slots = GetSlotCount();
        if (slots == 0)
            return 0;
        return m_tail >= m_head ? m_tail - m_head : m_tail + slots - m_head;
    }

    // Opens one empty slot between the newest element and the oldest. A ring
    // that starts at its first slot gets the slot at its end, so a burst of
    // enqueues moves nothing; a wrapped one is first turned so that the
    // oldest element lies in the first slot (one block move, after which the
    // burst again only appends). The indexes move only once the new slot
    // exists, so a failed growth leaves them inside the ring.
    int32_t Grow()
    {
        const uint32_t slots = GetSlotCount();
        const int32_t result = Base::SetCount(slots + 1);
        if (result < 0)
            return result;
        if (m_head != 0) {
            // Full: the empty slot is the one before head. Turning by head
            // slots keeps the order and puts that empty slot at the end.
            RCPtr<T>* const first = Base::GetData();
            std::rotate(first, first + m_head, first + slots);
            m_head = 0;
        }
        m_tail = slots - 1;
        return S_OK;
    }

    uint32_t m_tail = 0;  // the slot the next enqueue writes
    uint32_t m_head = 0;  // the slot the next dequeue reads
    Mutex* m_mutex;
};

} // namespace QL
