#pragma once
// The state of one event, shared by its single waits and by waits on several
// events at once. A multiple wait registers a watcher with every event it
// waits on; Set pokes the watchers, which then look for the lowest signalled
// event themselves.
#include <ql/Event.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace QL {

// One waiter on several events.
struct EventWatcher {
    std::mutex mutex;
    std::condition_variable changed;
    bool poked = false;
};

class EventRecord
{
public:
    explicit EventRecord(bool autoReset);

    void Set();
    void Reset();
    uint32_t Wait(uint32_t milliseconds);

    // Takes the signal when there is one (an auto-reset event resets).
    bool TryTake();

    // Throws bad_alloc when the watcher cannot be recorded.
    void AddWatcher(EventWatcher* watcher);
    void RemoveWatcher(EventWatcher* watcher);

private:
    const bool m_autoReset;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled = false;
    std::vector<EventWatcher*> m_watchers;
};

namespace ThreadsDetail {

// The end of a wait of `milliseconds` from now; none for INFINITE.
std::optional<std::chrono::steady_clock::time_point> WaitDeadline(uint32_t milliseconds);

// Failures a test injects into creations: the next `after` succeed, then
// `count` fail.
struct SimulatedFailures {
    std::mutex mutex;
    uint32_t after = 0;
    uint32_t count = 0;

    void Arm(uint32_t failures, uint32_t successesFirst);
    // True when this creation must fail.
    bool Take();
};

} // namespace ThreadsDetail

} // namespace QL
