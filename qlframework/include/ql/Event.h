#pragma once
// Events: the signals threads wait for. An auto-reset event releases exactly
// one wait per Set; a manual-reset event stays signalled for every waiter until
// it is reset. Waits take milliseconds (INFINITE for no limit) and return
// WAIT_OBJECT_0 (+ index), WAIT_TIMEOUT or WAIT_FAILED, as the callers compare.
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

#include <cstdint>
#include <memory>

inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;
inline constexpr uint32_t WAIT_OBJECT_0 = 0;
inline constexpr uint32_t WAIT_TIMEOUT = 0x102;
inline constexpr uint32_t WAIT_FAILED = 0xFFFFFFFFu;

namespace QL {

// The state behind an event; several waits may name it at once.
class EventRecord;
using EventHandle = EventRecord*;

// Waits until one of `count` events is signalled. Returns WAIT_OBJECT_0 plus
// the index of the lowest signalled event (only that one is reset, and only
// when it is auto-reset), WAIT_TIMEOUT, or WAIT_FAILED for no events or a null
// handle.
uint32_t WaitForMultipleEvents(const EventHandle* handles, uint32_t count, uint32_t milliseconds);

class Event
{
public:
    // Created not signalled; manual-reset exactly when autoReset is false.
    // Throws when the event cannot be made, so no one can wait on a missing one.
    explicit Event(bool autoReset);
    virtual ~Event();

    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // The operations change the signal, not the object: they are const so
    // that shared holders can signal too.
    bool Set() const;
    bool Reset() const;
    uint32_t Wait(uint32_t milliseconds) const;

    EventHandle GetHandle() const { return m_record.get(); }

    // Test hook: after the next `after` event creations, `count` fail as if
    // the system had refused them.
    static void SimulateCreationFailures(uint32_t count, uint32_t after = 0);

private:
    std::unique_ptr<EventRecord> m_record;
};

// A manual-reset gate: once set it lets every waiter through until reset.
class TrafficLight : public Event
{
public:
    TrafficLight() : Event(false) {}

    // Non-zero on success, as the system's BOOL.
    int Set() const { return Event::Set() ? 1 : 0; }
    int Reset() const { return Event::Reset() ? 1 : 0; }
};

// A shared auto-reset event: the completion signal of a job.
class LEvent : public virtual LRefCountedObject
{
public:
    // A new event, not signalled, held by the only reference.
    static ConstRCPtr<LEvent> Create();

    bool Set() const { return m_event.Set(); }
    bool Reset() const { return m_event.Reset(); }
    uint32_t Wait(uint32_t milliseconds) const { return m_event.Wait(milliseconds); }
    EventHandle GetHandle() const { return m_event.GetHandle(); }

protected:
    LEvent() : m_event(true) {}
    ~LEvent() override = default;

private:
    Event m_event;
};

} // namespace QL
