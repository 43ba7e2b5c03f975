#pragma once
// One long-lived thread that sleeps until it is triggered, runs one job (a
// worker with its parameters) at the priority the trigger asks for, signals
// the job's done event and sleeps again. A job is refused while the previous
// one is still running; triggering never creates a thread.
#include <ql/Event.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>
#include <ql/ThreadWorker.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace QL {

class Thread;

class RetriggerableThreader : public IStringable
{
public:
    // The longest a stop waits for the thread to end.
    static constexpr uint32_t STOP_TIMEOUT_MS = 60000;

    // Starts the thread, which waits for its first job. Throws when the thread
    // or its wake event cannot be made.
    explicit RetriggerableThreader(const WString& name = WString());
    // Stops the thread. A job still running when the stop gives up finishes on
    // its own and releases what it holds; nothing is freed under it.
    ~RetriggerableThreader() override;

    RetriggerableThreader(const RetriggerableThreader&) = delete;
    RetriggerableThreader& operator=(const RetriggerableThreader&) = delete;

    // Accepts no more jobs and waits for the thread to end, at most the stop
    // time-out. Called on the threader's own thread it does not wait.
    void Stop();

    // True while a triggered job has not finished (a thread that has ended is
    // never busy).
    bool IsBusy();

    // Hands a job to the thread: S_OK, or E_FAIL when stopping, busy, or the
    // thread cannot be woken; E_INVALIDARG without a done event. The done
    // event is reset here and set once the job's worker and parameters have
    // been released, by which time the threader takes the next job.
    QLRESULT Trigger(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& params,
                     const RCPtr<LEvent>& doneEvent, int priority);

    WString ToString() const override;
    void SetName(const WString& name);

    // The priority the thread was last given.
    int GetPriority() const;

    // Shortens (or lengthens) the wait of Stop; for owners and tests that
    // cannot afford the full time-out.
    void SetStopTimeout(uint32_t milliseconds) { m_stopTimeoutMs = milliseconds; }

private:
    struct Shared;
    static uint32_t Run(void* argument);
    // Releases the job's parameters and worker, then frees the threader and
    // signals the job's done event.
    static void FinishJob(Shared& shared);

    // Loop state, co-owned by the thread so that it outlives a timed-out stop.
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<Thread> m_thread;
    mutable std::mutex m_nameLock;  // the owner renames while others read
    WString m_name;
    std::atomic<uint32_t> m_stopTimeoutMs{STOP_TIMEOUT_MS};
};

} // namespace QL
