#pragma once
// Several auto-reset events that one thread waits on together: the thread
// pool's dispatcher learns from them which worker has finished.
#include <ql/Event.h>
#include <ql/RCPtr.h>

#include <cstdint>
#include <memory>

namespace QL {

class EventPool
{
public:
    // `count` new auto-reset events, none signalled.
    explicit EventPool(uint32_t count);
    virtual ~EventPool();

    EventPool(const EventPool&) = delete;
    EventPool& operator=(const EventPool&) = delete;

    uint32_t GetCount() const;
    // The event at `index`, without a range check.
    const RCPtr<LEvent>& GetEvent(uint32_t index) const;
    // The events' handles in index order, for waits that add events of their own.
    const EventHandle* GetHandles() const;

    // The index of a signalled event (the lowest when several are; only that
    // one is reset), or -1 when the time runs out or the wait fails.
    int32_t WaitForAny(uint32_t milliseconds) const;

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};

} // namespace QL
