/*
 * Creates a fixed number of events and copies their handles into a parallel array, so that one
 * call can wait for whichever is signalled first. An event, its handle and the wait's answer share
 * one index. Both arrays are filled in the constructor, and no method here changes them later.
 */
#include <ql/EventPool.h>
#include <ql/RCPtrArray.h>

namespace QL {

struct EventPool::Record {
    RCPtrArray<LEvent, 1, 0> events;
    // The same events' handles, in the same order, for one wait over all.
    std::unique_ptr<EventHandle[]> handles;
};

EventPool::EventPool(uint32_t count) : m_record(std::make_unique<Record>())
{
    m_record->handles = std::make_unique<EventHandle[]>(count);
    m_record->events.SetCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_record->events.GetAt(i) = RCPtr<LEvent>(LEvent::Create());
        m_record->handles[i] = m_record->events.GetAt(i)->GetHandle();
    }
}

EventPool::~EventPool() = default;

uint32_t EventPool::GetCount() const
{
    return m_record->events.GetCount();
}

const RCPtr<LEvent>& EventPool::GetEvent(uint32_t index) const
{
    return m_record->events.GetAt(index);
}

const EventHandle* EventPool::GetHandles() const
{
    return m_record->handles.get();
}

int32_t EventPool::WaitForAny(uint32_t milliseconds) const
{
    const uint32_t count = GetCount();
    const uint32_t result = WaitForMultipleEvents(m_record->handles.get(), count, milliseconds);
    // With 4 events, WAIT_OBJECT_0 + 2 becomes 2, and WAIT_OBJECT_0 + 4 or more becomes -1.
    if (result >= WAIT_OBJECT_0 + count)
        return -1;  // timed out or failed
    return static_cast<int32_t>(result - WAIT_OBJECT_0);
}

} // namespace QL
