#include <ql/ThreadPool.h>

#include <thread>

namespace QL {

// ----- LWorkerParams -----

LThreadPool::LWorkerParams::LWorkerParams(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& params,
                                          int priority)
    : m_worker(worker), m_params(params), m_priority(priority)
{
}

ConstRCPtr<LThreadPool::LWorkerParams> LThreadPool::LWorkerParams::Create(const RCPtr<LThreadWorker>& worker,
                                                                          const RCPtr<LRefCountedObject>& params,
                                                                          int priority)
{
    return ConstRCPtr<LWorkerParams>(new LWorkerParams(worker, params, priority));
}

void* LThreadPool::LWorkerParams::operator new(std::size_t size)
{
    return GetAllocator().Allocate(size);
}

void LThreadPool::LWorkerParams::operator delete(void* pointer) noexcept
{
    GetAllocator().Free(pointer);
}

ReuseAllocator<LThreadPool::LWorkerParams, 1>& LThreadPool::LWorkerParams::GetAllocator()
{
    // Built on first use and never destroyed: a job thread that outlives its
    // stop time-out may still release a job record while the program exits.
    static auto* allocator = new ReuseAllocator<LWorkerParams, 1>(true);
    return *allocator;
}

// ----- LThreadPool -----

ConstRCPtr<LThreadPool> LThreadPool::Create(uint32_t workerCount, int dispatcherPriority)
{
    return ConstRCPtr<LThreadPool>(new LThreadPool(workerCount, dispatcherPriority));
}

LThreadPool::LThreadPool(uint32_t workerCount, int dispatcherPriority)
    : m_workerCount(static_cast<int32_t>(workerCount)),
      m_eventPool(workerCount),
      m_dispatcherDone(LEvent::Create()),
      m_dispatcherPriority(dispatcherPriority)
{
    m_workers.reserve(workerCount);
    for (uint32_t i = 0; i < workerCount; ++i)
        m_workers.push_back(std::make_unique<RetriggerableThreader>());
    m_dispatcherDone->Set();
    m_dispatchHandles.assign(m_eventPool.GetHandles(), m_eventPool.GetHandles() + workerCount);
    m_dispatchHandles.push_back(m_stopEvent.GetHandle());
    m_dispatcher.SetName(kDispatcherName);
}

LThreadPool::~LThreadPool()
{
    // On the dispatcher's own thread (its references were the last ones) the
    // dispatcher's stop does not wait for itself; the threads that still run
    // keep what they use alive on their own.
    Shutdown();
}

QLRESULT LThreadPool::StartJob(uint32_t index, const RCPtr<LThreadWorker>& worker,
                               const RCPtr<LRefCountedObject>& params, int priority) const
{
    RetriggerableThreader& threader = *m_workers[index];
    threader.SetName(worker ? worker->ToString() : WString());
    return threader.Trigger(worker, params, m_eventPool.GetEvent(index), priority);
}

int32_t LThreadPool::StartOnFreeWorker(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& params,
                                       int priority) const
{
    if (m_workerCount.load() <= 0)
        return -1;
    for (uint32_t i = 0; static_cast<int32_t>(i) < m_workerCount.load(); ++i) {
        MutexLock lock(m_lock);
        // With one worker a new job never overtakes queued ones.
        if (m_queue.GetCount() != 0 && m_workerCount.load() == 1)
            return -1;
        if (m_workers[i]->IsBusy())
            continue;
        if (Succeeded(StartJob(i, worker, params, priority)))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void LThreadPool::QueueWorker(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& params,
                              int priority) const
{
    if (StartOnFreeWorker(worker, params, priority) >= 0)
        return;
    if (m_workerCount.load() <= 0)
        return;
    const ConstRCPtr<LWorkerParams> job = LWorkerParams::Create(worker, params, priority);
    MutexLock lock(m_lock);
    // Shutdown empties the queue under this lock once the count is 0; a job
    // that arrives after that is dropped, so none waits below for a
    // dispatcher that is gone, and none stays queued.
    if (m_workerCount.load() <= 0)
        return;
    const uint32_t count = m_queue.GetCount();
    uint32_t index = 0;
    while (index < count && m_queue.GetAt(index)->GetPriority() < priority)
        ++index;
    if (m_queue.InsertItem(index, job) < 0)
        return;
    if (count != 0)
        return;  // a dispatcher run is active and will take it
    // The queue was empty: any run still active has decided to end without
    // the lock, so this wait ends.
    m_dispatcherDone->Wait(INFINITE);
    const RCPtr<LThreadPool> self(const_cast<LThreadPool*>(this));
    if (Failed(m_dispatcher.Trigger(self, self, m_dispatcherDone, m_dispatcherPriority)))
        m_dispatcherDone->Set();  // no run started: the next start must not wait for one
}

QLRESULT LThreadPool::DoWork(RCPtr<LRefCountedObject>&)
{
    const uint32_t workers = static_cast<uint32_t>(m_workers.size());
    for (;;) {
        const uint32_t result = WaitForMultipleEvents(m_dispatchHandles.data(), workers + 1, INFINITE);
        if (result == WAIT_OBJECT_0 + workers)
            return S_OK;  // the pool is stopping
        if (result > WAIT_OBJECT_0 + workers) {
            // A failed wait names no worker; wait again.
            std::this_thread::yield();
            continue;
        }
        const uint32_t index = result - WAIT_OBJECT_0;
        MutexLock lock(m_lock);
        if (m_queue.GetCount() == 0)
            return S_OK;
        // Its event came from a job it finished before it was given another.
        if (m_workers[index]->IsBusy())
            continue;
        RCPtr<LWorkerParams> job;
        m_queue.RemoveLastItem(job);
        StartJob(index, job->GetWorker(), job->GetParams(), job->GetPriority());  // a failed start loses the job
        job = nullptr;
        if (m_queue.GetCount() == 0)
            return S_OK;
    }
}

void LThreadPool::Shutdown() const
{
    m_workerCount.store(0);
    {
        MutexLock lock(m_lock);
        m_queue.RemoveAll();
    }
    m_stopEvent.Set();
    m_dispatcher.Stop();
    for (uint32_t i = m_eventPool.GetCount(); i-- > 0;)
        m_workers[i]->Stop();
}

uint32_t LThreadPool::GetQueuedCount() const
{
    MutexLock lock(m_lock);
    return m_queue.GetCount();
}

WString LThreadPool::GetWorkerName(uint32_t index) const
{
    return index < m_workers.size() ? m_workers[index]->ToString() : WString();
}

WString LThreadPool::GetDispatcherName() const
{
    return m_dispatcher.ToString();
}

void LThreadPool::SetStopTimeout(uint32_t milliseconds) const
{
    m_dispatcher.SetStopTimeout(milliseconds);
    for (const auto& worker : m_workers)
        worker->SetStopTimeout(milliseconds);
}

} // namespace QL
