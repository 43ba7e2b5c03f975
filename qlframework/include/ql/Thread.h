#pragma once
// An owned thread, created suspended: it runs its start routine only once
// Resume is called. Priorities take the system's seven values; they are
// recorded and applied to the thread as far as the system allows, and a
// refusal is not an error.
#include <cstdint>
#include <memory>
#include <thread>

namespace QL {

class ThreadRecord;

class Thread
{
public:
    static constexpr int THREAD_PRIORITY_IDLE = -15;
    static constexpr int THREAD_PRIORITY_LOWEST = -2;
    static constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
    static constexpr int THREAD_PRIORITY_NORMAL = 0;
    static constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
    static constexpr int THREAD_PRIORITY_HIGHEST = 2;
    static constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

    using StartRoutine = uint32_t (*)(void* argument);

    // Creates the thread suspended; throws when the system cannot create it.
    Thread(StartRoutine routine, void* argument);
    // Neither waits for nor ends a running thread. A thread that was never
    // resumed ends without running its routine.
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Lets the thread run; returns the previous suspend count (1 the first
    // time, 0 afterwards).
    uint32_t Resume();
    // false only for a value that is not one of the seven priorities.
    bool SetPriority(int priority);
    bool SetPriorityBoost(bool enable);

    // True once the start routine has returned.
    bool IsFinished() const;
    // True when the thread ended within the time (INFINITE: no limit).
    bool WaitForFinish(uint32_t milliseconds) const;
    // True when called on this thread.
    bool IsCurrentThread() const;

    // The priority last set (THREAD_PRIORITY_NORMAL at creation).
    int GetPriority() const;
    bool IsPriorityBoostEnabled() const;
    // The priority recorded for the calling thread; NORMAL for threads that
    // are not Threads.
    static int GetCurrentThreadPriority();

    // Test hook: after the next `after` thread creations, `count` fail as if
    // the system had refused them.
    static void SimulateCreationFailures(uint32_t count, uint32_t after = 0);

private:
    std::shared_ptr<ThreadRecord> m_record;  // shared with the running thread
    std::thread m_thread;
};

} // namespace QL
