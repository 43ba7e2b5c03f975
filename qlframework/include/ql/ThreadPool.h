#pragma once
// A fixed set of worker threads that run jobs (a worker, its parameter object
// and a priority). A job starts at once on a free worker; when none is free it
// is queued by priority, and a dispatcher thread hands queued jobs to workers
// as they finish. Workers and dispatcher are retriggerable threads made with
// the pool and reused for every job.
//
// The pool is shared by smart pointer and used from any thread; its
// operations are const so that read-only holders may queue jobs too.
#include <ql/Event.h>
#include <ql/EventPool.h>
#include <ql/Mutex.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/RefCountedObject.h>
#include <ql/RetriggerableThreader.h>
#include <ql/ReuseAllocator.h>
#include <ql/StringT.h>
#include <ql/ThreadWorker.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace QL {

class LThreadPool : public LThreadWorker
{
public:
    // One queued job. Jobs are made at a high rate on any thread, so their
    // memory comes from a locked pool of their own, never the general heap.
    class LWorkerParams : public LRefCountedObject
    {
    public:
        static ConstRCPtr<LWorkerParams> Create(const RCPtr<LThreadWorker>& worker,
                                                const RCPtr<LRefCountedObject>& params, int priority);

        const RCPtr<LThreadWorker>& GetWorker() const { return m_worker; }
        const RCPtr<LRefCountedObject>& GetParams() const { return m_params; }
        int GetPriority() const { return m_priority; }

        static void* operator new(std::size_t size);
        static void operator delete(void* pointer) noexcept;
        // The process-wide pool of job records.
        static ReuseAllocator<LWorkerParams, 1>& GetAllocator();

    protected:
        LWorkerParams(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& params, int priority);
        ~LWorkerParams() override = default;  // the parameters go first, then the worker

    private:
        RCPtr<LThreadWorker> m_worker;
        RCPtr<LRefCountedObject> m_params;
        int m_priority;
    };

    static constexpr const char16_t* kDispatcherName = u"LThreadPool::mQueueThreader";

    // A pool of `workerCount` workers whose dispatcher runs at
    // `dispatcherPriority`; throws when a thread or event cannot be made.
    static ConstRCPtr<LThreadPool> Create(uint32_t workerCount, int dispatcherPriority);

    // Starts the job on a free worker, or queues it by priority (in front of
    // queued jobs of lower priority, behind those of the same); after
    // Shutdown the job is dropped.
    void QueueWorker(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& params, int priority) const;
    // Starts the job on the lowest-numbered free worker and returns its
    // index, or -1 (none free, shut down, or a single worker with jobs
    // waiting, which a new job must not overtake).
    int32_t StartOnFreeWorker(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& params,
                              int priority) const;
    // The dispatcher's run: hands queued jobs to workers as they finish,
    // until the queue is empty. Only the pool's own dispatcher calls it.
    QLRESULT DoWork(RCPtr<LRefCountedObject>& params) override;
    // Refuses new jobs, drops the queued ones and stops every thread (each
    // stop waits for a running job at most the stop time-out).
    void Shutdown() const;

    // Workers while running, 0 once shut down.
    int32_t GetWorkerCount() const { return m_workerCount.load(); }
    uint32_t GetQueuedCount() const;
    // The names the threads carry: a worker's is that of the last job's worker.
    WString GetWorkerName(uint32_t index) const;
    WString GetDispatcherName() const;
    // How long a stop waits for each thread; for owners and tests that cannot
    // afford the full time-out.
    void SetStopTimeout(uint32_t milliseconds) const;

protected:
    LThreadPool(uint32_t workerCount, int dispatcherPriority);
    ~LThreadPool() override;

private:
    // Names worker `index` after the job and hands the job to it; with the lock held.
    QLRESULT StartJob(uint32_t index, const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& params,
                      int priority) const;

    // In the order of construction.
    mutable RetriggerableThreader m_dispatcher;
    mutable RCPtrArray<LWorkerParams, 16, 16> m_queue;  // ascending priority; the last runs next
    mutable Mutex m_lock;
    mutable std::atomic<int32_t> m_workerCount{0};
    EventPool m_eventPool;  // event i is worker i's done event
    std::vector<std::unique_ptr<RetriggerableThreader>> m_workers;
    RCPtr<LEvent> m_dispatcherDone;  // set whenever no dispatcher run is active
    const int m_dispatcherPriority;
    // Ends a dispatcher run that waits for busy workers when the pool stops.
    Event m_stopEvent{false};
    // The workers' events, then the stop event: what a dispatcher run waits on.
    std::vector<EventHandle> m_dispatchHandles;
};

} // namespace QL
