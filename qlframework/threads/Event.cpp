/*
 * Implements events that threads set, reset and wait for, singly or several at once, with a mutex
 * and a condition variable in each event. A wait on several events registers one watcher, on the
 * waiting thread's stack, with each of them; Set pokes the watchers, and the woken thread then
 * tries to take the events in order. Locks nest one way, event before watcher, so the waiting
 * thread must not call into an event while it holds its watcher's mutex.
 */
#include "EventRecord.h"

#include <ql/Event.h>
#include <ql/Exception.h>

#include <algorithm>
#include <new>

namespace QL {

namespace {

ThreadsDetail::SimulatedFailures g_eventFailures;

} // namespace

namespace ThreadsDetail {

// No value means waiting without limit. A fixed point in time keeps repeated wake-ups from
// lengthening the whole wait.
std::optional<std::chrono::steady_clock::time_point> WaitDeadline(uint32_t milliseconds)
{
    if (milliseconds == INFINITE)
        return std::nullopt;
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

// With 2 failures after 1 success, Take returns false, true, true and then false until armed
// again.
void SimulatedFailures::Arm(uint32_t failures, uint32_t successesFirst)
{
    std::lock_guard<std::mutex> lock(mutex);
    after = successesFirst;
    count = failures;
}

bool SimulatedFailures::Take()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (count == 0)
        return false;
    if (after > 0) {
        --after;
        return false;
    }
    --count;
    return true;
}

} // namespace ThreadsDetail

using ThreadsDetail::WaitDeadline;

EventRecord::EventRecord(bool autoReset) : m_autoReset(autoReset)
{
    // The thread pool's dispatcher watches its events all the time; room for
    // it keeps its waits from allocating.
    m_watchers.reserve(1);
}

void EventRecord::Set()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = true;
    // Every waiter re-checks; an auto-reset signal is taken by exactly one.
    m_changed.notify_all();
    // Poked with the event's mutex held, which RemoveWatcher takes too: once that returns, no Set
    // is still using the watcher.
    for (EventWatcher* watcher : m_watchers) {
        std::lock_guard<std::mutex> watcherLock(watcher->mutex);
        watcher->poked = true;
        watcher->changed.notify_all();
    }
}

void EventRecord::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

uint32_t EventRecord::Wait(uint32_t milliseconds)
{
    const auto deadline = WaitDeadline(milliseconds);
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto signalled = [this] { return m_signalled; };
    if (deadline) {
        if (!m_changed.wait_until(lock, *deadline, signalled))
            return WAIT_TIMEOUT;
    } else {
        m_changed.wait(lock, signalled);
    }
    // Still under the lock that saw the signal, so one woken waiter clears it and the others go on
    // waiting.
    if (m_autoReset)
        m_signalled = false;
    return WAIT_OBJECT_0;
}

bool EventRecord::TryTake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_signalled)
        return false;
    if (m_autoReset)
        m_signalled = false;
    return true;
}

void EventRecord::AddWatcher(EventWatcher* watcher)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watchers.push_back(watcher);
}

void EventRecord::RemoveWatcher(EventWatcher* watcher)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Erases every entry of this watcher: a handle listed twice registers it twice, and its second
    // removal finds nothing.
    m_watchers.erase(std::remove(m_watchers.begin(), m_watchers.end(), watcher), m_watchers.end());
}

uint32_t WaitForMultipleEvents(const EventHandle* handles, uint32_t count, uint32_t milliseconds)
{
    if (!handles || count == 0 || std::find(handles, handles + count, nullptr) != handles + count)
        return WAIT_FAILED;
    const auto deadline = WaitDeadline(milliseconds);

    EventWatcher watcher;
    // Counts the registrations that succeeded, so a failure part way undoes just those.
    uint32_t registered = 0;
    // Unregisters on every way out, so no Set can reach the watcher later.
    struct Registration {
        const EventHandle* handles;
        uint32_t& registered;
        EventWatcher& watcher;
        ~Registration()
        {
            for (uint32_t i = 0; i < registered; ++i)
                handles[i]->RemoveWatcher(&watcher);
        }
    } registration{handles, registered, watcher};
    try {
        for (; registered < count; ++registered)
            handles[registered]->AddWatcher(&watcher);
    } catch (const std::bad_alloc&) {
        return WAIT_FAILED;
    }

    for (;;) {
        {
            // Cleared before the scan: a Set during the scan pokes again.
            std::lock_guard<std::mutex> lock(watcher.mutex);
            watcher.poked = false;
        }
        // The lowest signalled index wins and later events keep their signals. The first pass also
        // finds events set before the watcher was registered, even with a timeout of 0.
        for (uint32_t i = 0; i < count; ++i) {
            if (handles[i]->TryTake())
                return WAIT_OBJECT_0 + i;
        }
        std::unique_lock<std::mutex> lock(watcher.mutex);
        const auto poked = [&watcher] { return watcher.poked; };
        if (deadline) {
            if (!watcher.changed.wait_until(lock, *deadline, poked))
                return WAIT_TIMEOUT;
        } else {
            watcher.changed.wait(lock, poked);
        }
    }
}

Event::Event(bool autoReset)
{
    if (g_eventFailures.Take())
        QL_THROW_RUNTIME_ERROR("QL::Event::Event", "event creation failed");
    m_record = std::make_unique<EventRecord>(autoReset);
}

Event::~Event() = default;

bool Event::Set() const
{
    m_record->Set();
    return true;
}

bool Event::Reset() const
{
    m_record->Reset();
    return true;
}

uint32_t Event::Wait(uint32_t milliseconds) const
{
    return m_record->Wait(milliseconds);
}

// The counters are shared by all event creations in the process, and a new call replaces what is
// left of the last.
void Event::SimulateCreationFailures(uint32_t count, uint32_t after)
{
    g_eventFailures.Arm(count, after);
}

ConstRCPtr<LEvent> LEvent::Create()
{
    return ConstRCPtr<LEvent>(new LEvent());
}

} // namespace QL
